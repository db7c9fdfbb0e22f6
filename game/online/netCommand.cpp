/*
 * Runs the "net" console command: a static registrar binds it to `netCommand`, which picks a
 * handler by the second token and the token count. Connecting takes two passes: "connect" checks
 * the tokens, shows a notice and queues "connect_no_wait", which checks them again and opens the
 * connection. Backend chat is queued by channel name, while game-server chat becomes fixed-size
 * packets sent on the current connection. The token parsers near the end write their result only
 * on success. The handlers share the one `netClient()` and `matchToggles.defaultTeamChat`, which
 * decides the leading '!' of outgoing chat.
 */
#include "game/online/netCommand.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/platform/tavoNetOs.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/core/tavoLobbyState.h"
#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "game/online/backendEndpoints.h"
#include "game/online/netClient.h"
#include "game/online/netConnection.h"
#include "game/online/netHttp.h"
#include "game/online/presence.h"

namespace {

// Counts the closing zero byte, so a text has room for at most 139 bytes.
constexpr size_t   kChatBufferSize   = 140;   // the text field of packets 17 and 27
constexpr size_t   kPlayerNameSize   = 32;
// Seconds; the same span as the literal 2 in "gameUI ignoreInputTime 2" below, so change both
// together.
constexpr float    kConnectDelay     = 2.0f;
constexpr uint8_t  kPacketStartMatch = 16;
constexpr uint8_t  kPacketChat       = 17;
constexpr uint8_t  kPacketSpectatorChat = 27;

bool isDigits(const char* text) {
    // An empty text must fail here: the loop below would accept it. Signs and blanks fail too,
    // which `strtoul` alone would let through.
    if (text == nullptr || *text == '\0')
        return false;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Connecting

struct SConnectTokens {
    std::string host;
    uint16_t    port      = 0;
    // All 64 bits; `connectNow` splits them into two 32-bit halves for `Connect`.
    uint64_t    ticket    = 0;
    bool        spectator = false;
    // Tells "no token given" from "given as false", so the delayed line repeats the token only
    // when there was one.
    bool        hasSpectatorToken = false;
    std::string spectatorToken;
};

// Tokens 2.. of "connect" and "connect_no_wait"; false (with a log line)
// when one of them is not acceptable.
bool readConnectTokens(const CConsoleArgs& args, SConnectTokens& out) {
    // Tokens count from "net" as 0, so the host is 2, the port 3, the ticket 4 and the spectator
    // flag 5. On false `out` may be partly filled, for example with the port when the ticket
    // fails, and callers drop it.
    const char* host = args.Arg(2);
    if (!netIsHostToken(host)) {
        consoleDebugLogf("net %s: refused the host '%s'", args.Arg(1), host != nullptr ? host : "");
        return false;
    }
    if (!netParsePortToken(args.Arg(3), out.port)) {
        consoleDebugLogf("net %s: refused the port '%s'", args.Arg(1), args.Arg(3));
        return false;
    }
    if (!netParseTicketToken(args.Arg(4), out.ticket)) {
        consoleDebugLogf("net %s: refused the ticket", args.Arg(1));   // never logged itself
        return false;
    }
    // Six tokens means that index 5 exists. Without it `spectator` keeps its default of false.
    if (args.HasArgs(6)) {
        if (!netParseSpectatorToken(args.Arg(5), out.spectator)) {
            consoleDebugLogf("net %s: refused the spectator flag '%s'", args.Arg(1), args.Arg(5));
            return false;
        }
        out.hasSpectatorToken = true;
        // Keeps the spelling as given, such as "TRUE"; the second pass parses it again.
        out.spectatorToken = args.Arg(5);
    }
    out.host = host;
    return true;
}

void connectWithNotice(const CConsoleArgs& args) {
    SConnectTokens t;
    if (!readConnectTokens(args, t))
        return;
    // The notice: the program's own lines.
    consoleQueue("menuCmd net_setupForDelayedConnect");
    consoleQueue("gameUI ignoreInputTime 2");
    consoleQueue("timer setAsyncWait 1");
    consoleQueue("timer clearAsyncWait", kConnectDelay);
    // Set at once, while the menu commands around it are queued, so the text is in place when the
    // dialog loads.
    symSet("_AsyncDlgMsg_", "AsyncNoticeConnectingToGSS");
    consoleQueue("loadmenu AsyncNoticeDialog.txt");
    consoleQueue("clearmenu AsyncNoticeDialog.txt", kConnectDelay);
    // The delayed connect, built from the checked tokens only, keeps the
    // origin of this line: its allow-list decides when it runs.
    std::string line = "net connect_no_wait " + t.host + " " + std::to_string(t.port) + " " +
                       std::to_string(t.ticket);
    if (t.hasSpectatorToken)
        line += " " + t.spectatorToken;
    // The port and ticket were rebuilt from their parsed values, so a port typed as "00080" is
    // queued as "80". The line goes in as already expanded, and its delay equals that of
    // "clearmenu", so the notice lasts until the connect is due.
    consoleQueueExpanded(line.c_str(), line.size(), kConnectDelay, nullptr, 0, consoleCurrentOrigin());
}

void connectNow(const CConsoleArgs& args) {
    SConnectTokens t;
    if (!readConnectTokens(args, t))
        return;
    sendPresenceState(kPresenceInLobby);
    CNetClient& client = netClient();
    // The ticket goes as low half, then high half: 4294967298 (2^32 + 2) is passed as 2 and 1.
    client.Connect(t.host.c_str(), t.port, static_cast<uint32_t>(t.ticket), static_cast<uint32_t>(t.ticket >> 32),
                   t.spectator);
    if (!client.IsConnected()) {
        // Nothing was opened (the host does not resolve): the player is told
        // and taken home as when the game server refuses the connection
        // later, instead of being left at the "connecting" wait; the
        // presence goes back to what it was.
        consoleDebugLogf("Couldn't connect to %s:%d", t.host.c_str(), static_cast<int>(t.port));
        sendPresenceState(kPresenceOnline);
        consoleQueue("menuCmd net_hostConnectFailed");
        return;
    }
    // A spectator gets neither a local slot nor an army configuration, so this branch must return
    // before both.
    if (client.IsSpectating()) {
        consoleQueue("menucmd showGameLobbySpectator");
        return;
    }
    client.localPlayerIndex = 0;
    backendConfigureArmy();
    consoleQueue("menucmd showGameLobby");
}

void disconnect() {
    sendPresenceState(kPresenceOnline);
    CNetClient& client = netClient();
    // Both flags are read before `Disconnect`, because the steps after it depend on what the
    // connection was, not on what it has become.
    const bool connected = client.IsConnected();
    const bool spectator = client.IsSpectating();
    client.SetJoined("", 0);
    client.Disconnect(1);
    client.localPlayerIndex = 0;
    // Without a connection the presence, the joined game and the local slot are still reset; just
    // the lobby steps are left out.
    if (!connected)
        return;
    lobbyState().ApplyPendingTeamColor();
    if (spectator)
        lobbyState().NotifySpectatorDisconnect();
}

void startMatch() {
    CNetConnection* connection = netGetConnection();
    if (connection == nullptr || connection->spectator)
        return;
    // The type byte is the whole message. The flush after it keeps the packet from waiting for
    // later traffic.
    const uint8_t packet[1] = {kPacketStartMatch};
    netSendServerMessage(packet, sizeof packet);
    connection->Flush();
}

// ---------------------------------------------------------------------------
// Chat

bool chatEnabled() {
    // With no app object there are no options to consult, and chat counts as enabled.
    const CGameAppBase* app = getGameApp();
    return app == nullptr || app->options.chatEnabled;
}

// A backend channel: at most 139 characters, markup removed, nothing sent
// when that leaves nothing.
void sendBackendChat(const char* channel, const std::string& text) {
    // The cut comes before the markup is removed, so markup counts towards the 139.
    std::string cut = text.substr(0, kChatBufferSize - 1);
    stripChatMarkup(cut);
    if (!cut.empty())
        backendQueueChat(channel, cut.c_str());
}

std::string symbolText(const char* name) {
    char buffer[kChatBufferSize] = {};
    symGetBuf(name, buffer, sizeof buffer);
    // Ends the text inside the buffer whatever `symGetBuf` wrote, since the return value is built
    // by looking for the zero.
    buffer[kChatBufferSize - 1] = '\0';
    return buffer;
}

void sendChatPacket(const uint8_t* header, size_t headerLength, const std::string& text) {
    // The text field has a fixed size: packet 17 is 1 + 140 = 141 bytes and packet 27 is 5 + 140 =
    // 145, however short the text. Zero-filling pads the rest, and copying at most 139 bytes keeps
    // a closing zero. The array leaves room for a header of 5 bytes at most.
    uint8_t packet[5 + kChatBufferSize] = {};
    std::memcpy(packet, header, headerLength);
    std::memcpy(packet + headerLength, text.data(), std::min(text.size(), kChatBufferSize - 1));
    CNetConnection* connection = netGetConnection();
    if (connection == nullptr)
        return;
    netSendServerMessage(packet, headerLength + kChatBufferSize);
    connection->Flush();
}

// Game-server chat: `words` are the text's tokens, `rest` the text as typed.
void gameServerChat(const std::vector<std::string>& words, const std::string& rest) {
    // Both mute commands act locally and come before the connection check, so they work offline
    // too. "/mute" needs exactly one name; with none or several the line goes on as ordinary chat.
    if (!words.empty() && strcasecmp(words[0].c_str(), "/mute") == 0 && words.size() == 2) {
        muteChatName(words[1].c_str());
        return;
    }
    if (!words.empty() && strcasecmp(words[0].c_str(), "/unmute") == 0) {
        // Without a name the null pointer is passed on, which makes "/unmute" alone a valid form.
        unmuteChatName(words.size() >= 2 ? words[1].c_str() : nullptr);
        return;
    }
    CNetConnection* connection = netGetConnection();
    if (connection == nullptr)
        return;
    if (connection->spectator) {
        char name[kPlayerNameSize] = {};
        symGetBuf("P_Name", name, sizeof name);
        name[kPlayerNameSize - 1] = '\0';
        // Read once, so that the time in the text and the count in the header agree. The divisions
        // take 60 steps as a second: 7530 steps give 7530 / 3600 = 2 minutes and 125 % 60 = 5
        // seconds, shown as "(2:05)".
        const uint32_t frames = stepCounter;
        char buffer[kChatBufferSize] = {};
        // The name and time share the 140 bytes with the text, so a long text loses its end here.
        std::snprintf(buffer, sizeof buffer, "%s: (%d:%02d) %s", name, static_cast<int>(frames / 3600),
                      static_cast<int>(frames / 60 % 60), rest.c_str());
        std::string text = buffer;
        stripChatMarkup(text);
        netStripChatControls(text);
        // Tested after stripping, since a text made of nothing but removed characters must not go
        // out as a blank packet.
        if (text.empty())
            return;
        uint8_t header[5] = {kPacketSpectatorChat};
        // The step count fills bytes 1 to 4, behind the type byte; the text field starts at byte
        // 5.
        netPutU32(header + 1, frames);
        sendChatPacket(header, sizeof header, text);
        return;
    }
    std::string text;
    // A slash line is rebuilt from its tokens with exactly one blank between them; other text
    // keeps the spacing as typed.
    if (!rest.empty() && rest[0] == '/') {
        for (size_t i = 0; i < words.size(); ++i) {
            if (i > 0)
                text += ' ';
            text += words[i];
        }
    } else {
        text = rest;
    }
    // One byte more than fits, because the next step may take a '!' off: '!' plus 139 characters
    // still yields all 139. When a '!' is put on instead, the second cut below brings the text
    // back to 139.
    text = text.substr(0, kChatBufferSize);
    // With the toggle on, "hi" is sent as "!hi" and "!hi" as "hi"; with it off the text stays as
    // it is. This has to precede the second cut, as it can lengthen the text.
    if (matchToggles.defaultTeamChat) {
        if (!text.empty() && text[0] == '!')
            text.erase(0, 1);
        else
            text.insert(0, 1, '!');
    }
    text = text.substr(0, kChatBufferSize - 1);
    stripChatMarkup(text);
    netStripChatControls(text);
    if (text.empty())
        return;
    const uint8_t header[1] = {kPacketChat};
    sendChatPacket(header, sizeof header, text);
}

// ---------------------------------------------------------------------------
// Utilities

// Downloads, links and folders are the program's own: a peer's line never
// opens anything.
bool refusedFromPeer(const CConsoleArgs& args) {
    // Judges the line being executed now, so it has to be called while the command runs, not from
    // something deferred. True means refused and already logged.
    const ConsoleOrigin origin = consoleCurrentOrigin();
    if (!consoleOriginIsRemote(origin))
        return false;
    consoleDebugLogf("net %s: refused from %s", args.Arg(1), consoleOriginName(origin));
    return true;
}

void utilityCommand(const CConsoleArgs& args) {
    // Each branch tests the word together with its token count, so a known word with too few
    // tokens matches nothing and is ignored without a log line, just like an unknown one.
    if (args.ArgIs(1, "download") && args.HasArgs(4)) {
        if (refusedFromPeer(args))
            return;
        if (!netIsDownloadTarget(args.Arg(3))) {
            consoleDebugLogf("net download: refused the file name '%s'", args.Arg(3));
            return;
        }
        httpRequestUrl(args.Arg(2), args.Arg(3), nullptr, 0, nullptr, nullptr, nullptr);
    } else if (args.ArgIs(1, "myIp") && args.HasArgs(3)) {
        // "0.0.0.0" when the machine has no address but the loopback one.
        uint32_t address = 0;
        firstLocalIpv4(address);
        // Room for the longest form: four groups of three digits, three dots and the closing zero
        // make 16.
        char text[16];
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(address >> 24 & 0xFFu),
                      static_cast<int>(address >> 16 & 0xFFu), static_cast<int>(address >> 8 & 0xFFu),
                      static_cast<int>(address & 0xFFu));
        symSet(args.Arg(2), text);
    } else if (args.ArgIs(1, "recustomize")) {
        // Offline the request is dropped; `connectNow` sends the configuration itself when a
        // player connects.
        if (netIsConnected())
            backendConfigureArmy();
    } else if (args.ArgIs(1, "openlink") && args.HasArgs(3)) {
        if (!refusedFromPeer(args))
            openUrl(args.Arg(2));   // http and https only
    } else if (args.ArgIs(1, "openrel") && args.HasArgs(3)) {
        if (!refusedFromPeer(args))
            openFolderInExplorer(args.Arg(2));   // inside the program's folders only
    } else if (args.ArgIs(1, "joined") && args.HasArgs(4)) {
        uint64_t id = 0;
        // The id follows the ticket's rules: unsigned decimal, up to the full 64 bits.
        if (!netParseTicketToken(args.Arg(3), id)) {
            consoleDebugLogf("net joined: refused the id '%s'", args.Arg(3));
            return;
        }
        netClient().SetJoined(args.Arg(2), id);
    } else if (args.ArgIs(1, "queuejoin") && args.HasArgs(3)) {
        backendQueueJoin(args.Arg(2));
    }
}

void netCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    // Token 0 is "net" itself, so a bare "net" does nothing.
    if (!args.HasArgs(2))
        return;
    if (args.ArgIs(1, "connect") && args.HasArgs(5)) {
        connectWithNotice(args);
    } else if (args.ArgIs(1, "connect_no_wait") && args.HasArgs(5)) {
        connectNow(args);
    } else if (args.ArgIs(1, "disconnect")) {
        disconnect();
    } else if (args.ArgIs(1, "gchat") && args.HasArgs(3)) {
        // The chat option is checked here and not inside `sendBackendChat`, which lets
        // "gchatForced" use the same path without it.
        if (chatEnabled())
            sendBackendChat("global", args.GetRestFrom(2));
    } else if (args.ArgIs(1, "gchatForced") && args.HasArgs(3)) {
        sendBackendChat("global", args.GetRestFrom(2));
    } else if (args.ArgIs(1, "gchatSym") && args.NumArgsIs(3)) {
        // The "Sym" forms take exactly one symbol name. Reading the value here keeps the chat text
        // itself out of the console line, where it would be split into tokens.
        sendBackendChat("global", symbolText(args.Arg(2)));
    } else if (args.ArgIs(1, "fchat") && args.HasArgs(3)) {
        sendBackendChat("faction", args.GetRestFrom(2));
    } else if (args.ArgIs(1, "fchatSym") && args.NumArgsIs(3)) {
        sendBackendChat("faction", symbolText(args.Arg(2)));
    } else if (args.ArgIs(1, "pchat") && args.HasArgs(3)) {
        sendBackendChat("party", args.GetRestFrom(2));
    } else if (args.ArgIs(1, "pchatSym") && args.NumArgsIs(3)) {
        sendBackendChat("party", symbolText(args.Arg(2)));
    } else if (args.ArgIs(1, "lchatSym") && args.NumArgsIs(3)) {
        const std::string text = symbolText(args.Arg(2));
        if (!text.empty())
            if (CGameAppBase* app = getGameApp())
                app->SendLobbyChat(text.c_str());
    } else if (args.ArgIs(1, "chat") && args.HasArgs(3)) {
        // Both forms are handed over: the tokens serve the slash commands, the rest keeps the
        // player's own spacing.
        std::vector<std::string> words;
        for (int i = 2; i < args.tokenCount; ++i)
            words.emplace_back(args.Arg(i));
        gameServerChat(words, args.GetRestFrom(2));
    } else if (!args.ArgIs(1, "startMatch")) {
        // Takes whatever matched no branch above, including words such as "connect" with too few
        // tokens; `utilityCommand` then ignores those.
        utilityCommand(args);
    } else {
        startMatch();
    }
}

