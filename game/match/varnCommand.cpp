/*
 * Carries out the "varn" console command, through which match set-up, creeps, room updates, store
 * dialogs, presets and army choices reach the game. One static command object is registered under
 * that word; Execute looks the sub-command up in a table, checks the token count against the row
 * and then runs one case of a switch. The cases write match state, hand the work to another
 * module, or leave results in symbols, which are named text values. Between commands the object
 * remembers the slots picked for a host team swap and the list of dynamic promos. Menu drops reach
 * DragDrop by a second path, a handler installed at start-up, as well as by the dragDrop
 * sub-command.
 */
#include "game/frontend/progression.h"
#include "game/match/varnCommand.h"

#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuTree.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/net/tavoGameData.h"
#include "game/online/netClient.h"
#include "game/online/matching.h"
#include "game/online/serverLocations.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/world/tavoStateController.h"
#include "game/ai/aiController.h"
#include "game/frontend/hudServices.h"
#include "game/frontend/lobbyFrame.h"
#include "game/frontend/matchResults.h"
#include "game/frontend/roomPlayerList.h"
#include "game/frontend/customizeSlots.h"
#include "game/frontend/eventFeed.h"
#include "game/frontend/social.h"
#include "game/frontend/varnFrontEndServices.h"
#include "game/match/creeps.h"
#include "game/match/gameValidation.h"
#include "game/match/mapLoad.h"
#include "game/match/matchClock.h"
#include "game/player/playerEconomy.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/online/autoLogin.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/backendLogin.h"
#include "game/online/secretText.h"
#include "game/online/wallet.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/units/armySlots.h"
#include "game/units/pad.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr int   kSymbolReadLength  = 31;     // symbol values read into 32-byte buffers

// These ids only tie a row of kSubs to a case in Execute. No code here compares or counts them, so
// their order has no meaning. A new sub-command needs an id, a table row and a case; without the
// row findSub cannot reach it.
enum EVarnSub : int {
    kSetGameMode, kSetChallengeInfo, kSetCreepLimit, kSetLevelExpReqMult, kSetLevelStateController,
    kDoLevelState, kSetKillPlane, kSetTransformPlane, kAddTransformPlaneZone, kCommandPointMod,
    kPowerGenMod, kCreditsIncomeMod, kSurvivalBlockCheck, kCompute, kSetForceBox, kSetCamExtMin,
    kSetCamExtMax, kAiFortifySetup, kSetFortPfx45, kFortHealAndCreditsEvent, kAllXPEvent,
    kSetUnitFilter,
    kGenCreep, kSpawnCreep, kSpawnCreepBegin, kSpawnCreepEnd,
    kLoginInfoCheck, kCreateAccountInfoCheck, kReferredByCheck, kAutoLogin,
    kClearPersistenceInit, kPersistenceInit, kSettingsInit, kPersistenceLvlProgress, kUpdateXp,
    kInMenu, kOutMenu, kUpdateMouseLock, kUpdateRoomStateInfo,
    kGi, kP, kRoomUpdate, kRoomHost, kKickIndex, kHostTeamSwap, kHostTeamSwapInit, kArmyNetCfg,
    kGenLocalTeams, kMatchingRecustomize, kConnected, kLatest, kPnVersion, kDownTime, kSpectators,
    kToggleColorBlind, kToggleShowJoinTabs, kToggleBadLangFilter, kToggleRightClickUnitOps,
    kToggleDefaultTC, kToggleSpecChat, kToggleGameShowTT,
    kInitBundlesPriceSymbols, kInitBoostPriceSymbols, kInitBoostInfo, kBuyBoost, kBuyLoadoutSlot,
    kBuyFactionTag, kBuyBundle, kInspectBundle, kSavePreset, kLoadPreset, kAddLaunchHistory,
    kPromoteLaunchHistory, kGenHistoryColors, kUpdateAllStats, kNextPromo, kPrevPromo, kResetPromo,
    kCheckTutorial, kAddEvent, kPushFetchedGameResults, kStatsScrollUpdate, kGamePlayUpdate,
    kNotifyWalletUpdated, kInitDiamondPriceSymbols,
    kSetDPromo, kAddDPromo, kAddProfanity, kClearProfanity,
    kSetArmy, kRestoreArmy, kDragDrop, kUpdateFactionPreview, kNoFaction, kFactionName,
    kFactionTag, kReqUpsellState, kChallenges,
};

// A sub-command: its name, and its token count (min .. max; max -1 = no
// upper bound). Counts include "varn" and the sub-command.
struct SVarnSub {
    // Matched without regard to case, so two rows must not differ in case alone: the first one
    // would always win.
    const char* name;
    EVarnSub    id;
    // Execute relies on this minimum before it reads arguments. A case may use Arg(i) without a
    // test of its own only when minTokens is greater than i; later arguments need a check of n.
    int         minTokens;
    int         maxTokens;
};

// Must be tested before maxTokens is compared with the count, because any count is greater than -1
// and the command would be refused every time.
constexpr int kAny = -1;

