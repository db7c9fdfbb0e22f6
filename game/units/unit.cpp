#include "game/units/unit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "game/units/outpost.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"

CUnit::CUnit(int type, int unitTeam)
    : CWorldObject(nullptr, Vec3{1.0f, 1.0f, 1.0f}, nullptr, false, false), typeId(type) {
    InitWatches();
    typeInfo = unitTypeByIndex(type);
    TeamID   = unitTeam;
    team     = unitTeam;
    ChooseCallbacks();
}

CUnit::~CUnit() {
    RemoveFromLists();
}

void CUnit::InitWatches() {
    target.Bind(this, &CUnit::OnTargetDestroyed);
    linkTarget.Bind(this, &CUnit::OnLinkTargetDestroyed);
}

// ---------------------------------------------------------------- slots

void CUnit::RegisterProperties(CPropertyTable& table, CKeywordTable& keywords) {
    CWorldObject::RegisterProperties(table, keywords);
}

void CUnit::Kill() {
    CWorldObject::Kill();
    unitFlags |= kUnitFlagKilled;
}

bool CUnit::Render(const Matrix4* transform) {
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

void CUnit::PostInit() {
}

// ---------------------------------------------------------------- owner

void CUnit::AddToLists() {
    unitListAdd(TeamID, this);
}

void CUnit::RemoveFromLists() {
    unitListRemove(this);
}

void CUnit::SetOwner(int slot, int side) {
    if (slot == TeamID)
        return;
    RemoveFromLists();
    TeamID       = slot;
    team         = slot;
    alliedTeamID = side;
    AddToLists();
}

void CUnit::ChangeOwner(int slot, int side) {
    SetOwner(slot, side);
}
