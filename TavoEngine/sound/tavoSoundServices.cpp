/*
 * Keeps call counts and the latest listener position in one file-wide record. The position reads
 * as the origin until setListener is first called, and again after a reset, which replaces the
 * whole record.
 */
#include "TavoEngine/sound/tavoSoundServices.h"

namespace {

struct SoundState {
    CNullSoundLog log;
    Vec3          listener = {0.0f, 0.0f, 0.0f};
};

SoundState g_sound;

}  // namespace

bool startSound() {
    ++g_sound.log.outputStarts;
    return true;
}

void registerSilentSoundCommands() {
    g_sound.log.silentCommands = true;
}

void setListener(const Vec3& position, const Vec3& /*forward*/, const Vec3& /*up*/) {
    ++g_sound.log.listenerUpdates;
    g_sound.listener = position;
}

Vec3 listenerPosition() {
    return g_sound.listener;
}

const CNullSoundLog& nullSoundLog() {
    return g_sound.log;
}

void nullSoundResetForTest() {
    g_sound = SoundState();
}