// Each row counts all tokens of the line. "varn setGameMode survival" has 3, so that row is 3, 3;
// setArmy is fixed at 10, which leaves eight values after the first two tokens.
constexpr SVarnSub kSubs[] = {
    {"setGameMode",             kSetGameMode,             3, 3},
    {"setChallengeInfo",        kSetChallengeInfo,        5, kAny},
    {"setCreepLimit",           kSetCreepLimit,           3, 3},
    {"setLevelExpReqMult",      kSetLevelExpReqMult,      3, 3},
    {"setLevelStateController", kSetLevelStateController, 3, kAny},
    {"doLevelState",            kDoLevelState,            3, kAny},
    {"setKillPlane",            kSetKillPlane,            3, 3},
    {"setTransformPlane",       kSetTransformPlane,       3, 3},
    {"addTransformPlaneZone",   kAddTransformPlaneZone,   7, 7},
    {"commandPointMod",         kCommandPointMod,         4, kAny},
    {"powerGenMod",             kPowerGenMod,             4, kAny},
    {"creditsIncomeMod",        kCreditsIncomeMod,        4, kAny},
    {"survivalBlockCheck",      kSurvivalBlockCheck,      3, 3},
    {"compute",                 kCompute,                 3, kAny},
    {"setForceBox",             kSetForceBox,             7, kAny},
    {"setCamExtMin",            kSetCamExtMin,            4, kAny},
    {"setCamExtMax",            kSetCamExtMax,            4, kAny},
    {"aiFortifySetup",          kAiFortifySetup,          3, kAny},
    {"setFortPfx45",            kSetFortPfx45,            2, kAny},
    {"fortHealAndCreditsEvent", kFortHealAndCreditsEvent, 4, kAny},
    {"allXPEvent",              kAllXPEvent,              3, kAny},
    {"setUnitFilter",           kSetUnitFilter,           3, kAny},
    {"genCreep",                kGenCreep,                2, kAny},
    {"spawnCreep",              kSpawnCreep,              6, kAny},
    {"spawnCreepBegin",         kSpawnCreepBegin,         3, kAny},
    {"spawnCreepEnd",           kSpawnCreepEnd,           3, kAny},
    {"loginInfoCheck",          kLoginInfoCheck,          4, 4},
    {"createAccountInfoCheck",  kCreateAccountInfoCheck,  4, 4},
    {"referredByCheck",         kReferredByCheck,         4, 4},
    {"autoLogin",               kAutoLogin,               2, kAny},
    {"clearPersistenceInit",    kClearPersistenceInit,    2, kAny},
    {"persistenceInit",         kPersistenceInit,         2, kAny},
    {"settingsInit",            kSettingsInit,            2, kAny},
    {"persistenceLvlProgress",  kPersistenceLvlProgress,  2, kAny},
    {"updatexp",                kUpdateXp,                2, kAny},
    {"inMenu",                  kInMenu,                  3, kAny},
    {"outMenu",                 kOutMenu,                 3, kAny},
    {"updateMouseLock",         kUpdateMouseLock,         2, kAny},
    {"UpdateRoomStateInfo",     kUpdateRoomStateInfo,     2, kAny},
    {"gi",                      kGi,                      5, 5},
    {"p",                       kP,                       5, 5},
    {"roomUpdate",              kRoomUpdate,              2, kAny},
    {"roomHost",                kRoomHost,                3, 3},
    {"kickIndex",               kKickIndex,               3, kAny},
    {"hostTeamSwap",            kHostTeamSwap,            3, kAny},
    {"hostTeamSwapInit",        kHostTeamSwapInit,        2, kAny},
    {"armyNetCfg",              kArmyNetCfg,              2, kAny},
    {"genLocalTeams",           kGenLocalTeams,           4, kAny},
    {"matchingRecustomize",     kMatchingRecustomize,     2, kAny},
    {"connected",               kConnected,               2, kAny},
    {"latest",                  kLatest,                  3, 3},
    {"PN_Version",              kPnVersion,               3, 3},
    {"downTime",                kDownTime,                3, kAny},
    {"spectators",              kSpectators,              2, kAny},
    {"toggleColorBlind",        kToggleColorBlind,        2, 3},
    {"toggleShowJoinTabs",      kToggleShowJoinTabs,      2, 3},
    {"toggleBadLangFilter",     kToggleBadLangFilter,     2, 3},
    {"toggleRightClickUnitOps", kToggleRightClickUnitOps, 2, 3},
    {"toggleDefaultTC",         kToggleDefaultTC,         2, 3},
    {"toggleSpecChat",          kToggleSpecChat,          2, 3},
    {"toggleGameShowTT",        kToggleGameShowTT,        2, 3},
    {"initBundlesPriceSymbols", kInitBundlesPriceSymbols, 2, kAny},
    {"initBoostPriceSymbols",   kInitBoostPriceSymbols,   2, kAny},
    {"initBoostInfo",           kInitBoostInfo,           2, kAny},
    {"buyBoost",                kBuyBoost,                3, 3},
    {"buyLoadoutSlot",          kBuyLoadoutSlot,          3, kAny},
    {"buyFactionTag",           kBuyFactionTag,           2, kAny},
    {"buyBundle",               kBuyBundle,               3, 3},
    {"inspectBundle",           kInspectBundle,           3, 3},
    {"savePreset",              kSavePreset,              3, kAny},
    {"loadPreset",              kLoadPreset,              3, kAny},
    {"addLaunchHistory",        kAddLaunchHistory,        5, 5},
    {"promoteLaunchHistory",    kPromoteLaunchHistory,    5, 5},
    {"genHistoryColors",        kGenHistoryColors,        2, kAny},
    {"updateAllStats",          kUpdateAllStats,          2, kAny},
    {"nextPromo",               kNextPromo,               2, kAny},
    {"prevPromo",               kPrevPromo,               2, kAny},
    {"resetPromo",              kResetPromo,              2, kAny},
    {"checkTutorial",           kCheckTutorial,           2, kAny},
    {"addEvent",                kAddEvent,                3, kAny},
    {"pushFetchedGameResults",  kPushFetchedGameResults,  2, kAny},
    {"statsScrollUpdate",       kStatsScrollUpdate,       4, kAny},
    {"gamePlayUpdate",          kGamePlayUpdate,          2, kAny},
    {"notifyWalletUpdated",     kNotifyWalletUpdated,     2, kAny},
    {"initDiamondPriceSymbols", kInitDiamondPriceSymbols, 2, kAny},
    {"setDPromo",               kSetDPromo,               2, kAny},
    {"addDPromo",               kAddDPromo,               3, kAny},
    {"addProfanity",            kAddProfanity,            2, kAny},
    {"clearProfanity",          kClearProfanity,          2, kAny},
    {"setArmy",                 kSetArmy,                10, 10},
    {"restoreArmy",             kRestoreArmy,             2, kAny},
    {"dragDrop",                kDragDrop,                4, kAny},
    {"updateFactionPreview",    kUpdateFactionPreview,    5, kAny},
    {"noFaction",               kNoFaction,               2, kAny},
    {"factionName",             kFactionName,             3, kAny},
    {"factionTag",              kFactionTag,              3, kAny},
    {"reqUpsellState",          kReqUpsellState,          3, 3},
    {"challenges",              kChallenges,              4, 4},
};

// Walks the table from the top and returns the first match. The result points into the constant
// table, so it stays valid and is not to be freed. Null means the word is not a sub-command.
const SVarnSub* findSub(const char* word) {
    if (word == nullptr) return nullptr;
    for (const SVarnSub& sub : kSubs)
        if (strcasecmp(sub.name, word) == 0) return &sub;
    return nullptr;
}

// The value of a symbol, or "" when it is missing, cut to max characters.
std::string symValue(const char* name, size_t max = std::string::npos) {
    // The caller gets its own copy, so it may change symbols while it still holds the value. The
    // default max is npos, which no string length exceeds, so nothing is cut unless a limit is
    // passed.
    std::string value;
    symGet(name, value);
    if (value.size() > max) value.resize(max);
    return value;
}

