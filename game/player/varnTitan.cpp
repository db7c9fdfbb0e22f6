/*
 * Builds, rebuilds and tears down a craft from its owner's definition, keeps the shared list of
 * live crafts, and answers questions about its carry, fuel and ability state. The constructor runs
 * SetUp and then lists the craft; Rebuild runs ReleaseVisuals and SetUp again on the same object.
 * SetUp creates the model instances first, because the nodes, trails, part emitters and spinners
 * bound after them are looked up on those instances. ReleaseVisuals undoes this in reverse:
 * emitters stop, instances are deleted, then the pointers into them are cleared. The pairing
 * methods decide which craft of a pair shows effects and which one collects named events.
 */
#include "game/player/varnTitan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "game/player/craftAbilities.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"

namespace {

constexpr float kNoSupport       = -500.0f;
constexpr const char* kSupportGroup = "varnSupportSeg";

struct SCraftListState {
    // Plain pointers without ownership: the constructor appends a craft and the destructor takes
    // it out, so an entry is valid as long as it is listed.
    std::vector<CVarnTitan*> crafts;
    int                      secondCrafts = 0;
};

SCraftListState& craftState() {
    // A function-local static is built on first use, so the list exists no matter which static
    // object of the program asks for it first.
    static SCraftListState s;
    return s;
}

// Splits a line into blank-separated words.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // Trailing blanks leave start at the end of the line with nothing after it; without this
        // test they would add an empty word and upset the word counts the callers check. "Fan  90
        // " gives exactly two words.
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// A model that exists and has meshes.
bool hasMeshes(const CModel* model) {
    return model != nullptr && !model->meshes.empty();
}

ModelNode* controlledNode(CModelInstance* instance, uint32_t hash) {
    // A hash of 0 means the definition names no bone. Testing it here lets SetUp pass every bone
    // entry through unchecked and get null for the unset ones.
    return instance != nullptr && hash != 0 ? instance->GetControlledNodeByHash(hash) : nullptr;
}

ModelNode* plainNode(CModelInstance* instance, uint32_t hash) {
    return instance != nullptr && hash != 0 ? instance->FindNodeByHash(hash) : nullptr;
}

void playAtSpeed(CModelInstance* instance, CAnimation* animation, float speed, int channel) {
    if (instance == nullptr || animation == nullptr)
        return;
    instance->PlayAnim(animation, kPlayStopAndHold, channel);
    // The speed belongs to the channel, not to the animation, so it is set once PlayAnim has
    // started the channel. Two channels can run the same animation at different speeds.
    if (AnimChannel* c = instance->Channel(channel))
        c->speed = speed;
}

// Takes the pointer by reference so that the member itself becomes null. Deleting null does
// nothing, so ReleaseVisuals may run twice, as it does when a craft is deleted after a release.
void deleteInstance(CModelInstance*& instance) {
    delete instance;
    instance = nullptr;
}

}  // namespace

std::string craftMaterialName(const std::string& text, const std::string& teamColor) {
    // The empty test must come first, as back() on an empty string is undefined. With team colour
    // "Red", "Hull" becomes "HullRed" and "Hull<" becomes "Hull".
    if (!text.empty() && text.back() == '<')
        return text.substr(0, text.size() - 1);
    return text + teamColor;
}

// Hands out the live vector, not a copy: creating or deleting a craft while walking it invalidates
// the caller's iterators.
const std::vector<CVarnTitan*>& craftList() {
    return craftState().crafts;
}

void craftsFrameFollowUp(float dt) {
    // The count is read once: a follow-up never adds a craft.
    const std::vector<CVarnTitan*>& crafts = craftState().crafts;
    // A follow-up must not delete a craft either: the list would shrink below this count and the
    // loop would read past its end.
    const size_t count = crafts.size();
    for (size_t i = 0; i < count; ++i) {
        CVarnTitan* craft = crafts[i];
        // A dead craft stays listed until its destructor runs, so it has to be skipped here.
        if (!craft->IsDead())
            craft->FrameFollowUp(dt);
    }
}

