/*
 * Loads and caches models and runs their instances. A cached model is the shared template; each
 * instance copies its skeleton and makes one mesh instance per mesh, which points back to the
 * template for its buffers. Posing a node updates world matrices at once but only marks the
 * skinning dirty, and the next draw rebuilds the bone matrices. Instances with running animations
 * or timed attachments sit in one of two registries, simulated or presentation, and leave when
 * their update reports no more work. Attachments may own instances, so drawing and destruction
 * recurse through them.
 */
#include "TavoEngine/gfx/tavoModel.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/core/tavoObjectPool.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoMeshDraw.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoModelFile.h"
#include "TavoEngine/gfx/tavoShaderUniform.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/world/tavoBaseObject.h"

namespace {

// The cache: (folded name hash, model), sorted by the hash.
using CacheEntry = std::pair<uint32_t, std::unique_ptr<CModel>>;

// Entries hold the models by unique_ptr, so sorting or growing the vector moves the entries but
// not the models, and CModel pointers already given out stay good.
std::vector<CacheEntry>& modelCache() {
    static std::vector<CacheEntry> models;
    return models;
}

// Gives a handle pool access to the handle field inside its untyped members, so only
// CModelInstance pointers may be put into the pools built with it.
uint16_t* instanceHandle(void* member) {
    return &static_cast<CModelInstance*>(member)->updateHandle;
}

CHandlePool& registry() {
    static CHandlePool pool(2048, 512, instanceHandle);
    return pool;
}

// Instances whose owner is not simulated have their own registry.
CHandlePool& presentationRegistry() {
    static CHandlePool pool(2048, 512, instanceHandle);
    return pool;
}

// The answer follows the presentation flag as it is now. The flag must not change while the
// instance is registered, or a later removal would go to the wrong pool; makePresentationInstance
// takes it out first.
CHandlePool& registryOf(const CModelInstance* instance) {
    return instance->presentation ? presentationRegistry() : registry();
}

CObjectPool<MeshInstance>& meshInstancePool() {
    static CObjectPool<MeshInstance> pool("freelist.MeshInstance", 256);
    return pool;
}

CObjectPool<CSIAttachment>& attachmentPool() {
    static CObjectPool<CSIAttachment> pool("freelist.CSIAttachment", 256);
    return pool;
}

CObjectPool<CASQueueCmd>& queueCmdPool() {
    static CObjectPool<CASQueueCmd> pool("CASQueueCmd", 128);
    return pool;
}

int      g_liveInstances = 0;
// Serials start at 1 and only count up, so instances get distinct, increasing numbers in order of
// construction.
uint64_t g_nextSerial    = 1;
int      g_updateTicks   = 0;

// The length of a row's x, y and z is the scale along that axis; a row (0, 3, 4) gives 5.
float rowLength(const Matrix4& m, int row) {
    const float* r = m.m + 4 * row;
    return mSqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

// P = G x W stored transposed: row r = (P0r, P1r, P2r, P3r), row 3 = (0, 0, 0, 1).
Matrix4 transposedBone(const Matrix4& offset, const Matrix4& world) {
    // The offset is applied first, then the node's world. After the transpose the translation,
    // elements 12 to 14 of the product, lands in elements 3, 7 and 11.
    Matrix4 p;
    matMultiply(p, offset, world);
    Matrix4 out = matIdentity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out.m[4 * r + c] = p.m[4 * c + r];
    out.m[12] = out.m[13] = out.m[14] = 0.0f;
    out.m[15] = 1.0f;
    return out;
}

// worldFrom already equals local here although world is only the identity, so a comparing pass
// would take the node as done. Whoever adds a node must clear worldCurrent to force a full
// computation.
void initNode(ModelNode& node, int parent, const Matrix4& m, int index) {
    node.local     = m;
    node.rest      = m;
    node.world     = matIdentity();
    node.worldFrom = m;
    node.restScale = {rowLength(m, 0), rowLength(m, 1), rowLength(m, 2)};
    node.flags     = 0;
    node.parent    = parent;
    node.index     = index;
    node.boneScale = 1.0f;
}

// Whether two matrices hold the same bits (0 and -0 differ).
bool sameBits(const Matrix4& a, const Matrix4& b) {
#if defined(__SSE2__)
    const auto* x = reinterpret_cast<const __m128i*>(a.m);
    const auto* y = reinterpret_cast<const __m128i*>(b.m);
    const __m128i e01 = _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(x), _mm_loadu_si128(y)),
                                      _mm_cmpeq_epi32(_mm_loadu_si128(x + 1), _mm_loadu_si128(y + 1)));
    const __m128i e23 = _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(x + 2), _mm_loadu_si128(y + 2)),
                                      _mm_cmpeq_epi32(_mm_loadu_si128(x + 3), _mm_loadu_si128(y + 3)));
    // One mask bit per byte, so 0xFFFF means all 64 bytes matched. Comparing bits also makes a NaN
    // equal to itself, so it does not force a recomputation on each pass.
    return _mm_movemask_epi8(_mm_and_si128(e01, e23)) == 0xFFFF;
#else
    return std::memcmp(a.m, b.m, sizeof a.m) == 0;
#endif
}

}  // namespace

// ---------------------------------------------------------------- skeletons

CSkeleton::CSkeleton(const CSkeleton& other) : nodes(other.nodes), hashes(other.hashes) {
    // Control of a node belongs to one skeleton and is not inherited: on the copy a node must be
    // asked for again before SetNodeTransform accepts it.
    for (ModelNode& n : nodes) n.flags &= ~kNodeCodeControlled;
    UpdateWorld();
}

