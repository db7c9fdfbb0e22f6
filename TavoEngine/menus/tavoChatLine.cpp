/*
 * Holds one line of chat text and an open flag, which key presses and typed characters change and
 * the display functions read. Return or the numeric Enter passes the text to the network client
 * and closes the line. A second route takes its text from a console symbol instead and leaves the
 * typed line alone; a file-scope object registers it with the console code when it is constructed.
 * Both routes ask `chatCommandAllowed` before sending.
 */
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/menus/tavoChatLine.h"

#include <cctype>
#include <cstring>

#include "TavoEngine/core/tavoLobbyState.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoExec.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// While this is false `g_text` is empty: closing clears it, and characters are added only to an
// open line.
bool        g_open = false;
std::string g_text;

// The commands that need an access level.
const char* const kPrivilegedCommands[] = {"/votekick", "/afkkick", "/kick", "/start"};


void openLine() {
    g_text.clear();
    g_open = true;
}

}  // namespace

bool consoleTypeChar(uint8_t character) {
    if (!g_open) {
        if (character == '/' && netServices().IsConnected() && !isFocusedItemEditable()) {
            openLine();
            return true;
        }
        return false;
    }
    // The limit counts bytes. A zero or a byte past the limit is dropped but still reported as
    // taken.
    if (character != 0 && g_text.size() < kChatLineMaxChars)
        g_text.push_back(static_cast<char>(character));
    return true;
}

bool chatLineKey(int keyCode) {
    if (!g_open) {
        // Only the main Return key opens the line; the numeric Enter can only send and close.
        if (keyCode == kKeyReturn && netServices().IsConnected() && !lobbyState().TakesLobbyCommands()) {
            openLine();
            return true;
        }
        return false;
    }
    switch (keyCode) {
    case kKeyBackspace:
        if (!g_text.empty())
            g_text.pop_back();
        break;
    case kKeyReturn:
    case kKeyNumEnter:
        // Sending must come before the close, which clears `g_text`. A refused text is lost too,
        // since the close follows either way.
        if (!g_text.empty() && chatCommandAllowed(g_text.c_str()))
            netServices().SendChat(g_text.c_str());
        chatLineClose();
        break;
    case kKeyEscape:
        chatLineClose();
        break;
    case kKeyTab:
        // The setting lives in the network services, so closing the line with Escape does not undo
        // the switch.
        netServices().SetDefaultTeamChat(!netServices().DefaultTeamChat());
        break;
    default:
        break;   // swallowed while the line is open
    }
    return true;
}

bool chatLineKeyRepeat(int keyCode) {
    if (!g_open)
        return false;
    if (keyCode == kKeyBackspace && !g_text.empty())
        g_text.pop_back();
    return true;
}

bool chatLineIsOpen() {
    return g_open;
}

const std::string& chatLineText() {
    return g_text;
}

std::string chatLineDisplayText() {
    std::string out;
    out.reserve(g_text.size() + 8);
    for (const char c : g_text) {
        out.push_back(c);
        // "50%" becomes "50%%", which a formatting draw shows as "50%".
        if (c == '%')
            out.push_back('%');
    }
    return out;
}

bool chatLineGoesToTeam() {
    const bool marked = !g_text.empty() && g_text[0] == '!';
    // The inequality acts as an exclusive or: with team chat as default, "!hi" gives true != true,
    // so it goes to all.
    return netServices().DefaultTeamChat() != marked;
}

const char* chatLinePrompt() {
    if (netServices().IsSpectating())
        return "Say: ";
    return chatLineGoesToTeam() ? "To team: " : "To all: ";
}

void chatLineClose() {
    g_text.clear();
    g_open = false;
}

int getAccessLevel() {
    return symGetInt(kAccessLevelSymbol);
}

void stripChatMarkup(std::string& text) {
    if (getAccessLevel() > 0)
        return;
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '<') {
            // '<', one or two characters, '>': a tag.
            size_t close = i + 1;
            // The scan stops at most four places after the '<', so "<abc>" still finds its '>' but
            // has three characters inside and is kept.
            while (close < text.size() && close <= i + 3 && text[close] != '>')
                ++close;
            const size_t inside = close - i - 1;
            if (close < text.size() && text[close] == '>' && inside >= 1 && inside <= 2) {
                i = close + 1;
                continue;
            }
        }
        out.push_back(c == '\n' ? ' ' : c);
        ++i;
    }
    text.swap(out);
}

bool chatCommandAllowed(const char* text) {
    if (getAccessLevel() > 0 || text == nullptr)
        return true;
    // Matching is by substring, so "/kickoff" is refused because it contains "/kick".
    for (const char* command : kPrivilegedCommands)
        if (containsNoCase(text, command))
            return false;
    return true;
}

void submitChatFromSymbol(const char* symbol) {
    if (symbol == nullptr || symbol[0] == '\0')
        return;
    std::string text;
    symGet(symbol, text);
    // Cutting first means the command check sees exactly the text that may be sent.
    if (text.size() > kChatSubmitMaxChars)
        text.resize(kChatSubmitMaxChars);
    if (!text.empty() && chatCommandAllowed(text.c_str())) {
        if (netServices().IsConnected()) {
            netServices().SendChat(text.c_str());
        } else if (isInMatchmakingGroup()) {
            stripChatMarkup(text);
            // Stripping can leave nothing: "<W>" becomes empty and is not queued.
            if (!text.empty())
                netServices().QueueBackendChat(kBackendChatChannel, text.c_str());
        }
    }
    symSet(symbol, "");
}

namespace {

// "console submitChat" (util/tavoExec.h) sends through the chat line.
struct SSubmitChatInstaller {
    SSubmitChatInstaller() { setConsoleSubmitChat(submitChatFromSymbol); }
} g_submitChatInstaller;

}  // namespace
