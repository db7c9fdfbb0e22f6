// The "varnMenus" console command (varnMenus.h).

#include "game/frontend/varnMenus.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "game/frontend/preview.h"
#include "game/frontend/progression.h"
#include "game/online/netClient.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/objectFactory.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"

namespace {

CVarnMenusCommand theVarnMenusCommand;
CConsoleRegistrar varnMenusRegistrar(theVarnMenusCommand, "varnMenus",
                                     "varnMenus <sub-command> [arguments]: the preview and the menu scene");

constexpr int    kReferralMaxLevel  = 6;      // from this account level on nobody can be named
constexpr int    kAbilityChoices    = 5;
constexpr int    kAbilityFocusTries = 6;
constexpr size_t kFactionTagChars   = 6;
constexpr int    kUnitPropSlots     = 256;

// A slot number of a line as 0..255 (the prop slots a unit can carry).
int propSlot(int slot) {
    return ((slot % kUnitPropSlots) + kUnitPropSlots) % kUnitPropSlots;
}

// Node `name` of the "unitprops" object turned about Z by `degrees` from
// its rest; nothing without the object, its instance or the node.
void turnPropNode(const char* name, float degrees) {
    CPhysObj*       props    = findWorldObject("unitprops");
    CModelInstance* instance = props != nullptr ? props->GetModelInstance() : nullptr;
    if (instance == nullptr) return;
    ModelNode* node = instance->GetControlledNode(name);
    if (node == nullptr) return;
    Matrix4 local;
    matMultiply(local, matRotationZ(degrees), node->rest);
    instance->SetNodeTransform(node, local);
}

bool hasPropsObject() {
    CPhysObj* props = findWorldObject("unitprops");
    return props != nullptr && props->GetModelInstance() != nullptr;
}

}  // namespace

CVarnMenusCommand& varnMenusCommand() { return theVarnMenusCommand; }

bool scenePropsAllowed() {
    const CGameAppBase* app = getGameApp();
    return app != nullptr && app->IsInMenuMap() && !netIsConnected();
}

CUnit* scenePropOfSlot(int slot) {
    for (int owner = 0; owner < kUnitListCount; ++owner) {
        for (int i = 0, n = unitListSize(owner); i < n; ++i) {
            CUnit* unit = unitListAt(owner, i);
            if (unit != nullptr && (unit->flags & kObjDead) == 0 && unit->IsUnitPropInSlot(slot)) return unit;
        }
        for (int i = 0, n = flierListSize(owner); i < n; ++i) {
            CUnit* unit = flierListAt(owner, i);
            if (unit != nullptr && (unit->flags & kObjDead) == 0 && unit->IsUnitPropInSlot(slot)) return unit;
        }
    }
    return nullptr;
}

void CVarnMenusCommand::Execute(CConsoleArgs& args) {
    if (!args.HasArgs(2)) return;
    const int n  = args.tokenCount;
    auto      is = [&](const char* word) { return args.ArgIs(1, word); };
    PreviewState& preview = previewState();

    if (is("previewInit")) {
        if (n < 4) return;
        preview.hideCount = 0;
        previewInit(args);
    } else if (is("previewClear")) {
        previewClear();
    } else if (is("previewHide")) {
        ++preview.hideCount;
    } else if (is("previewShow")) {
        if (preview.hideCount >= 1) --preview.hideCount;
    } else if (is("initReferredBy")) {
        InitReferredBy(args.Arg(2));
    } else if (is("abilityFocus")) {
        if (n >= 3) AbilityFocus(args.ArgInt(2));
    } else if (is("editFactionTag")) {
        EditFactionTag();
    } else if (is("setPromoZone")) {
        if (n != 6) return;
        promoZone = {args.ArgFloat(2), args.ArgFloat(3), args.ArgFloat(4), args.ArgFloat(5), true};
    } else if (is("updateTeamColor")) {
        UpdateTeamColor();
    } else if (is("setUnitProp")) {
        if (n == 4) SetUnitProp(args.ArgInt(2), args.Arg(3));
    } else if (is("rotUnitProp")) {
        if (n >= 5) RotUnitProp(args.ArgInt(2), args.ArgFloat(3));
    } else if (is("setQuorvelProp")) {
        if (n == 3) SetQuorvelProp(args.Arg(2));
    } else if (is("rotQuorvelProp")) {
        if (n >= 4) RotQuorvelProp(args.ArgFloat(2));
    } else {
        args.UnknownArg(1);
    }
}

