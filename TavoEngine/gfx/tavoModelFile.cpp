/*
 * Converts models and animations between line-based text descriptions, two binary formats and
 * engine objects. Both binary readers walk their bytes through one bounds-checked cursor, whose
 * first error stops all later reads. The model reader collects a mesh's faces, checks them against
 * the vertex count and then creates render buffers. Each writer emits the layout its reader
 * expects, so a change on one side needs the same change on the other. The command-line tool joins
 * them: it parses a description, builds the bytes in memory, reads them back and then puts them on
 * disk.
 */
#include "TavoEngine/gfx/tavoModelFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoPackTool.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoMeshBuffers.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/platform/tavoRenderer.h"

// ---------------------------------------------------------------- writer

void CByteWriter::U16(uint16_t v) {
    // Low byte first, the order in which Cursor::U16 joins them again: 0x0102 is stored as 02 01.
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
}

void CByteWriter::I32(int32_t v) {
    // The shifts work on an unsigned copy, so a negative value gives its two's complement bytes,
    // lowest first: -2 becomes FE FF FF FF.
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>((u >> (8 * i)) & 0xFF));
}

void CByteWriter::F32(float v) {
    // The bit pattern is stored unchanged, so a value reads back exactly: 1.0f has the bits
    // 0x3F800000 and becomes 00 00 80 3F.
    uint32_t u;
    std::memcpy(&u, &v, 4);
    I32(static_cast<int32_t>(u));
}

// No length is stored; the zero byte alone marks the end. Text with a zero byte inside would read
// back cut short there.
void CByteWriter::Str(const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
}

void CByteWriter::Mat(const Matrix4& m) {
    for (float v : m.m) F32(v);
}

namespace {

// ---------------------------------------------------------------- reading

class Cursor {
public:
    // Bounds-checked reader over a buffer it doesn't own, so the buffer must outlive it. Null data
    // counts as empty whatever size says, so the first read of a byte fails instead of touching
    // the pointer.
    Cursor(const uint8_t* data, size_t size) : data_(data), size_(data != nullptr ? size : 0) {}

    std::string error;

    size_t Remaining() const { return size_ - pos_; }
    bool   Ok() const        { return error.empty(); }
    // Keeps the first message, as later ones would be consequences of it, and returns false so
    // that a caller can fail and return in one statement. The position is where reading stood,
    // which for a refused count is just past the count.
    bool   Fail(const std::string& message) {
        if (error.empty()) error = message + " at byte " + std::to_string(pos_);
        return false;
    }

    // The fixed-size reads all end here. n is compared with what is left rather than added to
    // pos_, as that sum could wrap round. On success at points into the caller's buffer, with
    // nothing copied; on failure pos_ stays put.
    bool Bytes(size_t n, const uint8_t*& at) {
        if (!Ok()) return false;
        if (n > Remaining()) return Fail("data ends early");
        at = data_ + pos_;
        pos_ += n;
        return true;
    }
    bool Skip(size_t n) {
        const uint8_t* at = nullptr;
        return Bytes(n, at);
    }
    bool U8(uint8_t& v) {
        const uint8_t* at = nullptr;
        if (!Bytes(1, at)) return false;
        v = at[0];
        return true;
    }
    bool U16(uint16_t& v) {
        const uint8_t* at = nullptr;
        if (!Bytes(2, at)) return false;
        v = static_cast<uint16_t>(at[0] | (at[1] << 8));
        return true;
    }
    bool I32(int32_t& v) {
        const uint8_t* at = nullptr;
        if (!Bytes(4, at)) return false;
        const uint32_t u = static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
        v = static_cast<int32_t>(u);
        return true;
    }
    bool F32(float& v) {
        int32_t i;
        if (!I32(i)) return false;
        // Any bit pattern is accepted, NaN included. A caller that can't use NaN has to test for
        // it, as aafRead does for key times.
        std::memcpy(&v, &i, 4);
        return true;
    }
    bool Mat(Matrix4& m) {
        for (float& v : m.m)
            if (!F32(v)) return false;
        return true;
    }
    // A string of at most limit bytes before its terminator.
    bool Str(std::string& out, int limit = kModelMaxString) {
        if (!Ok()) return false;
        const size_t window = Remaining();
        // The search stays within the remaining bytes, so a missing terminator is reported instead
        // of running off the end. With nothing left memchr isn't called, since data_ may be null
        // then.
        const void* zero = window > 0 ? std::memchr(data_ + pos_, 0, window) : nullptr;
        if (zero == nullptr) return Fail("string without terminator");
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - (data_ + pos_));
        if (length > static_cast<size_t>(limit))
            return Fail("string longer than " + std::to_string(limit) + " bytes");
        out.assign(reinterpret_cast<const char*>(data_ + pos_), length);
        // Steps over the terminator too, so an empty string takes one byte. The minimum record
        // sizes passed to Count build on that.
        pos_ += length + 1;
        return true;
    }
    // A count that promises count records of at least minBytes each.
    bool Count(int32_t& count, size_t minBytes, const char* what) {
        if (!I32(count)) return false;
        if (count < 0) return Fail(std::string("negative ") + what + " count");
        // Limits the allocations and loops that follow: a count passes only if the data left could
        // hold that many of the smallest records. The product is formed in 64 bits so that it
        // can't wrap. With 100 bytes left and 40-byte keys, 2 passes (80) and 3 fails (120).
        if (static_cast<uint64_t>(count) * minBytes > Remaining())
            return Fail(std::string(what) + " count " + std::to_string(count) + " exceeds the data");
        return true;
    }

private:
    const uint8_t* data_;
    size_t         size_;
    size_t         pos_ = 0;
};

