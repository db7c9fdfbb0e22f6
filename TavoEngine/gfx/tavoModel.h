#pragma once
// Models, skeletons, model instances and attachments.
//
// A model (`CModel`) is the drawable shape of a placed object: a list of
// meshes (`CMesh`) with their buffers and materials, an optional template
// skeleton (`CSkeleton`), a bounding radius and an optional tighter bounding
// sphere. Models are read from ".amf" files (tavoModelFile.h) on first use
// and kept until exit in one cache sorted by the folding name hash.
//
//   getModel(name)           the cached model; names shorter than 2
//                            characters give none; on a miss a name holding
//                            ".amf" (any case) is loaded, any other name
//                            gives none. A name in another case finds the
//                            same model.
//   loadModel(name)          "data/obj/" + name when the name holds '/' or
//                            '\', else "data/meshes/" + name; none when the
//                            file cannot be opened, the name is not a safe
//                            member path or the file is damaged (reported
//                            once per load, nothing is cached)
//
// Skeletons. Nodes are kept parents before children; every node has a local
// transform (relative to its parent), a model-space ("world") transform, the
// rest transform read from the file and its row lengths, flags and a bone
// scale. Node names are not kept, only their exact name hashes. Flag bit 0
// marks a node moved by code: animation leaves it alone. A copied skeleton
// (every instance holds one) drops that bit.
//
// A model instance (`CModelInstance`) is the animated per-object state of a
// model with a skeleton: the skeleton copy, ten animation channels
// (tavoAnimation.h), one `MeshInstance` per mesh, the attachments, and the
// queued animation command words. Instances that have something to animate
// sit in the update registry (a CHandlePool, 2048 entries growing by 512)
// and are advanced by `updateModelInstances` once per simulation tick, with
// the tick's step, never by drawing. The registry's order is not the same
// on every client (local-only instances join it, removals swap), so nothing
// that the simulation reads may depend on it: console lines fired by
// animation events during the walk are queued after it, ordered by their
// owner's object id (see tavoAnimation.h).
//
// Attachments (`CSIAttachment`) hang a further model (with its own instance
// when the model has a skeleton) on a node of an instance. The instance owns
// its attachments; an attachment's 1-based position is its index.
// Attachment lines (`AttachModelCmd`), tokenised as a console line:
//   model material node [option] [ox oy oz [sx sy sz [rx ry rz]]]
// The material gets the suffix (the owner's team colour name) appended,
// unless it ends in '<', which is then dropped and nothing appended. The node
// is found by the exact name hash of its name. From token 3 on, "allAxis"
// and "zAxis" (any case) choose the facing mode 1 or 2 and "/fx" sets draw
// flags 0x400000; other words are ignored. With at least 7 tokens tokens 4-6
// are the offset, with 10 tokens 7-9 the scale, with 13 tokens 10-12 the
// rotation in degrees. Fewer than 3 tokens, an unknown model or a missing
// node attach nothing (0).
//
// Drawing (`CModel::DrawInstance`): with a skeleton and an instance, the
// instance's bone matrices are brought up to date (only when its skeleton
// moved), each mesh instance draws in mesh order (skinned ones and those
// with bone references under the instance transform through the bone
// palette, rigid ones placed at their node: mesh transform x node world x
// transform), then every visible attachment draws with its own transform
// (`CSIAttachment::ComputeTransform`), instance, material list and draw
// flags (its own when non-zero, else the parent's) and is stamped with the
// frame counter. Without either each mesh draws with the transform. A
// mesh's subsets take the list entry of their material index, else the
// first entry (tavoMeshDraw.h falls back to their own material). Drawing
// reads poses and writes only presentation state: the skinning-dirty flag,
// bone matrices and frame stamps.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHandlePool.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/core/tavoLinkSet.h"

class CBaseObject;
class CMaterial;
class CModelInstance;

using CMaterialList = std::vector<CMaterial*>;

