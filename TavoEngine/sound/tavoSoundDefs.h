#pragma once
// Sound definitions and the `SoundRef` records that callers hold.
//
// Every sound is asked for by name. The definition file
// "data/sounds/audioWrappers.txt" gives named definitions (`CSoundDef`): the
// five play parameters, a weighted list of sample files (wave entries), console
// lines to queue on every allowed play and a play-rate limit. A name the file
// does not define gets an on-demand definition: the on-demand defaults as
// play parameters (all zero until a load, then those of the definition named
// "default") and one wave, the name itself as a file under
// "data/sounds/WAV/".
//
// `getSound` answers one `SoundRef` per name, cached under the lower-case
// name hash of the whole requested text (".wav" included), so names that
// differ only in the case of A-Z share one record. A `SoundRef` carries its
// definition and a copy of the definition's play parameters taken when it
// was made; the play calls read the copy.
//
//   getSound(name)          the cached record, made on a miss (the file's
//                           definition of that hash, else a new on-demand
//                           one); null only for a null or empty name
//   getRandomSound(text)    a text holding a blank, tab or newline is a
//                           list, tokenised as a console line: no token gives
//                           null, one token is used as it is, of n tokens the
//                           one at (next `mwcRand`) mod n (the cosmetic
//                           generator, never the lockstep one); the chosen
//                           name goes through `getSound`. A text without
//                           separators is `getSound` itself
//   soundNameHash(name)     the lower-case name hash when `getSound` of the
//                           name gives a record, else 0
//   findSoundByHash(hash)   the cached record of that hash; null when none
//                           has been made (it makes none)
//   findSoundDef(hash)      the file's definitions in file order, then the
//                           on-demand ones in creation order: the first of
//                           that name hash; null when none
//   createSoundDefForFile(name)  a new on-demand definition for the name
//   loadSoundDefs()         reads the definition file and appends its
//                           definitions; false (nothing changed) when the
//                           file cannot be opened
//   clearSoundDefs()        releases every loaded sample and destroys every
//                           definition (the on-demand defaults stay)
//   clearSoundRefs()        empties the cache. Records handed out before stay
//                           allocated until exit with no definition and zero
//                           parameters, so a holder that kept one plays
//                           nothing; holders ask again by name
//   beginSoundPlay(def)     the play-rate gate: false when the definition has
//                           had its maximum of plays within its window of
//                           ticks (the clock's `stepCounter`); otherwise the
//                           play is counted and its trigger commands are
//                           queued as console lines (delay 0, no target)
//   pickSoundSample(def)    one wave is taken without a random draw; of
//                           several, x = mwcRandRange(0, 1) walks the
//                           weights; the wave's sample is loaded on first use
//                           (a failed load is tried again on the next play);
//                           null when there is no wave or no sample
//
// Definition file, read with `CScriptFile` (keywords ignore case):
//   audio <name> {          a definition; body keys one a line up to "}":
//     assets                a wave block on the following lines, "{" ..
//       { wave <file> <weight> ... }   "}"; weights become fractions of
//                           their sum (equal shares when the sum is not
//                           above 0)
//     inherit <name>        the play parameters of a definition read before
//     dist <near> <far>     Gain <percent>    Pitch <percent>
//     CullAt <far>          far, and near = far / 32
//     Flag <name>           ORs a flag bit (table below)
//     TriggerCmd <line>     a console line queued on every allowed play
//     MaxPlaybackInTicks <count> <ticks>   the play-rate limit (count 0 or
//                           below: none)
//   symbol <key> <value>    a file-local constant (the first one wins; a
//                           value "$key" takes that key's value); a numeric
//                           argument beginning with "$" is looked up first
// Integers are read with atoi ("Gain 55.5" is 0.55), floats with atof.
// Unknown keys and flag names go to the debug log and are skipped.
//
// Sounds are presentation: nothing here reads or changes simulated state.
// Main thread only; the samples' reference counts change under the mixer
// lock (tavoSoundSample.h).

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "TavoEngine/sound/tavoSoundSample.h"

// Definition flags ("Flag" names).
enum : uint32_t {
    kSoundFlagCullIfNotVisible = 0x001u,   // kept, no effect
    kSoundFlagCullWithNoZ      = 0x002u,   // kept, no effect
    kSoundFlag3D               = 0x004u,   // kept, no effect
    kSoundFlag2D               = 0x008u,   // plays without position even when given one
    kSoundFlagNoPan            = 0x020u,   // kept, no effect
    kSoundFlagPauseAtten       = 0x080u,   // kept, no effect
    kSoundFlagMenu             = 0x100u,   // mixer category 1
    kSoundFlagAnnouncer        = 0x200u,   // mixer category 2 (when not "Menu")
};

// The five play parameters (a definition block's defaults).
struct CSoundParams {
    uint32_t flags        = 0;
    float    pitch        = 1.0f;
    float    gain         = 1.0f;
    float    nearDistance = 5.0f;
    float    farDistance  = 100.0f;
};

// One candidate sample file of a definition.
struct CSoundWave {
    CSoundSample* sample = nullptr;   // null until loaded, or after a failed load
    float         weight = 1.0f;      // fraction of the block's total weight
    std::string   fileName;           // relative to "data/sounds/WAV/"
};

struct CSoundDef {
    uint32_t                 nameHash = 0;   // nameHashNoCase of the name
    CSoundParams             params;
    std::vector<std::string> triggerCommands;
    std::vector<CSoundWave>  waves;
    std::deque<uint32_t>     recentPlays;     // ticks of the last plays, oldest first
    int32_t                  maxPlays    = 0; // 0: no limit
    int32_t                  windowTicks = 0;
};

struct SoundRef {
    CSoundDef*   def = nullptr;         // null once retired by clearSoundRefs
    CSoundParams params;                // copied when the record was made
    std::string  name;                  // as first requested
    uint32_t     nameHash = 0;          // nameHashNoCase(name)
};

constexpr const char* kSoundDefsFile = "data/sounds/audioWrappers.txt";

SoundRef*     getSound(const char* name);
SoundRef*     getRandomSound(const char* text);
uint32_t      soundNameHash(const char* name);
SoundRef*     findSoundByHash(uint32_t nameHash);
CSoundDef*    findSoundDef(uint32_t nameHash);
CSoundDef*    createSoundDefForFile(const char* name);
bool          loadSoundDefs();
bool          loadSoundDefsFile(const char* path);   // the same format from another file
void          clearSoundDefs();
void          clearSoundRefs();
bool          beginSoundPlay(CSoundDef* def);
CSoundSample* pickSoundSample(CSoundDef* def);
int           soundRefCount();                 // records in the cache

// Mixer category of a play: 1 "Menu", else 2 "Announcer", else 0 (effects).
int           soundCategory(const SoundRef& sound);
int           soundFlagsCategory(uint32_t flags);

// Read access for tests and tools.
const std::deque<CSoundDef>&  audioSoundDefs();      // the file's, in file order
int                           onDemandSoundDefCount();
const CSoundParams&           onDemandSoundDefaults();

// Tests: a file definition of the name with these parameters and one wave
// named like it; the reset clears the cache and every definition and puts
// the on-demand defaults back to all zero.
void          setSoundDefForTest(const char* name, const CSoundParams& params);
void          setSoundDefaultsForTest(const CSoundParams& params);
void          soundDefsResetForTest();
