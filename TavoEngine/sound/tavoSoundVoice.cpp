/*
 * Keeps one record per possible handle in a fixed table. startNullVoice claims a record, the
 * setters write to it, and either stop call frees it for the next start while its values stay
 * readable.
 */
#include "TavoEngine/sound/tavoSoundVoice.h"

namespace {

// With 256 entries, no one-byte handle can index outside the table; entry 0 is never handed out.
CNullVoiceState g_voices[256];

}  // namespace

void setSoundPosition(SoundVoice voice, const Vec3& position) {
    if (voice == 0) return;
    g_voices[voice].position = position;
    ++g_voices[voice].positionSets;
}

void stopSoundLoop(SoundVoice voice) {
    if (voice == 0) return;
    // The handle is free from this moment, so its holder should forget it: the next start may give
    // it to another loop.
    g_voices[voice].loopEnded = true;
    g_voices[voice].playing   = false;
}

void stopSound(SoundVoice voice, float fadeSeconds) {
    if (voice == 0) return;
    g_voices[voice].stopped     = true;
    g_voices[voice].fadeSeconds = fadeSeconds;
    g_voices[voice].playing     = false;
}

float getSoundVolume(SoundVoice voice) {
    return voice == 0 ? 0.0f : g_voices[voice].volume;
}

void setSoundLoopVolume(SoundVoice voice, float volume) {
    if (voice == 0) return;
    g_voices[voice].volume      = volume;
    g_voices[voice].fadeSeconds = 0.0f;
}

void setSoundLoopPitch(SoundVoice voice, float pitch) {
    if (voice != 0) g_voices[voice].pitch = pitch;
}

SoundVoice startNullVoice(uint32_t soundHash, bool positioned, const Vec3& position, float gain) {
    for (int v = 1; v < 256; ++v) {
        CNullVoiceState& state = g_voices[v];
        if (state.playing) continue;
        // Clears the previous loop's pitch, fade and end marks before the new values go in.
        state            = CNullVoiceState();
        state.playing    = true;
        state.positioned = positioned;
        state.position   = positioned ? position : Vec3{0.0f, 0.0f, 0.0f};
        state.volume     = gain;
        state.soundHash  = soundHash;
        return static_cast<SoundVoice>(v);
    }
    return 0;
}

const CNullVoiceState& nullVoiceState(SoundVoice voice) {
    return g_voices[voice];
}

void nullVoiceResetForTest() {
    for (CNullVoiceState& v : g_voices) v = CNullVoiceState();
}
