#pragma once
// Collision meshes (stand-in).
//
// Terrain tiles, buildings and rocks collide through triangle meshes read
// from the program's own collision mesh files (".col", under "data/meshes/"
// or, for names with a folder, "data/obj/"). The cache builds one
// triangle-mesh shape per file and scale and shares it between every body of
// both physics worlds; the shape and its mesh block belong to the cache and
// live for the whole run. No mesh is had while a physics step is in
// progress.
//
// This is the stand-in until the mesh files are read: every lookup answers
// "no mesh", so the shape texts "Model" and "Mesh" give no shape.
//
// Main thread only.

#include "TavoEngine/core/tavoMath.h"

class btCollisionShape;
struct CollisionMeshData;

// The cached shape for the file and scale (and its mesh block when `block`
// is given), built on first use; null while a step is in progress or when
// the file cannot be loaded.
btCollisionShape* getCollisionMeshShape(const char* name, const Vec3& scale,
                                        CollisionMeshData** block = nullptr);
