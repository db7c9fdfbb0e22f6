#pragma once
// Props: models drawn without being world objects (location markers, the
// drop selection ring, the ground squares units draw for one frame, models
// scripts place with "mdlProp").
//
// A prop has a model, its materials, an animated instance when the model
// has a skeleton (owned; a presentation instance, tavoModel.h), a fixed
// transform, a lifespan in seconds, an id by which game code finds or
// removes it (0 for `spawnProp`, the creator's for a description; -1 for a
// free slot), draw flags (0x400000 unless the description says otherwise)
// and particle emitters riding nodes of its instance. Props never collide,
// take no part in the simulation and are drawn in the scene pass.
//
//   spawnProp(model, material, transform, lifespan)
//       the model by name (`getModelByString`) and the material by name
//       (`getMaterial`); either missing: false, nothing spawned
//   spawnPropFromDesc(description)
//       the model by name (none: false); the materials that exist (none:
//       false); an instance for a model with a skeleton, on which the n-th
//       animation of the description plays on channel n at its speed and
//       play mode; each emitter of the description whose node the instance
//       has is made by record name and rides that node
//   removePropsById(id)        releases every live prop of that id
//   findPropPosition(id, out)  the translation of the first live prop of
//                              that id; the vector untouched and false when
//                              there is none
//   updateProps(dt)            once per game tick, after the model
//                              instances: lifespans run down, a prop at 0
//                              or below is released; the emitters of the
//                              props that stay are placed at their node
//                              (model space x the transform)
//   drawProps()                once per drawn frame: each live prop whose
//                              bounding sphere is in the view is drawn
//   clearProps()               every prop gone, the pool emptied (the level
//                              clear, "mdlProp clearall")
//
// The pool keeps the props in spawn order. Released slots in the middle
// stay for reuse (a free stack, taken before the pool grows); released
// slots at its end are deleted and the pool shrinks. The update and the
// removal by id walk the pool from the last slot to the first: an
// expiring prop with no kept prop after it is deleted, any other is
// released and its slot pushed on the free stack; a kept prop or a free
// slot ends that trailing run. Releasing deletes the instance and stops the
// prop's emitters (they finish and fade out); an emitter the particle
// system frees first drops out of its pair.
//
// One-frame props. A lifespan of the float maximum (`kPropOneFrame`) marks
// a prop a unit draws for one frame and spawns again every frame it is
// wanted. Such a prop never runs down and never moves its emitters; it is
// drawn at most once, and it expires at the first update of a tick later
// than the one it was spawned in (ticks as the clock's `stepCounter`
// counts them) whether or not a frame drew it, so the pool stays the same
// with or without a renderer (headless, "nodraw", skipped frames). An
// update that finds it already drawn expires it too: drawing happens
// between ticks, so in the running program this is the same update.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoLinkSet.h"

class CMaterial;
class CModel;
class CModelInstance;
class CParticleEmitter;
struct ModelNode;

constexpr float    kPropOneFrame         = 3.4028235e38f;
constexpr uint32_t kPropDefaultDrawFlags = 0x400000u;

struct CPropAnim {
    std::string name;
    float       speed    = 1.0f;
    int         playMode = 0;
};

struct CPropEmitterDesc {
    std::string recordName;
    uint32_t    nodeHash = 0;       // exact name hash of the node's name
};

struct CPropDesc {
    Matrix4                       transform = matIdentity();
    std::string                   modelName;
    std::vector<std::string>      materialNames;
    std::vector<CPropAnim>        anims;
    std::vector<CPropEmitterDesc> emitters;
    float                         lifespan  = 1.0f;
    int                           id        = 0;
    uint32_t                      drawFlags = kPropDefaultDrawFlags;
};

struct CPropEmitter {
    ModelNode*        node    = nullptr;   // in the prop's instance
    CParticleEmitter* emitter = nullptr;   // null once the particle system freed it
};

// A prop listens to its emitters' release (`ownerNotifier`), hence the
// link set.
struct CProp : public CLinkSet {
    CModel*                   model     = nullptr;
    std::vector<CMaterial*>   materials;
    CModelInstance*           instance  = nullptr;   // owned
    Matrix4                   transform = matIdentity();
    float                     lifeLeft  = 1.0f;
    std::vector<CPropEmitter> emitters;
    int                       id        = -1;
    uint32_t                  drawFlags = kPropDefaultDrawFlags;
    bool                      active    = false;
    std::vector<CPropAnim>    anims;                 // as the description gave them
    uint32_t                  spawnStep = 0;         // the clock's step counter at the spawn
    bool                      drawn     = false;     // a one-frame prop that a frame drew

    bool                      IsOneFrame() const     { return lifeLeft == kPropOneFrame; }
};

bool  spawnProp(const std::string& modelName, const std::string& materialName, const Matrix4& transform,
                float lifespan);
bool  spawnPropFromDesc(const CPropDesc& desc);
void  removePropsById(int id);
bool  findPropPosition(int id, Vec3& position);
void  updateProps(float dt);
void  drawProps();
void  clearProps();

// Reading the pool (tests, tools).
std::vector<const CProp*> liveProps();     // the live props in slot order
int   propPoolSize();                      // slots, live or free
int   propFreeSlots();                     // slots on the free stack
