#include "game/units/unit.h"

#include "game/units/unitLists.h"

CUnit::CUnit(int type, int unitTeam) : CPhysObj(false), unitType(type) {
    team = unitTeam;
}

CUnit::~CUnit() {
    unitListRemove(this);
}

const char* unitOrderName(int order) {
    static const char* const kNames[kUnitOrderCount] = {
        "CaptureOutpost", "PatrolArea", "HoldPosition", "ActiveDefense", "AttackEnemy", "LinkUnit",
    };
    if (order < 0 || order >= kUnitOrderCount)
        return "";
    return kNames[order];
}