// Must stay above the registrar, which takes it as an argument: objects at namespace scope in one
// file are constructed in the order they are written.
CFunctionCommand  g_netRegCommand(netCommand, false);
CConsoleRegistrar g_netReg(g_netRegCommand, "net",
                           "net connect|connect_no_wait <host> <port> <ticket> [spectator] | disconnect | "
                           "gchat|gchatForced|fchat|pchat|chat <text> | gchatSym|fchatSym|pchatSym|lchatSym <symbol> | startMatch | "
                           "download <url> <file> | myIp <symbol> | recustomize | openlink <url> | "
                           "openrel <folder> | joined <name> <id> | queuejoin <location>");

}  // namespace

// ---------------------------------------------------------------------------
// Token checks

bool netIsHostToken(const char* text) {
    // Host names are at most 253 characters long. The letters, digits, dots and dashes allowed
    // below also keep the host a single token when `connectWithNotice` pastes it into a console
    // line.
    if (text == nullptr || *text == '\0' || *text == '-' || *text == '.' || std::strlen(text) > 253)
        return false;
    for (const char* p = text; *p != '\0'; ++p) {
        // `isalnum` is undefined for negative values, which a plain `char` above 127 can be.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && c != '.' && c != '-')
            return false;
    }
    return true;
}

