// Craft steering: the two sticks of one craft become one tick of physics.
//
// Per craft and tick the command execution calls, with both sticks held,
// SteerCraft(move, false, true), SteerCraft(aim, true, false) and the view
// rotation; with one stick, SteerCraft for it (the aim stick's followed by
// the view rotation); with neither, SteerIdle. The computer seat uses the
// idle step.
//
// Thrust. ThrustForSpeed reads the form's curve (t0, t1, s0, s1): thrust t0
// below the low speed s0, t1 from the high speed s1 on, the straight line
// between them in between (s0 itself still takes the line and gives t0). A
// curve with s0 = s1 never reaches the line. It is multiplied by the item
// factor (1 + the summed `airSpeedBonus` or `groundSpeedBonus`; a flying
// craft without energy multiplies it by `AirMoveForceMultWhenNoFuel`,
// raised to 0.1) and the fire factor (while fire is held the form's
// `...ThrustMultWhenFiring`, plus the SpinUp level x its bonus; a walking
// craft in stasis x `GndMoveForceMultWhenStasis`).
//
// SteerCraft. The stick's magnitude is capped at 1 and adds to the tick's
// fuel demand (the aim stick's weighted by `FuelConsumptionTurnOnlyScalar`).
// The stick direction is turned by the slot's level camera when it has a
// yaw, so that up on the stick is up on the screen, and normalised. The
// turn is a torque about the vertical axis in proportion to the heading
// difference (-pi..pi as -1..1); a flying craft with both sticks held is
// turned by the aim stick alone. The thrust (move stick only) is the
// direction x thrust x dt x `transformProgress`, with the Blink, Shield,
// booster and GndSpeed factors; it goes through the physics layer's force
// path, so a force given during a physics step acts in the next one. Last
// the body's tilt targets: full forward pitch straight ahead, back pitch
// straight back, roll sideways.
//
// A stick held at rest (zero vector) stores the zero direction and thrusts
// nothing; it does not turn the craft, and its tilt eases back as in the
// idle step (a zero direction has no heading to turn or bank toward).
//
// Lockstep: only synchronised state, the definition and the maths module.

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "game/player/craftSupport.h"
#include "game/player/player.h"

namespace {

constexpr float kNoFuelFactorFloor = 0.1f;
constexpr float kRadiansToDegrees  = 57.2957763671875f;
constexpr float kQuarterTurn       = 90.0f;
constexpr float kIdleRollDecay     = 0.9f;

Vec3 forwardAxis(const CVarnTitan& craft) {
    const Matrix4& w = craft.worldMatrix;
    return {w.m[4], w.m[5], w.m[6]};
}

bool gunSprayOn(const CVarnTitan& craft) {
    return craft.specialActive != 0 && craft.FormAbility() == kAbilityGunSpray;
}

// The aim stick's and the idle step's tilt: the roll eases back, the pitch
// is the gun spray's or none.
void easeTilt(const CVarnDef& def, const CVarnTitan& craft, CCraftControl& control) {
    control.tiltRoll *= kIdleRollDecay;
    control.tiltPitch = gunSprayOn(craft) ? def.GunSprayPitch : 0.0f;
}

}  // namespace

float thrustCurveValue(const Color& curve, float speed) {
    const float t0 = curve.r;
    const float t1 = curve.g;
    const float s0 = curve.b;
    const float s1 = curve.a;
    if (speed < s0)
        return t0;
    if (speed < s1)
        return t0 + (t1 - t0) * (speed - s0) / (s1 - s0);
    return t1;
}

float CPlayer::ThrustForSpeed(const CVarnTitan* target) const {
    if (target == nullptr || target->control == nullptr)
        return 0.0f;
    const CCraftControl& control = *target->control;
    const bool firing = control.fireHeld != 0;
    int spinUp = 0;
    const bool hasSpinUp = target->PassiveAbilityLevel(kPassiveSpinUp, spinUp);

    const Color* curve;
    float itemFactor;
    float fireFactor = 1.0f;
    if (target->flying) {
        curve = &def.ShipForwardThrustSettings;
        itemFactor = 1.0f + totalStats.airSpeedBonus;
        if (!(control.energy > 0.0f)) {
            float empty = def.AirMoveForceMultWhenNoFuel;
            if (empty < kNoFuelFactorFloor)
                empty = kNoFuelFactorFloor;
            itemFactor *= empty;
        }
        if (firing) {
            fireFactor = def.AirThrustMultWhenFiring;
            if (def.AirThrustMultWhenFiringAbilityBonus > 0.0f && hasSpinUp)
                fireFactor += static_cast<float>(spinUp) * def.AirThrustMultWhenFiringAbilityBonus;
        }
    } else {
        curve = &def.RobotForwardThrustSettings;
        itemFactor = 1.0f + totalStats.groundSpeedBonus;
        if (firing) {
            fireFactor = def.GndThrustMultWhenFiring;
            if (def.GndThrustMultWhenFiringAbilityBonus > 0.0f && hasSpinUp)
                fireFactor += static_cast<float>(spinUp) * def.GndThrustMultWhenFiringAbilityBonus;
        }
        if (InStasis(target))
            fireFactor *= def.GndMoveForceMultWhenStasis;
    }
    const Vec3 velocity = physGetLinearVelocity(const_cast<CVarnTitan*>(target));
    return thrustCurveValue(*curve, vec3Length(velocity)) * itemFactor * fireFactor;
}

