#pragma once
// Animations and animation scripts as the simulation sees them.
//
// An animation (`CAnimation`) is a skeletal clip: tracks of keyed node
// poses read from an ".aaf" file (tavoModelFile.h), or derived from another
// animation by its set file ("srcAnim"). Model instances (tavoModel.h) play
// up to ten at once on their channels (`AnimChannel`); every simulation
// tick each channel advances its time by its speed and play mode, fades its
// weight, fires its events, and the channels' sampled poses are blended by
// weight into the instance skeleton. Game records name animations and keep
// the pointer (`getAnimation`).
//
//   getAnimation(name)   names shorter than 2 characters or without '.' give
//                        none; cached by the folding name hash; on a miss a
//                        name holding ".aaf" (any case) is loaded from
//                        "data/obj/" + name (with a folder in the name) or
//                        "data/animation/" + name; other names, unsafe
//                        names and damaged files give none
//
// Animation sets: the text file beside the animation (its path cut at the
// last '.' + ".txt"), read with the script reader:
//   weightReq w                       events fire only above this weight
//   perBoneWeighting d {              default bone weight d, then lines
//     Node w                          "node weight" up to a closing brace
//   }
//   srcAnim name                      reuse another animation's tracks
//                                     (chains stop after 8 links; a cycle
//                                     gives no animation)
//   alwaysVisProc
//   label time kind command           an event: time in seconds, or "T"
//                                     followed by a fraction of the
//                                     duration; kind "queueCmdSim",
//                                     "queueCmdVis", "consoleCmdSim" or
//                                     "consoleCmdVis"
// Events fire while time moves forward, in the window from the channel's
// previous time up to (not including) its time. Queue events append a word
// to the instance's queued commands (more than 32 drop them all); console
// events queue a console line with the instance's owner as target, the
// binding slot set to the instance's player slot. Sim events can be
// switched off per instance; vis events always run.
//
// Lockstep: channel times, weights, poses and events advance only in the
// per-tick model update with the tick's step; square roots come from the
// engine maths library.
//
// An animation script (`CAnimScript`) is a small keyframed property
// animation from "data/animScripts/": named vectors (an offset, a rotation,
// a scale) and numbers keyed at times, with timed console lines and looping.
// Scripts run on placed objects (their script list) and on menu items; the
// holder advances each script in its own update and applies what it outputs.
// Placed objects advance theirs once per game tick with the tick's step, so
// whatever a script does to an object happens identically on every client,
// with or without a renderer.
//
//   startAnimScript(name, speed, start time, list, resolver)
//                        loads "data/animScripts/" + name (".txt" added when
//                        the name holds no '.') and adds it to the holder's
//                        list under the script's flags; false only when the
//                        file cannot be opened:
//                          0x2 (-ifIdle)        dropped while the list is not empty
//                          0x1 (-replace)       every running script is destroyed
//                          0x4 (-replaceOthers) dropped while a script of another
//                                               name runs that is below its
//                                               replaceable-at time, else every
//                                               running script is destroyed
//   CAnimScript::Update(dt, target, outputs)
//                        advances the script and writes its values into the
//                        holder's output tables; false when it has ended (the
//                        holder then destroys it)
//
// Script files are read with the script reader, '=' and ',' separating
// tokens and "//" comments:
//   absoluteTimes | relativeTimes     keyframe times (relative by default:
//                                     added to the previous keyframe's time)
//   kf time T [{]                     a keyframe, its lines up to a line whose
//     name x y z                      last token begins with '}': a vector,
//     name v                          a number (v numeric, or the name holds
//                                     '_' or begins with '$'), else a text,
//     intMode linear|scurve|sqrt|square|hold|jump   the curve to the next key
//   cmd T "line"                      a console line queued at time T with
//                                     the target object (absolute time)
//   loop [P]                          loops with length P + the last key's time
//   -replace  -ifIdle  -replaceOthers [butOtherCanReplaceMeAtTime T]
//   -clockLoop  -clockLoopPausable    looping time follows the game clock
//                                     (and stands while paused)
//   $name a to b                      a variable: a random value from a to b,
//                                     drawn once per load (a later line of the
//                                     same name overwrites it)
// A value token resolves, at load time, as: a variable of this load; else
// '$' + name the symbol's number (0 when missing); else what the holder's
// resolver answers; else the token's decimal number. A keyframe whose time
// lies before the previous keyframe's is reported and left out.
//
// Lockstep. Scripts on placed objects run inside the game tick and move
// their objects, so everything they read must agree between clients:
//   variables  drawn from the lockstep generator when the script is started
//              on a placed object while the simulation runs (the game tick or
//              the map load, tavoSession.h); any other start draws from the
//              cosmetic Lehmer generator, and a placed object's start outside
//              the simulation is reported to the debug log
//   clock      the looping clock (-clockLoop) of a placed object's script is
//              the session's simulation time (the steps the tick passed to the
//              world update); menus loop with the game clock
// Placed objects' scripts must not read local state: no "$symbol" values and
// no timed lines that read the local binding slot (the game's data is
// checked for this).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CBaseObject;

