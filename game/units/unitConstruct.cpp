// Building a unit from its "WorldObject" record, and the definitions its
// units share.

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/recorddb/tavoFieldTypes.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoNavAgents.h"
#include "game/player/itemStats.h"
#include "game/player/player.h"
#include "game/units/scenery.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr int  kNoOverrideTable = -1;      // a plain record key: no server override

// The keys of one unit's record: the server's tuning of table 3 first (the
// record's own row, then its variant's), then the record's value; a key the
// record lacks leaves the value it had (the built-in default).
struct SUnitKeys {
    const CRecord* record  = nullptr;
    // Stays null unless the unit's record names a variant or, for a trial stack type, the trimmed
    // name finds one.
    const CRecord* variant = nullptr;

    void Float(float& out, const char* key, bool tuned = false) const {
        // An untuned key passes neither the table nor the variant, so neither the server's rows
        // nor the variant's can change it.
        gameDataRecordFloat(out, nameHash(key), tuned ? kGameDataUnits : kNoOverrideTable, record,
                            tuned ? variant : nullptr);
    }
    void Int(int32_t& out, const char* key, bool tuned = false) const {
        int value = out;
        if (gameDataRecordInt(value, nameHash(key), tuned ? kGameDataUnits : kNoOverrideTable, record,
                              tuned ? variant : nullptr))
            out = value;
    }
    void Scale(float& value, const char* modKey) const {
        gameDataRecordScale(value, nameHash(modKey), kGameDataUnits, record, variant);
    }
    // A tuned key times its factor key.
    void Scaled(float& out, const char* key, const char* modKey) const {
        // The value must be in place before its factor: a Range of 20 with a RangeMod of 1.5 ends
        // as 30.
        Float(out, key, true);
        Scale(out, modKey);
    }
    void Flag(uint32_t& word, uint32_t bit, const char* key) const {
        // Starting from the current bit lets a missing key keep it, and the other bits of the word
        // are left as they are.
        bool on = (word & bit) != 0;
        if (gameDataRecordBool(on, nameHash(key), kNoOverrideTable, record, nullptr))
            word = on ? (word | bit) : (word & ~bit);
    }
    bool Has(const char* key) const {
        return record != nullptr && record->FindProperty(nameHash(key)) != nullptr;
    }
    std::string Text(const char* key, const char* fallback = "") const {
        const CBaseType* field = record != nullptr ? record->FindProperty(nameHash(key)) : nullptr;
        // The fallback stands in only for a missing key. A key present with empty text comes back
        // empty, which is how a record can switch a default off.
        return field != nullptr ? field->ToString() : std::string(fallback);
    }
    void Vec(Vec3& out, const char* key) const {
        const CBaseType* field = record != nullptr ? record->FindProperty(nameHash(key)) : nullptr;
        // A missing field and one of another type both fail this cast and leave the caller's
        // value.
        if (const auto* v = dynamic_cast<const CVector3Type*>(field))
            out = v->value;
    }
    void Vec(Vec4& out, const char* key) const {
        const CBaseType* field = record != nullptr ? record->FindProperty(nameHash(key)) : nullptr;
        if (const auto* v = dynamic_cast<const CVector4Type*>(field))
            out = v->value;
    }
    CAnimation* Anim(const char* key) const {
        return CWorldObject::ReadAnimationProperty(record, nameHash(key));
    }
    // A sound name's hash when such a sound exists, else 0.
    uint32_t Sound(const char* key, uint32_t current) const {
        // A missing key keeps the current sound, whereas an empty one ends as 0.
        if (!Has(key))
            return current;
        const std::string name = Text(key);
        return name.empty() ? 0 : soundNameHash(name.c_str());
    }
    // An emitter name's hash; 0 for an empty name.
    uint32_t Emitter(const char* key, const char* fallback) const {
        const std::string name = Has(key) ? Text(key) : std::string(fallback);
        return name.empty() ? 0 : nameHash(name.c_str());
    }
};

