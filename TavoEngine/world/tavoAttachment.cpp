/*
 * Changes what a world object looks like while it lives: models hung on its skeleton, its main
 * model and its sub-models. Attachment lines go to the object's model instance, so an object
 * without one takes none. Both replacement routes look the model up by name, swap model and
 * instance together, and only then call `OnModelChanged`. The console command at the end finds the
 * target object of its line and drives the attachment, sub-model, visibility and procedure calls.
 */
#include "TavoEngine/world/tavoAttachment.h"

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoWorldObject.h"

bool modelFitsInstance(const CModel* current, const CModel* next) {
    if (current == nullptr || next == nullptr) return false;
    if (current->HasSkeleton() != next->HasSkeleton()) return false;
    // Node counts are compared for rigid models too, so two rigid models with 3 and 4 nodes do not
    // fit.
    return current->NodeCount() == next->NodeCount();
}

// ---------------------------------------------------------------- attachments

bool CWorldObject::AddAttachment(const char* line) {
    if (modelInstance == nullptr) return false;
    const int t = GetTeam();
    // A negative team gives an empty suffix. The local string keeps the characters alive for the
    // call below.
    const std::string suffix = t >= 0 ? TeamColorName(t) : std::string();
    return modelInstance->AttachModelCmd(line, suffix.c_str()) != 0;
}

void CWorldObject::AddAttachmentsFromRecord(const CRecord* record) {
    if (record == nullptr) return;
    const uint32_t key = nameHash("Attachments");
    const CBaseType* field = record->FindProperty(key);
    if (field == nullptr || field->ToString().size() <= 2) return;
    std::vector<std::string> lines;
    record->GetPropertyStrings(key, lines);
    // Results are ignored, so a line that fails does not stop the later ones.
    for (const std::string& text : lines) AddAttachment(text.c_str());
}

// Here n counts from 0, while `SetSubModel` counts parts from 1: its index 3 is part 2 here. A
// rigid part also answers null.
CModelInstance* CWorldObject::GetPartModel(int n) const {
    if (n < 0 || n >= static_cast<int>(subModels.size()))
        return nullptr;
    return subModels[static_cast<size_t>(n)].instance;
}

void CWorldObject::ClearSubModels() {
    for (WorldSubModel& part : subModels) delete part.instance;
    subModels.clear();
}

// ---------------------------------------------------------------- model replacement

bool CWorldObject::SetModel(const char* name, bool rebuild) {
    CModel* next = getModel(name);
    if (next == nullptr) return false;
    // An object with no model yet skips the fit test, which would refuse it because a null current
    // model never fits.
    if (model != nullptr && !rebuild && !modelFitsInstance(model, next)) return false;

    model     = next;
    modelName = name;
    if (rebuild) {
        // The old instance goes even when the new model is rigid; the object then has no instance
        // and `AddAttachment` answers false.
        DeleteModelInstance();
        if (next->HasSkeleton()) {
            modelInstance = new CModelInstance(next, 0, this);
            modelInstance->RequestUpdate();
        }
    } else if (modelInstance != nullptr) {
        modelInstance->SetModel(next);
    }
    OnModelChanged();
    return true;
}

