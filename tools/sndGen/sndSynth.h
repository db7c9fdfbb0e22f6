#pragma once
// Rendering a sound description into 16-bit frames.
//
// Every value comes from the description and its seed: the noise and the
// crackle draw from `CSndRandom`, a small generator of this tool seeded from
// the description's seed and the layer's index, so the same description
// gives the same frames on every run, and adding a layer does not change
// the others. Nothing here reads the clock or a shared generator.

#include <cstdint>
#include <vector>

#include "tools/sndGen/sndDescription.h"

// SplitMix64: a tiny, well-mixed generator with a 64-bit state.
class CSndRandom {
public:
    explicit CSndRandom(uint64_t seed) : state(seed) {}
    uint64_t Next();
    double   Unit();      // [0, 1)
    double   Signed();    // [-1, 1)

private:
    uint64_t state;
};

struct SndFrames {
    int                  rate     = 0;
    int                  channels = 0;
    int                  frames   = 0;
    std::vector<int16_t> values;        // frames x channels, interleaved
};

// Renders the description; the result has round(length x rate) frames. A
// sound that does not loop ends with a 5 ms fade to silence; a looping one
// has its tail faded over its head instead.
SndFrames renderSnd(const SndDescription& description);
