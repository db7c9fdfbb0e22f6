// Command intake: what a player does becomes player command records
// stamped for a later tick (player.h tells the routes they travel).
//
//   SubmitCommand         a computer player's record straight into its own
//                         queue; a human's through the tutorial filter,
//                         onto the game-server connection (not as a
//                         spectator) and the local command connection
//   SendCommand           the local post and the second craft's copy
//   QueueReplayCommand    a replayed record into the queues
//   CommandAtPoint        a click in the world with a carried unit
//   RequestDrop           a drop of the carried unit
//   LocalInputToCommands  one tick of a player's input as commands
//
// The intake reads the sampled input and the crafts but changes nothing
// that the sync checksum reads: only its own latches (`fireLatched`,
// `energyLow`), the spray-hold flag, the click cooldown and the HUD. The
// records it submits change the match when they run, on every client.
//
// Main thread only, inside the game tick (step 5 of the player update).

#include <cmath>
#include <cstdio>
#include <cstring>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "game/ai/aiController.h"
#include "game/frontend/hudServices.h"
#include "game/match/replayStream.h"
#include "game/match/tutorial.h"
#include "game/player/craftSupport.h"
#include "game/player/player.h"
#include "game/player/playerHudServices.h"
#include "game/player/playerNet.h"
#include "game/units/pad.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr float    kClickCooldown        = 0.1f;    // seconds after a pick-up, drop or take
constexpr uint32_t kScoreReportPeriod    = 512;     // a score report on the period's last frame
constexpr float    kStickUnits           = 32767.0f;
constexpr float    kAimLengthUnits       = 32768.0f;
constexpr float    kAimIdleLength        = 0.2f;    // the aim stick is pushed above this length
constexpr float    kAimFarLength         = 0.8f;    // and pushed far from this one on
constexpr float    kStickResendTolerance = 0.001f;  // a stick this close to the last one is not sent again
constexpr float    kEnergyCutFraction    = 0.05f;   // the special goes off at this share of the fuel
constexpr float    kEnergyBackFraction   = 0.1f;    // and may come back above this one

// A stick component -1..1 as the record's 16-bit value, truncated; what
// lies outside the range (thresholds closer than their span) is held at
// its end, and what is not a number reads as 0.
int16_t stickWord(float v) {
    if (!(v == v))
        return 0;
    if (v > 1.0f)
        v = 1.0f;
    if (v < -1.0f)
        v = -1.0f;
    return static_cast<int16_t>(v * kStickUnits);
}

bool isComputer(const CPlayer& player) {
    return player.computerPlayer || player.aiController != nullptr;
}

// The action cooldown of the control block and the click cooldown are
// both over.
bool noCooldown(const CPlayer& player, const CCraftControl& ctl) {
    return ctl.actionCooldown <= 0.0f && player.cooldownTimer <= 0.0f;
}

struct SOrderKey {
    EPlayerAction action;
    const char*   script;
};
constexpr SOrderKey kOrderKeys[] = {
    {kActOrderAttack, "OrderAttack"}, {kActOrderCapture, "OrderCapture"}, {kActOrderHold, "OrderHold"},
    {kActOrderLink, "OrderLink"},     {kActOrderPatrol, "OrderPatrol"},   {kActRepeatOrder, "OrderRepeat"},
};

}  // namespace

// ---------------------------------------------------------------------------
// Issuing

void CPlayer::SubmitCommand(const CPlayerCommand& command) {
    // Every client runs every computer player: nothing travels.
    if (computerPlayer) {
        commandQueue.Append(command);
        return;
    }
    if ((replayIsPlaying() || netIsSpectating()) && (command.IsInputEvent() || command.IsType51()))
        return;
    if (!tutorialFilterCommand(*this, command))
        return;   // refused by the tutorial filter
    CPlayerCommandWire wire;
    if (!command.Encode(wire))
        return;   // a type above 53 has no wire form
    // A client speaks only for its own player.
    const uint8_t slot = static_cast<uint8_t>(netLocalPlayerIndex());
    if (netIsConnected() && !netIsSpectating()) {
        uint8_t message[kPlayerCommandMessageMax] = {kNetMsgPlayerCommand, slot};
        std::memcpy(message + 2, wire.bytes, wire.length);
        netSendServerMessage(message, wire.length + 2u);
    }
    SendCommand(kNetMsgPlayerCommand, slot, wire);
}