void CPlayer::SteerCraft(CVarnTitan* target, float x, float y, bool isAimStick, bool otherStickActive) {
    if (dead || target == nullptr || target->control == nullptr)
        return;
    CCraftControl& control = *target->control;
    const float dt = clockStep();

    // 2-3. Magnitude, thrust and fuel demand.
    float magnitude = mSqrt(x * x + y * y);
    if (magnitude > 1.0f)
        magnitude = 1.0f;
    const float thrust = ThrustForSpeed(target) * magnitude;
    control.fuelDemand += isAimStick ? magnitude * def.FuelConsumptionTurnOnlyScalar : magnitude;

    // 4. Direction in the world, as the player's screen shows it.
    Vec3 d = {x, y, 0.0f};
    if (levelCameraYaw(index) != 0.0f)
        d = vec3TransformVector(d, levelCameraRotation(index));
    vec3Normalize(d);
    const bool hasDirection = !vec3IsZero(d);

    // 5. Stored directions.
    if (isAimStick) {
        target->aimDirection = d;
    } else {
        target->moveDirection = d;
        target->MoveAnimation(magnitude);
    }

    // 6. Turning.
    const bool turns = isAimStick || !(target->flying && otherStickActive);
    const Vec3 forward = forwardAxis(*target);
    if (turns && hasDirection) {
        const float c = angleDelta(vec3Heading(d), vec3Heading(forward), kPi) / kPi;
        float k;
        if (target->flying)
            k = def.ShipMaxRotTorque;
        else
            k = isAimStick ? def.RobotMaxRotTorqueTurnOnlyMode : def.RobotMaxRotTorque;
        physApplyTorque(target, {0.0f, 0.0f, k * c * dt});
    }

    // 7. Thrust.
    if (!isAimStick) {
        Vec3 force = d * thrust * dt * control.transformProgress;
        if (static_cast<int32_t>(stepCounter) < control.blinkEndFrame) {
            force *= def.BlinkForceMult *
                     varnAbilityScalar(def.AbilityBlinkScalars, target->SpecialAbilityLevel());
            const int32_t cooldown = def.BlinkTickCooldown;
            control.blinkCooldown = static_cast<uint8_t>(cooldown < 0 ? 0 : (cooldown > 255 ? 255 : cooldown));
        } else if (control.blinkCooldown != 0) {
            --control.blinkCooldown;
        }
        if (target->specialActive != 0 && target->FormAbility() == kAbilityShield)
            force *= def.ShieldThrustMod;
        if (target->boosterAttachments[0] != 0 || target->boosterAttachments[1] != 0)
            force *= def.BoosterThrustMod;
        int gndSpeed = 0;
        if (!target->flying && target->PassiveAbilityLevel(kPassiveGndSpeed, gndSpeed))
            force *= varnAbilityScalar(def.AbilityGndSpeedScalars, gndSpeed);
        control.lastInputFrame = static_cast<int32_t>(stepCounter);
        physApplyForce(target, force);
    }

    // 8. Tilt targets.
    if (target->transforming)
        return;
    if (isAimStick || !hasDirection) {
        easeTilt(def, *target, control);
        return;
    }
    const float r = angleDelta(vec3Heading(target->moveDirection), vec3Heading(forward), kPi) * kRadiansToDegrees;
    const float s = def.AimMaxTilt;
    float pitch;
    float roll;
    if (r > kQuarterTurn) {
        const float u = (r - kQuarterTurn) / kQuarterTurn * s;
        pitch = u;
        roll = -(s - u);
    } else if (r < -kQuarterTurn) {
        const float u = (-r - kQuarterTurn) / kQuarterTurn * s;
        pitch = u;
        roll = s - u;
    } else if (r > 0.0f) {
        const float u = r / kQuarterTurn * s;
        pitch = -(s - u);
        roll = -u;
    } else {
        const float u = -r / kQuarterTurn * s;
        pitch = -(s - u);
        roll = u;
    }
    control.tiltPitch = pitch * def.AimPitchMult;
    if (gunSprayOn(*target))
        control.tiltPitch += def.GunSprayPitch;
    control.tiltRoll = roll * def.AimRollMult;
}

uint8_t CPlayer::SteerIdle(CVarnTitan* target) {
    if (target == nullptr || target->control == nullptr)
        return 0;
    CCraftControl& control = *target->control;
    easeTilt(def, *target, control);
    target->MoveAnimation(0.0f);
    if (control.blinkCooldown != 0)
        --control.blinkCooldown;
    return control.blinkCooldown;
}
