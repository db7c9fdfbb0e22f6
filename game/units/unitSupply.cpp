// The work of supply units and carriers: the supply step that repairs
// friendly units, disarms enemy mines and reclaims wrecks (with its beams,
// work animation, floating numbers and repair loop), the link step of
// carriers and link leaders that recruits infantry and sets stacked
// infantry down near an enemy structure, stacking a unit on a carrier with
// the carrier's outpost markers, and the drop-zone test.
//
// Everything but the beams, emitters, sounds, numbers and markers is
// simulation: it runs inside the tick, walks the unit lists slot by slot in
// list order, the mine lists and the reclaimable wrecks in their own order,
// compares squared distances and paces its searches by object id and tick.
// Presentation never feeds back into it.

#include <cstdint>
#include <cstdio>
#include <string>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoDebris.h"
#include "TavoEngine/world/tavoNav.h"
#include "game/frontend/hudServices.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr int      kWreckKind             = 1;
constexpr uint32_t kSupplySearchPhase     = 0x7f;    // a supply unit looks around every 128 ticks
constexpr uint32_t kLinkPhase             = 0x1f;    // a link leader recruits every 32 ticks
constexpr int      kSupplyOwnerSlotLast   = 8;
constexpr float    kFollowMovingShare     = 0.65f;   // of the working radius: a moving patient is followed beyond
constexpr float    kFollowRadius          = 4.0f;
constexpr float    kMineHoldingScore      = 0.09f;   // a mine that holds a unit is freed first
constexpr float    kMineScore             = 1.44f;
constexpr float    kWreckScore            = 1.96f;
constexpr int      kWorkAnimChannel       = 1;
constexpr int      kHealingChannel        = 3;
constexpr int      kMoneyChannel          = 4;
constexpr int      kNumberFont            = 11;
constexpr int      kBeamSegments          = 16;
constexpr float    kBeamHalfWidth         = 0.2f;
constexpr int      kRepairSoundSlot       = 0;
constexpr float    kRepairSoundFade       = 0.25f;
constexpr float    kDropZoneOutpostSq     = 144.0f;  // 12
constexpr float    kDropZoneFortressSq    = 289.0f;  // 17
constexpr int32_t  kSetDownCalmTicks      = 120;     // a carrier hit this recently keeps its riders
constexpr float    kSetDownBehind         = 2.5f;
constexpr int      kOutpostMarkerBones    = 4;
constexpr float    kOutpostMarkerScale    = 0.5f;
constexpr float    kStackedHeight         = 950.0f;  // out of sight while riding
constexpr float    kNoScore               = 3.402823466e38f;

const Vec4 kBeamColour = {1.0f, 0.4f, 0.2f, 0.8f};

Vec3 forwardOf(const Matrix4& m) {
    return {m.m[4], m.m[5], m.m[6]};
}


bool available(const CUnit& unit) {
    return (unit.unitFlags & kUnitUnavailableMask) == 0 && !unit.IsDead();
}

uint32_t repairAudioKey() {
    static const uint32_t key = nameHash("repairAudio");
    return key;
}

bool walksWithOrders(const CUnit& unit) {
    return unit.typeInfo != nullptr && (unit.typeInfo->acceptsOrders || unit.typeInfo->IsKind0or5());
}

// The best target of one search: the lowest score wins; `settled` ends the
// search at once (the unit's link target).
struct SupplyPick {
    CPhysObj* object  = nullptr;
    float     score   = kNoScore;
    bool      settled = false;

    void Offer(CPhysObj* candidate, float candidateScore) {
        if (candidateScore < score) {
            object = candidate;
            score  = candidateScore;
        }
    }
    void Settle(CPhysObj* candidate, float candidateScore) {
        object  = candidate;
        score   = candidateScore;
        settled = true;
    }
};

void showWholeNumber(int channel, const Vec3& at, float value) {
    addFloatingNumber(kNumberFont, channel, at, value);
}

