/*
 * Turns a script of sound definitions into records that callers look up by name, and decides for
 * each play whether it may start and which sample it uses. `getSound` binds a name to its
 * definition, making one on demand when the script has none, and caches the result by name hash. A
 * record copies its parameters when it is made, so the script has to be loaded before the first
 * lookup of a name for its values to count. Samples are loaded at the first pick and held by the
 * definition until `clearSoundDefs`. All of it shares one state object, which has no lock of its
 * own.
 */
#include "TavoEngine/sound/tavoSoundDefs.h"

#include <cstring>
#include <map>
#include <memory>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

// Callers keep bare pointers to definitions and records, so the containers must not move them: a
// deque leaves its elements in place on push_back, and the others own separate heap objects.
// Changing `audioDefs` to a vector would leave `SoundRef::def` dangling after growth.
struct SoundDefsState {
    std::deque<CSoundDef>                         audioDefs;      // the file's, by value, in file order
    std::vector<std::unique_ptr<CSoundDef>>       onDemandDefs;   // in creation order
    CSoundParams                                  onDemandDefaults = zeroParams();
    std::map<uint32_t, std::unique_ptr<SoundRef>> refs;           // by lower-case name hash
    std::vector<std::unique_ptr<SoundRef>>        retiredRefs;    // kept until exit

    // With these values an on-demand definition has gain 0, until a script with a "default"
    // definition or a test sets others.
    static CSoundParams zeroParams() {
        CSoundParams zero;
        zero.pitch = zero.gain = zero.nearDistance = zero.farDistance = 0.0f;
        return zero;
    }
};

SoundDefsState& state() {
    static SoundDefsState s;
    return s;
}

bool isList(const char* text) {
    return std::strpbrk(text, " \t\n") != nullptr;
}

// The one wave is named after the definition itself, so a definition without an "assets" block
// plays the file of its own name.
CSoundDef newDefinition(const char* name) {
    CSoundDef def;
    def.nameHash = nameHashNoCase(name);
    CSoundWave wave;
    wave.fileName = name;
    def.waves.push_back(wave);
    return def;
}

// ---------------------------------------------------------------------------
// The definition file

using Constants = std::map<std::string, std::string>;

struct FlagName {
    const char* name;
    uint32_t    bit;
};
// Flags are only ever added to a definition: "2D" sets its own bit and does not take away a "3D"
// set earlier or inherited.
const FlagName kFlagNames[] = {
    {"CullIfNotVisible", kSoundFlagCullIfNotVisible},
    {"CullWithNoZ", kSoundFlagCullWithNoZ},
    {"3D", kSoundFlag3D},
    {"2D", kSoundFlag2D},
    {"NoPan", kSoundFlagNoPan},
    {"PauseAtten", kSoundFlagPauseAtten},
    {"Menu", kSoundFlagMenu},
    {"Announcer", kSoundFlagAnnouncer},
};

// A numeric argument: "$key" reads the constant of that key when there is one.
const char* numericText(const CConsoleArgs& args, int i, const Constants& constants) {
    const char* text = args.Arg(i);
    if (text != nullptr && text[0] == '$') {
        // Keys are stored with their "$", so the whole text is looked up. An unknown key falls
        // through and is converted as the plain text it is.
        auto it = constants.find(text);
        if (it != constants.end()) return it->second.c_str();
    }
    return text;
}

int argInt(const CConsoleArgs& args, int i, const Constants& constants) {
    return textToInt(numericText(args, i, constants));
}

float argFloat(const CConsoleArgs& args, int i, const Constants& constants) {
    return textToFloat(numericText(args, i, constants));
}

// The wave block after "assets": its "{" on a line of its own, "wave" lines,
// then "}".
void readWaves(CScriptFile& file, CSoundDef& def, const Constants& constants) {
    // Drops the wave `newDefinition` put in, or those of an earlier block. `weights` runs parallel
    // to `def.waves`, so both must start empty and grow together.
    def.waves.clear();
    std::vector<int> weights;
    while (file.NextLine()) {
        const CConsoleArgs& args = file.args;
        if (args.EndsWithCloseBrace()) break;
        if (args.EndsWithOpenBrace()) continue;
        if (!args.ArgIs(0, "wave") || !args.HasArgs(2)) continue;
        CSoundWave wave;
        wave.fileName = args.Arg(1);
        def.waves.push_back(wave);
        weights.push_back(args.HasArgs(3) ? argInt(args, 2, constants) : 0);
    }
    double sum = 0.0;
    for (int w : weights) sum += w;
    for (size_t i = 0; i < def.waves.size(); ++i) {
        // A block whose weights add up to nothing shares evenly rather than
        // dividing by zero.
        def.waves[i].weight = sum > 0.0 ? static_cast<float>(weights[i] / sum)
                                        : 1.0f / static_cast<float>(def.waves.size());
    }
}

