#pragma once
// The sound front end: what the rest of the program calls to make sound.
//
// It starts the sound output (or leaves the sound commands silent), turns
// `SoundRef` records (tavoSoundDefs.h) into mixer voices (tavoMixer.h),
// lets world objects steer their looping sounds by handle, applies the
// player's volume settings, keeps the listener, and owns the console
// commands "sound", "playSound", "playSoundForPlayer", "managedSoundLoop",
// "music" and "announce".
//
// Start-up (the engine's first-time data load runs exactly one of these,
// before the sound definitions are loaded):
//   soundStart          registers the six commands with their handlers,
//                       starts the output (44100 frames a second, fed by
//                       `mixerRead`), then `mixerInit` with the music
//                       stream's callback and the mixer settings of
//                       "data/sounds/effects.txt". When the output cannot
//                       start, "Failed to initialize sound device: %s" goes
//                       to the sound help page (tavoFatal.h: the browser is
//                       only started for a player at a desktop) and the
//                       game goes on: the commands keep their handlers and
//                       voices are taken without being heard. True when
//                       the output runs.
//   soundStartDisabled  the sound switch is off ("/nosound", "/silent"):
//                       the six commands do nothing at all.
//   soundStop           stops the output (the audio thread) at shutdown.
// The commands enter the console's map once per run; `registerSoundCommands`
// decides which handlers answer them: the real ones or the shared empty one.
//
// Playing (each does nothing for a null `SoundRef`):
//   playSound2D         `beginSoundPlay` (a refused play does nothing), a
//                       sample, a voice without position with the
//                       definition's category and gain
//   playSound3D         a "2D" sound plays as playSound2D; otherwise a
//                       position whose squared distance from the listener
//                       (single precision) is beyond the square of the far
//                       distance plays nothing and is not counted; else a
//                       placed voice with near and far distance
//   playSoundLoop2D/3D  a looping voice (a 3-D loop starts at any distance);
//                       true when a voice was had; the handle is written
//                       either way (0: none)
// The category of a play: 1 for "Menu" sounds, else 2 for "Announcer"
// sounds, else 0.
//
// Loop handles are one byte, the mixer voice's index + 1; 0 is no voice.
// The controls by handle ignore 0 and handles of free voices:
//   stopSoundLoop       the voice stops looping and ends
//   fadeOutSoundLoop    the voice fades out over the seconds and ends
//   setSoundLoopPosition, setSoundLoopVolume (ends a fade), getSoundLoopVolume
//   (0 for no voice), setSoundLoopPitch (a playback speed factor)
//
// `setSoundListener` keeps the listener here (for the distance test) and in
// the mixer; the engine places it every simulated frame.
//
// `updateSoundVolumes` reads the percent symbols "MasterVol", "MusicVol",
// "SoundVol", "MenuVol" and "AnnouncerVol" (a missing one reads 0, a missing
// "MasterVol" 1.0) and sets the master volume, the music volume and the
// categories: effects = the mixer's effects premultiplier x SoundVol, menu =
// MenuVol, announcer = AnnouncerVol.
//
// Commands:
//   sound uiGen <symbol>        (exactly three tokens) the float symbol
//                               "_menufloat" takes the symbol's value x 0.01
//   sound updateVolumes         `updateSoundVolumes`
//   sound reload                the definitions and the mixer settings again
//   playSound <name> [x y z]    3-D at the line's target, or at the three
//                               numbers when given; 2-D without either
//   playSoundForPlayer <player> <name>   only for this client's local
//                               player, at that player's craft (the origin
//                               when it has none)
//   managedSoundLoop start <name> <slot> [ifInactive] | stop <slot> |
//                    fadeout <slot> <seconds>
//                               the looping sounds in the target world
//                               object's four sound slots; a slot outside
//                               0..3 does nothing
//   music start <track> | stop | toggle <track>
//                               the music stream (tavoMusic.h); a track name
//                               is a file name and goes through its rule
//   announce <name>             during a match, a line within 120 ticks of
//                               the last announcement is queued again 2 s
//                               later; outside a match it plays at once
// "playSound", "playSoundForPlayer" and "announce" are level-bound: their
// queued lines are dropped when the level is cleared.
//
// Sounds are presentation: nothing here reads or changes simulated state,
// and nothing draws from the lockstep generator. Main thread only; the
// mixer and the music stream take their own locks (mixer, then music).

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/sound/tavoSoundDefs.h"

using SoundVoice = uint8_t;   // a sound loop handle; 0 = none

constexpr int         kSoundSampleRate      = 44100;
constexpr int         kAnnouncerSpacingTicks = 120;
constexpr float       kAnnouncerRetrySeconds = 2.0f;
constexpr const char* kMixerSettingsFile    = "data/sounds/effects.txt";

bool  soundStart();
void  soundStartDisabled();
void  soundStop();
void  registerSoundCommands(bool handlersOn);

void  playSound2D(const SoundRef* sound);
void  playSound3D(const SoundRef* sound, const Vec3& position);
bool  playSoundLoop2D(const SoundRef* sound, SoundVoice& handle);
bool  playSoundLoop3D(const SoundRef* sound, const Vec3& position, SoundVoice& handle);

void  stopSoundLoop(SoundVoice handle);
void  fadeOutSoundLoop(SoundVoice handle, float seconds);
void  setSoundLoopPosition(SoundVoice handle, const Vec3& position);
void  setSoundLoopVolume(SoundVoice handle, float gain);
float getSoundLoopVolume(SoundVoice handle);
void  setSoundLoopPitch(SoundVoice handle, float pitch);

void  setSoundListener(const Vec3& position);
Vec3  soundListener();

void  updateSoundVolumes();

// What start-up did, for tests and the debug display.
struct CSoundFrontState {
    bool     started          = false;   // soundStart ran
    bool     outputRunning    = false;   // and its output started
    bool     commandsOn       = false;   // the commands answer with their handlers
    uint32_t lastAnnounceTick = 0;       // tick of the last announcement in a match
};
CSoundFrontState soundFrontState();
// Stops the output and forgets the listener, the announcement tick and
// start-up (the commands stay registered, with their handlers off).
void             soundFrontResetForTest();
