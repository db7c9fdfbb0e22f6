// The craft's body: the walking cycle and body facing, the aimed upper body
// and shoulders with aim assist, the head that looks at nearby units, the
// walking form's firing animation, and the aim-target routines of the input
// pass (varnTitan.h).
//
// Channels of the walking instance used here: 0 forward cycle, 1 backward
// cycle, 2 left cycle or turn in place, 3 right cycle, 4 action, 5 idle,
// 7 melee and charge-up, 8 firing. "To ramp a channel" is
// `CFloatRamp::RampTo` of its weight (nothing while the channel fades out).
//
// Walking schemes (`QuorvelAnimV`):
//   1  four cycles blended by the angle f between the movement and the aim:
//      up to 90 degrees to a side the forward cycle gives way to that side's
//      cycle; beyond it the side gives way to the backward cycle;
//   2  forward or backward cycle only, with hysteresis: the body turns its
//      back to the movement when |f| goes above 100 and faces it again
//      below 80. The body facing (`bodyFacing`) follows the movement; a
//      standing craft whose aim swings more than 60 degrees off its forward
//      turns in place by 90 (or 150 beyond 150) degrees.
//
// Everything here runs in the tick (the input pass, steering and the
// craft's update) and reads only lockstep state; the named turn events are
// fired by the shown craft only, and they change nothing.

#include <cstdint>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "game/match/gameValidation.h"
#include "game/player/craftControl.h"
#include "game/player/craftSupport.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"

