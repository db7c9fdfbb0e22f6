/*
 * Reads decal types from script text, spawns decals of those types, drapes each over the world
 * with ray tests and draws them faded by age. One shared `DecalState` holds the types, and each
 * type owns its live decals. `spawn` only queues a decal without geometry; `updateDecals` later
 * ages it, has `Place` fill its vertices and rebuilds the type's draw list. `drawDecals` reads
 * nothing but that list, so an update must come first for a new decal to show. The draw lists hold
 * plain pointers into the owned decals, so the two must be rebuilt or cleared together.
 */
#include "TavoEngine/gfx/tavoDecals.h"

#include <cstring>
#include <strings.h>

#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoSession.h"

namespace {

// Adapts the physics query to the `DecalRayTest` signature; the hit fraction it has to ask for is
// thrown away.
bool physicsRayTest(const Vec3& from, const Vec3& to, uint32_t mask, Vec3* hit, int32_t* archetype) {
    float fraction = 0.0f;
    *archetype = -1;   // shapes without a material leave it as it is
    return physRayTest(from, to, mask, hit, &fraction, nullptr, nullptr, archetype);
}

// `maskKnown` is kept apart from `mask` because 0 is a value the lookup could return, so it cannot
// mark "not asked yet".
struct DecalState {
    CDecalManager manager;
    bool          enabled   = true;
    DecalRayTest  rayTest   = physicsRayTest;
    bool          maskKnown = false;
    uint32_t      mask      = 0;
};

// A function-local static is built on the first call, so it exists even for a caller that runs
// during static initialization.
DecalState& state() {
    static DecalState s;
    return s;
}

// The group name is looked up at the first placement and the answer kept, whatever it is, until
// `decalsResetForTest`.
uint32_t placementMask() {
    DecalState& s = state();
    if (!s.maskKnown) {
        s.mask = physGroupMaskByName("decalSeg");
        s.maskKnown = true;
    }
    return s.mask;
}

// Asked by `spawn` alone: decals already alive go on ageing and drawing.
bool suspended() {
    return sessionDrawsNothing();
}

// base, or a draw from base .. base + var when var > 0.
float drawValue(float base, float var) {
    // With var zero or negative the generator is not touched, so fixed values do not advance the
    // random sequence.
    return var > 0.0f ? mwcRandRange(base, var) : base;
}

// ---------------------------------------------------------------------------
// Loading

using SymbolTable = std::map<std::string, std::string>;

// The line with every argument that names a file symbol replaced by its
// value (token 0, the key, stays).
void resolveSymbols(const CConsoleArgs& line, const SymbolTable& symbols, CConsoleArgs& out) {
    // Replacement is a single step with an exact, case-sensitive match. A `$name` the table lacks
    // goes through as written, and the source position is copied so that the new line still
    // reports where it came from.
    out.Reset();
    out.SetSource(line.sourceFile, line.sourceLine);
    for (int i = 0; i < line.tokenCount; ++i) {
        const char* text = line.Arg(i);
        if (i > 0 && text[0] == '$') {
            const auto found = symbols.find(text);
            if (found != symbols.end()) text = found->second.c_str();
        }
        out.AddToken(text, static_cast<int>(std::strlen(text)), 0);
    }
}

// Argument counts include the key: "alpha linearFadeOutAt 5" is three tokens, with the time at
// index 2. An unknown mode or a wrong count leaves the type's earlier setting in place.
void readAlpha(const CConsoleArgs& a, CDecalType& type) {
    if (a.ArgIs(1, "none")) {
        type.alphaMode = kDecalAlphaNone;
    } else if (a.ArgIs(1, "linearFadeOut")) {
        type.alphaMode = kDecalAlphaLinearFadeOut;
    } else if (a.ArgIs(1, "linearFadeOutAt") && a.NumArgsIs(3)) {
        type.alphaMode = kDecalAlphaLinearFadeOutAt;
        type.fadeTime1 = a.ArgFloat(2);
    } else if (a.ArgIs(1, "linearFadeInThenOut") && a.NumArgsIs(4)) {
        type.alphaMode = kDecalAlphaLinearFadeInThenOut;
        type.fadeTime1 = a.ArgFloat(2);
        type.fadeTime2 = a.ArgFloat(3);
    }
}

// One key line of a block. `raw` is the line as written (material,
// excludeArchtype and gfxQuality read it), `a` the same with symbols
// resolved.
void readKey(const CConsoleArgs& raw, const CConsoleArgs& a, CDecalType& type) {
    // The count includes the key, so "dim 3 3" has n == 3. A line with the wrong count is skipped
    // without a report and the field keeps its previous value.
    const int n = a.tokenCount;
    if (raw.ArgIs(0, "material")) {
        if (n == 2) type.material = getMaterial(raw.Arg(1));
    } else if (a.ArgIs(0, "dim")) {
        if (n == 3) {
            type.dimX = a.ArgInt(1);
            type.dimY = a.ArgInt(2);
        }
    } else if (a.ArgIs(0, "maxcount")) {
        if (n == 2) type.maxCount = a.ArgInt(1);
    } else if (a.ArgIs(0, "lifespan")) {
        if (n == 3) {
            type.lifespanBase = a.ArgFloat(1);
            type.lifespanVar  = a.ArgFloat(2);
        }
    } else if (a.ArgIs(0, "permanent") || a.ArgIs(0, "segRayDbg")) {
        // accepted; nothing uses them
    } else if (a.ArgIs(0, "vertintersect")) {
        if (n == 2) type.vertIntersect = a.ArgBool(1);
    } else if (a.ArgIs(0, "alpha")) {
        if (n >= 2) readAlpha(a, type);
    } else if (a.ArgIs(0, "color")) {
        if (n >= 5) type.color = {a.ArgFloat(1), a.ArgFloat(2), a.ArgFloat(3), a.ArgFloat(4)};
    } else if (a.ArgIs(0, "zoffset")) {
        if (n == 2) type.zOffset = a.ArgFloat(1);
    } else if (a.ArgIs(0, "rayextents")) {
        if (n == 3) {
            type.rayTop    = a.ArgFloat(1);
            type.rayBottom = a.ArgFloat(2);
        }
    } else if (a.ArgIs(0, "size")) {
        if (n == 3) {
            type.sizeBase = a.ArgFloat(1);
            type.sizeVar  = a.ArgFloat(2);
        }
    } else if (a.ArgIs(0, "sizeY")) {
        if (n == 3) {
            type.sizeYBase = a.ArgFloat(1);
            type.sizeYVar  = a.ArgFloat(2);
        }
    } else if (a.ArgIs(0, "orientation")) {
        if (n == 3) {
            type.orientationBase = a.ArgFloat(1);
            type.orientationVar  = a.ArgFloat(2);
        }
    } else if (raw.ArgIs(0, "excludeArchtype")) {
        if (n == 2) {
            const int32_t kind = decalSurfaceKind(raw.Arg(1));
            // Names that `decalSurfaceKind` does not know give -1 and must not reach the array.
            // Repeated lines add up, one excluded kind each.
            if (kind >= 0) type.excluded[kind] = true;
        }
    } else if (raw.ArgIs(0, "gfxQuality")) {
        if (n >= 2) type.gfxQuality = static_cast<uint8_t>(raw.ArgInt(1));
    }
}

// The end of a block: limits, derived values, insertion. `at` is the
// closing line, for the reports.
void finishType(std::unique_ptr<CDecalType> type, const CConsoleArgs& at) {
    // A side needs at least two points because the grid coordinates here and in `Place` divide by
    // side - 1. A type that fails is dropped silently and freed with its pointer.
    if (type->material == nullptr || type->dimX <= 1 || type->dimY <= 1 || type->maxCount <= 0) return;
    if (type->dimX > kDecalMaxGridSide || type->dimY > kDecalMaxGridSide) {
        parserError(at, "decal %s: dim %d %d held to %d points a side", type->name.c_str(), type->dimX,
                    type->dimY, kDecalMaxGridSide);
        if (type->dimX > kDecalMaxGridSide) type->dimX = kDecalMaxGridSide;
        if (type->dimY > kDecalMaxGridSide) type->dimY = kDecalMaxGridSide;
    }
    // A 3 x 3 grid gives 9 points and 2 x 2 cells of two triangles, so 8 triangles. Both counts
    // must follow the clamping above, since the buffers are sized from them.
    type->vertsPerDecal = type->dimX * type->dimY;
    type->trisPerDecal  = (type->dimX - 1) * (type->dimY - 1) * 2;
    // One batch per type with 16-bit indices: every live decal must fit it.
    const int64_t verts = int64_t(type->maxCount) * int64_t(type->vertsPerDecal);
    // The product is taken in 64 bits so that a huge maxcount from the script cannot overflow
    // before it is compared.
    if (verts > kDecalMaxBatchVerts) {
        const int32_t fit = kDecalMaxBatchVerts / type->vertsPerDecal;
        parserError(at, "decal %s: maxcount %d lowered to %d (%d points each)", type->name.c_str(),
                    type->maxCount, fit, type->vertsPerDecal);
        type->maxCount = fit;
    }
    // Filled row by row, the same order in which `Place` pushes vertices; `drawDecals` pairs the
    // two by index. With three columns u runs 0, 0.5, 1.
    type->gridUV.reserve(static_cast<size_t>(type->vertsPerDecal));
    for (int r = 0; r < type->dimY; ++r)
        for (int c = 0; c < type->dimX; ++c)
            type->gridUV.push_back({static_cast<float>(c) / static_cast<float>(type->dimX - 1),
                                    static_cast<float>(r) / static_cast<float>(type->dimY - 1), 0.0f});
    auto& types = state().manager.types;
    // The key is the case-blind hash, so names differing only in case count as one type. The later
    // one is freed on return.
    if (types.count(type->nameHash) != 0) return;   // the first type of a name wins
    types.emplace(type->nameHash, std::move(type));
}

// A two-state reader: outside a block it takes symbols and block openings, inside it hands lines
// to `readKey` until a closing brace. Symbols last for one call and must be defined above the
// lines that use them.
void readTypes(CScriptFile& file) {
    SymbolTable symbols;
    std::unique_ptr<CDecalType> open;   // the block being read
    CConsoleArgs resolved;
    while (file.NextLine()) {
        const CConsoleArgs& args = file.args;
        if (open) {
            // Tested before anything else in a block, so a key written on the closing line is not
            // read.
            if (args.EndsWithCloseBrace()) {
                finishType(std::move(open), args);
                open.reset();
                continue;
            }
            resolveSymbols(args, symbols, resolved);
            readKey(args, resolved, *open);
            continue;
        }
        if (args.ArgIs(0, "symbol") && args.NumArgsIs(3)) {
            if (symbols.count(args.Arg(1)) != 0) continue;   // the first wins
            std::string value = args.Arg(2);
            // Aliases are resolved at definition: after "symbol $a 5", the line "symbol $b $a"
            // stores "5" under $b. That is why the one-step lookup in `resolveSymbols` is enough.
            // An empty value is fine here, as index 0 of an empty string reads the terminator.
            if (value[0] == '$') {
                const auto found = symbols.find(value);
                if (found != symbols.end()) value = found->second;
            }
            symbols.emplace(args.Arg(1), value);
        } else if (args.ArgIs(0, "decal") && args.NumArgsIs(3) && args.EndsWithOpenBrace()) {
            open.reset(new CDecalType);
            open->name = args.Arg(1);
            open->nameHash = open->name.empty() ? 0u : nameHashNoCase(open->name.c_str());
        }
    }
    // A block the file never closed is dropped.
}

// ---------------------------------------------------------------------------
// Spawning

bool spawn(uint32_t typeHash, const Vec3& position, const float* orientation) {
    // True means the decal was queued, not that it will appear: `Place` can still reject it in a
    // later update.
    DecalState& s = state();
    if (suspended() || !s.enabled) return false;
    const auto found = s.manager.types.find(typeHash);
    if (found == s.manager.types.end()) return false;
    CDecalType& type = *found->second;
    // A type shows only while the quality setting is no higher than its own number: gfxQuality 1
    // spawns at settings 0 and 1 and is refused at 2.
    if (static_cast<int>(type.gfxQuality) < getGraphicsQuality()) return false;
    // Decals still waiting for placement count too. A full type refuses the new decal rather than
    // replacing an old one.
    if (static_cast<int32_t>(type.instances.size()) >= type.maxCount) return false;

    std::unique_ptr<CDecal> decal(new CDecal);
    // Life starts running at the next update, even if placement has to wait for its turn.
    decal->lifespan = drawValue(type.lifespanBase, type.lifespanVar);
    decal->lifeLeft = decal->lifespan;
    decal->sizeX    = drawValue(type.sizeBase, type.sizeVar);
    // Without a sizeY of its own the decal is square and reuses the width already drawn; a second
    // draw would give a different number.
    if (type.sizeYBase <= 0.0f && type.sizeYVar <= 0.0f)
        decal->sizeY = decal->sizeX;
    else
        decal->sizeY = drawValue(type.sizeYBase, type.sizeYVar);
    // A pointer lets the caller pass an explicit 0, which is distinct from asking for a random
    // angle.
    decal->orientation = orientation != nullptr ? *orientation : drawValue(type.orientationBase, type.orientationVar);
    decal->position = position;
    type.instances.push_back(std::move(decal));
    return true;
}

// ---------------------------------------------------------------------------
// "decals gen <type>"

class CDecalsCommand : public CCommand {
public:
    void Execute(CConsoleArgs& args) override {
        if (!args.ArgIs(1, "gen") || !args.HasArgs(3)) return;
        const char* name = args.Arg(2);
        const uint32_t type = name[0] == '\0' ? 0u : nameHashNoCase(name);
        if (type == 0) return;
        Vec3 at = {0.0f, 0.0f, 0.0f};
        // Without a target object the decal goes to the origin. The result of the spawn is not
        // reported, so an unknown or full type prints nothing.
        if (CPhysObj* placed = context != nullptr ? context->AsPhysObj() : nullptr) at = placed->Position();
        spawnDecal(type, at);
    }
};

// The command must be defined before its registrar: globals in one source file are constructed in
// order, and the registrar is given a reference to it.
CDecalsCommand    g_decals;
CConsoleRegistrar g_decalsReg(g_decals, "decals", "decals gen <type>: a decal at the target (or the origin)");

}  // namespace

