#pragma once
// Models, model instances and attachments as the simulation sees them.
//
// A model (`CModel`) is the drawable shape of a placed object: a bounding
// radius, an optional tighter bounding sphere and, for animated models, a
// skeleton of named nodes. World objects read these inside the game tick
// (culling radius, bounding spheres, node lookups), so they are plain data
// that every client reads the same way, with or without a renderer.
//
//   getModel(name)           the cached model; names shorter than 2
//                            characters give none; on a miss a name holding
//                            ".amf" (any case) is loaded, any other name
//                            gives none. The cache is keyed by the folding
//                            name hash, so a name in another case finds the
//                            same model. Models live until exit.
//   loadModel(name)          "data/obj/" + name when the name holds '/' or
//                            '\', else "data/meshes/" + name
//
// A model instance (`CModelInstance`) is the per-object state of a model
// with a skeleton: its own copy of the skeleton, the models attached to its
// nodes and its place in the update registry. A model without a skeleton has
// no instance. An attachment (`CSIAttachment`) hangs a further model (with
// its own instance when that model has a skeleton) on a node of an instance;
// the instance owns its attachments and deletes them with itself. The
// instance's `destroyNotifier` tells whatever follows the instance (particle
// emitters on its nodes) that it goes away, with the instance as argument.
//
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
// This is the model layer's stand-in until the renderer is built. A model is
// described by a small text file beside where the model file would be: the
// model path followed by ".meta" ("data/obj/props/crate.amf.meta"), read
// with the script reader:
//
//   radius 2.5                  the bounding radius (3.0 when absent or 0)
//   sphere 0 0 1 2              the tighter bounding sphere: centre, radius
//                               (none, radius -1, when absent)
//   node Root                   skeleton nodes in order: name, parent ("-"
//   node Turret Root 0 0 2      or absent: a root; a parent that is not an
//                               earlier node makes a root) and the local
//                               translation (0 when absent)
//
// Nothing is drawn: `CModel::DrawInstance` counts the draws and, while
// recording is on, keeps what each draw was given (`modelDrawLog`) so that
// tests see the materials, matrix and draw flags an object used.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoLinkSet.h"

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

struct ModelNode {
    std::string name;
    uint32_t    nameHash = 0;      // exact nameHash(name)
    int         parent   = -1;     // index of the parent node, -1 for a root
    Matrix4     local;             // relative to the parent
    Matrix4     world;             // model space: local x parent's world
};

class CModel {
public:
    std::string            name;                 // as first requested
    std::vector<ModelNode> skeleton;             // empty for rigid models
    float                  radius          = 3.0f;
    Vec4                   boundingSphere  = {0.0f, 0.0f, 0.0f, kNoSphereRadius};

    bool             HasSkeleton() const         { return !skeleton.empty(); }
    int              NodeCount() const           { return static_cast<int>(skeleton.size()); }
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
CModel*          loadModel(const char* name);          // null when the file cannot be opened
void             modelCacheResetForTest();             // frees every cached model

// A model hung on a node of an instance.
struct CSIAttachment {
    CModel*         model     = nullptr;
    CModelInstance* instance  = nullptr;               // owned; null for a rigid model
    CMaterialList   materials;
    int             node      = -1;                    // index into the parent instance's skeleton
    uint32_t        nodeHash  = 0;                     // the attachment's name
    Vec3            offset    = {0.0f, 0.0f, 0.0f};
    Vec3            scale     = {1.0f, 1.0f, 1.0f};
    Vec3            rotation  = {0.0f, 0.0f, 0.0f};    // degrees
    bool            visible   = true;
    float           lifespan  = 0.0f;                  // seconds; 0 = unlimited
    int             axisMode  = 0;                     // 0 node, 1 face the camera, 2 upright facing
    uint32_t        drawFlags = 0;                     // 0: the parent's flags
};

class CModelInstance {
public:
    CBaseObject*                owner        = nullptr;   // not owned; may be null
    CModel*                     model        = nullptr;
    std::vector<ModelNode>      skeleton;                 // this instance's copy
    int                         playerSlot   = 0;
    std::vector<CSIAttachment*> attachments;              // owned; index = position + 1
    int                         updateHandle = -1;        // position in the update registry
    CDestroyNotifier            destroyNotifier;          // fired with this instance on deletion

                     CModelInstance(CModel* model, int playerSlot, CBaseObject* owner);
                     ~CModelInstance();
                     CModelInstance(const CModelInstance&) = delete;
    CModelInstance&  operator=(const CModelInstance&) = delete;

    // Switches to another model: a skeleton of the same size keeps its
    // state, any other is copied afresh from the new model.
    bool             SetModel(CModel* newModel);
    void             RequestUpdate();                     // joins the update registry once
    bool             IsRegistered() const                 { return updateHandle >= 0; }

    const ModelNode* FindNode(uint32_t nameHash) const;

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

private:
    void             CopySkeleton();
};

// The skeleton node of an instance by the exact name hash of the name; null
// without an instance, a skeleton or such a node.
const ModelNode* findModelNode(const CModelInstance* instance, const char* name);

int              modelInstancesRegistered();        // instances in the update registry

// What the draws were given (recording is off unless a test switches it on).
struct ModelDrawRecord {
    const CModel*                 model;
    std::vector<const CMaterial*> materials;
    Matrix4                       transform;
    const CModelInstance*         instance;
    uint32_t                      drawFlags;
    float                         watchedUniform;   // first value of the watched uniform at the draw
};
void             modelDrawSetRecording(bool on);
void             modelDrawWatchUniform(uint16_t handle);   // the uniform each record notes
const std::vector<ModelDrawRecord>& modelDrawLog();
int              modelDrawCount();                  // draws since the last clear
void             modelDrawLogClear();