namespace {

constexpr int   kFwdChannel        = 0;
constexpr int   kBackChannel       = 1;
constexpr int   kLeftChannel       = 2;
constexpr int   kRightChannel      = 3;
constexpr int   kIdleChannel       = 5;
constexpr int   kAttackChannel     = 7;
constexpr int   kFiringChannel     = 8;
constexpr int   kFourWayScheme     = 1;
constexpr int   kTurningScheme     = 2;

constexpr float kQuarterTurn       = 90.0f;
constexpr float kFourWayRamp       = 0.2f;
constexpr float kIdleFadeOut       = 0.1f;
constexpr float kStopRamp          = 0.06f;    // scheme 2: the cycles when the stick lets go
constexpr float kCycleStartRamp    = 0.09f;
constexpr float kCycleRamp         = 0.06f;
constexpr float kCycleStopWeight   = 0.05f;
constexpr float kTurnAwayAbove     = 100.0f;   // degrees: the body turns its back to the movement
constexpr float kTurnBackBelow     = 80.0f;    // and faces it again
constexpr float kActionFadeOut     = 0.2f;
constexpr float kFiringStopRamp    = 0.08f;
constexpr int   kFiringStopChannel = 3;
constexpr float kFiringOffRamp     = 0.1f;
constexpr float kFiringMovingThrottle = 0.1f;
constexpr float kMinAnimLength     = 0.01f;

// A cosine: 0.98 lets a target lie about 11.5 degrees to either side of the aim.
constexpr float kAimAssistDot      = 0.98f;
constexpr float kAimAssistRangeSq  = 529.0f;   // 23 units
constexpr float kRisingShare       = 0.05f;    // of a higher target's height in the direction test
constexpr float kStandingThrottle  = 0.03f;
constexpr float kStandingIdle      = 0.1f;
constexpr float kTurnInPlaceAbove  = 60.0f;
constexpr float kWideTurnAbove     = 150.0f;
constexpr float kTurnWeight        = 14.0f;
constexpr float kTurnWeightMelee   = 1.0f;
constexpr float kTurnRamp          = 0.1f;
constexpr float kTurnFadeOut       = 0.1f;
constexpr float kTurnEvent25       = 25.0f;
constexpr float kTurnEvent15       = 15.0f;
constexpr float kTurnEvent5        = 5.0f;

constexpr float kHeadLookRangeSq   = 625.0f;   // 25 units
constexpr float kHeadLookOwnFactor = 1.96f;    // own units count as 1.4 times as far
// Also a cosine: about 63 degrees to either side of the aim.
constexpr float kHeadLookDot       = 0.45f;
constexpr float kHeadLookSlew      = 0.2f;
constexpr uint32_t kPreviewLookTicks = 180;
// The preview craft's head looks around by this list, one entry every three
// seconds.
constexpr float kPreviewLooks[24] = {0.0f, 0.0f, 30.0f, 0.0f, 0.0f,  0.0f,  0.0f, 0.0f,  0.0f, -12.0f, -8.0f, 0.0f,
                                     0.0f, -30.0f, 0.0f, 0.0f, 0.0f, 12.0f, 9.0f, 0.0f, 0.0f,  0.0f,  -23.0f, 0.0f};

constexpr float kOwnFortressRangeSq = 56.25f;  // 7.5 units
constexpr float kAlliedOutpostRangeSq = 25.0f; // 5 units

const Vec3 kUp = {0.0f, 0.0f, 1.0f};

// a - b in degrees, into -180..180.
float degreesDelta(float a, float b) {
    return angleDelta(a, b, 180.0f);
}

// A channel the instance does not have is skipped. An empty channel is still ramped, unlike in
// rampPlaying below.
void rampChannel(CModelInstance& instance, int channel, float weight, float seconds) {
    if (AnimChannel* c = instance.Channel(channel))
        c->weight.RampTo(weight, seconds);
}

// Ramps a channel only when it holds an animation.
void rampPlaying(CModelInstance& instance, int channel, float weight, float seconds) {
    AnimChannel* c = instance.Channel(channel);
    if (c != nullptr && c->animation != nullptr)
        c->weight.RampTo(weight, seconds);
}

bool channelEmpty(const CModelInstance& instance, int channel) {
    return instance.GetChannelAnim(channel) == nullptr;
}

// An empty name in the craft's definition means it has no such animation. It gives null without a
// lookup, so callers must be ready for null.
CAnimation* animNamed(const std::string& name) {
    return name.empty() ? nullptr : getAnimation(name.c_str());
}

// The pose of a code-controlled node: a rotation times its bind matrix.
void poseTurned(CModelInstance& instance, ModelNode* node, const Matrix4& rotation) {
    // A missing bone leaves the pose alone, which lets callers pass a failed node lookup straight
    // in. The rotation is applied to the rest matrix and not to the current pose, so repeated
    // calls do not add up; callers keep the running angle themselves.
    if (node == nullptr)
        return;
    Matrix4 local;
    matMultiply(local, rotation, node->rest);
    instance.SetNodeTransform(node, local);
}

// The direction test of aim assist: the unit vector toward the target (its
// height counted only when it is higher, and then only a twentieth) meets
// the aim direction with at least `minDot`.
bool meetsAim(const Vec3& from, const Vec3& at, const Vec3& direction, float minDot) {
    // Example: a target 10 ahead and 10 higher becomes (10, 0.5) along and up. Its unit vector
    // meets a level aim with 0.999 and passes a limit of 0.98, where the true slope would give
    // 0.707 and fail. A lower target is treated as level.
    Vec3 toward = at - from;
    toward.z = toward.z > 0.0f ? toward.z * kRisingShare : 0.0f;
    vec3Normalize(toward);
    // The aim may come from a partly deflected stick: only its direction
    // counts.
    const Vec3 aim = vec3Normalized(direction);
    return vec3Dot(toward, aim) >= minDot;
}

// A unit the aim assist may pick: not killed, a guardian or carried, not a
// flag core, not mounted, and a mine only while it holds a unit.
bool aimableUnit(const CUnit& unit) {
    // The flags are tested as well as IsDead, because a living unit can still be out of play, for
    // instance while it is carried.
    if (unit.IsDead() || (unit.unitFlags & (kUnitUnavailableMask | kUnitFlagCore)) != 0)
        return false;
    if (unit.mountTime > 0.0f)
        return false;
    if ((unit.unitFlags & kUnitFlagMine) != 0 && unit.heldUnit.Get() == nullptr)
        return false;
    return true;
}

// A craft or unit alive for the aim routines.
bool liveAimObject(CVarnTitan* craft, CUnit* unit) {
    // The craft decides when both pointers are set, and two nulls count as not alive. The unit
    // test is looser than aimableUnit: a target that was already chosen is not dropped here for
    // being mounted or carried.
    if (craft != nullptr)
        return !craft->IsDead() && !craft->IsInactive();
    if (unit != nullptr)
        return !unit->IsDead() && (unit->unitFlags & kUnitFlagKilled) == 0;
    return false;
}

// The ground-plane direction from one point to another as an aim stick of
// the slot: turned back by the level camera, normalised.
void stickToward(const Vec3& from, const Vec3& to, int slot, float& x, float& y) {
    // Height is dropped before the turn so that a high target does not shorten the ground
    // direction. Because of the normalising, the distance to the target does not scale the stick
    // either.
    Vec3 d = to - from;
    d.z = 0.0f;
    d = vec3TransformVector(d, levelCameraInverseRotation(slot));
    vec3Normalize(d);
    x = d.x;
    y = d.y;
}

}  // namespace

// ---------------------------------------------------------------------------
// Queries

bool CVarnTitan::IsSwordActive() const {
    // Both tests are needed: the special must be running, and the ability of the craft's present
    // form must be the sword.
    return specialActive != 0 && FormAbility() == kAbilitySword;
}

bool CVarnTitan::IsMeleeAnimPlaying() const {
    const CAnimation* playing = groundInstance != nullptr ? groundInstance->GetChannelAnim(kAttackChannel) : nullptr;
    // This exit matters for the comparison below: a craft without one of the melee animations has
    // null in that slot, and an empty channel would otherwise match it and count as a melee.
    if (playing == nullptr)
        return false;
    return playing == anims[kAnimGndMelee] || playing == anims[kAnimGndMelee2] || playing == anims[kAnimGndMelee3];
}

