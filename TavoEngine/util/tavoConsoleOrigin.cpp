#include "TavoEngine/util/tavoConsoleOrigin.h"

#include <strings.h>

#include <cstring>
#include <iterator>

#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

// The allow-lists of the remote origins: one list per origin, the only
// place where a peer's vocabulary is granted. Each list covers what that
// peer legitimately sends; they are filled by the modules that give each
// peer its commands, and stay empty until then (every remote line is
// refused). Never add here: exec of files, downloads, patching, "exit",
// opening links or folders, screenshots, file writes.

const ConsoleAllowList kEmptyList = {nullptr, 0};

// Chat and the game log (menus/tavoChatCommands.cpp): peers may post chat
// lines and game-log lines, never notices, clears or positions.
const char* const kGameMsgChat[] = {"chat", "achat", "tchat", "wchat", "schat", "syschat",
                                    "gchat", "fchat", "pchat", "log", nullptr};

// Symbols: the backend sets symbols (the sym command itself runs no other
// sub-command of a remote line and never writes a protected name).
const char* const kSymSets[] = {"set", "setNSet", "initNSet", nullptr};

// The interface lines every backend answer may carry: the waiting notice
// (its menu and the menus' waiting indicator), the log-in screen the
// answers send the player back to and the log-in path's dialogs (a failed
// log-in, what the account still needs, a suspension), menu refreshes,
// plain text and sounds; and the friend and party request dialogs.
const char* const kBackendScripts[] = {
    "MP_LoadLogin",     "LoginFailure",      "MF_NeedVerify",   "MF_NeedUsername",
    "MF_NeedPassword",  "MF_NeedTerms",      "MF_InvalidUsername", "MF_TakenUsername",
    "MF_Suspended",     "MF_TempSuspended",  "MF_OpenidCancelled", "OverCapacity",
    "SteamFailure",     "FriendRequest",     "FriendRequestAccepted", "PartyRequest",
    // The wallet's purchase reports (the backend names the item).
    "UnlockSuccessfull", "UnlockFailed", "UnlockDropOfferSuccessfull", "UnlockDropOfferFailed",
    nullptr};
const char* const kBackendMenus[]   = {"AsyncNoticeDialog", "DialogFriendRequest", "DialogPartyRequest", nullptr};
const char* const kGameUiRefresh[]  = {"refreshFilterName", nullptr};
const char* const kAsyncWait[]      = {"setAsyncWait", "clearAsyncWait", nullptr};

// The account's answers: error codes, and the loadouts and settings
// stored on the backend ("backend", game/online/backendCommand.h).
const char* const kBackendAnswers[] = {"result", "loadNewLoadouts", "loadSettings", nullptr};
// A joined room's answer: the joined game and its game server (the "net"
// command checks the connect tokens itself).
const char* const kBackendJoin[] = {"joined", "connect", "connect_no_wait", nullptr};
// The account and session state of the "varn" command.
const char* const kBackendVarn[] = {"connected", "latest", "PN_Version", "downTime", "notifyWalletUpdated",
                                    "persistenceInit", "clearPersistenceInit", "settingsInit", "updatexp",
                                    nullptr};

// The wallet: the backend reports balances, unlocks, inventory, quests and
// the outcome of purchases ("wallet", game/online/walletCommand.h). Every
// sub-command that spends money, starts or confirms a purchase, uses an
// item or asks for prices is the player's own.
const char* const kWalletReports[] = {
    "clear", "clearInventory", "clearQuests", "currency", "goldVIPTime", "experience", "kudosBoost", "xpBoost",
    "nextDailyReset", "callback", "resetLocalPrices", "unlockItems", "inv", "invMD", "unlockBundle",
    "unlockBundleR", "unlockItemsDone", "lastdrop", "purchaseSuccess", "purchaseFail", "purchaseDropOfferSuccess",
    "purchaseDropOfferFail", "purchaseBoostSuccess", "purchaseBoostFail", "allowSandbox",
    "purchaseFactionTagSuccess", "purchaseFactionTagFail", "takeReferralFactionTagSuccess",
    "takeReferralFactionTagFail", "factionTag", "recurringTS", "questRecurring", "questCompleted", "questRedeemed",
    "questRedeemFail", "questRedeemSuccess", "referrals", "referredby", "gameCompleted", "persistStats",
    "notifyLogout", nullptr};
// The referring player's name, which "wallet referredby" passes on.
const char* const kWalletMenus[] = {"initReferredBy", nullptr};

