/*
 * Turns record names or hashes into live emitters, sets their owner and appends them to the
 * caller's list. Riding a node is a second step, run on a list that is already filled. Detaching
 * by owner scans the live list instead of a caller's list, so it also reaches emitters whose list
 * was dropped. No state is kept here.
 */
#include "TavoEngine/gfx/tavoParticleSpawn.h"

#include <algorithm>

#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoPhysObj.h"

namespace {

// A failed creation arrives as null and is dropped, so a list can grow by fewer entries than were
// asked for.
void adopt(CEmitterList& list, CParticleEmitter* emitter, CBaseObject* owner, int options) {
    if (emitter == nullptr) return;
    emitter->SetOwner(owner);
    if ((options & kSpawnEmittersStayPut) != 0) emitter->flags |= kEmitterNoFollowOwner;
    list.push_back(emitter);
}

// The emitters the owner has on the live list now (detaching does not
// change the live list, but a copy keeps the walk plain).
CEmitterList ownedBy(CBaseObject* owner) {
    CEmitterList out;
    // Without this test a null owner would match every free-standing emitter below.
    if (owner == nullptr) return out;
    for (CParticleEmitter* e : liveParticleEmitters())
        if (e->owner == owner) out.push_back(e);
    return out;
}

}  // namespace

void spawnParticleEmitters(CEmitterList& list, const char* names, CBaseObject* owner, int options,
                           const char* suffix) {
    if (names == nullptr) return;
    CConsoleArgs args(names);
    for (int i = 0; i < args.tokenCount; ++i) {
        std::string name = args.Arg(i);
        // The length is tested before the suffix is added: "A" with suffix "Big" is skipped,
        // although "ABig" would be long enough.
        if (name.size() < 2) continue;
        if (suffix != nullptr) name += suffix;
        adopt(list, createParticleEmitterByName(name.c_str()), owner, options);
    }
}

void spawnParticleEmittersByHash(CEmitterList& list, const std::vector<uint32_t>& nameHashes, CBaseObject* owner,
                                 int options) {
    for (uint32_t hash : nameHashes) adopt(list, createParticleEmitter(hash), owner, options);
}

void attachParticleEmittersToNode(CEmitterList& list, CBaseObject* owner, ModelNode* node, const Vec3& offset,
                                  bool worldSpace, const float* cameraOffsets) {
    CPhysObj*       placed   = owner != nullptr ? owner->AsPhysObj() : nullptr;
    // Stays null for an owner that is no placed object; the node is then set without an instance.
    CModelInstance* instance = placed != nullptr ? placed->GetModelInstance() : nullptr;
    for (CParticleEmitter* e : list) {
        if (e == nullptr) continue;
        e->SetOwner(owner);
        e->SetNode(node, instance, offset);
        e->nodeWorldSpace = worldSpace;
        if (cameraOffsets != nullptr) {
            // Reads exactly four floats, so the caller's array must hold at least that many.
            std::copy(cameraOffsets, cameraOffsets + 4, e->cameraOffsets);
            e->flags |= kPfxCameraOffsets;
        }
    }
}

void detachParticleEmitter(CParticleEmitter* emitter) {
    if (emitter == nullptr) return;
    // Kept because SetOwner(nullptr) clears the field, and the former owner must still be told
    // below.
    CBaseObject* former = emitter->owner;
    if (former != nullptr) emitter->SetOwner(nullptr);   // stops watching; no node; finishing
    emitter->SetNode(nullptr, nullptr, {0.0f, 0.0f, 0.0f});
    emitter->nodeWorldSpace = false;
    if (former != nullptr)
        if (CPhysObj* placed = former->AsPhysObj()) placed->DetachEmitter(emitter);
    // Also ends an emitter that had no owner, which skips the SetOwner call above.
    emitter->finishing = true;
}

void detachParticleEmitters(CBaseObject* owner) {
    for (CParticleEmitter* e : ownedBy(owner)) detachParticleEmitter(e);
}

void detachParticleEmittersMatching(CBaseObject* owner, const char* pattern) {
    for (CParticleEmitter* e : ownedBy(owner))
        if (e->def != nullptr && wildcardMatch(e->def->name.c_str(), pattern)) detachParticleEmitter(e);
}

std::string particleEmitterName(const CParticleEmitter* emitter) {
    return emitter != nullptr && emitter->def != nullptr ? emitter->def->name : std::string();
}

int liveSpawnedEmitters() {
    return static_cast<int>(liveParticleEmitters().size());
}

const std::vector<CParticleEmitter*>& spawnedEmitters() {
    return liveParticleEmitters();
}
