// The craft's looks: spinners, boosters with their turbines and flames,
// wings, the carried-load frame's thrusters, the walk cycle's speed, the
// screen marker, the guardians' orbit, the emitter and trail follow-up and
// the reconstruction effect (varnTitan.h).
//
// Most of this is only seen. What the simulation reads is advanced here
// too, once per tick from `Update`: the special spinner's speed, the speed
// smoothing, the throttle decay, the booster attachments (the carry
// capacity counts them) and the guardians' orbit, which the primary craft
// computes.

#include <cstring>
#include <string>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMathHelpers.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "game/frontend/hudServices.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/shotSpawners.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr float kTurbineBaseSpeed     = 380.0f;    // degrees per second at throttle 0
constexpr float kTurbineThrottleSpeed = 941.0f;    // added at full throttle
constexpr float kThrustThrottle       = 0.15f;     // below it the booster thrust folds back
constexpr float kFlameHold            = 0.3f;
// The value is a cosine: 0.45 is reached at about 63 degrees between the velocity and the craft's
// forward axis, so a craft drifting more sideways than that, or backwards, shows no booster flame.
constexpr float kFlameForwardDot      = 0.45f;
constexpr float kThrottleDecay        = 0.8f;
// The share of the gap between the real and the smoothed speed that is closed in one tick of 1/60
// second.
constexpr float kSpeedSmoothing       = 0.25f;
// Slots 0 to 14 turn at their own spinSpeeds entry. This slot's entry is instead the ceiling that
// specialSpinSpeed climbs to.
constexpr int   kSpecialSpinner       = 15;
constexpr int   kWalkSpinnerFirst     = 9;         // spinners 9-14 follow the walking form
constexpr int   kLocationPinKey       = 10900;     // + the owner's slot
constexpr float kMarkerRaise          = 1.4f;
constexpr float kThrusterEmitterTilt  = 0.3f;
constexpr const char* kBoosterThrustAnim = "units/Booster/Thrust.aaf";
constexpr const char* kBoosterIdleAnim   = "units/Booster/ThrustIdle.aaf";
constexpr const char* kBoosterModel      = "units/Booster/Booster.amf";
constexpr const char* kBoosterMaterial   = "mat_Booster";

// mFmod keeps the sign of its input, so a negative remainder is lifted by one full turn: 750
// becomes 30, and -30 becomes 330. Wrapping every tick keeps the accumulated angles small enough
// not to lose float precision.
float wrapDegrees(float angle) {
    angle = mFmod(angle, 360.0f);
    return angle < 0.0f ? angle + 360.0f : angle;
}

// The second row of the matrix is the craft's forward axis. It is returned as it stands, so a
// scaled matrix gives a vector that is not of unit length.
Vec3 forwardOf(const Matrix4& m) {
    return {m.m[4], m.m[5], m.m[6]};
}

// Poses a code-controlled node on whichever of the instances holds it.
void poseNode(ModelNode* node, const Matrix4& local, CModelInstance* a, CModelInstance* b = nullptr) {
    if (node == nullptr)
        return;
    if (a != nullptr)
        a->SetNodeTransform(node, local);
    if (b != nullptr)
        b->SetNodeTransform(node, local);
}

// The rotation is applied before the rest transform, so the node turns about its own axes at its
// resting place. Callers pass the whole angle each time, not a step, because every pose starts
// again from the rest matrix and nothing accumulates in the node.
Matrix4 turnedBind(const Matrix4& rotation, const ModelNode& node) {
    Matrix4 m;
    matMultiply(m, rotation, node.rest);
    return m;
}

// Null counts as "not a bomb", so callers that ask whether a real load hangs on the craft must
// test the pointer as well.
bool isBomb(const CUnit* unit) {
    return unit != nullptr && unit->UnitSpecial == kUnitSpecialBombs;
}

}  // namespace

