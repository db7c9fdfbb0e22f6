/*
 * Turns play requests, volume symbols and console lines into calls on the mixer, the music stream
 * and the sound output. A play by name becomes a record through getSound, passes the rate gate and
 * the sample choice in beginPlay, and ends as a mixer voice; a loop also gives back a handle,
 * which the later controls pass straight to the mixer. The listener, the start-up flags and the
 * last announcement tick live in one object shared by the commands and the public calls. The
 * console knows the commands only after soundStart or soundStartDisabled has run.
 */
#include "TavoEngine/sound/tavoSoundFront.h"

#include <cstdlib>
#include <string>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/platform/tavoSoundOutput.h"
#include "TavoEngine/sound/tavoMixer.h"
#include "TavoEngine/sound/tavoMusic.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoPhysObj.h"

namespace {

// The test reset replaces state as a whole. The registered flag stands outside it, so a reset
// cannot make the commands enter the console's map a second time.
struct SoundFront {
    CSoundFrontState state;
    Vec3             listener   = {0.0f, 0.0f, 0.0f};
    bool             registered = false;
};

SoundFront& front() {
    static SoundFront f;
    return f;
}

bool isFlat(const SoundRef& sound) {
    return (sound.params.flags & kSoundFlag2D) != 0;
}

// The sample of an allowed play; null when the play is refused or there is
// nothing to play.
CSoundSample* beginPlay(const SoundRef& sound) {
    // The gate counts the play and queues its trigger commands before a sample is chosen. A play
    // that then finds no sample or gets no voice has still used up one of its allowed plays.
    if (!beginSoundPlay(sound.def)) return nullptr;
    return pickSoundSample(sound.def);
}

bool startLoop(const SoundRef* sound, bool placed, const Vec3& position, SoundVoice& handle) {
    // Cleared before the first return, so after a failed start the caller holds 0 and not the
    // number of an older voice.
    handle = 0;
    if (sound == nullptr) return false;
    CSoundSample* sample = beginPlay(*sound);
    if (sample == nullptr) return false;
    const CSoundParams& p = sound->params;
    if (placed)
        mixerStartLoop3D(sample, soundCategory(*sound), p.gain, position.x, position.y, position.z,
                         p.nearDistance, p.farDistance, handle);
    else
        mixerStartLoop(sample, soundCategory(*sound), p.gain, handle);
    return handle != 0;
}

// A volume symbol as a fraction: atoi(value) x 0.01, `missing` without it.
float volumeSymbol(const char* name, float missing) {
    // atoi drops a fraction: "75" gives 0.75 and "80.9" gives 0.80. Text that is no number gives
    // 0; `missing` is used only when the symbol itself is not there.
    const char* value = symGetPtr(name);
    return value != nullptr ? static_cast<float>(std::atoi(value)) * 0.01f : missing;
}

// --- Commands -------------------------------------------------------------------

void soundCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (!args.ValidArg(1, "cmd.sound")) return;
    if (args.ArgIs(1, "uiGen")) {
        // The command word counts as a token, so three means sound, uiGen and the symbol. A symbol
        // value of "62.5" is stored as 0.625, and an absent symbol leaves "_menufloat" as it was.
        if (!args.NumArgsIs(3)) return;
        if (const char* value = symGetPtr(args.Arg(2)))
            floatSymSet("_menufloat", static_cast<float>(std::atof(value)) * 0.01f);
    } else if (args.ArgIs(1, "updateVolumes")) {
        updateSoundVolumes();
    } else if (args.ArgIs(1, "reload")) {
        // The records go first because they point at the definitions destroyed by the next call.
        // Both must be emptied before loading, since loadSoundDefs appends and a lookup takes the
        // first match, so old definitions would hide the new ones.
        clearSoundRefs();
        clearSoundDefs();
        loadSoundDefs();
        loadMixerSettings(kMixerSettingsFile);
    } else {
        args.UnknownArg(1, "cmd.sound");
    }
}