// Friends and party: the backend tells of requests, presence changes and
// the party's members; adding, removing, accepting, ignoring, leaving and
// promoting are the player's own.
const char* const kFriendsPushes[] = {"request", "requestAccepted", "updateState", "flushState", "max", nullptr};
const char* const kPartyPushes[]   = {"request", "left", "members", nullptr};
// Quests: the backend asks for the quest lists to be rebuilt and shown
// again; completing and redeeming are the player's own.
const char* const kQuestsPushes[] = {"update", "scrollUpdate", nullptr};

// Match-making: the service's pushes drive the group; joining, leaving
// the service and the ready toggle post to the backend and are the
// player's own.
const char* const kMatchingPushes[] = {"joinGroup", "leaveGroup", "joinedGroup", "timer", "leftGroup",
                                       "config", "waitingForTeam", "coordinating", "waitingForGame",
                                       "clearReady", "ready", "connect", "elos", nullptr};

const ConsoleAllowRule kBackendRules[] = {
    {"backend", kBackendAnswers},
    {"net", kBackendJoin},
    {"varn", kBackendVarn},
    {"gamemsg", kGameMsgChat},
    {"gmnr", kGameMsgChat},
    {"sym", kSymSets},
    {"menucmd", kBackendScripts},
    {"echo", nullptr},
    {"playsound", nullptr},
    {"loadmenu", kBackendMenus},
    {"clearmenu", kBackendMenus},
    {"gameui", kGameUiRefresh},
    {"timer", kAsyncWait},
    {"friends", kFriendsPushes},
    {"party", kPartyPushes},
    {"quests", kQuestsPushes},
    {"matching", kMatchingPushes},
    {"wallet", kWalletReports},
    {"varnMenus", kWalletMenus},
};
// What a game server sends besides chat: symbol sets, the room and match
// state of the "varn" command, the asynchronous-wait timer, plain text and
// sounds, filter refreshes and map loads (the map command refuses unsafe
// names itself). It runs no menu scripts and loads or clears no menus yet:
// those lists stay empty until a server needs one.
const char* const kVarnRoomState[]     = {"gi", "p", "roomUpdate", "roomHost", "spectators", "downTime", nullptr};
const char* const kGameServerScripts[] = {nullptr};
const char* const kGameServerMenus[]   = {nullptr};

const ConsoleAllowRule kGameServerRules[] = {
    {"gamemsg", kGameMsgChat},
    {"gmnr", kGameMsgChat},
    {"gmsg", nullptr},
    {"sym", kSymSets},
    {"varn", kVarnRoomState},
    {"menucmd", kGameServerScripts},
    {"loadmenu", kGameServerMenus},
    {"clearmenu", kGameServerMenus},
    {"gameui", kGameUiRefresh},
    {"timer", kAsyncWait},
    {"playsound", nullptr},
    {"echo", nullptr},
    {"loadmap", nullptr},
};

// The symbols a game server sets: the room's seat and match settings
// ahead of a map load (the map load and the lobby read them, a replay
// journals them), each player's name, ready flag and customisation texts
// (colour and flairs, pets) by slot, and the reason it gives before it ends
// the connection. Nothing of the log-in, the
// account, the wallet or the access level: those are the backend's.
const char* const kGameServerSymbols[] = {
    "max_players", "net_players", "ai_mask", "ai_fullteam", "NetMode", "NumPlayers", "PrivateRoom",
    "u_game",      "h_game",      "ot_dmg",  "DisconnectReason", "P_Name#", "P_Rdy#",
    "P_Ext#",      "P_Pets#",     nullptr};

// A news page fills the news ticker, nothing else: no further download
// ("news request"), no symbols, no menus.
const char* const kNewsMessages[] = {"clear", "addMsg", "addLink", nullptr};

const ConsoleAllowRule kNewsRules[] = {
    {"news", kNewsMessages},
};

const char* const kNoSymbols[] = {nullptr};

const ConsoleAllowList kBackendList    = {kBackendRules, static_cast<int>(std::size(kBackendRules))};
const ConsoleAllowList kGameServerList = {kGameServerRules, static_cast<int>(std::size(kGameServerRules)),
                                          kGameServerSymbols};
const ConsoleAllowList kNewsList       = {kNewsRules, static_cast<int>(std::size(kNewsRules)), kNoSymbols};
const ConsoleAllowList kReplayList     = {nullptr, 0, kNoSymbols};

const ConsoleAllowList* testOverride[kConsoleOriginCount] = {};