bool CVarnTitan::IsChargeAnimPlaying() const {
    const CAnimation* playing = groundInstance != nullptr ? groundInstance->GetChannelAnim(kAttackChannel) : nullptr;
    if (playing == nullptr)
        return false;
    // Relies on the charge animations being numbered in one unbroken run from start to cancel; an
    // entry inserted between them counts as charging too.
    for (int i = kAnimChargeStart; i <= kAnimChargeCancel; ++i) {
        if (anims[i] == playing)
            return true;
    }
    return false;
}

// True when a living fortress of the craft's team lies closer than the given distance. The
// argument is a squared distance, measured on the ground plane, and a fortress at exactly that
// distance does not count.
bool CVarnTitan::IsNearOwnFortress(float distSq) const {
    if (owner == nullptr)
        return false;
    const Vec3 at = Position();
    for (int i = 0; i < fortressCount(); ++i) {
        const CFortress* fortress = fortressAt(i);
        if (fortress == nullptr || fortress->IsDead() || fortress->team != owner->team || !(fortress->hitPoints > 0.0f))
            continue;
        if (vec3GroundDistSq(at, fortress->Position()) < distSq)
            return true;
    }
    return false;
}

// Works like the fortress test, but asks the outpost whether it is allied with this player instead
// of comparing teams.
bool CVarnTitan::IsNearAlliedOutpost(float distSq) const {
    if (owner == nullptr)
        return false;
    const Vec3 at = Position();
    for (int i = 0; i < outpostCount(); ++i) {
        const COutpost* outpost = outpostAt(i);
        if (outpost == nullptr || outpost->IsDead() || !outpost->IsAlliedWith(owner->index))
            continue;
        if (vec3GroundDistSq(at, outpost->Position()) < distSq)
            return true;
    }
    return false;
}

bool CVarnTitan::IsNearOwnBase() const {
    return IsNearOwnFortress(kOwnFortressRangeSq) || IsNearAlliedOutpost(kAlliedOutpostRangeSq);
}

// ---------------------------------------------------------------------------
// Walking cycle