void CPlayer::SendCommand(uint8_t messageId, uint8_t slot, const CPlayerCommandWire& wire) {
    if (wire.length == 0 || wire.length > kPlayerCommandMaxWire)
        return;
    CNetConnection& local = netGetLocalConnection();
    uint8_t* packet = local.BeginPacket(wire.length + 2u);
    if (packet == nullptr)
        return;
    packet[0] = messageId;
    packet[1] = slot;
    std::memcpy(packet + 2, wire.bytes, wire.length);
    local.SendPacket();
    // The second craft shows the command's effect at once, a tick ahead of
    // the lockstep copy.
    if (secondCraft == nullptr)
        return;
    CPlayerCommand copy;
    if (!copy.Decode(wire) || !copy.AlsoForSecondCraft())
        return;
    copy.execTick = stepCounter + 1;
    commandQueue2.Append(copy);
}

bool CPlayer::QueueReplayCommand(const CPlayerCommandWire& wire) {
    CPlayerCommand command;
    if (!command.Decode(wire) || !receivedCommandIsSound(command))
        return false;
    commandQueue.Append(command);
    if (secondCraft != nullptr && command.AlsoForSecondCraft()) {
        command.execTick = stepCounter;
        commandQueue2.Append(command);
    }
    return true;
}

bool CPlayer::CommandAtPoint(const Vec3& point, CPhysObj* object) {
    const CUnit* carried = craft != nullptr ? craft->carriedHead : nullptr;
    if (carried == nullptr)
        return false;
    CPlayerCommand command;
    if (carried->order == kOrderPatrolArea) {
        command.InitAt(kCmdAddWaypoint, point);
        command.arg = patrolDrawing ? 0u : 1u;   // a new patrol route starts afresh
    } else if (carried->order == kOrderLinkUnit && object != nullptr && object->GetKind() == kUnitKind) {
        command.Init(kCmdLinkUnit);
        command.objectId = static_cast<int16_t>(object->EnsureObjectId());
    } else {
        return false;
    }
    SubmitCommand(command);
    return true;
}

bool CPlayer::RequestDrop() {
    CVarnTitan* input = GetActiveCraft();
    if (input == nullptr)
        return false;
    const CCraftControl& ctl = control[secondCraft != nullptr ? 1 : 0];
    if (ctl.transformLock > 0 || ctl.actionCooldown > 0.0f || cooldownTimer > 0.0f)
        return false;
    Vec3 point = {0.0f, 0.0f, 0.0f};
    CPad* pad = nullptr;
    if (!input->DropPoint(point, pad)) {
        if (aiController != nullptr)
            aiController->NoteFailedDrop();
        return false;
    }
    CPlayerCommand command;
    if (pad != nullptr) {
        command.Init(kCmdDropOnPad);
        command.objectId = static_cast<int16_t>(pad->EnsureObjectId());
    } else {
        command.InitAt(kCmdDropAt, point);
    }
    SubmitCommand(command);
    cooldownTimer = kClickCooldown;
    return true;
}

// ---------------------------------------------------------------------------
// One tick of input

