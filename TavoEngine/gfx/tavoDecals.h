#pragma once
// Decals: marks laid onto the ground and structures (blast marks, scorch
// marks, footprints, tread tracks).
//
// A decal type, one "decal" block of "data/gameScripts/gfx/decals.txt",
// describes a grid of dimX x dimY points. A spawned decal waits (a frame or
// a few) until it is placed: one ray per grid point is cast down onto the
// world against the query mask "decalSeg", and the hit points, lifted by
// the type's z offset, become its mesh. It then fades over its lifespan and
// is drawn with the type's material, one batch per type on scene view 6.
//
//   spawnDecal(type, position)               the type's own orientation
//   spawnDecalTimed(type, position, angle)   turned to the angle (degrees)
//                                            about the vertical axis
//
// A spawn is refused (false) while the application is suspended (session
// flags 0x04 "no drawing" or 0x20 "frames being skipped",
// world/tavoSession.h), while decals are switched off ("gfx set decalfx"),
// for a type hash no type has, for a type whose `gfxQuality` is below the
// current quality index, and when the type already has `maxcount` decals
// alive (the new one is dropped, none is replaced). Sizes, lifespans and
// orientations are drawn from the cosmetic multiply-with-carry generator.
//
// Placement is rationed: `updateDecals` tries at most 4 placements a frame
// across all types; the others wait for a later frame (their lives already
// run down). A grid ray that misses, or hits a surface kind the type
// excludes ("excludeArchtype"), drops the whole decal.
//
// Decals are only seen: placement reads the physics world and nothing
// reads the decals back, so they never change the lockstep state.
//
// Limits held at load, each with a parser report: a grid side above
// `kDecalMaxGridSide` points is cut to it (each point costs a ray test per
// placement), and a type whose maxcount x points per decal would not fit
// the 16-bit indices of its one batch has its maxcount lowered to fit.
//
// The file, read once by `loadDecalTypes` (keys and words in any case;
// other lines are ignored; a key line with the wrong argument count is
// ignored):
//
//   symbol $name value          a file-local value; the first one wins
//   decal name {                a type, to the line ending with "}"
//       material name           required
//       dim x y                 required, 2 .. 32 each
//       maxcount n              required, at least 1
//       lifespan base var       seconds (1 0)
//       permanent b             accepted, no effect
//       vertintersect b         vertical rays (true) or rays from above
//                               the centre (false)
//       alpha none | linearFadeOut | linearFadeOutAt t |
//             linearFadeInThenOut in out            (linearFadeOut)
//       color r g b a           tint; the drawn alpha is the fade
//       zoffset z               above each hit (0.1)
//       rayextents top bottom   ray heights about the spot (30 -30)
//       size base var           extent along local X (1 0)
//       sizeY base var          along local Y; X's extent when both <= 0
//       orientation base var    degrees about Z (0 0)
//       excludeArchtype kind    concrete | grass | dirt | offlimits
//       segRayDbg b             accepted, no effect
//       gfxQuality n            highest quality index that spawns it (2)
//   }
//
// Numbers and booleans other than material, excludeArchtype and gfxQuality
// may name a symbol ("$name"). The first type of a name wins; a type
// without its material, grid or count is dropped.
//
// Fading (L lifespan, R life left, age = L - R): none 1; linearFadeOut
// R / L; linearFadeOutAt t: 1 up to age t, then R / (L - t);
// linearFadeInThenOut in out: age / in while age < in, 1 until age out,
// then R / (L - out). A decal is removed as soon as its life is spent, so
// with a fade time at or beyond the lifespan the factor stays 1.
//
// The console command "decals gen <type>" spawns one at the line's target
// when it is a placed object, else at the origin.
//
// The level clear removes every decal (the rendering side's step,
// tavoGfxServices.h); the types stay until exit.
//
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CMaterial;

constexpr const char* kDecalTypesFile       = "data/gameScripts/gfx/decals.txt";
constexpr int         kDecalPlacementsPerFrame = 4;
constexpr int         kDecalMaxGridSide     = 32;
constexpr int         kDecalMaxBatchVerts   = 65536;   // 16-bit indices
constexpr int         kDecalView            = 6;