void CVarnTitan::MoveAnimation(float strength) {
    // Stored ahead of the early exits, so it is current even when no cycle is played: AimUpperBody
    // reads it to allow the standing turn, and firingAnimation to choose between the still and the
    // moving animation.
    throttle = strength;
    if (owner == nullptr || groundInstance == nullptr)
        return;
    const CVarnDef& def = owner->def;
    CModelInstance& instance = *groundInstance;

    // With the stick released, the turning scheme fades its two cycles out but leaves them on
    // their channels, so a quick restart finds them there and only has to raise the weight again.
    if (!(strength > 0.0f)) {
        if (def.QuorvelAnimV == kTurningScheme) {
            rampPlaying(instance, kFwdChannel, 0.0f, kStopRamp);
            rampPlaying(instance, kBackChannel, 0.0f, kStopRamp);
        }
        return;
    }
    if (flying)
        return;
    // Moving restarts the idle clock, which holds back both the idle animation (from 0.25 s in
    // UpdateAttachments) and the standing turn (above 0.1 s in AimUpperBody). It comes before the
    // transforming test, so a transforming craft resets it as well.
    idleTime = 0.0f;
    if (transforming)
        return;

    const bool sword = IsSwordActive();
    // Positive when the movement points to the left of the aim, negative when to the right, since
    // the signs below select those cycles.
    const float f = degreesDelta(vec3HeadingDegrees(moveDirection), vec3HeadingDegrees(facingDirection));

    if (def.QuorvelAnimV == kFourWayScheme) {
        const std::string* names[4] = {
            sword ? &def.GroundMoveCycleAnim_FwdSword : &def.GroundMoveCycleAnim_Fwd,
            sword ? &def.GroundMoveCycleAnim_BackSword : &def.GroundMoveCycleAnim_Back,
            sword ? &def.GroundMoveCycleAnim_LeftSword : &def.GroundMoveCycleAnim_Left,
            sword ? &def.GroundMoveCycleAnim_RightSword : &def.GroundMoveCycleAnim_Right,
        };
        // The four cycles start in the same pass, including those whose weight will be zero, so
        // one that is blended in later is already running. The names are looked at only for an
        // empty channel: a cycle that is already playing is not exchanged when the sword state
        // changes.
        for (int c = kFwdChannel; c <= kRightChannel; ++c) {
            if (channelEmpty(instance, c))
                instance.PlayAnim(animNamed(*names[c]), kPlayLooping, c);
        }
        float forward = 0.0f;
        float backward = 0.0f;
        float left = 0.0f;
        float right = 0.0f;
        // The two weights in use add up to 1. Example: f = 120 gives backward 30 / 90 = 0.33 and
        // left 0.67. At exactly 90 the third case applies with left 1 and forward 0, which meets
        // this case without a jump.
        if (f > kQuarterTurn) {
            backward = (f - kQuarterTurn) / kQuarterTurn;
            left = 1.0f - backward;
            bodyFacingForward = 0;
        } else if (f < -kQuarterTurn) {
            backward = (-f - kQuarterTurn) / kQuarterTurn;
            right = 1.0f - backward;
            bodyFacingForward = 0;
        } else if (f > 0.0f) {
            left = f / kQuarterTurn;
            forward = 1.0f - left;
            bodyFacingForward = 1;
        } else {
            right = -f / kQuarterTurn;
            forward = 1.0f - right;
            bodyFacingForward = 1;
        }
        rampChannel(instance, kFwdChannel, forward, kFourWayRamp);
        rampChannel(instance, kBackChannel, backward, kFourWayRamp);
        rampChannel(instance, kLeftChannel, left, kFourWayRamp);
        rampChannel(instance, kRightChannel, right, kFourWayRamp);
        rampChannel(instance, kIdleChannel, 0.0f, kIdleFadeOut);
        return;
    }
    // Any other scheme value plays no cycle, though the throttle and the idle clock have been
    // updated by now.
    if (def.QuorvelAnimV != kTurningScheme)
        return;

    // Between 80 and 100 degrees the previous choice stands, so a stick wavering around 90 does
    // not flip the body back and forth. Example: 95 reached from the front keeps the forward
    // cycle, while 95 reached from behind keeps the backward one. firingAnimation reads the same
    // flag.
    const float away = f < 0.0f ? -f : f;
    if (bodyFacingForward != 0 && away > kTurnAwayAbove)
        bodyFacingForward = 0;
    else if (bodyFacingForward == 0 && away < kTurnBackBelow)
        bodyFacingForward = 1;
    const bool facing = bodyFacingForward != 0;
    const int on = facing ? kFwdChannel : kBackChannel;
    const int off = facing ? kBackChannel : kFwdChannel;
    // The cycle and its sword variant are chosen only when the channel is empty. A new one begins
    // at weight 0 and rises, so it does not pop in at full strength; a craft without the cycle
    // simply leaves the channel empty.
    if (channelEmpty(instance, on)) {
        const std::string& name = facing ? (sword ? def.GroundMoveCycleAnim_FwdSword : def.GroundMoveCycleAnim_Fwd)
                                         : (sword ? def.GroundMoveCycleAnim_BackSword : def.GroundMoveCycleAnim_Back);
        CAnimation* cycle = animNamed(name);
        if (cycle != nullptr) {
            instance.PlayAnim(cycle, kPlayLooping, on);
            instance.Channel(on)->weight.Start(0.0f, 1.0f, kCycleStartRamp);
        }
    }
    rampChannel(instance, on, 1.0f, kCycleRamp);
    // The cycle no longer wanted is faded first and taken off its channel once its weight is under
    // 0.05, which takes repeated calls. Emptying the channel makes the next use start the cycle
    // afresh, with the variant that fits the sword state then.
    if (AnimChannel* other = instance.Channel(off); other != nullptr && other->animation != nullptr) {
        other->weight.RampTo(0.0f, kCycleRamp);
        if (other->weight.value < kCycleStopWeight)
            instance.StopChannel(off);
    }
    rampChannel(instance, kIdleChannel, 0.0f, kIdleFadeOut);
    // In this scheme the left channel holds the standing turn, which has to give way as soon as
    // the craft walks.
    rampChannel(instance, kLeftChannel, 0.0f, kIdleFadeOut);
    const float heading = vec3Heading(moveDirection);
    // With the backward cycle the body faces against the movement. Example: moving at heading 180
    // while aiming at 0 gives 180 + 180, so the body faces the aim and walks backward.
    bodyFacing = vec3FromHeading(facing ? heading : heading + kPi);
    rampPlaying(instance, kCraftActionChannel, 0.0f, kActionFadeOut);
    StopFiringAnimation();
}

// ---------------------------------------------------------------------------
// Upper body

