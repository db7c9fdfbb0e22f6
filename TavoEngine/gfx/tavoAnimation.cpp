/*
 * Loads skeletal animations and plays them on the weighted channels of a model instance, and
 * separately runs keyframed scripts that yield interpolated values and console lines. getAnimation
 * finds or loads a clip and its optional text set, PlayAnim puts it on a channel, and
 * UpdateAnimation steps the channels, runs their events and blends their tracks into the
 * skeleton's nodes. Loaded clips stay in one shared cache that owns them; channels keep plain
 * pointers into it. Console events raised between animEventsBeginCollect and animEventsFlush are
 * held in one shared collector and queued in a fixed order at the flush; outside that span they
 * are queued at once. Scripts are read whole by startAnimScript, which applies their replace rules
 * to the caller's list, and are then stepped by CAnimScript::Update.
 */
#include "TavoEngine/gfx/tavoAnimation.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoModelFile.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// Keyed by the case-blind hash of the name. The map owns the animations, so a pointer handed out
// by getAnimation stays good until its entry is replaced or the cache is cleared.
std::map<uint32_t, std::unique_ptr<CAnimation>>& animationCache() {
    static std::map<uint32_t, std::unique_ptr<CAnimation>> animations;
    return animations;
}

// With no app object the game counts as running, so pausable scripts still advance.
bool gamePaused() {
    const CGameAppBase* app = getGameApp();
    return app != nullptr && app->pauseLevel > 0;
}

// ---------------------------------------------------------------- loading

// Draws the variables of one load. Scripts on placed objects started while
// the simulation runs draw from the lockstep generator (every client starts
// them alike); everything else draws from the cosmetic Lehmer generator. A
// placed object's script that draws outside the simulation is reported once
// per start: its values may then differ between clients.
struct VariableSource {
    const char* scriptName;
    bool        lockstep = false;
    // Cleared after the first report, which limits the message to one per load however many
    // variables the script draws.
    bool        warn     = false;

    // The generator is chosen once, when the load starts, and is kept for each variable of that
    // load.
    VariableSource(const char* name, AnimScriptHolder holder) : scriptName(name) {
        if (holder == AnimScriptHolder::placedObject) {
            lockstep = simulationRunning();
            warn     = !lockstep;
        }
    }

    // Both generators take a base and a width, not two bounds: a range of 2 to 5 is passed on as 2
    // and 3.
    float Draw(float lo, float hi) {
        if (lockstep) return lockstepRandomRange(lo, hi - lo);
        if (warn) {
            consoleDebugLogf("animation script %s drew a variable outside the game tick on a placed object",
                             scriptName);
            warn = false;
        }
        return lehmerRandRange(lo, hi - lo);
    }
};

// Turns the lines of one script file into keys, commands and flags of the script. It is used for a
// single Read: the variables and the time mode carry over from line to line, so a line affects
// those that follow it.
struct ScriptLoader {
    CAnimScript&                            script;
    CAnimVarResolver*                       resolver;
    VariableSource                          source;
    bool                                    relativeTimes = true;
    std::vector<std::pair<uint32_t, float>> variables;   // exist only while the file is read

    const float* FindVariable(uint32_t hash) const {
        for (const auto& v : variables)
            if (v.first == hash) return &v.second;
        return nullptr;
    }

    // The order of the lookups decides which meaning wins: a variable of this file, then for '$'
    // names a global symbol, then the caller's resolver, then the token as a plain number. A
    // variable is stored with its '$', so it hides a symbol of the same name. An unknown '$' name
    // yields 0 and never reaches the resolver.
    float Resolve(const char* token) const {
        if (token == nullptr) return 0.0f;
        if (const float* variable = FindVariable(nameHashNoCase(token))) return *variable;
        if (token[0] == '$') {
            char value[32];
            return symGetBuf(token + 1, value, sizeof(value)) ? textToFloat(value) : 0.0f;
        }
        float out = 0.0f;
        if (resolver != nullptr && resolver->Resolve(token, out)) return out;
        return textToFloat(token);
    }

    // The position in the word list is the curve number that curveWeight switches on, so the list
    // must keep the order of the kCurve constants. An unknown word leaves the curve as it was.
    static int32_t CurveOfWord(const char* word, int32_t current) {
        static const char* const kWords[] = {"linear", "scurve", "sqrt", "square", "hold", "jump"};
        for (int32_t i = 0; i < 6; ++i)
            if (wildcardCompare(word, kWords[i]) == 0) return i;
        return current;
    }

    // Reads the keyframe's lines up to its closing line.
    void ReadKey(CScriptFile& file, CAnimScript::Key& key) const {
        while (file.NextLine()) {
            const CConsoleArgs& line = file.args;
            // A line ending in the closing brace ends the key, and other tokens on that line are
            // not read.
            if (line.EndsWithCloseBrace()) return;
            const uint32_t hash = nameHashNoCase(line.Arg(0));
            // The token count decides the kind of value: four tokens are a name and a vector, two
            // are a curve word, a number or a text. The tests run from special to general, so the
            // text case takes what the others leave. Lines of other lengths are ignored.
            if (line.NumArgsIs(4)) {
                key.vectors.push_back({hash, {Resolve(line.Arg(1)), Resolve(line.Arg(2)), Resolve(line.Arg(3))}});
            } else if (line.NumArgsIs(2) && line.ArgIs(0, "intMode")) {
                // A two-token value is taken as a number when it looks like one, or when its name
                // holds '_' or starts with '$'. Those names let a value that is itself a variable
                // or resolver name go through Resolve instead of being kept as text.
                key.curve = CurveOfWord(line.Arg(1), key.curve);
            } else if (line.NumArgsIs(2) && (line.ArgIsNumber(1) || std::strchr(line.Arg(0), '_') != nullptr ||
                                             line.Arg(0)[0] == '$')) {
                key.numbers.push_back({hash, Resolve(line.Arg(1))});
            } else if (line.NumArgsIs(2)) {
                key.texts.push_back({hash, line.Arg(1)});
            }
        }
    }