std::string outpostMarkerBone(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "bone_light%d", index + 1);
    return name;
}

}  // namespace

// ---------------------------------------------------------------- supply

bool CUnit::SupplyStep(float dt) {
    const int ability = Ability();
    if (ability != kUnitAbilitySupply && ability != kUnitAbilitySupplyTurret)
        return false;

    // 1. A used-up wreck or a carried unit is no work any more (deleted
    // ones the watch has let go already).
    if (CPhysObj* current = supplyTarget) {
        bool keep = !current->IsDead();
        if (keep && current->GetKind() == kWreckKind)
            keep = !static_cast<CPhysObjSimple*>(current)->reclaimFinished;
        else if (keep && current->GetKind() == kUnitKind)
            keep = (static_cast<CUnit*>(current)->unitFlags & kUnitFlagCarried) == 0;
        if (!keep)
            supplyTarget = nullptr;
    }

    // 2. Looking for work.
    if (supplyTarget == nullptr && ((objectId ^ stepCounter) & kSupplySearchPhase) == 0)
        supplyTarget = FindSupplyWork();

    // 3. Nothing to do.
    CPhysObj* work = supplyTarget;
    if (work == nullptr) {
        Trigger("RetractSupply", nullptr);
        SetRepairAudio(false);
        return false;
    }

    const Vec3 here = Position();
    const Vec3 there = work->Position();
    const float d2 = vec3LengthSq(there - here);
    CUnit* const patient = work->GetKind() == kUnitKind ? static_cast<CUnit*>(work) : nullptr;

    // 5. Out of reach: vehicles are followed, infantry come by themselves.
    if (d2 > supplyWorkingRadiusSq) {
        if (patient != nullptr && !patient->IsInfantry() && latchMode == kUnitLatchFree)
            MoveTo(there, kFollowRadius);
        Trigger("RetractSupply", nullptr);
        SetRepairAudio(false);
        return true;
    }

    // 4. At work.
    if (patient != nullptr && (patient->unitFlags & kUnitFlagOnPath) != 0 &&
        d2 > kFollowMovingShare * supplyWorkingRadiusSq && latchMode == kUnitLatchFree)
        MoveTo(there, kFollowRadius);
    else
        StopMoving();
    SetRepairAudio(true);
    PlaySupplyWorkAnim();

    bool done = false;
    if (work->GetKind() == kWreckKind) {
        const ReclaimStep step = static_cast<CPhysObjSimple*>(work)->StepReclaim(SupplyRepairRate, &reclaimState);
        const int credits = static_cast<int>(step.amount);
        if (credits > 0 && playerExists(TeamID)) {
            CPlayer* owner = playerAt(TeamID);
            if (step.finished) {
                owner->AwardStat(kStatReclaimU, here);
                owner->AwardStat(kStatReclaimAll, here);
            }
            owner->AddCredits(credits, true);
            if (symIsTrue("GameShowMoneyNumbers"))
                showWholeNumber(kMoneyChannel, there, static_cast<float>(credits));
        }
        done = step.finished;
    } else if (patient != nullptr && patient->alliedTeamID == alliedTeamID) {
        const float healed = patient->Heal(dt, SupplyRepairRate, 0.0f);
        // Healing numbers come in whole points; the fraction waits for more.
        healFraction += healed;
        if (healFraction > 1.0f) {
            const float whole = static_cast<float>(static_cast<int>(healFraction));
            healFraction -= whole;
            if (symIsTrue("GameShowHealingNumbers"))
                showWholeNumber(kHealingChannel, there, whole);
        }
        done = patient->hitPoints >= patient->maxHitPoints;
    } else if (patient != nullptr) {
        if (patient->DisarmTick(MineDisarmRate) >= 1.0f) {
            patient->Destroy();
            if (playerExists(TeamID))
                playerAt(TeamID)->AwardStat(kStatMineDisarmed, here);
            done = true;
        }
    }

    DrawSupplyBeams(there, dt);

    // Facing the work: the aim node turns where there is one, else the body.
    const Vec3 toward = there - here;
    const float heading = vec3HeadingDegrees(toward);
    if (boneStateAim != nullptr)
        aimYawOffset = wrap180(heading - vec3HeadingDegrees(forwardOf(worldMatrix)));
    else
        TurnToward(heading, dt);

    if (done)
        supplyTarget = nullptr;
    return true;
}