void CVarnTitan::AimUpperBody(const Vec3& aim) {
    if (control != nullptr)
        control->viewDirection = aim;
    // Kept even for a craft without a model, because MoveAnimation measures the movement against
    // it. aimVector, which HeadLook uses, is set further down and only once the upper-body node
    // has been found.
    facingDirection = aim;
    if (owner == nullptr || groundInstance == nullptr)
        return;
    const CVarnDef& def = owner->def;
    CModelInstance& instance = *groundInstance;
    // The node is looked up once and kept. While it is missing, the lookup is repeated on each
    // call and the rest of the routine is skipped, the shoulders and the standing turn included.
    if (upperBodyAimNode == nullptr)
        upperBodyAimNode = instance.GetControlledNodeByHash(def.UpperBodyAimBone);
    if (upperBodyAimNode == nullptr)
        return;
    aimVector = aim;

    // Aim assist.
    const Vec3 at = Position();
    Vec3 target;
    // These stay zero when no target is found, so the upper body and the shoulders ease back to
    // straight ahead instead of holding the last assisted angle.
    float pitchTarget = 0.0f;
    float leftTarget = 0.0f;
    float rightTarget = 0.0f;
    if (FindAimTarget(target, at, aim, nullptr, kAimAssistDot)) {
        // The pitch is taken from a point moved down by the height factor, then held between the
        // limits of the definition, which are in degrees.
        const Vec3 lowered = {at.x, at.y, at.z - def.UpperBodyAimXRotHeightFactor};
        pitchTarget = vec3Pitch(lowered - target) * kRadToDeg;
        if (pitchTarget < def.UpperBodyAimMinXRot)
            pitchTarget = def.UpperBodyAimMinXRot;
        if (pitchTarget > def.UpperBodyAimMaxXRot)
            pitchTarget = def.UpperBodyAimMaxXRot;
        // Points to the right of the aim: for an aim along +y the cross product with up is +x.
        // Each shoulder gets its own yaw, so the two converge on the target. Example: with an
        // offset of 1 and a target 10 ahead, the left one turns about 5.7 degrees to the right
        // (-5.7) and the right one +5.7.
        const Vec3 side = vec3Normalized(vec3Cross(aim, kUp));
        const Vec3 raised = {at.x, at.y, at.z + def.UpperBodyAimXRotHeightFactor};
        const Vec3 leftPoint = raised - side * def.ShoulderZRotXOffsetFactor;
        const Vec3 rightPoint = raised + side * def.ShoulderZRotXOffsetFactor;
        const float aimHeading = vec3HeadingDegrees(aim);
        leftTarget = degreesDelta(vec3HeadingDegrees(target - leftPoint), aimHeading);
        rightTarget = degreesDelta(vec3HeadingDegrees(target - rightPoint), aimHeading);
    }
    aimPitchTarget = pitchTarget;
    leftShoulderYawTarget = leftTarget;
    rightShoulderYawTarget = rightTarget;
    // Each call closes a fixed share of the remaining gap, with no time step in it. Example: at a
    // rate of 0.1 a target of 20 is approached as 2, then 3.8. The speed therefore depends on how
    // often this is called, which must stay at once per tick.
    aimPitch += (aimPitchTarget - aimPitch) * def.UpperBodyAimXRotSlewRate;
    leftShoulderYaw += (leftShoulderYawTarget - leftShoulderYaw) * def.ShoulderZRotSlewRate;
    rightShoulderYaw += (rightShoulderYawTarget - rightShoulderYaw) * def.ShoulderZRotSlewRate;

    // The forward axis the body really has now, taken from its matrix. It may still lag behind
    // bodyFacing, the direction the body is meant to reach.
    const Vec3 forward = {worldMatrix.m[4], worldMatrix.m[5], worldMatrix.m[6]};
    const float m = vec3HeadingDegrees(aim);
    const float f = vec3HeadingDegrees(forward);

    // Standing turn.
    if (def.QuorvelAnimV == kTurningScheme && throttle < kStandingThrottle && idleTime > kStandingIdle &&
        channelEmpty(instance, kCraftActionChannel)) {
        const float d = degreesDelta(m, f);
        const bool toLeft = d > kTurnInPlaceAbove;
        const bool toRight = d < -kTurnInPlaceAbove;
        // No turn without its animation.
        CAnimation* turn = !(toLeft || toRight) ? nullptr
                                               : animNamed(toLeft ? def.GroundMoveCycleAnim_Left
                                                                  : def.GroundMoveCycleAnim_Right);
        // While the previous turn still holds the channel no new one begins; otherwise bodyFacing
        // would be rotated again on each tick of the same turn.
        if (turn != nullptr && channelEmpty(instance, kLeftChannel)) {
            const float away = toLeft ? d : -d;
            instance.PlayAnim(turn, kPlayOnce, kLeftChannel);
            AnimChannel& c = *instance.Channel(kLeftChannel);
            // The turn is weighted well above the idle animation's 5, but during a melee it is
            // held down to 1.
            c.weight.RampTo(IsMeleeAnimPlaying() ? kTurnWeightMelee : kTurnWeight, kTurnRamp);
            c.blendOutTime = kTurnFadeOut;
            const bool wide = away > kWideTurnAbove;
            if (IsShown())
                Trigger(wide ? "RobotBodyTurn150Deg" : "RobotBodyTurn90Deg", nullptr);
            const float degrees = wide ? 150.0f : 90.0f;
            // The facing moves by a fixed step, not by the measured angle. Example: an aim 70
            // degrees to the left turns the body by 90, which leaves the aim 20 to its right,
            // inside the 60 that starts another turn. An aim 160 to the right turns it by -150.
            bodyFacing = vec3RotateAxis(bodyFacing, kUp, (toLeft ? degrees : -degrees) * kDegToRad);
        }
    }

    // Body-turn events.
    if (def.QuorvelAnimV == kFourWayScheme) {
        // How far the upper body is twisted against the body. It is stored for hidden craft too,
        // so one that becomes shown does not compare with an old angle and fire a false event.
        const float now = m - f;
        if (IsShown()) {
            // Both angles are wrapped before they are compared, so crossing the back is not taken
            // for a full turn. Example: from 175 to -175 gives 355 and 5, a turn of 10 degrees,
            // which fires the 5-degree event. The largest limit is tested first, so one call fires
            // at most one event.
            const float before = angleDelta(bodyYawPrev, 0.0f, 180.0f) + 180.0f;
            const float after = angleDelta(now, 0.0f, 180.0f) + 180.0f;
            const float h = degreesDelta(before, after);
            const float turned = h < 0.0f ? -h : h;
            if (turned > kTurnEvent25)
                Trigger("RobotBodyTurnOver25Deg", nullptr);
            else if (turned > kTurnEvent15)
                Trigger("RobotBodyTurnOver15Deg", nullptr);
            else if (turned > kTurnEvent5)
                Trigger("RobotBodyTurnOver5Deg", nullptr);
        }
        bodyYawPrev = now;
    }

    // The nodes.
    Matrix4 turn = matIdentity();
    // The yaw is the aim relative to the body's present forward, because the node is posed in the
    // body's space. As the body turns to follow, this twist shrinks by the same amount and the aim
    // stays put.
    matrixRotateEulerXZY(turn, aimPitch, m - f, 0.0f);
    poseTurned(instance, upperBodyAimNode, turn);
    if (leftShoulderNode == nullptr)
        leftShoulderNode = instance.GetControlledNodeByHash(def.LeftShoulderTargetingBone);
    if (rightShoulderNode == nullptr)
        rightShoulderNode = instance.GetControlledNodeByHash(def.RightShoulderTargetingBone);
    poseTurned(instance, leftShoulderNode, matRotationZ(leftShoulderYaw));
    poseTurned(instance, rightShoulderNode, matRotationZ(rightShoulderYaw));
}

