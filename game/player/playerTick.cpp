// The per-tick driver of the players: `updateAllPlayers`, the local input
// step, the craft-event step and the player's own tick (game/player/player.h
// describes the order).

#include <cstdio>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "game/frontend/matchHud.h"
#include "game/frontend/mouseSteering.h"
#include "game/frontend/eventFeed.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/player.h"
#include "game/player/playerEconomy.h"
#include "game/player/playerMatch.h"
#include "game/player/playerServices.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/splashDamage.h"

namespace {

// Also the limit on player indices: index 8 or above would never equal frame % 8, so such a player
// would get the phase step on frames 0 and 1 only.
constexpr int   kPhaseSlots           = 8;        // one player's phase step per tick from frame 2 on
constexpr int   kStasisTicks          = 210;
constexpr float kSelfDestructDamage   = 100000.0f;
constexpr int   kSelfDestructFilter   = 15;
constexpr int   kEventFeedSelfDestruct = 4;
constexpr float kRecycleActionCooldown = 0.1f;
constexpr int   kWatchPadButton       = 1;

// The frame of the match: the tick counter.
int matchFrame() {
    return static_cast<int>(stepCounter);
}

// False without an app, outside a running match, during a replay and while spectating. The inputs
// then still roll, but nothing is sampled into them.
bool liveInputFlag() {
    const CGameAppBase* app = getGameApp();
    return app != nullptr && app->IsMatchRunning() && !replayIsPlaying() && !netIsSpectating();
}

// A dead craft that will not come back: a `hardcore` item, or the Tutorial.
bool deadForGood(const CPlayer& player) {
    return player.dead && (player.totalStats.hardcore > 0.0f || GameMode == kGameModeTutorial);
}

// The input roll of one slot (see player.h); `live` allows sampling.
void rollInput(CPlayer& player, bool live) {
    CPlayerInput& input = player.input;
    input.Roll();
    // Read after Roll and before Update, then handed back at the end, so the changed bits that
    // later code sees are those from Roll and not the ones this sampling produces.
    const uint64_t previous = input.changed;
    if (live && player.aiController == nullptr) {
        const uint64_t bits = samplePlayerBindingBits(player.index) | input.PollPadSticks(player.index);
        input.Update(bits);
        mouseSteerAndDropRing(player, input);
        // Offers a local player whose craft is gone for good a way to follow an ally: the left
        // mouse button or the pad button queues the camera line.
        if (!replayIsPlaying() && !netIsSpectating() && player.index == netLocalPlayerIndex() &&
            deadForGood(player) &&
            (leftMouseHeld() || padButtonPressed(kWatchPadButton, player.index)))
            consoleQueue("camera watch nearestAlly");
    }
    input.SetChanged(previous);
}

// What the carried units hold in their interest banks: the head and every
// unit chained behind it.
int carriedInterest(const CVarnTitan& craft) {
    int sum = 0;
    for (const CUnit* unit = craft.carriedHead; unit != nullptr; unit = unit->carryNext[0])
        sum += unit->interestBank;
    return sum;
}

}  // namespace

// ---------------------------------------------------------------------------

void updateAllPlayers(float dt) {
    matchStateUpdate(dt);
    fortHealAndCreditsTick(dt);

    // Read once, so that every slot in this tick is treated alike.
    const bool live = liveInputFlag();
    // Every slot rolls, even one without an existing player, and all of them before the first
    // player runs, so no player acts while another's input is still last tick's.
    for (int index = 0; index < playerCount(); ++index)
        rollInput(*playerAt(index), live);

    for (int index = 0; index < playerCount(); ++index) {
        CPlayer& player = *playerAt(index);
        if (!player.exists)
            continue;
        // An AI player is driven by UpdateAI and its queues are not executed here. For the others,
        // the local input step comes after this loop, so what it turns into commands can reach
        // this point in the next tick at the earliest.
        if (player.aiController != nullptr) {
            player.UpdateAI(dt);
        } else {
            player.ExecuteCommands(dt, player.commandQueue, player.craft);
            if (player.secondCraft != nullptr)
                player.ExecuteCommands(dt, player.commandQueue2, player.secondCraft);
        }
        // Runs after the commands, so a recycle or self-destruct flag they change counts in this
        // same tick.
        player.Tick(dt);
    }

    updateLocalPlayerInputs(dt);

    // A loop of its own, so that craft events are handled only once every player has finished its
    // tick.
    for (int index = 0; index < playerCount(); ++index) {
        if (playerAt(index)->exists)
            playerAt(index)->ProcessCraftEvents(dt);
    }

    // Cleared last, so that the tick's income stays readable for all the steps above.
    clearTeamIncomeThisTick();
}

void updateLocalPlayerInputs(float dt) {
    for (int index = 0; index < playerCount(); ++index) {
        CPlayer& player = *playerAt(index);
        if (!player.exists)
            continue;
        bool paused = isPlayerInputPaused(index);
        // In a connected game an AI player's input is never held back by the pause. A human's
        // pause stands, and so does an AI player's offline.
        if (player.aiController != nullptr && netIsConnected())
            paused = false;
        player.LocalInputToCommands(dt, paused);
    }
}

void CPlayer::ProcessCraftEvents(float dt) {
    const bool idle = ProcessInputEvents(dt, commandQueue, craft);
    FortressLeash(craft);
    // Tick has already added dt to inactiveTime, so a player who is active, holds fire or is dead
    // ends the tick at 0. Only the primary craft's result counts; the one of the second craft is
    // dropped.
    if (!idle || control[0].fireHeld != 0 || dead)
        inactiveTime = 0.0f;
    if (secondCraft != nullptr) {
        ProcessInputEvents(dt, commandQueue2, secondCraft);
        FortressLeash(secondCraft);
    }
}

