#include "TavoEngine/world/tavoCollisionMesh.h"

btCollisionShape* getCollisionMeshShape(const char* /*name*/, const Vec3& /*scale*/,
                                        CollisionMeshData** block) {
    if (block != nullptr)
        *block = nullptr;
    return nullptr;
}