int secondCraftCount() {
    return craftState().secondCrafts;
}

// ---------------------------------------------------------------------------
// Construction and destruction

CVarnTitan::CVarnTitan(CPlayer* ownerPlayer, bool secondary) : CPhysObj(secondary), owner(ownerPlayer) {
    // While the constructor runs, this virtual call resolves to this class's own GetTeam. It needs
    // the owner, which the initialiser list has already set.
    team = GetTeam();
    JoinUpdateList(false);
    JoinAttachments();
    SetUp();
    craftState().crafts.push_back(this);
}

CVarnTitan::~CVarnTitan() {
    // Only a craft that went through PairAsSecond was counted, and the control block is what tells
    // it apart here, so `control` must still point at a live block when the craft is deleted. The
    // test above 0 keeps the count from going negative.
    if (control != nullptr && control->isSecondCraft && craftState().secondCrafts > 0)
        --craftState().secondCrafts;
    // Runs while the members are still alive, since it stops the emitter lists and deletes the
    // four instances this craft owns.
    ReleaseVisuals();
    std::vector<CVarnTitan*>& crafts = craftState().crafts;
    const auto it = std::find(crafts.begin(), crafts.end(), this);
    if (it != crafts.end())
        crafts.erase(it);   // keeps the order of the others
    partEmitters.clear();
    abilityEmitters.clear();
    for (CEmitterList& list : boosterEmitters)
        list.clear();
    // Last: an owner that left the match waited for this craft.
    releaseRetiredPlayer(owner);
}

// ---------------------------------------------------------------------------
// Slots

int CVarnTitan::GetTeam() {
    // The player's index, not the side: two allied players give different values here and the same
    // one from GetAlliedTeam.
    return owner != nullptr ? owner->index : 0;
}

int CVarnTitan::GetAlliedTeam() {
    // Unlike GetTeam this has no fallback, so it may be asked only of a craft with an owner.
    return owner->team;
}

bool CVarnTitan::IsInactive() {
    return owner != nullptr && owner->dead;
}

// ---------------------------------------------------------------------------
// Set-up

CMaterial* CVarnTitan::TeamMaterial(const std::string& text) const {
    std::string color;
    if (owner != nullptr)
        owner->TeamColor(color);
    // Without an owner the colour stays empty and the plain text is looked up.
    return getMaterial(craftMaterialName(text, color).c_str());
}

