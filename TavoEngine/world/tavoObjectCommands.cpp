#include "TavoEngine/world/tavoObjectCommands.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoWorldObject.h"

// ---------------------------------------------------------------- configuration lines

void CWorldObject::ApplyConfigLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        CConsoleArgs args(line);
        ApplyConfigCommand(&args);
    }
}

// ---------------------------------------------------------------- signal links

namespace {

// The target's release: every link to it goes.
void onSignalTargetReleased(CLinkSet* subscriber, void* released) {
    physObjDropSignalTarget(*static_cast<CPhysObj*>(subscriber), static_cast<CBaseObject*>(released));
}

}  // namespace

void physObjAddSignalLink(CPhysObj& object, const SignalLink& link) {
    object.signalLinks.push_back(link);
}

void physObjResolveSignalTargets(CPhysObj& object) {
    for (SignalLink& link : object.signalLinks) {
        if (link.targetId == 0) continue;
        CBaseObject* found = objectById(link.targetId);
        CPhysObj* target = found != nullptr ? found->AsPhysObj() : nullptr;
        if (target == nullptr) continue;
        link.target   = target;
        link.targetId = 0;
        // A link to the object itself ends with the object: no notice needed
        // (and none could reach it while it is being torn down).
        if (target != &object) target->releaseNotifier.Subscribe(&object, &onSignalTargetReleased);
    }
}

bool physObjRemapSignalTargets(CPhysObj& object, const std::map<uint16_t, uint16_t>& newIds) {
    bool allMapped = true;
    for (SignalLink& link : object.signalLinks) {
        if (link.targetId == 0) continue;
        auto it = newIds.find(link.targetId);
        if (it == newIds.end())
            allMapped = false;
        else
            link.targetId = it->second;
    }
    return allMapped;
}