namespace {

void submitType(CPlayer& player, uint32_t type) {
    CPlayerCommand command;
    command.Init(type);
    player.SubmitCommand(command);
}

void submitArg(CPlayer& player, uint32_t type, uint32_t arg) {
    CPlayerCommand command;
    command.Init(type);
    command.arg = arg;
    player.SubmitCommand(command);
}

// Step 1: every player's score and experience, slots 0-5, for the others'
// result screens.
void submitScoreReport(CPlayer& player) {
    CPlayerCommand command;
    command.Init(kCmdScoreReport);
    for (int slot = 0; slot < kPlayingSlots; ++slot) {
        uint16_t score = 0;
        uint16_t experience = 0;
        if (playerExists(slot)) {
            score = static_cast<uint16_t>(playerAt(slot)->record.score);
            experience = static_cast<uint16_t>(playerAt(slot)->record.experience);
        }
        command.SetBlockU16(slot, score);
        command.SetBlockU16(kPlayingSlots + slot, experience);
    }
    player.SubmitCommand(command);
}

// Steps 2 to 7: the keys only a human at this client has.
void humanKeys(CPlayer& player, const CGameAppBase& app) {
    const CPlayerInput& in = player.input;
    const int slot = player.index;
    char line[96];

    if (stepCounter % kScoreReportPeriod == kScoreReportPeriod - 1)
        submitScoreReport(player);

    // Build keys: the first one pressed.
    if (in.IsPressed(kActRepeatBuild)) {
        runMenuCmdScript("RepeatBuild", slot);
    } else {
        bool built = false;
        for (int i = 0; i < 8 && !built; ++i) {
            if (in.IsPressed(static_cast<EPlayerAction>(kActBuild1 + i))) {
                std::snprintf(line, sizeof(line), "BuildSlot%d", i);
                runMenuCmdScript(line, slot);
                built = true;
            }
        }
        if (!built) {
            if (in.IsPressed(kActCancelBuild)) {
                if (!player.buildQueue.empty())
                    submitType(player, kCmdCancelLastBuild);
            } else if (in.IsPressed(kActToggleGameUI)) {
                hudSwitchMenu();
            }
        }
    }

    for (int i = 0; i < 4; ++i) {
        if (in.IsPressed(static_cast<EPlayerAction>(kActAbility1 + i))) {
            submitArg(player, kCmdSpendAbilityPoint, static_cast<uint32_t>(i));
            break;
        }
    }

    // The cockpit opens to the build menu or the map, or closes again.
    const bool cockpitClosed = isBindingEnabled(slot, "cockpitClosed");
    const bool cockpitOpen = isBindingEnabled(slot, "cockpitOpen");
    if (in.IsPressed(kActBuildUI)) {
        if (cockpitClosed)
            consoleQueue("player local tryOpenCockpit OpenCockpitToBuildMenu");
        else if (cockpitOpen)
            consoleQueue("menuCmd CloseCockpitToBuildMenu local");
    } else if (in.IsPressed(kActShowMap)) {
        if (cockpitClosed)
            consoleQueue("player local tryOpenCockpit OpenCockpitToMiniMap");
        else if (cockpitOpen)
            consoleQueue("menuCmd CloseCockpitToMiniMap local");
    }

    if (in.IsPressed(kActCallout))
        submitType(player, kCmdLocationCallout);
    if (in.IsPressed(kActTaunt))
        submitArg(player, kCmdTaunt, static_cast<uint32_t>(mwcRand()));
    if (in.IsPressed(kActWatchNextAlly))
        consoleQueue("camera watch nextAlly");

    // The close camera hides the HUD while it is held.
    const bool zoom = in.IsHeld(kActCloseZoom);
    if (zoom != player.closeZoom) {
        player.closeZoom = zoom;
        const char* menu = hudMenuName();
        if (zoom == isMenuLoaded(menu)) {
            std::snprintf(line, sizeof(line), "%s %s", zoom ? "clearmenu" : "loadmenu", menu);
            consoleExecute(line);
        }
        if (zoom)
            clearBuildTabMenus();
        else
            hudShowBuildTabs(slot, slot);
    }

    // The others hear when this client falls behind and when it catches up.
    const bool lagging = app.IsRunningSlow();
    if (player.remoteState != lagging) {
        player.remoteState = lagging;
        submitType(player, lagging ? kCmdLaggingOn : kCmdLaggingOff);
    }
}

}  // namespace