void CVarnTitan::SetUp() {
    // Set before the owner test, so that even a craft without an owner starts as unsupported and
    // not at height 0.
    supportHeight = kNoSupport;
    if (owner == nullptr)
        return;
    const CVarnDef& def = owner->def;

    // Seconds to ticks at 60 per second, with the fraction cut off: 1.5 s gives 90 ticks, 0.33 s
    // gives 19.
    cloakDecloakTicks = static_cast<int32_t>(def.CloakDecloakTime * 60.0f);
    empDecloakTicks   = static_cast<int32_t>(def.EMPDecloak * 60.0f);

    transportCapacity  = def.TransportHPCapacity;
    boosterCapacityAdd = def.BoosterHPCapacityAdd;
    boosterFlameHold   = 0.0f;
    carriedLoad        = 0.0f;
    reservedPickups    = 0;
    carriedCount       = 0;
    carryMaxCount      = static_cast<uint8_t>(def.TransportMaxUnitCount);

    supportMask = static_cast<int32_t>(physGroupMaskByName(kSupportGroup));

    // Ability kinds by name (craftAbilities.h), then the activated
    // ability's cooldown for the levels the owner has now.
    airSpecialKind    = abilityKindByName(def.AirSpecialMode.c_str());
    groundSpecialKind = abilityKindByName(def.GndSpecialMode.c_str());
    activatedKind     = abilityKindByName(def.ActivatedAbility.c_str());
    // Has to follow the line that sets `activatedKind`, because the cooldown is that of the
    // activated ability.
    UpdateActivatedCooldown();
    passiveKind       = passiveKindAtSlot(def.Abilities, def.AbilityPassiveSlot);
    passive2Kind      = passiveKindAtSlot(def.Abilities, def.AbilityPassive2Slot);

    moveDirection = {0.0f, 1.0f, 0.0f};
    aimDirection  = {0.0f, 1.0f, 0.0f};
    const Vec3& e2 = def.Engine2ThrustPosOffset;
    // An offset of exactly zero on all three axes stands for a craft with one engine. The flag
    // also tells StopAllEmitters whether the second list is in use; during a Rebuild that call
    // comes before this line, so it still sees the flag that matches the old emitters.
    hasSecondEngine = (e2.x != 0.0f || e2.y != 0.0f || e2.z != 0.0f) ? 1 : 0;

    // Engine and transport thruster emitters follow the craft, switched off.
    spawnParticleEmitters(engineEmitters[0], def.EngineThrustParticles.c_str(), this, 0, nullptr);
    if (hasSecondEngine)
        spawnParticleEmitters(engineEmitters[1], def.EngineThrustParticles.c_str(), this, 0, nullptr);
    spawnParticleEmitters(transportThrusterEmitters[0], def.TransportThrusterParticlesLeft.c_str(), this, 0, nullptr);
    spawnParticleEmitters(transportThrusterEmitters[1], def.TransportThrusterParticlesRight.c_str(), this, 0,
                          nullptr);
    for (CEmitterList& list : engineEmitters)
        enableParticleEmitters(list, false);
    for (CEmitterList& list : transportThrusterEmitters)
        enableParticleEmitters(list, false);

    throttle = 0.0f;
    unsupportedTime = 0.0f;
    // The order must follow ECraftAnim, as the loop below fills `anims` by position. An entry
    // missing here would leave a null pointer that the loop dereferences.
    const std::string* animNames[kCraftAnimCount] = {
        &def.HoverAnimation, &def.FlyingAnimation, &def.FiringAnimation, &def.FiringAnimation_MoveFwd,
        &def.FiringAnimation_MoveBack, &def.GndMeleeAnimation, &def.GndMelee2Animation, &def.GndMelee3Animation,
        &def.AbilityChargeUpStart, &def.AbilityChargeUpLoop, &def.AbilityChargeUpRelease,
        &def.AbilityChargeUpCancel, &def.GndSpecialOnAnim, &def.GndSpecialCycAnim, &def.GndSpecialOffAnim,
    };
    for (int i = 0; i < kCraftAnimCount; ++i)
        anims[i] = getAnimation(animNames[i]->c_str());

    // Flying form.
    airModel = getModel(def.AirMesh.c_str());
    if (hasMeshes(airModel)) {
        airInstance = new CModelInstance(airModel, GetTeam(), this);
        const uint32_t wings[3] = {def.WingBone1, def.WingBone2, def.WingBone3};
        for (int i = 0; i < 3; ++i)
            wingNodes[i] = controlledNode(airInstance, wings[i]);
        // Hover and flying run side by side on channels 0 and 1, each at its own speed from the
        // definition.
        playAtSpeed(airInstance, anims[kAnimHover], def.HoverAnimationSpeed, 0);
        playAtSpeed(airInstance, anims[kAnimFlying], def.FlyingAnimationSpeed, 1);
        const Vec3 zero = {0.0f, 0.0f, 0.0f};
        const Vec3 one = {1.0f, 1.0f, 1.0f};
        // Both weapon attachments share one material text, so an empty material switches off both,
        // whatever models are named.
        if (!def.WeaponAttachmentModel_1.empty() && !def.WeaponAttachmentMaterial.empty())
            airInstance->AttachModelWithMaterial(def.WeaponAttachmentModel_1.c_str(),
                                                 def.WeaponAttachmentMaterial.c_str(),
                                                 nameHash(def.WeaponAttachmentBone_1.c_str()), zero, one, zero,
                                                 0.0f, 0);
        if (!def.WeaponAttachmentModel_2.empty() && !def.WeaponAttachmentMaterial.empty())
            airInstance->AttachModelWithMaterial(def.WeaponAttachmentModel_2.c_str(),
                                                 def.WeaponAttachmentMaterial.c_str(),
                                                 nameHash(def.WeaponAttachmentBone_2.c_str()), zero, one, zero,
                                                 0.0f, 0);
        const std::string* airModes[4] = {&def.AirModeAttachment_1, &def.AirModeAttachment_2,
                                          &def.AirModeAttachment_3, &def.AirModeAttachment_4};
        // Each line reads node, model, material. A line with fewer than three words is skipped,
        // and words after the third are ignored.
        for (const std::string* line : airModes) {
            const std::vector<std::string> w = words(*line);
            if (w.size() > 2)
                airInstance->AttachModelWithMaterial(w[1].c_str(), w[2].c_str(), nameHash(w[0].c_str()), zero,
                                                     one, zero, 0.0f, 0);
        }
    }

    // Walking form and materials.
    groundModel = getModel(def.GndMesh.c_str());
    ApplyTeamMaterials();
    if (hasMeshes(groundModel))
        groundInstance = new CModelInstance(groundModel, GetTeam(), this);

    // Reconstruction form.
    respawnModel = getModel(def.RespawnMesh.c_str());
    if (hasMeshes(respawnModel))
        respawnInstance = new CModelInstance(respawnModel, GetTeam(), this);

    // Carried-load frame: made only from a model with meshes, like the
    // other three.
    transportModel = getModel(def.TransportMesh.c_str());
    if (hasMeshes(transportModel))
        transportInstance = new CModelInstance(transportModel, GetTeam(), this);
    transportThrusterNodeRight = controlledNode(transportInstance, def.TransportBoneThrusterRight);
    transportThrusterNodeLeft  = controlledNode(transportInstance, def.TransportBoneThrusterLeft);
    transportThrusterBoneLeft  = plainNode(transportInstance, def.TransportThrusterBoneLeft);
    transportThrusterBoneRight = plainNode(transportInstance, def.TransportThrusterBoneRight);
    indicatorModel = getModel(def.DirectionalIndicatorModel.c_str());

    // Wingtip trails: the owner's contrails replace the craft's own.
    const Vec3 tipPoints[kCraftWingtipTrails] = {def.WingtipPoint1, def.WingtipPoint2, def.WingtipPoint3,
                                                 def.WingtipPoint4};
    const uint32_t tipBones[kCraftWingtipTrails] = {def.WingtipPointBone1, def.WingtipPointBone2,
                                                    def.WingtipPointBone3, def.WingtipPointBone4};
    const std::vector<uint32_t>* tipLists[kCraftWingtipTrails] = {&def.WingtipParticles1, &def.WingtipParticles2,
                                                                   &def.WingtipParticles3, &def.WingtipParticles4};
    for (int i = 0; i < kCraftWingtipTrails; ++i) {
        SCraftTrail& trail = wingtipTrails[i];
        trail.offset = tipPoints[i];
        // Trails hang on the flying instance, so without one their node is null, though their
        // emitters are still created below.
        trail.node = plainNode(airInstance, tipBones[i]);
        if (!tipLists[i]->empty()) {
            // The owner's contrails only replace particles the definition already has at this
            // point; a wingtip with an empty list stays without a trail whatever the owner wears.
            const std::vector<uint32_t>& source =
                owner->cosmetics.contrails.empty() ? *tipLists[i] : owner->cosmetics.contrails;
            spawnParticleEmittersByHash(trail.emitters, source, this, 0);
        }
    }

    coreLatchNode = plainNode(airInstance, def.CTFCoreCarryBoneLatch);
    // The core trail shares the latch node, so ReleaseVisuals has to clear both pointers.
    coreTrailEmitters.node = coreLatchNode;
    coreTrailEmitters.offset = {0.0f, 0.0f, 0.0f};
    // Only the lists 2, 0 and 4 are filled; 1 and 3 get no emitters during set-up.
    spawnParticleEmitters(hoverEmitters[2], def.HoverParticles_Dirt.c_str(), this, 0, nullptr);
    spawnParticleEmitters(hoverEmitters[0], def.HoverParticles_Concrete.c_str(), this, 0, nullptr);
    spawnParticleEmitters(hoverEmitters[4], def.HoverParticles_Default.c_str(), this, 0, nullptr);

    // Each form's lines look up their nodes on that form's own instance. A missing instance makes
    // AddPartEmitter refuse all of them.
    for (const std::string& line : def.AirPfx)
        AddPartEmitter(airInstance, line.c_str(), true);
    for (const std::string& line : def.GndPfx)
        AddPartEmitter(groundInstance, line.c_str(), false);

    // Spinners: 0-8 on the flying instance, 9-15 on the instance of the
    // current form.
    for (int i = 0; i < kCraftSpinners; ++i)
        BindSpinner(i, i < 9 ? airInstance : GetModelInstance());

    zFixedNode = controlledNode(airInstance, def.ZFixedBone);
    for (int i = 0; i < 2; ++i) {
        // 0 means no booster is fitted, so a rebuilt craft comes up without boosters.
        boosterAttachments[i] = 0;
        boosterTurbineNodes[i] = nullptr;
        boosterTurbineAngles[i] = 0.0f;
    }

    // The counterpart of ReleaseStateController in ReleaseVisuals; the two must stay paired for
    // Rebuild to work.
    InitStateController(def.VarnStateController.c_str());
}