// The index returned is the one `Place` compares with the kind reported by the ray test, so the
// order of the names must agree with those numbers. Matching ignores case; null or an unknown name
// gives -1.
int32_t decalSurfaceKind(const char* name) {
    static const char* const kNames[kDecalSurfaceKinds] = {"concrete", "grass", "dirt", "offlimits"};
    if (name == nullptr) return -1;
    for (int32_t k = 0; k < kDecalSurfaceKinds; ++k)
        if (strcasecmp(name, kNames[k]) == 0) return k;
    return -1;
}

CDecalManager& decalManager() {
    return state().manager;
}

void loadDecalTypes() {
    CDecalManager& m = state().manager;
    if (m.loaded) return;
    CScriptFile file;
    // A failed open leaves `loaded` false, so the next call tries again.
    if (!file.Open(kDecalTypesFile, kFileNoCache)) return;
    readTypes(file);
    m.loaded = true;
}

// Ignores the `loaded` flag and leaves it alone. The types are added to those present, and a name
// already there keeps its earlier definition.
void loadDecalTypesFromBuffer(const char* text, size_t size, const char* fileName) {
    CScriptFile file;
    file.OpenBuffer(text, static_cast<int>(size));
    if (fileName != nullptr) file.fileName = fileName;
    readTypes(file);
}