const char* skipBar(const char* word) {
    return (word != nullptr && word[0] == '|') ? word + 1 : word;
}

}  // namespace

const char* consoleOriginName(ConsoleOrigin origin) {
    switch (origin) {
        case ConsoleOrigin::local:      return "local";
        case ConsoleOrigin::backend:    return "backend";
        case ConsoleOrigin::gameServer: return "game server";
        case ConsoleOrigin::news:       return "news";
        case ConsoleOrigin::replay:     return "replay";
    }
    return "unknown";
}

const ConsoleAllowList& consoleAllowList(ConsoleOrigin origin) {
    const int index = static_cast<int>(origin);
    if (index >= 0 && index < kConsoleOriginCount && testOverride[index] != nullptr)
        return *testOverride[index];
    switch (origin) {
        case ConsoleOrigin::local:      return kEmptyList;
        case ConsoleOrigin::backend:    return kBackendList;
        case ConsoleOrigin::gameServer: return kGameServerList;
        case ConsoleOrigin::news:       return kNewsList;
        case ConsoleOrigin::replay:     return kReplayList;
    }
    return kEmptyList;
}

namespace {

// The word of the line a rule's list is compared with, and whether list
// entries are menu names. A menu command names its menu in token 1, or in
// token 2 after "Singleton"; a menu name and its ".txt" file are one menu.
const char* listedWord(const char* command, const CConsoleArgs& line, bool& menuName) {
    menuName = strcasecmp(command, "loadmenu") == 0 || strcasecmp(command, "clearmenu") == 0;
    if (menuName && strcasecmp(command, "loadmenu") == 0 && line.ArgIs(1, "Singleton")) return line.Arg(2);
    return line.Arg(1);
}

size_t menuNameLength(const char* name) {
    const size_t n = std::strlen(name);
    return (n > 4 && strcasecmp(name + n - 4, ".txt") == 0) ? n - 4 : n;
}

bool sameWord(const char* listed, const char* word, bool menuName) {
    if (!menuName) return strcasecmp(listed, word) == 0;
    const size_t a = menuNameLength(listed);
    return a == menuNameLength(word) && strncasecmp(listed, word, a) == 0;
}

}  // namespace

bool consoleAllowListPermits(const ConsoleAllowList& list, const CConsoleArgs& line) {
    const char* word = skipBar(line.Arg(0));
    if (word == nullptr || word[0] == '\0') return false;
    for (int i = 0; i < list.count; ++i) {
        const ConsoleAllowRule& rule = list.rules[i];
        if (rule.command == nullptr || strcasecmp(rule.command, word) != 0) continue;
        if (rule.subCommands == nullptr) return true;
        bool menuName = false;
        const char* sub = listedWord(rule.command, line, menuName);
        if (sub == nullptr) continue;
        for (const char* const* s = rule.subCommands; *s != nullptr; ++s)
            if (sameWord(*s, sub, menuName)) return true;
    }
    return false;
}

bool consoleOriginPermits(ConsoleOrigin origin, const CConsoleArgs& line) {
    if (!consoleOriginIsRemote(origin)) return true;
    return consoleAllowListPermits(consoleAllowList(origin), line);
}

namespace {

// The name is the entry, or, for an entry ending in '#', the entry's stem
// followed by one or two digits.
bool symbolMatches(const char* entry, const char* name) {
    const size_t n = std::strlen(entry);
    if (n == 0 || entry[n - 1] != '#') return std::strcmp(entry, name) == 0;
    if (std::strncmp(entry, name, n - 1) != 0) return false;
    const char* digits = name + n - 1;
    const size_t count = std::strlen(digits);
    if (count < 1 || count > 2) return false;
    for (size_t i = 0; i < count; ++i)
        if (digits[i] < '0' || digits[i] > '9') return false;
    return true;
}

}  // namespace

bool consoleOriginMaySetSymbol(ConsoleOrigin origin, const char* name) {
    if (!consoleOriginIsRemote(origin)) return true;
    if (name == nullptr || name[0] == '\0') return false;
    const char* const* symbols = consoleAllowList(origin).symbols;
    if (symbols == nullptr) return true;
    for (const char* const* entry = symbols; *entry != nullptr; ++entry)
        if (symbolMatches(*entry, name)) return true;
    return false;
}

void consoleSetAllowListForTesting(ConsoleOrigin origin, const ConsoleAllowList* list) {
    const int index = static_cast<int>(origin);
    if (index >= 0 && index < kConsoleOriginCount) testOverride[index] = list;
}
