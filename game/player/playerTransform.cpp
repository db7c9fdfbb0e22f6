// The player's form change, drop and pick-up orders.
//
// The command execution (playerCommands.cpp) decides which control events
// reach these: a form change while not transforming (flying only while
// carrying nothing and without a transform lock), a drop within 16 units
// of the craft while flying and carrying, a pick-up while flying, after
// the action cooldown, of a unit the craft can still take. Here the order
// itself runs: the checks of its own, the damping and collision shapes of
// the new form, the timers, the sounds and the stats; the craft carries
// out the change and the carrying (varnTitanTransform.cpp, the carry code).
//
// Sounds are heard from the craft that is shown: the second craft when
// there is one, else the primary (a primary paired with a second craft is
// hidden behind it). Match state (stats, patrol drawing) follows only the
// primary craft.
//
// Main thread only; runs inside the tick's command execution.

#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/player/varnTitan.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr float   kActionCooldown = 0.1f;   // seconds a pick-up or form change waits after a carry change
constexpr int32_t kOffLimits      = 3;      // the surface kind a craft may not land on

bool isSecond(const CVarnTitan* craft) {
    return craft->control != nullptr && craft->control->isSecondCraft != 0;
}

// The pick-up or deploy sound list of a unit type: infantry (and creeps),
// heavy units, or any other.
const std::string& carrySounds(const CVarnDef& def, const CUnitTypeInfo* type, bool pickUp) {
    const int category = type != nullptr ? type->category : kUnitCategoryNone;
    if (category == kUnitCategoryInfantry || category == kUnitCategoryCreep)
        return pickUp ? def.PickupUnitInfantry : def.DeployUnitInfantry;
    if (type != nullptr && type->isHeavy)
        return pickUp ? def.PickupUnitHeavy : def.DeployUnitHeavy;
    return pickUp ? def.PickupUnit : def.DeployUnit;
}

}  // namespace

void CPlayer::RebuildFormBodies(CVarnTitan* target, bool walking, const Vec3& scale) const {
    const std::vector<std::string>& shapes = walking ? def.RobotCollisionDef : def.AirCollisionDef;
    if (target == nullptr || shapes.empty())
        return;
    const bool odd = (team & 1) != 0;
    const int group = physGroupIndexByName(walking ? (odd ? "1GM" : "0GM") : (odd ? "1AM" : "0AM"));
    const int material = physMaterialByName((walking ? def.RobotPhysMaterial : def.ShipPhysMaterial).c_str());
    // A trim keeps the child that was second, not the last one: down to one
    // child first, then the new first shape added and the old child trimmed
    // away, so that only the new shapes remain whatever the compound held.
    physTrimCompound(target);
    physAddCompoundPart(target, shapes[0].c_str(), group, material, scale);
    physTrimCompound(target);
    for (size_t i = 1; i < shapes.size(); ++i)
        physAddCompoundPart(target, shapes[i].c_str(), group, material, scale);
    physSetCollisionGroup(target, group);
    physReinsertBodies(target);
}

void CPlayer::Transform(CVarnTitan* target, bool forced) {
    if (target == nullptr)
        return;
    CCraftControl* ctl = target->control;
    if (!forced) {
        const bool timersRun = ctl != nullptr && (ctl->transformTimer > 0.0f || ctl->actionCooldown > 0.0f);
        const bool abilityWaits = target->abilityCooldown > 0.0f || target->specialEnterTimer > 0.0f ||
                                  target->specialLeaveTimer > 0.0f;
        if (timersRun || abilityWaits)
            return;
    }
    const bool wasFlying = target->flying != 0;
    if (wasFlying) {
        // No landing on ground that is off limits: the order does nothing.
        int32_t surface = -1;
        if (probeArchtypeSeg(target->Position(), &surface) && surface == kOffLimits)
            return;
    }
    if (!def.PfxClearOnTransform.empty())
        detachParticleEmittersMatching(target, def.PfxClearOnTransform.c_str());

    const Vec3 unitScale = {1.0f, 1.0f, 1.0f};
    const float seconds = wasFlying ? def.TransformTime_ToRobot : def.TransformTime_ToAir;
    physSetLinearDamping(target, wasFlying ? def.RobotLinearDamping : def.ShipLinearDamping);
    RebuildFormBodies(target, wasFlying, unitScale);
    if (ctl != nullptr) {
        ctl->transformTimer = seconds;
        ctl->transformStart = seconds;
        ctl->transformProgress = 0.0f;
    }
    if (wasFlying && target == GetActiveCraft())
        CycleActivePet();

    if (!forced) {
        if (!isSecond(target))
            AwardStat(kStatTForm, target->Position());
        if (target->IsShown()) {
            const std::string& sound = wasFlying ? def.ShipToRobotSounds : def.RobotToShipSounds;
            if (!sound.empty())
                playSound3D(getSound(sound.c_str()), target->Position());
        }
    }
    target->Transform();
}

void CPlayer::DropCarriedUnit(CVarnTitan* target, const Vec3* point, const Matrix4* transform) {
    if (target == nullptr)
        return;
    CUnit* head = target->carriedHead;
    if (head == nullptr) {
        if (isSecond(target)) {
            target->reservedPickups = 0;
            target->carriedLoad = 0.0f;
        }
        physSetLinearDamping(target, def.ShipLinearDamping);
        return;
    }
    if (point == nullptr)
        return;
    const bool primary = !isSecond(target);
    if (primary && patrolDrawing && head->order == kOrderPatrolArea)
        head->AddWaypoint(*point);

    // The sound follows the unit that leaves, not the one behind it.
    const CUnitTypeInfo* dropped = head->typeInfo;
    if (!target->Drop(*point, transform))
        return;
    ApplyCarryDamping(target);
    if (target == GetActiveCraft())
        playSound3D(getRandomSound(carrySounds(def, dropped, false).c_str()), target->Position());
    if (target->control != nullptr)
        target->control->actionCooldown = kActionCooldown;
    if (primary)
        patrolDrawing = false;
}

void CPlayer::OnUnitPickedUp(CVarnTitan* target, CUnit* unit) {
    if (target == nullptr)
        return;
    ApplyCarryDamping(target);
    if (target == GetActiveCraft() && unit != nullptr)
        playSound3D(getRandomSound(carrySounds(def, unit->typeInfo, true).c_str()), target->Position());
    if (target->control != nullptr)
        target->control->actionCooldown = kActionCooldown;
    if (!isSecond(target))
        patrolDrawing = false;
}