// Draw flag bits a world object sets.
enum : uint32_t {
    kDrawRenderModeMask  = 0x0000000fu,   // terrain render mode
    kDrawRenderMark      = 0x00000800u,   // the one-frame mark
    kDrawFlash           = 0x00001000u,   // flashing; the flash value from bit 13 up
    kDrawFlashShift      = 13,
    kDrawNoShadowCast    = 0x00008000u,   // the object's "nsc" configuration flag
    kDrawRenderGroupShift = 20,           // render group in bits 20-22
    kDrawEffectMesh      = 0x00400000u,   // attachments with "/fx"
};

// An owner whose flags word holds this bit keeps its instances registered
// without posing them.
constexpr uint32_t kOwnerNoAnimation = 0x00400000u;

// ---------------------------------------------------------------- skeletons

enum : uint32_t {
    kNodeCodeControlled = 0x1,   // animation does not write the node
    kNodeBlendPending   = 0x2,   // the next contribution first clears local
    kNodeBlended        = 0x4,   // local needs renormalising
};

struct ModelNode {
    Matrix4  local;                        // relative to the parent
    Matrix4  world;                        // model space: local x parent's world
    Matrix4  worldFrom;                    // the local transform `world` was last made from
    Matrix4  rest;                         // the local transform of the file
    Vec3     restScale = {1.0f, 1.0f, 1.0f};   // lengths of rest rows 0-2
    uint32_t flags     = 0;
    int32_t  parent    = -1;               // index of the parent, -1 for a root
    int32_t  index     = 0;                // own position in the skeleton
    float    boneScale = 1.0f;             // scales the 3x3 part in bone palettes
};

class CSkeleton {
public:
    std::vector<ModelNode> nodes;          // parents before children
    std::vector<uint32_t>  hashes;         // exact nameHash of each node's name

                     CSkeleton() = default;
                     CSkeleton(const CSkeleton& other);   // drops the code-controlled bit, recomputes world
    CSkeleton&       operator=(const CSkeleton& other);

    ModelNode*       AddRoot(const char* name, const Matrix4& local);
    ModelNode*       AddChild(const char* name, const char* parentName, const Matrix4& local);
    ModelNode*       FindNodeByHash(uint32_t hash);       // first match
    const ModelNode* FindNodeByHash(uint32_t hash) const;
    // Every node, in order. Where every world transform is already current
    // (WorldIsCurrent) a node is computed again only when its local
    // transform differs in any bit from its `worldFrom` or its parent was
    // computed again: the same float operations on the same inputs would
    // give the bits it has.
    void             UpdateWorld();
    // This node only; its children are left as they were, so the skeleton
    // counts as stale until the next UpdateWorld.
    void             UpdateNodeWorld(ModelNode& node);
    // After a change of `node`'s local transform: the world transforms as
    // UpdateWorld gives them, bit for bit. Where every world transform is
    // already current (WorldIsCurrent) only the node and the nodes below it
    // are computed again, since no other one depends on the change, and
    // nothing is when the node's local transform has the bits of its
    // `worldFrom`.
    void             UpdateWorldBelow(ModelNode& node);
    // Whether every node's world transform is its `worldFrom` times its
    // parent's world, bit for bit, as the passes leave it: false after a
    // node is added (or a single node is computed) until the next
    // UpdateWorld. A writer of `local` calls UpdateWorld or UpdateWorldBelow
    // for the node before anything reads a world transform; a writer of
    // `world`, `worldFrom` or `parent` calls MarkWorldStale.
    bool             WorldIsCurrent() const               { return worldCurrent; }
    void             MarkWorldStale()                     { worldCurrent = false; }
    int              NodeCount() const                    { return static_cast<int>(nodes.size()); }
    uint32_t         HashOf(const ModelNode& node) const  { return hashes[static_cast<size_t>(node.index)]; }

private:
    void             MakeNodeWorld(ModelNode& node);      // world and worldFrom of one node
    uint8_t*         PassMarks();                         // one mark per node, for a pass

    bool             worldCurrent = false;
    std::vector<uint8_t> passMarks;                       // the passes' per-node marks, kept for reuse
};

// ---------------------------------------------------------------- meshes

