/*
 * Answers yes-or-no conditions given by name and holds small match helpers, some of which those
 * conditions use. A name is looked up in a keyword table that yields a number, and `evaluate`
 * turns the number into a test of the current match, network and player state. The enum, the order
 * in which the table is filled and the ranges in `evaluate` describe the same numbering and have
 * to be changed together. A name the table does not know counts as a condition that holds. The
 * last part registers a console command that sets the sub-model of a placed object.
 */
#include "game/match/gameValidation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/player.h"
#include "game/online/wallet.h"
#include "game/player/playerEconomy.h"
#include "game/units/fortress.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"

namespace {

// Condition numbers; families of six (or four, eight) follow their first.
enum ECondition : int {
    // These values have to equal the position at which `conditionTable` adds each name. A name
    // inserted in the middle shifts all later numbers.
    kCondNacl = 0, kCondNotNacl, kCondAndroid, kCondNotAndroid, kCondSteam, kCondNotSteam,
    kCondKestoria, kCondNotKestoria, kCondPlimo, kCondNotPlimo,
    kCondSurvival = 10, kCondNotSurvival, kCondCtf, kCondNotCtf, kCondTutorial, kCondNotTutorial,
    kCondNetGame = 16, kCondNotNetGame, kCondSpectator, kCondNotSpectator, kCondReplay, kCondNotReplay,
    // First number of a family: the slot is added to it, so "ok_p3" is 22 + 3 = 25, and the next
    // family starts at 22 + 6 = 28.
    kCondOk = 22,
    kCondWatch = 28,
    kCondWatchFriend = 34,
    kCondWatchFriendEx = 40,
    kCondWatchEnemy = 46,
    kCondLocal = 52,
    kCondNotLocal = 58,
    kCondFriend = 64,
    kCondEnemy = 70,
    kCondCreepDue = 76,
    kCondCanBuild = 80,
    kCondCmode = 88,
    kCondShowJoinTabs = 95,
};

// The family sizes are used both to fill the table and to bound the ranges in `evaluate`; a new
// size also moves the first number of every later family in the enum.
constexpr int         kSlotFamily   = 6;
constexpr int         kCreepFamily  = 4;
constexpr int         kBuildFamily  = 8;
// The position is the offset from kCondCmode, so "cmodecolor" is 88 + 3 = 91. The number of words
// is repeated as a plain 7 in the ranges of `evaluate`.
constexpr const char* kCmodeWords[] = {"pilot", "item", "varn", "color", "army", "flair", "pet"};
constexpr size_t      kCmodeLength  = 31;

// The table is built before the program starts; its value is the number.
const CKeywordTable& conditionTable() {
    // A function-local static is built on the first call, so another static initialiser that asks
    // early still gets a filled table.
    static const CKeywordTable table = [] {
        CKeywordTable t;
        t.Reserve(kGameValidationConditions);
        // The value returned for names that are not in the table; `checkGameValidation` relies on
        // it being negative.
        t.SetDefaultValue(-1);
        const char* fixed[] = {"nacl", "!nacl", "android", "!android", "steam", "!steam", "kestoria",
                               "!kestoria", "plimo", "!plimo", "survival", "!survival", "ctf", "!ctf",
                               "tutorial", "!tutorial", "netgame", "!netgame", "spectator", "!spectator",
                               "replay", "!replay"};
        // Runs on through all three loops, so each name's number is simply its place in the
        // sequence.
        int n = 0;
        for (const char* name : fixed)
            t.AddName(name, n++);
        const struct { const char* format; int count; } families[] = {
            {"ok_p%d", kSlotFamily},           {"watch_p%d", kSlotFamily},
            {"watch_friend_p%d", kSlotFamily}, {"watch_friend_p%d_ex", kSlotFamily},
            {"watch_enemy_p%d", kSlotFamily},  {"local_p%d", kSlotFamily},
            {"!local_p%d", kSlotFamily},       {"friend_p%d", kSlotFamily},
            {"enemy_p%d", kSlotFamily},        {"creepdue_p%d", kCreepFamily},
            {"canBuild%d", kBuildFamily},
        };
        for (const auto& family : families) {
            for (int i = 0; i < family.count; ++i) {
                char name[32];
                std::snprintf(name, sizeof(name), family.format, i);
                t.AddName(name, n++);
            }
        }
        for (const char* word : kCmodeWords) {
            char name[32];
            std::snprintf(name, sizeof(name), "cmode%s", word);
            t.AddName(name, n++);
        }
        // By now n is 22 fixed names + 9 x 6 slot names + 4 + 8 + 7 = 95, which has to match
        // kCondShowJoinTabs.
        t.AddName("showJoinTabs", n);
        return t;
    }();
    return table;
}

// Built by a static initialiser, like the other keyword tables.
[[maybe_unused]] const CKeywordTable& g_conditionTableAtStart = conditionTable();

// Tells whether an occupied slot is on the viewer's side or against it. An empty slot is neither
// friend nor enemy, so both questions give false for it. With `excludeViewer` the viewer does not
// count as a friend of its own; the "_ex" conditions use this.
bool sideQuery(int slot, int viewer, bool wantFriend, bool excludeViewer) {
    if (!playerExists(slot))
        return false;
    if (wantFriend) {
        if (excludeViewer && slot == viewer)
            return false;
        return slotsOnSameSide(slot, viewer);
    }
    // In survival all slots share one side, so no slot is ever an enemy there.
    return GameMode != kGameModeSurvival && !slotsOnSameSide(slot, viewer);
}

bool creepDue(int slot) {
    if (!playerExists(slot))
        return false;
    // All three must hold: the fortress stands, the slot has fewer creeps than the limit, and its
    // wave is due.
    return playerAt(slot)->IsFortressStanding() && creepCount(slot) < creepLimit && creepWaveDue(slot);
}

bool cmodeIs(const char* word) {
    char mode[kCmodeLength + 1] = {};
    symGetBuf("_cmode", mode, sizeof(mode));
    // An unset "_cmode" matches every word, so all the cmode conditions hold together until a mode
    // is chosen.
    return mode[0] == '\0' || std::strcmp(mode, word) == 0;
}

bool evaluate(int condition) {
    const int local = netLocalPlayerIndex();
    switch (condition) {
    case kCondNacl: case kCondAndroid: case kCondSteam: case kCondKestoria: case kCondPlimo:
        return false;
    case kCondNotNacl: case kCondNotAndroid: case kCondNotSteam: case kCondNotKestoria: case kCondNotPlimo:
        return true;
    case kCondSurvival:     return GameMode == kGameModeSurvival;
    case kCondNotSurvival:  return GameMode != kGameModeSurvival;
    case kCondCtf:          return ctfMode;
    case kCondNotCtf:       return !ctfMode;
    case kCondTutorial:     return GameMode == kGameModeTutorial;
    case kCondNotTutorial:  return GameMode != kGameModeTutorial;
    case kCondNetGame:      return netIsConnected();
    case kCondNotNetGame:   return !netIsConnected();
    case kCondSpectator:    return netIsSpectating();
    case kCondNotSpectator: return !netIsSpectating();
    case kCondReplay:       return replayIsPlaying();
    case kCondNotReplay:    return !replayIsPlaying();
    case kCondShowJoinTabs: return matchToggles.showJoinTabs;
    default:
        break;
    }
    // Maps a family number back to its slot. For condition 47, the range starting at 46 matches
    // and n = 1, so the question is whether slot 1 is an enemy of the watched player.
    const struct { int first; int count; } ranges[] = {
        {kCondOk, kSlotFamily}, {kCondWatch, kSlotFamily}, {kCondWatchFriend, kSlotFamily},
        {kCondWatchFriendEx, kSlotFamily}, {kCondWatchEnemy, kSlotFamily}, {kCondLocal, kSlotFamily},
        {kCondNotLocal, kSlotFamily}, {kCondFriend, kSlotFamily}, {kCondEnemy, kSlotFamily},
        {kCondCreepDue, kCreepFamily}, {kCondCanBuild, kBuildFamily}, {kCondCmode, 7},
    };
    for (const auto& range : ranges) {
        if (condition < range.first || condition >= range.first + range.count)
            continue;
        const int n = condition - range.first;
        switch (range.first) {
        case kCondOk:            return playerExists(n);
        case kCondWatch:         return playerExists(n) && n == watchedPlayer;
        case kCondWatchFriend:   return sideQuery(n, watchedPlayer, true, false);
        case kCondWatchFriendEx: return sideQuery(n, watchedPlayer, true, true);
        case kCondWatchEnemy:    return sideQuery(n, watchedPlayer, false, false);
        case kCondLocal:         return playerExists(n) && n == local;
        // Not the plain opposite of "is someone else": an empty slot also makes this true.
        case kCondNotLocal:      return !(playerExists(n) && n == local);
        case kCondFriend:        return sideQuery(n, local, true, false);
        case kCondEnemy:         return sideQuery(n, local, false, false);
        case kCondCreepDue:      return creepDue(n);
        case kCondCanBuild:      return canBuildArmySlot(n);
        case kCondCmode:         return cmodeIs(kCmodeWords[n]);
        default:                 break;
        }
    }
    // Reached only by a number that no case and no range covers; it holds, as an unknown name
    // does.
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Conditions

int gameValidationIndex(const char* condition) {
    if (condition == nullptr)
        return -1;
    return conditionTable().ValueOfName(condition);
}

bool checkGameValidation(const char* condition) {
    const int index = gameValidationIndex(condition);
    // Null and unknown names give -1 and pass, so a misspelt condition shows its element instead
    // of hiding it.
    return index < 0 || evaluate(index);
}

// Survival puts everyone together. In a co-op session the parity of the slot decides, so 0, 2 and
// 4 stand against 1, 3 and 5. Otherwise each slot is alone on its side.
bool slotsOnSameSide(int a, int b) {
    if (GameMode == kGameModeSurvival)
        return true;
    if ((getSessionFlags() & kSessionCoop) != 0)
        return (a & 1) == (b & 1);
    return a == b;
}

// Decides for the local player whether the unit assigned to an army slot can be ordered now. The
// tests only read state, and the first one that fails answers false.
bool canBuildArmySlot(int armySlot) {
    const int local = netLocalPlayerIndex();
    if (!playerExists(local))
        return false;
    CPlayer& player = *playerAt(local);

    char name[32];
    // The symbol holds a unit type name; army slot 2 reads "ArmySlot2Custom0". A name without a
    // unit type ends in the null test below.
    std::snprintf(name, sizeof(name), "ArmySlot%dCustom0", armySlot);
    const CUnitTypeInfo* type = unitTypeByName(symGetPtr(name));
    if (type == nullptr || !type->buildable)
        return false;
    if (!player.CanQueueBuild(type->commandPointValue) || player.RemainingCapacity() < type->commandPointValue)
        return false;
    if (currentQuarter() < type->quarterReq)
        return false;
    if (type->category == kUnitCategoryGuardian && player.MaxGuardians() <= 0)
        return false;
    // In the tutorial, types outside category 0 stay locked until the player's action mask
    // contains the vehicle bit.
    if (GameMode == kGameModeTutorial && type->category != 0 &&
        (player.tutorialActionMask & kTutorialAllowVehicles) == 0)
        return false;
    // The price depends on whether the pre-game countdown is running. Credits equal to the price
    // are enough.
    if (type->GetSaleCost(isPreGameTimerRunning()) > player.credits)
        return false;
    // Power is paid from the first entry of the team's shared block, not from the player's own
    // credits.
    return creditsCover(type->powerToBuild, player.TeamSharedBlock()[0]);
}

// ---------------------------------------------------------------------------
// Utilities

void formatCurrency(char* buffer, size_t size, int price) {
    if (buffer == nullptr || size == 0)
        return;
    const int currency = playerCurrency();
    const char* sign = price < 0 ? "-" : "";
    // Widened before taking the magnitude, because the lowest int has no positive counterpart in
    // an int. The sign is kept apart, so -50 hundredths still print as "-0.50".
    const long long amount = std::llabs(static_cast<long long>(price));

    // These two currencies are counted in whole units: 1250 prints as "1250 ZP". The others below
    // are in hundredths.
    if (currency == kCurrencyQ7c || currency == kCurrencyZp) {
        std::snprintf(buffer, size, "%s%lld %s", sign, amount, currency == kCurrencyZp ? "ZP" : "Q7C");
        return;
    }
    if (currency == kCurrencyRub) {
        // The hundredths are dropped, not rounded: 1299 prints as "12".
        std::snprintf(buffer, size, "%s%lld", sign, amount / 100);
        return;
    }
    const char* suffix = currency == kCurrencyUsd ? " USD" : "";
    const long long whole = amount / 100;
    const long long cents = amount % 100;
    // In USD, 1200 prints as "12 USD" and 1205 as "12.05 USD"; the two-digit field keeps the
    // leading zero.
    if (cents == 0)
        std::snprintf(buffer, size, "%s%lld%s", sign, whole, suffix);
    else
        std::snprintf(buffer, size, "%s%lld.%02lld%s", sign, whole, cents, suffix);
}

// The first zone that contains the point wins, so the order of overlapping zones matters. The
// borders are exclusive: a point exactly on an edge falls through to the next zone or to the
// general height.
float transformPlaneHeightAt(const Vec3& position) {
    for (const STransformPlaneZone& zone : transformPlaneZones) {
        if (zone.xMin < position.x && position.x < zone.xMax && zone.yMin < position.y && position.y < zone.yMax)
            return zone.height;
    }
    return transformPlaneHeight;
}

void clampInt(int& value, int min, int max) {
    if (value < min)
        value = min;
    else if (value > max)
        value = max;
}

int survivalWave() {
    return symGetInt("CSWave");
}

const char* currentMapName() {
    return getCurrentMapName().c_str();
}

// One matching bit of the mask is enough, and it may come from the held buttons or from the menu
// mouse's changed ones.
bool inputFlagSet(uint32_t mask) {
    return ((mouseButtonsHeld() | menuMouse().changedButtons) & mask) != 0;
}

bool creditsCover(float cost, float value) {
    // A cost of 0 is covered even when the value is negative.
    return cost == 0.0f || value >= cost;
}

// The results are the two pointers, at most one of which is set. The return value is 1 only for an
// object of some other kind; a missing object also returns 0, so callers have to test the
// pointers.
int lookupCraftOrUnit(uint16_t id, CVarnTitan*& craft, CUnit*& unit) {
    craft = nullptr;
    unit = nullptr;
    CBaseObject* object = objectById(id);
    if (object == nullptr)
        return 0;
    const int kind = object->GetKind();
    if (kind == kUnitKind) {
        unit = static_cast<CUnit*>(object);
        return 0;
    }
    if (kind == kCraftKind) {
        craft = static_cast<CVarnTitan*>(object);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// "setObjectSubModel" <object | pBase<n>> <index> <model> [material]

namespace {

// Looks for the object in three steps: the living command target, then a world object of the given
// name, then the "pBase<n>" form. An object actually named "pBase1" therefore wins over the
// fortress of slot 1.
CPhysObj* subModelTarget(const CConsoleArgs& args, CBaseObject* target) {
    if (target != nullptr && target->IsAlive()) {
        if (CPhysObj* placed = target->AsPhysObj())
            return placed;
    }
    if (CPhysObj* named = findWorldObject(args.Arg(1)))
        return named;
    const char* text = args.Arg(1);
    if (strncasecmp(text, "pBase", 5) != 0)
        return nullptr;
    char* end = nullptr;
    const long slot = std::strtol(text + 5, &end, 10);
    // Rejects "pBase" without a number, trailing text as in "pBase2x", slots outside 0 to 7 and
    // slots without a player.
    if (end == text + 5 || *end != '\0' || slot < 0 || slot > 7 || !playerExists(static_cast<int>(slot)))
        return nullptr;
    return playerAt(static_cast<int>(slot))->GetFortress();
}

void setObjectSubModelCommand(CConsoleArgs& args, CBaseObject* target) {
    // The count includes the command word, so 4 covers arguments 1 to 3. The object argument keeps
    // its place even when the command target is used instead.
    if (!args.HasArgs(4))
        return;
    CPhysObj* object = subModelTarget(args, target);
    if (object == nullptr)
        return;
    // Without a fifth word the material is passed as an empty string.
    object->SetSubModel(args.ArgInt(2), args.Arg(3), args.HasArgs(5) ? args.Arg(4) : "");
}

CConsoleRegistrar g_setObjectSubModelReg("setObjectSubModel", setObjectSubModelCommand, false,
                                         "setObjectSubModel <object|pBase<n>> <index> <model> [material]");

}  // namespace