void physObjDropSignalTarget(CPhysObj& object, const CBaseObject* released) {
    std::vector<SignalLink>& links = object.signalLinks;
    for (size_t i = 0; i < links.size();) {
        if (links[i].target != nullptr && links[i].target == released)
            links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void physObjFireSignal(CPhysObj& object, uint32_t signalHash, CPhysObj* other, bool preferLinkTarget) {
    // By index, re-reading the array after every line: a line may drop
    // links (its target released) or add some.
    for (size_t i = 0; i < object.signalLinks.size(); ++i) {
        const SignalLink& link = object.signalLinks[i];
        if (link.signalHash != signalHash) continue;
        CPhysObj* target = preferLinkTarget ? (link.target != nullptr ? link.target : other)
                                            : (other != nullptr ? other : link.target);
        const std::string line = link.line;
        consoleExecute(line.c_str(), target);
    }
}

// ---------------------------------------------------------------- "state"

namespace {

// The placed object a "state" line addresses, and where its sub-command
// starts (b).
CPhysObj* stateObject(const CConsoleArgs& args, CBaseObject* context, int& b) {
    if (context != nullptr) {
        b = 0;
        return args.HasArgs(3) ? context->AsPhysObj() : nullptr;
    }
    b = 1;
    if (!args.HasArgs(4)) return nullptr;
    const char* token = args.Arg(1);
    CBaseObject* found = nullptr;
    if (token[0] == '.') {
        found = findWorldObject(token + 1);
    } else {
        if (token[0] == '\0' || !args.ArgIsInt(1, 0)) return nullptr;
        const int id = args.ArgInt(1);
        found = id > 0 && id <= kObjectIdMax ? objectById(static_cast<uint16_t>(id)) : nullptr;
    }
    if (found == nullptr || found->GetKind() < -1) return nullptr;
    return found->AsPhysObj();
}

// What a "state doOnNearby" line asks for: the type pattern taken apart,
// the radius and the trigger's name hash. The last texts and what they
// gave are kept for as long as the same texts come again: the every-tick
// lines of the controllers name the same types, radius and trigger tick
// after tick. The caller gets its own copy, so a trigger that runs another
// "state doOnNearby" while it walks cannot change it.
struct NearbyRequest {
    CWildcardPattern pattern{""};
    float            radius      = 0.0f;
    uint32_t         triggerHash = 0;
};

NearbyRequest nearbyRequest(const CConsoleArgs& args, int b) {
    static std::string   lastTexts;
    static NearbyRequest last;
    static bool          known = false;
    // The record keeps its token texts back to back, each with its
    // terminator, so the three texts are one run of bytes, compared at once.
    const char*  first  = args.Arg(b + 2);
    const char*  third  = args.Arg(b + 4);
    const size_t length = static_cast<size_t>(third - first) + std::strlen(third);
    if (!known || lastTexts.size() != length || std::memcmp(lastTexts.data(), first, length) != 0) {
        last.pattern     = CWildcardPattern(first);
        last.radius      = args.ArgFloat(b + 3);
        last.triggerHash = nameHash(third);
        lastTexts.assign(first, length);
        known            = true;
    }
    return last;
}

void stateDoOnNearby(CPhysObj& object, const CConsoleArgs& args, int b) {
    const NearbyRequest request = nearbyRequest(args, b);   // taken apart once for all the objects
    const CWildcardPattern& pattern = request.pattern;
    const float radius  = request.radius;
    const char* trigger = args.Arg(b + 4);
    const Vec3  centre  = object.Position();
    // An object farther than this along one axis is farther than the radius
    // by any rounding of its length (which is at least that axis' distance),
    // so its length need not be computed.
    const float axisReach = radius * 1.001f;
    const CObjectList& all = objectList(kListAllObjects);
    const int count = all.Count();   // objects made by the triggers are not visited
    for (int i = 0; i < count && i < all.Count(); ++i) {
        CPhysObj* other = all.At(i);
        // The distance first: few objects are near, and it is cheaper than
        // matching the type name.
        if (other->IsDead()) continue;
        const Vec3 d = other->Position() - centre;
        if (std::fabs(d.x) > axisReach || std::fabs(d.y) > axisReach || std::fabs(d.z) > axisReach) continue;
        if (!(vec3Length(d) < radius)) continue;
        if (pattern.Matches(other->GetTypeName())) other->Trigger(trigger, request.triggerHash, nullptr);
    }
}

// The sub-commands of "state". No two have the same length, so the length
// of the word picks the one it can be, and a single compare (letter case
// ignored) tells whether it is; the every-tick lines of the controllers
// pay for one compare instead of a chain of them.
enum class StateSub { none, doTrigger, doOnChild, gotoState, doLater, doOnNearby };

StateSub stateSub(const CConsoleArgs& args, int sub) {
    const char* word = args.Arg(sub);
    if (word == nullptr) return StateSub::none;
    switch (std::strlen(word)) {
    case 2:  return args.ArgIs(sub, "do") ? StateSub::doTrigger : StateSub::none;
    case 4:  return args.ArgIs(sub, "goto") ? StateSub::gotoState : StateSub::none;
    case 7:  return args.ArgIs(sub, "dolater") ? StateSub::doLater : StateSub::none;
    case 9:  return args.ArgIs(sub, "doOnChild") ? StateSub::doOnChild : StateSub::none;
    case 10: return args.ArgIs(sub, "doOnNearby") ? StateSub::doOnNearby : StateSub::none;
    default: return StateSub::none;
    }
}

class CStateCommand : public CCommand {
public:
    void Execute(CConsoleArgs& args) override {
        int b = 0;
        CPhysObj* object = stateObject(args, context, b);
        if (object == nullptr) return;
        const int sub = b + 1;

        // A sub-command without the tokens it needs is reported like an
        // unknown one.
        switch (stateSub(args, sub)) {
        case StateSub::doTrigger:
            if (!args.HasArgs(b + 3)) break;
            for (int i = b + 3, n = 1; i < args.tokenCount; ++i, ++n) {
                char name[32];
                std::snprintf(name, sizeof(name), "_Arg%d_", n);
                symSet(name, args.Arg(i));
            }
            object->Trigger(args.Arg(b + 2), nullptr);
            return;
        case StateSub::doOnChild:
            if (!args.HasArgs(b + 4)) break;
            {
                const int index = args.ArgInt(b + 2);
                if (index >= 0 && index < static_cast<int>(object->children.size())) {
                    CPhysObj* child = object->children[static_cast<size_t>(index)]->AsPhysObj();
                    if (child == nullptr)
                        parserError(args, "Child check failed on state doOnChild toChild");
                    else
                        child->Trigger(args.Arg(b + 3), nullptr);
                } else {
                    parserError(args, "Invalid 'state doOnChild' command");
                }
            }
            return;
        case StateSub::gotoState:
            object->SetState(args.Arg(b + 2));
            return;
        case StateSub::doLater:
            if (!args.HasArgs(b + 4)) break;
            object->TriggerLater(args.Arg(b + 2), args.ArgFloat(b + 3));
            return;
        case StateSub::doOnNearby:
            if (!args.HasArgs(b + 5)) break;
            stateDoOnNearby(*object, args, b);
            return;
        case StateSub::none:
            break;
        }
        args.UnknownArg(sub);
    }
};

CStateCommand     stateCommand;
CConsoleRegistrar stateRegistrar(stateCommand, "state",
                                 "state [<.name | id>] <do | doOnChild | goto | dolater | doOnNearby> ...: "
                                 "triggers and states of an object's state controller");

// ---------------------------------------------------------------- "pausegame", "terminate"

void pauseGameCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.NumArgsIs(2) || netServices().IsConnected()) return;
    if (CGameAppBase* app = getGameApp()) app->RequestPause(args.ArgBool(1));
}

void terminateCommand(CConsoleArgs&, CBaseObject* target) {
    if (target != nullptr) target->Destroy();
}

CConsoleRegistrar pauseGameRegistrar("pausegame", pauseGameCommand, false,
                                     "pausegame <0|1>: pauses or resumes the game (not in network play)");
CConsoleRegistrar terminateRegistrar("terminate", terminateCommand, false,
                                     "terminate: destroys the line's target object");

}  // namespace

void CPhysObj::AddSignalLink(const SignalLink& link) { physObjAddSignalLink(*this, link); }
void CPhysObj::ResolveSignalTargets()                { physObjResolveSignalTargets(*this); }
bool CPhysObj::RemapSignalTargets(const std::map<uint16_t, uint16_t>& newIds) {
    return physObjRemapSignalTargets(*this, newIds);
}
void CPhysObj::DropSignalTarget(const CBaseObject* released) {
    physObjDropSignalTarget(*this, released);
}
void CPhysObj::FireSignal(uint32_t signalHash, CPhysObj* other, bool preferLinkTarget) {
    physObjFireSignal(*this, signalHash, other, preferLinkTarget);
}
