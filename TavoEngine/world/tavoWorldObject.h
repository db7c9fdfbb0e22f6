#pragma once
// World objects: placed objects built from "WorldObject" records.
//
// `CWorldObject` is the placed object (tavoPhysObj.h) that a record of the
// game-data record database describes: a model with its materials, optional
// sub-models at fixed offsets, a render scale, bounding-sphere tuning,
// team-coloured materials, particle emitters named by the record and console
// lines to run at creation. Plain level objects are world objects; the
// fortresses, outposts, pads, scenery, projectiles and units derive from it.
// Models, materials, instances and drawing belong to the graphics layer
// (gfx/tavoModel.h, gfx/tavoMaterial.h); this class decides what it asks of
// them and when.
//
// Construction reads the record's keys by name hash; a key the record lacks
// leaves the value set before it. Keys given several times in a record
// ("SubModel", "DestructionCmd", "CreationCmds", "Attachments") are read as
// all their values in order, the earlier ones kept by the record first.
// "DestructionCmd" and "CreationCmds" count only when their current text is
// longer than 2 characters; then every value counts. Creation commands are
// queued with this object as their target and run at the end of the tick.
// With `apply` the configuration lines are applied, the model is loaded and
// the record's attachments are added; the game classes pass false and do
// these steps themselves.
//
// Sub-models: the i-th "SubModel", "SubMaterial" and "SubRotation" (and,
// when given, "SubTranslation") make one part, for i below the shortest of
// the first three lists; a part whose model does not exist is skipped and the
// later parts move up. A part is placed by its rotation about z and its
// translation, relative to the object.
//
// Materials: a material definition holds one or several names (console
// words). Loading the model resolves them as written, a trailing '<'
// dropped. Team colours (`BuildShieldMaterials`) resolve each name with the
// team's colour name appended, except names ending in '<', which lose the
// '<' and stay as they are; the power-shield material is "mat_PowerShield"
// followed by the colour name. Unknown names give null entries, which the
// graphics layer draws with its default.
//
// Drawing (`Render`): the model with the material list and the render matrix
// scaled axis by axis, draw flags from the render group (bits 20-22), the
// terrain render mode (bits 0-3), "nsc" (0x8000), the one-frame mark (0x800)
// or the flash countdown ((value << 13) | 0x1000); the power-shield pass
// when configuration flag 1 is set; then each sub-model with its placement.
//
// Bounding spheres: the local sphere is the model's; the world sphere moves
// its centre by the matrix and adds the tuning (the radius is not scaled); a
// frozen tuned sphere is computed once and kept. The bounding radius is 3
// without a model, else the largest render-scale axis times the model's
// radius plus the modifier.
//
// Ownership: the object owns its model instance and the sub-models'
// instances; models and materials belong to their caches. The particle
// system owns the record's emitters; the object stops them with itself.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoPhysObj.h"

class CAnimation;
class CModel;
class CRecord;

// One sub-model of a world object.
struct WorldSubModel {
    std::string             modelName;
    std::string             materialDef;
    CModel*                 model       = nullptr;
    std::vector<CMaterial*> materials;
    CModelInstance*         instance    = nullptr;   // owned; no owner object, not registered
    Matrix4                 placement;               // relative to the object
    uint8_t                 flashFrames = 0;
    uint8_t                 flashValue  = 0;
    Vec3                    rotation    = {0.0f, 0.0f, 0.0f};   // the record's value, degrees
};

class CWorldObject : public CPhysObj {
public:
    // Fields, in order (after the placed object's).
    std::vector<CParticleEmitter*> recordEmitters;           // from "Particles"; stopped with the object
    std::string             modelName;
    CModel*                 model             = nullptr;
    CModelInstance*         modelInstance     = nullptr;   // owned; null for a model without skeleton
    std::string             materialDef;
    std::vector<CMaterial*> materials;
    CMaterial*              shieldMaterial    = nullptr;
    std::string             typeName;                    // the record's "Name"
    Vec3                    renderScale       = {1.0f, 1.0f, 1.0f};
    Vec3                    baseRenderScale   = {1.0f, 1.0f, 1.0f};   // the record's "RenderScale"
    float                   boundingSphereMod = 0.0f;
    bool                    highlightOnMouseOver = true;
    uint32_t                impactSoundTag    = 0;
    float                   sampleHeightOffset = 0.0f;
    std::vector<WorldSubModel> subModels;
    std::vector<std::string>   destructionCmds;          // kept for the game classes
    bool                    useTunedSphere    = false;
    bool                    freezeTunedSphere = false;
    bool                    cachedSphereValid = false;
    Vec4                    cachedWorldSphere = {0.0f, 0.0f, 0.0f, kNoSphereRadius};
    Vec4                    tunedSphereMod    = {0.0f, 0.0f, 0.0f, 0.0f};   // centre offset, radius addition