CSkeleton& CSkeleton::operator=(const CSkeleton& other) {
    if (this != &other) {
        nodes  = other.nodes;
        hashes = other.hashes;
        for (ModelNode& n : nodes) n.flags &= ~kNodeCodeControlled;
        // The flag may still describe the replaced nodes. Clearing it makes UpdateWorld compute
        // each new node instead of trusting the world matrices that came with the copy.
        worldCurrent = false;
        UpdateWorld();
    }
    return *this;
}

// The returned pointer goes into the node vector, so a later AddRoot or AddChild may invalidate
// it; keep the index or look the node up again. Nodes and hashes must grow together, as a position
// in one names the same node in the other.
ModelNode* CSkeleton::AddRoot(const char* name, const Matrix4& local) {
    nodes.emplace_back();
    initNode(nodes.back(), -1, local, static_cast<int>(nodes.size() - 1));
    hashes.push_back(nameHash(name));
    worldCurrent = false;
    return &nodes.back();
}

ModelNode* CSkeleton::AddChild(const char* name, const char* parentName, const Matrix4& local) {
    const ModelNode* parent = FindNodeByHash(nameHash(parentName));
    // Only the index is kept, because emplace_back below may move the nodes and leave the parent
    // pointer dangling. An unknown parent gives -1, which makes the node a root. A found parent is
    // already in the list, so its index is lower than the child's, the order the world passes rely
    // on.
    const int parentIndex   = parent != nullptr ? parent->index : -1;
    nodes.emplace_back();
    initNode(nodes.back(), parentIndex, local, static_cast<int>(nodes.size() - 1));
    hashes.push_back(nameHash(name));
    worldCurrent = false;
    return &nodes.back();
}

// A linear search over the hashes alone; with duplicate names the node added first is found.
ModelNode* CSkeleton::FindNodeByHash(uint32_t hash) {
    for (size_t i = 0; i < hashes.size(); ++i)
        if (hashes[i] == hash) return &nodes[i];
    return nullptr;
}

const ModelNode* CSkeleton::FindNodeByHash(uint32_t hash) const {
    for (size_t i = 0; i < hashes.size(); ++i)
        if (hashes[i] == hash) return &nodes[i];
    return nullptr;
}

void CSkeleton::MakeNodeWorld(ModelNode& node) {
    // The parent's world must be current before this runs, which index order guarantees in the
    // passes below. A parent index that is not lower than the node's own is ignored and the node
    // is treated as a root.
    if (node.parent >= 0 && node.parent < node.index)
        matMultiply(node.world, node.local, nodes[static_cast<size_t>(node.parent)].world);
    else
        node.world = node.local;
    node.worldFrom = node.local;
}

// Computes this one node and leaves its children as they were. Since worldFrom now matches local,
// a comparing pass would not notice that the children are stale, so worldCurrent is cleared and
// the next pass computes everything.
void CSkeleton::UpdateNodeWorld(ModelNode& node) {
    MakeNodeWorld(node);
    worldCurrent = false;
}

// Scratch space that only grows and is not cleared; it holds the marks of the previous pass, so a
// pass must write a mark before reading it.
uint8_t* CSkeleton::PassMarks() {
    if (passMarks.size() < nodes.size())
        passMarks.resize(nodes.size());
    return passMarks.data();
}

void CSkeleton::UpdateWorld() {
    if (!worldCurrent) {
        for (ModelNode& n : nodes) MakeNodeWorld(n);
        worldCurrent = true;
        return;
    }
    // Every world transform is its worldFrom times its parent's world: a
    // node whose local transform still has those bits, under a parent not
    // computed again, would come out with the bits it has. The marks tell
    // the nodes computed again; each is written before its children read it.
    const size_t count = nodes.size();
    uint8_t* marks = PassMarks();
    ModelNode* all = nodes.data();
    for (size_t i = 0; i < count; ++i) {
        ModelNode& n = all[i];
        const bool parentMade = n.parent >= 0 && n.parent < n.index && marks[n.parent] != 0;
        // Example: nodes 1 and 3 are children of 0, and 2 is a child of 1. If only the local of 1
        // changed, the marks become 0, 1, 1, 0: node 2 is made again through its parent and node 3
        // is left alone.
        const bool make = parentMade || !sameBits(n.local, n.worldFrom);
        if (make)
            MakeNodeWorld(n);
        marks[i] = make ? 1 : 0;
    }
}

void CSkeleton::UpdateWorldBelow(ModelNode& node) {
    const size_t first = static_cast<size_t>(node.index);
    // The partial pass needs a current skeleton and a node that really is the element at its own
    // index; a node of another skeleton fails the address test. In these cases the whole skeleton
    // is updated instead.
    if (!worldCurrent || first >= nodes.size() || &nodes[first] != &node) {
        UpdateWorld();
        return;
    }
    // A pose with the bits the node's world was made from changes nothing:
    // the nodes below it were made from its world and their own locals.
    if (sameBits(node.local, node.worldFrom))
        return;
    // Parents come before their children, so one pass in index order finds
    // every node below `node` (a parent index that is not lower counts as
    // a root, as in MakeNodeWorld) and computes it after its parent. The
    // marks tell the nodes below; each is written for every node after
    // `node` before its children read it.
    const size_t count = nodes.size();
    uint8_t* marks = PassMarks();
    ModelNode* all = nodes.data();
    marks[first] = 1;
    MakeNodeWorld(node);
    for (size_t i = first + 1; i < count; ++i) {
        ModelNode& n = all[i];
        // Marks before `first` are left over from an earlier pass, so the lower bound on the
        // parent index must be tested before the mark is read. It also rules out roots, whose
        // parent is -1. Changed nodes outside this branch stay untouched; their locals still
        // differ from worldFrom, so the next UpdateWorld finds them.
        const bool below = n.parent >= static_cast<int32_t>(first) && n.parent < n.index && marks[n.parent] != 0;
        if (below)
            MakeNodeWorld(n);
        marks[i] = below ? 1 : 0;
    }
}