// Returns true when the point lies outside the screen by more than the margin, and then moves it
// to an inner border. The margins are 10 percent of the width and 12 percent of the height, so a
// point just past the edge is still reported as on screen and passed through unchanged.
bool craftMarkerPlacement(float x, float y, float width, float height, float& outX, float& outY) {
    outX = x;
    outY = y;
    const bool off = x < -0.1f * width || x > 1.1f * width || y < -0.12f * height || y > 1.12f * height;
    if (!off)
        return false;
    Vec3 d = {x - width * 0.5f, y - height * 0.5f, 0.0f};
    vec3Normalize(d);
    // The longer axis, in pixels, picks the border, and the other coordinate follows the slope
    // from the centre. On a 1920 by 1080 screen the point (2400, 900) is (1440, 360) from the
    // centre, so x goes to 0.93 * 1920 = 1785.6 and y to 0.25 * 432 + 540 = 648. The slope is at
    // most 1, which keeps y between 10 and 90 percent of the height.
    if (mAbs(d.x) > mAbs(d.y)) {
        outX = d.x > 0.0f ? 0.93f * width : 0.07f * width;
        outY = d.y / mAbs(d.x) * 0.4f * height + height * 0.5f;
    } else {
        outY = d.y > 0.0f ? 0.93f * height : 0.07f * height;
        // The 0.43 matches the 0.07 and 0.93 borders: 0.5 plus or minus 0.43 gives exactly those
        // two limits at a slope of 1.
        outX = d.x / mAbs(d.y) * 0.43f * width + width * 0.5f;
    }
    return true;
}

// Places guardian k of n on a circle around the centre, evenly spaced and turning once per period.
// The caller must make sure n is above 0, since it is a divisor.
Vec3 guardianOrbitPoint(const Vec3& center, int k, int n, float gameTime, float period, float radius,
                        float walkBlend, float groundHeight) {
    // A period that is not above 0 stands the orbit still.
    const float phase = period > 0.0f ? mFmod(gameTime, period) / period : 0.0f;
    // With n = 4, k = 1 and a quarter of the period gone, the angle is half a turn, which puts the
    // guardian at centre.x - radius.
    const float a = kTwoPi * (phase + static_cast<float>(k) / static_cast<float>(n));
    Vec3 p = center;
    p.x += mCos(a) * radius;
    p.y += mSin(a) * radius;
    // The bob runs on game time and not on the orbit's phase, so it goes on when the orbit stands
    // still. The shift of 0.33 per guardian keeps neighbours from rising together. The ground
    // height fades in with the walking form.
    p.z += sineWave(static_cast<float>(k) * 0.33f + gameTime, 1.0f, -0.5f, 0.5f) + walkBlend * groundHeight;
    return p;
}

// ---------------------------------------------------------------------------
// The tick's looks

void CVarnTitan::UpdateSpinners(float dt) {
    if (owner == nullptr)
        return;
    const CVarnDef& def = owner->def;
    for (int i = 0; i < kSpecialSpinner; ++i) {
        ModelNode* node = spinNodes[i];
        if (node == nullptr)
            continue;
        spinAngles[i] = wrapDegrees(spinAngles[i] + spinSpeeds[i] * dt);
        // Spinners 9 to 14 are posed on the ground model while the craft walks; the others, and
        // all of them in flight, are posed on the air model.
        CModelInstance* instance = i >= kWalkSpinnerFirst && !flying ? groundInstance : airInstance;
        poseNode(node, turnedBind(matRotationZ(spinAngles[i]), *node), instance);
    }

    // The special spinner spins up while the fire button is held; its speed
    // gates the gun.
    const float most = spinSpeeds[kSpecialSpinner];
    if (control != nullptr && control->fireHeld != 0) {
        float rate = def.ZSpinDef_Sp_UpRate;
        int level = 0;
        // The passive ability scales only the spin-up. The spin-down rate below is the same at
        // every level.
        if (PassiveAbilityLevel(kPassiveSpinUp, level))
            rate *= varnAbilityScalar(def.AbilitySpinUpScalars, level);
        specialSpinSpeed += rate * dt;
    } else {
        specialSpinSpeed -= def.ZSpinDef_Sp_DownRate * dt;
    }
    if (specialSpinSpeed > most)
        specialSpinSpeed = most;
    // The floor is applied after the ceiling, so the speed cannot end below 0 whatever the ceiling
    // is.
    if (specialSpinSpeed < 0.0f)
        specialSpinSpeed = 0.0f;
    if (ModelNode* node = spinNodes[kSpecialSpinner]) {
        spinAngles[kSpecialSpinner] = wrapDegrees(spinAngles[kSpecialSpinner] + specialSpinSpeed * dt);
        poseNode(node, turnedBind(matRotationZ(spinAngles[kSpecialSpinner]), *node), GetModelInstance());
    }

    // The cockpit keeps its world heading.
    if (zFixedNode != nullptr)
        poseNode(zFixedNode, turnedBind(matRotationZ(-vec3HeadingDegrees(forwardOf(worldMatrix))), *zFixedNode),
                 airInstance);
}