// The pointer stays good while other types are added, since each type has its own allocation, but
// not past `clearDecalTypes` or `decalsResetForTest`.
const CDecalType* findDecalType(uint32_t typeHash) {
    const auto& types = state().manager.types;
    const auto found = types.find(typeHash);
    return found != types.end() ? found->second.get() : nullptr;
}

bool spawnDecal(uint32_t typeHash, const Vec3& position) {
    return spawn(typeHash, position, nullptr);
}

// Only the orientation is fixed by the caller; lifespan and size are still drawn from the type.
bool spawnDecalTimed(uint32_t typeHash, const Vec3& position, float orientation) {
    return spawn(typeHash, position, &orientation);
}

// ---------------------------------------------------------------------------
// Placement, update, fading

bool CDecalType::Place(CDecal& decal) const {
    // Casts one ray per grid point and fails the whole decal on the first miss or excluded
    // surface. A failure can leave some vertices behind, so the caller must drop the decal, as
    // `updateDecals` does.
    const bool turned = decal.orientation != 0.0f;
    const Matrix4 r = turned ? matRotationZ(decal.orientation) : matIdentity();
    const uint32_t mask = placementMask();
    const DecalRayTest test = state().rayTest;
    decal.vertices.clear();
    decal.vertices.reserve(static_cast<size_t>(vertsPerDecal));
    for (int row = 0; row < dimY; ++row) {
        // Centres the grid on the position: three rows give -0.5, 0 and 0.5, so a sizeY of 2 puts
        // them at -1, 0 and 1.
        const float fy = static_cast<float>(row) / static_cast<float>(dimY - 1) - 0.5f;
        for (int col = 0; col < dimX; ++col) {
            const float fx = static_cast<float>(col) / static_cast<float>(dimX - 1) - 0.5f;
            Vec3 offset = {fx * decal.sizeX, fy * decal.sizeY, 0.0f};
            if (turned) offset = vec3TransformVector(offset, r);
            const Vec3 q = decal.position + offset;
            // With `vertIntersect` the rays are vertical, one above each grid point. Otherwise
            // they fan out from a single point above the centre, so they can also strike surfaces
            // the vertical ones would miss.
            const Vec3 from = vertIntersect ? Vec3{q.x, q.y, q.z + rayTop}
                                            : Vec3{decal.position.x, decal.position.y, decal.position.z + rayTop};
            // Both extents are added to z. At height 10, rayTop 1 and rayBottom -1 search from 11
            // down to 9.
            const Vec3 to = {q.x, q.y, q.z + rayBottom};
            Vec3 hit = {0.0f, 0.0f, 0.0f};
            int32_t kind = -1;
            if (!test(from, to, mask, &hit, &kind)) return false;
            // A kind outside the known range, including -1 for no material, cannot be excluded and
            // must not index the array.
            if (kind >= 0 && kind < kDecalSurfaceKinds && excluded[kind]) return false;
            // Vertical rays keep the grid's x and y and take only the height; fanned rays take the
            // full hit point. `zOffset` then shifts the vertex in z off the surface it hit.
            decal.vertices.push_back(vertIntersect ? Vec3{q.x, q.y, hit.z + zOffset}
                                                   : Vec3{hit.x, hit.y, hit.z + zOffset});
        }
    }
    return true;
}

