/*
 * Carries a unit from construction to destruction, keeps it in the list of its owner's slot and
 * moves it between owners. The type record found at construction answers the questions about
 * category and ability, and a unit without one answers "none". Ownership changes meet in SetOwner,
 * whether they come from the "TeamID" property or from ChangeOwner, which adds the stacked units.
 * Update and Render hand the unit's own work to member callbacks. The destructor undoes the list
 * entries and mutual links, so these do not keep a pointer to a dead unit.
 */
#include "game/units/unit.h"

#include <cstdio>
#include <cstdlib>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/util/tavoProperty.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoNavAgents.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "game/player/player.h"
#include "game/units/outpost.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"

namespace {

// "TeamID": reads the owner slot; writing an integer outside 0..7 gives 0,
// and the side is the value's lowest bit.
class CTeamIdProperty : public CPropertyListener {
public:
    explicit CTeamIdProperty(CUnit* owner) : owner_(owner) {}

    void ValueText(std::string& out) const override {
        char text[16];
        std::snprintf(text, sizeof text, "%d", owner_->GetTeam());
        out = text;
    }

    void ParseText(CPropertyDesc&, const char* text) override {
        // "5" gives slot 5 and side 1. Text that is no number reads as 0, the same as null.
        int slot = text != nullptr ? std::atoi(text) : 0;
        if (slot < 0 || slot >= kUnitListCount)
            slot = 0;
        owner_->SetOwner(slot, slot & 1);
    }

private:
    CUnit* owner_;
};

}  // namespace

CUnit::CUnit(int type, int unitTeam)
    : CWorldObject(nullptr, Vec3{1.0f, 1.0f, 1.0f}, nullptr, false, false), typeId(type) {
    InitWatches();
    // Must precede the Category() test below, which reads typeInfo. An unknown type still yields a
    // unit, with typeId -1.
    typeInfo = unitTypeByIndex(type);
    if (typeInfo == nullptr)
        typeId = -1;
    TeamID   = unitTeam;
    team     = unitTeam;
    if (Category() == kUnitCategoryMine)
        unitFlags |= kUnitFlagMine;
    ChooseCallbacks();
}

CUnit::~CUnit() {
    // Whoever follows the unit hears of it while all of it still exists.
    destroyNotifier.Fire(static_cast<CPhysObj*>(this));
    destroyNotifier.Clear();
    // 1-2. The lists, the core and slow-trap lists, the trap partners.
    RemoveFromLists();
    // These lists hold plain unit pointers, so an entry left behind would dangle.
    eraseUnitFrom(ctfCoreList(), this);
    eraseUnitFrom(slowTrapList(), this);
    ClearLinks();
    // 3. Smoke and abduction particles.
    for (CEmitterList& list : damageEmitters)
        stopParticleEmitters(list);
    stopParticleEmitters(abductEmitters);
    // 4. Standing still, without an agent.
    speed = 0.0f;
    navAgentRelease(navAgent);
    // 5. What the unit holds; the pointers it follows let go with it.
    stackedUnits.clear();
    zSpins.clear();
    waypoints.clear();
    FireAnimation.clear();
    FireAnimationAlt.clear();
}

void CUnit::InitWatches() {
    target.Bind(this, &CUnit::OnTargetDestroyed);
    linkTarget.Bind(this, &CUnit::OnLinkTargetDestroyed);
}

void CUnit::ClearLinks() {
    // Links are mutual, so both ends are cleared. `partner` refers to the entry in `links` itself
    // and may be nulled only after the other unit's entries have been searched through it.
    for (CUnit*& partner : links) {
        if (partner == nullptr)
            continue;
        for (CUnit*& back : partner->links)
            if (back == this)
                back = nullptr;
        partner = nullptr;
    }
}

// ---------------------------------------------------------------- slots