void readBody(CScriptFile& file, CSoundDef& def, const Constants& constants) {
    while (file.NextLine()) {
        const CConsoleArgs& args = file.args;
        if (args.EndsWithCloseBrace()) return;
        // This test comes before the keywords, so a line that ends in an open brace is skipped
        // whole, whatever it starts with.
        if (args.EndsWithOpenBrace()) continue;
        CSoundParams& p = def.params;
        if (args.ArgIs(0, "assets")) {
            readWaves(file, def, constants);
        } else if (args.ArgIs(0, "inherit")) {
            if (!args.HasArgs(2)) continue;
            // Replaces every parameter, so values set above this line are lost and those below
            // override the parent's. Waves, trigger commands and the play limit are not inherited.
            // The definition being read is not in the list yet, so the parent must come earlier;
            // an unknown one is ignored.
            if (const CSoundDef* from = findSoundDef(nameHashNoCase(args.Arg(1)))) p = from->params;
        } else if (args.ArgIs(0, "dist")) {
            if (!args.HasArgs(3)) continue;
            p.nearDistance = argFloat(args, 1, constants);
            p.farDistance  = argFloat(args, 2, constants);
        } else if (args.ArgIs(0, "Gain")) {
            if (!args.HasArgs(2)) continue;
            // Percent to factor: 80 becomes 0.8. "Pitch" works the same way.
            p.gain = static_cast<float>(argInt(args, 1, constants)) / 100.0f;
        } else if (args.ArgIs(0, "Flag")) {
            if (!args.HasArgs(2)) continue;
            bool known = false;
            for (const FlagName& flag : kFlagNames) {
                if (args.ArgIs(1, flag.name)) {
                    p.flags |= flag.bit;
                    known = true;
                }
            }
            if (!known) args.UnknownArg(1);
        } else if (args.ArgIs(0, "Pitch")) {
            if (!args.HasArgs(2)) continue;
            p.pitch = static_cast<float>(argInt(args, 1, constants)) / 100.0f;
        } else if (args.ArgIs(0, "CullAt")) {
            if (!args.HasArgs(2)) continue;
            p.farDistance  = argFloat(args, 1, constants);
            // The near distance is 1/32 of the far one: 64 gives 2. Both values of an earlier
            // "dist" are overwritten.
            p.nearDistance = p.farDistance * 0.03125f;
        } else if (args.ArgIs(0, "TriggerCmd")) {
            if (!args.HasArgs(2)) continue;
            def.triggerCommands.emplace_back(args.Arg(1));
        } else if (args.ArgIs(0, "MaxPlaybackInTicks")) {
            if (!args.HasArgs(3)) continue;
            def.maxPlays    = argInt(args, 1, constants);
            def.windowTicks = argInt(args, 2, constants);
        } else {
            args.UnknownArg(0);
        }
    }
}

void readSymbol(const CConsoleArgs& args, Constants& constants) {
    const std::string key = args.Arg(1);
    if (constants.count(key) != 0) return;   // the first definition wins
    std::string value = args.Arg(2);
    if (value[0] == '$') {
        auto it = constants.find(value);
        // Resolved once, on definition: the constant referred to must stand earlier in the file,
        // and its stored value has already been through this step.
        if (it != constants.end()) value = it->second;
    }
    constants.emplace(key, value);
}

}  // namespace

// ---------------------------------------------------------------------------
// Definitions

CSoundDef* findSoundDef(uint32_t nameHash) {
    // The first match wins: script definitions go before on-demand ones, and of two with the same
    // name the earlier counts.
    SoundDefsState& s = state();
    for (CSoundDef& def : s.audioDefs)
        if (def.nameHash == nameHash) return &def;
    for (auto& def : s.onDemandDefs)
        if (def->nameHash == nameHash) return def.get();
    return nullptr;
}