// For a live decal the divisors stay positive: age > t means L - t > R > 0, and age < `fadeTime1`
// means that time is above zero.
float CDecalType::FadeFactor(const CDecal& decal) const {
    const float L = decal.lifespan, R = decal.lifeLeft, age = L - R;
    switch (alphaMode) {
    case kDecalAlphaNone:
        return 1.0f;
    case kDecalAlphaLinearFadeOut:
        return R / L;
    case kDecalAlphaLinearFadeOutAt:
        // The fade starts at 1 without a jump. With a lifespan of 10 and a fade at 6, age 6 has 4
        // / 4 = 1 and age 8 has 2 / 4 = 0.5.
        return age > fadeTime1 ? R / (L - fadeTime1) : 1.0f;
    case kDecalAlphaLinearFadeInThenOut:
        // Fading out is tested first, so it wins if the two times overlap. With lifespan 10 and
        // times 2 and 6, age 1 gives 0.5, age 4 gives 1 and age 8 gives 0.5.
        if (age > fadeTime2) return R / (L - fadeTime2);
        if (age < fadeTime1) return age / fadeTime1;
        return 1.0f;
    default:
        return 1.0f;
    }
}

// Ages every decal, places waiting ones and compacts each list in place, keeping its order. The
// placement budget is shared by all types, which bounds the ray tests of one call.
void updateDecals(float dt) {
    int attempts = 0;
    for (auto& entry : state().manager.types) {
        CDecalType& type = *entry.second;
        type.drawList.clear();
        auto& list = type.instances;
        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            CDecal& decal = *list[i];
            decal.lifeLeft -= dt;
            bool keep = decal.lifeLeft > 0.0f;
            if (keep && decal.vertices.empty()) {
                // Past the budget a decal is kept but not drawn, and tries again next update while
                // its life runs down. One that was tried and failed is removed for good.
                if (attempts < kDecalPlacementsPerFrame) {
                    ++attempts;
                    keep = type.Place(decal);
                    if (keep) type.drawList.push_back(&decal);
                }
            } else if (keep) {
                // `drawDecals` reads exactly `vertsPerDecal` vertices from each decal, so one with
                // another count must not enter the list.
                keep = static_cast<int32_t>(decal.vertices.size()) == type.vertsPerDecal;
                if (keep) type.drawList.push_back(&decal);
            }
            if (keep) {
                // Survivors slide down over removed ones: if entry 1 of four dies, 2 and 3 move to
                // 1 and 2. Only the owning pointers move, so the addresses already in the draw
                // list stay valid.
                if (kept != i) list[kept] = std::move(list[i]);
                ++kept;
            }
        }
        list.resize(kept);
    }
}

