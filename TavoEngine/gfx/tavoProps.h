#pragma once
// Props: models drawn without being world objects (location markers, the
// drop selection ring, the ground squares units draw for one frame, models
// scripts place).
//
// A prop has a model, its material, a fixed transform, a lifespan in
// seconds (the float maximum marks a prop drawn in one frame only) and an
// id by which game code finds it (0 for props spawned here). Props never
// collide and take no part in the simulation. The level clear removes every
// prop (`clearProps`, the rendering side's step, tavoGfxServices.h).
//
//   spawnProp(model, material, transform, lifespan)
//       the model by name (`getModelByString`) and the material by name
//       (`getMaterial`); either missing: false, nothing spawned
//
// This is the prop system's stand-in until props are built: props are kept
// in spawn order and counted, never updated, drawn or expired.
//
// Main thread only.

#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CMaterial;
class CModel;

struct CProp {
    CModel*    model     = nullptr;
    CMaterial* material  = nullptr;
    Matrix4    transform = matIdentity();
    float      lifeLeft  = 1.0f;
    int        id        = 0;
};

bool  spawnProp(const std::string& modelName, const std::string& materialName, const Matrix4& transform,
                float lifespan);
void  clearProps();
const std::vector<CProp>& liveProps();      // in spawn order
