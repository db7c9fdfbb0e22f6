/*
 * Turns the bytes of a ".col" file into a Bullet triangle shape, and writes the same format back
 * out. On a cache miss getCollisionMeshShape calls loadCollisionMesh, which resolves the path,
 * reads the file, decodes it into a tree of sections and merges that tree into one scaled block
 * with checked indices; the shape is then built on the block's memory. Decoding and merging work
 * on locals and hand over their result only on success, with the reason for a failure passed up as
 * text. The cache and the last error are globals without a lock.
 */
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine//world/tavoCollisionMesh.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <btBulletCollisionCommon.h>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/world/tavoPhysics.h"

static_assert(sizeof(Vec3) == 12, "mesh vertices are handed to the physics library as 3 packed floats");

namespace {

// Tags are matched exactly, case included. A section tagged "verts" would count as an unknown tag
// without payload, and its count bytes would then be read as the next tag.
constexpr const char* kTagBSphere = "BSPHERE";
constexpr const char* kTagObs     = "OBS";
constexpr const char* kTagVerts   = "VERTS";
constexpr const char* kTagFaces   = "FACES";
constexpr const char* kTagEnd     = "END";

constexpr size_t kVertexBytes    = 12;   // three floats
constexpr size_t kTriangleBytes  = 6;    // three 16-bit indices
// Smallest encoding of an object, 1 + 1 + 4 bytes. It caps what a count can make the reader
// allocate: 600 bytes left allow at most 100 objects.
constexpr size_t kMinObjectBytes = 6;    // two empty strings and a count
constexpr size_t kMinSubMeshBytes = 4;   // "END" and its zero

// One cache entry. Members are destroyed in reverse order: the shape, then
// the mesh view, then the block they both point into.
struct CMeshCacheEntry {
    uint32_t                                    key   = 0;
    std::string                                 name;
    Vec3                                        scale = {1.0f, 1.0f, 1.0f};
    // The mesh view holds raw pointers into these two vectors, so they must not grow or be
    // reassigned once the view is built.
    std::unique_ptr<CollisionMeshData>          block;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::unique_ptr<btBvhTriangleMeshShape>     shape;
};

// Searched from front to back. Entries are added by getCollisionMeshShape and leave only through
// clearCollisionMeshCache.
std::vector<std::unique_ptr<CMeshCacheEntry>> g_cache;
// Emptied at the start of each load. A cache hit does not touch it, so an older error can still
// stand here after a hit.
std::string                                   g_lastError;

bool fail(std::string& error, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The false result lets a caller store the reason and leave in one statement. Text beyond 255
// characters is cut off.
bool fail(std::string& error, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    error = text;
    return false;
}

// Infinities and NaNs have all eight exponent bits set. 1.0f is 0x3F800000, which the mask leaves
// different from 0x7F800000, so it passes.
bool isFinite(float f) {
    return (floatBits(f) & 0x7F800000u) != 0x7F800000u;
}

// Compares bit patterns because the cache key is made from them too. 0.0 and -0.0 therefore count
// as different scales, while a NaN matches the same NaN.
bool sameBits(const Vec3& a, const Vec3& b) {
    return floatBits(a.x) == floatBits(b.x) && floatBits(a.y) == floatBits(b.y) &&
           floatBits(a.z) == floatBits(b.z);
}

// Folds ASCII letters only; other bytes must match exactly.
bool equalsNoCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}


// --- Writing -------------------------------------------------------------

void putU16(std::vector<uint8_t>& out, uint16_t v) {
    // Low byte first, whatever the host's byte order: 0x1234 becomes 34 12.
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putI32(std::vector<uint8_t>& out, int32_t v) { putU32(out, static_cast<uint32_t>(v)); }

bool putString(std::vector<uint8_t>& out, const std::string& s, const char* what, std::string& error) {
    if (s.size() >= kColStringMax)
        return fail(error, "%s of %zu characters is longer than %zu", what, s.size(), kColStringMax - 1);
    // The reader stops at the first zero, so the rest of such a string would be taken for the next
    // field.
    if (s.find('\0') != std::string::npos)
        return fail(error, "%s holds a zero byte", what);
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
    return true;
}

bool putCount(std::vector<uint8_t>& out, size_t n, const char* what, std::string& error) {
    // The reader takes counts as signed 32-bit values and refuses negative ones, so 0x7FFFFFFF is
    // the largest it accepts.
    if (n > 0x7FFFFFFFu)
        return fail(error, "%s count %zu does not fit 31 bits", what, n);
    putI32(out, static_cast<int32_t>(n));
    return true;
}

// --- Reading -------------------------------------------------------------

// A count of elements of elementBytes each that must fit in the bytes left.
bool readCount(CMemReader& r, size_t elementBytes, const char* what, int32_t& n, std::string& error) {
    if (!r.ReadInt(n).Ok())
        return fail(error, "file ends inside the %s count", what);
    // Callers cast n to size_t, where a negative count would become a huge one.
    if (n < 0)
        return fail(error, "%s count %d is negative", what, n);
    // Multiplied in 64 bits because 2147483647 vertices of 12 bytes overflow 32. This runs before
    // the callers size their arrays: with 40 bytes left, 3 vertices (36 bytes) pass and 4 (48
    // bytes) are refused.
    if (static_cast<uint64_t>(n) * elementBytes > r.Remaining())
        return fail(error, "%s count %d needs at least %llu bytes, %zu are left", what, n,
                    static_cast<unsigned long long>(static_cast<uint64_t>(n) * elementBytes),
                    r.Remaining());
    return true;
}

bool readString(CMemReader& r, std::string& s, const char* what, std::string& error) {
    char text[kColStringMax];
    // Taken before the read so that the message names the start of the string.
    const size_t at = r.Position();
    if (!r.ReadString(text, sizeof text))
        return fail(error, "%s at byte %zu has no end within %zu bytes", what, at, kColStringMax);
    s = text;
    return true;
}

// Collects sections in file order until "END"; a tag may occur several times. Data that runs out
// before "END" fails on the next tag or payload read.
bool readSubMesh(CMemReader& r, CColSubMesh& sub, std::string& error) {
    for (;;) {
        CColSection section;
        if (!readString(r, section.tag, "section tag", error))
            return false;
        const std::string& tag = section.tag;
        if (tag == kTagEnd)
            return true;
        if (tag == kTagBSphere) {
            if (!r.ReadInts(section.values, 1))
                return fail(error, "file ends inside a BSPHERE section");
        } else if (tag == kTagObs) {
            if (!r.ReadInts(section.values, 4))
                return fail(error, "file ends inside an OBS section");
        } else if (tag == kTagVerts) {
            int32_t n = 0;
            if (!readCount(r, kVertexBytes, "VERTS", n, error))
                return false;
            // Read as one flat run of floats and regrouped below: vertex 2 comes from xyz[6],
            // xyz[7] and xyz[8].
            std::vector<float> xyz(static_cast<size_t>(n) * 3);
            if (!r.ReadFloats(xyz.data(), static_cast<long>(xyz.size())))
                return fail(error, "file ends inside a VERTS section");
            section.vertices.resize(static_cast<size_t>(n));
            for (size_t i = 0; i < section.vertices.size(); ++i)
                section.vertices[i] = {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]};
        } else if (tag == kTagFaces) {
            int32_t n = 0;
            if (!readCount(r, kTriangleBytes, "FACES", n, error))
                return false;
            // The stored count is in triangles, the array in single indices: 4 triangles give 12
            // entries.
            section.indices.resize(static_cast<size_t>(n) * 3);
            if (!r.ReadShorts(section.indices.data(), static_cast<long>(section.indices.size())))
                return fail(error, "file ends inside a FACES section");
        }
        // Any other tag has no payload: the next string is the next tag.
        sub.sections.push_back(std::move(section));
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Encoding and decoding

bool encodeCollisionMesh(const CColFile& file, std::vector<uint8_t>& out, std::string& error) {
    // Bytes are appended directly to out, so after a failure it holds everything written up to
    // that point and must not be used.
    out.clear();
    if (!putString(out, file.header, "header", error) || !putCount(out, file.objects.size(), "object", error))
        return false;
    for (const CColObject& object : file.objects) {
        if (!putString(out, object.name, "object name", error) ||
            !putString(out, object.second, "object's second string", error) ||
            !putCount(out, object.subMeshes.size(), "sub-mesh", error))
            return false;
        for (const CColSubMesh& sub : object.subMeshes) {
            for (const CColSection& section : sub.sections) {
                if (section.tag == kTagEnd)
                    return fail(error, "a section may not be tagged END (it ends the sub-mesh)");
                if (!putString(out, section.tag, "section tag", error))
                    return false;
                // The tag alone decides which members are written. Vertices placed in a section
                // tagged OBS, for example, are left out of the file.
                if (section.tag == kTagBSphere) {
                    putU32(out, section.values[0]);
                } else if (section.tag == kTagObs) {
                    for (uint32_t v : section.values)
                        putU32(out, v);
                } else if (section.tag == kTagVerts) {
                    if (!putCount(out, section.vertices.size(), "VERTS", error))
                        return false;
                    for (const Vec3& v : section.vertices) {
                        putU32(out, floatBits(v.x));
                        putU32(out, floatBits(v.y));
                        putU32(out, floatBits(v.z));
                    }
                } else if (section.tag == kTagFaces) {
                    // The file stores a triangle count, so 7 indices would be recorded as 2
                    // triangles with one index left over.
                    if (section.indices.size() % 3 != 0)
                        return fail(error, "FACES section of %zu indices is not whole triangles",
                                    section.indices.size());
                    if (!putCount(out, section.indices.size() / 3, "FACES", error))
                        return false;
                    for (uint16_t i : section.indices)
                        putU16(out, i);
                }
            }
            // The result can be ignored: "END" is short and holds no zero, so putString cannot
            // refuse it.
            putString(out, kTagEnd, "section tag", error);
        }
    }
    return true;
}

bool decodeCollisionMesh(const uint8_t* data, size_t size, CColFile& out, std::string& error) {
    CMemReader r(data, size, false);
    // Filled locally and moved to out at the very end, so a refused file leaves the caller's
    // object as it was.
    CColFile file;
    file.header.clear();
    if (!readString(r, file.header, "header", error))
        return false;
    int32_t objects = 0;
    if (!readCount(r, kMinObjectBytes, "object", objects, error))
        return false;
    file.objects.resize(static_cast<size_t>(objects));
    for (CColObject& object : file.objects) {
        if (!readString(r, object.name, "object name", error) ||
            !readString(r, object.second, "object's second string", error))
            return false;
        int32_t subs = 0;
        if (!readCount(r, kMinSubMeshBytes, "sub-mesh", subs, error))
            return false;
        object.subMeshes.resize(static_cast<size_t>(subs));
        for (CColSubMesh& sub : object.subMeshes)
            if (!readSubMesh(r, sub, error))
                return false;
    }
    // Leftover bytes mean that the counts and the content disagree, for instance an object count
    // of 1 in front of two objects.
    if (r.Remaining() != 0)
        return fail(error, "%zu bytes follow the last object", r.Remaining());
    out = std::move(file);
    return true;
}

bool mergeCollisionMesh(const CColFile& file, const Vec3& scale, CollisionMeshData& out,
                        std::string& error) {
    CollisionMeshData block;
    for (const CColObject& object : file.objects) {
        for (const CColSubMesh& sub : object.subMeshes) {
            // Shared by all sections of the sub-mesh, so its FACES may stand before its VERTS or
            // between two of them. If 4 vertices came earlier, index 2 of this sub-mesh becomes 6.
            const size_t base = block.vertices.size();
            for (const CColSection& section : sub.sections) {
                for (const Vec3& v : section.vertices) {
                    const Vec3 s = {v.x * scale.x, v.y * scale.y, v.z * scale.z};
                    // Tested after scaling because two finite numbers can overflow: 1e30 times
                    // 1e10 is beyond the float range and gives infinity.
                    if (!isFinite(s.x) || !isFinite(s.y) || !isFinite(s.z))
                        return fail(error, "vertex %zu is not a finite point", block.vertices.size());
                    block.vertices.push_back(s);
                }
                for (uint16_t i : section.indices) {
                    // 16-bit indices: one past 0xFFFF would wrap onto vertex 0.
                    const size_t merged = base + i;
                    // With a base of 65530, index 5 gives 65535 and passes, while index 6 gives
                    // 65536 and is refused.
                    if (merged > kColMaxVertexIndex)
                        return fail(error, "index %u of a sub-mesh starting at vertex %zu passes 16 bits",
                                    static_cast<unsigned>(i), base);
                    block.indices.push_back(static_cast<uint16_t>(merged));
                }
            }
        }
    }
    // Checked only now because faces may come before the vertices they use. The limit is the
    // merged total, so an index past its own sub-mesh is accepted when a later sub-mesh supplies
    // that vertex.
    const size_t vertexCount = block.vertices.size();
    for (size_t k = 0; k < block.indices.size(); ++k)
        if (block.indices[k] >= vertexCount)
            return fail(error, "index %u of triangle %zu is at or beyond the vertex count %zu",
                        static_cast<unsigned>(block.indices[k]), k / 3, vertexCount);
    out = std::move(block);
    return true;
}

// ---------------------------------------------------------------------------
// Loading

bool collisionMeshPath(const char* name, std::string& path) {
    path.clear();
    // The null test must come first, since strlen and strchr need a real string. ".col" may stand
    // anywhere in the name, so "a.col.bak" also passes this test.
    if (name == nullptr || std::strlen(name) <= 2 || std::strchr(name, '.') == nullptr ||
        !containsNoCase(name, ".col") || !isSafeMemberPath(name))
        return false;
    // Either slash marks a folder name; the name itself is appended unchanged.
    const bool folder = std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr;
    std::string p = folder ? kColObjFolder : kColMeshFolder;
    p += name;
    if (p.size() >= kFilePathMax)
        return false;
    path = std::move(p);
    return true;
}

std::unique_ptr<CollisionMeshData> loadCollisionMesh(const char* name, const Vec3& scale) {
    g_lastError.clear();
    std::string path;
    if (!collisionMeshPath(name, path)) {
        g_lastError = std::string("collisionMesh: not a collision mesh name: ") + (name ? name : "(null)");
        return nullptr;
    }
    CMemReader reader;
    if (!fileOpen(path.c_str(), reader, kFileNoCache)) {
        g_lastError = "collisionMesh: " + path + ": cannot be read";
        return nullptr;
    }
    CColFile file;
    auto block = std::make_unique<CollisionMeshData>();
    std::string error;
    // Merging runs only if decoding succeeded, and whichever step fails leaves its reason in
    // error. This branch also prints to stderr, while a bad name or an unreadable file above only
    // sets g_lastError.
    if (!decodeCollisionMesh(reader.Data(), reader.Size(), file, error) ||
        !mergeCollisionMesh(file, scale, *block, error)) {
        g_lastError = "collisionMesh: " + path + ": " + error;
        std::fprintf(stderr, "%s\n", g_lastError.c_str());
        return nullptr;
    }
    return block;
}

// The pointer is borrowed from the block and lasts no longer than it. A null block or one without
// vertices gives a null pointer and a count of 0.
const Vec3* collisionMeshVertices(const CollisionMeshData* block, uint32_t& count) {
    count = block ? static_cast<uint32_t>(block->vertices.size()) : 0;
    return block && !block->vertices.empty() ? block->vertices.data() : nullptr;
}

const uint16_t* collisionMeshIndices(const CollisionMeshData* block, uint32_t& count) {
    // Counts single indices, three for each triangle.
    count = block ? static_cast<uint32_t>(block->indices.size()) : 0;
    return block && !block->indices.empty() ? block->indices.data() : nullptr;
}

// ---------------------------------------------------------------------------
// The shape cache

uint32_t collisionMeshKey(const char* name, const Vec3& scale) {
    uint32_t state = nameHashNoCase(name);
    bool parity = true;
    nameHashAppendU32(floatBits(scale.x), state, parity);
    nameHashAppendU32(floatBits(scale.y), state, parity);
    nameHashAppendU32(floatBits(scale.z), state, parity);
    return state;
}

btCollisionShape* getCollisionMeshShape(const char* name, const Vec3& scale,
                                        CollisionMeshData** block) {
    // Cleared before the first return so that a failed call leaves null here and not an old
    // pointer.
    if (block != nullptr)
        *block = nullptr;
    if (name == nullptr || physStepInProgress())
        return nullptr;

    const uint32_t key = collisionMeshKey(name, scale);
    for (const auto& entry : g_cache) {
        // The integer comparison comes first, so the strings are compared only when the keys
        // agree.
        if (entry->key == key && equalsNoCase(entry->name, name) && sameBits(entry->scale, scale)) {
            if (block != nullptr)
                *block = entry->block.get();
            return entry->shape.get();
        }
    }

    // Failures are not cached: each later request for a bad file reads it and reports it again.
    std::unique_ptr<CollisionMeshData> data = loadCollisionMesh(name, scale);
    if (!data)
        return nullptr;
    // This also guards data->vertices[0] below. The merge accepts an index only if it is below the
    // vertex count, so a block with indices has at least one vertex.
    if (data->indices.empty()) {
        g_lastError = std::string("collisionMesh: ") + name + ": holds no triangles";
        std::fprintf(stderr, "%s\n", g_lastError.c_str());
        return nullptr;
    }

    auto entry = std::make_unique<CMeshCacheEntry>();
    entry->key = key;
    entry->name = name;
    entry->scale = scale;

    // Holds addresses and strides only, no copy of the mesh; Bullet reads the block's memory
    // through it for as long as the shape is used.
    btIndexedMesh part;
    part.m_numTriangles        = static_cast<int>(data->indices.size() / 3);
    part.m_triangleIndexBase   = reinterpret_cast<const unsigned char*>(data->indices.data());
    part.m_triangleIndexStride = static_cast<int>(kTriangleBytes);
    part.m_numVertices         = static_cast<int>(data->vertices.size());
    part.m_vertexBase          = reinterpret_cast<const unsigned char*>(data->vertices.data());
    part.m_vertexStride        = static_cast<int>(kVertexBytes);
    // Bullet reads PHY_SHORT indices as unsigned, so values up to 65535 work.
    part.m_indexType           = PHY_SHORT;
    part.m_vertexType          = PHY_FLOAT;
    entry->mesh = std::make_unique<btTriangleIndexVertexArray>();
    // The second argument replaces the part's own index type and defaults to 32-bit integers, so
    // PHY_SHORT has to be given here as well.
    entry->mesh->addIndexedMesh(part, PHY_SHORT);
    // The vertices were already scaled by the merge; passing a scale of 2 here would make the mesh
    // 4 times its stored size.
    entry->mesh->setScaling(btVector3(1.0f, 1.0f, 1.0f));

    // The hierarchy's quantisation box: the box of the scaled vertices.
    Vec3 lo = data->vertices[0];
    // Both corners start from a real vertex, because starting at zero would stretch the box of a
    // distant mesh to the origin.
    Vec3 hi = data->vertices[0];
    for (const Vec3& v : data->vertices) {
        if (v.x < lo.x) lo.x = v.x;
        if (v.y < lo.y) lo.y = v.y;
        if (v.z < lo.z) lo.z = v.z;
        if (v.x > hi.x) hi.x = v.x;
        if (v.y > hi.y) hi.y = v.y;
        if (v.z > hi.z) hi.z = v.z;
    }
    // Hierarchy nodes are quantised relative to this box, so it must enclose all triangles. The
    // shape keeps the mesh pointer without owning it, which is why the entry holds both.
    entry->shape = std::make_unique<btBvhTriangleMeshShape>(entry->mesh.get(), true, physVec(lo),
                                                            physVec(hi), true);
    // Moves ownership only. The block stays at its address, so the pointers given to Bullet remain
    // valid.
    entry->block = std::move(data);

    if (block != nullptr)
        *block = entry->block.get();
    // Fetched before the move below, after which entry is null.
    btCollisionShape* shape = entry->shape.get();
    g_cache.push_back(std::move(entry));
    return shape;
}

int collisionMeshCacheSize() {
    return static_cast<int>(g_cache.size());
}

void clearCollisionMeshCache() {
    // Shape and block pointers handed out earlier dangle after this, and the next request for a
    // mesh reads its file again.
    g_cache.clear();
}

const std::string& lastCollisionMeshError() {
    // Refers to the global itself, so the text changes with the next load; copy it to keep it.
    return g_lastError;
}