void CVarnTitan::BindSpinner(int index, CModelInstance* instance) {
    if (index < 0 || index >= kCraftSpinners)
        return;
    // Cleared before anything can fail, so a spinner with a bad line or no instance never keeps a
    // node of an earlier form. The null node is what marks it unused, as its old speed and angle
    // stay in place.
    spinNodes[index] = nullptr;
    if (owner == nullptr || instance == nullptr)
        return;
    // 0-14 from ZSpinDef_1..15, 15 from ZSpinDef_Sp.
    const CVarnDef& def = owner->def;
    // Position in this table is the spinner index, so the order must not change: index 9 reads
    // ZSpinDef_10.
    const std::string* spins[kCraftSpinners] = {
        &def.ZSpinDef_1, &def.ZSpinDef_2, &def.ZSpinDef_3, &def.ZSpinDef_4, &def.ZSpinDef_5, &def.ZSpinDef_6,
        &def.ZSpinDef_7, &def.ZSpinDef_8, &def.ZSpinDef_9, &def.ZSpinDef_10, &def.ZSpinDef_11,
        &def.ZSpinDef_12, &def.ZSpinDef_13, &def.ZSpinDef_14, &def.ZSpinDef_15, &def.ZSpinDef_Sp,
    };
    const std::vector<std::string> w = words(*spins[index]);
    // Exactly two words are needed: "Fan 360" turns the node Fan by 360 degrees per second, while
    // "Fan" alone or a third word leaves the spinner unbound.
    if (w.size() != 2)
        return;
    spinNodes[index] = instance->GetControlledNode(w[0].c_str());
    spinSpeeds[index] = static_cast<float>(std::atof(w[1].c_str()));
    spinAngles[index] = 0.0f;
}