CPhysObj* CUnit::FindSupplyWork() {
    if (TeamID < 0 || TeamID > kSupplyOwnerSlotLast)
        return nullptr;
    const Vec3 here = Position();
    int allies[kUnitListCount + 1] = {};
    const int allyCount = playerAlliesOf(TeamID, allies);
    SupplyPick pick;

    if (walksWithOrders(*this)) {
        // Pass 1: damaged units of the alliance by path length (straight
        // distance within the working radius for a unit on a pad); the
        // unit it is linked to goes first.
        CUnit* const linked = linkTarget;
        for (int a = 0; a < allyCount && !pick.settled; ++a) {
            const int slot = allies[a];
            for (int i = 0; i < unitListSize(slot) && !pick.settled; ++i) {
                CUnit* unit = unitListAt(slot, i);
                if (unit == nullptr || unit == this || !available(*unit))
                    continue;
                const float threshold = unit == linked ? 1.0f : SupplyServiceThreshold;
                if (!(unit->hitPoints < unit->maxHitPoints * threshold))
                    continue;
                if (unit == linked && (unit->unitFlags & kUnitFlagOnPath) != 0) {
                    pick.Settle(unit, 0.0f);
                    break;
                }
                float score = 0.0f;
                if (latchMode != kUnitLatchFree) {
                    score = vec3LengthSq(unit->Position() - here);
                    if (!(score < supplyWorkingRadiusSq))
                        continue;
                } else {
                    float length = 0.0f;
                    if (!navPathLength(NavmeshIndex, here, unit->Position(), length) ||
                        !(length < SupplyDetectRadius))
                        continue;
                    score = length * length;
                }
                if (unit == linked)
                    pick.Settle(unit, score);
                else
                    pick.Offer(unit, score);
            }
        }
    } else if (latchMode != kUnitLatchPad) {
        return nullptr;
    }
    if (pick.settled)
        return pick.object;

    // Pass 2: the nearest damaged unit of the alliance within reach.
    if (pick.object == nullptr && allyCount > 0) {
        for (int a = 0; a < allyCount; ++a) {
            const int slot = allies[a];
            for (int i = 0; i < unitListSize(slot); ++i) {
                CUnit* unit = unitListAt(slot, i);
                if (unit == nullptr || unit == this || !available(*unit) || !(unit->hitPoints < unit->maxHitPoints))
                    continue;
                const float d2 = vec3LengthSq(unit->Position() - here);
                if (d2 < supplyWorkingRadiusSq)
                    pick.Offer(unit, d2);
            }
        }
    }

    // Enemy mines within reach; one that holds a unit first.
    if (MineDisarmRate > 0.0f) {
        int enemies[kUnitListCount + 1] = {};
        const int enemyCount = playerEnemiesOf(TeamID, enemies);
        for (int e = 0; e < enemyCount; ++e) {
            const int slot = enemies[e];
            for (int i = 0; i < mineListSize(slot); ++i) {
                CUnit* mine = mineListAt(slot, i);
                if (mine == nullptr || !available(*mine))
                    continue;
                const float d2 = vec3LengthSq(mine->Position() - here);
                if (d2 < supplyWorkingRadiusSq)
                    pick.Offer(mine, d2 * (mine->heldUnit != nullptr ? kMineHoldingScore : kMineScore));
            }
        }
    }

    // Wrecks within reach.
    for (CPhysObjSimple* wreck : reclaimableObjects()) {
        if (wreck == nullptr || wreck->IsDead() || wreck->reclaimFinished)
            continue;
        const float d2 = vec3LengthSq(wreck->Position() - here);
        if (d2 < supplyWorkingRadiusSq)
            pick.Offer(wreck, d2 * kWreckScore);
    }
    return pick.object;
}