// ---------------------------------------------------------------------------
// Head look

void CVarnTitan::HeadLook(float dt) {
    if (owner == nullptr || groundInstance == nullptr)
        return;
    float target = 0.0f;
    if (propDisplay != 0) {
        // Example: step 400 divided by 180 is entry 2, a look of 30 degrees. The list starts over
        // after 24 entries, 4320 steps.
        target = kPreviewLooks[(stepCounter / kPreviewLookTicks) % 24];
    } else if (control == nullptr || control->fireHeld == 0) {
        const Vec3 at = Position();
        Vec3 aim = aimVector;
        aim.z = 0.0f;
        vec3Normalize(aim);
        // Serves as the range limit at first and as the best distance so far afterwards.
        float best = kHeadLookRangeSq;
        const CUnit* nearest = nullptr;
        for (int slot = 0; slot < kUnitListCount; ++slot) {
            const int count = unitListSize(slot);
            for (int i = 0; i < count; ++i) {
                const CUnit* unit = unitListAt(slot, i);
                if (unit == nullptr || unit->IsDead() || (unit->unitFlags & kUnitUnavailableMask) != 0)
                    continue;
                float d2 = vec3GroundDistSq(at, unit->Position());
                // Example: an own unit 10 away counts as 196 and loses to another player's unit 13
                // away at 169. It also shortens the reach for own units to about 17.9.
                if (slot == owner->index)
                    d2 *= kHeadLookOwnFactor;
                // On a tie the unit found first stays, by list and then by place in it, so the
                // choice follows from the list order alone.
                if (d2 > best || (nearest != nullptr && d2 == best))
                    continue;
                Vec3 toward = unit->Position() - at;
                toward.z = 0.0f;
                vec3Normalize(toward);
                if (vec3Dot(toward, aim) < kHeadLookDot)
                    continue;
                best = d2;
                nearest = unit;
            }
        }
        if (nearest != nullptr)
            target = degreesDelta(vec3HeadingDegrees(nearest->Position() - at), vec3HeadingDegrees(aimVector));
    }
    headLookTarget = target;
    // The share closed is scaled by the step: a fifth of the gap at 1/60 s. Slewing also hides the
    // jump when the nearest unit changes.
    headLookAngle += (headLookTarget - headLookAngle) * kHeadLookSlew * (dt * 60.0f);
    if (headLookNode == nullptr)
        headLookNode = groundInstance->GetControlledNodeByHash(owner->def.HeadLookBone);
    poseTurned(*groundInstance, headLookNode, matRotationZ(headLookAngle));
}