void CPlayer::Tick(float dt) {
    const int frame = matchFrame();

    // 1. The phase step: every player on frames 0 and 1, then one player a
    // tick.
    if (frame < 2 || frame % kPhaseSlots == index) {
        // Spreads this work over the ticks: player 3 gets here on frames 0, 1, 3, 11 and 19, since
        // 11 % 8 = 3. What is published here can therefore be up to 8 ticks old.
        PublishUnitCounts();
        UpdateOutpostMultipliers();   // and the income and outpost symbols
        UpdateTeamPower();
        PublishCredits();
    }

    // 2-3. Power.
    PublishPower();
    IntegratePower(dt);

    // 4. Timers.
    inactiveTime += dt;
    // Both countdowns stop at exactly 0 and never go below it.
    cooldownTimer = cooldownTimer - dt > 0.0f ? cooldownTimer - dt : 0.0f;
    invincibleTime = invincibleTime - dt > 0.0f ? invincibleTime - dt : 0.0f;

    // Taken before the self-destruct below can kill the player, so that RespawnTick gets the
    // earlier state and can tell a death in this tick from an older one.
    const bool wasDead = dead;
    CCraftControl& primary = control[0];

    // 5. Recycle.
    if (primary.recycling == 0) {
        // Letting go loses the whole charge, unlike the self-destruct, which drains step by step.
        recycleTimer = 0.0f;
    } else {
        // Tested before dt is added: with a RecycleTime of 1.0 and a dt of 0.25 the timer reaches
        // 1.0 in the fourth tick and the recycle happens in the fifth. With nothing carried the
        // full timer just starts again.
        if (recycleTimer >= def.RecycleTime) {
            if (craft != nullptr && craft->IsCarrying()) {
                // The banks must be summed before Recycle, while the units are still chained to
                // the craft.
                RefundRecycle(carriedInterest(*craft));
                craft->Recycle();
                physSetLinearDamping(craft, def.ShipLinearDamping);
                primary.actionCooldown = kRecycleActionCooldown;
                patrolDrawing = 0;
                if (secondCraft != nullptr) {
                    ResetAfterRecycle(secondCraft);
                    secondCraft->reservedPickups = 0;
                    secondCraft->carriedLoad = 0.0f;
                }
            }
            recycleTimer = 0.0f;
        }
        // Also runs in the tick that recycled, so a held order starts its next round at dt and not
        // at 0.
        recycleTimer += dt;
    }

    // 6. Self-destruct; steering drains the charge.
    if (primary.selfDestructArmed == 0) {
        selfDestructTimer = 0.0f;
    } else {
        if (selfDestructTimer >= def.SelfDestructTime) {
            // The blast needs a radius and a craft to centre on; the hull damage below is applied
            // either way.
            if (def.SelfDestructBlast.x > 0.0f && craft != nullptr)
                applySplashDamage(craft->Position(), def.SelfDestructBlast.x, def.SelfDestructBlast.y,
                                  def.SelfDestructBlast.z, team, false, kSelfDestructFilter, this, nullptr,
                                  0.0f, 0);
            ApplyHullDamage(kSelfDestructDamage);
            char name[32];
            std::snprintf(name, sizeof(name), "P_Name%d", index);
            const char* playerName = symGetPtr(name);
            eventFeedAdd(kEventFeedSelfDestruct, team, "", playerName != nullptr ? playerName : "");
            selfDestructTimer = 0.0f;
            // Disarming makes the next tick take the branch above, which clears the dt that may
            // still be added below.
            primary.selfDestructArmed = 0;
            if (CVarnTitan* eventCraft = secondCraft != nullptr ? secondCraft.Get() : craft.Get())
                eventCraft->SetSelfDestructEvent(false);
        }
        // The charge grows only from the third frame after the last input: with input at frame 100
        // it drains through frame 102 and grows from 103.
        if (primary.lastInputFrame + 2 < frame) {
            selfDestructTimer += dt;
        } else {
            selfDestructTimer -= dt;
            if (selfDestructTimer < 0.0f)
                selfDestructTimer = 0.0f;
        }
    }

    // 7. Stasis.
    if (stasisFrame != 0 && frame < stasisFrame + kStasisTicks) {
        // Triggered again on every tick of the window: a stasisFrame of 1000 lasts through frame
        // 1209. A stasisFrame of 0 means no stasis.
        if (CVarnTitan* stasisCraft = secondCraft != nullptr ? secondCraft.Get() : craft.Get())
            stasisCraft->Trigger("Stasis", nullptr);
    }

    // 8. Respawn of both crafts; dead units leave the second craft's chain.
    RespawnTick(dt, craft, wasDead);
    if (secondCraft != nullptr) {
        RespawnTick(dt, secondCraft, wasDead);
        // The second craft is tested again in case RespawnTick has cleared it. When PruneCarried
        // answers false, the damping is set anew to fit what is still carried.
        if (secondCraft != nullptr && !secondCraft->PruneCarried())
            ApplyCarryDamping(secondCraft);
    }

    // 9. Guardians, followers, the first-carry notice and the build queue.
    GuardianRepairTick(dt);
    UpdateFollowers(dt);
    UnitCarryNotice(dt);
    UpdateBuildQueue(dt);
}