// The state script may name a start and a loop animation for the work:
// channel 1 first holds the loop animation, and once that has run its
// course the start animation takes over and repeats; without a loop
// animation the start animation plays at once.
void CUnit::PlaySupplyWorkAnim() {
    if (modelInstance == nullptr)
        return;
    const std::string start = GetStateDataString(kSupplyStartAnimKey);
    if (start.empty())
        return;
    const std::string playing = modelInstance->GetChannelAnimName(kWorkAnimChannel);
    if (playing == start)
        return;
    const std::string loop = GetStateDataString(kSupplyLoopAnimKey);
    if (loop.empty()) {
        modelInstance->PlayAnimStr(start, kPlayLooping, kWorkAnimChannel);
        return;
    }
    if (playing != loop) {
        modelInstance->PlayAnimStr(loop, kPlayStopAndHold, kWorkAnimChannel);
        return;
    }
    const AnimChannel* channel = modelInstance->Channel(kWorkAnimChannel);
    if (channel != nullptr && channel->time >= channel->duration)
        modelInstance->PlayAnimStr(start, kPlayLooping, kWorkAnimChannel);
}

void CUnit::DrawSupplyBeams(const Vec3& to, float dt) {
    supplyParticleTimer += dt;
    bool spawn = false;
    if (supplyParticleTimer > SupplySourceParticlesSpawnPeriod) {
        supplyParticleTimer -= SupplySourceParticlesSpawnPeriod;
        spawn = true;
    }
    CMaterial* material = getMaterial("mat_RechargeLineStrip");
    for (int i = 0; i < 2; ++i) {
        Vec3 from;
        if (!BeamSourcePoint(from, i))
            continue;
        drawBeam(material, from, to, kBeamSegments, kBeamColour, kBeamHalfWidth, 0.0f, 1.0f);
        if (!spawn)
            continue;
        if (CParticleEmitter* emitter = createParticleEmitter(supplySourceParticles)) {
            emitter->SetPosition(from);
            emitter->SetOwner(nullptr);
        }
    }
}

void CUnit::SetRepairAudio(bool on) {
    if (HasSoundSlot(kRepairSoundSlot) == on)
        return;
    if (!on) {
        StopSoundSlot(kRepairSoundSlot, kRepairSoundFade);
        return;
    }
    const char* name = GetStateDataString(repairAudioKey());
    if (name == nullptr || name[0] == '\0')
        return;
    SoundVoice voice = 0;
    if (playSoundLoop3D(getSound(name), Position(), voice) && voice != 0)
        SetSoundSlot(kRepairSoundSlot, voice);
}

// ---------------------------------------------------------------- links and carrying

bool CUnit::InDropZone() const {
    const Vec3 here = Position();
    for (int i = 0; i < outpostCount(); ++i) {
        COutpost* outpost = outpostAt(i);
        if (outpost == nullptr || outpost->nocap || !(vec3LengthSq(outpost->Position() - here) < kDropZoneOutpostSq))
            continue;
        if (outpost->GetAlliedTeam() != alliedTeamID || outpost->IsHeldByAlliesOf(TeamID))
            return true;
    }
    for (int i = 0; i < fortressCount(); ++i) {
        CFortress* fortress = fortressAt(i);
        if (fortress != nullptr && fortress->GetAlliedTeam() != alliedTeamID &&
            vec3LengthSq(fortress->Position() - here) < kDropZoneFortressSq)
            return true;
    }
    return false;
}

