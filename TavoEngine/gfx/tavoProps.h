#pragma once
// Props: models drawn without being world objects (location markers, the
// drop selection ring, the ground squares units draw for one frame, models
// scripts place).
//
// A prop has a model, its materials, an animated instance when the model
// has a skeleton (owned), a fixed transform, a lifespan in seconds, an id by
// which game code finds or removes it (0 for `spawnProp`, the creator's for
// a description; -1 for a free slot), draw flags (0x400000 unless the
// description says otherwise) and particle emitters riding nodes of its
// instance. Props never collide and take no part in the simulation.
//
//   spawnProp(model, material, transform, lifespan)
//       the model by name (`getModelByString`) and the material by name
//       (`getMaterial`); either missing: false, nothing spawned
//   spawnPropFromDesc(description)
//       the model by name (none: false); the materials that exist (none:
//       false); an instance for a model with a skeleton; each emitter of
//       the description whose node the instance has is made by record name
//       and rides that node
//   removePropsById(id)        releases every live prop of that id
//   findPropPosition(id, out)  the translation of the first live prop of
//                              that id; the vector untouched and false when
//                              there is none
//   updateProps(dt)            once per tick: lifespans run down, a prop at
//                              0 or below is released; emitters are placed
//                              at their node (model space x the transform)
//   drawProps()                once per drawn frame: each live prop is
//                              drawn; a lifespan of the float maximum
//                              (`kPropOneFrame`) becomes 0, so the prop
//                              goes at the next update
//   clearProps()               every prop gone (the level clear, the
//                              rendering side's step, tavoGfxServices.h)
// Released slots are kept for reuse (a free stack); released slots at the
// end of the pool are deleted. Releasing stops the prop's emitters and
// deletes its instance.
//
// This is the prop system's stand-in until the renderer is built: drawing
// is the model layer's recording draw (tavoModel.h) and has no frustum
// test. The animations of a description play on the prop's instance, the
// n-th on channel n (up to ten) at its speed and play mode.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CMaterial;
class CModel;
class CModelInstance;
class CParticleEmitter;

constexpr float    kPropOneFrame       = 3.4028235e38f;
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
    uint32_t          nodeHash = 0;
    CParticleEmitter* emitter  = nullptr;
};

struct CProp {
    CModel*                   model     = nullptr;
    std::vector<CMaterial*>   materials;
    CModelInstance*           instance  = nullptr;   // owned
    Matrix4                   transform = matIdentity();
    float                     lifeLeft  = 1.0f;
    std::vector<CPropEmitter> emitters;
    std::vector<CPropAnim>    anims;                 // as the description gave them
    int                       id        = -1;
    uint32_t                  drawFlags = kPropDefaultDrawFlags;
    bool                      active    = false;
};

bool  spawnProp(const std::string& modelName, const std::string& materialName, const Matrix4& transform,
                float lifespan);
bool  spawnPropFromDesc(const CPropDesc& desc);
void  removePropsById(int id);
bool  findPropPosition(int id, Vec3& position);
void  updateProps(float dt);
void  drawProps();
void  clearProps();
std::vector<const CProp*> liveProps();     // the live props in slot order
int   propPoolSize();                      // slots, live or free
