#pragma once
// The "titan" console command and the player-side services around it.
//
// "titan" is an object command: it acts on the line's target, and only
// when that target is a placed player craft (kind 5); any other line does
// nothing. Scripts run it on a craft, typically from the craft's state
// controller when a base triggers it (the fortress and the outposts fire a
// trigger on every nearby craft each tick; the craft's controller answers
// with "titan recharge"). Keywords compare without regard to case; a line
// needs at least two words.
//
//   titan recharge                 the recharge at a base (below)
//   titan set transformDelay <n>   the craft's `transformLock` := n (ticks
//                                  during which the walking form is refused)
//   titan set fho <f>              the craft's flight height offset := f
//   ("set" needs four words; other words are ignored without a message)
//
// The recharge (`CPlayer::RechargeAtBase`), nothing while the player is
// dead:
//   1. A walking craft that is not transforming is told to take off at its
//      next input pass (`forceAirForm`); nothing else happens.
//   2. A flying craft recharges at most once per tick (the tick must be
//      above its block's `lastRechargeFrame`), and only within 8 units
//      (ground plane, squared distance below 64) of a standing fortress of
//      the player's team or of an outpost allied to the player.
//   3. The rates (energy, hull, percent of the maximum hull) are the
//      definition's `RechargeRates`, or `RechargeRatesWithCTFCore` in
//      capture the flag while the craft carries a core.
//   4. Energy and hull are recharged; when either gained anything the
//      full-recharge triggers are checked.
//   5. `rechargeTicks` := 2 (the respawn tick counts it down): while it is
//      1 or more the craft counts as recharging at its base, which is when
//      a finished build can be collected.
//
// Player-side services (playerSideServices.cpp):
//   AddGuardian           the unit joins the guardians; over the limit
//                         (`MaxGuardians`) the oldest one leaves the list,
//                         its banked credits (`interestBank`) are refunded
//                         and it is destroyed; the guardian bonuses are
//                         recomputed.
//   CollectOwnOutposts / CollectEnemyOutposts
//                         the outposts of the outpost list whose team is /
//                         is not the player's, appended in list order.
//
// Everything here is lockstep state: the lines run on every client alike.
//
// Main thread only.

#include "TavoEngine/util/tavoConsole.h"

constexpr float kRechargeRangeSq   = 64.0f;   // 8 units from the fortress or outpost
constexpr int   kRechargeHoldTicks = 2;       // `rechargeTicks` after a recharge

class CTitanCommand : public CCommand {
public:
    void Execute(CConsoleArgs& args) override;
};

CTitanCommand& titanCommand();