bool netIsDottedAddress(const char* text) {
    if (text == nullptr) return false;
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        // For "1.2.3" the fourth round finds the closing zero in place of a dot and returns at
        // once, so nothing behind the text is read.
        if (part > 0 && *p++ != '.') return false;
        int digits = 0;
        unsigned value = 0;
        // Reads up to four digits so that a group like "1234" is seen as too long; the limit also
        // keeps `value` from overflowing. "256" passes the digit count and fails the range.
        while (*p >= '0' && *p <= '9' && digits < 4) {
            value = value * 10u + static_cast<unsigned>(*p++ - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
    }
    return *p == '\0';
}

bool netParsePortToken(const char* text, uint16_t& port) {
    // Five digits keep `strtoul` far from overflow, but they also refuse "000080", although its
    // value would fit.
    if (!isDigits(text) || std::strlen(text) > 5)
        return false;
    const unsigned long value = std::strtoul(text, nullptr, 10);
    if (value < 1 || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

bool netParseTicketToken(const char* text, uint64_t& ticket) {
    if (!isDigits(text))
        return false;
    uint64_t value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        // Checks before multiplying, since unsigned overflow would wrap silently. After
        // 1844674407370955161 a final 5 gives exactly UINT64_MAX and passes, while a 6 lowers the
        // limit to 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    ticket = value;
    return true;
}

bool netParseSpectatorToken(const char* text, bool& spectator) {
    if (text == nullptr)
        return false;
    if (std::strcmp(text, "1") == 0 || strcasecmp(text, "true") == 0) {
        spectator = true;
        return true;
    }
    if (std::strcmp(text, "0") == 0 || strcasecmp(text, "false") == 0) {
        spectator = false;
        return true;
    }
    return false;
}

bool netIsDownloadTarget(const char* name) {
    if (name == nullptr || *name == '\0' || *name == '/')
        return false;
    // Without the cast, bytes above 127, as in UTF-8 names, could be negative and count as control
    // characters.
    for (const char* p = name; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
            return false;
    return !pathHasParentStep(name);
}

void netStripChatControls(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The blank keeps words on two lines apart: "a\nb" becomes "a b", whereas a tab simply
        // vanishes and "a\tb" becomes "ab".
        if (c == '\n')
            out.push_back(' ');
        else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            out.push_back(c);
    }
    text.swap(out);
}

void netGameServerChat(const char* text) {
    // Null counts as an empty text.
    const std::string rest = text != nullptr ? text : "";
    CConsoleArgs args;
    args.TokenizeString(rest);
    std::vector<std::string> words;
    // Starts at token 0, unlike "net chat", because no command words stand in front of the text
    // here.
    for (int i = 0; i < args.tokenCount; ++i)
        words.emplace_back(args.Arg(i));
    gameServerChat(words, rest);
}

bool netDefaultTeamChat() {
    return matchToggles.defaultTeamChat;
}

void netSetDefaultTeamChat(bool on) {
    // `gameServerChat` reads this toggle, so the change applies from the next text on. The symbol
    // mirrors it as "1" or "0", and the account's save is queued as a console command.
    matchToggles.defaultTeamChat = on;
    symSet("DefaultTC", on ? "1" : "0");
    regSyncSettings(true, "DefaultTC");
    consoleQueue("backend save settings");
}
