// The "build" console command.

#include "game/player/buildCommand.h"

#include "TavoEngine/net/tavoNetClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoConsoleArgs.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/player/player.h"
#include "game/units/unit.h"
#include "game/units/unitOrders.h"
#include "game/units/unitTypeInfo.h"

namespace {

// Gives the first slot that holds the type, or -1, so that "not found" stays distinct from a match
// in slot 0.
int armySlotOfType(const CPlayer& player, int unitType) {
    for (int slot = 0; slot < kArmySlots; ++slot) {
        if (player.armySlotTypes[slot] == unitType)
            return slot;
    }
    return -1;
}

void submit(CPlayer& player, uint32_t type, uint32_t arg) {
    CPlayerCommand command;
    command.Init(type);
    command.arg = arg;
    player.SubmitCommand(command);
}

CConsoleRegistrar g_buildReg("build", buildCommand, true,
                             "build <player> <unit type> [order] | cancel | cancelAll: order a unit");

}  // namespace

void buildCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.ValidArg(2, "build <player> <unit type> [order]") || matchOver)
        return;
    // A word 1 that is not a number still occupies its place, so the unit type is read from word 2
    // either way.
    const int slot = args.ArgIsInt(1, 0) ? args.ArgInt(1) : netLocalPlayerIndex();
    if (!playerExists(slot)) {
        args.UnknownArg(1, "no such player");
        return;
    }
    CPlayer& player = *playerAt(slot);
    // The cancel words are tested before the name lookup, so they never count as unit type names.
    if (args.ArgIs(2, "cancel") || args.ArgIs(2, "cancelAll")) {
        if (player.BuildTabCount() > 0)
            submit(player, args.ArgIs(2, "cancel") ? kCmdCancelLastBuild : kCmdCancelAllBuilds, 0);
        return;
    }
    const int unitType = unitTypeIdByName(args.Arg(2));
    if (unitType < 0) {
        args.UnknownArg(2, "no such unit type");
        return;
    }
    int order = kOrderCaptureOutpost;
    // The count includes the command word itself: four words put the order in word 3.
    if (args.HasArgs(4)) {
        order = orderFromName(args.Arg(3));
        if (order < 0) {
            args.UnknownArg(3, "no such order");
            return;
        }
    }
    const int armySlot = armySlotOfType(player, unitType);
    // The three values share one 32-bit argument: type 5, order 2 and slot 3 pack to 0x03020005. A
    // slot of -1 must become 0 first, because cast to unsigned it would set every bit.
    submit(player, kCmdBuild,
           playerCommandBuildArg(static_cast<uint32_t>(unitType), static_cast<uint32_t>(order),
                                 static_cast<uint32_t>(armySlot >= 0 ? armySlot : 0)));
}
