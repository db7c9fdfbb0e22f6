/*
 * Implements the life cycle and everyday upkeep of placed objects: list membership, transforms,
 * sounds, cooldowns, names, state controller and emitters. Construction puts the object into its
 * world's list, and destruction undoes every tie it has to lists, bodies, sounds and emitters.
 * Position and rotation setters change the stored world matrix and pass the change to physics
 * through `physObjBodyCalls`, so both describe the same placement. Sound slots and emitters follow
 * the object through the attachment update, while `Update` runs the animation scripts and then the
 * state controller. The state forwards need `InitStateController` to have succeeded first and give
 * neutral answers until then.
 */
#include "TavoEngine/world/tavoPhysObj.h"

#include <algorithm>

#include <cstdio>
#include <cstring>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoPhysObjPhysics.h"
#include "TavoEngine/world/tavoStateController.h"

namespace {

// The "Position" property: the three coordinates of the position as text.
class CPositionProperty : public CPropertyListener {
public:
    explicit CPositionProperty(CPhysObj* owner) : owner_(owner) {}

    // The buffer holds even the largest floats: `%f` prints at most 47 characters (sign, 39
    // digits, point, 6 decimals), so three numbers with two spaces and the terminator need 144 of
    // the 160.
    void ValueText(std::string& out) const override {
        const Vec3 p = owner_->Position();
        char text[160];
        std::snprintf(text, sizeof(text), "%f %f %f", static_cast<double>(p.x),
                      static_cast<double>(p.y), static_cast<double>(p.z));
        out = text;
    }

    // One to three numbers; missing ones are 0.
    void ParseText(CPropertyDesc&, const char* text) override {
        // Goes through `SetPosition`, so the bodies move with the object. The text "5 2" gives (5,
        // 2, 0), not a change of x and y alone.
        CConsoleArgs args(text);
        owner_->SetPosition({args.ArgFloat(0), args.ArgFloat(1), args.ArgFloat(2)});
    }

private:
    CPhysObj* owner_;
};

// Without an application object the game counts as running, so sounds are not muted.
bool gamePaused() {
    const CGameAppBase* app = getGameApp();
    return app != nullptr && app->pauseLevel >= 1;
}

// Folds only the ASCII letters A to Z; other bytes must match exactly. A prefix is no match: "Ab"
// against "abc" differs where the terminator meets 'c'.
bool sameTextNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb) return false;
        if (ca == '\0') return true;
    }
}

// The world flag picks the list on every call, for adding and for removing alike. It must
// therefore keep its value while the object is a member, or the removal would go to the other
// world's list.
CObjectList& allObjectsOf(const CPhysObj* o)  { return objectList(o->IsSecondary() ? kListAllObjects2 : kListAllObjects); }
CObjectList& physicsSyncOf(const CPhysObj* o) { return objectList(o->IsSecondary() ? kListPhysicsSync2 : kListPhysicsSync); }

}  // namespace

// ---------------------------------------------------------------- lifetime

CPhysObj::CPhysObj(bool secondary) {
    // The handle array has no initial values of its own, so each entry must say "not a member"
    // before the first `Add`.
    for (uint16_t& handle : listHandles) handle = kNoListHandle;
    worldMatrix  = matIdentity();
    renderMatrix = matIdentity();
    // Must come before joining the all-objects list, because `allObjectsOf` reads this flag to
    // choose the world.
    if (secondary) MarkSecondaryWorld();
    allObjectsOf(this).Add(this);
}

CPhysObj::~CPhysObj() {
    // Fires first, while the name, links, emitters and matrices are still intact for subscribers
    // to read. The derived parts are already gone by now, so virtual calls reach this class's
    // versions.
    destroyNotifier.Fire(this);
    // The world's delete pass takes the bodies out first; an object freed
    // any other way must not leave bodies in the worlds that point at it.
    if (bodies[0] != nullptr || bodies[1] != nullptr)
        physObjBodyCalls.destroyBodiesNow(this);
    stopParticleEmitters(emitters);
    DestroyAnimScripts();
    allObjectsOf(this).Remove(this);
    physicsSyncOf(this).Remove(this);
    objectList(kListUpdate).Remove(this);
    objectList(kListUpdate2).Remove(this);
    objectList(kListEarlyUpdate).Remove(this);
    objectList(kListAttachments).Remove(this);
    for (PhysObjSoundSlot& slot : soundSlots) {
        if (slot.voice != 0) stopSoundLoop(slot.voice);
        slot.voice = 0;
    }
    ReleaseStateController();
    namedObjectRemove(this);
    name.clear();
    signalLinks.clear();
    emitters.clear();
    destroyNotifier.Clear();
}