// A face group held in memory until its whole mesh is read. Its indices can't be checked earlier,
// because FACEGROUPS may come before P_VERTS.
struct PendingSubset {
    MeshSubset            subset;
    std::vector<uint16_t> indices;
};

// Reads one face group: an optional MATERIAL, an optional M_I, then the faces. Each optional part
// reads the tag after it into the same variable, so the tests must stay in this order. A group
// with no triangles, or with another tag in place of the faces, adds no subset and is no error.
bool readFaceGroup(Cursor& in, std::vector<PendingSubset>& subsets) {
    std::string tag, material;
    bool        hasMaterial   = false;
    int32_t     materialIndex = 0;
    if (!in.Str(tag)) return false;
    if (tag == "MATERIAL") {
        if (!in.Str(material, kModelMaxMaterial) || !in.Str(tag)) return false;
        hasMaterial = true;
    }
    if (tag == "M_I") {
        if (!in.I32(materialIndex) || !in.Str(tag)) return false;
    }
    if (tag == "FACES") {
        int32_t t = 0;
        if (!in.Count(t, 6, "triangle")) return false;
        if (static_cast<size_t>(t) * 3 > kModelMaxIndices) return in.Fail("too many triangles");
        std::vector<uint16_t> indices(static_cast<size_t>(t) * 3);
        for (uint16_t& i : indices)
            if (!in.U16(i)) return false;
        if (t > 0) {
            PendingSubset s;
            s.subset.material      = hasMaterial ? findMaterial(material.c_str()) : nullptr;
            s.subset.materialIndex = materialIndex;
            s.indices              = std::move(indices);
            subsets.push_back(std::move(s));
        }
    } else if (tag == "FACES_T") {
        int32_t t = 0;
        // Count doesn't fit here: fewer than three indices per triangle may be stored, so the
        // bytes left say nothing about t. The kModelMaxIndices test limits the allocation instead.
        if (!in.I32(t)) return false;
        if (t < 0) return in.Fail("negative triangle count");
        // With zero triangles the group ends right after this count; the unused value and the
        // index count aren't read.
        if (t > 0) {
            if (static_cast<uint64_t>(t) * 3 > kModelMaxIndices) return in.Fail("too many triangles");
            int32_t unused = 0, n = 0;
            if (!in.I32(unused) || !in.Count(n, 2, "index")) return false;
            if (static_cast<int64_t>(n) > static_cast<int64_t>(t) * 3)
                return in.Fail("FACES_T holds more indices than 3 per triangle");
            // Places beyond the n stored indices stay 0. With t = 2 and n = 4 the array is a b c d
            // 0 0, whose second triangle has no area. The zeros go through the vertex count check
            // like the rest.
            std::vector<uint16_t> indices(static_cast<size_t>(t) * 3, 0);
            for (int32_t k = 0; k < n; ++k)
                if (!in.U16(indices[static_cast<size_t>(k)])) return false;
            PendingSubset s;
            s.subset.materialIndex = materialIndex;
            s.indices              = std::move(indices);
            subsets.push_back(std::move(s));
        }
    }
    return in.Ok();
}