// Surface kinds of the physics materials, as the "excludeArchtype" key
// names them.
enum DecalSurfaceKind : int32_t {
    kDecalSurfaceConcrete  = 0,
    kDecalSurfaceGrass     = 1,
    kDecalSurfaceDirt      = 2,
    kDecalSurfaceOffLimits = 3,
    kDecalSurfaceKinds     = 4,
};
int32_t decalSurfaceKind(const char* name);          // any case; -1 for others

enum DecalAlphaMode : int32_t {
    kDecalAlphaNone                = 0,
    kDecalAlphaLinearFadeOut       = 1,
    kDecalAlphaLinearFadeOutAt     = 2,
    kDecalAlphaLinearFadeInThenOut = 3,
};

// One live decal.
struct CDecal {
    float             lifespan    = 0.0f;
    float             lifeLeft    = 0.0f;
    float             orientation = 0.0f;   // degrees about Z
    float             sizeX       = 0.0f;
    float             sizeY       = 0.0f;
    Vec3              position    = {0.0f, 0.0f, 0.0f};
    std::vector<Vec3> vertices;             // empty until placed; grid order, rows outer
};

// One decal type.
struct CDecalType {
    std::string       name;
    uint32_t          nameHash        = 0;       // lower-case name hash; 0 for ""
    CMaterial*        material        = nullptr;
    int32_t           dimX            = 0;
    int32_t           dimY            = 0;
    int32_t           vertsPerDecal   = 0;
    int32_t           trisPerDecal    = 0;
    int32_t           maxCount        = 0;
    float             lifespanBase    = 1.0f;
    float             lifespanVar     = 0.0f;
    float             zOffset         = 0.1f;
    float             sizeBase        = 1.0f;
    float             sizeVar         = 0.0f;
    float             sizeYBase       = 0.0f;
    float             sizeYVar        = 0.0f;
    int32_t           alphaMode       = kDecalAlphaLinearFadeOut;
    float             fadeTime1       = 0.0f;
    float             fadeTime2       = 0.0f;
    Vec4              color           = {1.0f, 1.0f, 1.0f, 1.0f};
    float             orientationBase = 0.0f;
    float             orientationVar  = 0.0f;
    float             rayTop          = 30.0f;
    float             rayBottom       = -30.0f;
    std::vector<Vec3> gridUV;                    // (u, v, 0) per grid point
    std::vector<std::unique_ptr<CDecal>> instances;   // spawn order
    std::vector<const CDecal*>           drawList;    // this frame's
    bool              excluded[kDecalSurfaceKinds] = {false, false, false, false};
    bool              vertIntersect   = true;
    uint8_t           gfxQuality      = 2;

    bool              Place(CDecal& decal) const;       // false: a ray missed or hit an excluded surface
    float             FadeFactor(const CDecal& decal) const;
};

// The process-wide set of types.
struct CDecalManager {
    std::map<uint32_t, std::unique_ptr<CDecalType>> types;   // by nameHash
    bool              loaded = false;
};
CDecalManager& decalManager();

// Loading. The buffer form reads the same text (tests, fuzzing); both add
// to the types already loaded.
void        loadDecalTypes();                        // once; a missing file leaves nothing loaded
void        loadDecalTypesFromBuffer(const char* text, size_t size, const char* fileName = "(passed_buffer)");
const CDecalType* findDecalType(uint32_t typeHash);

// Spawning.
bool        spawnDecal(uint32_t typeHash, const Vec3& position);
bool        spawnDecalTimed(uint32_t typeHash, const Vec3& position, float orientation);

// Every drawn frame: lives, placements and draw lists, then the scene
// pass's batches.
void        updateDecals(float dt);
void        drawDecals();
void        clearDecals();                           // every decal gone; the types stay
// Every type gone with its decals (at shutdown: the types hold materials of
// the material cache); the next `loadDecalTypes` reads the file again.
void        clearDecalTypes();

void        setDecalsEnabled(bool on);               // on at start
bool        decalsEnabled();

// The ray test placement uses. The default asks the physics world
// (`physRayTest`); tests put a fake in its place. `archetype` is -1 for a
// hit without a surface kind.
using DecalRayTest = bool (*)(const Vec3& from, const Vec3& to, uint32_t mask, Vec3* hit, int32_t* archetype);
void        setDecalRayTest(DecalRayTest test);      // null: the physics world's

// Tests: no types, no decals, decals on, the physics ray test.
void        decalsResetForTest();