    // Reads "$name lo to hi". Both bounds go through Resolve, so they may use variables defined
    // above. Defining a name again draws anew and overwrites the old value; keys already read keep
    // the number they resolved to.
    void ReadVariable(const CConsoleArgs& line) {
        const float lo    = Resolve(line.Arg(1));
        const float hi    = Resolve(line.Arg(3));
        const float value = source.Draw(lo, hi);
        const uint32_t hash = nameHashNoCase(line.Arg(0));
        for (auto& v : variables)
            if (v.first == hash) {
                v.second = value;
                return;
            }
        variables.push_back({hash, value});
    }

    void Read(CScriptFile& file) {
        while (file.NextLine()) {
            const CConsoleArgs& line = file.args;
            if (line.ArgIs(0, "kf") && line.HasArgs(3)) {
                // The opening brace may be stuck to the time, as in "0.5{"; it is cut off before
                // the token is looked up, since a variable name would not match with it.
                std::string timeText = line.Arg(2);
                while (!timeText.empty() && timeText.back() == '{') timeText.pop_back();
                CAnimScript::Key key;
                key.time = Resolve(timeText.c_str());
                // In relative mode a time counts from the last key kept: "0.5" followed by "0.25"
                // gives keys at 0.5 and 0.75. The first key stands as written.
                if (relativeTimes && !script.keys.empty()) key.time += script.keys.back().time;
                // The segment search needs ascending times: a key before the
                // previous one is read past and left out.
                const bool backwards = !script.keys.empty() && key.time < script.keys.back().time;
                if (backwards)
                    parserError(line, "animation script %s: keyframe at %g lies before the previous one at %g",
                                script.name.c_str(), static_cast<double>(key.time),
                                static_cast<double>(script.keys.back().time));
                // The body is read even for a key that will be dropped. Otherwise its lines would
                // reach the outer loop and be taken for top-level script lines.
                ReadKey(file, key);
                if (!backwards) script.keys.push_back(std::move(key));
            } else if (line.ArgIs(0, "cmd") && line.NumArgsIs(3)) {
                // Command times are plain numbers from the start of the script; neither relative
                // mode nor variables apply to them. Update stops at the first command still in the
                // future, so the lines need ascending times.
                script.commands.push_back({textToFloat(line.Arg(1)), line.Arg(2)});
            } else if (line.ArgIs(0, "loop")) {
                // The loop length is the time of the last key read so far plus an optional gap:
                // with a last key at 2 and "loop 0.5" the script repeats every 2.5 seconds. The
                // line therefore belongs after the keys.
                const float last = script.keys.empty() ? 0.0f : script.keys.back().time;
                script.loopLength = (line.HasArgs(2) ? line.ArgFloat(1) : 0.0f) + last;
            } else if (line.ArgIs(0, "relativeTimes")) {
                relativeTimes = true;
            } else if (line.ArgIs(0, "absoluteTimes")) {
                relativeTimes = false;
            } else if (line.ArgIs(0, "-clockLoopPausable")) {
                script.flags |= kAnimScriptPausable | kAnimScriptClockLoop;
            } else if (line.ArgIs(0, "-clockLoop")) {
                script.flags |= kAnimScriptClockLoop;
            } else if (line.ArgIs(0, "-ifIdle")) {
                script.flags |= kAnimScriptIfIdle;
            } else if (line.ArgIs(0, "-replace")) {
                script.flags |= kAnimScriptReplace;
            } else if (line.ArgIs(0, "-replaceOthers")) {
                script.flags |= kAnimScriptReplaceOthers;
                if (line.HasArgs(3) && line.ArgIs(1, "butOtherCanReplaceMeAtTime"))
                    script.replaceableAt = line.ArgFloat(2);
            } else if (line.NumArgsIs(4) && line.Arg(0)[0] == '$' && line.ArgIs(2, "to")) {
                ReadVariable(line);
            }
        }
    }
};

// The list is emptied before the first delete, so code reached from a destructor finds no
// half-destroyed entries in it.
void destroyAll(std::vector<CAnimScript*>& list) {
    std::vector<CAnimScript*> all;
    all.swap(list);
    for (CAnimScript* s : all) delete s;
}

// Maps g, the share of the earlier key, which falls from 1 to 0 across a segment. Hold keeps the
// earlier value for the whole segment and jump takes the later one at once. The two halves of the
// s-curve meet at 0.5; above that, g = 0.625 gives 0.5 + 0.5 * sqrt(0.25) = 0.75.
float curveWeight(int32_t curve, float g) {
    switch (curve) {
    case kCurveSCurve: return g <= 0.5f ? 2.0f * g * g : 0.5f + 0.5f * mSqrt(2.0f * g - 1.0f);
    case kCurveSqrt:   return mSqrt(g);
    case kCurveSquare: return g * g;
    case kCurveHold:   return 1.0f;
    case kCurveJump:   return 0.0f;
    default:           return g;
    }
}

}  // namespace

// ---------------------------------------------------------------- animations

namespace {

constexpr int kMaxSourceDepth = 8;     // "srcAnim" links followed before giving up
// Raised only around the nested getAnimation call in loadAnimation, and lowered again whether or
// not that call succeeds.
int           g_loadDepth     = 0;

// Swaps the extension for ".txt": "data/animation/run.aaf" gives "data/animation/run.txt". A path
// without a dot just gets ".txt" added.
std::string setPathOf(const std::string& path) {
    const size_t dot = path.rfind('.');
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ".txt";
}

// The set file's "srcAnim" name, or "" when there is none.
std::string sourceNameIn(const std::string& setPath) {
    CScriptFile file;
    if (!file.Open(setPath.c_str(), 0)) return "";
    while (file.NextLine())
        if (file.args.ArgIs(0, "srcAnim") && file.args.HasArgs(2)) return file.args.Arg(1);
    return "";
}

}  // namespace

// Returns the first track with the hash, or null. With repeated hashes the first one wins, a rule
// the hinted overload has to keep.
const CAnimTrack* CAnimation::FindTrack(uint32_t hash) const {
    if (!tracks) return nullptr;
    for (const CAnimTrack& t : *tracks)
        if (t.nodeHash == hash) return &t;
    return nullptr;
}