// Builds numbered symbol names: "ArmySlot%dCustom%d" with 3 and 0 gives "ArmySlot3Custom0". A
// format with a single %d simply ignores b. The result is cut at 63 characters, and the format
// must hold no other kind of conversion, since only two ints are passed.
std::string formatted(const char* format, int a, int b = 0) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// The "savedSet" step of the "sym" command, done directly so that a value
// is never re-tokenised: the old value goes to "<name>__r" (never a
// secret's), then the symbol takes the new one.
void symSavedSet(const char* name, const char* value) {
    // For "AS3P0" the backup symbol is "AS3P0__r".
    const std::string backup = std::string(name) + "__r";
    // This has to come before symSet, which would overwrite the value to be kept. The backup holds
    // at most 127 characters of it.
    if (!symIsSecret(name)) symSetStr(backup.c_str(), symValue(name, 127));
    symSet(name, value);
}

// A name that may stand as one token of a line this command builds: only
// letters, digits and "_.-:", so it needs no quoting and nothing in it is
// expanded. Menu item names are such names; anything else is not passed on.
bool isPlainName(const char* text) {
    // An empty name is refused because it would vanish from the built line and the words after it
    // would move up one place.
    if (text == nullptr || text[0] == '\0') return false;
    for (const char* c = text; *c != '\0'; ++c) {
        // isalnum is undefined for negative values, and a plain char above 127 can be negative,
        // hence the cast.
        const unsigned char u = static_cast<unsigned char>(*c);
        if (!std::isalnum(u) && u != '_' && u != '.' && u != '-' && u != ':') return false;
    }
    return true;
}

// The number after the last '.' of a text; false when it has no '.'.
bool numberAfterLastDot(const char* text, int& out) {
    // "Slot.Main.12" gives 12. Without a dot, out keeps its old value. With a dot the answer is
    // true whatever follows it, so true does not prove that a number was there.
    const char* dot = std::strrchr(text, '.');
    if (dot == nullptr) return false;
    out = textToInt(dot + 1);
    return true;
}

// Toggle: no argument flips, an argument sets it as a boolean; the symbol
// shows the result.
void applyToggle(const CConsoleArgs& args, bool& flag, const char* symbol) {
    // The table allows these commands 2 or 3 tokens. With 2 the flag flips, with 3 it takes the
    // given value, so repeating the 3-token form changes nothing further. The symbol is written
    // after the flag and therefore shows the new state.
    flag = args.tokenCount >= 3 ? args.ArgBool(2) : !flag;
    symSet(symbol, flag ? "1" : "0");
}

// "set" x, "inc" x, "incToMax" x max symbol on one modifier. False when the
// word or its count does not fit (nothing changed).
template <typename T>
bool applyModifier(const CConsoleArgs& args, T& value, T x, T max) {
    // The callers parse x and max before the word is known, so the count checks below decide
    // whether those numbers mean anything. "set" accepts extra tokens, while "inc" needs exactly 4
    // and "incToMax" exactly 6.
    const int n = args.tokenCount;
    if (args.ArgIs(2, "set")) {
        value = x;
        return true;
    }
    if (args.ArgIs(2, "inc") && n == 4) {
        value = value + x;
        return true;
    }
    if (args.ArgIs(2, "incToMax") && n == 6) {
        // The old value is kept to tell whether the step had an effect. With value 8, x 5 and max
        // 10 the result is 10 and the symbol becomes "1"; the same command again leaves 10 and
        // writes "0". A value already above max comes down to max and also writes "0".
        const T before = value;
        value = std::min(value + x, max);
        symSet(args.Arg(5), value > before ? "1" : "0");
        return true;
    }
    return false;
}

// Is there a free core pad (no latched unit) of the side near the
// position? A fortify location covered by one needs no unit.
bool freePadNear(int team, const Vec3& position) {
    // The search works on a local handle and a copy of the position. Whatever it writes to them is
    // dropped; only the yes or no matters here.
    uint16_t handle = 0;
    Vec3 point = position;
    return findNearestFreePad(handle, point, team, kPadKindCore, -1, nullptr);
}

// Must stay above the registrar, which takes a reference to it. Objects in one source file are
// constructed from top to bottom, so the command exists before it is registered.
CVarnCommand  theVarnCommand;
CConsoleRegistrar varnRegistrar(theVarnCommand, "varn",
                                "varn <sub-command> [arguments]: the game's own command");

// The loaded menu item of that name enabled or disabled, as "gameui
// enable" and "gameui disable" do; nothing when no loaded menu has it.
void enableMenuItem(const char* name, bool enabled) {
    // setDisabled takes the opposite sense, hence the negation of enabled.
    if (CMenuItem* item = findMenuItemByName(name))
        setDisabled(item, !enabled, false);
}

}  // namespace

// Gives other code the same object that the console uses, so the picks and promos it holds are
// shared by both.
CVarnCommand& varnCommand() { return theVarnCommand; }

namespace {

// DragDrop runs string functions on both names without testing for null, so a missing name is
// turned into an empty one first. An empty name matches none of its prefixes.
void dropOnMenuItem(const char* source, const char* target) {
    theVarnCommand.DragDrop(source != nullptr ? source : "", target != nullptr ? target : "");
}

// The menus hand their drops to the game through this handler.
struct DropHandlerInstaller {
    // Constructing the one static object below installs the handler, so no set-up call is needed.
    // It stands after theVarnCommand, which is therefore constructed by the time a drop can be
    // passed on.
    DropHandlerInstaller() { setMenuDropHandler(dropOnMenuItem); }
} dropHandlerInstaller;

}  // namespace

void CVarnCommand::Reset() {
    // -1 means that no slot has been picked; HostTeamSwap tests for a value below 0.
    hostSwapFirst  = -1;
    hostSwapSecond = -1;
    dynamicPromos.clear();
}

void CVarnCommand::HostTeamSwap(int slot) {
    // A swap takes two calls. The first only remembers its slot; the second names the partner and
    // sends the request. Slot 2 and then slot 5 ask for a swap of the players named in P_Name2 and
    // P_Name5. The first pick stays in place until hostTeamSwapInit or Reset sets it back to -1,
    // so either must run before a new pair is picked.
    if (hostSwapFirst < 0) {
        hostSwapFirst = slot;
        return;
    }
    hostSwapSecond = slot;
    // Picking the same slot twice asks for nothing.
    if (hostSwapFirst == hostSwapSecond) return;
    const std::string first  = formatted("P_Name%d", hostSwapFirst);
    const std::string second = formatted("P_Name%d", hostSwapSecond);
    const char* firstName  = symGetPtr(first.c_str());
    const char* secondName = symGetPtr(second.c_str());
    // A slot with no name symbol ends the swap without a request. The names are passed as copies,
    // so the request does not depend on the symbols' own storage, which could change while it
    // runs.
    if (firstName != nullptr && secondName != nullptr)
        hostRequestTeamSwap(std::string(firstName).c_str(), std::string(secondName).c_str());
}

