// The sound layer's readers of outside data: sample files (RIFF WAVE and
// Ogg Vorbis, as a patch could deliver them) and the sound definition file
// with the sample files it names.

#include <cmath>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/sound/tavoSoundSample.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

bool consistent(const CDecodedSound& s) {
    return (s.channels == 1 || s.channels == 2) && s.frameCount > 0 &&
           s.values.size() == static_cast<size_t>(s.frameCount) * s.channels;
}

bool sampleKept(const CSoundSample* s) {
    return s == nullptr || ((s->channels == 1 || s->channels == 2) && s->frameCount > 0 && s->refCount == 1 &&
                            s->data.size() == static_cast<size_t>(s->frameCount) * s->channels);
}

// Read, then made into a sample at the rate read and at 22050 Hz (doubled).
bool checkDecoded(bool read, const CDecodedSound& sound, const std::string& error) {
    if (!read) return !error.empty() && sound.values.empty();
    if (!consistent(sound)) return false;
    bool kept = true;
    for (int rate : {sound.sampleRate, 22050}) {
        CSoundSample* s = makeSample(sound.values.data(), sound.channels, sound.frameCount, rate);
        if (s == nullptr || !sampleKept(s)) kept = false;
        if (s != nullptr && rate == 22050 && s->frameCount != 2 * sound.frameCount) kept = false;
        releaseSample(s);
    }
    return kept;
}

}  // namespace

bool fuzzSoundSample(const uint8_t* data, size_t size) {
    CDecodedSound sound;
    std::string   error;
    bool kept = checkDecoded(readWaveSample(data, size, sound, error), sound, error);
    kept = checkDecoded(decodeOggSample(data, size, sound, error), sound, error) && kept;
    return kept;
}

bool fuzzSoundDefs(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    soundDefsResetForTest();
    // A path of its own, so the game's definition file in the data pack does
    // not shadow the input.
    const char* path = "data/fuzz/audioWrappers.txt";
    bool kept = true;
    if (fuzz::mountMembers(fuzz::splitMembers(data, size, path)) && loadSoundDefsFile(path)) {
        for (const CSoundDef& def : audioSoundDefs()) {
            float sum = 0.0f;
            for (const CSoundWave& wave : def.waves) {
                if (!std::isfinite(wave.weight)) kept = false;
                sum += wave.weight;
            }
            if (!def.waves.empty() && std::fabs(sum - 1.0f) > 1e-3f && sum > 0.0f) kept = false;
        }
        // Every definition played a few times through its record: the gate,
        // the pick and the lazy loads of the sample files it names.
        std::vector<uint32_t> hashes;
        for (const CSoundDef& def : audioSoundDefs()) hashes.push_back(def.nameHash);
        for (uint32_t hash : hashes) {
            CSoundDef* def = findSoundDef(hash);
            if (def == nullptr) { kept = false; continue; }
            for (int i = 0; i < 3; ++i) {
                if (beginSoundPlay(def) && !sampleKept(pickSoundSample(def))) kept = false;
            }
        }
    }
    soundDefsResetForTest();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return kept;
}