class CModelInstance;
class CScriptFile;
class CConsoleArgs;

// One timed event of a set.
struct CAnimEvent {
    float       time = 0.0f;
    std::string command;
};

// What a set file adds to an animation.
struct CAnimSet {
    enum { kQueueSim, kQueueVis, kConsoleSim, kConsoleVis, kEventLists };
    std::vector<CAnimEvent>                  events[kEventLists];   // each sorted by time
    float                                    weightReq         = 0.0f;
    float                                    defaultBoneWeight = 1.0f;
    std::vector<std::pair<uint32_t, float>>  perBoneWeights;        // (exact node hash, weight)
    bool                                     alwaysVisProc     = false;

    float            BoneWeight(uint32_t nodeHash) const;           // the default when not listed
};

// Keyed poses of one node: n times and n poses of 9 floats (position,
// X axis, Y axis).
struct CAnimTrack {
    uint32_t           nodeHash = 0;
    std::vector<float> times;
    std::vector<float> poses;

    int                KeyCount() const  { return static_cast<int>(times.size()); }
};

class CAnimation {
public:
    std::string                                    name;
    CAnimation*                                    source   = nullptr;   // derived: the tracks' owner
    std::shared_ptr<const std::vector<CAnimTrack>> tracks;
    float                                          duration = 0.0f;
    std::unique_ptr<CAnimSet>                      set;
    bool                                           uniqueTracks = false; // no node hash twice

    int               TrackCount() const   { return tracks ? static_cast<int>(tracks->size()) : 0; }
    const CAnimTrack* FindTrack(uint32_t nodeHash) const;                // first match
    // The same, trying track number hint first (tracks usually follow the
    // skeleton's node order).
    const CAnimTrack* FindTrack(uint32_t nodeHash, size_t hint) const;
};

// Which track of an animation poses each node of a skeleton: for node i the
// track `FindTrack(nodeHashes[i], i)` gives (null: none), worked out once and
// kept while the track list (held here, so it stays the same list), the
// animation's unique-tracks flag and the skeleton's node hashes are the same
// as when it was made. Any other animation or skeleton makes it again.
class CNodeTrackMap {
public:
    const std::vector<const CAnimTrack*>& For(const CAnimation& animation,
                                              const std::vector<uint32_t>& nodeHashes);

private:
    std::shared_ptr<const std::vector<CAnimTrack>> tracks_;
    bool                                           uniqueTracks_ = false;
    std::vector<uint32_t>                          nodeHashes_;
    std::vector<const CAnimTrack*>                 trackOf_;
};

CAnimation*  getAnimation(const char* name);
CAnimation*  loadAnimation(const char* name, uint32_t foldedHash);
void         animationCacheResetForTest();

// Play modes.
enum : int32_t { kPlayLooping = 0, kPlayStopAndHold = 1, kPlayOnce = 2 };
int          parsePlayMode(const char* word);    // "looping" 0, "stopandhold" 1, "playonce" 2, else 0

// Reads a set file into a new set; false when the file held no content.
bool         parseAnimSet(CScriptFile& file, const CAnimation& animation, CAnimSet& set);

// A playing slot of a model instance. The weight is a value ramp whose
// frozen flag is the fading-out flag: ramps leave the weight alone while the
// end-of-animation fade runs.
struct AnimChannel {
    CAnimation* animation    = nullptr;   // none = idle
    float       previousTime = 0.0f;      // event window start
    float       time         = 0.0f;
    float       duration     = 0.0f;
    float       speed        = 1.0f;
    float       timeLock     = -1.0f;     // >= 0: time stops there
    CFloatRamp  weight       = {1.0f, 0.0f, 0.0f, 0};
    int32_t     playMode     = kPlayLooping;
    int32_t     dependsOn    = -1;        // >= 0: stops once that channel is idle
    float       blendOutTime = 0.0f;      // fade applied when a play-once animation ends
    int32_t     keyCursor    = 0;
    uint8_t     reverse      = 0;
    uint8_t     exclusive    = 0;
    uint8_t     perBoneWeighting = 1;