std::string recordName(const CRecord* record) {
    const CBaseType* field = record != nullptr ? record->FindProperty(nameHash("Name")) : nullptr;
    return field != nullptr ? field->ToString() : std::string();
}

}  // namespace

// Builds the unit in numbered steps whose order matters. The type and variant are found first
// because the tuned keys read the variant's rows. The keys come next, so that the spawn's
// configuration lines can replace what the record set. The owner is final only after those lines,
// and the side, the core symbol and the item modifiers depend on it. The co-op scaling multiplies
// finished values and so comes last.
CUnit::CUnit(const CRecord* record, const Matrix4& start, const std::vector<std::string>* configLines,
             const Vec3& scale)
    : CWorldObject(record, scale, nullptr, false, false) {
    InitWatches();
    // 1-2. The world object, the built-in defaults, the spawn tick and an id.
    localMatrix = start;
    ResetTransform(&start);
    LoadModel(true);
    // Without a record there are no attachments to add, and the Int, Float and Flag reads below
    // leave the built-in defaults.
    if (record != nullptr)
        AddAttachmentsFromRecord(record);
    // AgeBoost measures the unit's age from this tick.
    spawnTick = static_cast<int32_t>(stepCounter);
    EnsureObjectId();

    // 3. The variant record.
    SUnitKeys keys;
    keys.record = record;
    const std::string variantName = keys.Text("VariantOf");
    if (!variantName.empty())
        keys.variant = findWorldObjectRecord(variantName.c_str());

    // 4. The unit type, "EnvObj" for a type the catalogue lacks; with no
    // "EnvObj" either, no type at all.
    Name = recordName(record);
    const std::string typeOverride = keys.Text("TypeNameOverride");
    // The override only changes which type is looked up. Name keeps the record's own name, which
    // the trial stack and Steamroller tests below use.
    const std::string typeName = typeOverride.empty() ? Name : typeOverride;
    typeId = unitTypeIdByName(typeName.c_str());
    if (typeId < 0)
        typeId = unitTypeIdByName("EnvObj");
    typeInfo = unitTypeByIndex(typeId);
    if (typeInfo == nullptr)
        typeId = -1;

    // 5. A trial stack type takes its variant from its name less one "_".
    if (keys.variant == nullptr && typeInfo != nullptr && typeInfo->trialStack && !Name.empty() &&
        Name.back() == '_')
        keys.variant = findWorldObjectRecord(Name.substr(0, Name.size() - 1).c_str());

    // 6-10. Update list, steamroller, CTF core, slow trap, mine.
    const int category = Category();
    const int ability  = Ability();
    // The update list: the early one for creeps and money makers.
    JoinUpdateList(category == kUnitCategoryCreep || ability == kUnitAbilityGenerateMoney);
    if (strcasecmp(Name.c_str(), "Steamroller") == 0)
        unitFlags2 |= kUnitFlag2Steamroller;
    if (ability == kUnitAbilityCTFCore) {
        unitFlags |= kUnitFlagCore | kUnitFlagCoreAtHome;
        ctfCoreList().push_back(this);
    }
    if (ability == kUnitAbilitySlowTrap)
        slowTrapList().push_back(this);
    if (category == kUnitCategoryMine)
        unitFlags |= kUnitFlagMine;

    // 11. The record's keys.
    keys.Int(CriticalHitZone, "CriticalHitZone");
    keys.Int(ProtectedHitZone, "ProtectedHitZone");
    keys.Scaled(Range, "Range", "RangeMod");
    // Squared after RangeMod has been applied; a later change of Range must renew it, or the two
    // would disagree.
    rangeSq = Range * Range;
    keys.Float(RangeFalloff, "RangeFalloff", true);
    keys.Float(RangeBlast, "RangeBlast", true);
    keys.Float(MinRange, "MinRange");
    keys.Float(VisionRange, "VisionRange", true);
    keys.Float(RadarRange, "RadarRange", true);
    keys.Float(RadarJamRange, "RadarJamRange", true);
    keys.Float(RangeArc, "RangeArc", true);
    // RangeArc is the full width in degrees, so the factor pi / 360 gives half of it in radians:
    // 90 becomes 45 degrees, whose cosine is about 0.707. From 180 up the limit is -1, which no
    // cosine falls below.
    rangeArcCos = RangeArc >= 180.0f ? -1.0f : mCos(RangeArc * kPi / 360.0f);
    keys.Scaled(FireDelay, "FireDelay", "FireDelayMod");
    keys.Float(FireDelayNoPower, "FireDelayNoPower", true);
    keys.Float(FireDelayStasisMult, "FireDelayStasisMult", true);
    keys.Float(FireAltDelay, "FireAltDelay", true);
    keys.Float(FireAnimSpeed, "FireAnimSpeed");
    keys.Float(ShotLifespan, "ShotLifespan");
    keys.Vec(ShotSize, "ShotSize");
    keys.Float(ShotChanceRoll, "ShotChanceRoll", true);
    keys.Float(ShotSpeed, "ShotSpeed", true);
    keys.Float(ShotLinearDamp, "ShotLinearDamp");
    keys.Float(ShotDamageVelocityInfluence, "ShotDamageVelocityInfluence");
    keys.Scaled(MissileSpeed, "MissileSpeed", "MissileSpeedMod");
    keys.Int(MissileWiggle, "MissileWiggle");
    keys.Int(ShotAimWiggle, "ShotAimWiggle");
    keys.Float(ShotAimLeadingEffectiveness, "ShotAimLeadingEffectiveness");
    keys.Int(NavmeshIndex, "NavmeshIndex");
    keys.Float(MeleeDPS, "MeleeDPS", true);
    keys.Float(KineticDamage, "KineticDamage", true);
    keys.Scaled(ShotDamage, "ShotDamage", "ShotDamageMod");
    keys.Float(OutpostMultDmg, "OutpostMultDmg", true);
    keys.Float(ShotDamageOnAirMult, "ShotDamageOnAirMult", true);
    keys.Float(ShotDamageOnGndMult, "ShotDamageOnGndMult", true);
    keys.Float(FortDamageScalar, "FortDamageScalar", true);
    keys.Scaled(MissileDamage, "MissileDamage", "MissileDamageMod");
    keys.Scaled(hitPoints, "HitPoints", "HitPointsMod");
    // Taken after tuning and scaling, so the unit starts with full hit points.
    maxHitPoints = hitPoints;
    keys.Float(HealRateMod, "HealRateMod");
    keys.Int(ArmorType, "ArmorType", true);
    keys.Int(WeaponType, "WeaponType", true);
    shotFireSound    = keys.Sound("ShotFireSounds", shotFireSound);
    missileFireSound = keys.Sound("MissileFireSounds", missileFireSound);
    shotMuzzleFlash  = keys.Emitter("ShotMuzzleFlash", "");
    shotFFParticles  = keys.Emitter("ShotFFParticles", "");
    keys.Float(AimZSpinRatio, "AimZSpinRatio");
    keys.Int(TeamID, "TeamID");
    keys.Scaled(AimTurnRate, "AimTurnRate", "AimTurnRateMod");
    keys.Float(AimTurnRateVertical, "AimTurnRateVertical");
    // Filled in before the owner's unitAimTurnMod is applied in step 24, so the vertical rate
    // takes the tuned AimTurnRate without that item modifier.
    if (AimTurnRateVertical == 0.0f)
        AimTurnRateVertical = AimTurnRate;
    keys.Float(AimUpDefault, "AimUpDefault");
    keys.Float(UnitTurnRate, "UnitTurnRate");
    keys.Float(Acceleration, "Acceleration");
    keys.Float(Deceleration, "Deceleration");
    keys.Scaled(MoveSpeed, "MoveSpeed", "MoveSpeedMod");
    keys.Float(AtTargetDistance, "AtTargetDistance");
    keys.Float(TerrainNormalAdjustmentRate, "TerrainNormalAdjustmentRate");
    keys.Float(AbductRes, "AbductRes", true);
    MoveAnimation = keys.Anim("MoveAnimation");
    keys.Float(MoveAnimationSpeed, "MoveAnimationSpeed");
    keys.Float(PanicAnimationSpeed, "PanicAnimationSpeed");
    keys.Float(IdleAnimationSpeed, "IdleAnimationSpeed");
    IdleAnimation     = keys.Anim("IdleAnimation");
    AttackPrepareAnim = keys.Anim("AttackPrepareAnim");
    AttackRelaxAnim   = keys.Anim("AttackRelaxAnim");
    DeployAnim        = keys.Anim("DeployAnim");
    DefendAnim        = keys.Anim("DefendAnim");
    PropAnim          = keys.Anim("PropAnim");
    AimVerticalAnim   = keys.Anim("AimVerticalAnim");
    keys.Float(PropAnimSpeed, "PropAnimSpeed", true);
    ReadAnimationListProperty(record, nameHash("FireAnimation"), FireAnimation);
    ReadAnimationListProperty(record, nameHash("FireAnimationAlt"), FireAnimationAlt);
    // The second name is an emitter used when the key is missing, not another key to look up. An
    // empty key gives 0 for that entry.
    damageEmitterNames[0] = keys.Emitter("UnitDamage40", "UnitDamage50");
    damageEmitterNames[1] = keys.Emitter("UnitDamage70", "UnitDamage80");
    damageEmitterNames[2] = keys.Emitter("UnitDamage90", "FireBurnDamage");
    keys.Float(DefendLassoRange, "DefendLassoRange");
    keys.Float(PickupIndicatorScale, "PickupIndicatorScale");
    keys.Scaled(SupplyRepairRate, "SupplyRepairRate", "SupplyRepairRateMod");
    keys.Float(MineDisarmRate, "MineDisarmRate", true);
    // Inverted into a factor that DisarmTick multiplies into each step: a resistance of 4 gives
    // 0.25, so disarming takes four times as long.
    float resistance = 1.0f;
    keys.Float(resistance, "MineDisarmResistance", true);
    mineDisarmFactor = resistance > 0.0f ? 1.0f / resistance : 1.0f;   // none or nonsense: plain rate
    keys.Float(SupplyDetectRadius, "SupplyDetectRadius");
    // The local holds the default for a record without the key. Only the square is kept, 25 for a
    // radius of 5, ready for comparison with squared distances.
    float workingRadius = 5.0f;
    keys.Float(workingRadius, "SupplyWorkingRadius");
    supplyWorkingRadiusSq = workingRadius * workingRadius;
    keys.Float(SupplyServiceThreshold, "SupplyServiceThreshold");
    supplySourceParticles = keys.Emitter("SupplySourceParticles", "SupplyRecharge");
    keys.Float(SupplySourceParticlesSpawnPeriod, "SupplySourceParticlesSpawnPeriod");
    keys.Vec(FiringConfig, "FiringConfig");
    keys.Float(RotationResetDelay, "RotationResetDelay", true);
    keys.Float(RotationResetDelayRandom, "RotationResetDelayRandom", true);
    keys.Float(RotationWanderPeriod, "RotationWanderPeriod", true);
    keys.Float(AimWanderSpeed, "AimWanderSpeed", true);
    keys.Float(RotationWanderMaxArc, "RotationWanderMaxArc", true);
    keys.Float(TargetZOffset, "TargetZOffset");
    keys.Float(MissileLifespan, "MissileLifespan");
    keys.Float(MissileLobFire, "MissileLobFire");
    keys.Float(MissileLobHeight, "MissileLobHeight");
    dropParticles = keys.Emitter("ParticlesOnVarnDrop", "UnitPlacedFromVarn");
    // Each default reads as decal name, x offset, y offset and spacing. The two differ only in the
    // sign of x, which puts one mark on either side. An empty key leaves its mark disabled.
    treadMarks[0].Parse(keys.Text("TreadMarkDecalDef1", "tankTreads -0.53 -0.3 0.35").c_str());
    treadMarks[1].Parse(keys.Text("TreadMarkDecalDef2", "tankTreads 0.53 -0.3 0.35").c_str());
    PanicAnimation = keys.Anim("PanicAnimation");
    keys.Float(MovePanicSpeed, "MovePanicSpeed");
    float panicRadius = 10.0f;
    keys.Float(panicRadius, "PanicedByVarnRadius");
    panicRadiusSq = panicRadius * panicRadius;
    keys.Float(PanicCooldownTimer, "PanicCooldownTimer");
    keys.Float(PanicDuration, "PanicDuration");
    keys.Float(HPModTransportWeight, "HPModTransportWeight", true);
    keys.Float(CarryWeightMod, "CarryWeightMod", true);
    keys.Float(ThreePointTurn, "ThreePointTurn");
    keys.Float(MoveWhileTurningMaxAngle, "MoveWhileTurningMaxAngle");
    keys.Float(SteerWheelAngConv, "SteerWheelAngConv");
    keys.Vec(SelectionSphere, "SelectionSphere");
    keys.Scaled(SustainFireTime, "SustainFireTime", "SustainFireTimeMod");
    keys.Scaled(ReloadTime, "ReloadTime", "ReloadTimeMod");
    keys.Int(ShotProjEffects, "ShotProjEffects");
    keys.Int(MissileProjEffects, "MissileProjEffects");
    keys.Scaled(PowerGen, "PowerGen", "PowerGenMod");
    keys.Int(UnitSpecial, "UnitSpecial");
    keys.Int(GuardianPower, "GuardianPower", true);
    keys.Int(DmgPassThroughChance, "DmgPassThroughChance", true);
    keys.Float(GuardianEnergyDrain, "GuardianEnergyDrain", true);
    // The flag keys.
    keys.Flag(unitFlags, kUnitFlagMustMoveInFacing, "MustMoveInFacingDirection");
    keys.Flag(unitFlags, kUnitFlagAlignToTerrain, "AlignToTerrainNormal");
    keys.Flag(unitFlags, kUnitFlagCanAimToward, "CanAimToward");
    keys.Flag(unitFlags, kUnitFlagCanHitAir, "CanHitAir");
    keys.Flag(unitFlags, kUnitFlagCanHitGround, "CanHitGround");
    keys.Flag(unitFlags, kUnitFlagCanHitAny, "CanHitQuorvelAnyForm");
    keys.Flag(unitFlags, kUnitFlagMissiles, "HasMissiles");
    keys.Flag(unitFlags, kUnitFlagAimForMissiles, "NeedToAimToFireMissiles");
    keys.Flag(unitFlags, kUnitFlagRegularShot, "HasRegularShot");
    keys.Flag(unitFlags, kUnitFlagCanBePaniced, "CanBePaniced");
    keys.Flag(unitFlags, kUnitFlagMissileHoming, "MissileIsHoming");
    keys.Flag(unitFlags, kUnitFlagMissileCanDmgFort, "MissileCanDmgFort");
    keys.Flag(unitFlags2, kUnitFlag2ShotCanDmgFort, "ShotCanDmgFort");
    // Both branches write the flag so that it follows GuardianPower, which the server can tune.
    // AgeBoost and ApplyCoopDifficulty skip units that carry it.
    if (GuardianPower != kGuardianPowerNone)
        unitFlags |= kUnitFlagGuardian;
    else
        unitFlags &= ~kUnitFlagGuardian;

    // 12. The shared definition.
    sharedDef = unitSharedDefOf(record);

    // 13. Skeleton nodes.
    if (modelInstance != nullptr) {
        // Asks the instance for a node the unit may turn itself; the plain lookup below yields a
        // const node for the fire points. Either gives null for an empty name.
        const auto controlled = [&](const char* key) -> ModelNode* {
            const std::string node = keys.Text(key);
            return node.empty() ? nullptr : modelInstance->GetControlledNode(node.c_str());
        };
        const auto plain = [&](const char* key) -> const ModelNode* {
            const std::string node = keys.Text(key);
            return node.empty() ? nullptr : findModelNode(modelInstance, node.c_str());
        };
        boneAimHorizontal = controlled("BoneAimHorizontal");
        boneAimVertical   = controlled("BoneAimVertical");
        steerWheel1       = controlled("SteerWheel1");
        steerWheel2       = controlled("SteerWheel2");
        aimZSpinP         = controlled("AimZSpinP");
        aimZSpinN         = controlled("AimZSpinN");
        aimUpSpin         = controlled("AimUpSpin");
        boneFirePoint     = plain("BoneFirePoint");
        boneFirePointAlt  = plain("BoneFirePointAlt");
    }
    // Needs the shared definition of step 12, whose AimVerticalAnimPos supplies the starting pitch
    // in y.
    if (AimVerticalAnim != nullptr && sharedDef != nullptr)
        aimPitch = sharedDef->AimVerticalAnimPos.y;

    // 14. The spawn's configuration lines, then the shield's colour.
    if (configLines != nullptr)
        ApplyConfigLines(*configLines);
    // An owner outside the eight slots is slot 0.
    if (TeamID < 0 || TeamID >= kUnitListCount)
        TeamID = 0;
    // Copied only now because a "team" configuration line may have replaced the record's TeamID,
    // and the range check must have run. The shield colour waits for the same reason.
    team = TeamID;
    SetShieldTeamColor(TeamID);

    // 15. An artillery unit deploys.
    if (DeployAnim != nullptr && typeInfo != nullptr && typeInfo->isArtillery && modelInstance != nullptr)
        modelInstance->PlayAnim(DeployAnim, 2, 4);

    // 16. First scans spread over the ticks after the units built together.
    lastScanTick = groundUnitTotal();

    // 17. The side.
    if (playerExists(TeamID))
        alliedTeamID = playerAt(TeamID)->team;
    else if (TeamID < playerCount())
        alliedTeamID = TeamID & 1;

    // 18-19. The lists, and a core's "out" symbol of its side.
    AddToLists();
    // The side must be settled first, since it ends the symbol's name: a core of side 1 sets
    // "CTFCoreOut1" to "0".
    if ((unitFlags & kUnitFlagCore) != 0) {
        char symbol[32];
        std::snprintf(symbol, sizeof symbol, "%s%d", "CTFCoreOut", alliedTeamID);
        symSet(symbol, "0");
    }

    // 20. Spinning nodes.
    for (const CZSpinDef& def : readZSpinDefs(record, modelInstance)) {
        CZSpin spin;
        spin.node  = def.node;
        // Both speeds start equal, so the node begins at its target rate instead of building up to
        // it.
        spin.speed = spin.targetSpeed = def.speed;
        zSpins.push_back(spin);
    }

    // 21-22. The state controller and what it tells the unit.
    const std::string controller = keys.Text("StateController");
    if (!controller.empty())
        InitStateController(controller.c_str());
    stateValue = GetStateDataInt(kUnitStateValueKey);
    const uint32_t aimNode = GetStateDataHash(kUnitBoneStateAimKey);
    if (aimNode != 0 && modelInstance != nullptr)
        boneStateAim = modelInstance->GetControlledNodeByHash(aimNode);

    // 23. The navigation agent.
    int32_t obstacle = 1;
    keys.Int(obstacle, "NavmeshObstacle");
    int32_t avoid = 1;
    keys.Int(avoid, "NavmeshAvoid");
    // Obstacle kinds 1, 2 and 3 become 1, 2 and 18, and avoidance adds 4, so kind 3 with avoidance
    // gives 22. Another nonzero kind starts from 0 but still gets an agent, while kind 0 gets none
    // whatever avoidance says.
    int32_t agentFlags = obstacle == 1 ? 1 : obstacle == 2 ? 2 : obstacle == 3 ? 18 : 0;
    if (avoid != 0)
        agentFlags |= 4;
    if (obstacle != 0) {
        navFlags = agentFlags;
        // The agent is handed this unit's address for its callback, so it must not outlive the
        // unit.
        navAgent = navAgentCreate(NavmeshIndex, static_cast<uint8_t>(navFlags), &CUnit::PathCallback, this);
    }

    // 24. The owner's item modifiers.
    const CItemStatBlock& stats = unitOwnerStats(*this);
    // These multiply the values already read and tuned: a MoveSpeed of 8 with an infantrySpeedMod
    // of 1.25 becomes 10. Infantry has its panic speed scaled too, tanks do not, and the tank
    // factor is skipped for a unit that counts as infantry.
    if (IsInfantry()) {
        MoveSpeed *= stats.infantrySpeedMod;
        MovePanicSpeed *= stats.infantrySpeedMod;
    } else if (typeInfo != nullptr && typeInfo->isTank) {
        MoveSpeed *= stats.tankSpeedMod;
    }
    ReloadTime *= stats.unitReloadMod;
    // The server may tune it below 0, which would make sustained fire load
    // up while it should cool down: such a unit never locks, as with 0.
    if (ReloadTime < 0.0f)
        ReloadTime = 0.0f;
    AimTurnRate *= stats.unitAimTurnMod;

    // 25-26. Callbacks, then the co-op scaling.
    ChooseCallbacks();
    ApplyCoopDifficulty();
}