// ---------------------------------------------------------------------------
// Firing animation of the walking form

namespace {

// The firing animation for the craft's movement; null when it has none.
CAnimation* firingAnimation(const CVarnTitan& craft) {
    CAnimation* const still = craft.anims[kAnimFiring];
    // Below a tenth of full throttle the craft counts as standing. A moving craft that lacks the
    // animation for its direction falls back to the still one, so null means that one is missing
    // as well.
    if (craft.throttle < kFiringMovingThrottle)
        return still;
    if (craft.anims[kAnimFiringFwd] != nullptr && craft.bodyFacingForward != 0)
        return craft.anims[kAnimFiringFwd];
    if (craft.anims[kAnimFiringBack] != nullptr && craft.bodyFacingForward == 0)
        return craft.anims[kAnimFiringBack];
    return still;
}

}  // namespace

void CVarnTitan::StopFiringAnimation() {
    if (groundInstance != nullptr)
        rampPlaying(*groundInstance, kFiringStopChannel, 0.0f, kFiringStopRamp);
}

// Switching on during an active sword takes the same path as switching off, so the firing
// animation fades instead of starting. The control vector holds the full weight in x, the seconds
// to reach it in y and the blend-out time in z.
void CVarnTitan::SetGroundFiring(bool on) {
    if (owner == nullptr || groundInstance == nullptr)
        return;
    const Vec3& ctrl = owner->def.FiringAnimationCtrl;
    AnimChannel& c = *groundInstance->Channel(kFiringChannel);
    if (on && !IsSwordActive()) {
        CAnimation* firing = firingAnimation(*this);
        // Without a firing animation nothing is touched, not even one already on the channel.
        if (firing == nullptr)
            return;
        StopFiringAnimation();
        groundInstance->PlayAnim(firing, kPlayLooping, kFiringChannel);
        c.weight.frozen = 0;
        c.weight.Start(0.0f, ctrl.x, ctrl.y);
        // Keeps the length above zero for an animation that reports none.
        if (c.duration == 0.0f)
            c.duration = kMinAnimLength;
        return;
    }
    // The loop is turned into a single run so that it can end by itself, while the weight fades
    // over 0.1 s.
    c.playMode = kPlayOnce;
    c.blendOutTime = ctrl.z;
    c.weight.RampTo(0.0f, kFiringOffRamp);
}

// Exchanges the firing animation when the craft starts, stops or changes between walking forward
// and backward. It does not look at the fire button and starts the animation on an empty channel,
// so it is meant to be called while firing.
void CVarnTitan::UpdateGroundFiring() {
    if (groundInstance == nullptr)
        return;
    // During a special ability the animation is kept up for these three kinds alone; for the
    // others the channel is left as it is.
    if (specialActive != 0) {
        const int kind = FormAbility();
        if (kind != kAbilityAirToAir && kind != kAbilityShield && kind != kAbilityGunSpray)
            return;
    }
    CAnimation* firing = firingAnimation(*this);
    // An animation that is already playing must not be started again, or each call would throw it
    // back to its beginning and its weight to 0.
    if (firing == nullptr || groundInstance->GetChannelAnim(kFiringChannel) == firing)
        return;
    SetGroundFiring(true);
}

// ---------------------------------------------------------------------------
// Aim targets

bool CVarnTitan::IsAimCandidate(const Vec3& from, CPhysObj* candidate, Vec3& point, const Vec3& direction,
                                CPhysObj** target, float& distSq, float maxDistSq, float minDot) {
    // Tests a single candidate by ground distance and direction; whether it is alive or hostile is
    // left to the caller. The outputs are written only on success, and the point is the bare
    // position, without the aim height that FindAimTarget adds.
    if (candidate == nullptr)
        return false;
    const Vec3 at = candidate->Position();
    const float d2 = vec3GroundDistSq(from, at);
    if (d2 > maxDistSq || !meetsAim(from, at, direction, minDot))
        return false;
    point = at;
    if (target != nullptr)
        *target = candidate;
    distSq = d2;
    return true;
}