// Null passes straight through, so the result of a failed lookup can be handed in directly. The
// flag is what SetNodeTransform checks before it accepts a pose.
ModelNode* setNodeControlled(ModelNode* node) {
    if (node != nullptr) node->flags |= kNodeCodeControlled;
    return node;
}

ModelNode* clearNodeControlled(ModelNode* node) {
    if (node != nullptr) node->flags &= ~kNodeCodeControlled;
    return node;
}

// ---------------------------------------------------------------- meshes

CMesh::CMesh() : meshTransform(matIdentity()) {}

// Mesh instances copy the group pointers of their source, so only the source mesh deletes them;
// without the test each group would be freed once per instance.
CMesh::~CMesh() {
    if (isInstance == 0)
        for (SkinWeightGroup* g : skinWeightGroups) delete g;
}

namespace {

// The material of a subset from a draw's list: the entry of its material
// index when the list is long enough, else the first.
CMaterial* listMaterial(const CMaterialList& materials, int32_t index) {
    // A null result makes drawMeshPart use the subset's own material. With two entries, index 1
    // picks the second, while index 3 or a negative index falls back to the first.
    if (materials.empty()) return nullptr;
    if (index >= 0 && static_cast<size_t>(index) < materials.size()) return materials[static_cast<size_t>(index)];
    return materials[0];
}

}  // namespace

void CMesh::Draw(const CMaterialList& materials, const Matrix4& transform, uint32_t drawFlags) {
    setMeshDrawFlags(drawFlags);
    for (size_t i = 0; i < subsets.size(); ++i)
        drawMeshPart(*this, static_cast<int>(i), listMaterial(materials, subsets[i].materialIndex), &transform, 1);
}

// Copies the small per-mesh data but shares the weight groups and draws through the source, which
// must therefore outlive this instance. The vertex buffer stays empty here, because the source's
// handle is the one used for drawing.
void MeshInstance::Init(CMesh* sourceMesh, const CSkeleton* skeleton) {
    source           = sourceMesh;
    isInstance       = 1;
    vertexBuffer     = kHandleNone;
    nodeHash         = sourceMesh->nodeHash;
    radius           = sourceMesh->radius;
    sphere           = sourceMesh->sphere;
    subsets          = sourceMesh->subsets;
    skinWeightGroups = sourceMesh->skinWeightGroups;
    meshTransform    = sourceMesh->meshTransform;
    hasTransform     = sourceMesh->hasTransform;
    boneRefCount     = sourceMesh->boneRefCount;
    std::memcpy(boneRefs, sourceMesh->boneRefs, sizeof(boneRefs));
    vertexCount      = sourceMesh->vertexCount;
    skinned          = !skinWeightGroups.empty();
    if (!skinned) {
        // One matrix per bone reference, the identity until the first UpdateBoneMatrices fills
        // them from the skeleton.
        boneMatrices.assign(boneRefCount, matIdentity());
        return;
    }
    boneMatrices.assign(skinWeightGroups.size(), matIdentity());
    if (skeleton == nullptr) return;
    // A group whose bone is not in the skeleton keeps the identity set above.
    for (size_t i = 0; i < skinWeightGroups.size(); ++i)
        if (const ModelNode* node = skeleton->FindNodeByHash(skinWeightGroups[i]->boneHash))
            boneMatrices[i] = transposedBone(skinWeightGroups[i]->offset, node->world);
}

void MeshInstance::UpdateBoneMatrices(const CSkeleton& skeleton) {
    // Bone references win over weight groups when a mesh has both. References are node indices,
    // read directly, while weight groups find their bone by hash.
    if (boneRefCount > 0) {
        if (boneMatrices.size() != boneRefCount) boneMatrices.resize(boneRefCount, matIdentity());
        for (int i = 0; i < boneRefCount; ++i) {
            const int ref = boneRefs[i];
            if (ref >= skeleton.NodeCount()) continue;   // the reader keeps references within the template
            const ModelNode& node = skeleton.nodes[static_cast<size_t>(ref)];
            Matrix4& m = boneMatrices[static_cast<size_t>(i)];
            m = node.world;
            // Scales only the 3 x 3 part; elements 12 to 14, the position, are left out, so a
            // boneScale of 2 doubles the geometry around the node without moving it. The node's
            // world is not changed, so child nodes do not inherit the scale.
            if (node.boneScale != 1.0f)
                for (int e : {0, 1, 2, 4, 5, 6, 8, 9, 10}) m.m[e] *= node.boneScale;
        }
    } else if (skinned) {
        // A group whose bone is missing keeps the matrix it had before, unlike the others, which
        // are written again on each call.
        if (boneMatrices.size() != skinWeightGroups.size()) boneMatrices.resize(skinWeightGroups.size(), matIdentity());
        for (size_t i = 0; i < skinWeightGroups.size(); ++i)
            if (const ModelNode* node = skeleton.FindNodeByHash(skinWeightGroups[i]->boneHash))
                boneMatrices[i] = transposedBone(skinWeightGroups[i]->offset, node->world);
    }
}