// Each type becomes one batch with its own transient buffers and a single submit.
void drawDecals() {
    for (auto& entry : state().manager.types) {
        CDecalType& type = *entry.second;
        if (type.drawList.empty()) continue;
        const uint32_t count = static_cast<uint32_t>(type.drawList.size());
        const uint32_t verts = static_cast<uint32_t>(type.vertsPerDecal);
        const uint32_t tris  = static_cast<uint32_t>(type.trisPerDecal);
        renderer::TransientVertexBuffer tvb;
        renderer::TransientIndexBuffer  tib;
        // If the buffers cannot be had, this type is skipped for the frame before any render state
        // is set; its decals remain alive.
        if (!allocTransientBuffers(getUiVertexLayout(), count * verts, count * tris * 3, &tvb, &tib)) continue;

        CUiVertex* v = reinterpret_cast<CUiVertex*>(tvb.data);
        uint16_t* index = reinterpret_cast<uint16_t*>(tib.data);
        const int dimX = type.dimX;
        for (uint32_t k = 0; k < count; ++k) {
            const CDecal& decal = *type.drawList[k];
            const uint32_t rgba = colorToPackedABGR(
                Color{type.color.x, type.color.y, type.color.z, type.FadeFactor(decal)});
            for (uint32_t j = 0; j < verts; ++j) {
                const Vec3& p = decal.vertices[j];
                *v++ = CUiVertex{p.x, p.y, p.z, rgba, type.gridUV[j].x, type.gridUV[j].y};
            }
            // Indices count from the start of the batch. The cap on `maxCount` in `finishType` is
            // what keeps them within 16 bits.
            const int b = static_cast<int>(k * verts);
            for (int r = 0; r + 1 < type.dimY; ++r) {
                for (int c = 0; c + 1 < dimX; ++c) {
                    // For the second decal of a 3 x 3 type b is 9, so the first cell has here = 9
                    // and below = 12, giving triangles 9, 13, 12 and 9, 10, 13. Both wind the same
                    // way.
                    const int here = b + r * dimX + c, below = here + dimX;
                    const uint16_t tri[6] = {static_cast<uint16_t>(here), static_cast<uint16_t>(below + 1),
                                             static_cast<uint16_t>(below), static_cast<uint16_t>(here),
                                             static_cast<uint16_t>(here + 1), static_cast<uint16_t>(below + 1)};
                    std::memcpy(index, tri, sizeof tri);
                    index += 6;
                }
            }
        }
        if (type.material != nullptr) type.material->Bind();
        renderer::setVertexBuffer(&tvb);
        renderer::setIndexBuffer(&tib);
        renderer::submit(kDecalView);
    }
}

// Removes the live decals but keeps the types. The draw lists have to go too, or a draw before the
// next update would follow freed pointers.
void clearDecals() {
    for (auto& entry : state().manager.types) {
        entry.second->instances.clear();
        entry.second->drawList.clear();
    }
}

// Frees the live decals along with their types and lets `loadDecalTypes` read the file again.
void clearDecalTypes() {
    CDecalManager& m = state().manager;
    m.types.clear();
    m.loaded = false;
}

// Blocks new spawns only; existing decals live out their time.
void setDecalsEnabled(bool on) {
    state().enabled = on;
}

bool decalsEnabled() {
    return state().enabled;
}

// Null restores the physics test. Decals already placed keep their vertices, as only `Place` calls
// the test.
void setDecalRayTest(DecalRayTest test) {
    state().rayTest = test != nullptr ? test : physicsRayTest;
}

// Forgetting the mask matters as well: the next placement then looks the group up afresh.
void decalsResetForTest() {
    DecalState& s = state();
    s.manager.types.clear();
    s.manager.loaded = false;
    s.enabled = true;
    s.rayTest = physicsRayTest;
    s.maskKnown = false;
}