bool CVarnTitan::FindAimTarget(Vec3& point, const Vec3& from, const Vec3& direction, CPhysObj** target,
                               float minDot) {
    if (owner == nullptr)
        return false;
    // The low 16 bits of the event value name a preferred object; 0 means there is none.
    const int preferred = control != nullptr ? static_cast<uint16_t>(control->eventValue) : 0;
    float best = 3.4028235e38f;
    CPhysObj* found = nullptr;
    const auto consider = [&](CPhysObj* candidate) {
        const Vec3 at = candidate->Position();
        const float d2 = vec3GroundDistSq(from, at);
        if (d2 > kAimAssistRangeSq)
            return;
        // Halving the squared distance makes the preferred object count as about 0.71 times as
        // far. Example: at 14 away it scores 98 and beats another at 10 with 100. The range test
        // above uses the true distance, so the preference does not extend the reach.
        const float weight = preferred != 0 && candidate->objectId == preferred ? d2 * 0.5f : d2;
        if (!(weight < best) || !meetsAim(from, at, direction, minDot))
            return;
        best = weight;
        found = candidate;
    };
    for (int slot = 0; slot < kUnitListCount; ++slot) {
        // The own slot and those whose bit is set in the alliance mask are passed over, craft and
        // units alike.
        if (slot == owner->index || (owner->allianceMask & (1u << slot)) != 0)
            continue;
        // Guards only the craft: the slot's unit list is searched even when no player exists
        // there. A flying craft is not considered.
        if (playerExists(slot)) {
            CVarnTitan* craft = playerAt(slot)->craft;
            if (craft != nullptr && !craft->IsDead() && !craft->IsInactive() && craft->flying == 0)
                consider(craft);
        }
        const int count = unitListSize(slot);
        for (int i = 0; i < count; ++i) {
            CUnit* unit = unitListAt(slot, i);
            if (unit != nullptr && aimableUnit(*unit))
                consider(unit);
        }
    }
    if (found == nullptr)
        return false;
    point = found->Position();
    // The height is added after the choice, so it raises the point the upper body pitches toward
    // but has no part in the direction test.
    point.z += found->GetAimHeight();
    if (target != nullptr)
        *target = found;
    return true;
}

void CVarnTitan::AimFromTarget(uint8_t& active, float& x, float& y) {
    // Each early exit leaves the three arguments untouched, so the caller's own stick values
    // remain in force when there is no usable target.
    if (owner == nullptr || aimTargetId == 0)
        return;
    CVarnTitan* craft = nullptr;
    CUnit* unit = nullptr;
    if (lookupCraftOrUnit(aimTargetId, craft, unit) != 0 || !liveAimObject(craft, unit))
        return;
    const CPhysObj* target = craft != nullptr ? static_cast<CPhysObj*>(craft) : unit;
    stickToward(Position(), target->Position(), owner->index, x, y);
    active = 1;
}

void CVarnTitan::LockOnAim(uint8_t& active, float& x, float& y) {
    if (owner == nullptr || control == nullptr)
        return;
    CCraftControl& ctl = *control;
    // Set below when the locked target dies. The stored direction is then repeated without looking
    // at targets; this routine does not clear the flag itself.
    if (ctl.lockHold != 0) {
        x = ctl.lockOnDirection[0];
        y = ctl.lockOnDirection[1];
        active = 1;
        return;
    }
    CVarnTitan* craft = nullptr;
    CUnit* unit = nullptr;
    if (lockTargetId != 0 && lookupCraftOrUnit(lockTargetId, craft, unit) != 0) {
        lockTargetId = 0;   // an object of another kind
        return;
    }
    // Reached with no lock, or with an id that no longer leads to an object. A new target is then
    // searched for at once.
    if (craft == nullptr && unit == nullptr) {
        CPhysObj* found = FindAutoTarget();
        if (found == nullptr) {
            lockTargetId = 0;
            return;
        }
        lockTargetId = found->EnsureObjectId();
        // The new id is looked up again to learn whether it is a craft or a unit; if it is
        // neither, the lock is given up.
        if (lookupCraftOrUnit(lockTargetId, craft, unit) != 0 || (craft == nullptr && unit == nullptr)) {
            lockTargetId = 0;
            return;
        }
    }
    if (!liveAimObject(craft, unit)) {
        // The aim keeps the last direction.
        ctl.lockHold = 1;
        x = ctl.lockOnDirection[0];
        y = ctl.lockOnDirection[1];
        active = 1;
        return;
    }
    const CPhysObj* target = craft != nullptr ? static_cast<CPhysObj*>(craft) : unit;
    const CVarnDef& def = owner->def;
    // Each form has its own lock range. It is compared with the full distance, height included,
    // unlike the ground distance used by the aim assist. Beyond it the lock is dropped and the
    // stick stays as the caller set it.
    const float range = flying ? def.AirAutoTargetRange : def.GndAutoTargetRange;
    const Vec3 at = Position();
    const Vec3 to = target->Position();
    if (vec3LengthSq(to - at) > range * range) {
        lockTargetId = 0;
        return;
    }
    // Written to the control block first, because that is what the hold repeats after the target
    // has died.
    stickToward(at, to, owner->index, ctl.lockOnDirection[0], ctl.lockOnDirection[1]);
    x = ctl.lockOnDirection[0];
    y = ctl.lockOnDirection[1];
    active = 1;
}

void CVarnTitan::ClearLockTarget(bool keep) {
    // Clears the id alone; a direction being held through lockHold goes on.
    if (!keep)
        lockTargetId = 0;
}
