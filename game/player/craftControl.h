#pragma once
// The control block of one craft.
//
// Every player keeps two: the primary craft's and the second craft's. The
// craft keeps a pointer to its block once it is attached to the player. The
// block holds what the player's commands and the craft's handling steer by
// (sticks, fire and cargo buttons, transform and action timers, energy,
// respawn waits) and what the drawing smooths (banking, flight height,
// camera blend).
//
// A new block has `cameraBlend` 1, `transformProgress` 1 and
// `viewDirection` (0, 1, 0); everything else is 0.
//
// Its part of the sync checksum (`AddToSyncHash`, fed by the player's) is
// every field in declaration order as 32-bit words (the two 16-bit values
// widened, `eventValue` with its sign), the two vectors as their twelve
// bytes each and the flag bytes one byte each, except: the banking pairs,
// `transformStart`, `transformProgress`, `energyChangeFrame` and the last
// four bytes stay out, and the end goes `moveActive`, `aimActive`,
// `blinkEndFrame`, `blinkCooldown` (widened), `autoInjected`, `fireHeld`,
// `fireHeldPrev`, `recycling`, `selfDestructArmed`, `specialHeld`,
// `lockOnAim`, `lockHold`, and last `specialHeldNext` widened.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

struct CCraftControl {
    float    fho                = 0.0f;   // flight height offset the titan command sets
    float    smoothedFho        = 0.0f;
    float    tiltRoll           = 0.0f;   // banking targets and their smoothed values
    float    bank               = 0.0f;
    float    tiltPitch          = 0.0f;
    float    pitch              = 0.0f;
    float    unusedZero         = 0.0f;   // stays 0; still part of the checksum
    float    walkBlend          = 0.0f;   // 0..1 toward the walking form
    float    cameraBlend        = 1.0f;   // follow-camera blend
    float    transformTimer     = 0.0f;   // transform time left
    float    transformStart     = 0.0f;   // the transform time it started with
    float    transformProgress  = 1.0f;
    float    fuelDemand         = 0.0f;   // stick demand of this tick
    int32_t  transformLock      = 0;      // non-zero: the walking form is refused
    float    actionCooldown     = 0.0f;   // seconds during which transform and drop are refused
    Vec3     autoMoveVector     = {0.0f, 0.0f, 0.0f};   // the computer seat's move stick
    Vec3     viewDirection      = {0.0f, 1.0f, 0.0f};   // the aim direction
    float    energy             = 0.0f;   // energy (fuel) left
    int32_t  rechargeTicks      = 0;      // 1 or more: recharging at its base
    int32_t  lastRechargeFrame  = 0;
    int32_t  energyChangeFrame  = 0;
    int32_t  lastInputFrame     = 0;      // frame of the last steering input
    int32_t  specialTiming      = 0;      // special-ability timing
    float    fireCooldown       = 0.0f;
    float    fireHoldTime       = 0.0f;
    uint16_t gunSide            = 0;
    int16_t  eventValue         = 0;      // value of event 50
    float    preRespawnDelay    = 0.0f;
    float    respawnCountdown   = 0.0f;
    float    autoRepairTimer    = 0.0f;   // seconds since the hull last took damage
    float    moveStickX         = 0.0f;   // sticks as -1..1
    float    moveStickY         = 0.0f;
    float    aimStickX          = 0.0f;
    float    aimStickY          = 0.0f;
    float    lockOnDirection[2] = {0.0f, 0.0f};   // the stored lock-on direction
    int32_t  blinkEndFrame      = 0;
    uint8_t  blinkCooldown      = 0;
    uint8_t  moveActive         = 0;
    uint8_t  aimActive          = 0;
    uint8_t  autoInjected       = 0;      // an automatic action was injected this tick
    uint8_t  fireHeld           = 0;
    uint8_t  fireHeldPrev       = 0;
    uint8_t  recycling          = 0;
    uint8_t  selfDestructArmed  = 0;
    uint8_t  lockOnAim          = 0;
    uint8_t  lockHold           = 0;      // keeps the last lock-on direction
    uint8_t  specialHeld        = 0;      // the cargo hold
    uint8_t  specialHeldNext    = 0;      // the byte after it
    uint8_t  energyLow          = 0;
    uint8_t  fireLatched        = 0;
    uint8_t  isSecondCraft      = 0;      // this block is the second craft's
    uint8_t  hasSecondCraft     = 0;      // on the primary block: a second craft exists

    // Back to the construction values, except that the respawn waits
    // (`preRespawnDelay`, `respawnCountdown`) and the pairing flags keep
    // theirs.
    void     Reset();
    void     AddToSyncHash(uint32_t& state, bool& parity) const;
};