const CAnimTrack* CAnimation::FindTrack(uint32_t hash, size_t hint) const {
    // The hint is trusted only when the tracks are marked unique. With repeated hashes the track
    // at the hint could be a later one than the first match that the plain search returns. A wrong
    // hint costs nothing but the full search.
    if (uniqueTracks && tracks && hint < tracks->size() && (*tracks)[hint].nodeHash == hash) return &(*tracks)[hint];
    return FindTrack(hash);
}

// Gives the track for each node, in node order, with null where the animation has none. The table
// is rebuilt only when the tracks, their uniqueness mark or the node hashes differ from the last
// call, which spares UpdateAnimation a search per node and frame. The returned reference is to a
// member, so the next rebuild changes its contents.
const std::vector<const CAnimTrack*>& CNodeTrackMap::For(const CAnimation& animation,
                                                          const std::vector<uint32_t>& nodeHashes) {
    if (tracks_ == animation.tracks && uniqueTracks_ == animation.uniqueTracks && nodeHashes_ == nodeHashes)
        return trackOf_;
    tracks_       = animation.tracks;
    uniqueTracks_ = animation.uniqueTracks;
    nodeHashes_   = nodeHashes;
    trackOf_.resize(nodeHashes_.size());
    for (size_t i = 0; i < nodeHashes_.size(); ++i)
        trackOf_[i] = animation.FindTrack(nodeHashes_[i], i);
    return trackOf_;
}

float CAnimSet::BoneWeight(uint32_t hash) const {
    for (const auto& entry : perBoneWeights)
        if (entry.first == hash) return entry.second;
    return defaultBoneWeight;
}

// Loads a clip and stores it under the given hash. A name with a folder is looked up below
// data/obj/, a bare one below data/animation/. Storing replaces an entry already under that hash
// and so destroys its animation; getAnimation calls this only after a cache miss. Failures are not
// remembered, so asking again goes back to the files.
CAnimation* loadAnimation(const char* name, uint32_t hash) {
    if (name == nullptr || !isSafeMemberPath(name)) return nullptr;
    // Animations enter the cache only once fully loaded, so two set files naming each other as
    // source would recurse without end. The depth limit breaks such a ring: each level fails in
    // turn and null comes back.
    if (g_loadDepth >= kMaxSourceDepth) {
        consoleDebugLogf("animation %s: source chain deeper than %d", name, kMaxSourceDepth);
        return nullptr;
    }
    const bool inFolder = std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr;
    const std::string path    = std::string(inFolder ? "data/obj/" : "data/animation/") + name;
    const std::string setPath = setPathOf(path);

    auto animation = std::make_unique<CAnimation>();
    CMemReader file;
    if (!fileOpen(path.c_str(), file, 0)) {
        // With no clip file of its own, the name may still be a variant of another clip: the set
        // file names the source. The variant refers to the source's tracks and takes over its
        // duration, but gets its own name and set.
        const std::string sourceName = sourceNameIn(setPath);
        if (sourceName.empty()) return nullptr;
        ++g_loadDepth;
        CAnimation* source = getAnimation(sourceName.c_str());
        --g_loadDepth;
        if (source == nullptr) return nullptr;
        animation->source   = source;
        animation->tracks   = source->tracks;
        animation->duration = source->duration;
        animation->uniqueTracks = source->uniqueTracks;
    } else {
        std::string error;
        if (!aafRead(file.Data(), file.Size(), *animation, error)) {
            consoleDebugLogf("animation %s refused: %s", path.c_str(), error.c_str());
            return nullptr;
        }
    }
    animation->name = name;
    CScriptFile setFile;
    if (setFile.Open(setPath.c_str(), 0)) {
        auto set = std::make_unique<CAnimSet>();
        // The set is parsed after the duration is known, because event times may be fractions of
        // it. A set file without any content leaves the set null, which RunEvents and the blending
        // treat as no events and no bone weights.
        if (parseAnimSet(setFile, *animation, *set)) animation->set = std::move(set);
    }
    CAnimation* result = animation.get();
    animationCache()[hash] = std::move(animation);
    return result;
}

// The cache is asked before the extension is tested, so a cached animation is found under any name
// with a dot, while loading needs ".aaf" in the name. The returned pointer belongs to the cache.
CAnimation* getAnimation(const char* name) {
    if (name == nullptr || std::strlen(name) < 2 || std::strchr(name, '.') == nullptr) return nullptr;
    const uint32_t hash = nameHashNoCase(name);
    auto it = animationCache().find(hash);
    if (it != animationCache().end()) return it->second.get();
    if (!containsNoCase(name, ".aaf")) return nullptr;
    return loadAnimation(name, hash);
}

// Destroys the cached animations, so no channel may still point to one when this is called.
void animationCacheResetForTest() {
    animationCache().clear();
}

int parsePlayMode(const char* word) {
    if (word == nullptr) return kPlayLooping;
    if (wildcardCompare(word, "stopandhold") == 0) return kPlayStopAndHold;
    if (wildcardCompare(word, "playonce") == 0) return kPlayOnce;
    return kPlayLooping;
}

// ---------------------------------------------------------------- sets

