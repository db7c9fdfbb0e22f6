// The mixer's settings file ("data/sounds/effects.txt"), read from a pack
// like the game's own, then a loud block mixed with what it set: every
// value stays in its range and the compressor's level between its
// multiplier 2 and no effect.

#include <cmath>
#include <cstdint>
#include <vector>

#include "TavoEngine/sound/tavoMixer.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

bool fuzzMixerSettings(const uint8_t* data, size_t size) {
    const char* path = "data/fuzz/mixerSettings.txt";
    bool kept = true;
    mixerResetForTest();
    mixerInit(44100, nullptr);
    if (fuzz::mountMembers(fuzz::splitMembers(data, size, path))) {
        if (!loadMixerSettings(path)) kept = false;
        const CMixerCompressor c = mixerCompressorState();
        if (c.threshold1 < 0 || c.threshold1 > 32768 || c.threshold2 < 0 || c.threshold2 > 32768) kept = false;
        if (c.multiplier1 < 0 || c.multiplier1 > 1024 || c.multiplier2 < 0 || c.multiplier2 > 1024) kept = false;
        if (c.attackRate < 0 || c.releaseRate < 0) kept = false;
        const float premultiplier = mixerGetSfxPremultiplier();
        if (!(premultiplier >= 0.0f && premultiplier <= 1.0f)) kept = false;

        auto* loud       = new CSoundSample;
        loud->frameCount = 3 * kMixerBlockFrames;
        loud->data.assign(static_cast<size_t>(loud->frameCount), 30000);
        for (int i = 0; i < 4; ++i) mixerStartVoice(loud, 0, 1.0f);
        std::vector<int16_t> out(2 * kMixerBlockFrames);
        for (int block = 0; block < 3; ++block) {
            if (mixerRead(out.data(), kMixerBlockFrames) != kMixerBlockFrames) kept = false;
            const CMixerCompressor after = mixerCompressorState();
            if (after.level < after.multiplier2 || after.level > 1024) kept = false;
        }
        mixerResetForTest();
        releaseSample(loud);
    }
    fuzz::unmountInput();
    return kept;
}