bool CVarnTitan::AddPartEmitter(CModelInstance* instance, const char* line, bool flyingForm) {
    if (instance == nullptr || line == nullptr)
        return false;
    // The line reads emitter, node, drag and an optional second drag. The emitter comes first
    // here, whereas air-mode attachment lines begin with the node.
    const std::vector<std::string> w = words(line);
    if (w.size() < 3)
        return false;
    ModelNode* node = instance->FindNodeByHash(nameHash(w[1].c_str()));
    if (node == nullptr)
        return false;
    // Created only after the node is found, so a line that names an unknown node returns without
    // leaving an emitter behind that nothing holds.
    CParticleEmitter* emitter = createParticleEmitterByName(w[0].c_str());
    if (emitter == nullptr)
        return false;
    emitter->SetEnabled(!flyingForm);   // on for the flying form, off for the walking one
    SCraftPartEmitter entry;
    entry.node = node;
    entry.emitter = emitter;
    entry.drag = static_cast<float>(std::atof(w[2].c_str()));
    // Without a fourth word the second drag is 0.
    entry.drag2 = w.size() > 3 ? static_cast<float>(std::atof(w[3].c_str())) : 0.0f;
    entry.flyingForm = flyingForm;
    partEmitters.push_back(entry);
    return true;
}