bool CTreadMarkDef::Parse(const char* text) {
    *this = CTreadMarkDef();
    if (text == nullptr)
        return false;
    std::istringstream in(text);
    // The numbers are taken as words and converted afterwards, so a word that is no number becomes
    // 0 instead of making the parse fail.
    std::string name, x, y, gap;
    if (!(in >> name >> x >> y >> gap))
        return false;
    enabled      = 1;
    offsetX      = std::strtof(x.c_str(), nullptr);
    offsetY      = std::strtof(y.c_str(), nullptr);
    spacing      = std::strtof(gap.c_str(), nullptr);
    distanceLeft = spacing;
    decal        = name.empty() ? 0 : nameHashNoCase(name.c_str());
    return true;
}

// ---------------------------------------------------------------- shared definitions

namespace {

std::vector<std::unique_ptr<CUnitSharedDef>>& sharedDefs() {
    // The vector owns the definitions through pointers, so growing it moves the pointers and not
    // the objects, and the addresses units hold stay valid.
    static std::vector<std::unique_ptr<CUnitSharedDef>> defs;
    return defs;
}

}  // namespace

// Reads the values that units of one record share. keys.variant is left null, so nothing here
// comes from a variant's rows.
CUnitSharedDef::CUnitSharedDef(const CRecord* ownRecord) : record(ownRecord) {
    SUnitKeys keys;
    keys.record = ownRecord;
    // Numbers 1 to 10 are each tried, so a gap in the numbering does not end the search, and empty
    // entries are left out. The unnumbered list key is then read into the same vector.
    for (int i = 1; i <= 10; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "DestructionEffects_%d", i);
        const std::string effect = keys.Text(key);
        if (!effect.empty())
            DestructionEffects.push_back(effect);
    }
    CWorldObject::ReadStringListProperty(ownRecord, nameHash("DestructionEffects"), DestructionEffects);
    UnitSpawnOnDestroy = keys.Text("UnitSpawnOnDestroy");
    keys.Int(UnitSpawnOnDestroyChance, "UnitSpawnOnDestroyChance");
    keys.Int(UnitSpawnOnDestroyChance2, "UnitSpawnOnDestroyChance2");
    keys.Vec(CameraShakeOnDestroyed, "CameraShakeOnDestroyed");
    // A missing key takes the default decal, while an empty one gives hash 0; the destroy sound
    // below follows the same pattern.
    const std::string decal = keys.Text("DestroyDecal", "unitDestruction");
    destroyDecal = decal.empty() ? 0 : nameHashNoCase(decal.c_str());
    const std::string sound = keys.Text("DestroySounds", "DestroyDefault.wav");
    destroySound = sound.empty() ? 0 : soundNameHash(sound.c_str());
    // Tuned keys of this table read the record's own override only.
    const auto tuned = [&](float& out, const char* key) {
        gameDataRecordFloat(out, nameHash(key), kGameDataUnits, ownRecord, nullptr);
    };
    tuned(ShotDodgeable, "ShotDodgeable");
    tuned(ShotDodge, "ShotDodge");
    CWorldObject::ReadStringListProperty(ownRecord, nameHash("ShotParticles"), ShotParticles);
    ShotModel    = keys.Text("ShotModel");
    ShotMaterial = keys.Text("ShotMaterial");
    CWorldObject::ReadStringListProperty(ownRecord, nameHash("MissileParticles"), MissileParticles);
    // Unlike the shot's model and material, these keep the member's initial value when the key is
    // missing.
    MissileModel    = keys.Text("MissileModel", MissileModel.c_str());
    MissileMaterial = keys.Text("MissileMaterial", MissileMaterial.c_str());
    tuned(MissileSpawnZOffset, "MissileSpawnZOffset");
    tuned(ShotPowerCost, "ShotPowerCost");
    tuned(MissilePowerCost, "MissilePowerCost");
    tuned(TgtD_Infantry, "TgtD_Infantry");
    tuned(TgtD_Turrets, "TgtD_Turrets");
    tuned(TgtD_Outposts, "TgtD_Outposts");
    tuned(TgtD_OutpostFocused, "TgtD_OutpostFocused");
    tuned(SalvageValue, "SalvageValue");
    // Applied after SalvageValue is read, so a value of 50 with a factor of 1.2 ends as 60.
    gameDataRecordScale(SalvageValue, nameHash("SalvageValueMod"), kGameDataUnits, ownRecord, nullptr);
    tuned(SalvageTime, "SalvageTime");
    tuned(PropScale, "PropScale");
    keys.Vec(AimVerticalAnimPos, "AimVerticalAnimPos");
    // Unlike the unit's flag keys, this one passes the units table, so the server can tune it.
    gameDataRecordBool(ShotIsAAOnly, nameHash("ShotIsAAOnly"), kGameDataUnits, ownRecord, nullptr);
}

// Finds the definition by the record's address, not its name, and builds it on first use, so later
// units of the same record share one object. A null record gets an entry of its own in the same
// way. The caller borrows the pointer; the list keeps ownership.
CUnitSharedDef* unitSharedDefOf(const CRecord* record) {
    for (const auto& def : sharedDefs())
        if (def->record == record)
            return def.get();
    sharedDefs().push_back(std::make_unique<CUnitSharedDef>(record));
    return sharedDefs().back().get();
}

void freeAllSharedDefs() {
    // Destroys the objects that units point to through sharedDef, so it must run when no unit will
    // read its pointer again. The next unitSharedDefOf then builds a new definition from the
    // record and the current tuning.
    sharedDefs().clear();
}

int unitSharedDefCount() {
    // One for each distinct record asked for since the last clearing, however many units were
    // built from it.
    return static_cast<int>(sharedDefs().size());
}
