#pragma once
// The "net" console command: the game-server connection and the chat
// channels, as menus, scripts and the backend's answers drive them.
//
//   net connect <host> <port> <ticket> [spectator]
//       shows the "connecting" notice (the program's own lines, queued with
//       the local origin) and queues "net connect_no_wait" with the same
//       checked tokens 2 s later, with the origin of the "connect" line and
//       already expanded, so the allow-list of that origin decides again
//   net connect_no_wait <host> <port> <ticket> [spectator]
//       connects: presence "in lobby", `CNetClient::Connect`, then the lobby
//       menu (a player connection also gets local slot 0 and sends the army
//       configuration to the backend)
//   net disconnect                leaves the game server
//   net gchat|gchatForced|fchat|pchat <text>     backend chat channels
//   net gchatSym|fchatSym|pchatSym <symbol>      the symbol's value
//   net lchatSym <symbol>         the symbol's value to the lobby chat
//   net chat <text>               game-server chat ("/mute <name>",
//                                 "/unmute [name]" act on the chat window)
//   net startMatch                packet 16 (not as a spectator)
//   net download <url> <file>     the program's own only (see below)
//   net myIp <symbol>             the machine's first IPv4 address other
//                                 than 127.0.0.1 ("0.0.0.0" for none)
//   net recustomize               the army configuration again
//   net openlink <url>            http and https only
//   net openrel <folder>          a folder inside the program's folders
//   net joined <name> <id>        the joined game
//   net queuejoin <location>      match-making queue
//
// Token checks. "connect" and "connect_no_wait" are driven by backend
// answers: the host must be a host name or dotted address, the port a
// number 1-65535, the ticket an unsigned decimal number, the spectator
// token, when given, 0, 1, true or false in any case (tokens behind it are
// ignored). Anything else is refused with a debug-log line.
//
// "download", "openlink" and "openrel" open files, pages and folders: they
// run only from a local line; a remote one is refused with a debug-log
// line. A download writes only to a relative file name without "..",
// a leading "/" or control characters.
//
// Chat texts sent to the game server (packets 17 and 27) carry no control
// character: line feeds become blanks, others are removed.
//
// Main thread only.

#include <string>

// The game-server chat of "net chat <text>": the engine's chat line and
// the front end reach it by this direct call (through the engine's network
// interface), never as a console line.
void netGameServerChat(const char* text);

// The player's "team chat by default" setting, which `netGameServerChat`
// applies: on, a text goes to the own team unless it begins with '!'; off,
// to every player unless it does (the '!' is taken off or put on to tell
// the game server). The player switches it with Tab in the chat line
// (menus/tavoChatLine.h): the toggle and its symbol "DefaultTC" change (as
// "varn toggleDefaultTC" changes them) and the setting is kept, in the
// settings store and, once logged in, with the account's settings.
bool netDefaultTeamChat();
void netSetDefaultTeamChat(bool on);

// Removes control characters from a chat text: a line feed becomes a
// blank, every other byte below 32 and 127 goes.
void netStripChatControls(std::string& text);

// The checks of the connect tokens (true: acceptable).
bool netIsHostToken(const char* text);
// Four decimal numbers 0-255 of one to three digits, joined by dots.
bool netIsDottedAddress(const char* text);
bool netParsePortToken(const char* text, uint16_t& port);
bool netParseTicketToken(const char* text, uint64_t& ticket);
bool netParseSpectatorToken(const char* text, bool& spectator);
// A file name a download may write to.
bool netIsDownloadTarget(const char* name);
