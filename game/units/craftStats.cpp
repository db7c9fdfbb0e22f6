// The loadout screens' lookups by name and the statistics each craft item
// shows, computed from the craft's definition file.

#include <string>

#include "game/player/varnDef.h"
#include "game/units/armySlots.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"

namespace {

// A speed from a thrust and a damping. A damping that is not above 0 gives
// no finite speed: the statistic reads 0 rather than an infinity or NaN that
// a screen would show as garbage.
float speedOf(float thrust, float damping) {
    return damping > 0.0f ? thrust / damping : 0.0f;
}

}  // namespace

void CUnlockInfo::ComputeCraftStats() {
    craftStats = CCraftStats();
    if (kind != kUnlockVarn)
        return;
    // A file that cannot be read leaves the definition at its defaults,
    // and the statistics are computed from them.
    CVarnDef def;
    def.Load(("Varns/" + (craftDefinition.empty() ? name : craftDefinition) + ".txt").c_str());

    CCraftStats& s        = craftStats;
    const float  airPush  = def.ShipForwardThrustSettings.g;
    const float  gndPush  = def.RobotForwardThrustSettings.g;
    s.hull                = static_cast<int32_t>(def.HullMaxStrength);
    s.airSpeed            = speedOf(airPush, def.ShipLinearDamping);
    s.groundSpeed         = speedOf(gndPush, def.RobotLinearDamping);
    s.airSpeedFiring      = speedOf(airPush * def.AirThrustMultWhenFiring, def.ShipLinearDamping);
    s.groundSpeedFiring   = speedOf(gndPush * def.GndThrustMultWhenFiring, def.RobotLinearDamping);
    s.groundDamageRate    = def.GndProjDPS;
    s.airDamageRate       = def.AirProjDPS;
    s.repairRate          = (def.VarnAutoRepair.y + def.VarnAutoRepair.z) * 0.5f;
    s.respawnCost         = def.RespawnCreditsCost;
    s.respawnTime         = def.PreRespawnTimer + def.RespawnTimer + 4.0f * def.RespawnAnimSpeed;
    s.transportCapacity   = def.TransportHPCapacity;
    s.powerGeneration     = def.PowerGen;
    s.radarRange          = def.RadarRange;
}

const CUnlockInfo* unlockOfKindByName(const char* name, int kind, int& index) {
    if (kind == kUnlockUnitType) {
        index = unitTypeIdByName(name);
        return unitTypeAsUnlock(name);
    }
    index = 0;
    if (name == nullptr)
        return nullptr;
    for (int i = 0; const CUnlockInfo* record = unlockByIndex(i); ++i) {
        if (record->kind != kind)
            continue;
        if (record->name != name) {
            ++index;
            continue;
        }
        if (record->selectable && record->IsListed() && record->MatchesClassFilter())
            return record;
    }
    return nullptr;
}
