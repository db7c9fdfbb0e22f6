#pragma once
// Computer-player tuning: `CVarnAIInfo`.
//
// Every computer player carries its own tuning record, loaded from a
// property file when its slot is set up as a computer player. The
// controller (aiController.h) and the behaviours (aiBehaviors.h) read all
// their numbers from it, so one settings file describes one style of
// computer player.
//
// Settings files live under "data/gameScripts/": the player's set-up loads
// "AI/aiSettingsCommon.txt" for a slot that is a computer player from the
// start, "AI/aiSettingsHumanSwitch.txt" for a slot handed over from a human,
// or "AI/" + a name given with the slot.
//
// Fields. Each property is a plain public field; its name is the property
// name with the underscores dropped and the first letter lowered, a leading
// "AI" becoming "ai":
//     "BehaviorRecheckPeriod"                  behaviorRecheckPeriod
//     "CaptureOutpost_FitnessRatioWeight"      captureOutpostFitnessRatioWeight
//     "EngageUnitDirectly_StrafeSinMagnitude_GndCloseToFort"
//                                              engageUnitDirectlyStrafeSinMagnitudeGndCloseToFort
//     "AIArmy"                                 aiArmy
//     "Refuel_FuelCapacityThreshhold"          refuelFuelCapacityThreshhold (spelt as in the files)
// Types: "AIPilot" is a text, "AIQuorvel" and "AIArmy" lists of texts, the
// "_IsUrgentBehavior" properties booleans, the chances and the
// "_AdditionalFundsRequirement" properties 32-bit integers, everything else
// a float. The file names properties ignoring case; names it does not know
// are skipped.
//
// Start values: the constructor gives the values written below; every other
// number starts at 0 (false for the flags), so a settings file that leaves
// a property out gets a defined value. A settings file that cannot be
// opened leaves every property at its start value.
//
// Besides the properties the record keeps the settings file name it was
// loaded from and the squares of the two gun ranges (made by `Load`).
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/world/tavoBaseObject.h"

class CVarnAIInfo : public CBaseObject {
public:
    static constexpr const char* kTypeName = "_VarnAIInfo_";

    // Pilot, craft and army; the controller's timers; Fortify's notices.
    std::string               aiPilot;
    std::vector<std::string>  aiQuorvel;
    std::vector<std::string>  aiArmy;
    float                     behaviorRecheckPeriod = 1.0f;
    float                     varnGndGunRange = 0.0f;
    float                     varnAirGunRange = 0.0f;
    float                     varnGunAimDotProdMin = 0.0f;
    float                     varnModeEnsureTimerPeriod = 0.0f;
    float                     varnBonusCredits = 0.0f;
    float                     varnEngageEnemyRecheckTimer = 0.5f;
    int32_t                   varnEngageEnemyChance = 45;
    int32_t                   varnEngageEnemyChanceModAlreadyEngaging = 0;
    int32_t                   varnEngageEnemyChanceModCarryingUnit = 0;
    float                     fortifyMemoryDuration = 60.0f;
    float                     fortifyFitnessWeightMult = 0.0f;
    float                     fortifyFitnessModInPregame = 0.0f;
    float                     fortifyFitnessPerBuiltNotPlaced = 0.0f;

    // EngageEnemyVarnDirectly ("EngageVarnDirectly_").
    bool                      engageVarnDirectlyIsUrgentBehavior = false;
    float                     engageVarnDirectlyBehaviorLockedTimer = 0.0f;
    float                     engageVarnDirectlyBehaviorRetaskDelay = 0.0f;
    float                     engageVarnDirectlyFitnessRatioWeight = 0.0f;
    float                     engageVarnDirectlyPreferredEngageDistance = 0.0f;
    int32_t                   engageVarnDirectlyEngageStrafeChance = 0;
    float                     engageVarnDirectlyEngageStrafeDuration = 0.0f;
    float                     engageVarnDirectlyEngageNoStrafeDuration = 0.0f;
    float                     engageVarnDirectlyEngageStrafeSinPeriod = 0.0f;
    float                     engageVarnDirectlyEngageStrafeSinMagnitude = 0.0f;
    float                     engageVarnDirectlyNearMyFortRange = 0.0f;
    float                     engageVarnDirectlyNearMyFortFitness = 0.0f;
    float                     engageVarnDirectlyIgnoreIfRechargeDistSq = 100.0f;
    float                     engageVarnDirectlyAimingRadius = 2.0f;

    // EngageUnitDirectly.
    bool                      engageUnitDirectlyIsUrgentBehavior = false;
    float                     engageUnitDirectlyBehaviorLockedTimer = 0.0f;
    float                     engageUnitDirectlyBehaviorRetaskDelay = 0.0f;
    float                     engageUnitDirectlyAwarenessRadius = 0.0f;
    float                     engageUnitDirectlyDoFlightRangeSq = 289.0f;
    float                     engageUnitDirectlyDoLandFromFlightRangeSq = 9.0f;
    float                     engageUnitDirectlyUnitFitnessWeightMult = 200.0f;
    float                     engageUnitDirectlyStrafeSinPeriod = 3.0f;
    float                     engageUnitDirectlyStrafeSinMagnitude = 2.5f;
    float                     engageUnitDirectlyStrafeSinMagnitudeGndCloseToFort = 1.0f;
    float                     engageUnitDirectlyNearMyFortRange = 40.0f;
    float                     engageUnitDirectlyMeleeDistance = 4.5f;
    float                     engageUnitDirectlyDamageToFortFitnessMultiplier = 2.5f;
    float                     engageUnitDirectlyAimingRadius = 2.0f;