void CVarnCommand::DragDrop(const char* dragged, const char* target) {
    // The kinds of drop are tried in order and the first that fits ends the call, even when it
    // then finds nothing to do. A pair that fits none is ignored.
    int from = 0;
    // 1. Onto an army slot: swap two slots, or choose the dragged unit.
    if (startsWithNoCase(target, "ArmySlot")) {
        // The digits follow the word directly, without a dot: "ArmySlot5" gives 5.
        const int slot = textToInt(target + std::strlen("ArmySlot"));
        // A dot in the dragged name decides between the two meanings. A name ending in ".2"
        // dropped on "ArmySlot5" queues "customize swapArmySlots 2 5"; a name without a dot is
        // taken as a unit to put into the slot.
        if (numberAfterLastDot(dragged, from)) {
            char line[64];
            // The fixed text is 24 characters and two ints with the space between them need at
            // most 23, so the line fits into 64.
            std::snprintf(line, sizeof line, "customize swapArmySlots %d %d", from, slot);
            consoleQueue(line);
            return;
        }
        // The name is pasted into a console line without quotes, so one that could split into
        // several tokens must be stopped here.
        if (!isPlainName(dragged)) return;
        // Neither console line below carries the slot number, so it has to be in _ArmySelSlot
        // before they run.
        symSetInt("_ArmySelSlot", slot);
        consoleExecute(("customize slotExec units " + std::string(dragged) +
                        " _CustomSymbol _CustomValue").c_str());
        consoleExecute("menuCmd MC_LobbySelectObjectChoose local");
        return;
    }
    // 2. An army item onto a slot's item list.
    if (startsWith(target, "ArmyItem.")) {
        // The roles are reversed compared with case 1: the dragged name supplies the slot number
        // and the target supplies the item. A name ending in ".3" dropped on "ArmyItem.abc"
        // selects slot 3 and applies "abc" to it.
        const char* item = target + std::strlen("ArmyItem.");
        if (!numberAfterLastDot(dragged, from) || !isPlainName(item)) return;
        symSetInt("_ArmySelSlot", from);
        consoleExecute(("customize slotExec units " + std::string(item) +
                        " _CustomSymbol _CustomValue").c_str());
        consoleExecute("menuCmd MC_LobbySelectObjectChoose local");
        return;
    }
    const bool toParty = std::strcmp(target, "Party") == 0;
    // 3. A friend onto the party: invite.
    if (startsWith(dragged, "Friend.") && toParty) {
        // The text after the dot is appended as it stands, so "Friend.4" reads the symbol
        // FR_Name4. If that symbol is missing, no invitation is sent and the drop still counts as
        // handled.
        const std::string symbol = std::string("FR_Name") + (dragged + std::strlen("Friend."));
        const char* name = symGetPtr(symbol.c_str());
        if (name != nullptr) {
            socialInviteFriend(std::string(name).c_str());
            consoleQueue("menuCmd ChatFocusParty");
        }
        return;
    }
    // 4. A badge onto the party: wear it.
    if (startsWith(dragged, "Badge.") && toParty) {
        // A badge is one character: "Badge.c" gives 'c' and anything after it is ignored. For
        // "Badge." alone this reads the terminating zero, which the next line rejects.
        const char badge = dragged[std::strlen("Badge.")];
        if (badge == '\0') return;
        backendSetBadge(badge);
        consoleQueue("timer setAsyncWait 1", 0.1f);
        consoleQueue("timer clearAsyncWait", 2.0f);
        return;
    }
    // 5. The diamond roll onto the party.
    if (startsWith(dragged, "DiamondRoll.") && toParty) {
        consoleQueue("net gchat /diamondroll");
        return;
    }
    // 6. The pause menu's marker into its slot.
    if (std::strcmp(dragged, "PauseMarker") == 0 && std::strcmp(target, "PauseSlot") == 0)
        symSet("PauseSlotHolds", "1");
}

void CVarnCommand::AiFortifySetup(int team) {
    // Locations are handed out only while the pre-game timer runs; at other times the command does
    // nothing.
    if (!isPreGameTimerRunning()) return;
    std::vector<CAIController*> computers;
    for (int slot = 0; slot < playerCount(); ++slot) {
        CPlayer* player = playerAt(slot);
        // Null is tested first because a slot may hold no player. Only players of this team with
        // an AI controller take part, so human team mates get no locations.
        if (player != nullptr && player->exists && player->team == team && player->aiController != nullptr)
            computers.push_back(player->aiController);
    }
    // Besides saving work, this keeps the division by computers.size() below from dividing by
    // zero.
    if (computers.empty()) return;
    size_t handed = 0;
    for (const CGameLocation& location : gameLocations()) {
        // The name of a location doubles as the name of the unit type wanted there, so a location
        // without a name cannot be served.
        if (location.name.empty() || location.team != team) continue;
        const int unitType = unitTypeIdByName(location.name.c_str());
        // A negative id means that the name is not a unit type. Such a location is passed over, as
        // is one that a free core pad already covers.
        if (unitType < 0 || freePadNear(team, location.position)) continue;
        // Locations go round the computer players in turn: with 2 computers and 5 usable
        // locations, the first gets numbers 1, 3 and 5 and the second 2 and 4. handed rises only
        // for locations really given out, so skipped ones do not upset the turn.
        computers[handed % computers.size()]->NoteUnitAt(location.position, unitType, 2);
        ++handed;
    }
}