    bool        FadingOut() const         { return weight.frozen != 0; }
    float       Weight() const            { return weight.value; }
    void        Reset()                   { *this = AnimChannel(); }
    void        ClearFlags()              { keyCursor = 0; }
    // Idle, or playing once and at its end (time 0 when it plays backwards).
    bool        IsFinished() const        { return animation == nullptr || (playMode == kPlayOnce &&
                                                   (reverse != 0 ? time <= 0.0f : time >= duration)); }
    void        SetAnimation(CAnimation* next);
    void        Advance(float dt);
    void        RunEvents(float eventWeight, CModelInstance& instance);
};

// Starts a weight ramp on a channel: a start below 0 means the current
// weight; unless fading out: weight = start and, when it differs from the
// target and seconds > 0, a ramp to the target over the seconds. The
// blend-out time becomes fadeOut in every case.
struct CValueRamp {
    float start   = -1.0f;
    float target  = 1.0f;
    float seconds = 0.0f;
    float fadeOut = 0.0f;

    static void Set(AnimChannel& channel, const CValueRamp& ramp);
};

// Console lines of animation events are held while the model update walks
// its registry and queued after it (tavoModel.cpp); outside the walk they
// are queued at once.
struct CAnimConsoleEvent {
    const CModelInstance* instance;
    int                   channel;
    int                   sequence;
    std::string           line;
};
void         animEventsBeginCollect();
void         animEventsFlush();
void         animEventsForget(const CModelInstance* instance);   // the instance goes away

// Script flags.
enum : uint32_t {
    kAnimScriptReplace       = 0x01,
    kAnimScriptIfIdle        = 0x02,
    kAnimScriptReplaceOthers = 0x04,
    kAnimScriptClockLoop     = 0x08,
    kAnimScriptPausable      = 0x10,
};

// Curves of a keyframe (the weight g of the earlier key runs from 1 to 0).
enum EAnimCurve : int32_t {
    kCurveLinear = 0, kCurveSCurve = 1, kCurveSqrt = 2, kCurveSquare = 3, kCurveHold = 4, kCurveJump = 5,
};

// Who holds a script: the simulation's placed objects, or presentation
// (menu items, 3-D menu elements).
enum class AnimScriptHolder : uint8_t { menu, placedObject };

// What a holder resolves when a script names it (a world object's ".cRotX"
// and friends): true with the value, false when the name is not its own.
class CAnimVarResolver {
public:
    virtual      ~CAnimVarResolver() = default;
    virtual bool Resolve(const char* name, float& out) = 0;
};

// The holder's output tables for one update: values keyed by the folding
// name hash of their names. Vectors and numbers are overwritten by key;
// texts are appended. Small flat tables: looked up by key, never walked in
// an order that could differ between clients.
struct CAnimOutputs {
    std::vector<std::pair<uint32_t, Vec3>>        vectors;
    std::vector<std::pair<uint32_t, float>>       numbers;
    std::vector<std::pair<uint32_t, std::string>> texts;

    void        SetVector(uint32_t hash, const Vec3& v);
    void        SetNumber(uint32_t hash, float v);
    const Vec3* FindVector(uint32_t hash) const;
    const float* FindNumber(uint32_t hash) const;
};

class CAnimScript {
public:
    struct Key {
        float                                         time  = 0.0f;
        int32_t                                       curve = kCurveLinear;
        std::vector<std::pair<uint32_t, Vec3>>        vectors;
        std::vector<std::pair<uint32_t, float>>       numbers;
        std::vector<std::pair<uint32_t, std::string>> texts;
    };
    struct Command {
        float       time = 0.0f;
        std::string line;
    };

    std::string          name;
    std::vector<Key>     keys;
    std::vector<Command> commands;
    float                loopLength    = 0.0f;     // 0: not looping
    float                time          = 0.0f;
    float                speed         = 1.0f;
    float                startTime     = 0.0f;
    uint32_t             flags         = 0;
    float                replaceableAt = 3.4028235e38f;
    AnimScriptHolder     holder        = AnimScriptHolder::menu;

    // Advances by dt and writes the values into outputs (when given); false
    // when the script has ended. target is the object timed lines run for.
    bool                 Update(float dt, CBaseObject* target, CAnimOutputs* outputs);
};

bool startAnimScript(const char* name, float speed, float startTime, std::vector<CAnimScript*>& list,
                     CAnimVarResolver* resolver, AnimScriptHolder holder = AnimScriptHolder::menu);
void destroyAnimScript(CAnimScript*& script);     // deletes and clears the reference

// The "anim" console command on its target (tavoAnimCommand.cpp); true when
// the sub-command ran.
bool runAnimCommand(CConsoleArgs& args, CBaseObject* target);