void CUnit::RegisterProperties(CPropertyTable& table, CKeywordTable& keywords) {
    CWorldObject::RegisterProperties(table, keywords);
    // Writing TeamID goes through the listener so that lists, collision group and links follow the
    // new owner. alliedTeamID is bound as a plain integer and triggers none of that.
    propertyAdd(table, keywords, kPropCustom, this, "TeamID", new CTeamIdProperty(this));
    propertyAdd(table, keywords, kPropInt, &alliedTeamID, "alliedTeamID");
}

void CUnit::Kill() {
    CWorldObject::Kill();
    unitFlags |= kUnitFlagKilled;
}

// The scene asks only for objects in view: the unit was on screen this frame.
bool CUnit::Render(const Matrix4* transform) {
    lastVisibleFrame = frameCounter;
    // The base Render is not called here; without a callback the unit draws nothing, though the
    // frame is still recorded.
    if (drawCallback != nullptr)
        (this->*drawCallback)(transform);
    return true;
}

void CUnit::Update(float dt) {
    CWorldObject::Update(dt);
    if (updateCallback != nullptr)
        (this->*updateCallback)(dt);
}

// ---------------------------------------------------------------- kind

int CUnit::Category() const {
    return typeInfo != nullptr ? typeInfo->category : kUnitCategoryNone;
}

int CUnit::Ability() const {
    return typeInfo != nullptr ? typeInfo->ability : kUnitAbilityNone;
}

bool CUnit::IsInfantry() const {
    const int category = Category();
    return category == kUnitCategoryInfantry || category == kUnitCategoryCreep;
}

bool CUnit::IsFlier() const    { return Category() == kUnitCategoryFlier; }
bool CUnit::IsHoldTrap() const { return Ability() == kUnitAbilityHoldTrap; }
bool CUnit::IsSlowTrap() const { return Ability() == kUnitAbilitySlowTrap; }

void CUnit::SetLocalMatrix(const Matrix4& m) {
    localMatrix = m;
    ResetTransform(&m);
}

// The agent starts where the unit stands.
void CUnit::PostInit() {
    navAgentSetPosition(navAgent, Position());
}

// ---------------------------------------------------------------- owner

void CUnit::AddToLists() {
    unitListAdd(TeamID, this);
}

void CUnit::RemoveFromLists() {
    unitListRemove(this);
}

int CUnit::CollisionGroup() const {
    char name[16];
    // Infantry and creeps of side 1 get "1TUNC", other units "1TU". The name uses alliedTeamID, so
    // the side must be current before this is called.
    std::snprintf(name, sizeof name, IsInfantry() ? "%dTUNC" : "%dTU", alliedTeamID);
    return physGroupIndexByName(name);
}

void CUnit::SetOwner(int slot, int side) {
    // Naming the current slot changes nothing, and `side` is then ignored too.
    if (slot == TeamID)
        return;
    // Leaves the lists while TeamID is still the old slot; AddToLists below reads the new one.
    RemoveFromLists();
    TeamID = slot;
    team   = slot;
    SetShieldTeamColor(slot);
    alliedTeamID = side;
    AddToLists();
    // Comes after alliedTeamID is set, because CollisionGroup builds its name from it. A unit
    // without bodies has no group to change.
    if (bodies[0] != nullptr || bodies[1] != nullptr)
        physSetCollisionGroup(this, CollisionGroup());
    // Trap partners, target and abduction progress came from the time under the former owner and
    // are dropped.
    ClearLinks();
    target = nullptr;
    abductTick     = 0;
    abductProgress = 0.0f;
}

void CUnit::ChangeOwner(int slot, int side) {
    // Runs before SetOwner, while TeamID still names the former owner.
    CreditCounterSymbol();
    SetOwner(slot, side);
    // Recursive, so units stacked inside stacked units change hands too. The markers are refreshed
    // last, when all of them have the new owner.
    for (CUnit* stacked : stackedUnits)
        if (stacked != nullptr)
            stacked->ChangeOwner(slot, side);
    if (!stackedUnits.empty())
        RefreshOutpostMarkers();
}
