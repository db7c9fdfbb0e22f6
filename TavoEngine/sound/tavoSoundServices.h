#pragma once
// The sound layer's services that start-up, the data step and the tick call.
//
// The game data step starts sound output (`startSound`) when sound is
// enabled, or registers the sound console commands as silent no-ops when it
// is not ("/silent", "/nosound"), and then loads the sound definitions
// (`loadSoundDefs`, tavoSoundDefs.h); the end of every tick places the
// listener (`setListener`: only the position is kept, the two orientation
// vectors are passed along and not used).
//
// This is the null sound back end, the sound layer's stand-in until the
// mixer and its output are built: nothing is heard, and every call is
// recorded in `nullSoundLog`.
//
// Main thread only.

#include "TavoEngine/core/tavoMath.h"

bool startSound();                      // true: output started
void registerSilentSoundCommands();
void setListener(const Vec3& position, const Vec3& forward, const Vec3& up);
Vec3 listenerPosition();

struct CNullSoundLog {
    int  outputStarts      = 0;
    bool silentCommands    = false;
    int  listenerUpdates   = 0;
};
const CNullSoundLog& nullSoundLog();
void nullSoundResetForTest();
