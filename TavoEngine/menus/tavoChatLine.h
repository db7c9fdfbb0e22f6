#pragma once
// The in-match chat line, and chat sent from menus.
//
// During a network match the player can chat without a menu. The line opens
// when '/' is typed (unless a focused menu item takes typed text) or Enter
// is pressed (unless the lobby commands are allowed: the host menu is shown
// or the match is over); either way it opens empty, the '/' is not kept.
// While it is open it takes the keyboard: typed characters collect in it
// (at most 139, further ones are dropped), Backspace removes the last one,
// Enter (main or numeric pad) sends it and closes it, Escape empties and
// closes it, Tab switches where chat goes (below), and every other key is
// swallowed. A held key's auto-repeat
// (`chatLineKeyRepeat`) is no new press: it never opens, sends or closes
// the line; while the line is open Backspace repeats and every other repeat
// is swallowed. The input layer feeds typed
// characters to `consoleTypeChar` and key presses to `chatLineKey` before
// anything else sees them, and skips its own handling when they answer
// true. The HUD draws the open line from `chatLinePrompt` and
// `chatLineDisplayText`.
//
// Where the line goes. A player's match chat goes to every player or to
// the own team only. The player's "team chat by default" setting
// (`INetServices::DefaultTeamChat`) says which, and a line that begins
// with '!' goes the other way (the game client's rule takes the '!' off).
// Tab in the open line switches the setting, for this line and the ones
// after it; the prompt in front of the line says where it goes as it
// stands: "To team: " or "To all: " ("Say: " on a spectator's connection,
// whose chat has no teams).
//
// Menus send chat the other way: "console submitChat <symbol>" sends the
// text waiting in the symbol (at most 140 characters), to the match when a
// game-server connection exists, else to the match-making group's chat on
// the backend (channel "mm") while the player is in a group, and empties
// the symbol in every case.
//
// Access. The player's access level is the integer value of "P_AccessLevel"
// (0 when missing); the backend sets it for staff accounts. Players without
// one (0 or less) may not use the kick and start commands: a text holding
// "/votekick", "/afkkick", "/kick" or "/start" anywhere, in any letter case,
// is not sent at all. On the menu path their texts also lose their rich-text
// markup before they go to the backend: every tag of '<', one or two
// characters other than '>', and '>' is removed ("</>", "<W>", "<.a>");
// "<>" and a '<' whose next '>' is three or more characters away are kept
// as typed; line feeds become blanks.
//
// Sending. A chat text is sent exactly as the player typed it, through a
// direct call of the network client (net/tavoNetServices.h): it never becomes
// part of a console line, so no symbol is expanded into it and no blank,
// comma or quote in it is lost.
//
// Main thread only.

#include <cstdint>
#include <string>

constexpr size_t kChatLineMaxChars   = 139;   // the typed line
constexpr size_t kChatSubmitMaxChars = 140;   // a menu's text
constexpr const char* kAccessLevelSymbol = "P_AccessLevel";
constexpr const char* kBackendChatChannel = "mm";

// The typed line.
bool               consoleTypeChar(uint8_t character);   // true: the line took it
bool               chatLineKey(int keyCode);             // a key press; true: the line took it
bool               chatLineKeyRepeat(int keyCode);       // an auto-repeat; true: the line took it
bool               chatLineIsOpen();
const std::string& chatLineText();
std::string        chatLineDisplayText();                // every '%' doubled, for a formatting draw
bool               chatLineGoesToTeam();                 // the line as it stands: to the own team only
const char*        chatLinePrompt();                     // where it goes, drawn in front of it
void               chatLineClose();                      // empties and closes it

// Access and filtering.
int                getAccessLevel();
void               stripChatMarkup(std::string& text);   // in place; only without an access level
bool               chatCommandAllowed(const char* text); // null counts as ""

// "console submitChat <symbol>". A null or empty name is ignored.
void               submitChatFromSymbol(const char* symbol);
