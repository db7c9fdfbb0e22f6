// Mouse steering and the drop ring (mouseSteering.h).

#include "game/frontend/mouseSteering.h"

#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuMouse.h"
#include "game/online/netClient.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/player/player.h"
#include "game/player/playerInput.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"

namespace {

constexpr uint32_t kLeftButton    = 1u << 0;
constexpr uint32_t kMiddleButton  = 1u << 1;
constexpr uint32_t kRightButton   = 1u << 2;

// This stays just under 32767, so a unit direction scaled by it still fits the stick's signed 16
// bits.
constexpr float    kSteerFull     = 32700.0f;   // the aim stick while steering
constexpr float    kGroundAim     = 19000.0f;   // walking, the left button up
constexpr float    kAirSpecialAim = 11700.0f;   // flying, the right button held
constexpr float    kBelowGround   = -2.0f;      // a ground point this low is taken from the sample maps
constexpr float    kRingScale     = 3.5f;
constexpr float    kRingLift      = 0.4f;
constexpr float    kRingDropLife  = 2.0f;       // the ring stays this long after a drop
constexpr float    kRingDrag      = 0.95f;      // the ring's direction keeps this much of itself per tick
constexpr float    kDegreesPerRadian = 57.2957763671875f;
constexpr char     kRingModel[]   = "square1m.amf";
constexpr char     kRingMaterial[] = "mat_SelectRingDrop";

// One instance lives behind steering(). hoverFrames holds one entry per object id, so an id must
// be below kObjectIdTableSize before it is used as an index.
struct SSteering {
    SMouseSteerState      state;
    bool                  dropRing = true;
    std::vector<uint32_t> hoverFrames = std::vector<uint32_t>(kObjectIdTableSize, 0u);
};

SSteering& steering() {
    static SSteering s;
    return s;
}

// changed is the current button mask XOR the mask of the previous call. Going from left only (1)
// to right only (4) gives 5: the left button counts as released, the right one as pressed. Active
// is also true on the tick of the release, so a branch guarded by it runs once more after the
// button goes up.
struct SButtons {
    uint32_t held    = 0;
    uint32_t changed = 0;
    bool Held(uint32_t b) const     { return (held & b) != 0; }
    bool Pressed(uint32_t b) const  { return (held & changed & b) != 0; }
    bool Released(uint32_t b) const { return (~held & changed & b) != 0; }
    bool Active(uint32_t b) const   { return ((held | changed) & b) != 0; }
};

bool isComputer(const CPlayer& player) {
    return player.computerPlayer || player.aiController != nullptr;
}

// A null object gives -1, so callers can compare kinds without a null check of their own.
int kindOf(CPhysObj* object) {
    return object != nullptr ? object->GetKind() : -1;
}

// A direction toward the target in the slot's level camera frame.
Vec3 cameraTurned(Vec3 direction, int slot) {
    return vec3TransformVector(direction, levelCameraInverseRotation(slot));
}

// Only x and y reach the stick, with fractions cut off toward zero. The direction must already be
// in the camera frame and no longer than 1, or the product can leave the int16_t range.
void setAim(CPlayerInput& input, const Vec3& direction, float length) {
    input.SetAimStick(static_cast<int16_t>(direction.x * length), static_cast<int16_t>(direction.y * length));
}

void submitAt(CPlayer& player, uint32_t type, const Vec3& at, float value, float value2, uint16_t objectId) {
    CPlayerCommand command;
    command.InitAtValue(type, at, value);
    command.value2 = value2;
    command.objectId = static_cast<int16_t>(objectId);
    player.SubmitCommand(command);
}

void submitCancel(CPlayer& player) {
    CPlayerCommand command;
    command.Init(kCmdCancelAutoMove);
    player.SubmitCommand(command);
}

// The drop ring's lifespan and the drop's strength at ground distance r.
float ringLifespan(float r) {
    // The curve is continuous at 1 and 5 and jumps only at 0.2. For r = 3 it gives (3 - 1) x 0.125
    // + 0.5 = 0.75.
    if (r >= 5.0f) return 1.0f;
    if (r < 0.2f) return 0.0f;
    if (r < 1.0f) return 0.5f;
    return (r - 1.0f) * 0.25f * 0.5f + 0.5f;
}

// Between 0.7 and 4 the strength climbs from 0.4 to 1: r = 2.35 gives 1.65 / 3.3 x 0.6 + 0.4 =
// 0.7.
float dropStrength(float r) {
    if (r >= 4.0f) return 1.0f;
    if (r < 0.2f) return 0.0f;
    if (r < 0.7f) return 0.4f;
    return (r - 0.7f) / 3.3f * 0.6f + 0.4f;
}

void showRing(const CPlayer& player, const Vec3& at, float angle, float lifespan) {
    std::string colour;
    player.TeamColor(colour);
    // The angle arrives in radians, while the rotation is built from degrees.
    Matrix4 transform = matRotationZ(angle * kDegreesPerRadian);
    for (int row = 0; row < 3; ++row)
        matSetRow(transform, row, matRow(transform, row) * kRingScale);
    // The position is set after the scaling, which touches only the three axis rows, so it is not
    // enlarged with them.
    matSetTranslation(transform, at + Vec3{0.0f, 0.0f, kRingLift});
    ++steering().state.ringsShown;
    spawnProp(kRingModel, kRingMaterial + colour, transform, lifespan);
}

// The right button while flying with nothing of the above in the way.
void rightButtonFlying(CPlayer& player, CVarnTitan& craft, CPlayerInput& input, const SButtons& b,
                       const Vec3& target, CPhysObj* object, float r) {
    SSelectionRingState& pointer = selectionRingState();
    float lifespan = ringLifespan(r);
    // Tested before the carrying case, so with the pointer on the own craft no ring is shown and
    // nothing is dropped or fetched, even while the button is still held.
    if (object == &craft) {
        if (b.Released(kRightButton))
            input.InjectTransformAndCommand();
        return;
    }
    const bool carrying = craft.IsCarrying();
    if (carrying && steering().dropRing) {
        // The ring is spawned anew on each tick the button is active, so one frame of life is
        // enough while dragging. A drop below swaps in the longer life.
        lifespan = kPropOneFrame;
        const int kind = kindOf(object);
        // Hides the ring for every kind from kOutpostKind to kUnitKind inclusive, so the numeric
        // order of the kind constants matters here.
        bool shown = kind < kOutpostKind || kind > kUnitKind;
        if (b.Pressed(kRightButton)) {
            // The direction from craft to pointer gives a plain click without a drag its angle.
            // Storing the target also makes the move test below fail on this tick.
            pointer.ringStart = target;
            pointer.ringDirection = target - craft.Position();
            pointer.ringAngle = vec3Heading(pointer.ringDirection);
        }
        // A drag adds the pointer's move to the direction. With direction (4, 0, 0) and a move of
        // (0, 1, 0) the angle is taken from (4, 1, 0), which is then kept as (3.8, 0.95, 0). The
        // shrinking leaves the heading alone but lets later moves turn the ring more easily; a
        // resting pointer changes nothing.
        if (target.x != pointer.ringStart.x || target.y != pointer.ringStart.y || target.z != pointer.ringStart.z) {
            pointer.ringDirection = pointer.ringDirection + (target - pointer.ringStart);
            pointer.ringAngle = vec3Heading(pointer.ringDirection);
            pointer.ringDirection = pointer.ringDirection * kRingDrag;
        }
        if (b.Released(kRightButton)) {
            // CommandAtPoint stands first so that it is called on the release even with
            // right-click orders off. When it returns true the ring is hidden and no drop is
            // submitted.
            if (player.CommandAtPoint(target, object) || !matchToggles.rightClickOrders) {
                shown = false;
            } else {
                submitAt(player, kCmdAutoMoveDrop, target, dropStrength(r), pointer.ringAngle, 0);
                lifespan = kRingDropLife;
            }
        }
        if (shown)
            showRing(player, target, pointer.ringAngle, lifespan);
        // Kept for the next tick, so that its difference holds only the move made since this one.
        pointer.ringStart = target;
        return;
    }
    // A carrying craft gets here only with the drop ring off. Past this test object is non-null
    // and of the player's team, which the fetch orders below rely on.
    if (carrying || object == nullptr || object->GetAlliedTeam() != player.team)
        return;
    const int kind = kindOf(object);
    if (kind == kUnitKind) {
        if (b.Released(kRightButton) && matchToggles.rightClickOrders)
            submitAt(player, kCmdAutoMovePickUpUnit, object->Position(), lifespan, 0.0f, object->objectId);
        // Stamped on each tick the button is active, not just on release, and also when
        // right-click orders are off.
        markUnitOrderHovered(*static_cast<CUnit*>(object), stepCounter);
    } else if (kind == kOutpostKind || kind == kFortressKind) {
        if (b.Released(kRightButton) && matchToggles.rightClickOrders)
            submitAt(player, kCmdAutoMovePickUpStructure, object->Position(), lifespan, 0.0f, 0);
    }
}

}  // namespace

