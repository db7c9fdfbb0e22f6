#pragma once
// Playing sounds: what the world objects, the craft and the units call to
// make a sound heard.
//
//   playSound2D(sound)                    a one-shot without position
//   playSound3D(sound, position)          a one-shot at a world position: a
//                                         "2D" sound plays as playSound2D;
//                                         otherwise nothing at all when the
//                                         squared distance from the listener
//                                         (tavoSoundServices.h) exceeds the
//                                         square of the sound's far distance
//                                         (single precision)
//   playSoundLoop2D(sound, voice out)     a looping voice (the game's
//                                         "playSoundLoop"); false and voice 0
//                                         when no voice can be had
//   playSoundLoop3D(sound, position, voice out)
//                                         the same placed at the position
//                                         ("2D" sounds without position); a
//                                         loop starts at any distance
// A null `SoundRef` plays nothing (and a loop answers false, voice 0). The
// voice of a loop is then steered and ended through tavoSoundVoice.h.
//
// Sounds are presentation only: nothing here reads or changes simulated
// state, and no play draws from the lockstep generator.
//
// This is the sound front end's stand-in until the mixer is built: nothing
// is heard. Every play that would start is recorded in `soundPlayLog` (the
// sound, its position when it has one, whether it loops, its voice, its
// category and gain; at most `kSoundPlayLogLimit`, the oldest gives way),
// and one-shots dropped by the distance test are counted.
//
// Main thread only.

#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/sound/tavoSoundVoice.h"

constexpr int kSoundPlayLogLimit = 1024;

void playSound2D(const SoundRef* sound);
void playSound3D(const SoundRef* sound, const Vec3& position);
bool playSoundLoop2D(const SoundRef* sound, SoundVoice& voice);
bool playSoundLoop3D(const SoundRef* sound, const Vec3& position, SoundVoice& voice);

struct CSoundPlay {
    uint32_t   soundHash  = 0;
    bool       positioned = false;
    Vec3       position   = {0.0f, 0.0f, 0.0f};   // (0, 0, 0) without position
    bool       looping    = false;
    SoundVoice voice      = 0;                     // loops only
    int        category   = 0;
    float      gain       = 1.0f;
};
struct CSoundPlayLog {
    long                    played          = 0;   // every play that started
    long                    outOfRange      = 0;   // one-shots beyond their far distance
    std::vector<CSoundPlay> latest;                // oldest first
};
const CSoundPlayLog& soundPlayLog();
void                 soundPlayLogResetForTest();
