#pragma once
// A player's cosmetic choices from its flair and pets: up to three shot
// colour variants (a colour pair and four effect lists each), the missile
// effect pair, contrails and destruction effects. The shot code reads
// them; the player set-up clears them (`Reset`) and applies the effect line
// of each flair and pet item again (`applyCosmeticLine`).
//
// Effect lines, tokenised like console lines, by their first word (any
// case):
//   shotColor key value [/mzlAir fx] [/mzlGnd fx] [/gndImp fx] [/airImp fx]
//       [/bothImp fx]   fills the next free variant; the options add to the
//                       lists of that variant; a fourth variant is dropped
//   missilePfx a b      the missile effect pair (exactly these tokens)
//   contrails fx...     contrail effects
//   pet model material [options]
//                       a pet (follower.h) placed at the craft, when it parses
//   destructionFx name  a destruction effect
// Anything else, a known word with too few tokens, an unknown option and an
// option without its effect are reported as argument errors and skipped.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CFollower;

constexpr int kShotColorSlots = 3;

struct CShotColorSlot {
    uint32_t              key   = 0;       // 0: free
    uint32_t              value = 0;
    std::vector<uint32_t> muzzleAir;
    std::vector<uint32_t> muzzleGround;
    std::vector<uint32_t> impactGround;
    std::vector<uint32_t> impactAir;
};

struct CPlayerCosmetics {
    int32_t                  shotColorCount = 0;
    int32_t                  shotColorNext  = 0;    // the variant the next own shot uses
    CShotColorSlot           shotColors[kShotColorSlots];
    int32_t                  missileEffect[2] = {0, 2};
    std::vector<uint32_t>    contrails;
    std::vector<std::string> destructionEffects;

    void Reset();
    // Stores the pair in the first free slot and counts it; false (nothing
    // stored) when all three are taken.
    bool AddSlot(uint32_t key, uint32_t value);
};

// Applies one item's effect line; a pet that parses is placed at
// `craftPosition` (when given) and appended to `pets`.
void applyCosmeticLine(CPlayerCosmetics& cosmetics, std::vector<std::unique_ptr<CFollower>>& pets, int ownerSlot,
                       const Vec3* craftPosition, const char* line);