    // record may be null (every key then keeps its default); configLines
    // may be null (none).
                          CWorldObject(const CRecord* record, const Vec3& renderScale,
                                       const std::vector<std::string>* configLines, bool apply, bool secondary);
                          ~CWorldObject() override;

    // Slots overridden.
    const char*           GetTypeName() const override               { return typeName.c_str(); }   //  4
    void                  RegisterProperties(CPropertyTable& table, CKeywordTable& keywords) override;   //  7
    bool                  Destroy() override;                                                     //  9
    void                  OnEmitterDestroyed(CParticleEmitter* emitter) override;                 // 10
    uint32_t              GetImpactSoundTag() override               { return impactSoundTag; }   // 15
    float                 GetSampleHeightOffset() override           { return sampleHeightOffset; }   // 18
    bool                  IsModelObject() override                   { return true; }            // 22
    bool                  Render(const Matrix4* transform) override;                              // 26
    void                  DetachEmitter(CParticleEmitter* emitter) override;                      // 29
    void                  GetWorldBoundingSphere(Vec4* out, const Matrix4* transform) override;   // 30
    void                  GetLocalBoundingSphere(Vec4* out) override;                             // 31
    float                 GetBoundingRadius() override;                                           // 32
    void                  GetRenderScale(Vec3* out, void* ignored = nullptr) override;            // 36
    void                  GetRelativeScale(Vec3* out) override;                                   // 37
    void                  SetRenderScale(const Vec3* scale) override;                             // 38
    void                  UpdateAttachments(const Vec3* position, float dt) override;             // 39
    void                  ApplyTeamColors(void* ignored) override;                                // 42
    bool                  SetSubModel(int index, const char* modelName, const char* materialName) override;   // 55
    bool                  SetModel(const char* modelName, bool rebuild) override;                 // 56
    void                  SetEmittersActive(bool active) override;                                // 57
    CModelInstance*       GetModelInstance() override                { return modelInstance; }   // 58
    CMaterial*            GetMaterial() override;                                                 // 59
    // Slot 62: a procedure run by "wo doproc"; no class of the program has one.
    virtual bool          RunProc(CConsoleArgs* /*args*/)            { return false; }           // 62

    // Model and materials.
    void                  LoadModel(bool withMaterials);
    void                  BuildShieldMaterials(const char* suffix);
    void                  SetShieldTeamColor(int team);
    // The game's colour name of a team (the symbol "TC<team>"), used as a
    // material suffix; "" when the team has none.
    static std::string    TeamColorName(int team);

    // Attachments and sub-models (tavoAttachment.cpp).
    bool                  AddAttachment(const char* line);        // false without a model instance
    void                  AddAttachmentsFromRecord(const CRecord* record);
    void                  ClearSubModels();
    // The model instance of sub-model n; null past the end of the list.
    CModelInstance*       GetPartModel(int n) const;

    // Configuration lines (tavoObjectCommands.cpp): each line tokenised and
    // offered to `ApplyConfigCommand`, in order; unknown lines are ignored.
    void                  ApplyConfigLines(const std::vector<std::string>& lines);


    // Record readers for the game classes. The list readers answer false
    // when the record lacks the key; otherwise they append every earlier
    // value, then the current one, skipping empty texts.
    static bool           ReadStringListProperty(const CRecord* record, uint32_t keyHash,
                                                 std::vector<std::string>& out);
    static bool           ReadVec3ListProperty(const CRecord* record, uint32_t keyHash, std::vector<Vec3>& out);
    static CAnimation*    ReadAnimationProperty(const CRecord* record, uint32_t keyHash);   // null when absent
    // The key's text split at blanks, each name looked up and appended
    // (null entries included).
    static void           ReadAnimationListProperty(const CRecord* record, uint32_t keyHash,
                                                    std::vector<CAnimation*>& out);

private:
    void                  ReadRecord(const CRecord& record);
    void                  ReadSubModels(const CRecord& record);
    void                  ReloadModelAndMaterials()             { LoadModel(true); }
    void                  DeleteModelInstance();
};
