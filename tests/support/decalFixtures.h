#pragma once
// Decal types for tests, and a ground of known shape under them.
//
// The ground is flat at `height` everywhere except in its holes (a ray
// there hits nothing) and on its off-limits patches (hits with surface kind
// "offlimits"); other hits report `kind`. Every ray cast is counted, and
// the last mask asked for is kept.
//
// Decal types need a material: `kMaterialMember` is the one the fixtures'
// types name ("mat_TestDecal"), to be mounted with the test's packs.

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoDecals.h"

namespace decal_test {

struct Patch {
    float x0, y0, x1, y1;
    bool Holds(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

struct FakeGround {
    float              height = 0.0f;
    int32_t            kind   = 1;      // grass
    std::vector<Patch> holes;
    std::vector<Patch> offLimits;
    int                rays   = 0;
    uint32_t           mask   = 0;
};

inline FakeGround& ground() {
    static FakeGround g;
    return g;
}

// Where a ray from `from` to `to` meets the plane z = height, when it
// does and the spot is no hole.
inline bool fakeRayTest(const Vec3& from, const Vec3& to, uint32_t mask, Vec3* hit, int32_t* archetype) {
    FakeGround& g = ground();
    ++g.rays;
    g.mask = mask;
    if ((from.z - g.height) * (to.z - g.height) > 0.0f || from.z == to.z) return false;
    const float t = (from.z - g.height) / (from.z - to.z);
    const Vec3 p = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, g.height};
    for (const Patch& h : g.holes)
        if (h.Holds(p.x, p.y)) return false;
    *hit = p;
    *archetype = g.kind;
    for (const Patch& o : g.offLimits)
        if (o.Holds(p.x, p.y)) *archetype = 3;
    return true;
}

// A fresh ground in place of the physics world's rays.
inline void useFakeGround() {
    ground() = FakeGround();
    setDecalRayTest(fakeRayTest);
}

inline const std::pair<std::string, std::string> kMaterialMember = {"data/materials/mat_TestDecal.mtl", "new $fn\n"};

inline void loadTypes(const std::string& text) {
    loadDecalTypesFromBuffer(text.data(), text.size());
}

// "decal <name> {" with a 2 x 2 grid, the test material and the given
// lines, then "}".
inline std::string block(const std::string& name, const std::string& lines, int maxCount = 16) {
    return "decal " + name + " {\n  material mat_TestDecal\n  dim 2 2\n  maxcount " + std::to_string(maxCount) +
           "\n" + lines + "}\n";
}

inline CDecalType* type(const char* name) {
    return const_cast<CDecalType*>(findDecalType(nameHashNoCase(name)));
}

inline size_t live(const char* name) {
    const CDecalType* t = findDecalType(nameHashNoCase(name));
    return t != nullptr ? t->instances.size() : 0;
}

}  // namespace decal_test