void playSoundCommand(CConsoleArgs& args, CBaseObject* target) {
    if (!args.ValidArg(1)) return;
    bool placed   = false;
    Vec3 position = {0.0f, 0.0f, 0.0f};
    if (target != nullptr) {
        if (CPhysObj* object = target->AsPhysObj()) {
            position = object->Position();
            placed   = true;
        }
    }
    // Five tokens are the command, the name and x, y, z. This runs after the target test, so given
    // coordinates win over the target's position; with only one or two numbers they are ignored.
    if (args.HasArgs(5)) {
        position = {args.ArgFloat(2), args.ArgFloat(3), args.ArgFloat(4)};
        placed   = true;
    }
    const SoundRef* sound = getSound(args.Arg(1));
    if (placed)
        playSound3D(sound, position);
    else
        playSound2D(sound);
}

void playSoundForPlayerCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (!args.ValidArg(1) || !args.ValidArg(2)) return;
    const int player = args.ArgInt(1);
    // Clients whose local player is another one stop here, before getSound, so they make no record
    // for the name.
    if (player != netServices().LocalPlayerIndex()) return;
    Vec3 position = {0.0f, 0.0f, 0.0f};
    CGameAppBase* app = getGameApp();
    // The position is set back to the origin in case the failed call has written part of it.
    // playSound3D still applies its distance test, so a listener far from the origin hears
    // nothing.
    if (app == nullptr || !app->GetPlayerCraftPosition(player, position)) position = {0.0f, 0.0f, 0.0f};
    playSound3D(getSound(args.Arg(2)), position);
}

// A slot of the four, or -1.
int soundSlot(const CConsoleArgs& args, int i) {
    // Token i exists only when there are at least i + 1 tokens, so a missing slot gives -1, as
    // does a number outside the range, and callers do nothing.
    if (!args.HasArgs(i + 1)) return -1;
    const int slot = args.ArgInt(i);
    return slot >= 0 && slot < kPhysObjSoundSlots ? slot : -1;
}

void managedSoundLoopCommand(CConsoleArgs& args, CBaseObject* target) {
    CPhysObj* object = target != nullptr ? target->AsPhysObj() : nullptr;
    if (object == nullptr) {
        consoleDebugLog("Can't process 'managedSoundLoop' without a target");
        args.UnknownArg(1, "ccmd.managedSoundLoop");
        return;
    }
    if (args.ArgIs(1, "start")) {
        if (!args.ValidArg(2, "ccmd.managedSoundLoop")) return;
        const int slot = soundSlot(args, 3);
        if (slot < 0) return;
        // Tested before the play starts, so a loop already held in the slot costs neither a
        // counted play nor trigger commands.
        if (args.ArgIs(4, "ifInactive") && object->HasSoundSlot(slot)) return;
        SoundVoice handle = 0;
        // The slot is written only when a voice was had; after a refused start it keeps the handle
        // it held before.
        if (playSoundLoop3D(getSound(args.Arg(2)), object->Position(), handle))
            object->SetSoundSlot(slot, handle);
    } else if (args.ArgIs(1, "stop")) {
        const int slot = soundSlot(args, 2);
        if (slot >= 0) object->SetSoundSlot(slot, 0);
    } else if (args.ArgIs(1, "fadeout")) {
        const int slot = soundSlot(args, 2);
        if (slot >= 0) object->StopSoundSlot(slot, args.ArgFloat(3));
    } else {
        args.UnknownArg(1, "ccmd.managedSoundLoop");
    }
}

void startTrack(const char* track) {
    if (!musicStart(track)) consoleDebugLogf("Couldn't load music track: %s", track);
}

void musicCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (args.ArgIs(1, "start") && args.HasArgs(3)) {
        startTrack(args.Arg(2));
    } else if (args.ArgIs(1, "stop")) {
        musicStop();
    } else if (args.ArgIs(1, "toggle") && args.HasArgs(3)) {
        // The track is required even when the toggle will only stop the music, because the branch
        // tests for three tokens first.
        if (isMusicPlaying())
            musicStop();
        else
            startTrack(args.Arg(2));
    } else {
        args.UnknownArg(1, "ccmd.music");
    }
}

void announceCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (!args.HasArgs(2)) return;
    const SoundRef* sound = getSound(args.Arg(1));
    if (sound == nullptr) return;
    CGameAppBase* app = getGameApp();
    if (app != nullptr && app->IsInMatch()) {
        uint32_t& last = front().state.lastAnnounceTick;
        const uint32_t now = stepCounter;
        // The stored tick outlives a match. If the clock has since gone back, an old high value
        // would hold announcements off until the clock passed it, so it is forgotten.
        if (now < last) last = 0;
        // With the last announcement at tick 1000, a line at 1119 waits and one at 1120 plays. The
        // sum is made in 64 bits so that a tick near the top of the 32-bit range cannot wrap and
        // let a line through early.
        if (static_cast<uint64_t>(now) < static_cast<uint64_t>(last) + kAnnouncerSpacingTicks) {
            // The whole line is queued, not the sound, so it comes back through this handler and
            // is tested again. The stored tick is not moved, so waiting lines do not lengthen the
            // wait.
            consoleQueue(args.GetLine().c_str(), kAnnouncerRetrySeconds, nullptr, 0, consoleCurrentOrigin());
            return;
        }
        last = now;
    }
    playSound2D(sound);
}

void emptySoundCommand(CConsoleArgs& /*args*/, CBaseObject* /*target*/) {}

// The registered entries: each answers with its handler while the
// commands are on, with the empty one otherwise.
template <ConsoleFn handler>
void soundEntry(CConsoleArgs& args, CBaseObject* target) {
    (front().state.commandsOn ? handler : emptySoundCommand)(args, target);
}

struct SoundCommandEntry {
    const char* name;
    bool        levelBound;
    // Holds a soundEntry instance rather than the handler itself. The instance reads commandsOn at
    // each call, so the handlers can be switched without registering again.
    ConsoleFn   entry;
    const char* usage;
};

const SoundCommandEntry kSoundCommands[] = {
    {"music", false, soundEntry<musicCommand>, "music start <track> | stop | toggle <track>"},
    {"managedSoundLoop", false, soundEntry<managedSoundLoopCommand>,
     "managedSoundLoop start <sound> <slot> [ifInactive] | stop <slot> | fadeout <slot> <seconds>"},
    {"playSoundForPlayer", true, soundEntry<playSoundForPlayerCommand>, "playSoundForPlayer <player> <sound>"},
    {"playSound", true, soundEntry<playSoundCommand>, "playSound <sound> [x y z]"},
    {"announce", true, soundEntry<announceCommand>, "announce <sound>"},
    {"sound", false, soundEntry<soundCommand>, "sound uiGen <symbol> | updateVolumes | reload"},
};

// soundStart also registers soundStop with atexit, and the test reset calls it too, so it must
// bear running more than once.
CQuitStepRegistrar g_soundQuitStep(soundStop);

}  // namespace

// --- Start-up -------------------------------------------------------------------

void registerSoundCommands(bool handlersOn) {
    SoundFront& f = front();
    // Set before the early return, so a later call still switches the handlers on or off although
    // the console entries are made once.
    f.state.commandsOn = handlersOn;
    if (f.registered) return;
    f.registered = true;
    for (const SoundCommandEntry& c : kSoundCommands)
        consoleRegisterFn(nameHashNoCaseConst(c.name), c.entry, c.levelBound, c.name, c.usage);
}

bool soundStart() {
    registerSoundCommands(true);
    front().state.started = true;
    // The audio thread must never outlive what it mixes: the mixer's and
    // the music's state exist before it starts, and the output stops at
    // exit before they are destroyed.
    (void)mixerSettingsState();
    (void)musicState();
    // The static makes the registration happen once, however often soundStart runs. Exit handlers
    // run in reverse order with the destruction of statics, so its place after the two state calls
    // matters.
    static const bool stopsAtExit = std::atexit(soundStop) == 0;
    (void)stopsAtExit;
    // On failure started stays true and outputRunning false, which tells a missing device from a
    // start-up that never ran.
    if (!soundOutputStart(kSoundSampleRate, mixerRead)) {
        openHelpPage("soundOutputStart", __FILE__, __LINE__, kHelpSound, "Failed to initialize sound device: %s",
                     soundOutputError());
        return false;
    }
    mixerInit(kSoundSampleRate, musicMix);
    loadMixerSettings(kMixerSettingsFile);
    front().state.outputRunning = true;
    return true;
}