void CPlayer::LocalInputToCommands(float, bool paused) {
    const bool computer = isComputer(*this);
    const bool local = IsLocal();
    // The free camera takes the watching human's keys and sticks; a
    // computer player's commands never depend on the view (it may be the
    // local seat, as in the all-computer arena), else the lockstep parts.
    if (local && !computer && isFreeCam())
        return;
    if (!local && !computer)
        return;
    const CGameAppBase* app = getGameApp();
    if (app == nullptr || !app->IsMatchRunning())
        return;
    if (!computer)
        humanKeys(*this, *app);
    if (dead)
        return;

    CVarnTitan* target = GetActiveCraft();
    if (target == nullptr)
        return;
    CCraftControl& ctl = control[secondCraft != nullptr ? 1 : 0];
    const CPlayerInput& in = input;

    // Step 8: a paused player lets go of everything that is on.
    if (paused) {
        if (ctl.moveActive) submitType(*this, kCmdMoveStickRelease);
        if (ctl.aimActive) submitType(*this, kCmdAimStickRelease);
        if (ctl.fireHeld) submitType(*this, kCmdFireOff);
        if (ctl.recycling) submitType(*this, kCmdRecycleOff);
        if (ctl.selfDestructArmed) submitType(*this, kCmdSelfDestructOff);
        if (ctl.specialHeld) submitType(*this, kCmdCargoOpOff);
        if (target->specialActive) submitType(*this, kCmdAbilityOff);
        return;
    }

    // Steps 9 and 10: the sticks through the definition's dead zones, sent
    // when they move or start, released when they come to rest.
    const float thresholds[3] = {def.AnalogInputThreshholds_Turn.x, def.AnalogInputThreshholds_Turn.y,
                                 def.AnalogInputThreshholds_Turn.z};
    auto stick = [&](float sx, float sy, uint8_t active, float lastX, float lastY, uint32_t type,
                     uint32_t release) {
        float x = 0.0f;
        float y = 0.0f;
        const bool activeX = stickResponse(sx, thresholds, x);
        const bool activeY = stickResponse(sy, thresholds, y);
        if (activeX || activeY) {
            if (active && std::fabs(x - lastX) <= kStickResendTolerance &&
                std::fabs(y - lastY) <= kStickResendTolerance)
                return;
            CPlayerCommand command;
            command.Init(type);
            command.stickX = stickWord(x);
            command.stickY = stickWord(y);
            SubmitCommand(command);
        } else if (active) {
            submitType(*this, release);
        }
    };
    const Vec3& autoMove = ctl.autoMoveVector;
    if (autoMove.x != 0.0f || autoMove.y != 0.0f || autoMove.z != 0.0f)
        stick(autoMove.x, autoMove.y, ctl.moveActive, ctl.moveStickX, ctl.moveStickY, kCmdMoveStick,
              kCmdMoveStickRelease);
    else
        stick(in.moveStick.x, in.moveStick.y, ctl.moveActive, ctl.moveStickX, ctl.moveStickY, kCmdMoveStick,
              kCmdMoveStickRelease);
    stick(in.aimStick.x, in.aimStick.y, ctl.aimActive, ctl.aimStickX, ctl.aimStickY, kCmdAimStick,
          kCmdAimStickRelease);

    const bool oddFrame = (stepCounter & 1u) != 0;
    const int kind = target->FormAbility();

    // Step 11: the special ability follows "Secondary Attack", within the
    // energy it may use.
    if (oddFrame || kind == kAbilityCloak || kind == kAbilityGunSpray) {
        bool wanted = in.IsHeld(kActSecondaryAttack);
        const bool keepsWithFire = kind == kAbilitySword || kind == kAbilityAirToAir || kind == kAbilityShield ||
                                   kind == kAbilityGunSpray;
        if (kind == kAbilityCloak && !CanCloak(target)) {
            wanted = false;
        } else if ((computer || inputUsingMouseKeyboard()) && ctl.fireHeld && !keepsWithFire) {
            wanted = false;   // one button fires both: the guns win
        } else {
            const float maxFuel = MaxFuel();
            if (ctl.energy <= kEnergyCutFraction * maxFuel) {
                wanted = false;
                ctl.energyLow = 1;
            } else if (ctl.energy <= kEnergyBackFraction * maxFuel) {
                if (ctl.energyLow)
                    wanted = false;
            } else {
                ctl.energyLow = 0;
            }
        }
        if (kind == kAbilityGunSpray && target->specialActive)
            target->sprayHeld = wanted ? 1 : 0;
        if (wanted != (target->specialActive != 0))
            submitType(*this, wanted ? kCmdAbilityOn : kCmdAbilityOff);
    }

    // Step 12: the activated ability, once levelled.
    if (in.IsPressed(kActSpecialAbilityTrigger) && target->activatedKind != kAbilityNone) {
        const int abilitySlot = def.AbilityActiveSecondarySlot;
        if (abilitySlot >= 0 && abilitySlot < AbilityState::kAbilities && abilities.level[abilitySlot] > 0)
            submitType(*this, kCmdAbilityTrigger);
    }

    // Step 13: fire follows the aim stick, a lock-on target, the spray hold
    // or the computer player's fire mode. A request goes out every second
    // tick until the executed command shows in `fireHeld`.
    const float aimX = in.aimStick.x / kAimLengthUnits;
    const float aimY = in.aimStick.y / kAimLengthUnits;
    const float aimLength = mSqrt(aimX * aimX + aimY * aimY);
    bool aimFar = false;
    aimIdle = true;
    if (aimLength > kAimIdleLength) {
        aimIdle = false;
        aimFar = aimLength >= kAimFarLength;
    }
    const bool fireWanted = !target->transforming &&
                            (target->sprayHeld || target->lockTargetId != 0 || aimFar || aiFireMode == 1);
    if (fireWanted) {
        if (!ctl.fireHeld && !ctl.fireLatched) {
            submitType(*this, kCmdFireOn);
            ctl.fireLatched = 1;
        } else {
            ctl.fireLatched = 0;
        }
    } else {
        if (ctl.fireHeld && !ctl.fireLatched) {
            submitType(*this, kCmdFireOff);
            ctl.fireLatched = 1;
        } else {
            ctl.fireLatched = 0;
        }
    }

    // Step 14: recycling the load, at the own base only.
    const bool carrying = target->IsCarrying();
    if (carrying && ctl.actionCooldown <= 0.0f && !ctl.specialHeldNext && in.IsHeld(kActRecycle) &&
        target->IsNearOwnBase()) {
        if (!ctl.recycling)
            submitType(*this, kCmdRecycleOn);
    } else if (ctl.recycling) {
        submitType(*this, kCmdRecycleOff);
    }

    // Step 15: self-destruct while both keys are held.
    if (in.IsSelfDestructHeld()) {
        if (!ctl.selfDestructArmed)
            submitType(*this, kCmdSelfDestructOn);
    } else if (ctl.selfDestructArmed) {
        submitType(*this, kCmdSelfDestructOff);
    }

    // Step 16: lock-on aiming.
    if (oddFrame) {
        if (in.IsHeld(kActAutoAttack)) {
            if (!ctl.lockOnAim)
                submitType(*this, kCmdAutoAttackOn);
        } else if (ctl.lockOnAim) {
            submitType(*this, kCmdAutoAttackOff);
        }
    }

    // Step 17: the cargo hold of a flying craft.
    const bool flying = target->flying != 0;
    if (flying && in.IsHeld(kActCargoOp) && in.IsPressed(kActCargoOp)) {
        if (!ctl.specialHeld && (!carrying || target->IsNearOwnBase()))
            submitType(*this, kCmdCargoOpOn);
    } else if (ctl.specialHeld && !in.IsHeld(kActCargoOp)) {
        submitType(*this, kCmdCargoOpOff);
    }

    // Step 18.
    if (in.IsPressed(kActSpecialOrder))
        submitType(*this, kCmdPatrolWaypoint);

    // Step 19: transform, pick-up and drop; a drop waits for step 21.
    bool dropRequested = false;
    const bool stasis = InStasis(target);
    const bool abductTarget = target->abductTargetId != 0;
    auto pickUp = [&]() {
        CPlayerCommand command;
        command.Init(kCmdPickUpUnit);
        command.objectId = static_cast<int16_t>(target->abductTargetId);
        SubmitCommand(command);
        cooldownTimer = kClickCooldown;
    };
    if (target->IsActionChannelFree()) {
        if (in.IsPressed(kActTransformAndCommand)) {
            if (!(flying && carrying) && !stasis)
                submitType(*this, kCmdTransform);
        } else if (!flying && in.IsPressed(kActCargoOp) && !stasis) {
            submitType(*this, kCmdTransform);
        } else if (ctl.specialHeld && flying && abductTarget && noCooldown(*this, ctl)) {
            pickUp();
        } else if (in.IsPressed(kActCargoOp)) {
            dropRequested = flying && carrying;
        } else if (in.IsPressed(kActTriggerAction)) {
            if (flying && carrying)
                dropRequested = true;
            else if (!stasis)
                submitType(*this, kCmdTransform);
        } else if (flying && in.IsPressed(kActPickUp)) {
            if (abductTarget && noCooldown(*this, ctl))
                pickUp();
            else if (carrying)
                dropRequested = true;
        }
    } else if (flying && (in.IsPressed(kActPickUp) || ctl.specialHeld) && abductTarget &&
               noCooldown(*this, ctl)) {
        pickUp();
    }

    // Step 20: orders by key.
    if (isBindingEnabled(index, "orderNumberRow")) {
        for (const SOrderKey& key : kOrderKeys) {
            if (in.IsPressed(key.action)) {
                runMenuCmdScript(key.script, index);
                break;
            }
        }
    } else {
        bool orderPressed = false;
        for (const SOrderKey& key : kOrderKeys)
            orderPressed = orderPressed || in.IsPressed(key.action);
        const CUnit* carried = target->carriedHead;
        const CUnitTypeInfo* type = carried != nullptr ? unitTypeByIndex(carried->typeId) : nullptr;
        if (orderPressed && type != nullptr && !type->acceptsOrders)
            runMenuCmdScript("OrderOnNonOrderableUnit", index);
    }

    // Step 21: the drop, or at the base the delivery of a finished unit.
    if (ctl.rechargeTicks < 1) {
        if (dropRequested)
            RequestDrop();
    } else if ((in.IsPressed(kActPickUp) || in.IsHeld(kActCargoOp)) && !buildQueue.empty() &&
               buildQueue.front().remaining <= 0.0f && noCooldown(*this, ctl)) {
        submitType(*this, kCmdTakeFinishedUnit);
        cooldownTimer = kClickCooldown;
    }
}