    // RefuelVarn ("Refuel_").
    bool                      refuelIsUrgentBehavior = false;
    float                     refuelBehaviorLockedTimer = 0.0f;
    float                     refuelBehaviorRetaskDelay = 0.0f;
    float                     refuelFitnessRatioWeight = 0.0f;
    float                     refuelFuelCapacityThreshhold = 0.0f;

    // MoveToRandomOutpost.
    float                     moveToRandomOutpostBaseFitness = 0.0f;
    float                     moveToRandomOutpostFitnessPerSecondNotEngaged = 0.0f;
    float                     moveToRandomOutpostReqRadiusToOutpost = 0.0f;

    // CaptureOutpost.
    float                     captureOutpostFitnessRatioWeight = 0.0f;
    float                     captureOutpostFitnessModPerCapturingInfantry = 0.0f;
    float                     captureOutpostFitnessModPerSecuringUnit = 0.0f;
    float                     captureOutpostFitnessModPerDestroyedCapturingInfantry = 0.0f;
    float                     captureOutpostFitnessModPerDestroyedCapturingInfantryDecay = 0.0f;
    int32_t                   captureOutpostAdditionalFundsRequirement = 0;
    float                     captureOutpostUnitDropAttemptTimer = 0.0f;
    float                     captureOutpostUnitDropAttemptTimerRand = 0.0f;
    float                     captureOutpostUnitPickupAttemptTimer = 0.0f;
    float                     captureOutpostUnitOrderDelayTimer = 0.0f;
    float                     captureOutpostMoveToOutpostRadiusClosest = 0.0f;
    float                     captureOutpostMoveToOutpostMinDistance = 0.0f;

    // AttackEnemyFortress ("AttackEnemyBase_").
    bool                      attackEnemyBaseIsUrgentBehavior = false;
    float                     attackEnemyBaseBehaviorLockedTimer = 0.0f;
    float                     attackEnemyBaseBehaviorRetaskDelay = 0.0f;
    float                     attackEnemyBaseFitnessRatioWeight = 0.0f;
    float                     attackEnemyBaseFitnessRandomFactor = 0.0f;
    float                     attackEnemyBaseFitnessModPerAttackingUnit = 0.0f;
    int32_t                   attackEnemyBaseAdditionalFundsRequirement = 0;
    float                     attackEnemyBaseUnitDropAttemptTimer = 0.0f;
    float                     attackEnemyBaseUnitDropAttemptTimerRand = 0.0f;
    float                     attackEnemyBaseUnitPickupAttemptTimer = 0.0f;
    float                     attackEnemyBaseUnitOrderDelayTimer = 0.0f;
    float                     attackEnemyBaseMoveToEnemyBaseRadiusClosest = 0.0f;

    // SecureOutpost.
    bool                      secureOutpostIsUrgentBehavior = false;
    float                     secureOutpostBehaviorLockedTimer = 0.0f;
    float                     secureOutpostBehaviorRetaskDelay = 0.0f;
    float                     secureOutpostFitnessRatioWeight = 0.0f;
    float                     secureOutpostFitnessRandomFactor = 0.0f;
    float                     secureOutpostFitnessModPerSecuringUnit = 0.0f;
    float                     secureOutpostFitnessModPerDestroyedCapturingInfantry = 0.0f;
    float                     secureOutpostFitnessModPerDestroyedCapturingInfantryDecay = 0.0f;
    int32_t                   secureOutpostAdditionalFundsRequirement = 0;
    float                     secureOutpostUnitDropAttemptTimer = 0.0f;
    float                     secureOutpostUnitDropAttemptTimerRand = 0.0f;
    float                     secureOutpostUnitPickupAttemptTimer = 0.0f;
    float                     secureOutpostUnitOrderDelayTimer = 0.0f;
    float                     secureOutpostMoveToOutpostRadiusClosest = 0.0f;
    float                     secureOutpostMoveToOutpostMinDistance = 0.0f;

    // Fortify.
    bool                      fortifyIsUrgentBehavior = false;
    float                     fortifyBehaviorLockedTimer = 0.0f;
    float                     fortifyBehaviorRetaskDelay = 0.0f;
    float                     fortifyUnitPickupAttemptTimer = 0.0f;
    float                     fortifyUnitOrderDelayTimer = 0.0f;

    // Not properties.
    std::string               fileName;                  // as given to Load, e.g. "AI/aiSettingsCommon.txt"
    float                     varnGndGunRangeSq = 0.0f;  // "VarnGndGunRange" squared
    float                     varnAirGunRangeSq = 0.0f;  // "VarnAirGunRange" squared

                        CVarnAIInfo() = default;
                        ~CVarnAIInfo() override = default;
    int                 GetKind() const override               { return -2; }
    const char*         GetTypeName() const override           { return kTypeName; }
    // The 97 properties, in their fixed order.
    void                RegisterProperties(CPropertyTable& table, CKeywordTable& keywords) override;

    // Remembers the name, reads "data/gameScripts/" + name into the
    // properties and squares the gun ranges. False when the file cannot be
    // opened (the properties keep their values; the squares are still
    // made from them).
    bool                Load(const std::string& name);
};
