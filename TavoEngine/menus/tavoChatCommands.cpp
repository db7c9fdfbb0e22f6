// The chat log's console commands.
//
// "gamemsg" (second name "gmnr", whose lines are never symbol-expanded) is
// how scripts, the backend and the game code put text on screen:
//
//   gamemsg add <words...>             formatted and dropped
//   gamemsg addF <words...>            a notice of kind 0
//   gamemsg addF_U <key>               the key's localised text, expanded
//                                      (symExpandWide), as a kind-0 notice
//   gamemsg addF_UTag U+XXXX <word>    that character, a blank and the word
//                                      as a kind-0 notice (four upper-case
//                                      hex digits; else "bad UTag")
//   gamemsg chat|achat <text>          chat line of type 0
//           tchat, wchat, schat,       types 1 to 8 (tavoChatWindow.h)
//           syschat, gchat, fchat,
//           pchat, log <text>
//   gamemsg addTR <words...>           the centred notice (during a match)
//   gamemsg addTR_U <key>              the key's localised text, centred
//   gamemsg addTR_U_InputSelected <mouse key> <pad key>
//                                      the text of the key of the active
//                                      input, centred
//   gamemsg setPos <x> <y>             notice column and stack base offset,
//                                      in canvas pixels, until the next
//                                      layout update
//   gamemsg clearTR | clearChat | clearChatAll | clearGameLog
//
// Sub-commands compare without regard to case. A chat <text> is the rest
// of the line as written; <words...> are the tokens joined by one blank.
// Texts are only ever the argument of "%s", never a format.
//
// "gmsg a|t|s <tick> <text>" is chat relayed by the game server, stamped
// with the tick at which it shows (line types 0, 1 and 3); a tick that is
// not an integer drops the line.
//
// All three names are bound to the level: queued lines of them are dropped
// when a level is cleared. Remote lines: the game server may run "gmsg";
// the backend and the game server may run the chat and log sub-commands of
// "gamemsg" (tavoConsoleOrigin.cpp); everything else is for local lines.

#include <strings.h>

#include <cstring>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoFloatingNotices.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

std::u16string widen(const char* text) {
    std::u16string out;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return out;
}

bool localized(const char* key, std::u16string& out) {
    return key != nullptr && getLocalizedString(nameHash(key), out);
}