// Drives the booster's channel 0 through a small cycle: the thrust animation forward, then the
// idle loop while the throttle holds, then the thrust animation in reverse once it drops. The
// state is read back from the channel itself, so there is no separate flag to keep in step.
void CVarnTitan::UpdateBoosterThrust(int side) {
    CModelInstance* booster = airInstance != nullptr ? airInstance->AttachmentInstance(boosterAttachments[side])
                                                     : nullptr;
    AnimChannel* channel = booster != nullptr ? booster->Channel(0) : nullptr;
    if (channel == nullptr)
        return;
    CAnimation* thrust = getAnimation(kBoosterThrustAnim);
    if (thrust == nullptr)
        return;
    if (throttle < kThrustThrottle) {
        if (channel->animation != thrust) {
            // Folds back from its end.
            booster->PlayAnim(thrust, kPlayStopAndHold, 0);
            // previousTime is set together with time so that the jump to the end does not look
            // like a stretch of animation that was played.
            channel->time = channel->previousTime = channel->duration;
            channel->reverse = 1;
        } else {
            channel->reverse = 1;
        }
        return;
    }
    CAnimation* idle = getAnimation(kBoosterIdleAnim);
    // Already in the idle loop, so there is nothing to do until the throttle drops. Without this
    // test the next branch would restart the thrust animation on every tick.
    if (idle != nullptr && channel->animation == idle)
        return;
    if (channel->animation != thrust || channel->reverse != 0) {
        // A booster caught halfway through folding back opens again from where it is: at time 0.4
        // it resumes forward from 0.4. Coming from another animation it starts at 0. The time has
        // to be saved before PlayAnim and written back after it.
        const float from = channel->animation == thrust ? channel->time : 0.0f;
        booster->PlayAnim(thrust, kPlayStopAndHold, 0);
        channel->time = channel->previousTime = from;
        channel->reverse = 0;
        return;
    }
    // The thrust animation has reached its end. If the idle animation could not be loaded, the
    // booster simply holds this last pose.
    if (channel->playMode == kPlayStopAndHold && channel->time >= channel->duration && idle != nullptr)
        booster->PlayAnim(idle, kPlayLooping, 0);
}

void CVarnTitan::UpdateGuardianOrbit() {
    if (owner == nullptr || (control != nullptr && control->isSecondCraft))
        return;   // the primary craft carries the orbit on every client
    const int n = static_cast<int>(owner->guardians.size());
    if (n == 0)
        return;
    const CVarnDef& def = owner->def;
    const Vec3 center = Position();
    const float walkBlend = control != nullptr ? control->walkBlend : 0.0f;
    const float now = clockGameTime();
    const uint8_t cloaked = IsCloaked() ? 1 : 0;
    int k = 0;
    for (const CObjectRef<CUnit>& ref : owner->guardians) {
        if (CUnit* guardian = ref.Get()) {
            guardian->guardianPos = guardianOrbitPoint(center, k, n, now, def.GuardianOrbitPeriod,
                                                       def.GuardianOrbitRadius, walkBlend,
                                                       def.GuardianOrbitGndHeight);
            guardian->guardianState = cloaked;
        }
        // The slot is counted even when the reference no longer resolves, so the remaining
        // guardians keep their places and leave a gap instead of jumping to a new spacing.
        ++k;
    }
}