// ---------------------------------------------------------------- slots

void CPhysObj::RegisterProperties(CPropertyTable& table, CKeywordTable& keywords) {
    propertyAdd(table, keywords, kPropCustom, this, "Position", new CPositionProperty(this));
}

// Compares with the object's own type name only, case-sensitively; the name of a base class does
// not match here.
bool CPhysObj::IsType(const char* typeName) {
    const char* own = GetTypeName();
    return typeName != nullptr && own != nullptr && std::strcmp(own, typeName) == 0;
}

void CPhysObj::DetachEmitter(CParticleEmitter* emitter) {
    // Removes every occurrence. The index stays put after an erase, because the next element has
    // moved into that place.
    for (size_t i = 0; i < emitters.size();) {
        if (emitters[i] == emitter)
            emitters.erase(emitters.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// The base has no extent to report, so it answers with the marker radius around the origin;
// callers must check for `kNoSphereRadius` before using the sphere.
void CPhysObj::GetLocalBoundingSphere(Vec4* out) {
    if (out != nullptr) *out = {0.0f, 0.0f, 0.0f, kNoSphereRadius};
}

void CPhysObj::GetRenderScale(Vec3* out, void*) {
    if (out != nullptr) *out = {1.0f, 1.0f, 1.0f};
}

// The given position moves only the emitters, and null leaves them where they are. The sound slots
// take the object's own world position.
void CPhysObj::UpdateAttachments(const Vec3* position, float) {
    UpdateSoundSlots();
    if (position != nullptr) setParticleEmittersPos(emitters, *position);
}

void CPhysObj::UpdateSounds(const Vec3*) {
    UpdateSoundSlots();
}

void CPhysObj::Update(float dt) {
    UpdateAnimScripts(dt);
    if (stateController != nullptr) stateController->Update(dt, this);
}

// Handles lines whose first word is "."; false means the command was not recognised. "levelSC" is
// accepted without any effect here.
bool CPhysObj::ApplyConfigCommand(CConsoleArgs* args) {
    if (args == nullptr || !args->HasArgs(2) || std::strcmp(args->Arg(0), ".") != 0) return false;
    if (args->ArgIs(1, "levelSC")) return true;
    if (args->ArgIs(1, "mtmm") && args->NumArgsIs(3)) {
        // Replaces only the bits under the mask: the old mode is cleared first, and bits of the
        // number outside the mask are dropped so that they cannot disturb other flags.
        flags = (flags & ~kObjRenderModeMask) |
                (static_cast<uint32_t>(args->ArgInt(2)) & kObjRenderModeMask);
        return true;
    }
    if (args->ArgIs(1, "nsc")) {
        configFlags |= kObjCfgNoShadowCast;
        return true;
    }
    return false;
}

// Sets both matrices at once without telling physics, so existing bodies stay where they are; null
// changes nothing.
void CPhysObj::ResetTransform(const Matrix4* transform) {
    if (transform == nullptr) return;
    worldMatrix  = *transform;
    renderMatrix = *transform;
}

void CPhysObj::SetEmittersActive(bool active) {
    enableParticleEmitters(emitters, active);
}

// ---------------------------------------------------------------- lists

void CPhysObj::RegisterPhysicsSync() {
    physicsSyncOf(this).Add(this);
}

// For the primary world the two update lists exclude each other: joining one leaves the other, so
// the object can be switched between them.
void CPhysObj::JoinUpdateList(bool early) {
    if (early) {
        objectList(kListEarlyUpdate).Add(this);
        objectList(kListUpdate).Remove(this);
    } else if (IsSecondary()) {
        objectList(kListUpdate2).Add(this);
    } else {
        objectList(kListUpdate).Add(this);
        objectList(kListEarlyUpdate).Remove(this);
    }
}

void CPhysObj::JoinAttachments() {
    objectList(kListAttachments).Add(this);
}

// ---------------------------------------------------------------- transform

void CPhysObj::SetTransform(const Matrix4& m) {
    // The comparison needs the old matrix, so the new one is stored last. It is exact, with no
    // tolerance: the smallest change counts. The render matrix is not touched here.
    const float* now = worldMatrix.m;
    const bool moved = m.m[12] != now[12] || m.m[13] != now[13] || m.m[14] != now[14];
    bool turned = false;
    for (int row = 0; row < 3 && !turned; ++row)
        for (int col = 0; col < 3 && !turned; ++col)
            turned = m.m[4 * row + col] != now[4 * row + col];
    if (moved) physObjBodyCalls.setPosition(this, {m.m[12], m.m[13], m.m[14]});
    if (turned) physObjBodyCalls.setRotation(this, m);
    worldMatrix = m;
}

void CPhysObj::SetPosition(const Vec3& p) {
    physObjBodyCalls.setPosition(this, p);
    worldMatrix.m[12] = p.x;
    worldMatrix.m[13] = p.y;
    worldMatrix.m[14] = p.z;
}

// Stores the rotation before the physics call, because the bodies are handed the whole matrix: the
// new axes together with the unchanged position.
void CPhysObj::SetRotation(const Matrix4& m) {
    for (int i = 0; i < 12; ++i) worldMatrix.m[i] = m.m[i];
    physObjBodyCalls.setRotation(this, worldMatrix);
}

// Builds the axes with y as forward and z as up. Up wins when the two are not perpendicular: with
// up (0, 0, 1) and forward (0, 1, 1), x becomes (1, 0, 0) and y is straightened to (0, 1, 0). The
// position is kept, since the matrix starts as a copy of the current one.
void CPhysObj::SetOrientation(const Vec3& forward, const Vec3& up) {
    Vec3 y = vec3Normalized(forward);
    const Vec3 z = vec3Normalized(up);
    Vec3 x = vec3Normalized(vec3Cross(y, z));
    y = vec3Normalized(vec3Cross(z, x));
    x = vec3Normalized(vec3Cross(y, z));
    Matrix4 m = worldMatrix;
    const Vec3 axes[3] = {x, y, z};
    for (int row = 0; row < 3; ++row) {
        m.m[4 * row + 0] = axes[row].x;
        m.m[4 * row + 1] = axes[row].y;
        m.m[4 * row + 2] = axes[row].z;
    }
    SetTransform(m);
}

Vec3 CPhysObj::GetVelocity() {
    return physObjBodyCalls.getLinearVelocity(this);
}

// ---------------------------------------------------------------- sounds

void CPhysObj::SetSoundSlot(int index, uint8_t voice) {
    if (index < 0 || index >= kPhysObjSoundSlots) return;
    PhysObjSoundSlot& slot = soundSlots[index];
    if (slot.voice != 0) stopSoundLoop(slot.voice);
    slot.voice = voice;
    JoinAttachments();
}

// The slot is emptied immediately while the loop fades out, so the fading sound no longer follows
// the object and `HasSoundSlot` answers false.
void CPhysObj::StopSoundSlot(int index, float fadeSeconds) {
    if (index < 0 || index >= kPhysObjSoundSlots) return;
    PhysObjSoundSlot& slot = soundSlots[index];
    if (slot.voice != 0) fadeOutSoundLoop(slot.voice, fadeSeconds);
    slot.voice = 0;
}

bool CPhysObj::HasSoundSlot(int index) const {
    return index >= 0 && index < kPhysObjSoundSlots && soundSlots[index].voice != 0;
}

void CPhysObj::UpdateSoundSlots() {
    const Vec3 position = Position();
    for (const PhysObjSoundSlot& slot : soundSlots)
        if (slot.voice != 0) setSoundLoopPosition(slot.voice, position);
    const bool paused = gamePaused();
    // Volumes are touched only when the pause state changes. Saving again on a later paused call
    // would read the muted 0 and lose the volume to restore.
    if (soundsPaused == paused) return;
    soundsPaused = paused;
    for (PhysObjSoundSlot& slot : soundSlots) {
        if (slot.voice == 0) continue;
        if (paused) {
            slot.savedVolume = getSoundLoopVolume(slot.voice);
            setSoundLoopVolume(slot.voice, 0.0f);
        } else {
            setSoundLoopVolume(slot.voice, slot.savedVolume);
        }
    }
}

// ---------------------------------------------------------------- cooldowns

bool CPhysObj::CheckCooldown(uint32_t durationSteps, uint16_t key) {
    const uint32_t now = stepCounter;
    for (PhysObjCooldown& c : cooldowns) {
        // Key 0 marks an empty slot, so it never counts as a match.
        if (c.key != key || key == 0) continue;
        if (c.untilStep >= now) return false;
        c.untilStep = now + durationSteps;
        return true;
    }
    for (PhysObjCooldown& c : cooldowns) {
        if (c.key == 0 || c.untilStep < now) {
            c.key       = key;
            c.untilStep = now + durationSteps;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- names

void CPhysObj::SetName(const char* text) {
    // A second name is ignored, so the object is added to the named objects only once.
    if (!name.empty() || text == nullptr || text[0] == '\0') return;
    name = text;
    namedObjectAdd(this);
}

CPhysObj* findWorldObject(const char* text) {
    if (text == nullptr || text[0] == '\0') return nullptr;
    for (CPhysObj* object : namedObjects())
        if (sameTextNoCase(object->name.c_str(), text)) return object;
    return nullptr;
}

// ---------------------------------------------------------------- state controller

bool CPhysObj::InitStateController(const char* controllerName) {
    if (stateController != nullptr || controllerName == nullptr || controllerName[0] == '\0') return false;
    stateController = createStateController(controllerName);
    if (stateController == nullptr) return false;
    stateController->SetState("initial");
    return true;
}

bool CPhysObj::Trigger(const char* triggerName, CPhysObj* other) {
    return stateController != nullptr && stateController->Trigger(triggerName, this, other);
}

bool CPhysObj::Trigger(const char* triggerName, uint32_t triggerHash, CPhysObj* other) {
    return stateController != nullptr && stateController->Trigger(triggerName, triggerHash, this, other);
}

bool CPhysObj::TriggerForPlayer(const char* triggerName, int player, CPhysObj* other) {
    return stateController != nullptr &&
           stateTriggerForPlayer(stateController, triggerName, player, this, other);
}

bool CPhysObj::TriggerLater(const char* triggerName, float delaySeconds) {
    return stateController != nullptr && stateController->SetDelayedTrigger(triggerName, delaySeconds, this);
}

bool CPhysObj::SetState(const char* stateName) {
    return stateController != nullptr && stateName != nullptr && stateController->SetState(stateName);
}

uint32_t CPhysObj::GetStateDataHash(uint32_t keyHash) const {
    return stateController != nullptr ? stateController->GetDataHash(keyHash) : 0u;
}

float CPhysObj::GetStateDataFloat(uint32_t keyHash) const {
    float value = 0.0f;
    if (stateController != nullptr) stateController->GetDataFloat(keyHash, value);
    return value;
}

int CPhysObj::GetStateDataInt(uint32_t keyHash) const {
    int value = 0;
    if (stateController != nullptr) stateController->GetDataInt(keyHash, value);
    return value;
}

// Never returns null, so callers can use the text directly.
const char* CPhysObj::GetStateDataString(uint32_t keyHash) const {
    const char* text = stateController != nullptr ? stateController->GetDataStringPtr(keyHash) : nullptr;
    return text != nullptr ? text : "";
}

void CPhysObj::ReleaseStateController() {
    releaseStateController(stateController);
}

// ---------------------------------------------------------------- emitters

void CPhysObj::AttachEmitter(CParticleEmitter* emitter) {
    if (emitter == nullptr) return;
    emitters.push_back(emitter);
    WatchEmitter(emitter);
    JoinAttachments();
}

// Only subscribes; the caller keeps the emitter in a list itself, as `AttachEmitter` does just
// before this call.
void CPhysObj::WatchEmitter(CParticleEmitter* emitter) {
    if (emitter != nullptr) emitter->ownerNotifier.Subscribe(this, &CPhysObj::OnAttachedEmitterReleased);
}

// Static because the notifier hands back the subscriber as a `CLinkSet`; the cast recovers the
// object. All entries for the released emitter go, so no dangling pointer stays in the list.
void CPhysObj::OnAttachedEmitterReleased(CLinkSet* subscriber, void* emitter) {
    auto& list = static_cast<CPhysObj*>(subscriber)->emitters;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [emitter](const CParticleEmitter* e) { return isReleasedObject(e, emitter); }),
               list.end());
}
