#pragma once
// Sounds by name: the `SoundRef` records that callers hold.
//
// Every sound is asked for by name. `getSound` answers one `SoundRef` per
// name, cached under the lower-case name hash of the whole requested text
// (".wav" included), so names that differ only in the case of A-Z share
// one record. A `SoundRef` carries a copy of its definition's five play
// parameters, taken when it was made; the play calls (tavoSoundPlay.h)
// read the copy.
//
//   getSound(name)          the cached record, made on a miss; null only
//                           for a null or empty name
//   getRandomSound(text)    a text holding a blank, tab or newline is a
//                           list, tokenised as a console line: no token
//                           gives null, one token is used as it is, of n
//                           tokens the one at (next `mwcRand`) mod n (the
//                           cosmetic generator, never the lockstep one);
//                           the chosen name goes through `getSound`. A
//                           text without separators is `getSound` itself
//   soundNameHash(name)     the lower-case name hash when `getSound` of
//                           the name gives a record, else 0; the way data
//                           stores sound names as hashes
//   findSoundByHash(hash)   the cached record of that hash; null when none
//                           has been made yet (it makes none)
//   clearSoundRefs()        frees every record: pointers held elsewhere are
//                           invalid afterwards, holders ask again by name
//
// This is the sound definitions' stand-in until the definition file
// ("data/sounds/audioWrappers.txt") and the samples are read: every name
// is a plain definition with the defaults of a definition block (flags 0,
// pitch 1, gain 1, near distance 5, far distance 100); a test may give a
// name other parameters (`setSoundDefForTest`) before asking for it.
// Nothing here touches simulated state.
//
// Main thread only.

#include <cstdint>
#include <string>

// Definition flags a play reads.
enum : uint32_t {
    kSoundFlag3D        = 0x004u,
    kSoundFlag2D        = 0x008u,   // plays without position even when given one
    kSoundFlagMenu      = 0x100u,   // mixer category 1
    kSoundFlagAnnouncer = 0x200u,   // mixer category 2 (when not "Menu")
};

struct CSoundParams {
    uint32_t flags        = 0;
    float    pitch        = 1.0f;
    float    gain         = 1.0f;
    float    nearDistance = 5.0f;
    float    farDistance  = 100.0f;
};

struct SoundRef {
    std::string  name;                  // as first requested
    uint32_t     nameHash = 0;          // nameHashNoCase(name)
    CSoundParams params;                // copied when the record was made
};

SoundRef* getSound(const char* name);
SoundRef* getRandomSound(const char* text);
uint32_t  soundNameHash(const char* name);
SoundRef* findSoundByHash(uint32_t nameHash);
void      clearSoundRefs();
int       soundRefCount();

// Mixer category of a play: 1 "Menu", else 2 "Announcer", else 0 (effects).
int       soundCategory(const SoundRef& sound);

// The parameters a name gets when its record is made (tests only); cleared
// by `soundDefsResetForTest`, which also frees every record.
void      setSoundDefForTest(const char* name, const CSoundParams& params);
void      soundDefsResetForTest();