void MeshInstance::CopyBoneMatrices(const MeshInstance& other) {
    boneMatrices = other.boneMatrices;
}

void MeshInstance::Draw(const CMaterialList& materials, const Matrix4& transform, uint32_t drawFlags) {
    const int n = boneRefCount <= kBonePaletteSize ? boneRefCount : kBonePaletteSize;
    // Without bone references, or with fewer matrices than references, the mesh is drawn with the
    // single transform. More than 32 references are cut to the palette size.
    const bool paletted = n > 0 && boneMatrices.size() >= static_cast<size_t>(n);
    // The palette is shared by all mesh instances and overwritten by the next paletted draw, so it
    // must be filled right before the parts below use it. Each entry applies the bone first, then
    // the model transform.
    Matrix4* pal = bonePalette();
    if (paletted)
        for (int k = 0; k < n; ++k) matMultiply(pal[k], boneMatrices[static_cast<size_t>(k)], transform);
    setMeshDrawFlags(drawFlags);
    if (source == nullptr) return;
    // The material index comes from this instance's copy of the subsets while the buffers come
    // from the source, so the loop stays within both lists.
    for (size_t i = 0; i < subsets.size() && i < source->subsets.size(); ++i)
        drawMeshPart(*source, static_cast<int>(i), listMaterial(materials, subsets[i].materialIndex),
                     paletted ? pal : &transform, paletted ? n : 1);
}

// ---------------------------------------------------------------- models

const ModelNode* CModel::FindNode(uint32_t hash) const {
    return skeleton ? skeleton->FindNodeByHash(hash) : nullptr;
}

void CModel::DrawInstance(const CMaterialList& materials, const Matrix4& transform, CModelInstance* instance,
                          uint32_t drawFlags) {
    // Without a skeleton or an instance there are no nodes to follow: the template's meshes are
    // drawn directly with the transform, and no attachments are drawn.
    if (!skeleton || instance == nullptr) {
        for (const auto& mesh : meshes) mesh->Draw(materials, transform, drawFlags);
        return;
    }
    // Bone matrices are brought up to date here, at draw time, so several pose changes between two
    // draws cost one rebuild.
    instance->UpdateSkinning();
    for (MeshInstance* mi : instance->meshInstances) {
        if (mi->IsSkinned() || mi->boneRefCount > 0) {
            mi->Draw(materials, transform, drawFlags);
            continue;
        }
        // A rigid mesh follows its node.
        Matrix4 x;
        if (const ModelNode* node = instance->skeleton.FindNodeByHash(mi->nodeHash)) {
            // Matrices apply from left to right: the mesh's own placement inside the node, then
            // the node's world, then the model transform. If the node is not found, the node step
            // is left out.
            if (mi->hasTransform) {
                Matrix4 placed;
                matMultiply(placed, mi->meshTransform, node->world);
                matMultiply(x, placed, transform);
            } else {
                matMultiply(x, node->world, transform);
            }
        } else if (mi->hasTransform) {
            matMultiply(x, mi->meshTransform, transform);
        } else {
            x = transform;
        }
        mi->Draw(materials, x, drawFlags);
    }
    // Attachments are drawn after the instance's meshes.
    for (CSIAttachment* a : instance->attachments) {
        // A skipped attachment also hides everything attached to it, because its own attachments
        // are drawn only through this recursion.
        if (a->visible == 0 || a->model == nullptr) continue;
        const Matrix4 x = a->ComputeTransform(*instance, transform);
        // An attachment with draw flags of 0 takes the flags of this draw; other values replace
        // them entirely. A null instance, for a model without a skeleton, leads to the plain mesh
        // path.
        a->model->DrawInstance(a->materials, x, a->instance, a->drawFlags != 0 ? a->drawFlags : drawFlags);
        a->lastRenderedFrame = frameCounter;
    }
}

void CModel::Draw(CMaterial* material, const Matrix4& transform, CModelInstance* instance, uint32_t drawFlags) {
    // A list with one entry applies that material to each subset, whatever its index, because
    // listMaterial falls back to the first entry. A null material leaves the subsets their own.
    DrawInstance(CMaterialList{material}, transform, instance, drawFlags);
}

// Does not look in the cache first; getModel does that. If a name is loaded twice, the stable sort
// keeps the older entry in front, and getModel goes on returning it.
CModel* loadModel(const char* name) {
    if (name == nullptr || !isSafeMemberPath(name)) return nullptr;
    // "a.amf" is read from data/meshes/a.amf, while "x/a.amf" is read from data/obj/x/a.amf.
    // Either kind of slash selects the second folder.
    const bool inFolder = std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr;
    const std::string path = std::string(inFolder ? "data/obj/" : "data/meshes/") + name;
    CMemReader file;
    if (!fileOpen(path.c_str(), file, 0)) return nullptr;
    auto model  = std::make_unique<CModel>();
    std::string error;
    // A model that cannot be read is logged and dropped before it reaches the cache; a file that
    // does not open returns null without a message.
    if (!amfRead(file.Data(), file.Size(), *model, error)) {
        consoleDebugLogf("model %s refused: %s", path.c_str(), error.c_str());
        return nullptr;
    }
    model->name = name;
    // Taken before the move into the cache, after which the local unique_ptr is empty.
    CModel* result = model.get();
    std::vector<CacheEntry>& cache = modelCache();
    cache.emplace_back(nameHashNoCase(name), std::move(model));
    std::stable_sort(cache.begin(), cache.end(),
                     [](const CacheEntry& a, const CacheEntry& b) { return a.first < b.first; });
    return result;
}

