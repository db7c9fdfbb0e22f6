// Computer-player tuning record.

#include "game/ai/aiInfo.h"

// Binds the named settings of a computer player to the fields of one CVarnAIInfo record and fills
// them from a settings file. RegisterProperties pairs a type tag, the address of a field and the
// text key used in the file, so each entry describes this object alone. Load reads the file
// through the base class and then works out two squared gun ranges that are not properties
// themselves. A key missing from the file leaves its field at the start value given in the class,
// and an unknown key is skipped, so a changed key here silently cuts off existing files. The tag
// must agree with the field's declared type.
void CVarnAIInfo::RegisterProperties(CPropertyTable& table, CKeywordTable& keywords) {
    // Pilot, craft and army; the controller's timers; Fortify's notices.
    propertyAdd(table, keywords, kPropString,     &aiPilot, "AIPilot");
    propertyAdd(table, keywords, kPropStringList, &aiQuorvel, "AIQuorvel");
    // Holds texts, as AIQuorvel does, while the controller's own army member holds unit type
    // indices; the two lists are not interchangeable.
    propertyAdd(table, keywords, kPropStringList, &aiArmy, "AIArmy");
    // Starts at 1.0 rather than 0, so a file that leaves it out still gives the controller a
    // non-zero selection period.
    propertyAdd(table, keywords, kPropFloat,      &behaviorRecheckPeriod, "BehaviorRecheckPeriod");
    // Both gun ranges are written in the file as plain distances, because Load squares them
    // afterwards. A range of 20 becomes 400; entering 400 here would end up as 160000.
    propertyAdd(table, keywords, kPropFloat,      &varnGndGunRange, "VarnGndGunRange");
    propertyAdd(table, keywords, kPropFloat,      &varnAirGunRange, "VarnAirGunRange");
    propertyAdd(table, keywords, kPropFloat,      &varnGunAimDotProdMin, "VarnGunAimDotProdMin");
    propertyAdd(table, keywords, kPropFloat,      &varnModeEnsureTimerPeriod, "VarnModeEnsureTimerPeriod");
    // Starts at 0, so the controller's once-a-second bonus is nothing unless the file gives an
    // amount.
    propertyAdd(table, keywords, kPropFloat,      &varnBonusCredits, "VarnBonusCredits");
    propertyAdd(table, keywords, kPropFloat,      &varnEngageEnemyRecheckTimer, "VarnEngageEnemyRecheckTimer");
    // The chance and its two modifiers below are 32-bit integers and cannot hold fractions. The
    // chance starts at 45 and the modifiers at 0, so without a settings file the modifiers change
    // nothing when added.
    propertyAdd(table, keywords, kPropInt,        &varnEngageEnemyChance, "VarnEngageEnemyChance");
    propertyAdd(table, keywords, kPropInt,        &varnEngageEnemyChanceModAlreadyEngaging, "VarnEngageEnemyChanceModAlreadyEngaging");
    propertyAdd(table, keywords, kPropInt,        &varnEngageEnemyChanceModCarryingUnit, "VarnEngageEnemyChanceModCarryingUnit");
    // This and the next three keys have no underscore after "Fortify", unlike the "Fortify_" group
    // at the end of the function. The two spellings are different keys, so adding or dropping the
    // underscore in a file makes the setting go unrecognised. The duration starts at 60, the other
    // three at 0.
    propertyAdd(table, keywords, kPropFloat,      &fortifyMemoryDuration, "FortifyMemoryDuration");
    propertyAdd(table, keywords, kPropFloat,      &fortifyFitnessWeightMult, "FortifyFitnessWeightMult");
    propertyAdd(table, keywords, kPropFloat,      &fortifyFitnessModInPregame, "FortifyFitnessModInPregame");
    propertyAdd(table, keywords, kPropFloat,      &fortifyFitnessPerBuiltNotPlaced, "FortifyFitnessPerBuiltNotPlaced");

    // EngageEnemyVarnDirectly ("EngageVarnDirectly_").
    propertyAdd(table, keywords, kPropBool,       &engageVarnDirectlyIsUrgentBehavior, "EngageVarnDirectly_IsUrgentBehavior");
    // The keys of this group begin with "EngageVarnDirectly_", without the "Enemy" found in the
    // behaviour's name. A file that uses the full behaviour name would not match them.
    propertyAdd(table, keywords, kPropFloat,      &engageVarnDirectlyBehaviorLockedTimer, "EngageVarnDirectly_BehaviorLockedTimer");
    propertyAdd(table, keywords, kPropFloat,      &engageVarnDirectlyBehaviorRetaskDelay, "EngageVarnDirectly_BehaviorRetaskDelay");
    propertyAdd(table, keywords, kPropFloat,      &engageVarnDirectlyFitnessRatioWeight, "EngageVarnDirectly_FitnessRatioWeight");
    propertyAdd(table, keywords, kPropFloat,      &engageVarnDirectlyPreferredEngageDistance, "EngageVarnDirectly_PreferredEngageDistance");
    propertyAdd(table, keywords, kPropInt,        &engageVarnDirectlyEngageStrafeChance, "EngageVarnDirectly_EngageStrafeChance");
    propertyAdd(table, keywords, kPropFloat,      &engageVarnDirectlyEngageStrafeDuration, "EngageVarnDirectly_EngageStrafeDuration");
    propertyAdd(table, keywords, kPropFloat,      &engageVarnDirectlyEngageNoStrafeDuration, "EngageVarnDirectly_EngageNoStrafeDuration");
    propertyAdd(table, keywords, kPropFloat,      &engageVarnDirectlyEngageStrafeSinPeriod, "EngageVarnDirectly_EngageStrafeSinPeriod");
    propertyAdd(table, keywords, kPropFloat,      &engageVarnDirectlyEngageStrafeSinMagnitude, "EngageVarnDirectly_EngageStrafeSinMagnitude");
    propertyAdd(table, keywords, kPropFloat,      &engageVarnDirectlyNearMyFortRange, "EngageVarnDirectly_NearMyFortRange");
    propertyAdd(table, keywords, kPropFloat,      &engageVarnDirectlyNearMyFortFitness, "EngageVarnDirectly_NearMyFortFitness");
    // Already a squared distance in the file, unlike the gun ranges: Load does not square it. The
    // start value of 100 stands for a distance of 10.
    propertyAdd(table, keywords, kPropFloat,      &engageVarnDirectlyIgnoreIfRechargeDistSq, "EngageVarnDirectly_IgnoreIfRechargeDistSq");
    propertyAdd(table, keywords, kPropFloat,      &engageVarnDirectlyAimingRadius, "EngageVarnDirectly_AimingRadius");

    // EngageUnitDirectly.
    propertyAdd(table, keywords, kPropBool,       &engageUnitDirectlyIsUrgentBehavior, "EngageUnitDirectly_IsUrgentBehavior");
    propertyAdd(table, keywords, kPropFloat,      &engageUnitDirectlyBehaviorLockedTimer, "EngageUnitDirectly_BehaviorLockedTimer");
    propertyAdd(table, keywords, kPropFloat,      &engageUnitDirectlyBehaviorRetaskDelay, "EngageUnitDirectly_BehaviorRetaskDelay");
    propertyAdd(table, keywords, kPropFloat,      &engageUnitDirectlyAwarenessRadius, "EngageUnitDirectly_AwarenessRadius");
    // This and the next value are squared distances as written. The start values 289 and 9 stand
    // for 17 and 3, which leaves a wide gap between the flying and the landing range. Anyone
    // changing one in a file should enter the square, not the distance.
    propertyAdd(table, keywords, kPropFloat,      &engageUnitDirectlyDoFlightRangeSq, "EngageUnitDirectly_DoFlightRangeSq");
    propertyAdd(table, keywords, kPropFloat,      &engageUnitDirectlyDoLandFromFlightRangeSq, "EngageUnitDirectly_DoLandFromFlightRangeSq");
    propertyAdd(table, keywords, kPropFloat,      &engageUnitDirectlyUnitFitnessWeightMult, "EngageUnitDirectly_UnitFitnessWeightMult");
    propertyAdd(table, keywords, kPropFloat,      &engageUnitDirectlyStrafeSinPeriod, "EngageUnitDirectly_StrafeSinPeriod");
    propertyAdd(table, keywords, kPropFloat,      &engageUnitDirectlyStrafeSinMagnitude, "EngageUnitDirectly_StrafeSinMagnitude");
    // The only key with a second underscore; the field name drops both. It starts at 1.0 against
    // 2.5 for the general strafe magnitude above, and setting one does not affect the other.
    propertyAdd(table, keywords, kPropFloat,      &engageUnitDirectlyStrafeSinMagnitudeGndCloseToFort, "EngageUnitDirectly_StrafeSinMagnitude_GndCloseToFort");
    // A plain distance, starting at 40, although the two range keys above in this group are
    // squared. No squared copy is kept in the record.
    propertyAdd(table, keywords, kPropFloat,      &engageUnitDirectlyNearMyFortRange, "EngageUnitDirectly_NearMyFortRange");
    propertyAdd(table, keywords, kPropFloat,      &engageUnitDirectlyMeleeDistance, "EngageUnitDirectly_MeleeDistance");
    propertyAdd(table, keywords, kPropFloat,      &engageUnitDirectlyDamageToFortFitnessMultiplier, "EngageUnitDirectly_DamageToFortFitnessMultiplier");
    propertyAdd(table, keywords, kPropFloat,      &engageUnitDirectlyAimingRadius, "EngageUnitDirectly_AimingRadius");

    // RefuelVarn ("Refuel_").
    propertyAdd(table, keywords, kPropBool,       &refuelIsUrgentBehavior, "Refuel_IsUrgentBehavior");
    propertyAdd(table, keywords, kPropFloat,      &refuelBehaviorLockedTimer, "Refuel_BehaviorLockedTimer");
    propertyAdd(table, keywords, kPropFloat,      &refuelBehaviorRetaskDelay, "Refuel_BehaviorRetaskDelay");
    propertyAdd(table, keywords, kPropFloat,      &refuelFitnessRatioWeight, "Refuel_FitnessRatioWeight");
    // The doubled "h" is part of the key and matches the settings files. With the spelling
    // corrected here alone, those files would no longer reach the field and it would stay at 0.
    propertyAdd(table, keywords, kPropFloat,      &refuelFuelCapacityThreshhold, "Refuel_FuelCapacityThreshhold");

    // MoveToRandomOutpost.
    propertyAdd(table, keywords, kPropFloat,      &moveToRandomOutpostBaseFitness, "MoveToRandomOutpost_BaseFitness");
    // This behaviour has just three settings. It has no urgent flag, locked timer or retask delay,
    // so such keys in a file would be skipped as unknown.
    propertyAdd(table, keywords, kPropFloat,      &moveToRandomOutpostFitnessPerSecondNotEngaged, "MoveToRandomOutpost_FitnessPerSecondNotEngaged");
    propertyAdd(table, keywords, kPropFloat,      &moveToRandomOutpostReqRadiusToOutpost, "MoveToRandomOutpost_ReqRadiusToOutpost");

    // CaptureOutpost.
    propertyAdd(table, keywords, kPropFloat,      &captureOutpostFitnessRatioWeight, "CaptureOutpost_FitnessRatioWeight");
    // Like MoveToRandomOutpost, this group has no urgent flag, locked timer or retask delay,
    // whereas SecureOutpost further down has all three.
    propertyAdd(table, keywords, kPropFloat,      &captureOutpostFitnessModPerCapturingInfantry, "CaptureOutpost_FitnessModPerCapturingInfantry");
    propertyAdd(table, keywords, kPropFloat,      &captureOutpostFitnessModPerSecuringUnit, "CaptureOutpost_FitnessModPerSecuringUnit");
    propertyAdd(table, keywords, kPropFloat,      &captureOutpostFitnessModPerDestroyedCapturingInfantry, "CaptureOutpost_FitnessModPerDestroyedCapturingInfantry");
    propertyAdd(table, keywords, kPropFloat,      &captureOutpostFitnessModPerDestroyedCapturingInfantryDecay, "CaptureOutpost_FitnessModPerDestroyedCapturingInfantryDecay");
    propertyAdd(table, keywords, kPropInt,        &captureOutpostAdditionalFundsRequirement, "CaptureOutpost_AdditionalFundsRequirement");
    propertyAdd(table, keywords, kPropFloat,      &captureOutpostUnitDropAttemptTimer, "CaptureOutpost_UnitDropAttemptTimer");
    // The "Rand" value is a separate setting beside the base timer, and both start at 0; a file
    // that sets one has not set the other.
    propertyAdd(table, keywords, kPropFloat,      &captureOutpostUnitDropAttemptTimerRand, "CaptureOutpost_UnitDropAttemptTimerRand");
    propertyAdd(table, keywords, kPropFloat,      &captureOutpostUnitPickupAttemptTimer, "CaptureOutpost_UnitPickupAttemptTimer");
    propertyAdd(table, keywords, kPropFloat,      &captureOutpostUnitOrderDelayTimer, "CaptureOutpost_UnitOrderDelayTimer");
    propertyAdd(table, keywords, kPropFloat,      &captureOutpostMoveToOutpostRadiusClosest, "CaptureOutpost_MoveToOutpostRadiusClosest");
    propertyAdd(table, keywords, kPropFloat,      &captureOutpostMoveToOutpostMinDistance, "CaptureOutpost_MoveToOutpostMinDistance");

    // AttackEnemyFortress ("AttackEnemyBase_").
    propertyAdd(table, keywords, kPropBool,       &attackEnemyBaseIsUrgentBehavior, "AttackEnemyBase_IsUrgentBehavior");
    // The keys say "AttackEnemyBase_" although the behaviour is called AttackEnemyFortress; the
    // fields follow the keys.
    propertyAdd(table, keywords, kPropFloat,      &attackEnemyBaseBehaviorLockedTimer, "AttackEnemyBase_BehaviorLockedTimer");
    propertyAdd(table, keywords, kPropFloat,      &attackEnemyBaseBehaviorRetaskDelay, "AttackEnemyBase_BehaviorRetaskDelay");
    propertyAdd(table, keywords, kPropFloat,      &attackEnemyBaseFitnessRatioWeight, "AttackEnemyBase_FitnessRatioWeight");
    propertyAdd(table, keywords, kPropFloat,      &attackEnemyBaseFitnessRandomFactor, "AttackEnemyBase_FitnessRandomFactor");
    propertyAdd(table, keywords, kPropFloat,      &attackEnemyBaseFitnessModPerAttackingUnit, "AttackEnemyBase_FitnessModPerAttackingUnit");
    propertyAdd(table, keywords, kPropInt,        &attackEnemyBaseAdditionalFundsRequirement, "AttackEnemyBase_AdditionalFundsRequirement");
    propertyAdd(table, keywords, kPropFloat,      &attackEnemyBaseUnitDropAttemptTimer, "AttackEnemyBase_UnitDropAttemptTimer");
    propertyAdd(table, keywords, kPropFloat,      &attackEnemyBaseUnitDropAttemptTimerRand, "AttackEnemyBase_UnitDropAttemptTimerRand");
    propertyAdd(table, keywords, kPropFloat,      &attackEnemyBaseUnitPickupAttemptTimer, "AttackEnemyBase_UnitPickupAttemptTimer");
    propertyAdd(table, keywords, kPropFloat,      &attackEnemyBaseUnitOrderDelayTimer, "AttackEnemyBase_UnitOrderDelayTimer");
    propertyAdd(table, keywords, kPropFloat,      &attackEnemyBaseMoveToEnemyBaseRadiusClosest, "AttackEnemyBase_MoveToEnemyBaseRadiusClosest");

    // SecureOutpost.
    propertyAdd(table, keywords, kPropBool,       &secureOutpostIsUrgentBehavior, "SecureOutpost_IsUrgentBehavior");
    // Many keys here repeat those of CaptureOutpost under another prefix, but they fill separate
    // fields. Tuning a shared idea, such as the unit drop timers, means setting it in both groups.
    propertyAdd(table, keywords, kPropFloat,      &secureOutpostBehaviorLockedTimer, "SecureOutpost_BehaviorLockedTimer");
    propertyAdd(table, keywords, kPropFloat,      &secureOutpostBehaviorRetaskDelay, "SecureOutpost_BehaviorRetaskDelay");
    propertyAdd(table, keywords, kPropFloat,      &secureOutpostFitnessRatioWeight, "SecureOutpost_FitnessRatioWeight");
    propertyAdd(table, keywords, kPropFloat,      &secureOutpostFitnessRandomFactor, "SecureOutpost_FitnessRandomFactor");
    propertyAdd(table, keywords, kPropFloat,      &secureOutpostFitnessModPerSecuringUnit, "SecureOutpost_FitnessModPerSecuringUnit");
    propertyAdd(table, keywords, kPropFloat,      &secureOutpostFitnessModPerDestroyedCapturingInfantry, "SecureOutpost_FitnessModPerDestroyedCapturingInfantry");
    propertyAdd(table, keywords, kPropFloat,      &secureOutpostFitnessModPerDestroyedCapturingInfantryDecay, "SecureOutpost_FitnessModPerDestroyedCapturingInfantryDecay");
    propertyAdd(table, keywords, kPropInt,        &secureOutpostAdditionalFundsRequirement, "SecureOutpost_AdditionalFundsRequirement");
    propertyAdd(table, keywords, kPropFloat,      &secureOutpostUnitDropAttemptTimer, "SecureOutpost_UnitDropAttemptTimer");
    propertyAdd(table, keywords, kPropFloat,      &secureOutpostUnitDropAttemptTimerRand, "SecureOutpost_UnitDropAttemptTimerRand");
    propertyAdd(table, keywords, kPropFloat,      &secureOutpostUnitPickupAttemptTimer, "SecureOutpost_UnitPickupAttemptTimer");
    propertyAdd(table, keywords, kPropFloat,      &secureOutpostUnitOrderDelayTimer, "SecureOutpost_UnitOrderDelayTimer");
    propertyAdd(table, keywords, kPropFloat,      &secureOutpostMoveToOutpostRadiusClosest, "SecureOutpost_MoveToOutpostRadiusClosest");
    propertyAdd(table, keywords, kPropFloat,      &secureOutpostMoveToOutpostMinDistance, "SecureOutpost_MoveToOutpostMinDistance");

    // Fortify.
    propertyAdd(table, keywords, kPropBool,       &fortifyIsUrgentBehavior, "Fortify_IsUrgentBehavior");
    // Only the urgent flag and four timing values sit under this prefix; Fortify's memory and
    // fitness settings are registered in the first group.
    propertyAdd(table, keywords, kPropFloat,      &fortifyBehaviorLockedTimer, "Fortify_BehaviorLockedTimer");
    propertyAdd(table, keywords, kPropFloat,      &fortifyBehaviorRetaskDelay, "Fortify_BehaviorRetaskDelay");
    propertyAdd(table, keywords, kPropFloat,      &fortifyUnitPickupAttemptTimer, "Fortify_UnitPickupAttemptTimer");
    propertyAdd(table, keywords, kPropFloat,      &fortifyUnitOrderDelayTimer, "Fortify_UnitOrderDelayTimer");
}

bool CVarnAIInfo::Load(const std::string& name) {
    // Stored before the read, so the record names the requested file even when it could not be
    // opened.
    fileName = name;
    // The name is relative to the scripts folder and carries its own subfolder:
    // "AI/aiSettingsCommon.txt" gives "data/gameScripts/AI/aiSettingsCommon.txt".
    const std::string path = "data/gameScripts/" + name;
    // The result is kept rather than returned at once, because the squares below must be made on
    // failure too. Every client runs the computer players in lockstep, so the values read here
    // need to be the same on all of them.
    const bool loaded = LoadProperties(path.c_str(), 2);
    // Must come after the read, or the squares would belong to the earlier ranges. They are made
    // only here: code that changes a gun range later has to refresh its square as well. If the
    // first load fails, both ranges are still 0 and so are the squares.
    varnGndGunRangeSq = varnGndGunRange * varnGndGunRange;
    varnAirGunRangeSq = varnAirGunRange * varnAirGunRange;
    // False still leaves a usable record, with the fields at their previous values and squares
    // that agree with them.
    return loaded;
}
