#pragma once
// The lockstep random generator.
//
// Every client of a lockstep match must draw exactly the same random numbers
// in the same order, so simulation code (everything that runs inside the
// game tick) takes its random numbers from this one generator and from
// nothing else. Cosmetic code (particles, sound variation, menu sparkle)
// uses the local generators instead and must never draw from this one.
//
// The generator is two 16-bit multiply-with-carry lanes. One step:
//   Z := 36969 * (Z & 0xFFFF) + (Z >> 16)        (mod 2^32)
//   W := 18000 * (W & 0xFFFF) + (W >> 16)        (mod 2^32)
//   value := (Z << 16) + W                       (mod 2^32)
// `lockstepRandom` returns the value with bit 31 cleared.
// `lockstepRandomRange` turns the whole 32-bit value into a fraction
// value * 2^-32 rounded to single precision (so it lies in [0, 1] and can be
// exactly 1), then returns base + span * fraction computed in double
// precision and rounded to single precision. These roundings are part of the
// contract: every client reproduces them bit for bit.
//
// The lanes live in the session record (world/tavoSession.h), which binds
// them here (`lockstepRandomBindLanes`) when the program starts; until then
// the generator keeps lanes of its own with the seed values. Each session start
// reseeds them (Z = 0x1B33D761, W = 0x46344270: one step on from the
// cosmetic generators' seeds 12345 and 65435); nothing else writes them
// except a replay or sync check restoring lanes it read earlier. Before the
// first reseed the lanes already hold the seed values.
//
// Main thread only; there is no lock.

#include <cstdint>

struct LockstepLanes {
    uint32_t z;
    uint32_t w;
};

constexpr uint32_t kLockstepSeedZ = 0x1B33D761u;
constexpr uint32_t kLockstepSeedW = 0x46344270u;

int32_t       lockstepRandom();                             // 0 .. 2^31-1
float         lockstepRandomRange(float base, float span);  // base + span * [0, 1]
void          lockstepRandomReseed();                       // lanes := the seeds
LockstepLanes lockstepRandomLanes();                        // for the sync checksum and replays
void          lockstepRandomSetLanes(const LockstepLanes& lanes);
// The lanes the generator steps from now on (the session record's); null
// pointers are ignored.
void          lockstepRandomBindLanes(uint32_t* laneZ, uint32_t* laneW);

// The pure pieces, for generators that keep their own lanes with the same
// recurrence and roundings.
uint32_t      lockstepLanesStep(LockstepLanes& lanes);      // one step, the 32-bit value
float         lockstepRangeFromValue(uint32_t value, float base, float span);
