#include "game/units/unit.h"

#include "game/units/unitLists.h"

CUnit::CUnit(int type, int unitTeam) : CPhysObj(false), unitType(type) {
    team = unitTeam;
}

CUnit::~CUnit() {
    unitListRemove(this);
}