// Reads tagged blocks in whatever order they come until END, then checks the indices and creates
// the buffers. A false return can leave the mesh partly filled; amfRead drops such a mesh.
bool readMesh(Cursor& in, CMesh& mesh) {
    std::vector<PendingSubset> subsets;
    const uint8_t* vertexData = nullptr;
    uint32_t       vertexFlags = 0, stride = 0;
    for (;;) {
        std::string tag;
        if (!in.Str(tag)) return false;
        if (tag == "END") break;
        if (tag == "BSPHERE") {
            if (!in.F32(mesh.radius)) return false;
        } else if (tag == "OBS") {
            if (!in.F32(mesh.sphere.x) || !in.F32(mesh.sphere.y) || !in.F32(mesh.sphere.z) || !in.F32(mesh.sphere.w))
                return false;
        } else if (tag == "P_VERTS") {
            int32_t count = 0, unused = 0, flags = 0;
            if (!in.I32(count) || !in.I32(unused) || !in.I32(flags)) return false;
            if (count < 0) return in.Fail("negative vertex count");
            vertexFlags = static_cast<uint32_t>(flags);
            stride      = amfVertexStride(vertexFlags);
            if (static_cast<uint64_t>(count) * stride > in.Remaining())
                return in.Fail("vertex count " + std::to_string(count) + " exceeds the data");
            if (!in.Bytes(static_cast<size_t>(count) * stride, vertexData)) return false;
            mesh.vertexCount = static_cast<uint32_t>(count);
        } else if (tag == "FACEGROUPS") {
            int32_t groups = 0;
            if (!in.Count(groups, 1, "face group")) return false;
            for (int32_t g = 0; g < groups; ++g)
                if (!readFaceGroup(in, subsets)) return false;
        } else if (tag == "SHADOW_GEOMETRY_COLORED" || tag == "SHADOW_GEOMETRY" || tag == "SHADOW_GEOMETRY_SKINNED") {
            // Shadow records are stepped over, not kept. The sizes must match to the byte, or the
            // next tag would be read from the middle of a record: 10 plain records skip 120 bytes.
            const size_t record = tag == "SHADOW_GEOMETRY" ? 12 : tag == "SHADOW_GEOMETRY_COLORED" ? 14 : 28;
            int32_t n = 0;
            if (!in.Count(n, record, "shadow record") || !in.Skip(static_cast<size_t>(n) * record)) return false;
        } else if (tag == "BONEREFS") {
            uint8_t n = 0;
            if (!in.U8(n)) return false;
            // Tested before the loop stores into mesh.boneRefs. Whether the referenced nodes exist
            // is checked at the end of amfRead, when the final skeleton is known.
            if (n > kMaxBoneRefs) return in.Fail("more than 32 bone references");
            for (uint8_t i = 0; i < n; ++i)
                if (!in.U8(mesh.boneRefs[i])) return false;
            mesh.boneRefCount = n;
        } else if (tag == "SKINWEIGHTGROUPS") {
            int32_t n = 0;
            if (!in.Count(n, 1 + 4 + 64, "skin weight group")) return false;
            for (int32_t g = 0; g < n; ++g) {
                std::string bone;
                int32_t     count = 0;
                // Six bytes per weight, stored as two runs: first all the 16-bit vertex numbers,
                // then all the 32-bit values.
                if (!in.Str(bone) || !in.Count(count, 6, "skin weight")) return false;
                auto group      = std::make_unique<SkinWeightGroup>();
                group->boneHash = nameHash(bone.c_str());
                group->vertices.resize(static_cast<size_t>(count));
                group->values.resize(static_cast<size_t>(count));
                for (int16_t& v : group->vertices) {
                    uint16_t u;
                    if (!in.U16(u)) return false;
                    v = static_cast<int16_t>(u);
                }
                for (int32_t& v : group->values)
                    if (!in.I32(v)) return false;
                if (!in.Mat(group->offset)) return false;
                mesh.skinWeightGroups.push_back(group.release());
            }
        } else if (tag == "MESHTRANSFORM") {
            if (!in.Mat(mesh.meshTransform)) return false;
            const float* m = mesh.meshTransform.m;
            // Looks at the translation and the diagonal. Rotation shows up there too, as a turn
            // pulls diagonal elements below 1: 90 degrees about z makes m[0] and m[5] 0.
            mesh.hasTransform = m[12] != 0.0f || m[13] != 0.0f || m[14] != 0.0f || m[0] != 1.0f || m[5] != 1.0f ||
                                m[10] != 1.0f || m[15] != 1.0f;
        } else if (tag == "MESHFRAME") {
            std::string node;
            if (!in.Str(node)) return false;
            mesh.nodeHash = nameHash(node.c_str());
        }
        // "VERTS", "SHADOW_MESH_ONLY" and unknown tags carry no payload.
    }
    // Runs after END, when the vertex count is final, and before this mesh creates any buffer, so
    // a mesh with a bad index creates none. With 24 vertices, 23 is the highest index accepted.
    for (const PendingSubset& s : subsets)
        for (uint16_t i : s.indices)
            if (i >= mesh.vertexCount)
                return in.Fail("vertex index " + std::to_string(i) + " at or beyond the vertex count " +
                               std::to_string(mesh.vertexCount));
    // The one place where mesh data goes to the render layer.
    if (vertexData != nullptr && mesh.vertexCount > 0)
        mesh.vertexBuffer = createStaticVertexBuffer(vertexData, mesh.vertexCount, vertexFlags, stride);
    for (PendingSubset& s : subsets) {
        s.subset.indexCount  = static_cast<uint32_t>(s.indices.size());
        s.subset.indexBuffer = createStaticIndexBuffer(s.indices.data(), s.subset.indexCount);
        mesh.subsets.push_back(s.subset);
    }
    return true;
}