struct MeshSubset {
    CMaterial* material      = nullptr;
    int32_t    materialIndex = 0;
    uint16_t   indexBuffer   = 0xFFFF;
    uint32_t   indexCount    = 0;
};

struct SkinWeightGroup {
    uint32_t             boneHash = 0;
    std::vector<int16_t> vertices;
    std::vector<int32_t> values;
    Matrix4              offset;
};

constexpr int kMaxBoneRefs = 32;

class CMesh {
public:
    uint16_t                      vertexBuffer = 0xFFFF;
    uint8_t                       isInstance   = 0;
    uint32_t                      nodeHash     = 0;       // "MESHFRAME"
    float                         radius       = 1.0f;
    Vec4                          sphere       = {0.0f, 0.0f, 0.0f, kNoSphereRadius};
    std::vector<MeshSubset>       subsets;
    std::vector<SkinWeightGroup*> skinWeightGroups;       // owned unless isInstance
    Matrix4                       meshTransform;
    bool                          hasTransform = false;
    uint8_t                       boneRefCount = 0;
    uint8_t                       boneRefs[kMaxBoneRefs] = {};
    uint32_t                      vertexCount  = 0;

                            CMesh();
    virtual                 ~CMesh();
                            CMesh(const CMesh&) = delete;
    CMesh&                  operator=(const CMesh&) = delete;
    virtual void            Draw(const CMaterialList& materials, const Matrix4& transform, uint32_t drawFlags);
    virtual bool            IsSkinned() const             { return false; }
    virtual bool            IsRigid() const               { return true; }
    virtual int             GetBoneMatrixCount() const    { return 0; }
    virtual const Matrix4*  GetBoneMatrices() const       { return nullptr; }
    int                     GetSkinWeightGroupCount() const { return static_cast<int>(skinWeightGroups.size()); }
};

class MeshInstance : public CMesh {
public:
    CMesh*               source  = nullptr;
    std::vector<Matrix4> boneMatrices;
    bool                 skinned = false;

    void                    Init(CMesh* sourceMesh, const CSkeleton* skeleton);
    void                    UpdateBoneMatrices(const CSkeleton& skeleton);
    void                    CopyBoneMatrices(const MeshInstance& other);
    void                    Draw(const CMaterialList& materials, const Matrix4& transform, uint32_t drawFlags) override;
    bool                    IsSkinned() const override    { return skinned; }
    bool                    IsRigid() const override      { return !skinned; }
    int                     GetBoneMatrixCount() const override { return static_cast<int>(boneMatrices.size()); }
    const Matrix4*          GetBoneMatrices() const override {
        return boneMatrices.empty() ? nullptr : boneMatrices.data();
    }
};

// ---------------------------------------------------------------- models

class CModel {
public:
    std::string                         name;                 // as first requested
    std::vector<std::unique_ptr<CMesh>> meshes;
    std::unique_ptr<CSkeleton>          skeleton;             // none for rigid models
    float                               radius         = 3.0f;
    Vec4                                boundingSphere = {0.0f, 0.0f, 0.0f, kNoSphereRadius};

    bool             HasSkeleton() const         { return skeleton != nullptr; }
    int              NodeCount() const           { return skeleton ? skeleton->NodeCount() : 0; }
    const ModelNode* FindNode(uint32_t nameHash) const;   // first node with the exact hash

    // Queues the model for drawing with a material list (entries may be
    // null: each part then uses its own material), a transform, the
    // instance or null and the draw flags. `Draw` is the one-material form.
    void             DrawInstance(const CMaterialList& materials, const Matrix4& transform,
                                  CModelInstance* instance, uint32_t drawFlags);
    void             Draw(CMaterial* material, const Matrix4& transform, CModelInstance* instance,
                          uint32_t drawFlags);
};

CModel*          getModel(const char* name);
CModel*          getModelByString(const std::string& name);
CModel*          loadModel(const char* name);
// Every cached model freed (at shutdown: their meshes hold materials and
// buffers of the render layer); the next `getModel` loads it again.
void             clearModelCache();
void             modelCacheResetForTest();             // frees every cached model
int              modelCacheSize();