// The order of the steps matters. The throttle and smoothedSpeed are read by the turbines, wings,
// thrusters and walk cycle before step 7 changes them, so these looks use the values as they stood
// when the tick's visuals began.
void CVarnTitan::UpdateVisuals(float dt) {
    if (owner == nullptr)
        return;
    const CVarnDef& def = owner->def;
    // The slew rates are given per tick of 1/60 second. At that step r is 1; a step twice as long
    // makes it 2.
    const float r = dt * 60.0f;

    // 1. Spinners.
    UpdateSpinners(dt);

    // 2. Booster turbines, the two turning opposite ways, and their thrust.
    const float turbine = throttle * kTurbineThrottleSpeed + kTurbineBaseSpeed;
    for (int side = 0; side < 2; ++side) {
        // This test must come before the turbine node is touched: EjectBooster clears the
        // attachment index but leaves the node pointer, which only RemoveBoosters resets.
        if (boosterAttachments[side] == 0)
            continue;
        CModelInstance* booster = airInstance != nullptr ? airInstance->AttachmentInstance(boosterAttachments[side])
                                                         : nullptr;
        if (ModelNode* node = boosterTurbineNodes[side]) {
            // At half throttle the turbine turns 380 + 470.5 = 850.5 degrees per second, or about
            // 14.2 degrees in a tick of 1/60 second.
            const float speed = side == 0 ? turbine : -turbine;
            boosterTurbineAngles[side] = wrapDegrees(boosterTurbineAngles[side] + speed * dt);
            poseNode(node, turnedBind(matRotationZ(boosterTurbineAngles[side]), *node), booster);
        }
        UpdateBoosterThrust(side);
    }

    // 3. Head look.
    if (!flying && !transforming)
        HeadLook(dt);

    // 4. Wing fold.
    float fold = 0.0f;
    // On the ground and during a transformation the target stays 0, so the wings swing back to
    // their resting pose. In flight, with limits of 10 and 30, a smoothed speed of 25 gives a fold
    // of 0.75.
    if (flying && !transforming) {
        if (smoothedSpeed <= def.WingFoldSpeedMin)
            fold = 0.0f;
        else if (smoothedSpeed >= def.WingFoldSpeedMax)
            fold = 1.0f;
        else
            fold = (smoothedSpeed - def.WingFoldSpeedMin) / (def.WingFoldSpeedMax - def.WingFoldSpeedMin);
        const float x = def.WingFoldOrientationDependency.x;
        const float y = def.WingFoldOrientationDependency.y;
        if (x != 0.0f) {
            const float dot = vec3Dot(vec3Normalized(velocity), forwardOf(worldMatrix));
            // Flying away from the nose direction reduces the fold. With x = 0.8 and y = 0.2, a
            // dot of 0.5 halves it, and below 0.2 it is 0. Equal limits cannot divide by zero,
            // because any dot below x is then also below y.
            if (dot < x)
                fold = dot < y ? 0.0f : fold * (dot - y) / (x - y);
        }
        setParticleEmittersPos(abilityEmitters, Position());
    }
    // Folding and unfolding have separate rates, chosen by whether the target lies above the
    // present fold.
    const float rate = fold > wingFold ? def.WingFoldSlewRate : def.WingFoldSlewRateReduce;
    wingFold += (fold - wingFold) * rate * r;
    const float wingMax[3] = {def.WingBoneRotationMax1, def.WingBoneRotationMax2, def.WingBoneRotationMax3};
    for (int i = 0; i < 3; ++i) {
        if (wingNodes[i] != nullptr)
            poseNode(wingNodes[i], turnedBind(matRotationZ(wingMax[i] * wingFold), *wingNodes[i]), airInstance);
    }

    // 5. The carried-load frame's thrusters.
    const bool loaded = (carriedHead != nullptr && !isBomb(carriedHead)) || reservedPickups != 0;
    // This step only switches the emitters off. EmitterFollowUp switches them on for a loaded
    // craft, because there the cloak also counts. The two thrust values rest while unloaded and
    // continue from where they stopped.
    if (!loaded) {
        for (CEmitterList& list : transportThrusterEmitters)
            enableParticleEmitters(list, false);
    } else {
        const float slew = def.TransportThrusterSlewRate * r;
        transportThrustLeft += (throttle - transportThrustLeft) * slew;
        transportThrustRight += (throttle - transportThrustRight) * slew;
        const float most = def.TransportMaxThrusterRotation;
        ModelNode* nodes[2] = {transportThrusterNodeLeft, transportThrusterNodeRight};
        const float values[2] = {transportThrustLeft, transportThrustRight};
        for (int i = 0; i < 2; ++i) {
            if (nodes[i] != nullptr)
                poseNode(nodes[i], turnedBind(matRotationX(values[i] * most), *nodes[i]), transportInstance);
            // The exhaust leans by 0.3 of the nozzle's turn: with a maximum of 40 degrees and a
            // thrust of 0.5 the nozzle turns 20 degrees and the exhaust 6.
            const Matrix4 tilt = matRotationX(values[i] * kThrusterEmitterTilt * most);
            const Vec3 down = vec3TransformVector(vec3TransformVector({0.0f, 0.0f, -1.0f}, tilt), renderMatrix);
            setParticleEmittersOffset(transportThrusterEmitters[i], down);
        }
    }

    // 6. The walk cycle follows the speed.
    if (!flying && !transforming && groundInstance != nullptr) {
        const float forward = smoothedSpeed * def.GroundMoveCycleAnimSpeedMult;
        const int channels = def.QuorvelAnimV == 1 ? 4 : 2;
        for (int c = 0; c < channels; ++c) {
            // Channel 1 carries the backward cycle and has its own multiplier; the other channels
            // share the forward one. Channels the model does not have are skipped.
            if (AnimChannel* channel = groundInstance->Channel(c))
                channel->speed = c == 1 ? smoothedSpeed * def.GroundMoveBackCycleAnimSpeedMult : forward;
        }
    }

    // 7. Speed smoothing and the throttle's decay.
    smoothedSpeed += (speed - smoothedSpeed) * kSpeedSmoothing * r;
    throttle = throttle * kThrottleDecay * r;

    // 8. Screen marker (the location pin's, while the owner has one).
    Vec3 marked = matTranslationOf(renderMatrix);
    Vec3 pin;
    if (findPropPosition(kLocationPinKey + owner->index, pin))
        marked = pin;
    // The height shifts with the form: -0.35 when walkBlend is 0 and +1.05 when it is 1.
    marked.z += ((control != nullptr ? control->walkBlend : 0.0f) - 0.25f) * kMarkerRaise;
    float x = screenPos[0];
    float y = screenPos[1];
    worldToScreen(marked, x, y);
    int width = 0;
    int height = 0;
    getScreenSize(width, height);
    // The placement writes straight into screenPos, so the marker is already at the border when
    // the two flags, which are always opposites, are set.
    const bool off = craftMarkerPlacement(x, y, static_cast<float>(width), static_cast<float>(height),
                                          screenPos[0], screenPos[1]);
    offScreen = off ? 1 : 0;
    onScreen = off ? 0 : 1;

    // 9. The guardians' orbit.
    UpdateGuardianOrbit();
}

