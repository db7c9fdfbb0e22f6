// The per-kind update and draw callbacks of units and the choice between
// them. Until the per-kind behaviours are built they do nothing but keep
// environmental objects in place (unitSteps.cpp) and let a driller strike
// afresh each tick; every kind draws as a plain world object.

#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"

void CUnit::ChooseCallbacks() {
    UpdateCallback update = &CUnit::UpdateDefault;
    DrawCallback   draw   = &CUnit::DrawDefault;
    const int category = Category();
    const int ability  = Ability();
    if (category == kUnitCategoryGuardian) {
        update = &CUnit::UpdateGuardian;
        draw   = &CUnit::DrawGuardian;
    } else if (category == kUnitCategoryEnvironmental) {
        update = &CUnit::UpdateEnvironmental;
    } else if (ability == kUnitAbilityCTFCore) {
        update = &CUnit::UpdateCTFCore;
    } else if (ability == kUnitAbilityFortRepair) {
        update = &CUnit::UpdateFortRepair;
    } else if (ability == kUnitAbilityKamikazee) {
        update = &CUnit::UpdateKamikaze;
    } else if (ability == kUnitAbilityFF2000) {
        update = &CUnit::UpdateFF2000;
    } else if (ability == kUnitAbilityGenerateMoney || ability == kUnitAbilityGeneratePower ||
               ability == kUnitAbilityGenerateXP) {
        update = &CUnit::UpdateGenerator;
    } else if (ability == kUnitAbilityGenerateInterest) {
        update = &CUnit::UpdateInterest;
    } else if (ability == kUnitAbilityTurtle) {
        update = &CUnit::UpdateTurtle;
    } else if (ability == kUnitAbilityAegis) {
        update = &CUnit::UpdateAegis;
    } else if (ability == kUnitAbilityDriller) {
        update = &CUnit::UpdateDriller;
    } else if (ability == kUnitAbilityCreepSpawn) {
        update = &CUnit::UpdateCreepSpawner;
    } else if (ability == kUnitAbilityHoldTrap) {
        update = &CUnit::UpdateHoldTrap;
    } else if (ability == kUnitAbilitySlowTrap) {
        update = &CUnit::UpdateSlowTrap;
    } else if (category == kUnitCategoryMine) {
        update = &CUnit::UpdateMine;
    } else if (category == kUnitCategoryFlier) {
        update = &CUnit::UpdateFlier;
    } else if (typeInfo != nullptr && typeInfo->isTurret) {
        update = &CUnit::UpdateTurret;
    }
    // A callback a configuration line set during construction stays.
    if (updateCallback == nullptr)
        updateCallback = update;
    if (drawCallback == nullptr)
        drawCallback = draw;
}

// The contacts are in unitContacts.cpp, the environmental pin in
// unitSteps.cpp; the guardian's, the core's and the unit prop's callbacks
// in unitAbilities.cpp.

void CUnit::UpdateDefault(float)      {}
void CUnit::UpdateFortRepair(float)   {}
void CUnit::UpdateKamikaze(float)     {}
void CUnit::UpdateFF2000(float)       {}
void CUnit::UpdateGenerator(float)    {}
void CUnit::UpdateInterest(float)     {}
void CUnit::UpdateTurtle(float)       {}
void CUnit::UpdateAegis(float)        {}
// The driller strikes each object at most once a tick.
void CUnit::UpdateDriller(float)      { meleeHitCount = 0; }
void CUnit::UpdateCreepSpawner(float) {}
void CUnit::UpdateHoldTrap(float)     {}
void CUnit::UpdateSlowTrap(float)     {}
void CUnit::UpdateMine(float)         {}
void CUnit::UpdateFlier(float)        {}
void CUnit::UpdateTurret(float)       {}

void CUnit::DrawDefault(const Matrix4* m)  { CWorldObject::Render(m); }
