#pragma once
// Voices: sounds playing in the world, known by a one-byte handle.
//
// A placed object keeps the voices of its looping sounds in its sound slots
// and moves them with itself every tick. What the world needs of a voice:
//
//   setSoundPosition     place the voice in 3-D
//   stopSoundLoop        end a looping voice: it stops looping and runs out
//   stopSound            stop a voice with a fade time
//   getSoundVolume       the voice's current volume
//   setSoundLoopVolume   set a voice's volume
//
// Handle 0 is never a voice; every call on it does nothing (the volume
// reads 0).
//
// This is the null voice back end, the sound layer's stand-in until the
// mixer is built: nothing is heard, and each voice's last position, volume
// and how it was ended are recorded so tests can read them
// (`nullVoiceState`). A voice reads as playing (volume 1) until something
// sets its volume or ends it.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

using SoundVoice = uint8_t;

void  setSoundPosition(SoundVoice voice, const Vec3& position);
void  stopSoundLoop(SoundVoice voice);
void  stopSound(SoundVoice voice, float fadeSeconds);
float getSoundVolume(SoundVoice voice);
void  setSoundLoopVolume(SoundVoice voice, float volume);

struct CNullVoiceState {
    Vec3  position     = {0.0f, 0.0f, 0.0f};
    float volume       = 1.0f;
    int   positionSets = 0;
    bool  loopEnded    = false;     // stopSoundLoop
    bool  stopped      = false;     // stopSound
    float fadeSeconds  = 0.0f;      // of the stopSound call
};
const CNullVoiceState& nullVoiceState(SoundVoice voice);
void  nullVoiceResetForTest();
