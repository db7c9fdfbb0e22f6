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
//   setSoundLoopVolume   set a voice's volume; cancels a fade under way
//   setSoundLoopPitch    set a voice's playback rate factor (the loop
//                        "frequency" of the game's engine hums)
//
// Handle 0 is never a voice; every call on it does nothing (the volume
// reads 0).
//
// This is the null voice back end, the sound layer's stand-in until the
// mixer is built: nothing is heard, and each voice's last position, volume
// and how it was ended are recorded so tests can read them
// (`nullVoiceState`). A voice reads as playing (volume 1) until something
// sets its volume or ends it. Looping plays take a voice here
// (`startNullVoice`, tavoSoundPlay.h): the lowest handle that is not
// playing, with its record started afresh; a loop that is stopped or
// faded out gives its handle back, its record kept until the handle is
// taken again. With all 255 handles playing, no loop starts.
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
void  setSoundLoopPitch(SoundVoice voice, float pitch);

// A looping voice for the sound of that name hash (0 when every handle is
// playing), placed when `positioned`.
SoundVoice startNullVoice(uint32_t soundHash, bool positioned, const Vec3& position, float gain);

struct CNullVoiceState {
    Vec3  position     = {0.0f, 0.0f, 0.0f};
    float volume       = 1.0f;
    int   positionSets = 0;
    bool  loopEnded    = false;     // stopSoundLoop
    bool  stopped      = false;     // stopSound
    float fadeSeconds  = 0.0f;      // of the stopSound call; 0 again when a volume is set
    float pitch        = 1.0f;
    bool  playing      = false;     // taken by startNullVoice and not yet ended
    bool  positioned   = false;
    uint32_t soundHash = 0;         // the sound it was started for
};
const CNullVoiceState& nullVoiceState(SoundVoice voice);
void  nullVoiceResetForTest();
