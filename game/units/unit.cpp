#include "game/units/unit.h"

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

const char* unitOrderName(int order) {
    static const char* const kNames[kUnitOrderCount] = {
        "CaptureOutpost", "PatrolArea", "HoldPosition", "ActiveDefense", "AttackEnemy", "LinkUnit",
    };
    if (order < 0 || order >= kUnitOrderCount)
        return "";
    return kNames[order];
}
