#include "TavoEngine/gfx/tavoModel.h"

#include <cstring>
#include <map>
#include <memory>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoShaderUniform.h"
#include "TavoEngine/util/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

std::map<uint32_t, std::unique_ptr<CModel>>& modelCache() {
    static std::map<uint32_t, std::unique_ptr<CModel>> models;
    return models;
}

std::vector<CModelInstance*>& registry() {
    static std::vector<CModelInstance*> instances;
    return instances;
}

struct DrawLog {
    bool                         recording = false;
    int                          count     = 0;
    int                          watched   = -1;
    std::vector<ModelDrawRecord> records;
};

DrawLog& drawLog() {
    static DrawLog log;
    return log;
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// word is lower case.
bool containsNoCase(const char* text, const char* word) {
    for (; *text != '\0'; ++text) {
        size_t i = 0;
        while (word[i] != '\0' && lowerAscii(text[i]) == word[i]) ++i;
        if (word[i] == '\0') return true;
    }
    return false;
}

const ModelNode* findNodeIn(const std::vector<ModelNode>& nodes, uint32_t nameHash) {
    for (const ModelNode& node : nodes)
        if (node.nameHash == nameHash) return &node;
    return nullptr;
}

// Reads the model's description file into the model.
void readModelMeta(CScriptFile& file, CModel& model) {
    while (file.NextLine()) {
        const CConsoleArgs& line = file.args;
        if (line.ArgIs(0, "radius") && line.HasArgs(2)) {
            model.radius = line.ArgFloat(1);
        } else if (line.ArgIs(0, "sphere") && line.HasArgs(5)) {
            model.boundingSphere = {line.ArgFloat(1), line.ArgFloat(2), line.ArgFloat(3), line.ArgFloat(4)};
        } else if (line.ArgIs(0, "node") && line.HasArgs(2)) {
            ModelNode node;
            node.name     = line.Arg(1);
            node.nameHash = nameHash(line.Arg(1));
            if (line.HasArgs(3) && std::strcmp(line.Arg(2), "-") != 0) {
                const ModelNode* parent = findNodeIn(model.skeleton, nameHash(line.Arg(2)));
                if (parent != nullptr) node.parent = static_cast<int>(parent - model.skeleton.data());
            }
            node.local = matTranslation({line.ArgFloat(3), line.ArgFloat(4), line.ArgFloat(5)});
            if (node.parent >= 0)
                matMultiply(node.world, node.local, model.skeleton[static_cast<size_t>(node.parent)].world);
            else
                node.world = node.local;
            model.skeleton.push_back(node);
        }
    }
    if (model.radius == 0.0f) model.radius = 3.0f;
}

}  // namespace

// ---------------------------------------------------------------- models

const ModelNode* CModel::FindNode(uint32_t hash) const {
    return findNodeIn(skeleton, hash);
}

void CModel::DrawInstance(const CMaterialList& materials, const Matrix4& transform, CModelInstance* instance,
                          uint32_t drawFlags) {
    DrawLog& log = drawLog();
    ++log.count;
    if (!log.recording) return;
    ModelDrawRecord record{this, {}, transform, instance, drawFlags, 0.0f};
    record.materials.assign(materials.begin(), materials.end());
    if (log.watched >= 0) record.watchedUniform = shaderUniformValues(static_cast<uint16_t>(log.watched))[0];
    log.records.push_back(std::move(record));
}

void CModel::Draw(CMaterial* material, const Matrix4& transform, CModelInstance* instance, uint32_t drawFlags) {
    DrawInstance(CMaterialList{material}, transform, instance, drawFlags);
}

CModel* loadModel(const char* name) {
    if (name == nullptr || !isSafeMemberPath(name)) return nullptr;
    const bool inFolder = std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr;
    const std::string path = std::string(inFolder ? "data/obj/" : "data/meshes/") + name + ".meta";
    CScriptFile file;
    if (!file.Open(path.c_str(), 0)) return nullptr;
    auto model  = std::make_unique<CModel>();
    model->name = name;
    readModelMeta(file, *model);
    CModel* result = model.get();
    modelCache()[nameHashNoCase(name)] = std::move(model);
    return result;
}

CModel* getModel(const char* name) {
    if (name == nullptr || std::strlen(name) < 2) return nullptr;
    auto it = modelCache().find(nameHashNoCase(name));
    if (it != modelCache().end()) return it->second.get();
    if (!containsNoCase(name, ".amf")) return nullptr;
    return loadModel(name);
}

CModel* getModelByString(const std::string& name) {
    return getModel(name.c_str());
}

void modelCacheResetForTest() {
    modelCache().clear();
}

// ---------------------------------------------------------------- instances

CModelInstance::CModelInstance(CModel* m, int slot, CBaseObject* ownerObject)
    : owner(ownerObject), model(m), playerSlot(slot) {
    CopySkeleton();
}

CModelInstance::~CModelInstance() {
    destroyNotifier.Fire(this);
    RemoveAllAttachments();
    if (updateHandle >= 0) {
        std::vector<CModelInstance*>& list = registry();
        const size_t slot = static_cast<size_t>(updateHandle);
        list[slot] = list.back();
        list[slot]->updateHandle = updateHandle;
        list.pop_back();
        updateHandle = -1;
    }
    destroyNotifier.Clear();
}

void CModelInstance::CopySkeleton() {
    skeleton = model != nullptr ? model->skeleton : std::vector<ModelNode>();
}