// Does not check for an existing definition; `getSound` searches first. The defaults are copied,
// so a later change to them does not reach it.
CSoundDef* createSoundDefForFile(const char* name) {
    if (name == nullptr) return nullptr;
    SoundDefsState& s = state();
    auto def = std::make_unique<CSoundDef>(newDefinition(name));
    def->params = s.onDemandDefaults;
    s.onDemandDefs.push_back(std::move(def));
    return s.onDemandDefs.back().get();
}

bool loadSoundDefs() {
    return loadSoundDefsFile(kSoundDefsFile);
}

// Appends to what is already loaded. As lookups take the first match, a reload needs
// `clearSoundDefs` first or the old definitions keep winning. Constants last for this one call.
bool loadSoundDefsFile(const char* path) {
    CScriptFile file;
    if (path == nullptr || !file.Open(path, kFileNoCache)) return false;
    SoundDefsState& s = state();
    Constants constants;
    while (file.NextLine()) {
        const CConsoleArgs& args = file.args;
        if (args.ArgIs(0, "audio") && args.HasArgs(3) && args.EndsWithOpenBrace()) {
            // The name is taken before `readBody` moves on, since the next line replaces `args`.
            CSoundDef def = newDefinition(args.Arg(1));
            readBody(file, def, constants);
            s.audioDefs.push_back(std::move(def));
        } else if (args.ArgIs(0, "symbol") && args.NumArgsIs(3)) {
            readSymbol(args, constants);
        } else {
            args.UnknownArg(0);
        }
    }
    // Done after the last line, so "default" may stand anywhere in the file. Without one the
    // previous defaults stay.
    if (const CSoundDef* def = findSoundDef(nameHashNoCase("default"))) s.onDemandDefaults = def->params;
    return true;
}

void clearSoundDefs() {
    SoundDefsState& s = state();
    {
        // The mixer lock guards the sample reference counts. A voice still playing holds its own
        // reference, so its sample outlives this release.
        std::lock_guard<std::mutex> hold(mixerLock());
        for (CSoundDef& def : s.audioDefs)
            for (CSoundWave& wave : def.waves) sampleReleaseLocked(wave.sample);
        for (auto& def : s.onDemandDefs)
            for (CSoundWave& wave : def->waves) sampleReleaseLocked(wave.sample);
    }
    // Records still cached would point at the definitions about to go.
    for (auto& entry : s.refs) entry.second->def = nullptr;
    s.audioDefs.clear();
    s.onDemandDefs.clear();
}

// ---------------------------------------------------------------------------
// SoundRef records

SoundRef* getSound(const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    SoundDefsState& s = state();
    const uint32_t hash = nameHashNoCase(name);
    auto it = s.refs.find(hash);
    if (it != s.refs.end()) return it->second.get();
    CSoundDef* def = findSoundDef(hash);
    // Any non-empty name gets a record; whether its file exists is not tested here.
    if (def == nullptr) def = createSoundDefForFile(name);
    auto ref      = std::make_unique<SoundRef>();
    ref->def      = def;
    ref->params   = def->params;
    ref->name     = name;
    ref->nameHash = hash;
    SoundRef* made = ref.get();
    s.refs.emplace(hash, std::move(ref));
    return made;
}

SoundRef* getRandomSound(const char* text) {
    // Null goes to `getSound` too, which answers null.
    if (text == nullptr || !isList(text)) return getSound(text);
    const CConsoleArgs names(text);
    if (names.tokenCount == 0) return nullptr;
    if (names.tokenCount == 1) return getSound(names.Arg(0));
    // The remainder is an index into the list: 5 with three names picks the last. A name listed
    // twice has two chances.
    const int pick = mwcRand() % names.tokenCount;
    return getSound(names.Arg(pick));
}

uint32_t soundNameHash(const char* name) {
    // This also creates the record when it is new, which lets `findSoundByHash` find the answered
    // hash afterwards.
    const SoundRef* sound = getSound(name);
    return sound != nullptr ? sound->nameHash : 0;
}