CModel* getModel(const char* name) {
    if (name == nullptr || std::strlen(name) < 2) return nullptr;
    const uint32_t hash = nameHashNoCase(name);
    std::vector<CacheEntry>& cache = modelCache();
    auto it = std::lower_bound(cache.begin(), cache.end(), hash,
                               [](const CacheEntry& e, uint32_t h) { return e.first < h; });
    // Only the hash is compared, so two names with the same folded hash would share the first
    // entry.
    if (it != cache.end() && it->first == hash) return it->second.get();
    // The extension is needed only for loading; a name already cached is found without this test.
    // Failures are not remembered, so each further request for a missing model tries the file
    // again.
    if (!containsNoCase(name, ".amf")) return nullptr;
    return loadModel(name);
}

CModel* getModelByString(const std::string& name) {
    return getModel(name.c_str());
}

// Frees the models themselves. Instances and their mesh instances hold plain pointers to them, so
// none may be used afterwards.
void clearModelCache() {
    modelCache().clear();
}

void modelCacheResetForTest() {
    clearModelCache();
}

int modelCacheSize() {
    return static_cast<int>(modelCache().size());
}

// ---------------------------------------------------------------- instances

CModelInstance::CModelInstance(CModel* m, int slot, CBaseObject* ownerObject)
    : owner(ownerObject), model(m), playerSlot(slot), serial(g_nextSerial++) {
    // The skeleton must be in place before CreateMeshInstances, which reads its world matrices for
    // the first skinning pose. The assignment computes those matrices.
    if (model != nullptr && model->skeleton) skeleton = *model->skeleton;
    for (AnimChannel& c : channels) c.Reset();
    CreateMeshInstances();
    ++g_liveInstances;
}

CModelInstance::~CModelInstance() {
    // Listeners are told first, while the attachments, meshes and skeleton still exist; the
    // teardown follows.
    destroyNotifier.Fire(this);
    animEventsForget(this);
    RemoveAllAttachments();
    ReleaseMeshInstances();
    // Must happen before the object is gone, since the registry holds a plain pointer that the
    // next update would follow.
    if (IsRegistered()) registryOf(this).Remove(updateHandle, this);
    destroyNotifier.Clear();
    for (AnimChannel& c : channels) c.Reset();
    for (CASQueueCmd* c : queuedCommands) queueCmdPool().Destroy(c);
    queuedCommands.clear();
    --g_liveInstances;
}

void CModelInstance::CreateMeshInstances() {
    if (model == nullptr) return;
    for (const auto& mesh : model->meshes) {
        MeshInstance* mi = meshInstancePool().Create();
        mi->Init(mesh.get(), &skeleton);
        meshInstances.push_back(mi);
    }
}

void CModelInstance::ReleaseMeshInstances() {
    for (MeshInstance* mi : meshInstances) meshInstancePool().Destroy(mi);
    meshInstances.clear();
}

// Swaps the meshes only: the skeleton and the animation channels stay as they are, and the new
// meshes look up their nodes in the existing skeleton. A null model leaves the instance without
// meshes, and the result is true in that case too.
bool CModelInstance::SetModel(CModel* newModel) {
    model = newModel;
    const size_t meshes = model != nullptr ? model->meshes.size() : 0;
    if (meshes == meshInstances.size()) {
        for (size_t i = 0; i < meshes; ++i) {
            MeshInstance* next = meshInstancePool().Create();
            next->Init(model->meshes[i].get(), &skeleton);
            // With equal mesh counts each new mesh takes over the matrices of the one at the same
            // position, so the pose carries across the swap. If the sizes differ,
            // UpdateBoneMatrices adjusts them on its next run.
            next->CopyBoneMatrices(*meshInstances[i]);
            meshInstancePool().Destroy(meshInstances[i]);
            meshInstances[i] = next;
        }
    } else {
        ReleaseMeshInstances();
        CreateMeshInstances();
    }
    return true;
}

// Calling it again while registered does nothing, so an instance is not entered twice.
void CModelInstance::RequestUpdate() {
    if (!IsRegistered()) registryOf(this).Add(updateHandle, this);
}

void CModelInstance::UpdateSkinning() {
    if (!skinningDirty) return;
    for (MeshInstance* mi : meshInstances) mi->UpdateBoneMatrices(skeleton);
    skinningDirty = false;
}

// Returns whether the instance should stay registered. Attachment lifetimes advance first, so they
// run down even while the owner's flag holds the animation still.
bool CModelInstance::Update(float dt) {
    const bool keep = !attachments.empty() ? UpdateAttachmentLifetimes(dt) : false;
    int  exclusive = -1;
    bool animated  = false;
    for (int c = 0; c < kAnimChannels; ++c) {
        if (channels[c].animation == nullptr) continue;
        animated = true;
        // The first animated channel marked exclusive ends the search, so the lowest one wins:
        // with channels 2 and 4 both exclusive, 2 is passed on. With none, -1 is passed.
        if (channels[c].exclusive != 0) {
            exclusive = c;
            break;
        }
    }
    if (!animated) return keep;
    // The channels are not advanced, but the instance stays registered, so the animation continues
    // once the flag is cleared.
    if (owner != nullptr && (owner->flags & kOwnerNoAnimation) != 0) return true;
    return UpdateAnimation(dt, exclusive);
}