// ---------------------------------------------------------------- attachments

struct CSIAttachment {
    CModel*         model          = nullptr;
    CModelInstance* instance       = nullptr;          // owned unless sharedInstance; null for a rigid model
    CMaterialList   materials;
    int             node           = -1;               // index into the parent instance's skeleton
    uint32_t        nodeHash       = 0;                // the attachment's name
    Vec3            offset         = {0.0f, 0.0f, 0.0f};
    Vec3            scale          = {1.0f, 1.0f, 1.0f};
    Vec3            rotation       = {0.0f, 0.0f, 0.0f};    // degrees about X, Z, Y
    int32_t         visible        = 1;
    float           lifespan       = 0.0f;             // seconds; 0 = unlimited
    int32_t         axisMode       = 0;                // 0 node, 1 face the camera, 2 upright facing
    float           meanParentScale = 0.0f;            // 0 until first computed
    Vec3            billboardScale = {1.0f, 1.0f, 1.0f};
    Matrix4         rotationMatrix;
    uint32_t        drawFlags      = 0;                // 0: the parent's flags
    uint8_t         sharedInstance = 0;
    uint32_t        lastRenderedFrame = 0;

    // The attachment's transform under the parent instance's transform.
    Matrix4         ComputeTransform(const CModelInstance& parent, const Matrix4& parentTransform);
};

// ---------------------------------------------------------------- instances

// One queued animation command word (at most 59 characters).
struct CASQueueCmd {
    char text[60] = {};
};

constexpr int kAnimChannels        = 10;
constexpr int kMaxQueuedCommands   = 32;

class CModelInstance {
public:
    CBaseObject*                owner          = nullptr;   // not owned; may be null
    CModel*                     model          = nullptr;
    CSkeleton                   skeleton;                   // this instance's copy
    AnimChannel                 channels[kAnimChannels];
    std::vector<MeshInstance*>  meshInstances;              // from "freelist.MeshInstance"
    int32_t                     playerSlot     = 0;
    std::vector<CSIAttachment*> attachments;                // owned; index = position + 1
    std::vector<CASQueueCmd*>   queuedCommands;             // from "CASQueueCmd"
    uint16_t                    updateHandle   = kHandleNone;   // position in the update registry
    CDestroyNotifier            destroyNotifier;            // fired with this instance on deletion
    bool                        skinningDirty  = true;
    bool                        visEvents      = true;
    bool                        simEvents      = true;
    CModelInstance*             parentInstance = nullptr;   // the instance an attachment hangs on
    uint64_t                    serial         = 0;         // creation order

                     CModelInstance(CModel* model, int playerSlot, CBaseObject* owner);
                     ~CModelInstance();
                     CModelInstance(const CModelInstance&) = delete;
    CModelInstance&  operator=(const CModelInstance&) = delete;

    // Switches to another model; the skeleton copy is kept.
    bool             SetModel(CModel* newModel);
    void             RequestUpdate();                     // joins the update registry once
    bool             IsRegistered() const                 { return updateHandle != kHandleNone; }
    bool             Update(float dt);                    // false: leave the registry
    bool             UpdateAnimation(float dt, int exclusive);
    void             UpdateSkinning();

    // Node lookups.
    const ModelNode* FindNode(uint32_t nameHash) const    { return skeleton.FindNodeByHash(nameHash); }
    ModelNode*       FindNodeByHash(uint32_t nameHash);   // none for hash 0
    ModelNode*       GetControlledNode(const char* name); // marks the node code-controlled
    ModelNode*       GetControlledNodeByHash(uint32_t nameHash);
    // Controlled nodes only. The world transforms are made at once; the
    // instance joins the update registry only when its update has work (a
    // channel playing, an attachment with a lifespan), since the update of
    // any other instance only lets it go again.
    void             SetNodeTransform(ModelNode* node, const Matrix4& local);