bool readSkeleton(Cursor& in, CSkeleton& skeleton) {
    int32_t roots = 0, children = 0;
    // The smallest root is an empty name and a matrix of 16 floats. A child has two names, hence 2
    // + 64 below.
    if (!in.Count(roots, 1 + 64, "root")) return false;
    for (int32_t i = 0; i < roots; ++i) {
        std::string name;
        Matrix4     local;
        if (!in.Str(name) || !in.Mat(local)) return false;
        skeleton.AddRoot(name.c_str(), local);
    }
    if (!in.Count(children, 2 + 64, "child")) return false;
    skeleton.nodes.reserve(skeleton.nodes.size() + static_cast<size_t>(children));
    for (int32_t i = 0; i < children; ++i) {
        std::string name, parent;
        Matrix4     local;
        if (!in.Str(name) || !in.Str(parent) || !in.Mat(local)) return false;
        skeleton.AddChild(name.c_str(), parent.c_str(), local);
    }
    skeleton.UpdateWorld();
    // Two strings close the block. Their text isn't used, but they must be read so that the cursor
    // stands at the mesh count; amfWriteFromText writes both empty.
    std::string a, b;
    return in.Str(a) && in.Str(b);
}

}  // namespace

uint32_t amfVertexStride(uint32_t flags) {
    renderer::CVertexLayout layout;
    return meshVertexLayout(flags, layout) ? layout.Stride() : 0;
}

// Fills model while reading, so after a false return it can still hold the skeleton and meshes
// that came before the error.
bool amfRead(const uint8_t* data, size_t size, CModel& model, std::string& error) {
    Cursor      in(data, size);
    std::string header;
    int32_t     objects = 0;
    float       radius  = 0.0f;
    if (in.Str(header) && in.Count(objects, 6, "object")) {
        for (int32_t o = 0; o < objects && in.Ok(); ++o) {
            std::string name, tag;
            if (!in.Str(name) || !in.Str(tag)) break;
            // Any other tag, such as the writer's NONE, means that no skeleton data follows. A
            // later object's skeleton replaces an earlier one.
            if (tag == "SKELETON_C") {
                auto skeleton = std::make_unique<CSkeleton>();
                if (!readSkeleton(in, *skeleton)) break;
                model.skeleton = std::move(skeleton);
            }
            int32_t meshes = 0;
            if (!in.Count(meshes, 4, "mesh")) break;
            for (int32_t m = 0; m < meshes; ++m) {
                auto mesh = std::make_unique<CMesh>();
                // This break leaves the mesh loop only; the in.Ok() test then ends the object loop
                // as well.
                if (!readMesh(in, *mesh)) break;
                if (mesh->radius > radius) radius = mesh->radius;
                model.boundingSphere = mesh->sphere;
                model.meshes.push_back(std::move(mesh));
            }
        }
    }
    if (in.Ok()) {
        // Bone references are checked once all objects are read, against the skeleton the model
        // ends up with. The break leaves the innermost loop only, so later meshes are still
        // visited, but Fail keeps the first message.
        const int nodes = model.NodeCount();
        for (const auto& mesh : model.meshes)
            for (int i = 0; i < mesh->boneRefCount; ++i)
                if (mesh->boneRefs[i] >= nodes) {
                    in.Fail("bone reference " + std::to_string(mesh->boneRefs[i]) + " at or beyond the node count " +
                            std::to_string(nodes));
                    break;
                }
    }
    if (!in.Ok()) {
        error = in.error;
        return false;
    }
    // radius is the largest mesh radius. It stays 0 when no mesh gave a positive one, and the
    // model then gets 3.0.
    model.radius = radius == 0.0f ? 3.0f : radius;
    return true;
}