void CVarnTitan::ReleaseVisuals() {
    for (int i = 0; i < 3; ++i) {
        airLoopVoices[i] = 0;
        airLoopLevels[i] = 0.0f;
    }
    airLoopsOn = 0;
    // Comes before the instances are deleted. It also empties `partEmitters`, whose entries hold
    // nodes of those instances, which is why they are not cleared with the other nodes below.
    StopAllEmitters();
    deleteInstance(airInstance);
    deleteInstance(groundInstance);
    deleteInstance(transportInstance);
    deleteInstance(respawnInstance);
    // The models are only forgotten, not deleted: the craft owns its instances, while the models
    // come from getModel.
    airModel = nullptr;
    groundModel = nullptr;
    transportModel = nullptr;
    respawnModel = nullptr;
    ReleaseStateController();
    upperBodyAimNode = nullptr;
    leftShoulderNode = nullptr;
    rightShoulderNode = nullptr;
    headLookNode = nullptr;
    zFixedNode = nullptr;
    // Nodes of the deleted instances must not outlive them.
    for (ModelNode*& node : wingNodes)
        node = nullptr;
    for (ModelNode*& node : spinNodes)
        node = nullptr;
    for (SCraftTrail& trail : wingtipTrails)
        trail.node = nullptr;
    coreTrailEmitters.node = nullptr;
    coreLatchNode = nullptr;
    transportThrusterNodeRight = transportThrusterNodeLeft = nullptr;
    transportThrusterBoneLeft = transportThrusterBoneRight = nullptr;
    for (ModelNode*& node : boosterTurbineNodes)
        node = nullptr;
    for (CAnimation*& anim : anims)
        anim = nullptr;
}

void CVarnTitan::ApplyTeamMaterials() {
    if (owner == nullptr)
        return;
    const CVarnDef& def = owner->def;
    vehicleMaterial = TeamMaterial(def.VehicleMaterial);
    // Null when the definition names no alternative, so that no lookup is made with the bare team
    // colour.
    groundAltMaterial = def.GndMaterialAlt.empty() ? nullptr : TeamMaterial(def.GndMaterialAlt);
    transportMaterial = TeamMaterial(def.TransportMaterial);
    // The recharge and heal lines use their names as written, without the team colour.
    rechargeLineMaterial = getMaterial(def.RechargeLineMaterial.c_str());
    healLineMaterial = getMaterial(def.HealLineMaterial.c_str());
    std::string color;
    owner->TeamColor(color);
    // The colour is joined on directly and not through craftMaterialName, so a trailing "<" has no
    // special meaning in this name.
    indicatorMaterial = getMaterial((def.DirectionalIndicatorMaterial + color).c_str());
}

void CVarnTitan::Rebuild() {
    // Must come before SetUp, which overwrites the instance pointers without deleting what they
    // held. The craft keeps its owner, its control block, its form and its place in the craft
    // list.
    ReleaseVisuals();
    SetUp();
}

void CVarnTitan::ShowAsProp() {
    // The current form's set-up applied again at once: a transform from the
    // other form lands in this one. The aim of the upper body comes with the
    // body animation.
    flying = flying != 0 ? 0 : 1;
    Transform();
    // Comes out as about (0.29, -0.96, 0), a unit vector level with the ground. The aim takes the
    // same value so that body and aim agree.
    const Vec3 forward = vec3Normalized(Vec3{3.0f, -10.0f, 0.0f});
    SetOrientation(forward, Vec3{0.0f, 0.0f, 1.0f});
    aimVector = forward;
    propDisplay = 1;
}

// ---------------------------------------------------------------------------
// Queries

bool CVarnTitan::IsShown() const {
    // A craft not yet given a control block counts as shown. Of a pair, only the primary answers
    // false.
    return control == nullptr || control->isSecondCraft || !control->hasSecondCraft;
}