bool parseAnimSet(CScriptFile& file, const CAnimation& animation, CAnimSet& set) {
    bool content = false;
    while (file.NextLine()) {
        const CConsoleArgs& line = file.args;
        if (line.ArgIs(0, "weightReq") && line.HasArgs(2)) {
            set.weightReq = line.ArgFloat(1);
            content       = true;
        } else if (line.ArgIs(0, "perBoneWeighting") && line.HasArgs(3) && line.EndsWithOpenBrace()) {
            set.defaultBoneWeight = line.ArgFloat(1);
            content               = true;
            while (file.NextLine()) {
                const CConsoleArgs& bone = file.args;
                if (bone.EndsWithCloseBrace()) break;
                if (!bone.HasArgs(2)) continue;
                // Bones are hashed with nameHash, unlike the case-blind hash used for animation
                // and script names. For a bone listed twice the first weight stays, which also
                // keeps hashes unique for the totals in UpdateAnimation.
                const uint32_t hash = nameHash(bone.Arg(0));
                bool known = false;
                for (const auto& entry : set.perBoneWeights) known = known || entry.first == hash;
                if (known) {
                    consoleDebugLogf("Per bone weighting already defined for bone: %s in file %s line %d", bone.Arg(0),
                                     file.fileName.c_str(), file.lineNumber);
                    continue;
                }
                set.perBoneWeights.push_back({hash, bone.ArgFloat(1)});
            }
        } else if (line.ArgIs(0, "alwaysVisProc")) {
            set.alwaysVisProc = true;
            content           = true;
        } else if (line.ArgIs(0, "srcAnim")) {
            // read by the loader
        } else if (line.NumArgsIs(4)) {
            const char* t    = line.Arg(1);
            // A leading T marks a fraction of the clip: with a duration of 2 seconds "T0.5" is 1
            // second, while "0.5" is half a second.
            const float time = (t[0] == 'T' || t[0] == 't') ? textToFloat(t + 1) * animation.duration : textToFloat(t);
            int list = -1;
            if (line.ArgIs(2, "queueCmdSim")) list = CAnimSet::kQueueSim;
            else if (line.ArgIs(2, "queueCmdVis")) list = CAnimSet::kQueueVis;
            else if (line.ArgIs(2, "consoleCmdSim")) list = CAnimSet::kConsoleSim;
            else if (line.ArgIs(2, "consoleCmdVis")) list = CAnimSet::kConsoleVis;
            if (list < 0) {
                line.UnknownArg(2);
                continue;
            }
            set.events[list].push_back({time, line.Arg(3)});
            content = true;
        }
    }
    // RunEvents stops at the first event past its window and so needs ascending times. The stable
    // sort keeps events at the same time in file order.
    for (auto& list : set.events)
        std::stable_sort(list.begin(), list.end(),
                         [](const CAnimEvent& a, const CAnimEvent& b) { return a.time < b.time; });
    return content;
}

// ---------------------------------------------------------------- channels

void CValueRamp::Set(AnimChannel& channel, const CValueRamp& ramp) {
    const float start = ramp.start < 0.0f ? channel.weight.value : ramp.start;
    channel.weight.Start(start, ramp.target, ramp.seconds);
    channel.blendOutTime = ramp.fadeOut;
}

// Resets the per-clip settings only when the animation really changes, so restarting the same clip
// keeps its speed, time lock and running weight ramp. The weight value itself is left alone in
// both cases.
void AnimChannel::SetAnimation(CAnimation* next) {
    if (next == animation) return;
    animation       = next;
    speed           = 1.0f;
    timeLock        = -1.0f;
    weight.remaining = 0.0f;
    weight.rate     = 0.0f;
    weight.frozen   = 0;
    blendOutTime    = 0.0f;
    keyCursor       = 0;
    reverse         = 0;
    exclusive       = 0;
}

// Moves the channel by one step and applies the end rule of its play mode. The previous time is
// saved first because RunEvents uses the two times as its window. A negative time lock means none;
// otherwise it stops forward play from above and reverse play from below.
void AnimChannel::Advance(float dt) {
    previousTime = time;
    if (reverse == 0) {
        time += speed * dt;
        if (timeLock >= 0.0f && time > timeLock) time = timeLock;
    } else {
        time -= speed * dt;
        // sampleInto searches the keys forward from the cursor only, so a channel running
        // backwards has to start that search from the first key each time.
        keyCursor = 0;
        if (timeLock >= 0.0f && time < timeLock) time = timeLock;
    }
    weight.Advance(dt);
    // With a zero duration there is no end to hold, finish or wrap at, so the play mode is not
    // applied; the time and the weight have still advanced.
    if (duration == 0.0f) return;
    switch (playMode) {
    case kPlayStopAndHold:
        if (reverse == 0 && time > duration) time = duration;
        if (reverse != 0 && time < 0.0f) time = 0.0f;
        break;
    case kPlayOnce: {
        bool end = false;
        if (reverse == 0 && time > duration) {
            time = duration;
            end  = true;
        } else if (reverse != 0 && time < 0.0f) {
            time = 0.0f;
            end  = true;
        }
        if (!end) break;
        // On reaching its end, a play-once channel with a blend-out time starts a fade instead of
        // stopping. Time stays clamped to the end, so later steps come back here until the weight
        // has reached 0 and the animation is dropped. The target lies slightly below 0 so that the
        // ramp really crosses it. Without a blend-out time the animation is dropped at once.
        if (!FadingOut() && blendOutTime > 0.0f) {
            weight.Start(weight.value, -0.1f, blendOutTime);
            weight.frozen = 1;
            blendOutTime  = 0.0f;
        } else if (FadingOut()) {
            if (weight.value <= 0.0f) {
                weight.frozen = 0;
                animation     = nullptr;
            }
        } else {
            animation = nullptr;
        }
        break;
    }
    default:
        // A duration below 0 cannot come from a file; the loops stay bounded all the same.
        if (duration < 0.0f) break;
        // A step wraps once or twice; a time many durations away (a tiny
        // duration from a file, a huge step) takes the remainder at once.
        if (reverse == 0) {
            // With a duration of 2, a time of 5 becomes 3 and then 1. A time exactly at the
            // duration is not wrapped. After a wrap the key search must start over, hence the
            // cursor reset.
            for (int wraps = 0; time > duration; ++wraps) {
                time = wraps < 4 ? time - duration : mFmod(time, duration);
                keyCursor = 0;
            }
        } else {
            for (int wraps = 0; time < 0.0f; ++wraps) {
                time = wraps < 4 ? time + duration : mFmod(time, duration) + duration;
                keyCursor = 0;
            }
        }
        break;
    }
}

// ---------------------------------------------------------------- events