// ---------------------------------------------------------------------------
// Emitters and trails (the per-frame follow-up)

void CVarnTitan::UpdateTrail(SCraftTrail& trail, float dt, const Matrix4& m, float requiredSpeed, bool show) {
    // A trail without a node keeps the offset it was given earlier.
    if (trail.node != nullptr)
        trail.offset = matTranslationOf(trail.node->world);
    const Vec3 point = vec3TransformPoint(trail.offset, m);
    Vec3 direction = {0.0f, 0.0f, 0.0f};
    const bool spread = trail.emitters.size() >= 2;
    if (spread && owner != nullptr) {
        const Vec3& cfg = owner->def.ContrailMultipleCfg;
        // With two or more emitters the direction points outward from the craft's origin through
        // the trail point, leaned forward by cfg.x. It is normalized before cfg.y sets its length,
        // so the distance of the wingtip does not change the spread.
        direction = forwardOf(m) * cfg.x + (point - matTranslationOf(m));
        vec3Normalize(direction);
        direction *= cfg.y;
    }
    const float moved = vec3Length(point - trail.lastPosition);
    // Moving 0.5 units in 1/60 second counts as a speed of 30. The test on dt comes first so that
    // a frame without elapsed time does not divide by zero.
    if (show && dt > 0.0f && moved / dt > requiredSpeed) {
        enableParticleEmitters(trail.emitters, true);
        setParticleEmittersPos(trail.emitters, point);
        if (spread)
            setParticleEmittersOffset(trail.emitters, direction);
    } else {
        enableParticleEmitters(trail.emitters, false);
    }
    // Stored for a hidden trail too, so that the first frame after showing it measures one frame's
    // movement and not the whole way covered while hidden.
    trail.lastPosition = point;
}

