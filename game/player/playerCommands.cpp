// Command execution: the order-level commands of a human player's queue
// (`ExecuteCommands`) and the control events of every player with the
// craft's drive for the tick (`ProcessInputEvents`).
//
// Input target. The craft that reads the player's input is the second
// craft when there is one, else the primary. Sticks and actions that the
// commands of that craft's queue produce go into the player's own input;
// those of the other craft's queue go into a scratch input that is dropped
// at the end of the call. An automatic move therefore steers only through
// the input that this client turns into control events.
//
// Automatic moves (10-14) steer toward their point with `value` as the
// speed factor until they arrive within their radius; they stay in the
// queue until they arrive, until the carry state makes them pointless, or
// until a later due move or cancel cuts the queue ahead of itself.
//
// Automatic actions: an injected "Pick Up", "Transform&Command" or
// "Trigger Action" counts as the tick's automatic action; a second one
// waits until neither this tick nor the last injected one (`autoInjected`
// of the craft's control block).
//
// Main thread only, inside the game tick.

#include <cstdio>
#include <string>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/pad.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"

namespace {

// Indexed by the command type minus kCmdAutoMove, so the entries must keep the order of the move
// types: type 12 reads entry 2 and arrives within 1.5 units. The lookup has no range check. It
// relies on the switch in ExecuteCommands letting only the five move types reach it.
constexpr float    kAutoMoveRadius[5]   = {2.0f, 2.0f, 1.5f, 0.75f, 0.2f};   // types 10..14
constexpr int      kLocPinWindowTicks   = 60;
// Each player has a prop key of its own, so player 3 uses 10903. LocationPin removes and spawns
// under the same key, which is how a new marker replaces that player's old one.
constexpr int      kLocPinPropKey       = 10900;     // + the player's index
constexpr float    kLocPinLifespan      = 10.0f;
constexpr uint32_t kLocPinPropFlags     = 0x300000u;
constexpr float    kConcedeDamage       = 100000.0f;
constexpr float    kDroppedCraftDamage  = 100000.0f;
constexpr float    kDropReachSq         = 256.0f;    // 16 units in the ground plane
constexpr float    kFireHoldSeconds     = 0.15f;
// Scales a raw stick value so that 32767 becomes 1.0 and 16384 becomes about 0.5.
constexpr float    kStickUnit           = 1.0f / 32767.0f;

int currentFrame() {
    return static_cast<int>(stepCounter);
}

std::string indexedName(const char* format, int index) {
    char name[32];
    std::snprintf(name, sizeof(name), format, index);
    return name;
}

CUnit* unitById(uint16_t id) {
    // The kind is tested before the cast, so an id that names nothing or another kind of object
    // gives null. Callers must test for that.
    CBaseObject* object = objectById(id);
    return object != nullptr && object->GetKind() == kUnitKind ? static_cast<CUnit*>(object) : nullptr;
}

CPad* padById(uint16_t id) {
    CBaseObject* object = objectById(id);
    return object != nullptr && object->GetKind() == kPadKind ? static_cast<CPad*>(object) : nullptr;
}

// Hits the fortress until it is down. A fortress that takes a hit without
// losing hit points (the match is over, or its armour leaves nothing)
// ends the repetition.
void concede(CFortress* fortress) {
    // Each pass compares the hit points before and after one hit. If hits take their full 100000,
    // a fortress with 250000 points falls in the third pass. The negated comparison also ends the
    // loop when the hit points are not a number.
    while (fortress != nullptr && fortress->IsAlive()) {
        const float before = fortress->hitPoints;
        fortress->TakeDamage(kConcedeDamage, nullptr, nullptr, -1, nullptr, nullptr);
        if (!(fortress->hitPoints < before))
            break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Order-level commands

namespace {

// What one call of ExecuteCommands works with.
struct SExecContext {
    CPlayer&       player;
    // May be null when the queue has no craft; the references beside it are bound in either case.
    CVarnTitan*    craft;
    CCraftControl& ctl;
    CPlayerInput&  input;           // the input target
    // Set by the first injection of a call and copied to `autoInjected` when ExecuteCommands ends.
    // An injection in one call therefore blocks the next call, which stores 0 again, and the call
    // after that may inject.
    bool           injected = false;

    // No automatic action this tick or last.
    bool MayInject() const { return ctl.autoInjected == 0 && !injected; }
    // Does not test whether an action is allowed: the caller checks MayInject, or `autoInjected`
    // itself, first.
    void Inject(EPlayerAction action) {
        input.Inject(action);
        injected = true;
    }
};

// A kept command stays in its place in the queue and runs again on the next call.
enum class EStep { kRemove, kKeep };

// An automatic move (types 10..14); true when it has arrived.
bool autoMoveArrived(SExecContext& c, const CPlayerCommand& command) {
    const float radius = kAutoMoveRadius[command.type - kCmdAutoMove];
    // Steers as well as tests: the call writes the stick into the chosen input, so it has to run
    // on each tick the move is to make progress.
    return c.player.StickTowardPoint(c.craft, c.input, command.pos, radius, command.value, nullptr);
}

// Decides for one tick whether a move stays queued. The carry state is tested before any steering,
// so a move whose purpose is already met, or can no longer be met, leaves without touching the
// stick.
EStep runAutoMove(SExecContext& c, const CPlayerCommand& command) {
    if (c.craft == nullptr)
        return EStep::kRemove;   // nothing to steer
    CVarnTitan& craft = *c.craft;
    switch (command.type) {
    case kCmdAutoMove:
        if (autoMoveArrived(c, command))
            return EStep::kRemove;
        craft.autoMoving = 1;
        return EStep::kKeep;
    case kCmdAutoMovePickUpUnit: {
        if (craft.IsCarrying())
            return EStep::kRemove;
        const uint16_t id = static_cast<uint16_t>(command.objectId);
        // The arrival test must stay the first operand: it does the steering, and a tick that may
        // not inject would otherwise not steer. Arriving is not enough for the action; the craft's
        // abduct target must be the commanded unit, and id 0 never matches. The command is kept
        // even after injecting and goes once the craft carries something.
        if (autoMoveArrived(c, command) && c.MayInject() && id != 0 && craft.abductTargetId == id)
            c.Inject(kActPickUp);
        craft.autoMoving = 1;
        return EStep::kKeep;
    }
    case kCmdAutoMovePickUpStructure:
        if (craft.IsCarrying())
            return EStep::kRemove;
        // Unlike the unit pick-up, no target id is compared here, so arrival and a free injection
        // slot are enough.
        if (autoMoveArrived(c, command) && c.MayInject())
            c.Inject(kActPickUp);
        craft.autoMoving = 1;
        return EStep::kKeep;
    case kCmdAutoMoveDrop:
        if (!craft.IsCarrying())
            return EStep::kRemove;
        if (autoMoveArrived(c, command)) {
            // Written on each tick the craft is within the radius, so the value is on the head
            // unit before the trigger action goes out, even when the injection has to wait a tick.
            if (craft.carriedHead != nullptr)
                craft.carriedHead->carryValue = command.value2;
            if (c.MayInject()) {
                c.Inject(kActTriggerAction);
                // This move ends with the injection itself, not with the drop, so one command
                // triggers one action.
                return EStep::kRemove;
            }
        }
        craft.autoMoving = 1;
        return EStep::kKeep;
    default:   // kCmdAutoMoveExact
        // The exact move leaves `autoMoving` at the 0 that ExecuteCommands set before the loop.
        return autoMoveArrived(c, command) ? EStep::kRemove : EStep::kKeep;
    }
}

}  // namespace

// A single call only sets P_Loc and starts a window; a second call within 60 ticks also flips the
// pin symbol. After a call at frame 100, one at frame 160 flips it and one at 161 does not. Each
// call restarts the window, so a third quick call flips the pin back.
void CPlayer::LocationPin() {
    const int frame = currentFrame();
    const std::string pinSymbol = indexedName("P_LocPin%d", index);
    if (locPinSet && frame <= lastLocPinFrame + kLocPinWindowTicks) {
        if (symIsTrue(pinSymbol.c_str())) {
            symSet(pinSymbol.c_str(), "0");
        } else {
            symSet(pinSymbol.c_str(), "1");
            const int key = kLocPinPropKey + index;
            // The old marker goes first because the new one takes the same key.
            removePropsById(key);
            if (craft != nullptr) {
                Vec3 at = craft->Position();
                float ground = at.z;
                // Without support below, `ground` is not used and the marker stays at the craft's
                // own height.
                if (probeSupportSeg(at, &ground))
                    at.z = ground;
                std::string color;
                TeamColor(color);
                CPropDesc marker;
                marker.transform = matTranslation(at);
                marker.modelName = "effects/LocationMarker.amf";
                marker.materialNames.push_back("mat_Booster" + color);
                marker.anims.push_back({"effects/LocationMarkerSpin.aaf", 1.0f, 0});
                marker.lifespan = kLocPinLifespan;
                marker.id = key;
                marker.drawFlags = kLocPinPropFlags;
                spawnPropFromDesc(marker);
            }
        }
    }
    symSetIndexed("P_Loc%d", index, "1");
    lastLocPinFrame = frame;
    // Makes the stored frame valid; until it is set, a first call cannot pass for the second of a
    // pair.
    locPinSet = true;
}

// Marks the player's name with a star, hands the player to the AI and then damages the hull.
// "Alpha" becomes "Alpha*", and a missing name becomes "*".
void CPlayer::OnDropped() {
    const std::string nameSymbol = indexedName("P_Name%d", index);
    const char* current = symGetPtr(nameSymbol.c_str());
    const std::string name = std::string(current != nullptr ? current : "") + "*";
    symSet(nameSymbol.c_str(), name.c_str());
    SwitchToAI(true);
    // Written again so that the starred name stands whatever the switch to the AI did to the
    // symbol.
    symSet(nameSymbol.c_str(), name.c_str());
    ApplyHullDamage(kDroppedCraftDamage);
}

bool CPlayer::StartBuildFromCommand(uint32_t arg) {
    // The argument packs three numbers: the unit type in the low 16 bits and two byte values above
    // it. 0x02010005 gives type 5, then 1, then 2. An unknown type starts nothing.
    const int unitType = static_cast<int>(arg & 0xFFFFu);
    if (unitTypeByIndex(unitType) == nullptr)
        return false;
    return StartBuild(unitType, static_cast<int>((arg >> 16) & 0xFFu), static_cast<int>((arg >> 24) & 0xFFu));
}

// Runs the due order-level commands of one queue in order; control events are stepped over and
// stay for ProcessInputEvents. The sequence matters: dead or energy-less handling first, then the
// queue cut, then the commands, and last the injection flag for the next call.
void CPlayer::ExecuteCommands(float, CPlayerCommandQueue& queue, CVarnTitan* target) {
    CPlayerInput scratch;
    const bool inputCraft = target == nullptr || target == GetActiveCraft();
    const bool second = &queue == &commandQueue2;
    // A craft without its own control block, or no craft at all, falls back to the player's block
    // for this queue: entry 1 for the second queue, else entry 0.
    CCraftControl& ctl = target != nullptr && target->control != nullptr ? *target->control : control[second ? 1 : 0];
    SExecContext c{*this, target, ctl, inputCraft ? input : scratch};
    ctl.autoMoveVector = {0.0f, 0.0f, 0.0f};

    // Automatic actions of a dead or empty craft.
    if (dead) {
        // Drops only commands that are due and not marked to survive elimination; later ones stay
        // and are judged when they fall due. The index advances only when nothing was removed,
        // since the next entry has moved into the free place.
        for (int i = 0; i < queue.Count();) {
            const CPlayerCommand& command = queue.At(i);
            if (command.IsDue() && !command.KeptWhenEliminated())
                queue.RemoveAt(i);
            else
                ++i;
        }
    } else if (ctl.energy <= 0.0f && target != nullptr) {
        // These injections come before the queue runs and use up the tick's automatic action, so a
        // move that arrives in the same call has to wait with its own.
        if (target->IsCarrying()) {
            if (ctl.autoInjected == 0)
                c.Inject(kActPickUp);
        } else if (MustLandWithoutEnergy(target) && ctl.autoInjected == 0) {
            c.Inject(kActTransformAndCommand);
        }
    }

    queue.ApplyQueueCut();
    // Cleared on each call and set again by a move that is still under way; otherwise the flag
    // would outlast the last move.
    if (target != nullptr)
        target->autoMoving = 0;

    for (int i = 0; i < queue.Count();) {
        // A copy, because the entry can leave the queue while its command is still being handled.
        const CPlayerCommand command = queue.At(i);
        if (command.IsInputEvent() || !command.IsDue()) {
            ++i;
            continue;
        }
        EStep step = EStep::kRemove;
        switch (command.type) {
        case kCmdAutoMove:
        case kCmdAutoMovePickUpUnit:
        case kCmdAutoMovePickUpStructure:
        case kCmdAutoMoveDrop:
        case kCmdAutoMoveExact:
            step = runAutoMove(c, command);
            break;
        case kCmdAddWaypoint:
            if (target != nullptr && target->carriedHead != nullptr) {
                CUnit* unit = target->carriedHead;
                // A nonzero argument starts a new path, zero extends the present one. Setting
                // `patrolDrawing` afterwards makes a later AddPatrolPoint append to this path
                // instead of clearing it.
                if (command.arg != 0)
                    unit->ClearWaypoints();
                unit->AddWaypoint(command.pos);
                patrolDrawing = true;
            }
            break;
        case kCmdLinkUnit:
            if (target != nullptr && target->carriedHead != nullptr) {
                CUnit* partner = unitById(static_cast<uint16_t>(command.objectId));
                // A unit cannot be linked to itself, and an id that names no unit leaves the
                // present order alone.
                if (partner != nullptr && partner != target->carriedHead) {
                    target->carriedHead->SetOrder(kOrderLinkUnit);
                    target->carriedHead->linkTarget = partner;
                }
            }
            break;
        case kCmdBuild:
            StartBuildFromCommand(command.arg);
            break;
        case kCmdCancelLastBuild:
            CancelLastBuild();
            break;
        case kCmdCancelAllBuilds:
            CancelAllBuilds();
            break;
        case kCmdGiveOrder:
            if (target != nullptr) {
                // Walks the whole carried chain through the link index of this craft. Units of
                // another team are passed over, but the walk goes on behind them.
                const int link = target->CarryLink();
                for (CUnit* unit = target->carriedHead; unit != nullptr; unit = unit->carryNext[link]) {
                    if (unit->alliedTeamID == team)
                        unit->SetOrder(static_cast<int>(command.arg));
                }
            }
            break;
        case kCmdSpendAbilityPoint:
            LevelAbility(command.arg);
            break;
        case kCmdLocationCallout:
            LocationPin();
            break;
        case kCmdTaunt:
            if (target != nullptr)
                target->PlayTaunt(static_cast<int>(command.arg));
            break;
        case kCmdLaggingOn:
        case kCmdLaggingOff:
            // The lag state is kept only for players that are not local to this client.
            if (!IsLocal())
                remoteState = command.type == kCmdLaggingOn;
            break;
        case kCmdPlayerDropped:
            // Removed here and followed by `continue`, because the shared removal below would then
            // take the command that moved into this place.
            queue.RemoveAt(i);
            OnDropped();
            continue;
        case kCmdConcede:
            concede(fortressOfTeam(team));
            break;
        case kCmdFastRespawn:
            BuyRespawnSecond();
            break;
        default:   // 0 left behind by a cut, 1-9 and 51: nothing here
            break;
        }
        // Only the automatic moves can ask to be kept; the other commands run once, whether or not
        // they had any effect.
        if (step == EStep::kRemove)
            queue.RemoveAt(i);
        else
            ++i;
    }

    ctl.autoInjected = c.injected ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Control events and the craft's drive

void CPlayer::RunInputEvent(const CPlayerCommand& command, CVarnTitan& target, CCraftControl& ctl) {
    // Stick and button events mostly just store state in the control block. ProcessInputEvents
    // acts on it after the whole queue has run, so the last event of a kind in a tick decides.
    switch (command.type) {
    case kCmdMoveStick:
        ctl.moveActive = 1;
        ctl.moveStickX = static_cast<float>(command.stickX) * kStickUnit;
        ctl.moveStickY = static_cast<float>(command.stickY) * kStickUnit;
        break;
    case kCmdMoveStickRelease:
        ctl.moveActive = 0;
        ctl.moveStickX = 0.0f;
        ctl.moveStickY = 0.0f;
        break;
    case kCmdAimStick:
        ctl.aimActive = 1;
        ctl.aimStickX = static_cast<float>(command.stickX) * kStickUnit;
        ctl.aimStickY = static_cast<float>(command.stickY) * kStickUnit;
        break;
    case kCmdAimStickRelease:
        ctl.aimActive = 0;
        ctl.aimStickX = 0.0f;
        ctl.aimStickY = 0.0f;
        break;
    case kCmdTransform:
        // A walking craft may change form whenever it is not already doing so; a flying one must
        // also be empty and have no transform lock.
        if (!target.transforming && (!target.flying || (!target.IsCarrying() && ctl.transformLock == 0)))
            Transform(&target, false);
        break;
    case kCmdDropAt:
        // Both sides are squared: an offset of 12 and 10 gives 244 and drops, 12 and 11 gives 265
        // and does nothing.
        if (target.flying && target.IsCarrying() && vec3GroundDistSq(target.Position(), command.pos) < kDropReachSq)
            DropCarriedUnit(&target, &command.pos, nullptr);
        break;
    case kCmdDropOnPad: {
        CPad* pad = padById(static_cast<uint16_t>(command.objectId));
        if (!target.flying || !target.IsCarrying() || pad == nullptr)
            break;
        // For the second craft the pad is only queried, so there is no latch to undo when the drop
        // fails.
        const bool queryOnly = ctl.isSecondCraft != 0;
        Vec3 point = pad->Position();
        // Latching comes before the reach test, so a craft that turns out to be too far away has
        // to release the pad again below.
        const bool latched = pad->Latch(target.carriedHead, point, team, queryOnly);
        if (vec3GroundDistSq(target.Position(), point) < kDropReachSq) {
            // On an outpost pad the unit stands as the pad does.
            if (pad->mPadKind == kPadKindOutpost) {
                // Takes the pad's orientation and replaces only the translation, held in elements
                // 12 to 14, with the drop point.
                Matrix4 transform = pad->worldMatrix;
                transform.m[12] = point.x;
                transform.m[13] = point.y;
                transform.m[14] = point.z;
                DropCarriedUnit(&target, &point, &transform);
            } else {
                DropCarriedUnit(&target, &point, nullptr);
            }
        } else if (latched && !queryOnly) {
            pad->Unlatch(false);
        }
        break;
    }
    case kCmdPickUpUnit: {
        CUnit* unit = unitById(static_cast<uint16_t>(command.objectId));
        if (target.flying && unit != nullptr && !target.IsCarryFull(target.UnitWeight(unit)))
            TryPickUp(&target, unit, true);
        break;
    }
    case kCmdPatrolWaypoint:
        AddPatrolPoint(&target);
        break;
    case kCmdTakeFinishedUnit:
        DeliverBuild(&target);
        break;
    case kCmdFireOn:
        ctl.fireHeld = 1;
        break;
    case kCmdFireOff:
        ctl.fireHeld = 0;
        break;
    case kCmdAbilityOn:
        target.SetAbilityActive(true);
        break;
    case kCmdAbilityOff:
        target.SetAbilityActive(false);
        break;
    case kCmdAbilityTrigger:
        target.activatedTrigger = 1;
        break;
    case kCmdRecycleOn:
        ctl.recycling = 1;
        target.SetRecycleEvent(true);
        break;
    case kCmdRecycleOff:
        ctl.recycling = 0;
        target.SetRecycleEvent(false);
        break;
    case kCmdSelfDestructOn:
        ctl.selfDestructArmed = 1;
        target.SetSelfDestructEvent(true);
        break;
    case kCmdSelfDestructOff:
        ctl.selfDestructArmed = 0;
        target.SetSelfDestructEvent(false);
        break;
    case kCmdAutoAttackOn:
        ctl.lockOnAim = 1;
        ctl.lockHold = 0;
        break;
    case kCmdAutoAttackOff:
        ctl.lockOnAim = 0;
        ctl.lockHold = 0;
        target.lockTargetId = 0;
        break;
    case kCmdCargoOpOn:
        ctl.specialHeld = 1;
        ctl.specialHeldNext = 0;
        break;
    case kCmdCargoOpOff:
        ctl.specialHeld = 0;
        ctl.specialHeldNext = 0;
        break;
    case kCmdHoverTarget:
        ctl.eventValue = command.objectId;
        break;
    default:
        break;
    }
}

// Consumes the ready control events, then drives the craft from the resulting state: aim,
// steering, fire, change of form and abduction. Returns true when the queue held no ready command;
// an order-level command counts as activity although it is left in place.
bool CPlayer::ProcessInputEvents(float dt, CPlayerCommandQueue& queue, CVarnTitan* target) {
    // A computer player's events run on the tick they are queued.
    const auto ready = [this](const CPlayerCommand& command) { return computerPlayer || command.IsDue(); };
    if (dead) {
        // Only ready control events are thrown away; order-level commands are left for
        // ExecuteCommands to judge.
        for (int i = 0; i < queue.Count();) {
            const CPlayerCommand& command = queue.At(i);
            if (command.IsInputEvent() && ready(command))
                queue.RemoveAt(i);
            else
                ++i;
        }
    }

    // There is no fallback to the player's own block here: without a craft or its control block
    // the events are consumed without effect and nothing is driven.
    CCraftControl* ctl = target != nullptr ? target->control : nullptr;
    if (ctl != nullptr)
        ctl->fireCooldown -= dt;

    bool idle = true;
    for (int i = 0; i < queue.Count();) {
        const CPlayerCommand command = queue.At(i);
        if (!ready(command)) {
            ++i;
            continue;
        }
        idle = false;
        if (!command.IsInputEvent()) {
            ++i;
            continue;
        }
        // Removed before it runs, which is why the loop works on a copy. The index stays, as the
        // next command now has this place.
        queue.RemoveAt(i);
        if (target != nullptr && ctl != nullptr)
            RunInputEvent(command, *target, *ctl);
    }
    if (target == nullptr || ctl == nullptr)
        return idle;

    // Aim: the lock-on aim or the hovered target may replace the stick.
    uint8_t aimActive = ctl->aimActive;
    // Local copies, so a replaced aim counts for this tick only and the stored stick survives
    // until the next stick event.
    float aimX = ctl->aimStickX;
    float aimY = ctl->aimStickY;
    if (ctl->lockOnAim != 0)
        target->LockOnAim(aimActive, aimX, aimY);
    else
        target->AimFromTarget(aimActive, aimX, aimY);

    // Steering.
    const auto turnUpperBody = [&]() {
        // Captures the aim by reference and so uses the replaced values. A level camera yaw turns
        // the aim with the camera; with a yaw of 0 the rotation is skipped.
        Vec3 aim = {aimX, aimY, 0.0f};
        if (levelCameraYaw(index) != 0.0f)
            aim = vec3TransformVector(aim, levelCameraRotation(index));
        target->AimUpperBody(aim);
    };
    // With both sticks active the craft is steered twice, movement first and aim second. The last
    // flag is set only for a movement call that an aim call follows.
    if (ctl->moveActive != 0 && aimActive != 0) {
        SteerCraft(target, ctl->moveStickX, ctl->moveStickY, false, true);
        SteerCraft(target, aimX, aimY, true, false);
        turnUpperBody();
    } else if (ctl->moveActive != 0) {
        SteerCraft(target, ctl->moveStickX, ctl->moveStickY, false, false);
    } else if (aimActive != 0) {
        SteerCraft(target, aimX, aimY, true, false);
        turnUpperBody();
    } else {
        SteerIdle(target);
    }

    // The walking form's fire animation.
    if (!target->flying) {
        // The previous state is updated only in walking form. A button pressed in flight still
        // differs when the craft next walks, so the firing animation starts then.
        if (ctl->fireHeld != ctl->fireHeldPrev) {
            target->SetGroundFiring(ctl->fireHeld != 0);
            ctl->fireHeldPrev = ctl->fireHeld;
        } else if (ctl->fireHeld != 0) {
            target->UpdateGroundFiring();
        }
    }

    // Fire, held for 0.15 s after the button is let go.
    if (ctl->fireHeld != 0) {
        ctl->fireHoldTime = kFireHoldSeconds;
        if (ctl->fireCooldown <= 0.0f)
            FireWeapons(target, dt);
        // Called on each tick the button is held, whatever the cooldown that gates the weapons
        // above.
        FireGuardians(target, dt);
    } else {
        // With a dt of 0.04 the 0.15 s run down through 0.11, 0.07 and 0.03, and fire is released
        // on the fourth tick. Clamping at zero keeps the timer from sinking further while
        // ReleaseFire repeats on later ticks.
        ctl->fireHoldTime -= dt;
        if (ctl->fireHoldTime <= 0.0f) {
            ctl->fireHoldTime = 0.0f;
            ReleaseFire(target);
        }
    }

    if (target->MustTransformToAir())
        Transform(target, false);
    // Cleared after the test on each driven tick, so a request does not carry over to the next
    // one.
    target->forceAirForm = 0;

    // Tested after the possible change of form. Only a flying craft with room left goes on
    // abducting; otherwise the event is switched off.
    if (!target->flying || target->IsCarryFull(0.0f))
        target->SetAbductEvent(false);
    else
        target->AbductTick(dt);
    return idle;
}

// ---------------------------------------------------------------------------
// Craft services of the command execution

bool CPlayer::AddPatrolPoint(CVarnTitan* target) {
    // Works for the primary craft only, so the same event from a second craft's queue adds
    // nothing. The craft must carry a unit whose order is to patrol an area.
    if (target == nullptr || target != craft.Get() || target->carriedHead == nullptr)
        return false;
    CUnit* unit = target->carriedHead;
    if (unit->order != kOrderPatrolArea)
        return false;
    Vec3 point = {0.0f, 0.0f, 0.0f};
    CPad* pad = nullptr;
    // A waypoint needs a valid drop point on open ground; a point that belongs to a pad is
    // refused.
    if (!target->DropPoint(point, pad) || pad != nullptr)
        return false;
    // The first point of a drawing replaces the unit's old path and the following ones extend it.
    if (!patrolDrawing)
        unit->ClearWaypoints();
    unit->AddWaypoint(point);
    patrolDrawing = true;
    return true;
}
