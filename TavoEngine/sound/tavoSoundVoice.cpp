#include "TavoEngine/sound/tavoSoundVoice.h"

namespace {

CNullVoiceState g_voices[256];

}  // namespace

void setSoundPosition(SoundVoice voice, const Vec3& position) {
    if (voice == 0) return;
    g_voices[voice].position = position;
    ++g_voices[voice].positionSets;
}

void stopSoundLoop(SoundVoice voice) {
    if (voice != 0) g_voices[voice].loopEnded = true;
}

void stopSound(SoundVoice voice, float fadeSeconds) {
    if (voice == 0) return;
    g_voices[voice].stopped     = true;
    g_voices[voice].fadeSeconds = fadeSeconds;
}

float getSoundVolume(SoundVoice voice) {
    return voice == 0 ? 0.0f : g_voices[voice].volume;
}

void setSoundLoopVolume(SoundVoice voice, float volume) {
    if (voice != 0) g_voices[voice].volume = volume;
}

const CNullVoiceState& nullVoiceState(SoundVoice voice) {
    return g_voices[voice];
}

void nullVoiceResetForTest() {
    for (CNullVoiceState& v : g_voices) v = CNullVoiceState();
}