// Runs on the matrix and position handed in by the caller, tilted once here, so that every emitter
// below is placed from the same pose of the craft.
void CVarnTitan::EmitterFollowUp(float dt, const Matrix4& world, const Vec3& position) {
    if (!IsShown() || owner == nullptr)
        return;
    const CVarnDef& def = owner->def;
    const Matrix4 m = TiltedMatrix(world);
    const bool cloaked = IsCloaked();

    // 1. The carried-load frame's thrusters.
    if ((carriedHead != nullptr && !isBomb(carriedHead)) || reservedPickups != 0) {
        const ModelNode* bones[2] = {transportThrusterBoneLeft, transportThrusterBoneRight};
        for (int i = 0; i < 2; ++i) {
            enableParticleEmitters(transportThrusterEmitters[i], !cloaked);
            if (bones[i] != nullptr)
                setParticleEmittersPos(transportThrusterEmitters[i],
                                       vec3TransformPoint(matTranslationOf(bones[i]->world), m));
        }
    }

    // 2. Engines.
    const uint32_t engineBones[2] = {def.Engine1ThrustPosByBone, def.Engine2ThrustPosByBone};
    const Vec3 engineOffsets[2] = {def.Engine1ThrustPosOffset, def.Engine2ThrustPosOffset};
    const Vec3 engineDirections[2] = {def.Engine1ThrustDirection, def.Engine2ThrustDirection};
    for (int e = 0; e < (hasSecondEngine ? 2 : 1); ++e) {
        // The engine's bone gives the point when it is named and found. Otherwise the configured
        // offset is rotated with the craft and added to its position.
        const ModelNode* node = airInstance != nullptr && engineBones[e] != 0 ? airInstance->FindNode(engineBones[e])
                                                                             : nullptr;
        const Vec3 point = node != nullptr ? vec3TransformPoint(matTranslationOf(node->world), m)
                                           : vec3TransformVector(engineOffsets[e], m) + position;
        setParticleEmittersPos(engineEmitters[e], point);
        setParticleEmittersOffset(engineEmitters[e], vec3Normalized(vec3TransformVector(engineDirections[e], m)));
    }

    // 3. Wingtip trails.
    const bool showTrails = flying && !IsInactive() && !cloaked;
    for (SCraftTrail& trail : wingtipTrails)
        UpdateTrail(trail, dt, m, def.RequiredSpeedForWingtipContrails, showTrails);

    // 4. A carried flag core's trail.
    const CUnit* core = nullptr;
    // Follows the first carry link down the chain and stops at the first core, so a core hanging
    // below other units still draws its trail.
    for (const CUnit* unit = carriedHead; unit != nullptr; unit = unit->carryNext[0]) {
        if ((unit->unitFlags & kUnitFlagCore) != 0) {
            core = unit;
            break;
        }
    }
    if (core != nullptr) {
        // The emitters are spawned once, when a core is first seen, and in the core's team color,
        // which need not be the carrier's.
        if (coreTrailEmitters.emitters.empty()) {
            std::string color;
            teamColorFor(color, const_cast<CUnit*>(core)->GetTeam(), false);
            spawnParticleEmitters(coreTrailEmitters.emitters, ("CoreTrail" + color).c_str(), this, 0, nullptr);
        }
        UpdateTrail(coreTrailEmitters, dt, m, def.RequiredSpeedForCTFCoreTrail, true);
    } else if (!coreTrailEmitters.emitters.empty()) {
        stopParticleEmitters(coreTrailEmitters.emitters);
    }

    // 5. Booster flames.
    if (HasBoosters()) {
        const bool holdRanOut = !(boosterFlameHold > 0.0f);
        boosterFlameHold -= dt;
        const float forwardDot = vec3Dot(vec3Normalized(velocity), forwardOf(m));
        for (int side = 0; side < 2; ++side) {
            const int index = boosterAttachments[side];
            if (index == 0 || airInstance == nullptr)
                continue;
            bool lit = false;
            if (cloaked) {
                boosterFlameHold = kFlameHold;
            } else {
                // Attachment indices start at 1, with 0 meaning none, hence the step down by one
                // for the array.
                CSIAttachment* attachment = airInstance->attachments[static_cast<size_t>(index - 1)];
                const ModelNode* node = attachment->instance != nullptr
                                            ? attachment->instance->FindNode(nameHash("bone_engine"))
                                            : nullptr;
                if (node != nullptr && throttle >= kThrustThrottle && holdRanOut && forwardDot > kFlameForwardDot) {
                    const Matrix4 placed = attachment->ComputeTransform(*airInstance, m);
                    setParticleEmittersPos(boosterEmitters[side], vec3TransformPoint(matTranslationOf(node->world),
                                                                                     placed));
                    lit = true;
                } else {
                    boosterFlameHold = kFlameHold;
                }
            }
            enableParticleEmitters(boosterEmitters[side], lit);
        }
    }

    // 6. Part emitters follow their nodes.
    for (SCraftPartEmitter& entry : partEmitters) {
        if (entry.emitter == nullptr || entry.node == nullptr)
            continue;
        Matrix4 placed;
        matMultiply(placed, entry.node->world, m);
        const Vec3 point = matTranslationOf(placed);
        entry.emitter->SetPosition(point);
        // Drags particles already in the air along with the node: with a drag of 0.5 and a move of
        // 2 units they follow by 1. lastSet keeps the first frame from dragging them by the
        // distance from a position that was never stored.
        if (entry.drag > 0.0f && entry.lastSet) {
            const Vec3 moved = (point - entry.lastPosition) * entry.drag;
            if (entry.drag2 <= 0.0f)
                entry.emitter->TranslateParticles(moved);
            else
                entry.emitter->TranslateParticlesByAge(moved, entry.drag2);
        }
        entry.lastPosition = point;
        entry.lastSet = true;
        entry.emitter->SetEnabled((entry.flyingForm != (flying != 0)) || cloaked);
    }
}