// Builds the tracks aside and changes animation only after everything has been read, so a failed
// read leaves it as it was, unlike amfRead.
bool aafRead(const uint8_t* data, size_t size, CAnimation& animation, std::string& error) {
    Cursor      in(data, size);
    std::string header, text;
    int32_t     value = 0, trackCount = 0;
    auto        tracks   = std::make_shared<std::vector<CAnimTrack>>();
    float       duration = 0.0f;
    if (in.Str(header) && in.I32(value) && in.Str(text) && in.Count(trackCount, 1 + 4, "track")) {
        tracks->reserve(static_cast<size_t>(trackCount));
        for (int32_t t = 0; t < trackCount && in.Ok(); ++t) {
            std::string node;
            int32_t     keys = 0;
            // A key is 40 bytes: its time and nine pose floats. They go to separate arrays, with
            // the pose of key k at poses[9k] to poses[9k + 8].
            if (!in.Str(node) || !in.Count(keys, 40, "key")) break;
            CAnimTrack track;
            track.nodeHash = nameHash(node.c_str());
            track.times.resize(static_cast<size_t>(keys));
            track.poses.resize(static_cast<size_t>(keys) * 9);
            for (int32_t k = 0; k < keys && in.Ok(); ++k) {
                float& time = track.times[static_cast<size_t>(k)];
                if (!in.F32(time)) break;
                // NaN is unequal to itself. It has to be caught here, because the comparison with
                // the previous time below is false for NaN and would let it through.
                if (!(time == time)) {
                    in.Fail("key time is not a number");
                    break;
                }
                // Equal times are allowed. The order also makes the last key the latest one, which
                // the duration below relies on.
                if (k > 0 && time < track.times[static_cast<size_t>(k - 1)]) {
                    in.Fail("key times go backwards in track " + node);
                    break;
                }
                for (int i = 0; i < 9; ++i)
                    if (!in.F32(track.poses[static_cast<size_t>(k) * 9 + static_cast<size_t>(i)])) break;
            }
            if (keys > 0 && track.times.back() > duration) duration = track.times.back();
            tracks->push_back(std::move(track));
        }
    }
    if (!in.Ok()) {
        error = in.error;
        return false;
    }
    std::vector<uint32_t> hashes;
    hashes.reserve(tracks->size());
    for (const CAnimTrack& t : *tracks) hashes.push_back(t.nodeHash);
    // Sorting puts equal hashes side by side, where adjacent_find sees them; a separate list is
    // sorted so that the tracks keep their file order. uniqueTracks turns false when two tracks
    // name the same node, or when two names share a hash.
    std::sort(hashes.begin(), hashes.end());
    animation.uniqueTracks = std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end();
    animation.tracks   = std::move(tracks);
    animation.duration = duration;
    animation.source   = nullptr;
    return true;
}

// ---------------------------------------------------------------- descriptions

namespace {

// Lines of whitespace-separated words; '#' or "//" starts a comment.
std::vector<std::vector<std::string>> descriptionLines(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> words;
        std::istringstream w(line);
        std::string word;
        while (w >> word) {
            // The test looks at the start of a word, so a#b stays one word while # b ends the
            // line.
            if (word[0] == '#' || word.rfind("//", 0) == 0) break;
            words.push_back(word);
        }
        // Blank and comment lines leave no entry, so the statement numbers in the writers' errors
        // count statements, not lines of the text.
        if (!words.empty()) lines.push_back(std::move(words));
    }
    return lines;
}

// The whole word must be a number: 1.5x fails, as strtof stops before the x. out is overwritten
// even on failure, so a caller must look at the result before using it.
bool number(const std::string& word, float& out) {
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return end != word.c_str() && *end == '\0';
}

struct DescNode {
    std::string name, parent;
    Matrix4     local;
};

struct DescBox {
    std::string              node;
    float                    h[3]   = {0.5f, 0.5f, 0.5f};
    float                    at[3]  = {0.0f, 0.0f, 0.0f};
    std::string              material;
    float                    radius = -1.0f;
    float                    sphere[4] = {0.0f, 0.0f, 0.0f, -1.0f};
    bool                     hasSphere = false;
    std::vector<std::string> bones;
    uint8_t                  color[4] = {255, 255, 255, 255};
    std::string              topMaterial;          // the top face's own face group
    int                      bind = 0;             // the vertices' bone: a place in bones
    float                    tile = 0.0f;          // units per texture repeat; 0: 0..1 per face
};

