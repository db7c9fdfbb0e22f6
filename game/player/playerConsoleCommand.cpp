// The "player" console command (see playerConsoleCommand.h).

#include "game/player/playerConsoleCommand.h"

#include <cstdio>
#include <string>

#include "TavoEngine/core/tavoMath.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/match/replayStream.h"
#include "game/match/tutorial.h"
#include "game/player/player.h"
#include "game/player/playerHudServices.h"
#include "game/player/varnTitan.h"
#include "game/units/pad.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitOrders.h"

namespace {

constexpr const char* kUsage =
    "player <local|slot> reset | toggleai [on|off] | goai | activate <bool> | changeTo <craft> | "
    "wonSpecialGameMode | do transform|setorder <order>|dropUnit|lvlAbility <n> | enableFn|disableFn <action>... | "
    "iDistTo <x> <y> <z> <sym> | iDistToXY <x> <y> <sym> | iCarryCount <sym> | tryOpenCockpit <menu> | "
    "tryBuild <menu> | countOccupiedSockets <sym> | countBuiltUnits <sym> | "
    "incIfUnitNear <object> <distance> <sym> | payFastRespawn";

constexpr int kNearbyUnitSlots = 6;   // the unit lists "incIfUnitNear" looks through

// Wraps a request as a CPlayerCommand and hands it to the player's SubmitCommand. Sub-commands
// that use it only ask for a change, while those that call other player methods or write fields
// act during the line itself.
void submit(CPlayer& player, uint32_t type, uint32_t arg = 0) {
    CPlayerCommand command;
    command.Init(type);
    command.arg = arg;
    player.SubmitCommand(command);
}

// A set aiController is the one mark of a computer seat here; toggleAI reads it to find the
// opposite state.
bool isComputerSeat(const CPlayer& player) {
    return player.aiController != nullptr;
}

// No spectating and no replay: what the player's own requests need.
bool playingLive() {
    return !netIsSpectating() && !replayIsPlaying();
}

// ---------------------------------------------------------------------------
// Sub-commands. Each gets the line and the addressed player.

void resetCrafts(CConsoleArgs&, CPlayer& player) {
    player.RespawnCraft(player.craft, true);
    if (player.secondCraft != nullptr)
        player.RespawnCraft(player.secondCraft, true);
}

void toggleAI(CConsoleArgs& args, CPlayer& player) {
    // The default is the opposite of the present seat, and a fourth word replaces it. Any word but
    // on or off returns before either switch call, so the seat stays as it was.
    bool toAI = !isComputerSeat(player);
    if (args.HasArgs(4)) {
        if (args.ArgIs(3, "on")) {
            toAI = true;
        } else if (args.ArgIs(3, "off")) {
            toAI = false;
        } else {
            args.UnknownArg(3, "toggleai takes on or off");
            return;
        }
    }
    if (toAI)
        player.SwitchToAI(false);
    else
        player.ClearAI();
}

// When a guard fails, the line is dropped without a report.
void goAI(CConsoleArgs&, CPlayer& player) {
    if (netIsConnected() && !netIsSpectating() && player.IsLocal())
        submit(player, kCmdPlayerDropped);
}

void activate(CConsoleArgs& args, CPlayer& player) {
    player.SetExists(args.ArgBool(3));
}

void changeTo(CConsoleArgs& args, CPlayer& player) {
    player.LoadVarnDef(args.Arg(3), false);
}

void wonSpecialGameMode(CConsoleArgs&, CPlayer&) {
    // The flag belongs to the match clock state and not to a player, so it makes no difference
    // which accepted slot the line addresses.
    matchClockState().survivalWon = true;
}

// The order and ability words are tested together with the exact word count, so "player 0 do
// setorder", with the order missing, falls to the last branch and is reported at word 3.
void doOnBehalf(CConsoleArgs& args, CPlayer& player) {
    if (args.ArgIs(3, "transform")) {
        submit(player, kCmdTransform);
    } else if (args.NumArgsIs(5) && args.ArgIs(3, "setorder")) {
        // The name is checked before the craft, so an unknown order is reported even when nothing
        // is carried. A valid order without a carrying craft is dropped silently.
        const int order = orderFromName(args.Arg(4));
        if (order < 0) {
            args.UnknownArg(4, "no such order");
            return;
        }
        const CVarnTitan* input = player.GetActiveCraft();
        if (input != nullptr && input->IsCarrying())
            submit(player, kCmdGiveOrder, static_cast<uint32_t>(order));
    } else if (args.ArgIs(3, "dropUnit")) {
        player.RequestDrop();
    } else if (args.NumArgsIs(5) && args.ArgIs(3, "lvlAbility")) {
        submit(player, kCmdSpendAbilityPoint, static_cast<uint32_t>(args.ArgInt(4)));
    } else {
        args.UnknownArg(3, "player do: transform, setorder <order>, dropUnit or lvlAbility <n>");
    }
}

// Words 3.. each add (enable) or remove a tutorial action.
void editActionMask(CConsoleArgs& args, CPlayer& player, bool enable) {
    // Words act from left to right on the same mask, and a bad word does not stop the loop. "all"
    // overwrites the whole mask, so it also replaces what earlier words of the line did.
    for (int i = 3; i < args.tokenCount; ++i) {
        if (args.ArgIs(i, "all")) {
            player.tutorialActionMask = enable ? kTutorialAllowAll : 0u;
            continue;
        }
        // A result of 0 means an unknown keyword, so a valid action must have a non-zero bit.
        const uint32_t bit = tutorialActionBit(args, i);
        if (bit == 0) {
            args.UnknownArg(i, enable ? "unknown enableFn" : "unknown disableFn");
        } else if (enable) {
            player.tutorialActionMask |= bit;
        } else {
            player.tutorialActionMask &= ~bit;
        }
    }
}

void enableFn(CConsoleArgs& args, CPlayer& player) {
    editActionMask(args, player, true);
}

void disableFn(CConsoleArgs& args, CPlayer& player) {
    editActionMask(args, player, false);
}

void distanceTo(CConsoleArgs& args, CPlayer& player) {
    if (player.craft == nullptr)
        return;
    const Vec3 point = {args.ArgFloat(3), args.ArgFloat(4), args.ArgFloat(5)};
    // The cast drops the fraction: a length of 12.9 is stored as 12.
    symSetInt(args.Arg(6), static_cast<int>(vec3Length(point - player.craft->Position())));
}

void distanceToXY(CConsoleArgs& args, CPlayer& player) {
    if (player.craft == nullptr)
        return;
    const Vec3 at = player.craft->Position();
    // The zero z keeps height out of the length: from a craft at (0, 0, 50), the point (30, 40) is
    // 50 away.
    const Vec3 offset = {args.ArgFloat(3) - at.x, args.ArgFloat(4) - at.y, 0.0f};
    symSetInt(args.Arg(5), static_cast<int>(vec3Length(offset)));
}

void carryCount(CConsoleArgs& args, CPlayer& player) {
    // The null test is folded into the flag, so the symbol is written even without a craft, unlike
    // in the distance queries.
    const bool carrying = player.craft != nullptr && player.craft->IsCarrying();
    symSetInt(args.Arg(3), carrying ? 1 : 0);
}

bool buildAllowed(const CPlayer& player) {
    return (player.tutorialActionMask & kTutActionBuild) != 0;
}

void tryOpenCockpit(CConsoleArgs& args, CPlayer& player) {
    if (!buildAllowed(player) || !playingLive() || matchOver)
        return;
    const std::string line = std::string("menucmd ") + args.Arg(3);
    consoleExecute(line.c_str());
}

void tryBuild(CConsoleArgs& args, CPlayer& player) {
    if (!buildAllowed(player))
        return;
    // The player's index is appended as a number, so a line that said "local" still gives the menu
    // a slot: menu m for slot 2 becomes "menucmd m 2".
    const std::string line = std::string("menucmd ") + args.Arg(3) + " " + std::to_string(player.index);
    consoleExecute(line.c_str());
}

void countOccupiedSockets(CConsoleArgs& args, CPlayer& player) {
    int count = 0;
    for (int i = 0; i < padCount(); ++i) {
        const CPad* pad = padAt(i);
        if (pad != nullptr && pad->alliedTeamID == player.team && pad->mLatchedUnit != nullptr)
            ++count;
    }
    // Written even when the count is 0, so a result from an earlier call is replaced.
    symSetInt(args.Arg(3), count);
}

void countBuiltUnits(CConsoleArgs& args, CPlayer& player) {
    symSetInt(args.Arg(3), unitListSize(player.index));
}

// Returns at the first unit in range, so one call adds at most 1 however many units are near. An
// unknown object or no near unit leaves the symbol alone, which lets a script total several calls
// in one symbol.
void incIfUnitNear(CConsoleArgs& args, CPlayer&) {
    const CPhysObj* object = findWorldObject(args.Arg(3));
    if (object == nullptr)
        return;
    const float range = args.ArgFloat(4);
    const Vec3 at = object->Position();
    for (int slot = 0; slot < kNearbyUnitSlots; ++slot) {
        for (int i = 0; i < unitListSize(slot); ++i) {
            const CUnit* unit = unitListAt(slot, i);
            // Both sides are squared, which spares a square root per unit. The edge counts: with a
            // distance of 10, a unit at squared distance 100 is near.
            if (unit != nullptr && vec3LengthSq(unit->Position() - at) <= range * range) {
                symSetInt(args.Arg(5), symGetInt(args.Arg(5)) + 1);
                return;
            }
        }
    }
}

void payFastRespawn(CConsoleArgs&, CPlayer& player) {
    if (playingLive() && player.IsLocal())
        submit(player, kCmdFastRespawn);
}

// The sub-commands in the order they are tried, with the words each needs.
struct SSubCommand {
    const char* word;
    // The least number of words in the whole line, counting "player" and the slot: 3 is the
    // sub-command alone, 4 is one argument more.
    int         words;
    void (*run)(CConsoleArgs&, CPlayer&);
};

// The count in a row has to cover the words its handler reads without a test of its own.
// distanceTo reads words 3 to 6, for example, so its row asks for 7.
const SSubCommand kSubCommands[] = {
    {"reset",                3, resetCrafts},
    {"toggleai",             3, toggleAI},
    {"goai",                 3, goAI},
    {"activate",             4, activate},
    {"changeTo",             4, changeTo},
    {"wonSpecialGameMode",   3, wonSpecialGameMode},
    {"do",                   4, doOnBehalf},
    {"enableFn",             4, enableFn},
    {"disableFn",            4, disableFn},
    {"iDistTo",              7, distanceTo},
    {"iDistToXY",            6, distanceToXY},
    {"iCarryCount",          4, carryCount},
    {"tryOpenCockpit",       4, tryOpenCockpit},
    {"tryBuild",             4, tryBuild},
    {"countOccupiedSockets", 4, countOccupiedSockets},
    {"countBuiltUnits",      4, countBuiltUnits},
    {"incIfUnitNear",        6, incIfUnitNear},
    {"payFastRespawn",       3, payFastRespawn},
};

// The addressed slot, or -1 for a word that is neither "local" nor a number.
int playerSlot(const CConsoleArgs& args) {
    // The local index is returned unchecked; the caller's range test deals with a value outside
    // the players list.
    if (args.ArgIs(1, "local"))
        return netLocalPlayerIndex();
    return args.ArgIsInt(1, 0) ? args.ArgInt(1) : -1;
}

// Constructing this object at start-up registers the command, with the same usage text that
// playerConsoleCommand gives to ValidArg.
CConsoleRegistrar g_playerReg("player", playerConsoleCommand, false, kUsage, ConsoleGate::localOnly);

}  // namespace

// Resolves the slot, checks that its player may be addressed, then runs the first table row that
// fits. The handlers take the player by reference and repeat none of these checks, so the checks
// must stay ahead of the loop.
void playerConsoleCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.ValidArg(2, kUsage))
        return;
    const int slot = playerSlot(args);
    if (slot < 0 || slot >= playerCount())
        return;
    CPlayer& player = *playerAt(slot);
    // Only "activate" reaches a slot whose player is out of the match: it
    // is how a script brings one in.
    if (!player.exists && !args.ArgIs(2, "activate"))
        return;
    for (const SSubCommand& sub : kSubCommands) {
        // A known word with too few words fails here as well and ends at the report below: "player
        // 0 iCarryCount" has 3 words where its row needs 4.
        if (args.HasArgs(sub.words) && args.ArgIs(2, sub.word)) {
            sub.run(args, player);
            return;
        }
    }
    args.UnknownArg(2, "not a player sub-command");
}
