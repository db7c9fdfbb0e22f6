#include "game/units/unit.h"

#include "TavoEngine/world/tavoBaseObject.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"

CUnit::CUnit(int type, int unitTeam) : CPhysObj(false), unitType(type) {
    team = unitTeam;
}

CUnit::~CUnit() {
    unitListRemove(this);
}

int CUnit::Category() const {
    const CUnitTypeInfo* type = unitTypeByIndex(unitType);
    return type != nullptr ? type->category : kUnitCategoryNone;
}

bool CUnit::IsInfantry() const {
    const CUnitTypeInfo* type = unitTypeByIndex(unitType);
    return type != nullptr && type->IsKind0or5();
}

void CUnit::SetLocalMatrix(const Matrix4& m) {
    ResetTransform(&m);   // the stand-in has no turret to straighten
}

void CUnit::PostInit() {
    // Nothing yet: the stand-in unit has no set-up that needs its bodies.
}
bool CUnit::TakeDamage(float amount, const Vec3*, const CDamageInfo*, int, CPhysObj*, CPhysObj*) {
    if (IsDead() || !(amount > 0.0f))
        return false;
    hitPoints -= amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        destroyPlacedObject(this);
    }
    return true;
}

namespace {

void destroyAs(CUnit& unit, int kind) {
    if (unit.IsDead())
        return;
    unit.deathKind = kind;
    destroyPlacedObject(&unit);
}

}  // namespace

void CUnit::DetonateMine()     { destroyAs(*this, kUnitDeathMine); }
void CUnit::DestroyCrushed()   { destroyAs(*this, kUnitDeathCrushed); }
void CUnit::DetonateKamikaze() { destroyAs(*this, kUnitDeathKamikaze); }

const char* unitOrderName(int order) {
    static const char* const kNames[kUnitOrderCount] = {
        "CaptureOutpost", "PatrolArea", "HoldPosition", "ActiveDefense", "AttackEnemy", "LinkUnit",
    };
    if (order < 0 || order >= kUnitOrderCount)
        return "";
    return kNames[order];
}