bool CModelInstance::SetModel(CModel* newModel) {
    const size_t oldSize = model != nullptr ? model->skeleton.size() : 0;
    model = newModel;
    if (model == nullptr || model->skeleton.size() != oldSize) CopySkeleton();
    return true;
}

void CModelInstance::RequestUpdate() {
    if (updateHandle >= 0) return;
    registry().push_back(this);
    updateHandle = static_cast<int>(registry().size() - 1);
}

const ModelNode* CModelInstance::FindNode(uint32_t hash) const {
    return findNodeIn(skeleton, hash);
}

int CModelInstance::AttachModel(const char* modelName, const CMaterialList& materials, uint32_t nodeHash,
                                const Vec3& offset, const Vec3& scale, const Vec3& rotation, float lifespan,
                                int axisMode) {
    CModel* attached = getModel(modelName);
    const ModelNode* node = FindNode(nodeHash);
    if (attached == nullptr || node == nullptr) return 0;
    auto* a      = new CSIAttachment;
    a->model     = attached;
    a->instance  = attached->HasSkeleton() ? new CModelInstance(attached, playerSlot, owner) : nullptr;
    a->materials = materials;
    a->node      = static_cast<int>(node - skeleton.data());
    a->nodeHash  = nodeHash;
    a->offset    = offset;
    a->scale     = scale;
    a->rotation  = rotation;
    a->lifespan  = lifespan;
    a->axisMode  = axisMode;
    attachments.push_back(a);
    if (lifespan > 0.0f) RequestUpdate();
    return static_cast<int>(attachments.size());
}

int CModelInstance::AttachModelWithMaterial(const char* modelName, const char* materialName, uint32_t nodeHash,
                                            const Vec3& offset, const Vec3& scale, const Vec3& rotation,
                                            float lifespan, int axisMode) {
    CMaterial* material = materialName != nullptr ? getMaterial(materialName) : nullptr;
    return AttachModel(modelName, CMaterialList{material}, nodeHash, offset, scale, rotation, lifespan, axisMode);
}

int CModelInstance::AttachModelCmd(const char* text, const char* suffix) {
    CConsoleArgs args(text);
    if (!args.HasArgs(3)) return 0;
    std::string material = args.Arg(1);
    if (!material.empty() && material.back() == '<')
        material.pop_back();
    else if (suffix != nullptr)
        material += suffix;

    int      axisMode  = 0;
    uint32_t drawFlags = 0;
    for (int i = 3; i < args.tokenCount; ++i) {
        if (args.ArgIs(i, "allAxis")) axisMode = 1;
        else if (args.ArgIs(i, "zAxis")) axisMode = 2;
        else if (args.ArgIs(i, "/fx")) drawFlags = kDrawEffectMesh;
    }
    Vec3 offset = {0.0f, 0.0f, 0.0f}, scale = {1.0f, 1.0f, 1.0f}, rotation = {0.0f, 0.0f, 0.0f};
    if (args.HasArgs(7)) offset = {args.ArgFloat(4), args.ArgFloat(5), args.ArgFloat(6)};
    if (args.HasArgs(10)) scale = {args.ArgFloat(7), args.ArgFloat(8), args.ArgFloat(9)};
    if (args.HasArgs(13)) rotation = {args.ArgFloat(10), args.ArgFloat(11), args.ArgFloat(12)};

    const int index = AttachModelWithMaterial(args.Arg(0), material.c_str(), nameHash(args.Arg(2)), offset, scale,
                                              rotation, 0.0f, axisMode);
    if (index != 0) attachments[static_cast<size_t>(index - 1)]->drawFlags = drawFlags;
    return index;
}

namespace {
void destroyAttachment(CSIAttachment* a) {
    delete a->instance;
    delete a;
}
}  // namespace

bool CModelInstance::RemoveAttachment(int index) {
    if (index < 1 || index > static_cast<int>(attachments.size())) return false;
    CSIAttachment* a = attachments[static_cast<size_t>(index - 1)];
    attachments.erase(attachments.begin() + (index - 1));
    destroyAttachment(a);
    return true;
}

int CModelInstance::RemoveAttachments(const char* nodeName) {
    const uint32_t hash = nameHash(nodeName != nullptr ? nodeName : "");
    int removed = 0;
    for (size_t i = 0; i < attachments.size();) {
        if (attachments[i]->nodeHash == hash) {
            CSIAttachment* a = attachments[i];
            attachments.erase(attachments.begin() + static_cast<std::ptrdiff_t>(i));
            destroyAttachment(a);
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

void CModelInstance::RemoveAllAttachments() {
    std::vector<CSIAttachment*> all;
    all.swap(attachments);
    for (CSIAttachment* a : all) destroyAttachment(a);
}

const ModelNode* findModelNode(const CModelInstance* instance, const char* name) {
    if (instance == nullptr || name == nullptr) return nullptr;
    return instance->FindNode(nameHash(name));
}

int modelInstancesRegistered() {
    return static_cast<int>(registry().size());
}

// ---------------------------------------------------------------- draw log

void modelDrawSetRecording(bool on) {
    drawLog().recording = on;
}

void modelDrawWatchUniform(uint16_t handle) {
    drawLog().watched = handle;
}

const std::vector<ModelDrawRecord>& modelDrawLog() {
    return drawLog().records;
}

int modelDrawCount() {
    return drawLog().count;
}

void modelDrawLogClear() {
    drawLog().records.clear();
    drawLog().count = 0;
}
