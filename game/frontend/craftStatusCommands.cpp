// The HUD's craft-status queries (craftStatusCommands.h).

#include "game/frontend/craftStatusCommands.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/hudServices.h"
#include "game/match/gameValidation.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerHudServices.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitOrders.h"
#include "game/units/unitTypeInfo.h"

namespace {

// Sizes the pointer arrays and caps the panel. Staying below ten keeps the place a single digit in
// names such as "HeldUnitName21" (place 2, player 1), which have no separator; with places of two
// digits, place 11 of player 0 and place 1 of player 10 would both give "110".
constexpr int kMaxCarryPlaces = 8;

// The quotient is not limited to 0..1; a query that needs that range passes it through clamp01.
float ratio(float value, float of) {
    return of > 0.0f ? value / of : 0.0f;
}

float clamp01(float value) {
    return std::min(1.0f, std::max(0.0f, value));
}

// All three commands answer through this one symbol, so a script has to read it before the next
// query overwrites it.
void setMenuCond(bool value) {
    symSetStr("_menucond", value ? "1" : "0");
}

// The carried units of the player's primary craft, in carry order.
int carriedUnits(const CPlayer& player, CUnit* out[kMaxCarryPlaces]) {
    const CVarnTitan* craft = player.craft;
    if (craft == nullptr)
        return 0;
    // A unit has several carry links, and the craft says which one its chain uses. The same index
    // must serve for the whole walk, or it would leave this craft's chain.
    const int link = craft->CarryLink();
    int count = 0;
    // The walk stops at the end of the chain or at eight units, whichever comes first, so out
    // cannot overflow. Entries from the returned count on are left unset, and callers must not
    // read them.
    for (CUnit* unit = craft->carriedHead; unit != nullptr && count < kMaxCarryPlaces; unit = unit->carryNext[link])
        out[count++] = unit;
    return count;
}

void publishCarryPanel(const CPlayer& player) {
    CUnit* carried[kMaxCarryPlaces];
    const int count = carriedUnits(player, carried);
    // The type's own limit may be smaller than the number carried, and units beyond it are not
    // shown. With no places the loop never runs, and no symbol is written, "_menucond" included.
    const int places = std::min(player.def.TransportMaxUnitCount, kMaxCarryPlaces);
    const int p = player.index;
    char name[48];
    for (int k = 0; k < places; ++k) {
        // The count test comes before the array read because entries past count are uninitialised.
        const CUnit* unit = k < count ? carried[k] : nullptr;
        std::string shown;
        std::string color;
        if (unit != nullptr) {
            // A unit whose type is not found still counts as shown: its name is empty, but its
            // colour and the hidden flag "0" are set.
            const CUnitTypeInfo* type = unitTypeByIndex(unit->typeId);
            if (type != nullptr)
                shown = !type->heldNameOverride.empty() ? type->heldNameOverride : type->name;
            teamColorFor(color, unit->TeamID, false);
        }
        std::snprintf(name, sizeof name, "HeldUnitName%d%d", k, p);
        symSetStr(name, shown);
        std::snprintf(name, sizeof name, "HeldUnitHidden%d%d", k, p);
        symSetStr(name, unit != nullptr ? "0" : "1");
        // An empty place keeps its former colour, as "HeldUnitHidden" already says that nothing is
        // there.
        if (unit != nullptr) {
            std::snprintf(name, sizeof name, "HeldUnitColor%d%d", k, p);
            symSetStr(name, color);
        }
        // The order line describes the first carried unit alone, so its symbol name carries the
        // player but no place. An empty first place clears it.
        if (k == 0) {
            setMenuCond(unit != nullptr);
            std::snprintf(name, sizeof name, "HeldUnitOrder%d", p);
            const char* order = unit != nullptr ? orderName(unit->order) : nullptr;
            symSetStr(name, order != nullptr ? order : "");
        }
    }
}

void checkVarnCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(3))
        return;
    int slot = 0;
    if (args.ArgIs(1, "local"))
        slot = netLocalPlayerIndex();
    else if (args.ArgIs(1, "localE"))
        slot = ~netLocalPlayerIndex() & 1;
    else
        slot = args.ArgInt(1);
    // The range is tested before playerAt is dereferenced. A return here leaves "_menufloat" and
    // the panel symbols as they were.
    if (slot < 0 || slot >= playerCount() || !playerAt(slot)->exists)
        return;
    const CPlayer& player = *playerAt(slot);

    if (args.ArgIs(2, "health")) {
        floatSymSet("_menufloat", ratio(player.hullPoints, player.MaxHull()));
    } else if (args.ArgIs(2, "fuel")) {
        floatSymSet("_menufloat", ratio(player.control[0].energy, player.MaxFuel()));
    } else if (args.ArgIs(2, "recycle")) {
        // The charge may run past the full time, so the bar is held at 1: 6 of 5 seconds gives 1,
        // not 1.2.
        floatSymSet("_menufloat", clamp01(ratio(player.recycleTimer, player.def.RecycleTime)));
    } else if (args.ArgIs(2, "sd")) {
        floatSymSet("_menufloat", clamp01(ratio(player.selfDestructTimer, player.def.SelfDestructTime)));
    } else if (args.ArgIs(2, "exp")) {
        floatSymSet("_menufloat", player.record.levelProgress);
    } else if (args.ArgIs(2, "mapcontrol")) {
        // Counting at least one outpost avoids a division by zero on a map without any: 0 / 1
        // gives 0, while 3 of 4 gives 0.75.
        const int all = std::max(1, outpostCount());
        floatSymSet("_menufloat", static_cast<float>(countTeamOutposts(player.team)) / static_cast<float>(all));
    } else if (args.ArgIs(2, "health_cu")) {
        // Only places that hold a unit are written, so "_health_cu<k>" beyond the count keeps its
        // earlier value. The names carry no player, so a query for another player writes the same
        // symbols.
        CUnit* carried[kMaxCarryPlaces];
        const int count = carriedUnits(player, carried);
        char name[32];
        for (int k = 0; k < count; ++k) {
            std::snprintf(name, sizeof name, "_health_cu%d", k);
            floatSymSet(name, ratio(carried[k]->hitPoints, carried[k]->maxHitPoints));
        }
    } else if (args.ArgIs(2, "base")) {
        const CFortress* fortress = fortressOfTeam(player.team);
        floatSymSet("_menufloat", fortress != nullptr ? ratio(fortress->hitPoints, fortress->maxHitPoints) : 0.0f);
    } else if (args.ArgIs(2, "carryunit")) {
        publishCarryPanel(player);
    } else {
        args.UnknownArg(2);
    }
}