bool CVarnTitan::IsCarrying() const {
    // A booked pick-up or a load above 0 counts even while the chain is empty, so a craft waiting
    // for a reserved unit already has the fuel limit of a carrying one in HasFuelReserve.
    return carriedHead != nullptr || reservedPickups != 0 || carriedLoad > 0.0f;
}

void CVarnTitan::StampCarryChange() {
    lastCarryChangeFrame = static_cast<int32_t>(stepCounter);
}

void CVarnTitan::SetTransforming(bool on) {
    const uint8_t value = on ? 1 : 0;
    if (transforming != value)
        transforming = value;
}

std::string CVarnTitan::SkinSuffix() const {
    if (owner == nullptr)
        return std::string();
    if (!owner->def.SkinMatExt.empty())
        return owner->def.SkinMatExt;
    std::string color;
    owner->TeamColor(color);
    return color;
}

namespace {

int abilitySlotLevel(const CPlayer* player, int slot) {
    // A definition may give a slot outside the table; it then counts as level 0 and `level` is
    // never read out of bounds.
    if (player == nullptr || slot < 0 || slot >= AbilityState::kAbilities)
        return 0;
    return player->abilities.level[slot];
}

}  // namespace

int CVarnTitan::SpecialAbilityLevel() const {
    if (owner == nullptr)
        return 0;
    return abilitySlotLevel(owner, flying ? owner->def.AbilityAirSpecialSlot : owner->def.AbilityGndSpecialSlot);
}

bool CVarnTitan::PassiveAbilityLevel(int kind, int& level) const {
    if (owner == nullptr)
        return false;
    // The first slot wins when both hold the same kind. True means the passive is fitted, even at
    // level 0, and `level` is written only in that case, so callers must test the result first.
    if (kind == passiveKind) {
        level = abilitySlotLevel(owner, owner->def.AbilityPassiveSlot);
        return true;
    }
    if (kind == passive2Kind) {
        level = abilitySlotLevel(owner, owner->def.AbilityPassive2Slot);
        return true;
    }
    return false;
}

float CVarnTitan::HealMultiplier(int targetLastHitFrame) const {
    float mult = 1.0f;
    if (owner == nullptr)
        return mult;
    const CVarnDef& def = owner->def;
    const uint32_t now = stepCounter;
    // The craft's own recent hit counts only in walking form. Hit at step 1000 with a time of 120,
    // it heals less through step 1119 and fully again from 1120.
    if (!flying && now < static_cast<uint32_t>(lastHitFrame) + static_cast<uint32_t>(def.HealReduceOnSelfDmgTime))
        mult *= def.HealReduceOnSelfDmgMult;
    // Applies in both forms and on top of the first reduction: factors of 0.5 and 0.4 together
    // leave 0.2.
    if (now < static_cast<uint32_t>(targetLastHitFrame) + static_cast<uint32_t>(def.HealReduceOnTgtDmgTime))
        mult *= def.HealReduceOnTgtDmgMult;
    return mult;
}

bool CVarnTitan::HasFuelReserve() const {
    // A capacity of 0 or less is turned away before it could become the divisor below.
    if (owner == nullptr || control == nullptr || owner->def.FuelCapacity <= 0.0f)
        return false;
    const float fraction = control->energy / owner->def.FuelCapacity;
    // Both limits are strict. With 50 of 100 fuel the answer is true when empty and false when
    // carrying.
    return IsCarrying() ? fraction > 0.6f : fraction > 0.3f;
}

bool CVarnTitan::IsActionChannelFree() const {
    // The lock matters only in the air. The channel itself belongs to the walking instance in both
    // forms, because that is where the transform animation plays.
    if (flying && control != nullptr && control->transformLock != 0)
        return false;
    if (groundInstance == nullptr)
        return true;
    return groundInstance->GetChannelAnim(kCraftActionChannel) == nullptr;
}