namespace {

// Holds the console events of one collecting span. The sequence number records the order in which
// they arose, so the flush can restore it within a channel.
struct EventCollector {
    bool                           collecting = false;
    std::vector<CAnimConsoleEvent> held;
    int                            sequence   = 0;
};

EventCollector& collector() {
    static EventCollector c;
    return c;
}

void queueConsoleLines(const CModelInstance& instance, const std::vector<const std::string*>& lines) {
    if (lines.empty()) return;
    // The binding is set once for the batch, since the lines all come from the same instance.
    setCurrentBinding(instance.playerSlot);
    for (const std::string* line : lines) consoleQueue(line->c_str(), 0.0f, instance.owner, 0);
}

// The owner's object id, or 0 for an instance without a simulated owner.
uint16_t simulatedOwnerId(const CModelInstance& instance) {
    return instance.owner != nullptr ? instance.owner->objectId : kObjectIdNone;
}

// Attachment positions from the owner's own instance down to this one.
std::vector<int> attachmentPath(const CModelInstance& instance, uint64_t& topSerial) {
    std::vector<int> path;
    const CModelInstance* at = &instance;
    while (at->parentInstance != nullptr) {
        const CModelInstance* parent = at->parentInstance;
        int position = 0;
        for (size_t i = 0; i < parent->attachments.size(); ++i)
            if (parent->attachments[i]->instance == at) position = static_cast<int>(i) + 1;
        path.push_back(position);
        at = parent;
    }
    topSerial = at->serial;
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

void animEventsBeginCollect() {
    collector().collecting = true;
    collector().held.clear();
    collector().sequence = 0;
}

// Held events keep a bare pointer to their instance, which the flush follows. An instance
// destroyed while events are held must be passed here first.
void animEventsForget(const CModelInstance* instance) {
    std::vector<CAnimConsoleEvent>& held = collector().held;
    held.erase(std::remove_if(held.begin(), held.end(),
                              [instance](const CAnimConsoleEvent& e) { return e.instance == instance; }),
               held.end());
}

void animEventsFlush() {
    EventCollector& c = collector();
    // Collecting ends before the lines are queued, so an event raised from here on is queued
    // directly and not added to the list being read.
    c.collecting = false;
    if (c.held.empty()) return;
    struct Keyed {
        uint16_t                 ownerId;
        uint64_t                 topSerial;
        std::vector<int>         path;
        // Points into the held list, which must therefore stay unchanged until the last line has
        // been queued.
        const CAnimConsoleEvent* event;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(c.held.size());
    for (const CAnimConsoleEvent& e : c.held) {
        Keyed k;
        k.ownerId = simulatedOwnerId(*e.instance);
        k.path    = attachmentPath(*e.instance, k.topSerial);
        k.event   = &e;
        keyed.push_back(std::move(k));
    }
    // Simulated owners by object id, then the owner's instances (own before
    // attachments, in attachment order), channel and event order. Instances
    // without a simulated owner present only: they follow, in walk order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const bool aSim = a.ownerId != kObjectIdNone, bSim = b.ownerId != kObjectIdNone;
        if (aSim != bSim) return aSim;
        if (!aSim) return false;
        if (a.ownerId != b.ownerId) return a.ownerId < b.ownerId;
        if (a.topSerial != b.topSerial) return a.topSerial < b.topSerial;
        if (a.path != b.path) return a.path < b.path;
        if (a.event->channel != b.event->channel) return a.event->channel < b.event->channel;
        return a.event->sequence < b.event->sequence;
    });
    const CModelInstance* current = nullptr;
    for (const Keyed& k : keyed) {
        if (k.event->instance != current) {
            current = k.event->instance;
            setCurrentBinding(current->playerSlot);
        }
        consoleQueue(k.event->line.c_str(), 0.0f, current->owner, 0);
    }
    c.held.clear();
}

// Runs the events the last step passed over, provided the weight is strictly above the set's
// requirement. The channel must be an element of this instance's own array, as its index is worked
// out from its address.
void AnimChannel::RunEvents(float eventWeight, CModelInstance& instance) {
    if (animation == nullptr || !animation->set) return;
    const CAnimSet& set = *animation->set;
    if (!(eventWeight > set.weightReq)) return;
    // Equal times mean the channel did not move, or was placed there by a jump that set both, so
    // nothing is due.
    const float from = previousTime, to = time;
    if (from == to) return;

    std::vector<const std::string*> queueList, consoleList;
    auto collect = [&](int list, std::vector<const std::string*>& into) {
        for (const CAnimEvent& e : set.events[list]) {
            // The window includes its start and excludes its end: a step from 0.4 to 0.5 runs an
            // event at 0.4 and leaves one at 0.5 to the next step. Forward steps that follow on
            // from each other thus run an event once.
            if (e.time >= to) break;
            if (from <= e.time) into.push_back(&e.command);
        }
    };
    if (instance.visEvents) {
        collect(CAnimSet::kQueueVis, queueList);
        collect(CAnimSet::kConsoleVis, consoleList);
    }
    if (instance.simEvents) {
        collect(CAnimSet::kQueueSim, queueList);
        collect(CAnimSet::kConsoleSim, consoleList);
    }
    for (const std::string* word : queueList) {
        instance.QueueCommand(word->c_str());
        // On overflow the whole queue is dropped, not just the newest command.
        if (static_cast<int>(instance.queuedCommands.size()) > kMaxQueuedCommands) instance.ClearQueuedCommands();
    }
    if (consoleList.empty()) return;
    EventCollector& c = collector();
    if (!c.collecting) {
        queueConsoleLines(instance, consoleList);
        return;
    }
    const int channel = static_cast<int>(this - instance.channels);
    for (const std::string* line : consoleList) c.held.push_back({&instance, channel, c.sequence++, *line});
}

// ---------------------------------------------------------------- instance playback

AnimChannel* CModelInstance::Channel(int channel) {
    return channel >= 0 && channel < kAnimChannels ? &channels[channel] : nullptr;
}

// Starts the clip from time 0 and clears any dependence on another channel. The weight is not set
// here. A null animation empties the channel, and its old duration stays behind unused.
void CModelInstance::PlayAnim(CAnimation* animation, int playMode, int channel) {
    AnimChannel* c = Channel(channel);
    if (c == nullptr) return;
    c->SetAnimation(animation);
    c->time         = 0.0f;
    c->previousTime = 0.0f;
    c->keyCursor    = 0;
    c->playMode     = playMode;
    c->dependsOn    = -1;
    if (animation != nullptr) {
        c->duration = animation->duration;
        RequestUpdate();
    }
}

void CModelInstance::PlayAnimByName(const char* name, int playMode, int channel) {
    if (name == nullptr || name[0] == '\0') return;
    // A name that cannot be loaded yields null, so asking for a missing clip stops what the
    // channel was playing. An empty name, by contrast, returns earlier and changes nothing.
    PlayAnim(getAnimation(name), playMode, channel);
}

void CModelInstance::PlayAnimStr(const std::string& name, int playMode, int channel) {
    PlayAnimByName(name.c_str(), playMode, channel);
}

void CModelInstance::PlayAnimRef(CAnimation* const& animation, int playMode, int channel) {
    PlayAnim(animation, playMode, channel);
}

void CModelInstance::StopChannel(int channel) {
    if (AnimChannel* c = Channel(channel)) c->animation = nullptr;
}

CAnimation* CModelInstance::GetChannelAnim(int channel) const {
    return channel >= 0 && channel < kAnimChannels ? channels[channel].animation : nullptr;
}

bool CModelInstance::IsChannelFinished(int channel) const {
    // A channel number out of range counts as finished, so a caller waiting on it does not wait
    // for ever.
    return channel >= 0 && channel < kAnimChannels ? channels[channel].IsFinished() : true;
}

std::string CModelInstance::GetChannelAnimName(int channel) const {
    const CAnimation* a = GetChannelAnim(channel);
    return a != nullptr ? a->name : std::string();
}

namespace {

// (node hash, total) pairs of one update.
std::vector<std::pair<uint32_t, float>>& boneTotals() {
    static std::vector<std::pair<uint32_t, float>> totals = [] {
        std::vector<std::pair<uint32_t, float>> v;
        v.reserve(256);
        return v;
    }();
    return totals;
}

float* findTotal(uint32_t hash) {
    for (auto& entry : boneTotals())
        if (entry.first == hash) return &entry.second;
    return nullptr;
}

void poseOfKey(const CAnimTrack& track, int k, float p[9]) {
    const float* v = &track.poses[static_cast<size_t>(k) * 9];
    for (int i = 0; i < 9; ++i) p[i] = v[i];
}

// A pose is nine floats: position, x axis, y axis. The z axis is their cross product, and the
// position goes into the last row of the matrix.
Matrix4 poseMatrix(const float p[9]) {
    const Vec3 x = {p[3], p[4], p[5]}, y = {p[6], p[7], p[8]};
    const Vec3 z = vec3Cross(x, y);
    Matrix4 m;
    const float values[16] = {x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, p[0], p[1], p[2], 1.0f};
    std::memcpy(m.m, values, sizeof(values));
    return m;
}

// Samples a track at the channel's time and adds it into the node with weight x.
bool sampleInto(const CAnimTrack& track, AnimChannel& channel, float x, ModelNode& node) {
    if (!(x > 0.0f) || (node.flags & kNodeCodeControlled) != 0) return false;
    const int n = track.KeyCount();
    if (n == 0) return false;
    float pose[9];
    int   k = channel.keyCursor;
    if (k < 0) k = 0;
    if (k < n - 1) {
        bool last = false;
        while (channel.time > track.times[static_cast<size_t>(k) + 1]) {
            ++k;
            if (k >= n - 1) {
                last = true;
                break;
            }
        }
        // Past the last key the pose of that key is held, and the cursor goes back to 0 so the
        // next search starts from the beginning.
        if (last) {
            poseOfKey(track, n - 1, pose);
            k = 0;
        } else {
            const float t0 = track.times[static_cast<size_t>(k)], t1 = track.times[static_cast<size_t>(k) + 1];
            const float span = t1 - t0;
            // Two keys at one time would divide by zero; the earlier of them is used as it is.
            // Otherwise keys at 1 and 3 with the time at 1.5 give f = 0.25, a quarter of the way.
            const float f    = span > 0.0f ? (channel.time - t0) / span : 0.0f;
            const float* a   = &track.poses[static_cast<size_t>(k) * 9];
            const float* b   = a + 9;
            for (int i = 0; i < 9; ++i) pose[i] = a[i] + (b[i] - a[i]) * f;
        }
    } else {
        poseOfKey(track, n - 1, pose);
    }
    channel.keyCursor = k;
    const Matrix4 m = poseMatrix(pose);
    // The first channel to reach a node in an update clears its matrix, and later ones add to it.
    // Nodes that no channel reaches keep their old pose, which clearing everything up front would
    // lose.
    if ((node.flags & kNodeBlendPending) != 0) {
        node.flags &= ~kNodeBlendPending;
        std::memset(node.local.m, 0, sizeof(node.local.m));
    }
    if (x < 1.0f) {
        for (int i = 0; i < 16; ++i) node.local.m[i] += x * m.m[i];
        // A share below 1 means the matrix is a sum of parts, whose axes are generally no longer
        // of the right length; the mark sends the node to renormalise. A share of 1 adds a clean
        // matrix and needs no repair.
        node.flags |= kNodeBlended;
    } else {
        for (int i = 0; i < 16; ++i) node.local.m[i] += m.m[i];
    }
    return true;
}

// Brings a blended matrix back to its rest scale, row by row. Axes that nearly cancel, such as two
// opposite ones at equal shares, have no usable direction, so the rest row is taken instead. The
// blended position is left as it is, while the last column is set to its fixed values.
void renormalise(ModelNode& node) {
    const float scales[3] = {node.restScale.x, node.restScale.y, node.restScale.z};
    for (int r = 0; r < 3; ++r) {
        float* row = node.local.m + 4 * r;
        const float length = mSqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        if (length < 0.01f) {
            for (int c = 0; c < 3; ++c) row[c] = node.rest.m[4 * r + c];
        } else {
            for (int c = 0; c < 3; ++c) row[c] = row[c] / length * scales[r];
        }
    }
    node.local.m[3] = node.local.m[7] = node.local.m[11] = 0.0f;
    node.local.m[15] = 1.0f;
    node.flags &= ~kNodeBlended;
}

}  // namespace

// Advances every channel once, then poses the skeleton. With e negative all channels take part;
// otherwise only channel e poses and the others just advance and run events. The first loop must
// finish before the second, because each channel's share depends on the summed weight of them all.
bool CModelInstance::UpdateAnimation(float dt, int e) {
    std::vector<std::pair<uint32_t, float>>& totals = boneTotals();
    totals.clear();
    float total = 0.0f, defaultTotal = 0.0f;
    // The channels still playing after this loop, bit c for channel c: only
    // a channel's own step stops it, and nothing below starts one, so the
    // second loop need not look at the others (a channel without an
    // animation has no events and poses nothing).
    uint32_t playing = 0;
    for (int c = 0; c < kAnimChannels; ++c) {
        AnimChannel& ch = channels[c];
        if (ch.animation == nullptr) continue;
        // A dependent channel stops as soon as its leader has no animation. Channels step in
        // ascending order, so the end of a leader with a higher number is noticed one update
        // later.
        if (ch.dependsOn >= 0 && (ch.dependsOn >= kAnimChannels || channels[ch.dependsOn].animation == nullptr)) {
            ch.animation = nullptr;
            continue;
        }
        ch.Advance(dt);
        if (ch.animation != nullptr) playing |= 1u << c;
        const float w = ch.weight.value;
        if (ch.animation == nullptr || !(e < 0 || e == c) || !(w > 0.0f)) continue;
        total += w;
        const CAnimSet* set = ch.animation->set.get();
        if (set != nullptr && !set->perBoneWeights.empty() && ch.perBoneWeighting != 0) {
            for (const auto& bone : set->perBoneWeights) {
                if (float* t = findTotal(bone.first)) *t += bone.second * w;
                else totals.push_back({bone.first, defaultTotal + bone.second * w});
            }
            defaultTotal += set->defaultBoneWeight * w;
        } else {
            defaultTotal += w;
            // A channel without bone weights counts fully for each bone, so its weight goes into
            // the listed totals as well as the default one.
            for (auto& entry : totals) entry.second += w;
        }
    }

    bool first = true;
    bool posed = false;
    const size_t nodeCount = skeleton.nodes.size();
    ModelNode* const nodes = skeleton.nodes.data();
    // Visits the set bits from the lowest up, clearing one each round: 5 gives channels 0 and 2.
    // The ascending order also fixes the order in which events arise.
    for (uint32_t left = playing; left != 0; left &= left - 1) {
        const int c = __builtin_ctz(left);
        AnimChannel& ch = channels[c];
        if (e >= 0 && c != e) {
            // A channel left out of the pose has no share of the total, so its events are judged
            // by its raw weight.
            ch.RunEvents(ch.weight.value, *this);
            continue;
        }
        if (ch.animation == nullptr || !(ch.weight.value > 0.0f)) continue;
        if (first) {
            // Marks the nodes once per update, before the first channel adds anything. Marking
            // again for a later channel would make sampleInto wipe what the earlier ones had
            // added.
            for (ModelNode& node : skeleton.nodes) node.flags |= kNodeBlendPending;
            first = false;
        }
        // The total cannot be 0 here: a channel that gets this far has a positive weight and was
        // counted in the first loop. Weights of 1 and 3 give shares of 0.25 and 0.75.
        const float g = ch.weight.value / total;
        ch.RunEvents(g, *this);
        if (ch.animation == nullptr) continue;
        const CAnimation& a = *ch.animation;
        bool touched = false;
        if (!(g > 0.0f)) continue;
        const std::vector<const CAnimTrack*>& trackOf = trackMaps[c].For(a, skeleton.hashes);
        if (!totals.empty()) {
            const CAnimSet* set = a.set.get();
            const bool perBone  = set != nullptr && !set->perBoneWeights.empty() && ch.perBoneWeighting != 0;
            for (size_t i = 0; i < nodeCount; ++i) {
                const uint32_t hash = skeleton.hashes[i];
                const CAnimTrack* track = trackOf[i];
                if (track == nullptr) continue;
                const float* t = findTotal(hash);
                // A bone that no set lists has no total of its own and is divided by the default
                // total.
                const float  T = t != nullptr ? *t : defaultTotal;
                if (!(T > 0.0f)) continue;
                float w = ch.weight.value;
                if (perBone) w *= set->BoneWeight(hash);
                touched = sampleInto(*track, ch, w / T, nodes[i]) || touched;
            }
        } else {
            for (size_t i = 0; i < nodeCount; ++i)
                if (const CAnimTrack* track = trackOf[i])
                    touched = sampleInto(*track, ch, g, nodes[i]) || touched;
        }
        if (touched) {
            skinningDirty = true;
            posed = true;
        }
    }

    // A pose left dirty for skinning by an earlier update (nobody has drawn
    // the instance since) needs no new world transforms: they are current
    // unless a node was sampled now or added since.
    if (skinningDirty && (posed || !skeleton.WorldIsCurrent())) {
        // The repair has to come before UpdateWorld, which would otherwise build the world
        // transforms from the unrepaired sums.
        for (ModelNode& node : skeleton.nodes)
            if ((node.flags & kNodeBlended) != 0 && (node.flags & kNodeCodeControlled) == 0) renormalise(node);
        skeleton.UpdateWorld();
    }
    return true;
}

// ---------------------------------------------------------------- outputs

void CAnimOutputs::SetVector(uint32_t hash, const Vec3& v) {
    for (auto& entry : vectors)
        if (entry.first == hash) {
            entry.second = v;
            return;
        }
    vectors.push_back({hash, v});
}

void CAnimOutputs::SetNumber(uint32_t hash, float v) {
    for (auto& entry : numbers)
        if (entry.first == hash) {
            entry.second = v;
            return;
        }
    numbers.push_back({hash, v});
}

// The pointer leads into the vector, so adding another output may invalidate it; null means the
// value was never set.
const Vec3* CAnimOutputs::FindVector(uint32_t hash) const {
    for (const auto& entry : vectors)
        if (entry.first == hash) return &entry.second;
    return nullptr;
}

const float* CAnimOutputs::FindNumber(uint32_t hash) const {
    for (const auto& entry : numbers)
        if (entry.first == hash) return &entry.second;
    return nullptr;
}

// ---------------------------------------------------------------- scripts

bool startAnimScript(const char* name, float speed, float startTime, std::vector<CAnimScript*>& list,
                     CAnimVarResolver* resolver, AnimScriptHolder holder) {
    if (name == nullptr || name[0] == '\0' || !isSafeMemberPath(name)) return false;
    std::string path = std::string("data/animScripts/") + name;
    if (std::strchr(name, '.') == nullptr) path += ".txt";
    CScriptFile file;
    if (!file.Open(path.c_str(), 0)) return false;
    // Must be set before the first line is read, so that "name=value" arrives as two tokens.
    file.args.splitOnEquals = true;

    auto script       = std::make_unique<CAnimScript>();
    script->name      = name;
    script->time      = startTime;
    script->startTime = startTime;
    script->speed     = speed;
    script->holder    = holder;
    // The file is read before the flags are looked at, because it contains them. Its variables are
    // therefore drawn even when the script is then discarded, and the generator has moved on
    // regardless.
    ScriptLoader{*script, resolver, VariableSource(name, holder), true, {}}.Read(file);

    if ((script->flags & kAnimScriptIfIdle) != 0 && !list.empty()) return true;
    if ((script->flags & kAnimScriptReplace) != 0) destroyAll(list);
    if ((script->flags & kAnimScriptReplaceOthers) != 0) {
        // One running script of another name that has not reached its replaceable time is enough
        // to keep the new one out, and nothing is destroyed then. Scripts of the same name never
        // block.
        for (const CAnimScript* running : list)
            if (running->name != script->name && running->time < running->replaceableAt) return true;
        destroyAll(list);
    }
    list.push_back(script.release());
    return true;
}

// Clears the caller's pointer but not its place in a list; removing the null entry is left to the
// caller.
void destroyAnimScript(CAnimScript*& script) {
    delete script;
    script = nullptr;
}

// Advances the script, queues the commands passed and writes the interpolated values. False means
// the script has finished. A paused script returns true and writes nothing. Outputs may be null,
// in which case only time and commands are handled.
bool CAnimScript::Update(float dt, CBaseObject* target, CAnimOutputs* outputs) {
    if ((flags & kAnimScriptPausable) != 0 && gamePaused()) return true;

    const float previous = time;
    if ((flags & kAnimScriptClockLoop) != 0 && loopLength > 0.0f) {
        // Placed objects loop with the simulation's own time, which only
        // the game tick advances; menus with the game clock.
        const float clock = holder == AnimScriptHolder::placedObject ? static_cast<float>(sessionSimTime())
                                                                     : clockGameTime();
        time = mFmod(clock, loopLength);
        // The clock has wrapped since the last step, so one loop length is added to keep time
        // running forward for the command test. With a length of 4, going from 3.9 to 0.1 is
        // treated as 4.1 and brought back to 0.1 below.
        if (time < previous) time += loopLength;
    } else {
        time += speed * dt;
    }
    if (keys.empty()) return false;

    const bool looping = loopLength > 0.0f;
    if (!looping) {
        const float last = keys.back().time;
        // The step that reaches the last key is clamped to it and still writes the final values;
        // the script ends on the call after that. Because of the clamp, a command timed after the
        // last key does not run in a script without a loop.
        if (previous >= last) return false;
        if (time > last) time = last;
    }

    for (const Command& c : commands) {
        if (c.time > time) break;
        // The window excludes its start and includes its end: a step from 0.4 to 0.5 runs a
        // command at 0.5 but not one at 0.4, which the step before has already run.
        if (previous < c.time) {
            setCurrentBinding(netServices().LocalPlayerIndex());
            consoleQueue(c.line.c_str(), 0.0f, target);
        }
    }

    // Wraps only after the commands were checked, since those near the loop's end are compared
    // with the unwrapped time.
    if (looping && time >= loopLength) time -= loopLength;

    const Key* earlier = &keys[0];
    const Key* later   = nullptr;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].time < time) {
            earlier = &keys[i];
        } else {
            later = &keys[i];
            break;
        }
    }
    // Past the last key nothing is written. A looping script is in the gap before its restart and
    // stays alive; any other has ended.
    if (later == nullptr) return looping;

    // Two keys at one time: the later value is taken (no division by zero).
    const float span = later->time - earlier->time;
    // The curve belongs to the key that opens the segment, and g is that key's share. Keys at 1
    // and 3 with values 10 and 20 at time 1.5 give 0.75, so linear yields 12.5; square turns the
    // share into 0.5625 and yields 14.375.
    const float g    = span > 0.0f ? curveWeight(earlier->curve, 1.0f - (time - earlier->time) / span) : 0.0f;
    if (outputs != nullptr) {
        // A value is written only if both keys name it; one found in a single key is skipped for
        // this segment.
        for (const auto& a : earlier->vectors)
            for (const auto& b : later->vectors)
                if (a.first == b.first) {
                    outputs->SetVector(a.first, a.second * g + b.second * (1.0f - g));
                    break;
                }
        for (const auto& a : earlier->numbers)
            for (const auto& b : later->numbers)
                if (a.first == b.first) {
                    outputs->SetNumber(a.first, a.second * g + b.second * (1.0f - g));
                    break;
                }
        // Texts are not blended. Those of the earlier key are appended on each update in its
        // segment, so the list grows until the caller empties it.
        for (const auto& t : earlier->texts) outputs->texts.push_back(t);
    }
    return true;
}
