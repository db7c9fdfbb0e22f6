#pragma once
// Physics materials and collision shape texts.
//
// Materials. "data/gameScripts/Physics/Materials.txt" names the physics
// materials. Each gets an index in file order from 0 and a surface
// archetype, which ray queries report for what they hit (the ground probes
// tell concrete from grass, dirt and off-limits ground):
//
//   Material Rock             starts a material (at least 2 tokens)
//   {
//       Archtype concrete     concrete 0, grass 1, dirt 2, offlimits 3
//                             (no case), any other name -1; 0 when absent
//       StaticFriction 0.6    Restitution, StaticFriction, DynamicFriction:
//                             accepted and ignored (every body uses
//                             friction 0.5 and restitution 0)
//   }                         the first line whose last token begins with
//                             '}' closes the material
//
// Lines outside a material are skipped; unknown lines inside one (a lone "{"
// included) are reported to the console debug log (context
// "phys_materials"). A material is added at its closing line; a repeated
// name keeps the first; a material left open at the end of the file is not
// added. The table is read again at every physics start and reset.
// Material records live as long as the program: a reload makes new records
// and keeps the old ones, so a shape that still points at an old record
// (shared mesh shapes survive world rebuilds) never points at freed memory.
//
// Shape texts. Collision geometry is written as short texts, one per shape:
// options first, in any order, then the shape keyword and its numbers.
// Keywords compare without regard to case; numbers are decimal floats.
//
//   Trigger               the body is a trigger (no contact response)
//   NoNavMesh, NavMeshIgnore   accepted; no effect on the shape
//   NavMeshOnly, Editor   navigation or editor geometry: no shape at all
//   !Editor               skipped (geometry that is not editor-only)
//   at x y z              placement inside a compound body
//   staticOffset x y z    added in world axes to the body's position
//   Group g               group := physParseGroup(g), 0 when it fails
//   Material m            material := physMaterialByName(m)
//   dmult v               damage multiplier v
//
//   None                  no shape
//   Box a | Box a b c     half extents (a, a, a) or (a, b, c), times the
//                         scale per axis; any other count of numbers (none,
//                         or exactly two) gives no shape
//   Sphere r              radius r times the largest scale component
//   Capsule r h           along Y; radius r * scale.x, height h * scale.y
//   CapsuleZ, CapsuleX    the same along Z or X (still scale.x and .y);
//                         the height is the straight part between the caps
//   Model | Mesh file [k | kx ky kz]   a collision mesh with scale (k,k,k)
//                         or (kx,ky,kz) (else 1), times the scale per axis;
//                         no shape when the mesh cannot be had
//
// A shape keyword whose numbers are missing gives no shape, and so does an
// option whose values run past the end of the text: nothing is ever read
// beyond the tokens. Any other word where the keyword belongs gives no
// shape.
//
// Primitive shapes (box, sphere, capsule) join the world's owned-shape list
// and die with the world; mesh shapes belong to the collision mesh cache.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

class btCollisionShape;
class CPhysWorld;

constexpr const char* kMaterialsFile = "data/gameScripts/Physics/Materials.txt";

// Surface archetypes.
enum : int32_t {
    kArchetypeNone      = -1,
    kArchetypeConcrete  = 0,
    kArchetypeGrass     = 1,
    kArchetypeDirt      = 2,
    kArchetypeOffLimits = 3,
};

struct PhysMaterial {
    int32_t index     = 0;
    int32_t archetype = 0;
};

void                physLoadMaterials();                       // empties the table, reads Materials.txt
// 0 for "default"; a text of only digits and '-' is its decimal value (no
// range test); else the named material's index, 0 when unknown.
int                 physMaterialByName(const char* text);
const PhysMaterial* physMaterialRecord(int index);             // null when no material has it
int                 physMaterialCount();
int32_t             physArchetypeByName(const char* name);     // -1 for an unknown name
void                physClearMaterials();                      // an empty table (tests)

// The values one shape text reads and writes. The caller sets the starting
// values (a body's: its group and material, identity, zero, 1.0, off).
struct PhysShapeParams {
    bool    trigger          = false;
    int     group            = 0;
    int     material         = 0;
    Matrix4 localPlacement   = matIdentity();
    Vec3    staticOffset     = {0.0f, 0.0f, 0.0f};
    float   damageMultiplier = 1.0f;
};

// Parses one shape text with the entry's scale. The shape, or null; the
// parameters are updated as the options say (also when no shape results).
// A primitive shape joins the world's owned-shape list; with no world the
// caller owns it.
btCollisionShape*   physParseShape(CPhysWorld* world, const char* text, PhysShapeParams& params,
                                   const Vec3& scale);
