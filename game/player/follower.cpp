/*
 * Builds a pet from its tokenised option line and takes it apart again. `Parse` empties the pet,
 * resolves model and material, creates the main instance, then applies the options strictly left
 * to right, so an option that needs the alternative instance finds it only if "/altModel" came
 * earlier. The two instances belong to the pet and are deleted here, while emitters belong to the
 * particle system and are held by pointer plus a subscription on their `ownerNotifier`. Each
 * pointer into that system is therefore dropped either by `releaseEmitter`, when the pet lets go
 * first, or by `OnEmitterReleased`, when the emitter goes first.
 */
#include "game/player/follower.h"

#include <algorithm>
#include <cstring>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// Plays `name` on a channel with its play mode and speed and a fixed blend.
void playOn(CModelInstance* instance, const char* name, int channel, const char* mode, float speed, float blend) {
    // A null instance is accepted so that `Parse` can pass the alternative instance without
    // checking whether the pet has one.
    if (instance == nullptr) return;
    instance->PlayAnimByName(name, parsePlayMode(mode), channel);
    // The channel is looked up only after the play call; without one, speed and blend are left
    // unset.
    if (AnimChannel* c = instance->Channel(channel)) {
        c->speed = speed;
        CValueRamp::Set(*c, CValueRamp{blend, blend, 0.0f, 0.0f});
    }
}

// A pet's instance is seen only: its animations collect no events that
// the simulation reads.
CModelInstance* newPetInstance(CModel* model, int slot) {
    auto* instance = new CModelInstance(model, slot, nullptr);
    instance->simEvents = false;
    return instance;
}

// Kills an attached emitter (the particle system deletes it, particles and
// all, at its next update) and forgets it.
void releaseEmitter(CFollower& pet, CFollowerEmitter& e) {
    if (e.emitter == nullptr) return;
    // Unsubscribing comes before the kill: the emitter lives on until the particle system's next
    // update, and by then the pet may be deleted, so no notification may still point at it.
    e.emitter->ownerNotifier.Unsubscribe(&pet);
    killParticleEmitter(e.emitter);
    e.emitter = nullptr;
}

// Takes `next` (may be null) as the pet's alternative instance in place of
// the current one, which is deleted.
void replaceAltInstance(CFollower& pet, CModelInstance* next) {
    CModelInstance* old = pet.altInstance;
    // Spin and emitter nodes point into the old instance's skeleton, so their name hashes must be
    // read from it before the delete below. Without an old instance nothing can ride one, and the
    // whole step is skipped.
    if (old != nullptr) {
        // What rode a node of the old instance moves to the node of the same
        // name in the new one; an emitter whose node the new model lacks goes.
        for (CFollowerSpin& spin : pet.spinNodes) {
            if (spin.altNode == nullptr) continue;
            const uint32_t hash = old->skeleton.HashOf(*spin.altNode);
            // A spin whose node is missing in the new model keeps its entry with a null `altNode`,
            // since its main node still turns. An emitter in the same position has nothing left to
            // ride and is dropped.
            spin.altNode = next != nullptr ? next->GetControlledNodeByHash(hash) : nullptr;
        }
        for (CFollowerEmitter& e : pet.pfx) {
            if (!e.onAlt || e.node == nullptr) continue;
            const uint32_t hash = old->skeleton.HashOf(*e.node);
            e.node = next != nullptr ? next->FindNodeByHash(hash) : nullptr;
            if (e.node == nullptr) releaseEmitter(pet, e);
        }
        // The entries are erased only after the loop, because erasing inside it would invalidate
        // the iteration over `pfx`.
        pet.pfx.erase(std::remove_if(pet.pfx.begin(), pet.pfx.end(),
                                     [](const CFollowerEmitter& e) { return e.onAlt && e.node == nullptr; }),
                      pet.pfx.end());
    }
    delete old;
    pet.altInstance = next;
}

}  // namespace

CFollower::CFollower(int slot) : ownerSlot(slot) {}

// Emitters can outlive the pet, so the subscriptions must be gone before the object is.
CFollower::~CFollower() {
    Reset();
}

void CFollower::Reset() {
    delete instance;
    instance = nullptr;
    delete altInstance;
    altInstance = nullptr;
    altModel = nullptr;
    // The entries' nodes already dangle here, as the instances are deleted above. That does no
    // harm because `releaseEmitter` touches the emitter pointer and never the node.
    for (CFollowerEmitter& e : pfx) releaseEmitter(*this, e);
    pfx.clear();
    materials.clear();
    spinNodes.clear();
    idleChannel = moveChannel = headChannel = -1;
    model    = nullptr;
    scale    = {1.0f, 1.0f, 1.0f};
    position = {0.0f, 0.0f, 0.0f};
}