void CUnit::LinkStep(bool carry) {
    if (((objectId ^ stepCounter) & kLinkPhase) != 0)
        return;

    // 1. A carrier near an enemy structure sets its riders down one at a
    // time, the last first, while nobody shoots at it.
    if (carry && InDropZone()) {
        if (!stackedUnits.empty() &&
            static_cast<int32_t>(stepCounter) - lastDamageTick >= kSetDownCalmTicks) {
            CUnit* rider = stackedUnits.back();
            stackedUnits.pop_back();
            SetOutpostMarker(static_cast<int>(stackedUnits.size()), false);
            if (rider != nullptr)
                rider->PlaceForCapture(Position() - kSetDownBehind * forwardOf(worldMatrix));
        }
        return;
    }

    // 2. Recruiting: the nearest free infantry of the alliance in range,
    // while fewer than the type's count follow it.
    if (typeInfo == nullptr)
        return;
    const Vec3 here = Position();
    int allies[kUnitListCount + 1] = {};
    const int allyCount = playerAlliesOf(TeamID, allies);
    int linked = 0;
    CUnit* nearest = nullptr;
    float nearestSq = typeInfo->abilityRangeSq;
    for (int a = 0; a < allyCount; ++a) {
        const int slot = allies[a];
        for (int i = 0; i < unitListSize(slot); ++i) {
            CUnit* unit = unitListAt(slot, i);
            if (unit == nullptr || unit == this)
                continue;
            // Followers and riders; a rider set down to capture follows no more.
            if (unit->linkTarget == this && unit->order == kOrderLinkUnit) {
                ++linked;
                continue;
            }
            if (!available(*unit) || !unit->IsInfantry() || unit->order == kOrderLinkUnit ||
                (unit->unitFlags & kUnitFlagCharging) != 0 || unit->Ability() == kUnitAbilityAttractInfantryLinks)
                continue;
            const float d2 = vec3LengthSq(unit->Position() - here);
            if (d2 < nearestSq) {
                nearest   = unit;
                nearestSq = d2;
            }
        }
    }
    if (nearest == nullptr || linked >= typeInfo->abilityParamCount)
        return;
    nearest->unitFlags &= ~kUnitFlagPatrolRouteChosen;
    nearest->order      = kOrderLinkUnit;
    nearest->orderParam = -1;
    nearest->SetLinkTarget(this);
}

bool CUnit::AddStacked(CUnit* unit) {
    if (unit == nullptr || typeInfo == nullptr ||
        static_cast<int>(stackedUnits.size()) >= typeInfo->abilityParamCount)
        return false;
    SetOutpostMarker(static_cast<int>(stackedUnits.size()), true);
    stackedUnits.push_back(unit);
    return true;
}

bool CUnit::StackOn(CUnit* carrier) {
    if (carrier == nullptr || carrier == this || !carrier->AddStacked(this))
        return false;
    unitFlags |= kUnitFlagCarried;
    const Vec3 here = Position();
    SetPosition({here.x, here.y, kStackedHeight});
    return true;
}

// ---------------------------------------------------------------- outpost markers

void CUnit::SetOutpostMarker(int index, bool on) {
    if (modelInstance == nullptr || index < 0 || index >= kOutpostMarkerBones)
        return;
    const std::string bone = outpostMarkerBone(index);
    modelInstance->RemoveAttachments(bone.c_str());
    if (!on)
        return;
    std::string material = "mat_OutpostMarker";
    std::string colour;
    teamColorFor(colour, TeamID, true);
    material += colour;
    const float s = kOutpostMarkerScale;
    modelInstance->AttachModelWithMaterial("OutpostMarker.amf", material.c_str(), nameHash(bone.c_str()),
                                           {0.0f, 0.0f, 0.0f}, {s, s, s}, {0.0f, 0.0f, 0.0f}, 0.0f, 0);
}

void CUnit::RefreshOutpostMarkers() {
    if (modelInstance == nullptr)
        return;
    for (int i = 0; i < kOutpostMarkerBones; ++i) {
        if (modelInstance->RemoveAttachments(outpostMarkerBone(i).c_str()) > 0)
            SetOutpostMarker(i, true);
    }
}
