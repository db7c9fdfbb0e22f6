#include "TavoEngine/gfx/tavoAnimation.h"

#include <cstring>
#include <map>
#include <memory>

#include "TavoEngine/core/loop/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/net/tavoNetClient.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// word is lower case.
bool containsNoCase(const char* text, const char* word) {
    for (; *text != '\0'; ++text) {
        size_t i = 0;
        while (word[i] != '\0' && lowerAscii(text[i]) == word[i]) ++i;
        if (word[i] == '\0') return true;
    }
    return false;
}

std::map<uint32_t, std::unique_ptr<CAnimation>>& animationCache() {
    static std::map<uint32_t, std::unique_ptr<CAnimation>> animations;
    return animations;
}

bool gamePaused() {
    const CGameAppBase* app = getGameApp();
    return app != nullptr && app->pauseLevel > 0;
}

// ---------------------------------------------------------------- loading

struct ScriptLoader {
    CAnimScript&      script;
    CAnimVarResolver* resolver;
    bool              relativeTimes = true;

    float Resolve(const char* token) const {
        if (token == nullptr) return 0.0f;
        if (token[0] == '$') {
            char value[32];
            return symGetBuf(token + 1, value, sizeof(value)) ? textToFloat(value) : 0.0f;
        }
        float out = 0.0f;
        if (resolver != nullptr && resolver->Resolve(token, out)) return out;
        return textToFloat(token);
    }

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
            if (line.EndsWithCloseBrace()) return;
            const uint32_t hash = nameHashNoCase(line.Arg(0));
            if (line.NumArgsIs(4)) {
                key.vectors.push_back({hash, {Resolve(line.Arg(1)), Resolve(line.Arg(2)), Resolve(line.Arg(3))}});
            } else if (line.NumArgsIs(2) && line.ArgIs(0, "intMode")) {
                key.curve = CurveOfWord(line.Arg(1), key.curve);
            } else if (line.NumArgsIs(2) && (line.ArgIsNumber(1) || std::strchr(line.Arg(0), '_') != nullptr ||
                                             line.Arg(0)[0] == '$')) {
                key.numbers.push_back({hash, Resolve(line.Arg(1))});
            } else if (line.NumArgsIs(2)) {
                key.texts.push_back({hash, line.Arg(1)});
            }
        }
    }

    void Read(CScriptFile& file) {
        while (file.NextLine()) {
            const CConsoleArgs& line = file.args;
            if (line.ArgIs(0, "kf") && line.HasArgs(3)) {
                std::string timeText = line.Arg(2);
                while (!timeText.empty() && timeText.back() == '{') timeText.pop_back();
                CAnimScript::Key key;
                key.time = Resolve(timeText.c_str());
                if (relativeTimes && !script.keys.empty()) key.time += script.keys.back().time;
                ReadKey(file, key);
                script.keys.push_back(std::move(key));
            } else if (line.ArgIs(0, "cmd") && line.NumArgsIs(3)) {
                script.commands.push_back({textToFloat(line.Arg(1)), line.Arg(2)});
            } else if (line.ArgIs(0, "loop")) {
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
            }
        }
    }
};

void destroyAll(std::vector<CAnimScript*>& list) {
    std::vector<CAnimScript*> all;
    all.swap(list);
    for (CAnimScript* s : all) delete s;
}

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

CAnimation* getAnimation(const char* name) {
    if (name == nullptr || std::strlen(name) < 2 || std::strchr(name, '.') == nullptr) return nullptr;
    const uint32_t hash = nameHashNoCase(name);
    auto it = animationCache().find(hash);
    if (it != animationCache().end()) return it->second.get();
    if (!containsNoCase(name, ".aaf") || !isSafeMemberPath(name)) return nullptr;
    const bool inFolder = std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr;
    const std::string path = std::string(inFolder ? "data/obj/" : "data/animation/") + name + ".meta";
    CScriptFile file;
    if (!file.Open(path.c_str(), 0)) return nullptr;
    auto animation  = std::make_unique<CAnimation>();
    animation->name = name;
    while (file.NextLine())
        if (file.args.ArgIs(0, "duration") && file.args.HasArgs(2)) animation->duration = file.args.ArgFloat(1);
    CAnimation* result = animation.get();
    animationCache()[hash] = std::move(animation);
    return result;
}

void animationCacheResetForTest() {
    animationCache().clear();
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
                     CAnimVarResolver* resolver) {
    if (name == nullptr || name[0] == '\0' || !isSafeMemberPath(name)) return false;
    std::string path = std::string("data/animScripts/") + name;
    if (std::strchr(name, '.') == nullptr) path += ".txt";
    CScriptFile file;
    if (!file.Open(path.c_str(), 0)) return false;
    file.args.splitOnEquals = true;

    auto script       = std::make_unique<CAnimScript>();
    script->name      = name;
    script->time      = startTime;
    script->startTime = startTime;
    script->speed     = speed;
    ScriptLoader{*script, resolver}.Read(file);

    if ((script->flags & kAnimScriptIfIdle) != 0 && !list.empty()) return true;
    if ((script->flags & kAnimScriptReplace) != 0) destroyAll(list);
    if ((script->flags & kAnimScriptReplaceOthers) != 0) {
        for (const CAnimScript* running : list)
            if (running->name != script->name && running->time < running->replaceableAt) return true;
        destroyAll(list);
    }
    list.push_back(script.release());
    return true;
}

void destroyAnimScript(CAnimScript*& script) {
    delete script;
    script = nullptr;
}

bool CAnimScript::Update(float dt, CBaseObject* target, CAnimOutputs* outputs) {
    if ((flags & kAnimScriptPausable) != 0 && gamePaused()) return true;

    const float previous = time;
    if ((flags & kAnimScriptClockLoop) != 0 && loopLength > 0.0f) {
        time = mFmod(clockGameTime(), loopLength);
        if (time < previous) time += loopLength;
    } else {
        time += speed * dt;
    }
    if (keys.empty()) return false;

    const bool looping = loopLength > 0.0f;
    if (!looping) {
        const float last = keys.back().time;
        if (previous >= last) return false;
        if (time > last) time = last;
    }

    for (const Command& c : commands) {
        if (c.time > time) break;
        if (previous < c.time) {
            setCurrentBinding(netLocalPlayerIndex());
            consoleQueue(c.line.c_str(), 0.0f, target);
        }
    }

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
    if (later == nullptr) return looping;

    // Two keys at one time: the later value is taken (no division by zero).
    const float span = later->time - earlier->time;
    const float g    = span > 0.0f ? curveWeight(earlier->curve, 1.0f - (time - earlier->time) / span) : 0.0f;
    if (outputs != nullptr) {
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
        for (const auto& t : earlier->texts) outputs->texts.push_back(t);
    }
    return true;
}