// Asks without changing anything whether there is something to advance: an animated channel or an
// attachment with time left. SetNodeTransform uses it to avoid registering instances that are only
// posed.
bool CModelInstance::HasUpdateWork() const {
    for (const AnimChannel& c : channels)
        if (c.animation != nullptr) return true;
    for (const CSIAttachment* a : attachments)
        if (a->lifespan > 0.0f) return true;
    return false;
}

bool CModelInstance::UpdateAttachmentLifetimes(float dt) {
    bool keep = false;
    for (size_t i = 0; i < attachments.size();) {
        CSIAttachment* a = attachments[i];
        if (a->lifespan > 0.0f) {
            a->lifespan -= dt;
            // Set before the expiry test, so the tick that removes the last timed attachment still
            // reports work, and the instance can leave on the next one. A lifespan of 0 or less
            // from the start means no time limit.
            keep = true;
            if (a->lifespan <= 0.0f) {
                DestroyAttachmentAt(i);
                // The erase has moved the next attachment into position i, so i must not advance.
                continue;
            }
        }
        ++i;
    }
    return keep;
}

ModelNode* CModelInstance::FindNodeByHash(uint32_t hash) {
    if (hash == 0) return nullptr;
    return skeleton.FindNodeByHash(hash);
}

// More than a lookup: the found node is marked as code-controlled, which SetNodeTransform
// requires. The pointer goes into this instance's node list. Use findModelNode to look without
// marking.
ModelNode* CModelInstance::GetControlledNode(const char* name) {
    if (name == nullptr || name[0] == '\0' || skeleton.nodes.empty()) return nullptr;
    return setNodeControlled(skeleton.FindNodeByHash(nameHash(name)));
}

ModelNode* CModelInstance::GetControlledNodeByHash(uint32_t hash) {
    if (skeleton.nodes.empty()) return nullptr;
    return setNodeControlled(skeleton.FindNodeByHash(hash));
}

void CModelInstance::SetNodeTransform(ModelNode* node, const Matrix4& local) {
    // Poses are accepted only for nodes obtained through one of the GetControlledNode calls, or
    // otherwise marked as controlled.
    if (node == nullptr || (node->flags & kNodeCodeControlled) == 0) return;
    // Rejects nodes of another skeleton, such as the template's, whose index would otherwise be
    // applied to this instance.
    if (node < skeleton.nodes.data() || node >= skeleton.nodes.data() + skeleton.nodes.size()) return;
    // Written before UpdateWorldBelow, which compares local with worldFrom to see whether anything
    // changed.
    node->local = local;
    if (!IsRegistered() && HasUpdateWork())
        RequestUpdate();
    skinningDirty = true;
    skeleton.UpdateWorldBelow(*node);
}

const ModelNode* findModelNode(const CModelInstance* instance, const char* name) {
    if (instance == nullptr || name == nullptr || instance->skeleton.nodes.empty()) return nullptr;
    return instance->skeleton.FindNodeByHash(nameHash(name));
}

// ---------------------------------------------------------------- queued commands

void CModelInstance::QueueCommand(const char* text) {
    CASQueueCmd* cmd = queueCmdPool().Create();
    if (text != nullptr) {
        // Longer text is cut to fit the fixed buffer, leaving room for the terminating zero. A
        // null text still queues an entry.
        const size_t n = std::min<size_t>(std::strlen(text), sizeof(cmd->text) - 1);
        std::memcpy(cmd->text, text, n);
        cmd->text[n] = '\0';
    }
    queuedCommands.push_back(cmd);
}

void CModelInstance::ClearQueuedCommands() {
    for (CASQueueCmd* c : queuedCommands) queueCmdPool().Destroy(c);
    queuedCommands.clear();
}

// ---------------------------------------------------------------- attachments

Matrix4 CSIAttachment::ComputeTransform(const CModelInstance& parent, const Matrix4& t) {
    // 0 means not measured yet. The mean length of the transform's first three rows is taken on
    // the first call and kept, so later changes of the parent's scale do not resize a
    // camera-facing attachment. Row lengths of 2 and a scale of 1 give a billboardScale of about
    // 2.
    if (meanParentScale == 0.0f) {
        meanParentScale = (rowLength(t, 0) + rowLength(t, 1) + rowLength(t, 2)) * 0.33333331f;
        billboardScale  = scale * meanParentScale;
    }
    const Matrix4 nodeWorld = node >= 0 && node < parent.skeleton.NodeCount()
                                  ? parent.skeleton.nodes[static_cast<size_t>(node)].world
                                  : matIdentity();
    const bool rotated = rotation.x != 0.0f || rotation.y != 0.0f || rotation.z != 0.0f;
    Matrix4 x;
    Vec3    rowScale = scale;
    if (axisMode == 0) {
        if (rotated) {
            Matrix4 r;
            // The attachment's own rotation comes first, then the node, then the parent's
            // transform, so it turns about its own origin and not the parent's.
            matMultiply(r, rotationMatrix, nodeWorld);
            matMultiply(x, r, t);
        } else {
            matMultiply(x, nodeWorld, t);
        }
    } else {
        matMultiply(x, nodeWorld, t);
        // Facing the camera: the rows become the view's camera basis, or its
        // ground basis (right flattened, up the world's) for upright facing.
        const CViewInfo& view = getView();
        const int basis = axisMode == 2 ? kGroundBasis : kCameraBasis;
        const Vec3 right = view.right[basis], forward = view.forward[basis], up = view.up[basis];
        // Row 1 is forward and row 2 is up, the axis order the attached model's own coordinates
        // must follow.
        const Vec3 rows[3] = {right, forward, up};
        // Only the 3 x 3 part is replaced; the position from the node stays in elements 12 to 14.
        for (int r = 0; r < 3; ++r) {
            x.m[4 * r + 0] = rows[r].x;
            x.m[4 * r + 1] = rows[r].y;
            x.m[4 * r + 2] = rows[r].z;
        }
        if (rotated) {
            Matrix4 y;
            matMultiply(y, rotationMatrix, x);
            x = y;
        }
        // The camera basis carries none of the parent's scale, so the scale that includes it is
        // used here.
        rowScale = billboardScale;
    }
    const float s[3] = {rowScale.x, rowScale.y, rowScale.z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) x.m[4 * r + c] *= s[r];
    // Runs after scaling, because the offset is measured along the scaled rows: an offset of 1
    // along a row of length 2 moves the attachment by 2.
    const float o[3] = {offset.x, offset.y, offset.z};
    for (int r = 0; r < 3; ++r) {
        if (o[r] == 0.0f) continue;
        for (int c = 0; c < 3; ++c) x.m[12 + c] += o[r] * x.m[4 * r + c];
    }
    return x;
}