// With "TeamColor" set to "Red", "fur" looks up "furRed", while "fur<" looks up plain "fur". A
// name that resolves to no material adds nothing, which `Parse` notices only for the first one,
// through the empty list.
void CFollower::AddMaterial(const char* name) {
    if (name == nullptr) return;
    std::string full = name;
    if (!full.empty() && full.back() == '<') {
        full.pop_back();
    } else {
        const char* colour = symGetPtr("TeamColor");
        if (colour != nullptr) full.append(colour, strnlen(colour, 31));
    }
    if (CMaterial* material = getMaterial(full.c_str())) materials.push_back(material);
}

bool CFollower::Parse(const CConsoleArgs& args) {
    Reset();
    const char* modelName = args.Arg(1);
    model = modelName != nullptr ? getModel(modelName) : nullptr;
    AddMaterial(args.Arg(2));
    // Failure returns before an instance exists, so a pet that `Parse` refused has null `model`
    // and `instance`. Past this point the options may use `instance` without a check.
    if (model == nullptr || materials.empty()) {
        model = nullptr;
        materials.clear();
        return false;
    }
    instance = newPetInstance(model, ownerSlot);

    const int count = args.tokenCount;
    int i = 3;
    // True when option `word` stands at i with `values` tokens after it.
    auto is = [&](const char* word, int values) { return args.ArgIs(i, word) && i + values < count; };
    // Each branch advances i by one plus its number of values. With 5 tokens, "/scale" at 3 fits
    // (3 + 1 < 5), but at 4 it lacks its value, matches no branch and ends in the unknown-token
    // case.
    while (i < count) {
        if (is("/pos", 3)) {
            position = {args.ArgFloat(i + 1), args.ArgFloat(i + 2), args.ArgFloat(i + 3)};
            i += 4;
        } else if (is("/scale", 1)) {
            const float s = args.ArgFloat(i + 1);
            scale = {s, s, s};
            i += 2;
        } else if (is("/addlMaterial", 1)) {
            AddMaterial(args.Arg(i + 1));
            i += 2;
        } else if (is("/anim", 1)) {
            instance->PlayAnimByName(args.Arg(i + 1), kPlayLooping, 0);
            i += 2;
        } else if (is("/animSpeed", 1)) {
            instance->Channel(0)->speed = args.ArgFloat(i + 1);
            i += 2;
        } else if (is("/altModel", 1)) {
            altModel = getModel(args.Arg(i + 1));
            // An unknown model name yields null, which removes the current alternative instance
            // together with the emitters riding it.
            replaceAltInstance(*this, altModel != nullptr ? newPetInstance(altModel, ownerSlot) : nullptr);
            i += 2;
        } else if (is("/altToggle", 2) && args.ArgIs(i + 1, "miser")) {
            altToggle        = kFollowerAltMiser;
            altToggleSeconds = args.ArgInt(i + 2);
            i += 3;
        } else if (is("/altToggle", 1) && !args.ArgIs(i + 1, "miser")) {
            // "miser" without its count does not match; any word but
            // "cycle" turns the switching off.
            altToggle = args.ArgIs(i + 1, "cycle") ? kFollowerAltCycle : kFollowerAltNone;
            i += 2;
        } else if (is("/animation", 4)) {
            const int channel = args.ArgInt(i + 2);
            playOn(instance, args.Arg(i + 1), channel, args.Arg(i + 3), args.ArgFloat(i + 4), 1.0f);
            playOn(altInstance, args.Arg(i + 1), channel, args.Arg(i + 3), args.ArgFloat(i + 4), 1.0f);
            // A repeated "/animation" plays on its own channel too, but the last one given is
            // remembered as the idle channel.
            idleChannel = channel;
            i += 5;
        } else if (is("/moveAnim", 4) || is("/headAnim", 4)) {
            const int channel = args.ArgInt(i + 2);
            playOn(instance, args.Arg(i + 1), channel, args.Arg(i + 3), args.ArgFloat(i + 4), 0.01f);
            (args.ArgIs(i, "/moveAnim") ? moveChannel : headChannel) = channel;
            i += 5;
        } else if (is("/animEaseTime", 1)) {
            animEaseTime = args.ArgFloat(i + 1);
            i += 2;
        } else if (is("/turnToMove", 1)) {
            turnToMove = args.ArgFloat(i + 1);
            i += 2;
        } else if (is("/zOffRobot", 1)) {
            zOffRobot = args.ArgFloat(i + 1);
            i += 2;
        } else if (is("/moveVelThresh", 1)) {
            moveVelThresh = args.ArgFloat(i + 1);
            // An explicit "/turnVelThresh" other than 0 wins in either order: given earlier it is
            // not 0 here, given later it overwrites this value.
            if (turnVelThresh == 0.0f) turnVelThresh = moveVelThresh;
            i += 2;
        } else if (is("/turnVelThresh", 1)) {
            turnVelThresh = args.ArgFloat(i + 1);
            i += 2;
        } else if (is("/zSpinDef", 2)) {
            // A node the main model lacks makes no spin entry, yet the option's two values are
            // still consumed so that parsing stays in step.
            if (ModelNode* node = instance->GetControlledNode(args.Arg(i + 1))) {
                CFollowerSpin spin;
                spin.node    = node;
                // The alternative node is looked up once, here. An "/altModel" that comes first
                // later in the line does not fill it in, since `replaceAltInstance` only carries
                // over nodes that were already set.
                spin.altNode = altInstance != nullptr ? altInstance->GetControlledNode(args.Arg(i + 1)) : nullptr;
                spin.speed   = args.ArgFloat(i + 2);
                spinNodes.push_back(spin);
            }
            i += 3;
        } else if (is("/followDist", 1)) {
            followDist = args.ArgFloat(i + 1);
            i += 2;
        } else if (is("/moveSlew", 1)) {
            moveSlew = args.ArgFloat(i + 1);
            i += 2;
        } else if (is("/rotX", 1)) {
            rotX = args.ArgFloat(i + 1);
            i += 2;
        } else if (is("/rotY", 1)) {
            rotY = args.ArgFloat(i + 1);
            i += 2;
        } else if (is("/hat", 0)) {
            hat = 1;
            i += 1;
        } else if (is("/movieCam", 0)) {
            movieCam = 1;
            i += 1;
        } else if (is("/reverseRot", 0)) {
            reverseRot = 1;
            i += 1;
        } else if (is("/pfxToAlt", 1)) {
            pfxToAlt.push_back(nameHash(args.Arg(i + 1)));
            i += 2;
        } else if (is("/pfxFromAlt", 1)) {
            pfxFromAlt.push_back(nameHash(args.Arg(i + 1)));
            i += 2;
        } else if (is("/scaleMult", 1)) {
            scaleMult = args.ArgFloat(i + 1);
            i += 2;
        } else if (is("/pfx", 3) || is("/pfxAlt", 3)) {
            const bool      onAlt = args.ArgIs(i, "/pfxAlt");
            CModelInstance* on    = onAlt ? altInstance : instance;
            ModelNode*      node  = on != nullptr ? on->FindNodeByHash(nameHash(args.Arg(i + 2))) : nullptr;
            // The node is checked before the emitter is created, so an emitter with nothing to
            // ride is never spawned.
            if (node != nullptr) {
                if (CParticleEmitter* emitter = createParticleEmitterByName(args.Arg(i + 1))) {
                    CFollowerEmitter e;
                    e.node    = node;
                    e.emitter = emitter;
                    e.scale   = args.ArgFloat(i + 3);
                    e.onAlt   = onAlt ? 1 : 0;
                    // The subscriber is the pet, not the list entry, so `pfx` may reallocate as it
                    // grows without breaking the subscription.
                    emitter->ownerNotifier.Subscribe(this, &CFollower::OnEmitterReleased);
                    pfx.push_back(e);
                }
            }
            i += 4;
        } else if (is("/boneScoreTracker", 2)) {
            // The numbered parts are nodes of the main model: a count
            // beyond its nodes names parts that cannot be there.
            boneScoreTracker.prefix = args.GetArgString(i + 1);
            // For a model of 25 nodes a requested count of 40 becomes 25, and `shown` starts at 12
            // by integer division; a negative count becomes 0.
            boneScoreTracker.count  = std::clamp(args.ArgInt(i + 2), 0, instance->skeleton.NodeCount());
            boneScoreTracker.shown  = boneScoreTracker.count / 2;
            boneScoreTracker.fade.clear();
            i += 3;
        } else {
            args.UnknownArg(i, "pet cfg parse");
            i += 1;
        }
    }
    // Multiplying after the loop makes the order of "/scale" and "/scaleMult" irrelevant: "/scale
    // 2" with "/scaleMult 1.5" gives 3 either way.
    scale = {scale.x * scaleMult, scale.y * scaleMult, scale.z * scaleMult};
    return true;
}

// Clears the pointer but keeps the entry and its node, so the list does not change size during a
// notification. `releaseEmitter` later skips such an entry because its emitter is null.
void CFollower::OnEmitterReleased(CLinkSet* subscriber, void* emitter) {
    auto* pet = static_cast<CFollower*>(subscriber);
    for (CFollowerEmitter& e : pet->pfx)
        if (isReleasedObject(e.emitter, emitter)) e.emitter = nullptr;
}