void soundStartDisabled() {
    registerSoundCommands(false);
}

void soundStop() {
    soundOutputStop();
    front().state.outputRunning = false;
}

// --- Playing --------------------------------------------------------------------

void playSound2D(const SoundRef* sound) {
    if (sound == nullptr) return;
    if (CSoundSample* sample = beginPlay(*sound)) mixerStartVoice(sample, soundCategory(*sound), sound->params.gain);
}

void playSound3D(const SoundRef* sound, const Vec3& position) {
    if (sound == nullptr) return;
    if (isFlat(*sound)) {
        playSound2D(sound);
        return;
    }
    const CSoundParams& p = sound->params;
    const Vec3  listener  = front().listener;
    const float dx = position.x - listener.x;
    const float dy = position.y - listener.y;
    const float dz = position.z - listener.z;
    // Comparing squares avoids a root. With a far distance of 100, an offset of (60, 80, 0) gives
    // exactly 10000 and still plays. The test must stay before beginPlay, or sounds out of range
    // would use up the rate limit.
    if (dx * dx + dy * dy + dz * dz > p.farDistance * p.farDistance) return;
    if (CSoundSample* sample = beginPlay(*sound))
        mixerStartVoice3D(sample, soundCategory(*sound), p.gain, position.x, position.y, position.z, p.nearDistance,
                          p.farDistance);
}

bool playSoundLoop2D(const SoundRef* sound, SoundVoice& handle) {
    return startLoop(sound, false, Vec3{0.0f, 0.0f, 0.0f}, handle);
}

bool playSoundLoop3D(const SoundRef* sound, const Vec3& position, SoundVoice& handle) {
    // The null test guards isFlat, which reads the record; startLoop then rejects the null itself.
    const bool placed = sound != nullptr && !isFlat(*sound);
    return startLoop(sound, placed, position, handle);
}

// --- Loop controls --------------------------------------------------------------

void stopSoundLoop(SoundVoice handle) {
    mixerStopLoop(handle);
}

void fadeOutSoundLoop(SoundVoice handle, float seconds) {
    mixerFadeOutLoop(handle, seconds);
}

void setSoundLoopPosition(SoundVoice handle, const Vec3& position) {
    mixerSetLoopPosition(handle, position.x, position.y, position.z);
}

void setSoundLoopVolume(SoundVoice handle, float gain) {
    mixerSetLoopGain(handle, gain);
}

float getSoundLoopVolume(SoundVoice handle) {
    return mixerGetLoopGain(handle);
}

void setSoundLoopPitch(SoundVoice handle, float pitch) {
    mixerSetLoopPitch(handle, pitch);
}

// --- Listener and volumes -------------------------------------------------------

void setSoundListener(const Vec3& position) {
    // The copy here serves the distance test of playSound3D, the mixer's serves its own voices;
    // set both together or the two would disagree.
    front().listener = position;
    mixerSetListener(position.x, position.y, position.z);
}

Vec3 soundListener() {
    return front().listener;
}

void updateSoundVolumes() {
    const float master    = volumeSymbol("MasterVol", 1.0f);
    const float music     = volumeSymbol("MusicVol", 0.0f);
    const float effects   = volumeSymbol("SoundVol", 0.0f);
    const float menu      = volumeSymbol("MenuVol", 0.0f);
    const float announcer = volumeSymbol("AnnouncerVol", 0.0f);
    mixerSetMasterVolume(master);
    mixerSetMusicVolume(music);
    // Only the effects category is scaled: a premultiplier of 0.5 with "SoundVol" at 80 gives 0.4.
    // The product is worked out here, so a changed symbol or premultiplier needs another call.
    mixerSetCategoryVolume(0, mixerGetSfxPremultiplier() * effects);
    mixerSetCategoryVolume(1, menu);
    mixerSetCategoryVolume(2, announcer);
}

// --- State ----------------------------------------------------------------------

CSoundFrontState soundFrontState() {
    return front().state;
}

void soundFrontResetForTest() {
    soundStop();
    SoundFront& f = front();
    f.state    = CSoundFrontState();
    f.listener = {0.0f, 0.0f, 0.0f};
}
