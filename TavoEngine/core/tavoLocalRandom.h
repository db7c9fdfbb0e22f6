#pragma once
// Local (cosmetic) random generators.
//
// Two small generators that are NOT synchronised between clients: sound
// variants, particles, camera shake, decal sizes, masking characters, menu
// text choices. Simulation code that must agree between clients never draws
// from them; it uses the session's lockstep generator instead.
//
//   Lehmer            one 32-bit word, 1337 at program start. A step is
//                     state = state * 16807 mod 2^32 with bit 31 cleared
//                     (so modulo 2^31, not the prime 2^31 - 1).
//   multiply-with-carry  two lanes Z = 12345, W = 65435 at program start;
//                     Z = 36969 * (Z & 0xFFFF) + (Z >> 16),
//                     W = 18000 * (W & 0xFFFF) + (W >> 16),
//                     value = (Z << 16) + W  (mod 2^32).
//
// Neither is ever reseeded while the program runs.
//
// A third generator, `localRand`, gives the small integers 0..32767 that
// cosmetic jitter and other throw-away variation ask for. It is a 32-bit
// linear congruential step, state = state * 214013 + 2531011 (mod 2^32),
// returning bits 16..30 of the new state. Its state is 1 at program start;
// start-up seeds it from the clocks' counter (`localRandSeedFromClock`:
// varied from run to run on the platform's counter, the same on a manual
// source, so a run paced by hand draws the same frames), and a test or a
// tool may seed it to replay a sequence. It is our own, so its numbers are
// the same on every C library; the C library's rand() is never used.
//
// Main thread only; the states have no lock.

#include <cstdint>

constexpr int kLocalRandMax = 32767;

int   lehmerRand();                              // new state / 2: 0 .. 2^30 - 1
float lehmerRandRange(float base, float span);   // base + span * (state mod 16384) / 16384, in [base, base + span)
int   mwcRand();                                 // the step's value with bit 31 cleared
float mwcRandRange(float base, float span);      // base + span * value / 2^32 (as float; may reach base + span)
int   localRand();                               // 0 .. kLocalRandMax
void  localRandSeed(uint32_t seed);              // the sequence restarts from this state
void  localRandSeedFromClock();                  // localRandSeed(perfTicks()), core/tavoClock.h

// Puts all three generators back to their program-start states, so tests can
// check the exact sequences.
void  resetLocalRandomForTest();
