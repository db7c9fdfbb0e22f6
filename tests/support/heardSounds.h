#pragma once
// What the tests hear: sounds that reach the mixer, read back from its
// voice table.
//
// A play only takes a mixer voice when its definition gives a sample, so
// a test names the sounds it listens for with `audibleSound`: a
// definition of that name whose one wave holds a short generated sample
// (tests never read sample files). `heardVoices` lists the voices that
// play, in handle order (a start takes the first free voice, so the
// latest play is last while nothing has been mixed), each with the name
// of the audible sound it plays. `resetHeard` releases every voice, every
// definition and the front end's state; `silence` only the voices.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/sound/tavoMixer.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/sound/tavoSoundFront.h"

namespace sound_test {

struct HeardVoice {
    uint8_t     handle   = 0;
    std::string name;              // "" for a sample no audible sound gave
    MixerVoice  voice;
    bool        placed() const     { return (voice.flags & kVoice3D) != 0; }
    bool        looping() const    { return (voice.flags & kVoiceLooping) != 0; }
    bool        fading() const     { return (voice.flags & kVoiceFading) != 0; }
};

inline std::vector<std::string>& audibleNames() {
    static std::vector<std::string> names;
    return names;
}

// A definition with these parameters whose wave plays `frames` frames.
inline void audibleSound(const char* name, const CSoundParams& params = CSoundParams(), int frames = 4096) {
    setSoundDefForTest(name, params);
    CSoundDef* def = findSoundDef(nameHashNoCase(name));
    if (def == nullptr || def->waves.empty()) return;
    if (def->waves[0].sample == nullptr) {
        std::vector<int16_t> values(static_cast<size_t>(frames), 1000);
        def->waves[0].sample = makeSample(values.data(), 1, frames, 44100);
    }
    audibleNames().push_back(name);
}

inline std::string audibleNameOf(const CSoundSample* sample) {
    for (const std::string& name : audibleNames()) {
        const CSoundDef* def = findSoundDef(nameHashNoCase(name.c_str()));
        if (def != nullptr && !def->waves.empty() && def->waves[0].sample == sample) return name;
    }
    return "";
}

inline std::vector<HeardVoice> heardVoices() {
    std::vector<HeardVoice> out;
    for (int h = 1; h <= kMixerVoiceCount; ++h) {
        const MixerVoice v = mixerVoiceState(static_cast<uint8_t>(h));
        if (v.sample == nullptr) continue;
        HeardVoice heard;
        heard.handle = static_cast<uint8_t>(h);
        heard.voice  = v;
        heard.name   = audibleNameOf(v.sample);
        out.push_back(heard);
    }
    return out;
}

// The loop was stopped: it no longer loops and has nothing left to play
// (it ends with the next block), or its voice is already free.
inline bool loopEnded(uint8_t handle) {
    const MixerVoice v = mixerVoiceState(handle);
    return v.sample == nullptr || ((v.flags & kVoiceLooping) == 0 && v.position >= v.sample->frameCount);
}

// Every voice started since the last reset, and the latest of them.
inline long playsHeard() {
    return static_cast<long>(mixerStartCount());
}
inline HeardVoice lastHeard() {
    HeardVoice heard;
    heard.handle = mixerLastStart();
    heard.voice  = mixerVoiceState(heard.handle);
    heard.name   = audibleNameOf(heard.voice.sample);
    return heard;
}

inline int heardCount() {
    return static_cast<int>(heardVoices().size());
}

inline void resetHeard() {
    mixerResetForTest();
    soundFrontResetForTest();
    soundDefsResetForTest();
    audibleNames().clear();
}

// Undefined sounds as a "default" entry gives them, and these names
// audible. Declared before anything asks for them by name: a record made
// earlier keeps the definition it was made with.
inline void listenFor(std::initializer_list<const char*> names) {
    setSoundDefaultsForTest(CSoundParams());
    for (const char* name : names) audibleSound(name);
}

// Every voice released; the definitions stay.
inline void silence() {
    mixerResetForTest();
}

}  // namespace sound_test