SoundRef* findSoundByHash(uint32_t nameHash) {
    SoundDefsState& s = state();
    auto it = s.refs.find(nameHash);
    return it != s.refs.end() ? it->second.get() : nullptr;
}

void clearSoundRefs() {
    SoundDefsState& s = state();
    for (auto& entry : s.refs) {
        SoundRef& ref = *entry.second;
        ref.def    = nullptr;
        ref.params = SoundDefsState::zeroParams();
        // Only ownership moves, not the object, so pointers held elsewhere stay valid and see a
        // record with no definition and zeroed parameters. The next `getSound` of the name makes a
        // fresh one.
        s.retiredRefs.push_back(std::move(entry.second));
    }
    s.refs.clear();
}

int soundRefCount() {
    return static_cast<int>(state().refs.size());
}

// ---------------------------------------------------------------------------
// Plays

bool beginSoundPlay(CSoundDef* def) {
    if (def == nullptr) return false;
    if (def->maxPlays > 0) {
        const uint32_t now = stepCounter;
        // `recentPlays` holds the steps of the latest accepted plays, oldest first. With 2 plays
        // in 60 ticks and plays at 100 and 130, a play at 150 is refused (50 < 60), while one at
        // 160 drops the 100 and is accepted. A refused play is not recorded and queues no
        // commands.
        if (def->recentPlays.size() >= static_cast<size_t>(def->maxPlays)) {
            if (static_cast<int64_t>(now - def->recentPlays.front()) < def->windowTicks) return false;
            def->recentPlays.pop_front();
        }
        def->recentPlays.push_back(now);
    }
    for (const std::string& line : def->triggerCommands) consoleQueue(line.c_str(), 0.0f, nullptr, 0);
    return true;
}

CSoundSample* pickSoundSample(CSoundDef* def) {
    if (def == nullptr || def->waves.empty()) return nullptr;
    size_t chosen = 0;
    if (def->waves.size() > 1) {
        float x = mwcRandRange(0.0f, 1.0f);
        // Walks the shares: with 0.75 and 0.25, x = 0.9 passes the first, leaves 0.15 and lands on
        // the second. The size test gives the last wave whatever rounding leaves over, so the
        // index stays in range.
        while (chosen + 1 < def->waves.size() && x > def->waves[chosen].weight) {
            x -= def->waves[chosen].weight;
            ++chosen;
        }
    }
    CSoundWave& wave = def->waves[chosen];
    // The pointer is kept for later picks. While it is null, each pick of this wave tries to load
    // again.
    if (wave.sample == nullptr) wave.sample = loadSampleFile(wave.fileName.c_str());
    return wave.sample;
}

// ---------------------------------------------------------------------------
// Categories, read access, tests

int soundFlagsCategory(uint32_t flags) {
    // The results are the mixer's category numbers. Menu wins when both flags are set.
    if ((flags & kSoundFlagMenu) != 0) return 1;
    if ((flags & kSoundFlagAnnouncer) != 0) return 2;
    return 0;
}

int soundCategory(const SoundRef& sound) {
    return soundFlagsCategory(sound.params.flags);
}

const std::deque<CSoundDef>& audioSoundDefs() {
    return state().audioDefs;
}

int onDemandSoundDefCount() {
    return static_cast<int>(state().onDemandDefs.size());
}

const CSoundParams& onDemandSoundDefaults() {
    return state().onDemandDefaults;
}

void setSoundDefForTest(const char* name, const CSoundParams& params) {
    if (name == nullptr || name[0] == '\0') return;
    // Only the script's list is searched. Records already made keep the parameters they copied; a
    // definition added below goes ahead of an on-demand one of the same name.
    for (CSoundDef& def : state().audioDefs) {
        if (def.nameHash == nameHashNoCase(name)) {
            def.params = params;
            return;
        }
    }
    CSoundDef def = newDefinition(name);
    def.params = params;
    state().audioDefs.push_back(std::move(def));
}

void setSoundDefaultsForTest(const CSoundParams& params) {
    state().onDemandDefaults = params;
}

void soundDefsResetForTest() {
    // Retiring the records first leaves none in the cache pointing at the definitions cleared
    // next. The defaults are reset separately because `clearSoundDefs` leaves them alone.
    clearSoundRefs();
    clearSoundDefs();
    state().onDemandDefaults = SoundDefsState::zeroParams();
}