void writeBox(CByteWriter& w, const DescBox& box, const std::vector<DescNode>& order) {
    // Half the box's diagonal unless a radius was given: half extents of 0.5 each give sqrt(0.75),
    // about 0.866.
    const float radius = box.radius >= 0.0f
                             ? box.radius
                             : std::sqrt(box.h[0] * box.h[0] + box.h[1] * box.h[1] + box.h[2] * box.h[2]);
    w.Str("BSPHERE");
    w.F32(radius);
    w.Str("OBS");
    if (box.hasSphere) {
        for (float v : box.sphere) w.F32(v);
    } else {
        w.F32(box.at[0]);
        w.F32(box.at[1]);
        w.F32(box.at[2]);
        w.F32(radius);
    }
    // Six faces of four vertices: position, normal, colour, the bone
    // indices when the box follows bones, texcoord0. Face 0 is the top.
    static const int kAxes[6][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 0}, {1, 2, 0}, {2, 0, 1}, {2, 0, 1}};
    const bool boned = !box.bones.empty();
    w.Str("P_VERTS");
    w.I32(24);
    w.I32(0);
    // The flags have to describe exactly the bytes written below, because the reader derives its
    // stride from them: 36 bytes per vertex (12 position, 12 normal, 4 colour, 8 texcoord), or 40
    // with the four bone bytes.
    w.I32(boned ? 0x80F : 0x0F);
    for (int f = 0; f < 6; ++f) {
        // n is the axis the face looks along; u and v span it. Faces 0 and 1 are the plus and
        // minus sides of axis 2, faces 2 and 3 of axis 0, faces 4 and 5 of axis 1.
        const int   n = kAxes[f][2], u = kAxes[f][0], v = kAxes[f][1];
        const float side = (f % 2 == 0) ? 1.0f : -1.0f;
        static const float kCorner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int c = 0; c < 4; ++c) {
            float p[3], normal[3] = {0.0f, 0.0f, 0.0f};
            p[n] = box.at[n] + side * box.h[n];
            // u is mirrored on the minus faces. The rows of kAxes are cyclic, so u cross v points
            // along +n; flipping u turns that to -n, and both sides keep the same winding seen
            // from outside.
            p[u] = box.at[u] + kCorner[c][0] * side * box.h[u];
            p[v] = box.at[v] + kCorner[c][1] * box.h[v];
            normal[n] = side;
            for (float x : p) w.F32(x);
            for (float x : normal) w.F32(x);
            for (uint8_t x : box.color) w.U8(x);
            if (boned) {
                // The first index is a place in BONEREFS, not a node number.
                w.U8(static_cast<uint8_t>(box.bind));
                w.U8(0);
                w.U8(0);
                w.U8(0);
            }
            // With a tile size the texture repeats every `tile` units along
            // the face, from its first corner.
            const float repeatsU = box.tile > 0.0f ? 2.0f * box.h[u] / box.tile : 1.0f;
            const float repeatsV = box.tile > 0.0f ? 2.0f * box.h[v] / box.tile : 1.0f;
            // Maps the corners -1 and 1 to 0 and the repeat count. A half extent of 3 with a tile
            // of 2 gives 6 / 2 = 3 repeats, so the coordinate runs from 0 to 3.
            w.F32((kCorner[c][0] * 0.5f + 0.5f) * repeatsU);
            w.F32((kCorner[c][1] * 0.5f + 0.5f) * repeatsV);
        }
    }
    // One face group, or two when the top face has a material of its own.
    auto group = [&w](const std::string& material, int firstFace, int faces) {
        if (!material.empty()) {
            w.Str("MATERIAL");
            w.Str(material);
        }
        w.Str("FACES");
        w.I32(2 * faces);
        for (int f = firstFace; f < firstFace + faces; ++f) {
            // Face f owns vertices 4f to 4f + 3, split along the diagonal from b to b + 2: face 5
            // gives 20 21 22 and 20 22 23.
            const uint16_t b = static_cast<uint16_t>(f * 4);
            for (uint16_t i : {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)}) w.U16(i);
        }
    };
    w.Str("FACEGROUPS");
    if (box.topMaterial.empty()) {
        w.I32(1);
        group(box.material, 0, 6);
    } else {
        w.I32(2);
        group(box.material, 1, 5);
        group(box.topMaterial, 0, 1);
    }
    if (box.node != "-") {
        w.Str("MESHFRAME");
        w.Str(box.node);
    }
    if (!box.bones.empty()) {
        w.Str("BONEREFS");
        w.U8(static_cast<uint8_t>(box.bones.size()));
        for (const std::string& bone : box.bones) {
            uint8_t index = 0;
            // The stored number is the node's place among roots, then children, the order in which
            // readSkeleton adds them. amfWriteFromText has already refused unknown names, so a
            // match is found here; of two nodes with one name the first is taken.
            for (size_t i = 0; i < order.size(); ++i)
                if (order[i].name == bone) {
                    index = static_cast<uint8_t>(i);
                    break;
                }
            w.U8(index);
        }
    }
    w.Str("END");
}

}  // namespace