void CVarnTitan::SetEngineEmitterCloak(int engine) {
    if (engine < 0 || engine > 1)
        return;
    enableParticleEmitters(engineEmitters[engine], !IsCloaked());
}

// ---------------------------------------------------------------------------
// Boosters

void CVarnTitan::AttachBoosters(const CUnitTypeInfo* part) {
    // Must come before the new part is stored: ejecting the old boosters passes the booster field
    // to the trail effect, which would otherwise be given the new part.
    if (HasBoosters())
        RemoveBoosters();
    booster = part;
    if (owner == nullptr || airInstance == nullptr)
        return;
    const CVarnDef& def = owner->def;
    const std::string name = part != nullptr ? part->specialSkin : std::string();
    std::string material = kBoosterMaterial;
    std::string model;
    // A part with a special skin named X uses mat_BoosterX and units/BoosterX/BoosterX.amf.
    // Without one the standard model is used, and the craft's skin suffix and, where the
    // definition asks for it, the team color are added to the material name.
    if (!name.empty()) {
        material += name;
        model = "units/Booster" + name + "/Booster" + name + ".amf";
    } else {
        material += SkinSuffix();
        if (def.BoosterMaterialSkinTC) {
            std::string color;
            owner->TeamColor(color);
            material += color;
        }
        model = kBoosterModel;
    }
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    const Vec3 one = {1.0f, 1.0f, 1.0f};
    for (int side = 0; side < 2; ++side) {
        const int index = airInstance->AttachModelWithMaterial(model.c_str(), material.c_str(),
                                                               kBoosterMountHashes[side], zero, one, zero, 0.0f, 0);
        boosterAttachments[side] = static_cast<uint16_t>(index);
        if (index == 0)
            continue;
        CModelInstance* instance = airInstance->AttachmentInstance(index);
        boosterTurbineNodes[side] = instance != nullptr ? instance->GetControlledNode("bone_turbine") : nullptr;
        spawnParticleEmitters(boosterEmitters[side], def.BoosterParticles.c_str(), this, 0,
                              name.empty() ? nullptr : name.c_str());
        // The emitters start switched off; EmitterFollowUp decides frame by frame when they burn.
        enableParticleEmitters(boosterEmitters[side], false);
        boosterFlameHold = 0.0f;
    }
}