// "U+" and exactly four hex digits, 0-9 and A-F.
bool codePointTag(const char* tag, char16_t& out) {
    if (tag == nullptr || std::strlen(tag) != 6 || tag[0] != 'U' || tag[1] != '+')
        return false;
    unsigned value = 0;
    for (int i = 2; i < 6; ++i) {
        const char c = tag[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9')      digit = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else                           return false;
        value = value * 16 + digit;
    }
    out = static_cast<char16_t>(value);
    return true;
}

void chatLine(const CConsoleArgs& args, int lineType) {
    sendChatLine(lineType, 0, args.GetRestFrom(2).c_str());
}

void clearWindows(int first, int last) {
    for (int i = first; i <= last; ++i)
        chatWindow(i).Clear();
}

struct SubCommand {
    const char* name;
    int         tokens;     // at least this many
    bool        exact;      // exactly this many
    int         value;      // line type or window, where the action takes one
    void      (*run)(const CConsoleArgs& args, int value);
};

const SubCommand kSubCommands[] = {
    {"add", 3, false, kMsgDropped,
     [](const CConsoleArgs& a, int type) { gameMessage(type, "%s", a.JoinArgs(2).c_str()); }},
    {"addF", 3, false, kMsgNotice,
     [](const CConsoleArgs& a, int type) { gameMessage(type, "%s", a.JoinArgs(2).c_str()); }},
    {"addF_U", 3, false, kNoticeStack,
     [](const CConsoleArgs& a, int kind) {
         std::u16string text;
         if (!localized(a.Arg(2), text))
             return;
         symExpandWide(text);
         addNoticeW(kind, text.c_str());
     }},
    {"chat", 3, false, kChatAll, chatLine},
    {"achat", 3, false, kChatAll, chatLine},
    {"tchat", 3, false, kChatTeam, chatLine},
    {"wchat", 3, false, kChatWhisper, chatLine},
    {"schat", 3, false, kChatSpectator, chatLine},
    {"syschat", 3, false, kChatSystem, chatLine},
    {"gchat", 3, false, kChatGlobal, chatLine},
    {"fchat", 3, false, kChatFaction, chatLine},
    {"pchat", 3, false, kChatPrivate, chatLine},
    {"log", 3, false, kChatLog, chatLine},
    {"addTR", 3, false, kMsgCentredNotice,
     [](const CConsoleArgs& a, int type) { gameMessage(type, "%s", a.JoinArgs(2).c_str()); }},
    {"addTR_U", 3, true, kNoticeCentred,
     [](const CConsoleArgs& a, int kind) {
         std::u16string text;
         if (localized(a.Arg(2), text))
             addNoticeW(kind, text.c_str());
     }},
    {"addTR_U_InputSelected", 4, false, kNoticeCentred,
     [](const CConsoleArgs& a, int kind) {
         std::u16string text;
         if (localized(a.Arg(inputUsingMouseKeyboard() ? 2 : 3), text))
             addNoticeW(kind, text.c_str());
     }},
    {"addF_UTag", 4, false, kNoticeStack,
     [](const CConsoleArgs& a, int kind) {
         char16_t character = 0;
         if (!codePointTag(a.Arg(2), character)) {
             parserError(a, "bad UTag");
             return;
         }
         std::u16string text(1, character);
         text += u' ';
         text += widen(a.Arg(3));
         addNoticeW(kind, text.c_str());
     }},
    {"setPos", 4, false, 0,
     [](const CConsoleArgs& a, int) {
         const float k = noticeLayout().scale;
         setNoticePosition(a.ArgFloat(2) * k, a.ArgFloat(3) * k);
     }},
    {"clearTR", 2, false, kNoticeCentred, [](const CConsoleArgs&, int kind) { removeNoticesOfKind(kind); }},
    {"clearChat", 2, false, kChatWindowMain,
     [](const CConsoleArgs&, int window) { clearWindows(window, window); }},
    {"clearChatAll", 2, false, 0,
     [](const CConsoleArgs&, int) { clearWindows(0, kChatWindowCount - 1); }},
    {"clearGameLog", 2, false, kChatWindowGameLog,
     [](const CConsoleArgs&, int window) { clearWindows(window, window); }},
};

void gameMsgCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(2))
        return;
    for (const SubCommand& sub : kSubCommands) {
        if (strcasecmp(sub.name, args.Arg(1)) != 0)
            continue;
        if (sub.exact ? args.NumArgsIs(sub.tokens) : args.HasArgs(sub.tokens))
            sub.run(args, sub.value);
        return;
    }
    args.UnknownArg(1);
}

void serverChatCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(2))
        return;
    int lineType = 0;
    if (args.ArgIs(1, "a"))      lineType = kChatAll;
    else if (args.ArgIs(1, "t")) lineType = kChatTeam;
    else if (args.ArgIs(1, "s")) lineType = kChatSpectator;
    else {
        args.UnknownArg(1);
        return;
    }
    if (!args.HasArgs(4) || !args.ArgIsInt(2, 0))
        return;
    sendChatLine(lineType, args.ArgInt(2), args.GetRestFrom(3).c_str());
}

const char kGameMsgUsage[] =
    "gamemsg <sub-command> ...: chat lines, the game log and floating notices";

CFunctionCommand  gameMsgRegCommand(gameMsgCommand, true);
CConsoleRegistrar gameMsgReg(gameMsgRegCommand, "gamemsg", kGameMsgUsage);
CFunctionCommand  gameMsgShortRegCommand(gameMsgCommand, true);
CConsoleRegistrar gameMsgShortReg(gameMsgShortRegCommand, "gmnr", kGameMsgUsage);
CFunctionCommand  serverChatRegCommand(serverChatCommand, true);
CConsoleRegistrar serverChatReg(serverChatRegCommand, "gmsg",
                                "gmsg a|t|s <tick> <text>: chat relayed by the game server");

}  // namespace
