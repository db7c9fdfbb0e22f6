#include "game/units/unit.h"

CUnit::CUnit(int type, int unitTeam) : CPhysObj(false), unitType(type) {
    team = unitTeam;
}