// Drops one booster, with a flying-off effect if the craft is shown. An empty side is left alone,
// so a second call does nothing.
void CVarnTitan::EjectBooster(int side) {
    const int index = boosterAttachments[side];
    if (index == 0)
        return;
    if (airInstance != nullptr) {
        if (IsShown() && owner != nullptr) {
            // The effect has to be spawned before RemoveAttachment, because its starting point is
            // read from the attachment.
            CSIAttachment* attachment = airInstance->attachments[static_cast<size_t>(index - 1)];
            const Vec3 point = matTranslationOf(attachment->ComputeTransform(*airInstance, worldMatrix));
            // Adding 0.4 upward to a level forward axis throws the booster up at about 22 degrees.
            const Vec3 direction = vec3Normalized(forwardOf(worldMatrix) + Vec3{0.0f, 0.0f, 0.4f});
            spawnBoosterTrail(this, point, direction, velocity, owner, booster);
        }
        airInstance->RemoveAttachment(index);
    }
    boosterAttachments[side] = 0;
}

void CVarnTitan::RemoveBoosters() {
    // The second first: removing it leaves the first one's index as it is.
    EjectBooster(1);
    EjectBooster(0);
    // The turbine nodes were taken from the instances that have just been removed, so the pointers
    // must not outlive them.
    for (int side = 0; side < 2; ++side) {
        boosterTurbineNodes[side] = nullptr;
        stopParticleEmitters(boosterEmitters[side]);
    }
    PublishCarry();   // the capacity depends on the boosters
}

// ---------------------------------------------------------------------------
// Reconstruction and weapons

void CVarnTitan::SetReconstructEffect(bool on, float rate, float percentDone) {
    // Repeating the present state does nothing, so a new rate or percentage has no effect while
    // the reconstruction is already running.
    if ((on ? 1 : 0) == reconstructing || respawnModel == nullptr || respawnInstance == nullptr)
        return;
    if (!on) {
        TriggerForOwner("ReconstructDone");
        respawnInstance->StopChannel(0);
        reconstructing = 0;
        return;
    }
    TriggerForOwner("ReconstructStart");
    reconstructing = 1;
    CAnimation* animation = owner != nullptr ? getAnimation(owner->def.RespawnAnimation.c_str()) : nullptr;
    respawnInstance->PlayAnim(animation, kPlayStopAndHold, 0);
    AnimChannel* channel = respawnInstance->Channel(0);
    if (channel == nullptr || animation == nullptr)
        return;
    const float left = 1.0f - percentDone * 0.01f;
    if (left > 0.0f) {
        // The less is left to build, the faster the animation runs: a rate of 0.1 at 75 percent
        // done gives 0.1 / 0.25 = 0.4. At 100 percent or more the other branch avoids dividing by
        // zero or playing backwards.
        channel->speed = rate / left;
    } else {
        // Nothing left to build: the animation stands at its end.
        channel->speed = rate;
        channel->time = channel->previousTime = channel->duration;
    }
}

void CVarnTitan::PlayWeaponFireAnim(int gunSide) {
    CModelInstance* instance = GetModelInstance();
    if (instance == nullptr || owner == nullptr || owner->def.WeaponAttachmentFireAnimation.empty())
        return;
    // Gun sides count from 0 and attachments from 1, so side 0 plays on attachment 1 of the model
    // now in use.
    instance->PlayAttachmentAnim(gunSide + 1, owner->def.WeaponAttachmentFireAnimation.c_str(), kPlayOnce, 0,
                                 1.0f);
}