// A refusal: the sound at the player's shown craft, and "0".
void refuse(const CPlayer& player, const char* soundName) {
    // The answer is set before the craft is looked up, so a player with no shown craft is still
    // refused, only without the sound.
    setMenuCond(false);
    if (const CVarnTitan* shown = player.GetActiveCraft())
        playNamedSoundAt(soundName, shown->Position());
}

void checkCreditsForUnitBuildCommand(CConsoleArgs& args, CBaseObject*) {
    // Each early return writes "0" first, so a script cannot take a "1" left by an earlier query
    // for this answer.
    if (!args.HasArgs(3)) {
        setMenuCond(false);
        return;
    }
    const int slot = args.ArgIsInt(1, 0) ? args.ArgInt(1) : netLocalPlayerIndex();
    const CUnitTypeInfo* type = unitTypeByIndex(unitTypeIdByName(args.Arg(2)));
    if (type == nullptr) {
        args.UnknownArg(2, "checkCreditsForUnitBuild - unknown unitType");
        setMenuCond(false);
        return;
    }
    // This must precede playerAt below. No sound is played, since there is no player whose craft
    // could place it.
    if (!playerExists(slot)) {
        setMenuCond(false);
        return;
    }
    const CPlayer& player = *playerAt(slot);
    // A full queue is one at the limit: with a limit of 5, five entries already refuse a sixth.
    const int queueLimit = std::min(player.totalStats.maxBuildQueue, kMaxBuildQueue);
    const int price = type->GetSaleCost(isPreGameTimerRunning());
    // The first test that fails picks the sound, so the order decides what the player hears when
    // several fail. A price of 0 passes whatever the credits. A positive unitLevelReqMod makes the
    // level test stricter: at level 10 with a mod of 2, a type needing 8 passes and one needing 9
    // is refused. Command points may reach the cap exactly: 17 + 3 passes a cap of 20, 18 + 3 does
    // not.
    if (player.BuildTabCount() >= queueLimit)
        refuse(player, "UIBadSelection.wav");
    else if (price > 0 && price > player.credits)
        refuse(player, "UIOrderFailCredits.wav");
    else if (type->npLevelReq > player.Level() - player.totalStats.unitLevelReqMod)
        refuse(player, "UIOrderFailCredits.wav");
    else if (type->quarterReq > currentQuarter())
        refuse(player, "UIOrderFailCredits.wav");
    else if (!creditsCover(type->powerToBuild, player.TeamSharedBlock()[0]))
        refuse(player, "UIOrderFailCredits.wav");
    else if (type->category == kUnitCategoryGuardian && player.MaxGuardians() <= 0)
        refuse(player, "UIBadSelection.wav");
    else if (GameMode == kGameModeTutorial && (player.tutorialActionMask & kTutorialAllowVehicles) == 0 &&
             type->category != 0)
        refuse(player, "UIBadSelection.wav");
    else if (player.TeamUnitCount() + type->commandPointValue > player.CommandPointCap())
        refuse(player, "UIOrderFailSlots.wav");
    else
        setMenuCond(true);
}

void checkCreditsCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(3))
        return;
    // The sum is wider than an int, so several large amounts cannot wrap round to a small or
    // negative total.
    long long sum = 0;
    for (int i = 2; i < args.tokenCount; ++i)
        sum += args.ArgInt(i);
    const int slot = args.ArgInt(1);
    // Only the total is tested for its sign, so amounts of 100 and -30 ask for 70. The slot range
    // is checked before playerAt is dereferenced, and a refusal here makes no sound.
    setMenuCond(sum >= 0 && slot >= 0 && slot < playerCount() && playerAt(slot)->exists &&
                static_cast<long long>(playerAt(slot)->credits) >= sum);
}

CConsoleRegistrar g_checkVarnRegistrar("checkVarn", checkVarnCommand, false,
                                       "checkVarn <player | local | localE> <query>: craft status into "
                                       "\"_menufloat\" and the held-unit panel");
CConsoleRegistrar g_checkUnitBuildRegistrar("checkCreditsForUnitBuild", checkCreditsForUnitBuildCommand, false,
                                            "checkCreditsForUnitBuild <player> <unit type>: may the unit be "
                                            "queued now (\"_menucond\")");
CConsoleRegistrar g_checkCreditsRegistrar("checkCredits", checkCreditsCommand, false,
                                          "checkCredits <player> <amount> [<amount> ...]: does the player "
                                          "hold that many credits (\"_menucond\")");

}  // namespace

// Changing this name or the constant alone stops the build. The name given to the registrar above
// is a separate literal that this does not check, so the two must be changed together.
static_assert(kCheckCreditsHash == nameHashNoCaseConst("checkCredits"),
              "the menus know the credits check by this hash");