bool CVarnTitan::IsCarryFull(float extra) const {
    // A craft with nothing on board is never full, even when `extra` alone exceeds the capacity.
    if (carriedCount == 0 && carriedHead == nullptr)
        return false;
    // Reaching the capacity exactly counts as full: at 1200 with a load of 1000, an extra of 200
    // gives true and 199 gives false. The unit count is a separate limit and can fill the craft
    // while weight is left.
    return CarryCapacity() <= carriedLoad + extra || carriedCount >= carryMaxCount;
}

Matrix4 CVarnTitan::TiltedMatrix(const Matrix4& world) const {
    // A level craft gets its matrix back unchanged, without the two multiplications.
    if (control == nullptr || (control->bank == 0.0f && control->pitch == 0.0f))
        return world;
    // Row vectors: the Y rotation first, then the X rotation, then the
    // world matrix.
    Matrix4 m = matRotationY(control->bank);
    matMultiplyInPlace(m, matRotationX(control->pitch));
    matMultiplyInPlace(m, world);
    return m;
}

// ---------------------------------------------------------------------------
// Sync contribution

void CVarnTitan::AddToSyncHash(uint32_t& state, bool& parity) const {
    // The checksum depends on the order and width of what is folded in, so every client must run
    // the same sequence. Adding, dropping or moving a line changes the result for all of them.
    nameHashAppendFloat(transportCapacity, state, parity);
    // Folded in as a plain yes or no, which keeps the attachment indices themselves out of the
    // checksum.
    nameHashAppendU8((boosterAttachments[0] != 0 || boosterAttachments[1] != 0) ? 1 : 0, state, parity);
    nameHashAppendFloat(boosterCapacityAdd, state, parity);
    nameHashAppendFloat(carriedLoad, state, parity);
    nameHashAppendU32(carriedCount, state, parity);
    nameHashAppendU32(carryMaxCount, state, parity);
    nameHashAppendU32(static_cast<uint32_t>(lastCarryChangeFrame), state, parity);
    nameHashAppendU32(static_cast<uint32_t>(activatedStartFrame), state, parity);
}

// ---------------------------------------------------------------------------
// Pairing

void CVarnTitan::SetInstanceSwitches(bool effects, bool namedEvents) {
    // The switches live on the instances, so this reaches only those that exist at the time of the
    // call.
    CModelInstance* instances[4] = {airInstance, groundInstance, respawnInstance, transportInstance};
    for (CModelInstance* instance : instances) {
        if (instance == nullptr)
            continue;
        instance->visEvents = effects;
        instance->simEvents = namedEvents;
    }
}

void CVarnTitan::PairAsPrimary() {
    SetInstanceSwitches(true, true);
}

void CVarnTitan::PairAsSecond() {
    // Together with the hidden primary's switches this makes a pair play each effect once and
    // collect each named event once.
    SetInstanceSwitches(true, false);
    // Counts calls, not crafts, while the destructor takes off just one, so this must run once per
    // second craft.
    ++craftState().secondCrafts;
}

void CVarnTitan::PairAsHiddenPrimary() {
    SetInstanceSwitches(false, true);
    // The switches cover animation scripts only; emitters already running need this separate stop.
    StopAllEmitters();
}

void CVarnTitan::StopAllEmitters() {
    stopParticleEmitters(engineEmitters[0]);
    if (hasSecondEngine)
        stopParticleEmitters(engineEmitters[1]);
    for (SCraftTrail& trail : wingtipTrails)
        stopParticleEmitters(trail.emitters);
    stopParticleEmitters(coreTrailEmitters.emitters);
    for (CEmitterList& list : hoverEmitters)
        stopParticleEmitters(list);
    for (CEmitterList& list : transportThrusterEmitters)
        stopParticleEmitters(list);
    for (SCraftPartEmitter& entry : partEmitters) {
        if (entry.emitter == nullptr)
            continue;
        // stopParticleEmitters works on a list, so the single emitter is wrapped in one.
        CEmitterList one = {entry.emitter};
        stopParticleEmitters(one);
    }
    // The part emitters are gone after this, unlike the trail points, which keep their node and
    // offset. Only new AddPartEmitter calls, such as those in SetUp, bring them back.
    partEmitters.clear();
}