// Parses every statement first, then checks the boxes against the whole node list and writes last,
// so a box may name a bone whose node statement comes later. out is replaced on success only.
bool amfWriteFromText(const std::string& text, std::vector<uint8_t>& out, std::string& error) {
    std::vector<DescNode> nodes;
    std::vector<DescBox>  boxes;
    int lineNo = 0;
    for (const auto& words : descriptionLines(text)) {
        ++lineNo;
        if (words[0] == "node" && words.size() >= 2) {
            DescNode node;
            node.name   = words[1];
            node.parent = words.size() >= 3 ? words[2] : "-";
            Vec3 t = {0.0f, 0.0f, 0.0f};
            if (words.size() >= 6 && !(number(words[3], t.x) && number(words[4], t.y) && number(words[5], t.z))) {
                error = "statement " + std::to_string(lineNo) + ": bad node offset";
                return false;
            }
            node.local = matTranslation(t);
            nodes.push_back(node);
        } else if (words[0] == "box" && words.size() >= 5) {
            DescBox box;
            box.node = words[1];
            bool ok = number(words[2], box.h[0]) && number(words[3], box.h[1]) && number(words[4], box.h[2]);
            // Options start after the three half extents. Each branch moves i to its last value,
            // so that ++i lands on the next option; an option with too few values ends in the else
            // and fails the box.
            for (size_t i = 5; ok && i < words.size(); ++i) {
                const std::string& option = words[i];
                if (option == "at" && i + 3 < words.size()) {
                    ok = number(words[i + 1], box.at[0]) && number(words[i + 2], box.at[1]) &&
                         number(words[i + 3], box.at[2]);
                    i += 3;
                } else if (option == "material" && i + 1 < words.size()) {
                    box.material = words[++i];
                } else if (option == "radius" && i + 1 < words.size()) {
                    ok = number(words[++i], box.radius);
                } else if (option == "sphere" && i + 4 < words.size()) {
                    for (int k = 0; k < 4 && ok; ++k) ok = number(words[i + 1 + static_cast<size_t>(k)], box.sphere[k]);
                    box.hasSphere = true;
                    i += 4;
                } else if (option == "color" && i + 3 < words.size()) {
                    float c[4] = {0.0f, 0.0f, 0.0f, 255.0f};
                    float a = 255.0f;
                    // The fourth component is optional and can be told only by trying it. In
                    // "color 255 0 0 top roof" the word top isn't a number, so alpha stays 255 and
                    // i moves on by 3.
                    const bool alpha = i + 4 < words.size() && number(words[i + 4], a);
                    if (alpha) c[3] = a;
                    for (int k = 0; k < 3 && ok; ++k) ok = number(words[i + 1 + static_cast<size_t>(k)], c[k]);
                    // Checked before the cast, since converting a value such as 300 to uint8_t is
                    // undefined. NaN fails here too. Fractions are cut off: 127.9 gives 127.
                    for (int k = 0; k < 4 && ok; ++k) ok = c[k] >= 0.0f && c[k] <= 255.0f;
                    for (int k = 0; k < 4 && ok; ++k) box.color[k] = static_cast<uint8_t>(c[k]);
                    i += alpha ? 4 : 3;
                } else if (option == "tile" && i + 1 < words.size()) {
                    ok = number(words[++i], box.tile) && box.tile > 0.0f;
                } else if (option == "top" && i + 1 < words.size()) {
                    box.topMaterial = words[++i];
                } else if (option == "bind" && i + 1 < words.size()) {
                    float k = 0.0f;
                    // Whole numbers only: 1.5 truncates to 1, which differs from k. The range test
                    // comes first to keep the cast to int in range. The comparison with the bone
                    // list waits until the whole statement is read, as bones may follow.
                    ok = number(words[++i], k) && k >= 0.0f && k < static_cast<float>(kMaxBoneRefs) &&
                         k == static_cast<float>(static_cast<int>(k));
                    box.bind = static_cast<int>(k);
                } else if (option == "bones") {
                    // Takes the rest of the line, so bones has to be the last option.
                    box.bones.assign(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
                    break;
                } else {
                    ok = false;
                }
            }
            if (!ok) {
                error = "statement " + std::to_string(lineNo) + ": bad box";
                return false;
            }
            boxes.push_back(box);
        } else {
            error = "statement " + std::to_string(lineNo) + ": unknown statement '" + words[0] + "'";
            return false;
        }
    }
    // Nodes without a parent are the roots, every other node is a child (the
    // reader makes a child whose parent it has not seen a root); the file
    // holds the roots first, then the children, each in their order.
    std::vector<DescNode> roots, children, order;
    for (const DescNode& n : nodes) (n.parent == "-" ? roots : children).push_back(n);
    // order is the node numbering of the finished file. For the statements a (root), b (under a),
    // c (root) it is a c b, so c gets number 1 although it came third.
    order = roots;
    order.insert(order.end(), children.begin(), children.end());
    for (const DescBox& box : boxes) {
        if (box.bones.size() > static_cast<size_t>(kMaxBoneRefs)) {
            error = "a box names more than 32 bones";
            return false;
        }
        // bind 0 is the default and passes even without bones, as writeBox then leaves the bone
        // bytes out. With two bones, bind 1 passes and bind 2 fails.
        if (box.bind != 0 && static_cast<size_t>(box.bind) >= box.bones.size()) {
            error = "a box is bound to bone " + std::to_string(box.bind) + " of " +
                    std::to_string(box.bones.size());
            return false;
        }
        for (const std::string& bone : box.bones) {
            bool known = false;
            for (const DescNode& n : order) known = known || n.name == bone;
            if (!known) {
                error = "a box names the unknown bone '" + bone + "'";
                return false;
            }
        }
    }

    CByteWriter w;
    w.Str("AMF generated");
    w.I32(1);
    w.Str("model");
    if (nodes.empty()) {
        w.Str("NONE");
    } else {
        w.Str("SKELETON_C");
        w.I32(static_cast<int32_t>(roots.size()));
        for (const DescNode& n : roots) {
            w.Str(n.name);
            w.Mat(n.local);
        }
        w.I32(static_cast<int32_t>(children.size()));
        for (const DescNode& n : children) {
            w.Str(n.name);
            w.Str(n.parent);
            w.Mat(n.local);
        }
        w.Str("");
        w.Str("");
    }
    w.I32(static_cast<int32_t>(boxes.size()));
    for (const DescBox& box : boxes) writeBox(w, box, order);
    out = std::move(w.bytes);
    return true;
}

// A key statement belongs to the last track statement before it, so a key ahead of the first track
// is refused. Key times aren't compared here; aafRead refuses times that run backwards.
bool aafWriteFromText(const std::string& text, std::vector<uint8_t>& out, std::string& error) {
    struct Track {
        std::string        node;
        std::vector<float> keys;   // 10 per key
    };
    std::vector<Track> tracks;
    int lineNo = 0;
    for (const auto& words : descriptionLines(text)) {
        ++lineNo;
        if (words[0] == "track" && words.size() == 2) {
            tracks.push_back({words[1], {}});
        } else if (words[0] == "key" && (words.size() == 5 || words.size() == 11) && !tracks.empty()) {
            // A key has a time and 3 or 9 more numbers. With 3, the last six keep the values set
            // here: "key 0.5 1 2 3" is stored as 0.5 1 2 3 1 0 0 0 1 0.
            float key[10] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0};
            for (size_t i = 1; i < words.size(); ++i)
                if (!number(words[i], key[i - 1])) {
                    error = "statement " + std::to_string(lineNo) + ": bad number '" + words[i] + "'";
                    return false;
                }
            tracks.back().keys.insert(tracks.back().keys.end(), key, key + 10);
        } else {
            error = "statement " + std::to_string(lineNo) + ": unknown statement '" + words[0] + "'";
            return false;
        }
    }
    CByteWriter w;
    w.Str("AAF generated");
    w.I32(1);
    w.Str("");
    w.I32(static_cast<int32_t>(tracks.size()));
    for (const Track& t : tracks) {
        w.Str(t.node);
        w.I32(static_cast<int32_t>(t.keys.size() / 10));
        for (float v : t.keys) w.F32(v);
    }
    out = std::move(w.bytes);
    return true;
}