void CVarnCommand::Execute(CConsoleArgs& args) {
    const int n = args.tokenCount;
    // Without a second token there is no word to look up, and Arg(1) is not read.
    const SVarnSub* sub = n >= 2 ? findSub(args.Arg(1)) : nullptr;
    // An unknown word and a wrong number of tokens are treated alike. Both end here before any
    // state has changed.
    if (sub == nullptr || n < sub->minTokens || (sub->maxTokens != kAny && n > sub->maxTokens)) {
        // Points at the sub-command if there is one, otherwise at "varn" itself.
        args.UnknownArg(n >= 2 ? 1 : 0);
        return;
    }
    // Read for every sub-command, even those that may have only two tokens. Use it only in cases
    // whose row demands at least three.
    const char* a2 = args.Arg(2);

    switch (sub->id) {
    // --- Match set-up and match state --------------------------------------
    case kSetGameMode: {
        // A null prefix means that the mode keeps the "SP" set below.
        struct SMode { const char* name; int mode; const char* prefix; };
        static constexpr SMode kModes[] = {
            {"freeForAll", kGameModeFreeForAll, nullptr},
            {"survival", kGameModeSurvival, nullptr},
            {"tutorial", kGameModeTutorial, nullptr},
            {"challengeCapture", kGameModeChallengeCapture, "ChalPrefixCaptured"},
            {"challengeDestroy", kGameModeChallengeDestroy, "ChalPrefixDestroyed"},
            {"challengeMove", kGameModeChallengeMove, "ChalPrefixMoved"},
            {"challengeBuild", kGameModeChallengeBuild, "ChalPrefixBuilt"},
            {"challengeWin", kGameModeChallengeWin, nullptr},
            {"mainmenu", kGameModeMenu, nullptr},
        };
        // Both symbols go back to their defaults before the mode is looked up, so the prefix of an
        // earlier challenge does not linger. This happens even when the mode turns out to be
        // unknown.
        symSet("_CPrefix_", "SP");
        symSet("_ShowNextStarTime_", "0");
        if (args.ArgIs(2, "default")) {
            // "default" lets the session decide: its win-challenge flag selects that mode,
            // otherwise the match is free for all.
            GameMode = (getSessionFlags() & kSessionWinChallenge) != 0 ? kGameModeChallengeWin
                                                                       : kGameModeFreeForAll;
            break;
        }
        for (const SMode& mode : kModes) {
            if (args.ArgIs(2, mode.name)) {
                GameMode = mode.mode;
                if (mode.prefix != nullptr) symSet("_CPrefix_", mode.prefix);
                // Has to be a return: a break would leave only the for loop and run into the
                // "unknown game mode" report below.
                return;
            }
        }
        args.UnknownArg(2, "unknown game mode");
        break;
    }
    case kSetChallengeInfo: {
        // Read as a whole number, so the divisions below drop fractions. A target of 100 gives
        // limits of 100, 112 and 120, as 100 / 8 is 12 and 100 / 5 is 20. The options show that
        // stars[1] belongs to two stars and stars[2] to one.
        const int target = args.ArgInt(4);
        challengeInfo.name     = a2;
        challengeInfo.par      = args.ArgFloat(3);
        challengeInfo.stars[0] = static_cast<float>(target);
        challengeInfo.stars[1] = static_cast<float>(target + target / 8);
        challengeInfo.stars[2] = static_cast<float>(target + target / 5);
        // challengeInfo outlives the command, so the time of an earlier challenge must be cleared
        // in case no /loseTime follows.
        challengeInfo.loseTime = 0.0f;
        // Options come as name and value pairs and run after the defaults, so they win over the
        // computed limits. The bound i + 1 < n ensures that the value exists; a last option
        // without one is skipped. After an unknown option its value is stepped over too.
        for (int i = 5; i + 1 < n; i += 2) {
            if (args.ArgIs(i, "/loseTime"))          challengeInfo.loseTime = args.ArgFloat(i + 1);
            else if (args.ArgIs(i, "/2star"))        challengeInfo.stars[1] = args.ArgFloat(i + 1);
            else if (args.ArgIs(i, "/1star"))        challengeInfo.stars[2] = args.ArgFloat(i + 1);
            else if (args.ArgIs(i, "/useQuorvel"))   challengeInfo.craft = args.Arg(i + 1);
            else if (args.ArgIs(i, "/allowRespawn")) challengeInfo.respawnAllowed = args.ArgBool(i + 1);
            else args.UnknownArg(i);
        }
        break;
    }
    case kSetCreepLimit:      creepLimit = args.ArgInt(2); break;
    case kSetLevelExpReqMult: setLevelExpReqMult(args.ArgFloat(2)); break;
    case kSetLevelStateController:
        // Only the first successful call creates a controller; later calls leave it alone, even
        // with another name. If creation returns null, a later call can try again.
        if (levelStateController == nullptr) {
            levelStateController = createStateController(a2);
            if (levelStateController != nullptr) {
                // The state is set before "Init" is fired, so the trigger meets a controller that
                // is already in "initial".
                levelStateController->SetState("initial");
                levelStateController->Trigger("Init", nullptr, nullptr);
            }
        }
        break;
    case kDoLevelState:
        // The trigger goes to the application object, and without one the command has no effect.
        if (CGameAppBase* app = getGameApp()) app->FireTrigger(a2);
        break;
    case kSetKillPlane:      killPlaneHeight = args.ArgFloat(2); break;
    case kSetTransformPlane: transformPlaneHeight = args.ArgFloat(2); break;
    case kAddTransformPlaneZone: {
        // The arguments run corner by corner: xMin, yMin, xMax, yMax, then the height. Each call
        // adds one more zone and leaves the earlier ones in place.
        STransformPlaneZone zone;
        zone.xMin   = args.ArgFloat(2);
        zone.yMin   = args.ArgFloat(3);
        zone.xMax   = args.ArgFloat(4);
        zone.yMax   = args.ArgFloat(5);
        zone.height = args.ArgFloat(6);
        transformPlaneZones.push_back(zone);
        break;
    }
    case kCommandPointMod:
    case kPowerGenMod: {
        // Both modifiers are floats and share this code; the reference picks which one is changed.
        float& value = sub->id == kCommandPointMod ? commandPointMod : powerGenMod;
        // Argument 4 is used as the limit only by "incToMax". A refusal is reported at the word,
        // also when the word was right and only the count was wrong.
        if (!applyModifier(args, value, args.ArgFloat(3), args.ArgFloat(4))) args.UnknownArg(2);
        break;
    }
    case kCreditsIncomeMod:
        // The same rules as above in whole numbers: the template takes int from creditsIncomeMod
        // and from both arguments.
        if (!applyModifier(args, creditsIncomeMod, args.ArgInt(3), args.ArgInt(4))) args.UnknownArg(2);
        break;
    case kSurvivalBlockCheck: survivalBlockCheck(args.ArgFloat(2)); break;
    case kCompute:
        if (args.ArgIs(2, "survivalinf"))
            computeWaveTotal();
        else if (args.ArgIs(2, "survivalInfNext") && n == 4)
            computeWave(args.ArgInt(3));
        else if (args.ArgIs(2, "survivalInfRange") && n == 5)
            computeWaveRange(args.ArgInt(3), args.ArgInt(4));
        else
            args.UnknownArg(2);
        break;
    case kSetForceBox: {
        // Fills record 0 in place. The order here goes axis by axis, minX, maxX, minY, maxY,
        // unlike the corner order of addTransformPlaneZone.
        ForceBox& box = forceBoxRecord(0);
        box.minX     = args.ArgFloat(2);
        box.maxX     = args.ArgFloat(3);
        box.minY     = args.ArgFloat(4);
        box.maxY     = args.ArgFloat(5);
        box.strength = args.ArgFloat(6);
        box.enabled  = 1;
        break;
    }
    case kSetCamExtMin:
        // Only x and y are written; setCamExtMax fills the opposite corner, so a full extent takes
        // both commands.
        sessionRecord().targetMin.x = args.ArgFloat(2);
        sessionRecord().targetMin.y = args.ArgFloat(3);
        break;
    case kSetCamExtMax:
        sessionRecord().targetMax.x = args.ArgFloat(2);
        sessionRecord().targetMax.y = args.ArgFloat(3);
        break;
    case kAiFortifySetup:  AiFortifySetup(args.ArgInt(2)); break;
    case kSetFortPfx45:    setFortressEffectVariant(true); break;
    case kFortHealAndCreditsEvent: {
        // The optional part counts only when the word, its value and a numeric form are all there.
        // "varn fortHealAndCreditsEvent 50 100 /over 3" has 6 tokens and passes 3; otherwise over
        // is 0.
        const float over = args.ArgIs(4, "/over") && n >= 6 && args.ArgIsNumber(5) ? args.ArgFloat(5) : 0.0f;
        fortHealAndCreditsEvent(args.ArgFloat(2), args.ArgFloat(3), over);
        break;
    }
    case kAllXPEvent:    allXPEvent(args.ArgInt(2)); break;
    // The cast wraps negative input, so -1 becomes a value with all bits set.
    case kSetUnitFilter: setUnitFilter(static_cast<unsigned>(args.ArgInt(2))); break;

    // --- Creeps -------------------------------------------------------------
    case kGenCreep:
        // Works on the object the command was issued for, if there is one; otherwise null is
        // passed.
        genCreep(context != nullptr ? context->AsPhysObj() : nullptr);
        break;
    case kSpawnCreep: {
        // Stays 0 unless a "/type" pair follows the position. If several are given, the last one
        // counts.
        int type = 0;
        for (int i = 6; i + 1 < n; i += 2)
            if (args.ArgIs(i, "/type")) type = args.ArgInt(i + 1);
        const Vec3 position = {args.ArgFloat(3), args.ArgFloat(4), args.ArgFloat(5)};
        spawnCreep(args.ArgInt(2), position, type);
        break;
    }
    case kSpawnCreepBegin: spawnCreepBegin(args.ArgInt(2)); break;
    case kSpawnCreepEnd:   spawnCreepEnd(args.ArgInt(2)); break;

    // --- Account and input checks -------------------------------------------
    case kLoginInfoCheck: {
        const std::string login = symValue("OstrelLogin");
        const char* password = symGetPtr("OstrelPassword");
        // All three conditions must hold, and the address check runs last. The password is only
        // looked at through the symbol's pointer, so no further copy of it is made here.
        const bool ok = !login.empty() && password != nullptr && password[0] != '\0' &&
                        isEmailAddress(login.c_str());
        // The same answer goes two ways: to the menu item named first and to the symbol named
        // second.
        enableMenuItem(a2, ok);
        symSet(args.Arg(3), ok ? "1" : "0");
        break;
    }
    case kCreateAccountInfoCheck: {
        const std::string agree = symValue("OstrelCreateAccountNeedAgree");
        // The agreement symbol must exist and begin with '0'. A missing one counts as a failure,
        // so the item stays disabled until the menu has set it.
        const bool ok = !agree.empty() && agree[0] == '0' && isValidUserName(symValue("OstrelUsername").c_str());
        enableMenuItem(a2, ok);
        symSet(args.Arg(3), ok ? "1" : "0");
        break;
    }
    case kReferredByCheck:
        // The arguments are the other way round from the two checks above: first the symbol, then
        // the menu item. If the symbol does not exist, the item keeps its present state.
        if (symExists(a2)) enableMenuItem(args.Arg(3), isValidUserName(symValue(a2, kSymbolReadLength).c_str()));
        break;
    case kAutoLogin: {
        std::string login, password;
        if (autoLoginTake(login, password)) {
            backendSetRemember(false);   // a log-in handed over this way is never kept
            // Both symbols must be filled before DoLogin is queued, as the queued line carries
            // neither value.
            symSetStr("OstrelLogin", login);
            symSetStr("OstrelPassword", password);
            consoleQueue("menucmd DoLogin");
            // Both local strings are overwritten before they go out of scope, since freeing a
            // string does not clear its memory.
            wipeString(password);
            wipeString(login);
        }
        break;
    }

    // --- Persistence and menus ----------------------------------------------
    case kClearPersistenceInit:   persistenceClear(); break;
    case kPersistenceInit:        persistenceInit(); break;
    case kSettingsInit:           settingsInit(); break;
    case kPersistenceLvlProgress: persistenceLvlProgress(); break;
    case kUpdateXp:               updateXp(); break;
    case kInMenu:                 menuEntered(a2); break;
    case kOutMenu:                menuLeft(a2); break;
    case kUpdateMouseLock:        applyMouseLock(); break;
    case kUpdateRoomStateInfo:    setLocalPlayerSyms(); break;

    // --- Rooms, lobby and network services ----------------------------------
    case kGi:
        symSet("NetMap", a2);
        symSet("NetMode", args.Arg(3));
        netSetLocalPlayerCount(args.ArgInt(4));
        break;
    case kP: {
        // A negative time means that none is known and is shown as "N/A". "varn p 3 45 -1" sets
        // Ping3 to "45" and HostPing3 to "N/A".
        const int slot = args.ArgInt(2), ping = args.ArgInt(3), hostPing = args.ArgInt(4);
        symSet(formatted("Ping%d", slot).c_str(), ping < 0 ? "N/A" : formatted("%d", ping).c_str());
        symSet(formatted("HostPing%d", slot).c_str(), hostPing < 0 ? "N/A" : formatted("%d", hostPing).c_str());
        // Only the local player's own figure enters the server statistics, and not while
        // spectating or during a replay.
        if (slot == netLocalPlayerIndex() && !netIsSpectating() && !replayIsPlaying())
            serverAggrPingAdd(ping);
        break;
    }
    case kRoomUpdate:
        readNetMode();
        hudPublishPlayerList();
        publishPilotItemSyms();
        menuRefreshFilterName("NetGameRoom", 0);
        // Until the lobby is marked ready, an update also restarts the ping statistics, so figures
        // from before this room do not count.
        if (!symIsTrue("_LobbyReady_")) {
            consoleQueue("sym set _LobbyReady_ 1");
            serverAggrPingReset();
        }
        break;
    case kRoomHost:
        // The comparison is exact, including case, between the announced host and the local
        // player's name.
        symSet("IsHost", std::strcmp(a2, symValue("P_Name").c_str()) == 0 ? "1" : "0");
        break;
    case kKickIndex:
        // An empty slot has no name symbol and nothing is requested. The name is copied for the
        // same reason as in HostTeamSwap.
        if (const char* name = symGetPtr(formatted("P_Name%d", args.ArgInt(2)).c_str()))
            hostRequestKick(std::string(name).c_str());
        break;
    case kHostTeamSwap:     HostTeamSwap(args.ArgInt(2)); break;
    // Forgets the picks as Reset does, but leaves the promo list alone.
    case kHostTeamSwapInit: hostSwapFirst = hostSwapSecond = -1; break;
    case kArmyNetCfg: {
        const int local = netLocalPlayerIndex();
        // The player with index 0 already owns the symbols ending in Custom0, so there is nothing
        // to copy.
        if (local == 0) break;
        for (int i = 0; i < kArmySlotCount; ++i) {
            // Copies the local choice to the column of this player's index: with index 2,
            // ArmySlot3Custom0 goes to ArmySlot3Custom2. Slots without a value are skipped, and
            // their target symbol is left as it was.
            const char* value = symGetPtr(formatted("ArmySlot%dCustom%d", i, 0).c_str());
            if (value != nullptr) symSetStr(formatted("ArmySlot%dCustom%d", i, local).c_str(), value);
        }
        break;
    }
    case kGenLocalTeams: {
        // Even indexes get side 0 and odd ones side 1. Index 5 writes 1 to the first symbol and 0
        // to the second.
        const int side = netLocalPlayerIndex() % 2;
        symSetInt(a2, side);
        symSetInt(args.Arg(3), 1 - side);
        break;
    }
    case kMatchingRecustomize: publishLocalSetup(); break;
    case kConnected:           symSet("_Connected_", "1"); break;
    case kLatest:
        // Only a strictly higher number counts as an update; an equal one writes "0".
        symSet("UpdateAvailable", args.ArgInt(2) > kLatestKnownVersion ? "1" : "0");
        symSet("_NewVersion_", a2);
        break;
    case kPnVersion:
        symSet("PN_Version", a2);
        // Follows the symbol change so that the refreshed menu entries see the new version text.
        menuRefreshFilterName("PN_Version", 0);
        break;
    case kDownTime: setDowntime(args.ArgFloat(2), n >= 4 ? args.ArgInt(3) : 0); break;
    case kSpectators:
        // The names go to the debug output only and nothing is stored.
        for (int i = 2; i < n; ++i) debugPrintf("Spectator: %s", args.Arg(i));
        break;

    // --- Toggles --------------------------------------------------------------
    case kToggleColorBlind:        applyToggle(args, matchToggles.colorBlind, "ColorBlind"); break;
    // The symbol a toggle shows itself in need not carry the name of the sub-command, so a menu
    // must use the third argument given here.
    case kToggleShowJoinTabs:      applyToggle(args, matchToggles.showJoinTabs, "GameShowJoinTabs"); break;
    case kToggleBadLangFilter:     applyToggle(args, matchToggles.badLanguageFilter, "BadLangFilter"); break;
    case kToggleRightClickUnitOps: applyToggle(args, matchToggles.rightClickOrders, "RightClickUnitOps"); break;
    case kToggleDefaultTC:         applyToggle(args, matchToggles.defaultTeamChat, "DefaultTC"); break;
    case kToggleSpecChat:          applyToggle(args, matchToggles.spectatorChat, "SpecChat"); break;
    case kToggleGameShowTT:        applyToggle(args, matchToggles.gameToolTips, "GameShowTT"); break;

    // --- Store, presets and front-end dialogs ---------------------------------
    case kInitBundlesPriceSymbols: InitBundlesPriceSymbols(); break;
    case kInitBoostPriceSymbols:   InitBoostPriceSymbols(); break;
    case kInitBoostInfo:           InitBoostInfo(); break;
    case kBuyBoost:                BuyBoost(args.ArgInt(2)); break;
    case kBuyLoadoutSlot:
        if (args.ArgIs(2, "next")) {
            // "next" may be followed by a number, and then nothing is bought if that LL symbol is
            // already true: "next 3" checks LL3.
            if (n >= 4 && symIsTrue(formatted("LL%d", args.ArgInt(3)).c_str())) break;
            BuyNextLoadoutSlot();
        } else {
            BuyLoadoutSlot(args.ArgInt(2));
        }
        break;
    case kBuyFactionTag: BuyFactionTag(); break;
    case kBuyBundle:
    case kInspectBundle: {
        const bool buy = sub->id == kBuyBundle;
        // A bundle can be named by number or by text. Text that reads as an integer is always
        // taken as a position, so a purely numeric name cannot be looked up as a name.
        if (isIntText(a2)) ShowBundleDialogAt(args.ArgInt(2), buy);
        else ShowBundleDialog(a2, buy);
        break;
    }
    case kSavePreset:
    case kLoadPreset: {
        // A word that is not a number is dropped here, so it cannot be converted into some preset
        // by accident. Valid numbers run from 0 to kPresetCount - 1, and others are ignored
        // without a report.
        if (!isIntText(a2)) break;
        const int preset = args.ArgInt(2);
        if (preset < 0 || preset >= kPresetCount) break;
        // With this option only the units are saved or loaded, through the separate army
        // functions.
        const bool onlyUnits = args.ArgIs(3, "/onlyUnits");
        if (sub->id == kSavePreset) onlyUnits ? SaveArmyPresetUnits(preset) : SavePreset(preset);
        else onlyUnits ? LoadArmyPresetUnits(preset) : LoadPreset(preset);
        break;
    }
    case kAddLaunchHistory:     AddLaunchHistory(a2, args.Arg(3), args.Arg(4)); break;
    case kPromoteLaunchHistory: PromoteLaunchHistory(a2, args.Arg(3), args.Arg(4)); break;
    case kGenHistoryColors:     GenHistoryColors(); break;
    case kUpdateAllStats:       UpdateAllStats(); break;
    // The sign gives the direction, and 0 is what resetPromo passes.
    case kNextPromo:            StepPromo(1); break;
    case kPrevPromo:            StepPromo(-1); break;
    case kResetPromo:           StepPromo(0); break;
    case kCheckTutorial:        CheckTutorial(); break;
    case kAddEvent:
        // Both texts are optional, and the count is checked before each is read; a missing one
        // becomes an empty string.
        eventFeedAdd(args.ArgInt(2), 0, n >= 4 ? args.Arg(3) : "", n >= 5 ? args.Arg(4) : "");
        break;
    case kPushFetchedGameResults: resultsPushFetched(); break;
    case kStatsScrollUpdate:      StatsScrollUpdate(a2, args.ArgInt(3)); break;
    case kGamePlayUpdate:         GamePlayUpdate(); break;
    case kNotifyWalletUpdated:
        if (CGameAppBase* app = getGameApp()) app->OnWalletUpdated();
        break;
    case kInitDiamondPriceSymbols:
        for (int k = 0; k < kDiamondOfferSlots; ++k) {
            int32_t quantity = 0, cash = 0;
            // An offer slot without a package is only marked hidden. Its count and price symbols
            // keep their old text, so a menu must look at BuyHidden first.
            if (getDiamondPackage(k, quantity, cash)) {
                char price[32];
                formatCurrency(price, sizeof price, cash);
                symSet(formatted("BuyHidden%d", k).c_str(), "0");
                symSetInt(formatted("BuyCount%d", k).c_str(), quantity);
                symSet(formatted("BuyPrice%d", k).c_str(), price);
            } else {
                symSet(formatted("BuyHidden%d", k).c_str(), "1");
            }
        }
        break;

    // --- Promo list and chat word mask -----------------------------------------
    case kSetDPromo:
        // Replaces the whole list, and with no names after the sub-command leaves it empty.
        // Repeated names are kept here, unlike in addDPromo below.
        dynamicPromos.clear();
        for (int i = 2; i < n; ++i) dynamicPromos.emplace_back(args.Arg(i));
        break;
    case kAddDPromo:
        // Each name is looked up in the list as it grows, so a name given twice on one line is
        // also added just once. The comparison is exact.
        for (int i = 2; i < n; ++i)
            if (std::find(dynamicPromos.begin(), dynamicPromos.end(), args.Arg(i)) == dynamicPromos.end())
                dynamicPromos.emplace_back(args.Arg(i));
        break;
    case kAddProfanity:
        // The words go straight to the application object; without one they are dropped, not kept
        // for later.
        if (CGameAppBase* app = getGameApp())
            for (int i = 2; i < n; ++i) app->AddChatMaskWord(args.Arg(i));
        break;
    case kClearProfanity:
        if (CGameAppBase* app = getGameApp()) app->ClearChatMaskWords();
        break;

    // --- Army and faction ---------------------------------------------------------
    case kSetArmy:
        // Slot i takes token i + 2, as the first two tokens are "varn" and "setArmy". Each value
        // goes into two symbols, for slot 3 ArmySlot3Custom0 and AS3P0, and both old values are
        // saved for restoreArmy.
        for (int i = 0; i < kArmySlotCount; ++i) {
            symSavedSet(formatted("ArmySlot%dCustom0", i).c_str(), args.Arg(i + 2));
            symSavedSet(formatted("AS%dP0", i).c_str(), args.Arg(i + 2));
        }
        break;
    case kRestoreArmy:
        // Names the two symbols of slots 0 to 7 that setArmy writes. The list is spelled out, so a
        // change of kArmySlotCount or of those names must be made here too.
        consoleExecute("sym restore AS0P0 ArmySlot0Custom0 AS1P0 ArmySlot1Custom0 AS2P0 ArmySlot2Custom0 "
                       "AS3P0 ArmySlot3Custom0 AS4P0 ArmySlot4Custom0 AS5P0 ArmySlot5Custom0 AS6P0 "
                       "ArmySlot6Custom0 AS7P0 ArmySlot7Custom0");
        break;
    case kDragDrop: DragDrop(a2, args.Arg(3)); break;
    case kUpdateFactionPreview: {
        const char* open = "";
        const char* close = "";
        // The literal "0" asks for no brackets. Anything else is the name of a symbol that holds
        // the style, and a missing or unknown style falls through to square brackets.
        if (std::strcmp(a2, "0") != 0) {
            const std::string style = symValue(a2);
            if (style == "bracket")    { open = "{"; close = "}"; }
            else if (style == "paren") { open = "("; close = ")"; }
            else                       { open = "["; close = "]"; }
        }
        const std::string faction = symValue(args.Arg(3));
        // With style "bracket", faction "ABC" and player name "Kit" this gives "{ABC} Kit". The
        // optional fifth argument receives just "{ABC}".
        symSetStr(args.Arg(4), std::string(open) + faction + close + " " + symValue("P_Name"));
        if (n >= 6) symSetStr(args.Arg(5), std::string(open) + faction + close);
        break;
    }
    case kNoFaction:
        // The symbols are set before the preview update is queued, so the update works on the
        // cleared name and tag.
        symSet("MenuFactionCreate", "1");
        symSet("CreateFactionName", "");
        symSet("CreateFactionTag", "");
        consoleQueue("menucmd UpdateFactionTagPreviewInternal");
        break;
    case kFactionName:
    case kFactionTag: {
        // Takes the rest of the line and not one token, so a name with spaces arrives whole.
        std::string rest = args.GetRestFrom(2);
        // Strips leading blanks. If there is nothing but blanks, the search returns npos and erase
        // clears the whole string.
        rest.erase(0, rest.find_first_not_of(" \t"));
        symSet("MenuFactionCreate", "0");
        symSetStr(sub->id == kFactionName ? "CreateFactionName" : "CreateFactionTag", rest);
        consoleQueue("menucmd UpdateFactionTagPreviewInternal");
        break;
    }
    case kReqUpsellState: {
        const CServerTuning& tuning = serverTuning();
        // The level is tested first, so no random number is drawn for a player below it. The roll
        // is below 100 and compared with <=, so a setting of 99 or more lets every roll pass.
        const bool show = localPlayerLevel() >= tuning.Int(kTuningUpsellMinLevel) &&
                          static_cast<int>(mwcRand() % 100) <= tuning.Int(kTuningUpsellChance);
        symSet(a2, show ? "1" : "0");
        break;
    }
    case kChallenges: {
        // Only "page" is acted on; any other word is ignored without a report.
        if (!args.ArgIs(2, "page")) break;
        const int total = symGetInt("_ChalTotalPages");
        // The argument is a step from the current page and may be negative. On page 4 of 5 a step
        // of 3 gives 7, which is clamped to 5; then the previous button is "1", the next one "0"
        // and the text "5/5".
        int page = symGetInt("_ChalCurrPage") + args.ArgInt(3);
        clampInt(page, 1, total);
        symSetInt("_ChalCurrPage", page);
        symSet("ChalPagePrevOk", page > 1 ? "1" : "0");
        symSet("ChalPageNextOk", page < total ? "1" : "0");
        symSet("ChalPagesCurr", formatted("%d/%d", page, total).c_str());
        break;
    }
    }
}
