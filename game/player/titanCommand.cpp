// The "titan" console command (titanCommand.h).

#include "game/player/titanCommand.h"

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"

namespace {

CTitanCommand g_titanCommand;
CConsoleRegistrar g_titanRegistrar(g_titanCommand, "titan",
                                   "titan recharge | set transformDelay <ticks> | set fho <height>: "
                                   "acts on the line's craft");

}  // namespace

CTitanCommand& titanCommand() {
    return g_titanCommand;
}

void CTitanCommand::Execute(CConsoleArgs& args) {
    CPhysObj* placed = context != nullptr ? context->AsPhysObj() : nullptr;
    if (placed == nullptr || placed->GetKind() != kCraftKind)
        return;
    CVarnTitan* craft = static_cast<CVarnTitan*>(placed);
    if (craft->owner != nullptr)
        craft->owner->TitanCommand(craft, args);
}

void CPlayer::TitanCommand(CVarnTitan* target, CConsoleArgs& args) {
    if (target == nullptr || !args.HasArgs(2))
        return;
    if (args.ArgIs(1, "recharge")) {
        RechargeAtBase(target);
        return;
    }
    if (!args.ArgIs(1, "set") || !args.HasArgs(4) || target->control == nullptr)
        return;
    if (args.ArgIs(2, "transformDelay"))
        target->control->transformLock = args.ArgInt(3);
    else if (args.ArgIs(2, "fho"))
        target->control->fho = args.ArgFloat(3);
}

void CPlayer::RechargeAtBase(CVarnTitan* target) {
    if (dead || target == nullptr || target->control == nullptr)
        return;
    CCraftControl& ctl = *target->control;

    // Bases offer the recharge to every craft around them each tick, so
    // both steps keep to a base's own reach: a craft of another side, or
    // one walking elsewhere, is never made to take off.
    const bool nearBase =
        target->IsNearOwnFortress(kRechargeRangeSq) || target->IsNearAlliedOutpost(kRechargeRangeSq);

    // 1. A walking craft takes off first.
    if (target->flying == 0) {
        if (target->transforming == 0 && nearBase)
            target->forceAirForm = 1;
        return;
    }

    // 2. Once a tick, near a base.
    const int32_t now = static_cast<int32_t>(stepCounter);
    if (!(now > ctl.lastRechargeFrame) || !nearBase)
        return;

    // 3-5.
    const Vec3 rates = ctfMode && target->FindCarriedCore() != nullptr ? def.RechargeRatesWithCTFCore
                                                                        : def.RechargeRates;
    ctl.lastRechargeFrame = now;
    const bool energyGained = RechargeEnergy(target, rates.x);
    const bool hullGained = RechargeHull(target, rates.y, MaxHull() * rates.z * 0.01f, rates.z);
    if (energyGained || hullGained)
        CheckFullyRecharged(target);
    ctl.rechargeTicks = kRechargeHoldTicks;
}
