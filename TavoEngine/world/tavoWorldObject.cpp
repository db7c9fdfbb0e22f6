/*
 * Builds a placed object from a database record and keeps its model, materials and sub-models
 * ready for drawing. The constructor reads the record first; when asked to apply, it then runs the
 * configuration lines, loads the model and adds the attachments, an order in which later steps use
 * what earlier ones set. Material definitions stay stored as text, so they can be resolved again
 * with a team colour suffix or after a property edit. Render turns the object's flags and flash
 * counters into draw flags, draws the body, then the shield pass, then the sub-models, and it
 * changes those counters as it goes.
 */
#include "TavoEngine/world/tavoWorldObject.h"

#include <cstdio>
#include <cstring>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/gfx/tavoShaderUniform.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoAnimScript.h"
#include "TavoEngine/world/tavoEditorLayers.h"

namespace {

// The colour suffix follows this prefix directly, with no separator.
constexpr const char* kShieldMaterialPrefix = "mat_PowerShield";

// ---------------------------------------------------------------- record fields

const CBaseType* findField(const CRecord& record, const char* key) {
    return record.FindProperty(nameHash(key));
}

// Like the other readers below, this leaves out untouched and answers false when the key is
// absent, so a default the caller set beforehand survives.
bool readText(const CRecord& record, const char* key, std::string& out) {
    const CBaseType* field = findField(record, key);
    if (field == nullptr) return false;
    out = field->ToString();
    return true;
}

bool readBool(const CRecord& record, const char* key, bool& out) {
    const CBaseType* field = findField(record, key);
    if (field == nullptr) return false;
    // A field of the matching type gives its stored value directly; a field of another type is
    // converted through its text. The readers below follow the same pattern.
    if (const auto* b = dynamic_cast<const CBoolType*>(field))
        out = b->value != 0;
    else
        out = textToBool(field->ToString().c_str());
    return true;
}

bool readFloat(const CRecord& record, const char* key, float& out) {
    const CBaseType* field = findField(record, key);
    if (field == nullptr) return false;
    if (const auto* f = dynamic_cast<const CFloatType*>(field))
        out = f->value;
    else
        out = textToFloat(field->ToString().c_str());
    return true;
}

bool readInt(const CRecord& record, const char* key, int& out) {
    const CBaseType* field = findField(record, key);
    if (field == nullptr) return false;
    if (const auto* e = dynamic_cast<const CEnumType*>(field))
        out = e->value;
    else if (const auto* i = dynamic_cast<const CIntType*>(field))
        out = i->value;
    else
        out = textToInt(field->ToString().c_str());
    return true;
}

bool readVec3(const CRecord& record, const char* key, Vec3& out) {
    const CBaseType* field = findField(record, key);
    if (field == nullptr) return false;
    if (const auto* v = dynamic_cast<const CVector3Type*>(field))
        out = v->value;
    else
        vec3FromText(out, field->ToString().c_str());
    return true;
}

bool readVec4(const CRecord& record, const char* key, Vec4& out) {
    const CBaseType* field = findField(record, key);
    if (field == nullptr) return false;
    if (const auto* v = dynamic_cast<const CVector4Type*>(field)) {
        out = v->value;
    } else {
        // A field that is not a vector goes through the colour parser, with r, g, b and a landing
        // in x, y, z and w.
        const Color c = colorFromText(field->ToString().c_str());
        out = {c.r, c.g, c.b, c.a};
    }
    return true;
}

// Every value of a repeatable text key (earlier ones first), but only when
// its current text is longer than 2 characters.
std::vector<std::string> repeatableLines(const CRecord& record, const char* key) {
    std::vector<std::string> lines;
    const CBaseType* field = findField(record, key);
    // The length test looks at the current value alone: a current text of "ab" gives an empty list
    // even if earlier values were long, while "abc" gives them all.
    if (field == nullptr || field->ToString().size() <= 2) return lines;
    record.GetPropertyStrings(nameHash(key), lines);
    return lines;
}

// ---------------------------------------------------------------- materials

// The material names of a definition: its console words, or, with
// wholeUnlessBlank, the whole text unless it holds a blank.
std::vector<std::string> materialWords(const std::string& definition, bool wholeUnlessBlank) {
    std::vector<std::string> words;
    // A definition without a blank becomes one word as it stands and never reaches the console
    // tokenizer.
    if (wholeUnlessBlank && !hasBlank(definition.c_str())) {
        words.push_back(definition);
        return words;
    }
    CConsoleArgs args(definition);
    for (int i = 0; i < args.tokenCount; ++i) words.push_back(args.Arg(i));
    return words;
}

// Each name looked up, with a trailing '<' dropped; with a suffix, every
// name that did not end in '<' gets it appended. Unknown names give null.
std::vector<CMaterial*> resolveMaterials(const std::vector<std::string>& words, const char* suffix) {
    std::vector<CMaterial*> list;
    for (std::string name : words) {
        // The '<' test comes first, so a marked name skips the suffix. With suffix "Red", the
        // words "hull" and "glass<" become "hullRed" and "glass"; with a null suffix they become
        // "hull" and "glass".
        if (!name.empty() && name.back() == '<')
            name.pop_back();
        else if (suffix != nullptr)
            name += suffix;
        // A null result is pushed too, so entry i of the list still belongs to word i.
        list.push_back(getMaterial(name.c_str()));
    }
    return list;
}

// ---------------------------------------------------------------- properties

// "OptBSphereMod": four numbers (centre offset and radius addition).
class CVec4Property : public CPropertyListener {
public:
    // Keeps the address, not a copy, so the vector must outlive this listener.
    explicit CVec4Property(Vec4* value) : value_(value) {}
    void ValueText(std::string& out) const override {
        formatToString(out, "%f %f %f %f", static_cast<double>(value_->x), static_cast<double>(value_->y),
                       static_cast<double>(value_->z), static_cast<double>(value_->w));
    }
    void ParseText(CPropertyDesc&, const char* text) override {
        const Color c = colorFromText(text);
        *value_ = {c.r, c.g, c.b, c.a};
    }

private:
    Vec4* value_;
};

// The pointer leads into the record's own string and is good only while that field lives
// unchanged. A missing key or a field that is not a string gives null, since dynamic_cast passes
// null through.
const char* recordTextPointer(const CRecord* record, const char* key) {
    if (record == nullptr) return nullptr;
    const auto* field = dynamic_cast<const CStringType*>(findField(*record, key));
    return field != nullptr ? field->value.c_str() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- lifetime

CWorldObject::CWorldObject(const CRecord* record, const Vec3& scale, const std::vector<std::string>* configLines,
                           bool apply, bool secondary)
    : CPhysObj(secondary), renderScale(scale) {
    // The pointer is kept, and RegisterProperties later takes default texts from it, so the record
    // has to outlive the object's use of its properties.
    definition = record;
    if (record != nullptr) {
        ReadRecord(*record);
    } else {
        editLayer = editorLayerIndex("");
        flags &= ~kObjTerrainMesh;
    }
    // Virtual calls made from this constructor cannot reach a derived class's overrides, because
    // the derived part does not exist yet. A class that needs its own overrides in these steps
    // must pass false and run them itself.
    if (!apply) return;
    if (configLines != nullptr) ApplyConfigLines(*configLines);
    // Loading follows the configuration lines so that it uses the names as those lines leave them,
    // and precedes the attachments because AddAttachment needs a model instance.
    LoadModel(true);
    AddAttachmentsFromRecord(record);
}

void CWorldObject::ReadRecord(const CRecord& record) {
    std::string text;
    readText(record, "EditLayer", text);
    editLayer = editorLayerIndex(text.c_str());
    flags &= ~kObjTerrainMesh;

    readText(record, "Model", modelName);
    readText(record, "Material", materialDef);
    readText(record, "Name", typeName);

    // The record's scale goes into baseRenderScale, the reference for GetRelativeScale. The scale
    // used for drawing is renderScale, which came from the constructor's argument.
    readVec3(record, "RenderScale", baseRenderScale);
    readFloat(record, "BoundingSphereMod", boundingSphereMod);
    readFloat(record, "SampleHeightOffset", sampleHeightOffset);

    int group = 1;
    readInt(record, "RenderGroup", group);
    SetRenderGroup(group);

    // One variable serves several keys, and an absent key leaves the previous key's value in it.
    // Both the reader's answer and the value must therefore be tested, or a true from one key
    // would leak into the next.
    bool on = false;
    if (readBool(record, "MeshGridTerrainObj", on) && on) {
        flags |= kObjTerrain | kObjTerrainMesh;
        // Terrain overrides the record's "EditLayer" and "RenderGroup", so this has to stay after
        // both have been read.
        editLayer = 6;
        SetRenderGroup(3);
    }
    if (readBool(record, "AlwaysVisible", on) && on) flags |= kObjAlwaysVisible;
    if (readBool(record, "NeverVisible", on) && on) flags |= kObjHidden;
    if (readBool(record, "VisibleInEditorOnly", on) && on) flags |= kObjHidden | kObjEditorOnly;

    readBool(record, "HighlightOnMouseOver", highlightOnMouseOver);
    readBool(record, "AcceptAnimScripts", acceptAnimScripts);
    readBool(record, "UseOptBSphere", useTunedSphere);
    readVec4(record, "OptBSphereMod", tunedSphereMod);
    readBool(record, "UseOptBSphere_FrozenAfterFirstGen", freezeTunedSphere);
    if (useTunedSphere) flags |= kObjTunedSphere;
    if (readBool(record, "IsDetail", on) && on) flags |= kObjDetail;

    // An absent or empty text leaves the tag at 0 instead of hashing an empty name.
    if (readText(record, "AudioImpactDefTag", text) && !text.empty()) impactSoundTag = nameHashNoCase(text.c_str());

    ReadSubModels(record);

    if (readText(record, "Particles", text) && !text.empty()) {
        // The list holds borrowed pointers. OnEmitterDestroyed must take an emitter out before it
        // goes away, or later position updates would reach a dead one.
        spawnParticleEmitters(recordEmitters, text.c_str(), nullptr, 0, nullptr);
        for (CParticleEmitter* e : recordEmitters) WatchEmitter(e);
        if (!recordEmitters.empty()) JoinAttachments();
    }

    for (std::string& line : repeatableLines(record, "DestructionCmd")) destructionCmds.push_back(std::move(line));
    // These lines are queued while the constructor is still running, before LoadModel, so they
    // must not act on the object immediately.
    for (const std::string& line : repeatableLines(record, "CreationCmds"))
        consoleQueue(line.c_str(), 0.0f, this, 0);
}

// The string reader drops empty texts before the lists are paired, so index i counts the values
// that remain: "SubMaterial" values "a", "" and "b" put "b" at index 1.
void CWorldObject::ReadSubModels(const CRecord& record) {
    std::vector<std::string> names, materialDefs;
    std::vector<Vec3>        rotations, translations;
    ReadStringListProperty(&record, nameHash("SubModel"), names);
    ReadStringListProperty(&record, nameHash("SubMaterial"), materialDefs);
    ReadVec3ListProperty(&record, nameHash("SubRotation"), rotations);
    ReadVec3ListProperty(&record, nameHash("SubTranslation"), translations);

    // Translations are left out of the bound because they are optional. Three models, three
    // materials and two rotations give two parts at most.
    for (size_t i = 0; i < names.size() && i < materialDefs.size() && i < rotations.size(); ++i) {
        CModel* subModel = getModel(names[i].c_str());
        if (subModel == nullptr) continue;
        WorldSubModel part;
        part.modelName   = names[i];
        part.materialDef = materialDefs[i];
        part.model       = subModel;
        part.materials   = resolveMaterials(materialWords(materialDefs[i], true), nullptr);
        // WorldSubModel has no destructor that frees this pointer, so moving a part or growing the
        // list does not delete the instance. Code that removes a part must delete it.
        part.instance    = subModel->HasSkeleton() ? new CModelInstance(subModel, 0, nullptr) : nullptr;
        // Only the z angle shapes the placement; x and y survive merely in part.rotation.
        part.placement   = matRotationZ(rotations[i].z);
        // Elements 12 to 14 form the fourth row, which holds the offset. A part without a
        // translation keeps the rotation matrix's own.
        if (i < translations.size()) {
            part.placement.m[12] = translations[i].x;
            part.placement.m[13] = translations[i].y;
            part.placement.m[14] = translations[i].z;
        }
        part.rotation = rotations[i];
        subModels.push_back(std::move(part));
    }
}

CWorldObject::~CWorldObject() {
    // Scripts are started on world objects only; they go with the object.
    physObjDestroyAnimScripts(*this);
    stopParticleEmitters(recordEmitters);
    model = nullptr;
    materials.clear();
    DeleteModelInstance();
    // Clearing the vector would drop these raw pointers without freeing them.
    for (WorldSubModel& part : subModels) delete part.instance;
    subModels.clear();
}

void CWorldObject::DeleteModelInstance() {
    // Whatever follows the instance's nodes (emitters) is told by its
    // destructor, and finishes or dies.
    delete modelInstance;
    // Nulling the pointer makes a repeated call harmless, which LoadModel relies on because it
    // calls this every time, even for the first load.
    modelInstance = nullptr;
}

// ---------------------------------------------------------------- model and materials

void CWorldObject::LoadModel(bool withMaterials) {
    // The old instance belongs to the previous model, so it is deleted before a new one is made,
    // and a model without a skeleton leaves the pointer null. Passing true resolves the names
    // without a suffix and so replaces team-coloured materials; passing false keeps the current
    // list. Sub-models and the shield material are not touched.
    model = getModel(modelName.c_str());
    if (withMaterials) materials = resolveMaterials(materialWords(materialDef, false), nullptr);
    DeleteModelInstance();
    if (model != nullptr && model->HasSkeleton()) modelInstance = new CModelInstance(model, 0, this);
}

void CWorldObject::BuildShieldMaterials(const char* suffix) {
    const char* s = suffix != nullptr ? suffix : "";
    // The body's definition is always tokenised, while a sub-model's definition is split only if
    // it holds a blank, just as when each was first resolved.
    materials = resolveMaterials(materialWords(materialDef, false), s);
    for (WorldSubModel& part : subModels) part.materials = resolveMaterials(materialWords(part.materialDef, true), s);
    shieldMaterial = getMaterial((std::string(kShieldMaterialPrefix) + s).c_str());
}

void CWorldObject::SetShieldTeamColor(int teamIndex) {
    // The temporary string lives until the call returns, so the pointer is valid throughout
    // BuildShieldMaterials.
    BuildShieldMaterials(TeamColorName(teamIndex).c_str());
}

std::string CWorldObject::TeamColorName(int teamIndex) {
    char name[32];
    // Team 3 asks for the symbol "TC3". Even the longest int fits the buffer.
    std::snprintf(name, sizeof(name), "TC%d", teamIndex);
    std::string colour;
    symGet(name, colour);
    return colour;
}

void CWorldObject::ApplyTeamColors(void*) {
    const int t = GetTeam();
    // Team 0 or below leaves the current materials as they are.
    if (t > 0) SetShieldTeamColor(t);
}

CMaterial* CWorldObject::GetMaterial() {
    // The result can also be null with a filled list, when the first name was unknown.
    return materials.empty() ? nullptr : materials.front();
}

// ---------------------------------------------------------------- slots

bool CWorldObject::Destroy() {
    destroyPlacedObject(this);   // kills and queues once
    return CPhysObj::Destroy();  // the placed children
}

void CWorldObject::OnEmitterDestroyed(CParticleEmitter* emitter) {
    // The index stays put after an erase because the next element slides into its place, so
    // duplicates go too: removing b from a, b, b, c leaves a, c. The emitter is only compared,
    // never dereferenced.
    for (size_t i = 0; i < recordEmitters.size();) {
        if (recordEmitters[i] == emitter)
            recordEmitters.erase(recordEmitters.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void CWorldObject::DetachEmitter(CParticleEmitter* emitter) {
    CPhysObj::DetachEmitter(emitter);
    // recordEmitters is declared in this class, so it is pruned here; an emitter that is not in
    // the list changes nothing.
    OnEmitterDestroyed(emitter);
}

void CWorldObject::GetRenderScale(Vec3* out, void*) {
    if (out != nullptr) *out = renderScale;
}

// Tells how far the object departs from its record's scale, axis by axis: a drawn scale of 3
// against a record scale of 2 gives 1.5.
void CWorldObject::GetRelativeScale(Vec3* out) {
    if (out == nullptr) return;
    *out = {renderScale.x / baseRenderScale.x, renderScale.y / baseRenderScale.y, renderScale.z / baseRenderScale.z};
}

void CWorldObject::SetRenderScale(const Vec3* scale) {
    if (scale != nullptr) renderScale = *scale;
}

void CWorldObject::UpdateAttachments(const Vec3* position, float) {
    // Runs before the null check, so sound slots are updated even when no position is given.
    UpdateSoundSlots();
    if (position == nullptr) return;
    setParticleEmittersPos(emitters, *position);
    setParticleEmittersPos(recordEmitters, *position);
}

void CWorldObject::SetEmittersActive(bool active) {
    enableParticleEmitters(emitters, active);
    enableParticleEmitters(recordEmitters, active);
}

// ---------------------------------------------------------------- bounding spheres

void CWorldObject::GetLocalBoundingSphere(Vec4* out) {
    if (out == nullptr) return;
    *out = model != nullptr ? model->boundingSphere : Vec4{0.0f, 0.0f, 0.0f, kNoSphereRadius};
}

void CWorldObject::GetWorldBoundingSphere(Vec4* out, const Matrix4* transform) {
    if (out == nullptr) return;
    // Once a frozen sphere exists the transform is ignored, so the first call's position and model
    // decide the result for later calls.
    if (freezeTunedSphere && cachedSphereValid) {
        *out = cachedWorldSphere;
        return;
    }
    Vec4 local;
    GetLocalBoundingSphere(&local);
    // The tuning is added after the transform, in world axes, whether or not useTunedSphere is
    // set; its default zeros change nothing. A local sphere at (1, 0, 0) with radius 5, moved by
    // (10, 0, 0) and tuned by (0, 0, 2, 1), ends at (11, 0, 2) with radius 6.
    const Vec3 centre = transform != nullptr ? vec3TransformPoint({local.x, local.y, local.z}, *transform)
                                             : Vec3{local.x, local.y, local.z};
    *out = {centre.x + tunedSphereMod.x, centre.y + tunedSphereMod.y, centre.z + tunedSphereMod.z,
            local.w + tunedSphereMod.w};
    if (freezeTunedSphere) {
        cachedWorldSphere = *out;
        cachedSphereValid = true;
    }
}

float CWorldObject::GetBoundingRadius() {
    // The modifier is not applied to this fallback. With a model of radius 4, scale (1, 2, 1.5)
    // and modifier 0.5, the result is 2 * 4 + 0.5 = 8.5.
    if (model == nullptr) return 3.0f;
    float largest = renderScale.x;
    if (renderScale.y > largest) largest = renderScale.y;
    if (renderScale.z > largest) largest = renderScale.z;
    return largest * model->radius + boundingSphereMod;
}

// ---------------------------------------------------------------- drawing

bool CWorldObject::Render(const Matrix4* transform) {
    // Having nothing to draw counts as success. This early return also skips the sub-models, and
    // leaves flash counters and the render mark as they were.
    if (model == nullptr || transform == nullptr) return true;

    // Each of the first three rows is multiplied by its own axis scale, so y = 2 doubles elements
    // 4 to 6. The fourth row is left alone, which keeps the object's position unscaled.
    Matrix4 scaled = *transform;
    const float axisScale[3] = {renderScale.x, renderScale.y, renderScale.z};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) scaled.m[4 * row + col] *= axisScale[row];

    // The group number is shifted down out of the object flags and up to its place in the draw
    // flags, as the two layouts have separate shifts.
    uint32_t drawFlags = ((flags & kObjRenderGroupMask) >> kObjRenderGroupShift) << kDrawRenderGroupShift;
    if ((flags & kObjTerrain) != 0) drawFlags |= flags & kObjRenderModeMask;
    if ((configFlags & kObjCfgNoShadowCast) != 0) drawFlags |= kDrawNoShadowCast;
    // The mark wins over a flash, and a marked draw does not use up a flash frame.
    if ((flags & kObjRenderMark) != 0) {
        drawFlags |= kDrawRenderMark;
    } else if (flashFrames > 0) {
        // The countdown runs per Render call, not by time, so drawing the object twice in one
        // frame spends two counts.
        --flashFrames;
        drawFlags |= (static_cast<uint32_t>(flashValue) << kDrawFlashShift) | kDrawFlash;
    }

    model->DrawInstance(materials, scaled, modelInstance, drawFlags);
    // The mark lasts for one draw. drawFlags still carries it, so the sub-models below are marked
    // as well.
    flags &= ~kObjRenderMark;

    if ((configFlags & kObjCfgPowerShield) != 0) {
        // The pulse is shared state outside this object, so it is saved here and put back after
        // the shield is drawn.
        const float saved = shieldPulse();
        const float t     = clockGameTime();
        // Cosine plus sine plus 2 stays within 0 to 4, so the pulse stays within 0.25 and 1. At t
        // = 0 it is (1 + 0 + 2) * 0.25 * 0.75 + 0.25 = 0.8125.
        const float pulse = (mCos(3.1f * t) + mSin(7.0f * t) + 2.0f) * 0.25f * 0.75f + 0.25f;
        setShieldPulse(pulse);
        // The material stays null until BuildShieldMaterials has found one, and until then no
        // shield is drawn.
        if (shieldMaterial != nullptr) model->Draw(shieldMaterial, scaled, modelInstance, drawFlags);
        setShieldPulse(saved);
    }

    // Sub-models count their own flashes, so the body's flash bit and lowest value bit are cleared
    // here. Render group, terrain mode, shadow and mark bits carry over.
    drawFlags &= ~(kDrawFlash | (1u << kDrawFlashShift));
    for (WorldSubModel& part : subModels) {
        uint32_t partFlags = drawFlags;
        if (part.flashFrames > 0) {
            // Counts down before the model check, so a part without a model still uses up its
            // flash.
            --part.flashFrames;
            partFlags |= (static_cast<uint32_t>(part.flashValue) << kDrawFlashShift) | kDrawFlash;
        }
        if (part.model == nullptr) continue;
        Matrix4 placed;
        // The placement is applied inside the object's scaled space, so offsets grow with the
        // object: a part 2 units along x sits 6 units out at an x scale of 3.
        matMultiply(placed, part.placement, scaled);
        part.model->DrawInstance(part.materials, placed, part.instance, partFlags);
    }
    return true;
}

// ---------------------------------------------------------------- properties

void CWorldObject::RegisterProperties(CPropertyTable& table, CKeywordTable& keywords) {
    CPhysObj::RegisterProperties(table, keywords);
    propertyAdd(table, keywords, kPropBool, &highlightOnMouseOver, "HighlightOnMouseOver");
    // Editing either text runs ReloadModelAndMaterials, because changing the string alone would
    // leave the old model, instance and materials in use.
    CPropertyDesc& modelDesc =
        propertyAdd(table, keywords, kPropString, &modelName, "Model",
                    new CPropertyMethodListener<CWorldObject>(this, &CWorldObject::ReloadModelAndMaterials));
    modelDesc.hint        = kPropHintModel;
    modelDesc.description = " - the model to render";
    modelDesc.defaultText = recordTextPointer(definition, "Model");
    // The property is called "MaterialDef", but its default comes from the record key "Material".
    CPropertyDesc& materialDesc =
        propertyAdd(table, keywords, kPropString, &materialDef, "MaterialDef",
                    new CPropertyMethodListener<CWorldObject>(this, &CWorldObject::ReloadModelAndMaterials));
    materialDesc.hint        = kPropHintMaterial;
    materialDesc.description = " - the material to render with";
    materialDesc.defaultText = recordTextPointer(definition, "Material");
    // No listener is needed, since Render and GetBoundingRadius read the scale afresh on each
    // call.
    propertyAdd(table, keywords, kPropVec3, &renderScale, "RenderScale");
    propertyAdd(table, keywords, kPropFloat, &boundingSphereMod, "BoundingSphereMod");
    // The listener supplies both the writing and the parsing of the four numbers for this custom
    // property.
    propertyAdd(table, keywords, kPropCustom, &tunedSphereMod, "OptBSphereMod", new CVec4Property(&tunedSphereMod));
}

// ---------------------------------------------------------------- record readers

bool CWorldObject::ReadStringListProperty(const CRecord* record, uint32_t keyHash, std::vector<std::string>& out) {
    // Values are appended and out is never cleared. The answer tells whether the key exists, so it
    // can be true with nothing added.
    if (record == nullptr || record->FindProperty(keyHash) == nullptr) return false;
    std::vector<std::string> values;
    record->GetPropertyStrings(keyHash, values);
    for (std::string& v : values)
        if (!v.empty()) out.push_back(std::move(v));
    return true;
}

bool CWorldObject::ReadVec3ListProperty(const CRecord* record, uint32_t keyHash, std::vector<Vec3>& out) {
    if (record == nullptr) return false;
    const CBaseType* field = record->FindProperty(keyHash);
    if (field == nullptr) return false;
    // A typed vector field adds its values without any filter, so a zero vector counts as an
    // entry. Only the text path below skips empty values.
    if (const auto* v = dynamic_cast<const CVector3Type*>(field)) {
        out.insert(out.end(), v->earlier.begin(), v->earlier.end());
        out.push_back(v->value);
        return true;
    }
    std::vector<std::string> values;
    record->GetPropertyStrings(keyHash, values);
    for (const std::string& text : values) {
        if (text.empty()) continue;
        Vec3 v = {0.0f, 0.0f, 0.0f};
        vec3FromText(v, text.c_str());
        out.push_back(v);
    }
    return true;
}

CAnimation* CWorldObject::ReadAnimationProperty(const CRecord* record, uint32_t keyHash) {
    if (record == nullptr) return nullptr;
    const CBaseType* field = record->FindProperty(keyHash);
    return field != nullptr ? getAnimation(field->ToString().c_str()) : nullptr;
}

void CWorldObject::ReadAnimationListProperty(const CRecord* record, uint32_t keyHash, std::vector<CAnimation*>& out) {
    if (record == nullptr) return;
    const CBaseType* field = record->FindProperty(keyHash);
    if (field == nullptr) return;
    // The text is copied because ToString's result must stay alive across the whole loop.
    const std::string text = field->ToString();
    size_t start = 0;
    // Repeated and trailing blanks yield empty names, which are skipped: "idle  run " gives "idle"
    // and "run". Only the space character separates names.
    while (start < text.size()) {
        const size_t end = text.find(' ', start);
        const std::string name = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!name.empty()) out.push_back(getAnimation(name.c_str()));
        if (end == std::string::npos) break;
        start = end + 1;
    }
}