void mouseSteerAndDropRing(CPlayer& player, CPlayerInput& input) {
    // The pointer's buttons are the local player's alone: every other human
    // of the match passes through here too (in slot order, before or after
    // the local one) and must leave the button edges to it.
    if (!inputUsingMouseKeyboard() || player.index != netLocalPlayerIndex() || isComputer(player))
        return;
    SMouseSteerState& st = steering().state;
    SButtons b;
    // The edges are taken and stored before the returns below. A button pressed during a menu drag
    // is therefore already old when the drag ends and does not count as a fresh press.
    b.held = mouseButtonsHeld();
    b.changed = b.held ^ st.buttons;
    st.buttons = b.held;
    st.pointerMoved = false;

    SSelectionRingState& pointer = selectionRingState();
    if (!(pointer.overGround || pointer.secondValid) || gameUi().dragItem != nullptr)
        return;
    CVarnTitan* craft = player.GetActiveCraft();
    if (player.dead) {
        st.steering = false;
        return;
    }
    if (craft == nullptr)
        return;
    CPhysObj* object = pointer.pointerObject != nullptr && !pointer.pointerObject->IsDead() ? pointer.pointerObject
                                                                                              : nullptr;
    Vec3 target = pointer.overGround ? pointer.groundPoint : pointer.secondPoint;
    const Vec3 at = craft->Position();

    if (craft->flying == 0) {
        // Walking: pointer steering cancels a move to a point the craft makes
        // on its own, as in the air. The craft keeps no separate walking
        // state to test here, and cancelling every frame while it stands
        // would flood the lockstep with commands.
        if (craft->autoMoving != 0) {
            submitCancel(player);
            st.steering = false;
        }
        if (target.z < kBelowGround && pointer.secondValid)
            target = pointer.secondPoint;
        Vec3 d = target - at;
        d.z = 0.0f;
        // Height is left out of the distance. A craft closer than the limit keeps its aim, which
        // also keeps a near-zero vector out of the normalization.
        if (vec3Length(d) > player.def.GndMinTrackingDistance) {
            vec3Normalize(d);
            d = cameraTurned(d, player.index);
            if ((input.flags & kInputFlagAimFromKeys) == 0)
                setAim(input, d, b.Held(kLeftButton) ? kSteerFull : kGroundAim);
        }
        if (b.Held(kRightButton)) {
            // Only the tick of the press can transform the craft. If the button stays down, the
            // following ticks take the other branch.
            if (b.Pressed(kRightButton) && object == craft)
                input.InjectTransformAndCommand();
            else
                input.InjectSecondaryAttack();
        }
        if (b.Held(kMiddleButton))
            input.InjectSpecialAbilityTrigger();
    } else {
        // The aim in the air prefers the second pick point, while the ring and the orders further
        // down keep using target.
        const Vec3 airTarget = pointer.secondValid ? pointer.secondPoint : target;
        // Steering outlives the release by one tick: Active is still true then, so the aim is set
        // once more, and the next call clears the flag here.
        if (!b.Active(kLeftButton))
            st.steering = false;
        if ((st.steering || input.AnyMoveOrBuildHeld()) && craft->autoMoving != 0)
            submitCancel(player);
        Vec3 toAir = airTarget - at;
        const float airDistance = vec3Length(toAir);
        vec3Normalize(toAir);
        toAir = cameraTurned(toAir, player.index);
        if (st.steering) {
            if (airDistance > player.def.AirMinTrackingDistance)
                setAim(input, toAir, kSteerFull);
            st.pointerMoved = true;
        }
        // This aim is set after the steering aim, so with both buttons down the 11700 length is
        // the last one given to the stick.
        if (b.Active(kRightButton) && !(steering().dropRing && craft->IsCarrying())) {
            input.InjectSecondaryAttack();
            if (airDistance > player.def.AirMinTrackingDistance)
                setAim(input, toAir, kAirSpecialAim);
        }
        if (b.Held(kMiddleButton))
            input.InjectSpecialAbilityTrigger();
        if (input.AnyMoveOrBuildHeld()) {
            if (b.Held(kLeftButton))
                st.steering = true;
        } else {
            const float r = mSqrt(vec3GroundDistSq(target, at));
            // Only a fresh press starts steering, and the aim follows from the next tick on. A
            // left button already held from before, for example while walking, leaves it off.
            if (!st.pointerMoved && b.Active(kLeftButton))
                st.steering = b.Pressed(kLeftButton);
            if (b.Active(kRightButton))
                rightButtonFlying(player, *craft, input, b, target, object, r);
        }
    }

    const int kind = kindOf(object);
    const uint16_t hovered = kind == kUnitKind || kind == kCraftKind ? object->objectId : 0;
    // Sending only on a change keeps a resting pointer from submitting a command every tick. The
    // returns above skip this step, so the last id stands until the pointer is usable again.
    if (hovered != st.lastHovered) {
        CPlayerCommand command;
        command.Init(kCmdHoverTarget);
        command.objectId = static_cast<int16_t>(hovered);
        player.SubmitCommand(command);
        st.lastHovered = hovered;
    }
}

void setMouseDropRingEnabled(bool on) { steering().dropRing = on; }
bool mouseDropRingEnabled()           { return steering().dropRing; }

void markUnitOrderHovered(const CUnit& unit, uint32_t frame) {
    if (unit.objectId < kObjectIdTableSize)
        steering().hoverFrames[unit.objectId] = frame;
}

uint32_t unitOrderHoverFrame(const CUnit& unit) {
    return unit.objectId < kObjectIdTableSize ? steering().hoverFrames[unit.objectId] : 0u;
}

const SMouseSteerState& mouseSteerState() { return steering().state; }

void mouseSteerResetForTest() {
    // Besides the steering state this clears all hover stamps and switches the drop ring option
    // back on.
    steering() = SSteering();
    selectionRingState() = SSelectionRingState();
}