    // Channels (tavoAnimation.cpp). Channel numbers outside 0..9 do nothing.
    void             PlayAnim(CAnimation* animation, int playMode, int channel);
    void             PlayAnimByName(const char* name, int playMode, int channel);
    void             PlayAnimStr(const std::string& name, int playMode, int channel);
    void             PlayAnimRef(CAnimation* const& animation, int playMode, int channel);
    void             StopChannel(int channel);
    CAnimation*      GetChannelAnim(int channel) const;
    // `AnimChannel::IsFinished` of the channel (true outside 0..9: nothing
    // plays there).
    bool             IsChannelFinished(int channel) const;
    std::string      GetChannelAnimName(int channel) const;
    AnimChannel*     Channel(int channel);                // null outside 0..9

    // Queued command words.
    void             QueueCommand(const char* text);
    void             ClearQueuedCommands();

    // Attachments. The attach operations answer the new attachment's index
    // (1-based), 0 when nothing was attached.
    int              AttachModel(const char* modelName, const CMaterialList& materials, uint32_t nodeHash,
                                 const Vec3& offset, const Vec3& scale, const Vec3& rotation,
                                 float lifespan, int axisMode);
    int              AttachModelWithMaterial(const char* modelName, const char* materialName,
                                             uint32_t nodeHash, const Vec3& offset, const Vec3& scale,
                                             const Vec3& rotation, float lifespan, int axisMode);
    int              AttachModelCmd(const char* text, const char* suffix);
    bool             RemoveAttachment(int index);
    int              RemoveAttachments(const char* nodeName);   // how many were removed
    void             RemoveAllAttachments();
    bool             PlayAttachmentAnim(int index, const char* animationName, int playMode, int channel,
                                        float speed);
    CModelInstance*  AttachmentInstance(int index) const;       // null without one
    void             SetAttachmentsVisible(bool visible);

private:
    // Whether Update has work: a channel playing or an attachment with a
    // lifespan (else Update tells the instance to leave the registry).
    bool             HasUpdateWork() const;
    // Each channel's node-to-track map (UpdateAnimation).
    CNodeTrackMap    trackMaps[kAnimChannels];

    void             CreateMeshInstances();
    void             ReleaseMeshInstances();
    bool             UpdateAttachmentLifetimes(float dt);
    void             DestroyAttachmentAt(size_t position);

    // Presentation instances.
public:
    bool             presentation   = false;     // updated by the presentation registry
};

// Free forms of the lookups.
const ModelNode* findModelNode(const CModelInstance* instance, const char* name);
ModelNode*       setNodeControlled(ModelNode* node);
ModelNode*       clearNodeControlled(ModelNode* node);

// The per-tick step: every registered instance is updated with the tick's
// step (nothing when the application's time scale is 0); console lines of
// animation events are queued after the walk in a client-independent order.
void             updateModelInstances(float dt);
int              modelInstancesRegistered();          // instances in the update registry
int              modelUpdateTicks();                  // updateModelInstances calls so far
int              modelInstancesLive();                // instances alive
size_t           modelPoolLive(const char* poolName); // records in use of a named pool

// ---------------------------------------------------------------- presentation instances
//
// An instance whose owner is not a simulated object (a prop, a 3-D menu
// element, a preview) is a presentation instance: it joins a second update
// registry of the same kind, which `updatePresentationInstances` walks once
// per tick right after `updateModelInstances`, with the tick's step. Its
// simulation events are off, so nothing it plays reaches the match. Kept
// apart, such instances never reorder the simulation's registry (a removal
// swaps the last entry in) nor the order of its queued commands, and they
// advance the same with or without a renderer. The attachments a
// presentation instance makes are presentation instances too.
//
//   createPresentationInstance(model, slot)   a new instance marked so;
//                            null for a null model
//   makePresentationInstance(instance)   marks an instance (simulation
//                            events off); one already in the simulation's
//                            registry moves to the other
CModelInstance*  createPresentationInstance(CModel* model, int playerSlot);
void             makePresentationInstance(CModelInstance* instance);
void             updatePresentationInstances(float dt);
int              presentationInstancesRegistered();
