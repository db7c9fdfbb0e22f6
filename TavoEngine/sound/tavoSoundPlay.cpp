/*
 * Answers the play calls by writing them to a log instead of mixing them. One-shot plays go
 * straight to record, while loops first ask startNullVoice for a voice and are logged only when
 * they get one. The shared g_plays holds the totals and the latest plays. beginSoundPlay is not
 * called here, so rate limits and trigger commands play no part.
 */
#include "TavoEngine/sound/tavoSoundPlay.h"

#include "TavoEngine/sound/tavoSoundServices.h"

namespace {

CSoundPlayLog g_plays;

void record(const SoundRef& sound, bool positioned, const Vec3& position, bool looping, SoundVoice voice) {
    ++g_plays.played;
    // The oldest entry makes room for the new one, so latest stays in play order while played goes
    // on counting.
    if (static_cast<int>(g_plays.latest.size()) >= kSoundPlayLogLimit) g_plays.latest.erase(g_plays.latest.begin());
    CSoundPlay play;
    play.soundHash  = sound.nameHash;
    play.positioned = positioned;
    play.position   = positioned ? position : Vec3{0.0f, 0.0f, 0.0f};
    play.looping    = looping;
    play.voice      = voice;
    play.category   = soundCategory(sound);
    play.gain       = sound.params.gain;
    g_plays.latest.push_back(play);
}

bool isFlat(const SoundRef& sound) {
    return (sound.params.flags & kSoundFlag2D) != 0;
}

bool startLoop(const SoundRef* sound, bool positioned, const Vec3& position, SoundVoice& voice) {
    // Cleared first, so a null sound also leaves the caller with 0.
    voice = 0;
    if (sound == nullptr) return false;
    voice = startNullVoice(sound->nameHash, positioned, position, sound->params.gain);
    if (voice == 0) return false;
    record(*sound, positioned, position, true, voice);
    return true;
}

}  // namespace

void playSound2D(const SoundRef* sound) {
    if (sound != nullptr) record(*sound, false, Vec3{0.0f, 0.0f, 0.0f}, false, 0);
}

void playSound3D(const SoundRef* sound, const Vec3& position) {
    if (sound == nullptr) return;
    // Flat sounds leave before the distance test and so never add to outOfRange.
    if (isFlat(*sound)) {
        playSound2D(sound);
        return;
    }
    const Vec3  listener = listenerPosition();
    const float dx = position.x - listener.x;
    const float dy = position.y - listener.y;
    const float dz = position.z - listener.z;
    const float farDistance = sound->params.farDistance;
    if (dx * dx + dy * dy + dz * dz > farDistance * farDistance) {
        ++g_plays.outOfRange;
        return;
    }
    record(*sound, true, position, false, 0);
}

bool playSoundLoop2D(const SoundRef* sound, SoundVoice& voice) {
    return startLoop(sound, false, Vec3{0.0f, 0.0f, 0.0f}, voice);
}

bool playSoundLoop3D(const SoundRef* sound, const Vec3& position, SoundVoice& voice) {
    const bool positioned = sound != nullptr && !isFlat(*sound);
    return startLoop(sound, positioned, position, voice);
}

// The reference stays valid across plays and resets, but its contents change with them; copy the
// log to compare two moments.
const CSoundPlayLog& soundPlayLog() {
    return g_plays;
}

void soundPlayLogResetForTest() {
    g_plays = CSoundPlayLog();
}