bool CWorldObject::SetSubModel(int index, const char* name, const char* materialName) {
    // The extra 1 lets index 1 through when there are no sub-models. With three sub-models, index
    // 4 also passes here but is refused in the sub-model branch below.
    if (index < 0 || index > static_cast<int>(subModels.size()) + 1) return false;

    CModel* next = getModel(name);
    CMaterial* material = nullptr;
    const bool withMaterial = materialName != nullptr && materialName[0] != '\0';
    if (withMaterial) {
        std::string materialText = materialName;
        if (materialText.back() == '<')
            materialText.pop_back();
        else
            materialText += TeamColorName(GetTeam());
        material = getMaterial(materialText.c_str());
    }

    if (index >= 1 && !subModels.empty()) {
        if (index - 1 >= static_cast<int>(subModels.size())) return false;
        WorldSubModel& part = subModels[static_cast<size_t>(index - 1)];
        delete part.instance;
        // Cleared because a rigid or unknown model creates no new instance, and `ClearSubModels`
        // would otherwise delete the old one a second time.
        part.instance  = nullptr;
        part.model     = next;
        part.modelName = name != nullptr ? name : "";
        if (next != nullptr && next->HasSkeleton()) part.instance = new CModelInstance(next, 0, nullptr);
        if (withMaterial) part.materials.assign(1, material);
        OnModelChanged();
        return true;
    }

    // The main model: index 0, or index 1 on an object without sub-models
    // (then unconditionally and with an instance that has no owner).
    const bool asSubModel = index == 1;
    // Setting index 0 to the model it already has keeps the instance and sends no
    // `OnModelChanged`; a given material is still applied.
    const bool changed    = next != model;
    if (changed || asSubModel) {
        DeleteModelInstance();
        model     = next;
        modelName = name != nullptr ? name : "";
        if (next != nullptr && next->HasSkeleton()) {
            modelInstance = new CModelInstance(next, 0, asSubModel ? nullptr : this);
            modelInstance->RequestUpdate();
        }
    }
    if (withMaterial) materials.assign(1, material);
    if (changed || asSubModel) OnModelChanged();
    return true;
}

// ---------------------------------------------------------------- the "wo" command

namespace {

class CWoCommand : public CCommand {
public:
    void Execute(CConsoleArgs& args) override {
        CPhysObj* placed = context != nullptr ? context->AsPhysObj() : nullptr;
        if (placed == nullptr || !placed->IsModelObject() || !args.HasArgs(2)) return;
        // The cast relies on the `IsModelObject` test above.
        auto* object = static_cast<CWorldObject*>(placed);

        if (args.ArgIs(1, "addAttachments")) {
            object->AddAttachmentsFromRecord(object->definition);
        } else if (args.ArgIs(1, "addAttachment") && args.HasArgs(3)) {
            object->AddAttachment(args.Arg(2));
        } else if (args.ArgIs(1, "clearAttachmentsOnBone") && args.HasArgs(3)) {
            // A rigid model has no instance, hence the null test.
            if (CModelInstance* instance = object->GetModelInstance()) instance->RemoveAttachments(args.Arg(2));
        } else if (args.ArgIs(1, "clearAllSubmodels")) {
            object->ClearSubModels();
        } else if (args.ArgIs(1, "vis") && args.HasArgs(3)) {
            if (args.ArgBool(2))
                object->flags &= ~kObjHidden;
            else
                object->flags |= kObjHidden;
        } else if (args.ArgIs(1, "clearAllAttachments")) {
            if (CModelInstance* instance = object->GetModelInstance()) instance->RemoveAllAttachments();
        } else if (args.ArgIs(1, "doproc")) {
            object->RunProc(&args);
        } else if (args.ArgIs(1, "doProcChildren") && args.HasArgs(3)) {
            // A copy: a procedure may change the children.
            const std::vector<CBaseObject*> children = object->children;
            for (CBaseObject* child : children) child->DoProc(args.Arg(2));
        } else if (args.ArgIs(1, "doProcChild") && args.HasArgs(4)) {
            // Children count from 0: with two children, 0 and 1 are valid and 2 is reported as an
            // error.
            const int index = args.ArgInt(2);
            if (index >= 0 && index < static_cast<int>(object->children.size()))
                object->children[static_cast<size_t>(index)]->DoProc(args.Arg(3));
            else
                parserError(args, "doProcChild - bad index");
        }
    }
};

CWoCommand        woCommand;
// Must stay below `woCommand`: objects in one source file are constructed in order of definition,
// so the command exists before it is registered.
CConsoleRegistrar woRegistrar(woCommand, "wo",
                              "wo <sub-command> ...: attachments, sub-models, visibility and procedures "
                              "of the line's target world object");

}  // namespace