void CVarnMenusCommand::InitReferredBy(const char* name) {
    if (name != nullptr && name[0] != '\0') {
        symSet("_ReferralOk_", "0");
        symSetPeerValue("P_ReferredBy", name, std::strlen(name));
    } else if (localPlayerLevel() < kReferralMaxLevel) {
        symSet("_ReferralOk_", "1");
    } else {
        symSet("_ReferralOk_", "0");
        symSet("P_ReferredBy", "Lvl>5");
    }
    consoleQueue("quests scrollUpdate Referral");
}

void CVarnMenusCommand::AbilityFocus(int step) {
    const CPlayer* player = playerExists(netLocalPlayerIndex()) ? playerAt(netLocalPlayerIndex()) : nullptr;
    if (player == nullptr) return;
    // Wrapped in 64 bits: neither the symbol nor the step can overflow it.
    int64_t choice = symGetInt("AbilitySel");
    int64_t by     = step;
    for (int attempt = 0; attempt < kAbilityFocusTries; ++attempt) {
        choice = ((choice + by) % kAbilityChoices + kAbilityChoices) % kAbilityChoices;
        if (by == 0) by = 1;
        const int slot = static_cast<int>(choice);
        if (!player->CanLevelAbility(slot)) continue;
        symSetInt("AbilitySel", slot);
        char line[48];
        std::snprintf(line, sizeof(line), "gameui focusname AbilityLvlUp%d", slot);
        consoleQueue(line);
        return;
    }
}

void CVarnMenusCommand::EditFactionTag() {
    const char* tag = symGetPtr("FactionTag");
    char        shown[kFactionTagChars + 1] = {};
    copySkipLeadingSpaces(tag != nullptr ? tag : "", shown, sizeof(shown), kFactionTagChars);
    if (shown[0] == '\0') {
        symSet("FactionTagDisp", "");
        return;
    }
    char text[sizeof(shown) + 2];
    std::snprintf(text, sizeof(text), "[%s]", shown);
    symSet("FactionTagDisp", text);
}

void CVarnMenusCommand::UpdateTeamColor() {
    if (!scenePropsAllowed()) return;
    for (int slot = 0; slot < kPropSlots; ++slot)
        if (CUnit* prop = scenePropOfSlot(slot)) prop->SetShieldTeamColor(prop->GetTeam());
    if (!playerExists(0)) return;
    if (CVarnTitan* craft = playerAt(0)->GetActiveCraft()) craft->ApplyTeamMaterials();
}

void CVarnMenusCommand::SetUnitProp(int slot, const char* unitName) {
    if (!scenePropsAllowed()) return;
    slot = propSlot(slot);
    propRotation[slot % kPropSlots] = 0.0f;
    CUnit* old = scenePropOfSlot(slot);
    if (old == nullptr || unitName == nullptr) return;
    char propLine[32];
    std::snprintf(propLine, sizeof(propLine), ". unitProp %d", slot);
    CPhysObj* made = createWorldObject(unitName, old->worldMatrix, Vec3{1.0f, 1.0f, 1.0f},
                                       {". team 0", propLine}, 0);
    if (made != nullptr) destroyPlacedObject(old);
}

void CVarnMenusCommand::RotUnitProp(int slot, float dx) {
    if (!scenePropsAllowed() || dx == 0.0f || !hasPropsObject()) return;
    slot = propSlot(slot);
    float& rotation = propRotation[slot % kPropSlots];
    rotation += dx * kUnitPropTurnRate;
    char node[32];
    std::snprintf(node, sizeof(node), "bone_slot%d", slot);
    turnPropNode(node, rotation);
}

void CVarnMenusCommand::SetQuorvelProp(const char* craftName) {
    if (!scenePropsAllowed() || !playerExists(0) || craftName == nullptr) return;
    playerAt(0)->LoadVarnDef(craftName, true);
    craftRotation = 0.0f;
}

void CVarnMenusCommand::RotQuorvelProp(float dx) {
    if (!scenePropsAllowed() || dx == 0.0f || !hasPropsObject()) return;
    craftRotation += dx * kCraftPropTurnRate;
    turnPropNode("bone_quorvel", craftRotation);
}
