#pragma once
// Collision meshes: triangle geometry for terrain tiles, buildings, rocks
// and other detailed scenery.
//
// Meshes are stored in the program's own binary files (extension ".col")
// and named by the "Model" and "Mesh" shape keywords. A name with a folder
// ("terrain/Cliff.col") is read from "data/obj/" + name, a bare name
// ("Barrel.col") from "data/meshes/" + name. The name must hold ".col" (any
// case); anything else gives no mesh.
//
// File (little-endian; a string is zero-terminated text of at most 127
// characters):
//   string  header (unused)
//   int32   object count, then per object:
//     string  name (unused); string  second string (unused)
//     int32   sub-mesh count, then per sub-mesh tagged sections up to "END":
//       "BSPHERE"  one 32-bit value (unused)
//       "OBS"      four 32-bit values (unused)
//       "VERTS"    int32 n, then n x (f32 x, f32 y, f32 z)
//       "FACES"    int32 n, then n x 3 x uint16: triangles, each index
//                  counting from the first vertex of its sub-mesh
//       "END"      ends the sub-mesh
//       any other  a tag without payload, skipped
//
// Loading merges the whole file into one block: every vertex in file order,
// times the scale per axis, and every index with the number of vertices
// before its sub-mesh added. Indices are 16-bit, so a file addresses at
// most 65536 vertices; an index that would pass 16 bits, or that lands at
// or beyond the merged vertex count, refuses the file before the physics
// library ever sees it. Files come from packs built elsewhere, so the
// reader checks every count against the bytes left, refuses negative
// counts, strings without their zero in 128 bytes, non-finite vertices and
// bytes after the last object. A refused file gives no mesh; the reason
// ("collisionMesh: <file>: ...") goes to stderr and `lastCollisionMeshError`.
// Nothing reaches the player.
//
// Cache. `getCollisionMeshShape` keeps one entry per file and scale: the
// mesh block, the library's indexed-mesh view of it (16-bit indices, 6-byte
// triangles, 12-byte vertices) and a triangle-mesh shape with a quantised
// bounding-volume hierarchy over the box of the scaled vertices. Every body
// of both worlds that names the same file and scale shares the shape; the
// entries belong to the cache and live for the whole run (they outlast
// world rebuilds). The key is the name's case-folding hash continued with
// the bit patterns of the scale; a hit also compares the name and scale
// themselves, so two keys that collide never share a shape. No mesh is had
// while a physics step is in progress, not even a cached one.
//
// The writer (`encodeCollisionMesh`) is the reader's mirror for tools and
// tests; tavoCollisionMeshTool.h makes files from a text description.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class btCollisionShape;

constexpr size_t   kColStringMax       = 128;       // 127 characters + the zero
constexpr uint32_t kColMaxVertexIndex  = 0xFFFF;
constexpr const char* kColObjFolder    = "data/obj/";
constexpr const char* kColMeshFolder   = "data/meshes/";

// One merged mesh: vertices already scaled, three indices per triangle.
struct CollisionMeshData {
    std::vector<Vec3>     vertices;
    std::vector<uint16_t> indices;
};

// The file as it is written and read, section by section.
struct CColSection {
    std::string           tag;                    // "VERTS", "FACES", "BSPHERE", "OBS" or another text
    std::vector<Vec3>     vertices;               // VERTS
    std::vector<uint16_t> indices;                // FACES: three per triangle, from the sub-mesh's first vertex
    uint32_t              values[4] = {0, 0, 0, 0};   // BSPHERE: values[0]; OBS: all four
};
struct CColSubMesh {
    std::vector<CColSection> sections;            // "END" is implied
};
struct CColObject {
    std::string              name;
    std::string              second;
    std::vector<CColSubMesh> subMeshes;
};
struct CColFile {
    std::string              header = "colmesh";
    std::vector<CColObject>  objects;
};

// Encoding and decoding. The writer refuses what the reader would not take
// back (a string over 127 characters or holding a zero, a section tagged
// "END", a FACES section whose index count is not a multiple of three).
bool encodeCollisionMesh(const CColFile& file, std::vector<uint8_t>& out, std::string& error);
bool decodeCollisionMesh(const uint8_t* data, size_t size, CColFile& out, std::string& error);
// Merges a decoded file into one block with the scale applied (the index
// and vertex rules above).
bool mergeCollisionMesh(const CColFile& file, const Vec3& scale, CollisionMeshData& out,
                        std::string& error);

// The file path for a mesh name; false when the name is not a ".col" name
// (at most 2 characters, no '.', no ".col" in any case) or is unsafe
// (absolute, "..", control characters) or too long for a path.
bool collisionMeshPath(const char* name, std::string& path);

// Reads, checks and merges a mesh file; null on any failure.
std::unique_ptr<CollisionMeshData> loadCollisionMesh(const char* name, const Vec3& scale);

const Vec3*     collisionMeshVertices(const CollisionMeshData* block, uint32_t& count);
const uint16_t* collisionMeshIndices(const CollisionMeshData* block, uint32_t& count);

// The cached shape for the file and scale (and its mesh block when `block`
// is given), built on first use; null while a step is in progress, when
// the file cannot be loaded or when it holds no triangles.
btCollisionShape* getCollisionMeshShape(const char* name, const Vec3& scale,
                                        CollisionMeshData** block = nullptr);

uint32_t collisionMeshKey(const char* name, const Vec3& scale);
int      collisionMeshCacheSize();
// Frees every cached shape and block: shutdown and tests only, once no body
// uses a mesh shape any more.
void     clearCollisionMeshCache();

const std::string& lastCollisionMeshError();       // "" when the last load succeeded