int CModelInstance::AttachModel(const char* modelName, const CMaterialList& materials, uint32_t nodeHash,
                                const Vec3& offset, const Vec3& scale, const Vec3& rotation, float lifespan,
                                int axisMode) {
    CModel* attached = getModel(modelName);
    const ModelNode* node = skeleton.FindNodeByHash(nodeHash);
    // Checked before an attachment is taken from the pool, so a failure leaves nothing to give
    // back. Success returns the position counted from 1, which leaves 0 free for failure; removing
    // an earlier attachment shifts the later positions down.
    if (attached == nullptr || node == nullptr) return 0;
    CSIAttachment* a = attachmentPool().Create();
    a->model    = attached;
    // Only a model with a skeleton needs a pose of its own; for others the instance stays unset
    // and the meshes are drawn directly.
    if (attached->HasSkeleton()) {
        a->instance = new CModelInstance(attached, playerSlot, owner);
        a->instance->parentInstance = this;
        // An attachment follows its parent's kind, so one on a presentation instance does not
        // enter the simulated registry.
        if (presentation) makePresentationInstance(a->instance);
    }
    a->materials = materials;
    a->node      = node->index;
    a->nodeHash  = nodeHash;
    a->offset    = offset;
    a->scale     = scale;
    a->rotation  = rotation;
    a->rotationMatrix = matIdentity();
    matrixRotateEulerXZY(a->rotationMatrix, rotation.x, rotation.y, rotation.z);
    a->lifespan  = lifespan;
    a->axisMode  = axisMode;
    attachments.push_back(a);
    // Lifetimes run down only in Update, so a timed attachment needs its parent registered; one
    // without a limit does not.
    if (lifespan > 0.0f) RequestUpdate();
    return static_cast<int>(attachments.size());
}

int CModelInstance::AttachModelWithMaterial(const char* modelName, const char* materialName, uint32_t nodeHash,
                                            const Vec3& offset, const Vec3& scale, const Vec3& rotation,
                                            float lifespan, int axisMode) {
    // A null name gives a list holding one null entry, and each subset is then drawn with its own
    // material.
    CMaterial* material = materialName != nullptr ? getMaterial(materialName) : nullptr;
    return AttachModel(modelName, CMaterialList{material}, nodeHash, offset, scale, rotation, lifespan, axisMode);
}

int CModelInstance::AttachModelCmd(const char* text, const char* suffix) {
    CConsoleArgs args(text);
    if (!args.HasArgs(3)) return 0;
    std::string material = args.Arg(1);
    // A trailing '<' keeps the suffix off: with suffix "_red", "glow" becomes "glow_red", while
    // "glow<" becomes "glow".
    if (!material.empty() && material.back() == '<')
        material.pop_back();
    else if (suffix != nullptr)
        material += suffix;

    int      axisMode  = 0;
    uint32_t drawFlags = 0;
    // The option words are looked for in all tokens from 3 on, and a later axis word replaces an
    // earlier one.
    for (int i = 3; i < args.tokenCount; ++i) {
        if (args.ArgIs(i, "allAxis")) axisMode = 1;
        else if (args.ArgIs(i, "zAxis")) axisMode = 2;
        else if (args.ArgIs(i, "/fx")) drawFlags = kDrawEffectMesh;
    }
    Vec3 offset = {0.0f, 0.0f, 0.0f}, scale = {1.0f, 1.0f, 1.0f}, rotation = {0.0f, 0.0f, 0.0f};
    // Tokens 0 to 2 are model, material and node, and the numbers start at 4, so token 3 must be
    // present, as an option or a filler, before an offset can be given. Each group is read only
    // when all three of its numbers are there.
    if (args.HasArgs(7)) offset = {args.ArgFloat(4), args.ArgFloat(5), args.ArgFloat(6)};
    if (args.HasArgs(10)) scale = {args.ArgFloat(7), args.ArgFloat(8), args.ArgFloat(9)};
    if (args.HasArgs(13)) rotation = {args.ArgFloat(10), args.ArgFloat(11), args.ArgFloat(12)};

    const int index = AttachModelWithMaterial(args.Arg(0), material.c_str(), nameHash(args.Arg(2)), offset, scale,
                                              rotation, 0.0f, axisMode);
    // The result counts from 1, hence the subtraction. Flags of 0 make the attachment use its
    // parent's draw flags.
    if (index != 0) attachments[static_cast<size_t>(index - 1)]->drawFlags = drawFlags;
    return index;
}