// Front end for both writers, with animation choosing the format. Returns 0 on success, 2 for a
// wrong argument count and 1 for the other failures, which are reported on err.
int runModelWriterTool(bool animation, int argc, char** argv, FILE* out, FILE* err) {
    const char* tool = animation ? "aafWrite" : "amfWrite";
    if (argc != 3) {
        std::fprintf(err, "usage: %s <description> <output>\n", tool);
        return 2;
    }
    std::vector<uint8_t> input;
    if (!readDiskFile(argv[1], input)) {
        std::fprintf(err, "%s: cannot read %s\n", tool, argv[1]);
        return 1;
    }
    const std::string text(input.begin(), input.end());
    std::vector<uint8_t> bytes;
    std::string error;
    const bool written = animation ? aafWriteFromText(text, bytes, error) : amfWriteFromText(text, bytes, error);
    if (!written) {
        std::fprintf(err, "%s: %s: %s\n", tool, argv[1], error.c_str());
        return 1;
    }
    // Written only when it reads back.
    bool readsBack = false;
    // Runs the full reader, which for a model includes the material lookups and buffer creation in
    // readMesh. It also catches what the text parser lets pass, such as key times in the wrong
    // order.
    if (animation) {
        CAnimation check;
        readsBack = aafRead(bytes.data(), bytes.size(), check, error);
    } else {
        CModel check;
        readsBack = amfRead(bytes.data(), bytes.size(), check, error);
    }
    if (!readsBack) {
        std::fprintf(err, "%s: %s does not read back: %s\n", tool, argv[1], error.c_str());
        return 1;
    }
    if (!writeDiskFileAtomic(argv[2], bytes)) {
        std::fprintf(err, "%s: cannot write %s\n", tool, argv[2]);
        return 1;
    }
    std::fprintf(out, "%s: %s (%zu bytes)\n", tool, argv[2], bytes.size());
    return 0;
}
