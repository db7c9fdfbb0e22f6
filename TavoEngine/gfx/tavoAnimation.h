#pragma once
// Animations and animation scripts as the simulation sees them.
//
// An animation (`CAnimation`) is a skeletal clip that model instances play;
// game records name them and keep the pointer (`getAnimation`). An
// animation script (`CAnimScript`) is a small keyframed property animation
// from "data/animScripts/": named vectors (an offset, a rotation, a scale)
// and numbers keyed at times, with timed console lines and looping. Scripts
// run on placed objects (their script list) and on menu items; the holder
// advances each script in its own update and applies what it outputs.
// Placed objects advance theirs once per game tick with the tick's step, so
// whatever a script does to an object happens identically on every client,
// with or without a renderer.
//
//   getAnimation(name)   names shorter than 2 characters or without '.' give
//                        none; cached by the folding name hash; on a miss a
//                        name holding ".aaf" (any case) is loaded from
//                        "data/obj/" + name (with a folder in the name) or
//                        "data/animation/" + name; other names give none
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
// A value token resolves, at load time, as: '$' + name the symbol's number
// (0 when missing); else what the holder's resolver answers; else the
// token's decimal number.
//
// This is the animation layer's stand-in until the renderer is built. An
// animation is described by its path followed by ".meta" with one line
// "duration <seconds>". Scripts lack the random variables of the real layer
// ("$name a to b" lines are read past). The real layer replaces this file
// with the same interface.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CBaseObject;

class CAnimation {
public:
    std::string name;
    float       duration = 0.0f;
};

CAnimation*  getAnimation(const char* name);
void         animationCacheResetForTest();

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

    // Advances by dt and writes the values into outputs (when given); false
    // when the script has ended. target is the object timed lines run for.
    bool                 Update(float dt, CBaseObject* target, CAnimOutputs* outputs);
};

bool startAnimScript(const char* name, float speed, float startTime, std::vector<CAnimScript*>& list,
                     CAnimVarResolver* resolver);
void destroyAnimScript(CAnimScript*& script);     // deletes and clears the reference