void CModelInstance::DestroyAttachmentAt(size_t position) {
    CSIAttachment* a = attachments[position];
    // Taken out of the list first, so code that runs during the instance's destruction does not
    // meet the attachment there.
    attachments.erase(attachments.begin() + static_cast<std::ptrdiff_t>(position));
    // A shared instance belongs to someone else and is left alive; an owned one takes its own
    // attachments with it.
    if (a->sharedInstance == 0) delete a->instance;
    a->instance = nullptr;
    a->model    = nullptr;
    a->materials.clear();
    attachmentPool().Destroy(a);
}

bool CModelInstance::RemoveAttachment(int index) {
    if (index < 1 || index > static_cast<int>(attachments.size())) return false;
    DestroyAttachmentAt(static_cast<size_t>(index - 1));
    return true;
}

int CModelInstance::RemoveAttachments(const char* nodeName) {
    const uint32_t hash = nameHash(nodeName != nullptr ? nodeName : "");
    int removed = 0;
    for (size_t i = 0; i < attachments.size();) {
        // Compares the hash given when attaching, so all attachments on that node go in one call.
        // The position advances only when nothing was removed.
        if (attachments[i]->nodeHash == hash) {
            DestroyAttachmentAt(i);
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

// Takes them from the end, so no erase has to move the remaining entries.
void CModelInstance::RemoveAllAttachments() {
    while (!attachments.empty()) DestroyAttachmentAt(attachments.size() - 1);
}

// False means that the position is out of range or the attached model has no instance to animate.
// True does not say that the animation was found. The speed is set after the start, on the channel
// just used.
bool CModelInstance::PlayAttachmentAnim(int index, const char* animationName, int playMode, int channel,
                                        float speed) {
    CModelInstance* target = AttachmentInstance(index);
    if (target == nullptr) return false;
    target->PlayAnimByName(animationName, playMode, channel);
    if (AnimChannel* c = target->Channel(channel)) c->speed = speed;
    return true;
}

CModelInstance* CModelInstance::AttachmentInstance(int index) const {
    if (index < 1 || index > static_cast<int>(attachments.size())) return nullptr;
    return attachments[static_cast<size_t>(index - 1)]->instance;
}

void CModelInstance::SetAttachmentsVisible(bool visible) {
    for (CSIAttachment* a : attachments) a->visible = visible ? 1 : 0;
}

// ---------------------------------------------------------------- the per-tick update

namespace {

// Updates every instance of one registry; an instance whose update says it
// is done leaves it (the moved last entry is updated next).
void updateRegistry(CHandlePool& pool, float dt) {
    // Collecting spans the whole walk, and the flush comes only after the last instance has been
    // updated.
    animEventsBeginCollect();
    // The count is read again on each pass, because removals shrink the pool while it is walked.
    for (int i = 0; i < pool.Count();) {
        auto* instance = static_cast<CModelInstance*>(pool.At(i));
        if (instance->Update(dt)) {
            ++i;
        } else {
            pool.Remove(instance->updateHandle, instance);
        }
    }
    animEventsFlush();
}

}  // namespace

void updateModelInstances(float dt) {
    // Counts simulated updates only; updatePresentationInstances leaves the number alone.
    ++g_updateTicks;
    updateRegistry(registry(), dt);
}

int modelUpdateTicks() {
    return g_updateTicks;
}

int modelInstancesRegistered() {
    return registry().Count();
}

int modelInstancesLive() {
    return g_liveInstances;
}

// Names are compared with those given to the pools, so "freelist.MeshInstance" needs its prefix
// while "CASQueueCmd" has none. Null and unknown names give 0.
size_t modelPoolLive(const char* poolName) {
    if (poolName == nullptr) return 0;
    if (std::strcmp(poolName, meshInstancePool().Name()) == 0) return meshInstancePool().Live();
    if (std::strcmp(poolName, attachmentPool().Name()) == 0) return attachmentPool().Live();
    if (std::strcmp(poolName, queueCmdPool().Name()) == 0) return queueCmdPool().Live();
    return 0;
}

// ---------------------------------------------------------------- presentation instances

CModelInstance* createPresentationInstance(CModel* model, int playerSlot) {
    if (model == nullptr) return nullptr;
    // Made without an owner, so no owner flag can hold its animation. The caller has to delete it.
    auto* instance = new CModelInstance(model, playerSlot, nullptr);
    makePresentationInstance(instance);
    return instance;
}

void makePresentationInstance(CModelInstance* instance) {
    if (instance == nullptr) return;
    // Set before the early return, so it is turned off again even for an instance that is already
    // a presentation one.
    instance->simEvents = false;
    if (instance->presentation) return;
    const bool registered = instance->IsRegistered();
    // The removal must come before the flag changes and the new entry after it, so that the handle
    // and registryOf agree on the pool. An unregistered instance only gets the flag and enters the
    // other registry when it next requests updates.
    if (registered) registry().Remove(instance->updateHandle, instance);
    instance->presentation = true;
    if (registered) presentationRegistry().Add(instance->updateHandle, instance);
}

void updatePresentationInstances(float dt) {
    updateRegistry(presentationRegistry(), dt);
}

int presentationInstancesRegistered() {
    return presentationRegistry().Count();
}
