// Operations of units that other work fills in; each is a stand-in until
// then, keeping what the game relies on today.

#include "TavoEngine/world/tavoBaseObject.h"
#include "game/units/unit.h"

// Orders and categories fill this.
const char* unitOrderName(int order) {
    static const char* const kNames[kUnitOrderCount] = {
        "CaptureOutpost", "PatrolArea", "HoldPosition", "ActiveDefense", "AttackEnemy", "LinkUnit",
    };
    if (order < 0 || order >= kUnitOrderCount)
        return "";
    return kNames[order];
}

// Orders and categories fill this.
const char* CUnit::OrderName() const {
    return unitOrderName(order);
}

// Orders and categories fill this.
void CUnit::SetOrder(int newOrder) {
    order = newOrder;
}

// Orders and categories fill this.
void CUnit::SetOrderByName(const char*) {
}

// Orders and categories fill this.
void CUnit::PlaceForCapture(const Vec3&) {
}

// Orders and categories fill this.
void CUnit::PatrolStep() {
}

// Orders and categories fill this.
COutpost* CUnit::ChooseCaptureOutpost(uint16_t, bool) {
    return nullptr;
}

// Orders and categories fill this.
bool CUnit::GetOrderTarget(float&) {
    return false;
}

// Orders and categories fill this (the link target's death notice).
void CUnit::OnLinkTargetDestroyed(CUnit&, CPhysObj*) {
}

// Orders and categories fill this (the watch has already let go).
void CUnit::OnTargetDestroyed(CUnit&, CPhysObj*) {
}

// Unit configuration lines fill this.
bool CUnit::ApplyConfigCommand(CConsoleArgs* args) {
    return CWorldObject::ApplyConfigCommand(args);
}

// Unit configuration lines fill this.
void CUnit::SpawnOnDestroy(int, const Vec3&) {
}

// The capture-the-flag services fill this.
void CUnit::ReturnCoreHome() {
    unitFlags |= kUnitFlagCoreAtHome;
}

// The capture-the-flag services fill this.
void CUnit::CreditCounterSymbol() {
    counterSymbol = 0;
}

// The capture-the-flag services fill this.
void CUnit::SetSideSymbol(const char*, bool) {
}

// Unit combat values fill this.
bool CUnit::CriticalZoneHit(const Vec3&, float&) const {
    return false;
}

// Unit combat values fill this.
bool CUnit::ProtectedZoneHit(const Vec3&, float&) const {
    return false;
}

// Unit combat values fill this.
float CUnit::GetWeaponDamage(bool missile, bool) const {
    return missile ? MissileDamage : ShotDamage;
}

// Unit combat values fill this.
float CUnit::Heal(float, float, float) {
    return 0.0f;
}

// Unit combat values fill this.
float CUnit::AddHitPoints(float) {
    return 0.0f;
}

// Unit combat values fill this.
void CUnit::AddHitPointsPercent(float) {
}

// Unit combat values fill this.
float CUnit::DisarmTick(float) {
    return 0.0f;
}

// Unit combat values fill this.
void CUnit::ApplyCoopDifficulty() {
}

// Unit combat values fill this.
void CUnit::AgeBoost(int) {
}

// Unit combat values fill this.
bool CUnit::ShieldRecharge(float) {
    return shieldHits < 1;
}

// Unit combat values fill this.
bool CUnit::StepGuardianCooldown(float, bool) {
    return false;
}

// Unit combat values fill this.
bool CUnit::IsBlasterGuardianReady() const {
    return GuardianPower == kGuardianPowerBlaster && guardianState == 0;
}

// Unit combat values fill this.
float CUnit::FireRateFactor(float dt) const {
    return dt;
}

// Unit combat values fill this.
float CUnit::StasisFactor() const {
    return 1.0f;
}

// Unit combat values fill this.
bool CUnit::AddSustainLoad(float) {
    return true;
}

// Unit combat values fill this.
bool CUnit::CanPayShotPower(float) {
    return true;
}

// Unit combat values fill this.
bool CUnit::RollPassThrough() const {
    return false;
}

// Unit combat values fill this.
void CUnit::AddToSyncChecksum(uint32_t&, bool&) const {
}

// Unit damage fills this: damage takes hit points away and kills at 0.
bool CUnit::TakeDamage(float amount, const Vec3*, const CDamageInfo*, int, CPhysObj*, CPhysObj*) {
    if (IsDead() || !(amount > 0.0f))
        return false;
    hitPoints -= amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        destroyPlacedObject(this);
    }
    return true;
}

// Unit damage fills this.
bool CUnit::EnvironmentalDamage(float amount, const Vec3* at, const CDamageInfo* info, int kind, CPhysObj* source,
                                CPhysObj* secondSource) {
    return TakeDamage(amount, at, info, kind, source, secondSource);
}

// Unit damage fills this.
void CUnit::DestroyWithEffects() {
    destroyPlacedObject(this);
}

namespace {

void destroyAs(CUnit& unit, int kind) {
    if (unit.IsDead())
        return;
    unit.deathKind = kind;
    destroyPlacedObject(&unit);
}

}  // namespace

// Unit damage fills this.
void CUnit::DetonateMine()     { destroyAs(*this, kUnitDeathMine); }
// Unit damage fills this.
void CUnit::DestroyCrushed()   { destroyAs(*this, kUnitDeathCrushed); }
// Unit damage fills this.
void CUnit::DetonateKamikaze() { destroyAs(*this, kUnitDeathKamikaze); }

// Unit damage fills this.
void CUnit::DropStackedUnits() {
    stackedUnits.clear();
}

// Unit damage fills this.
void CUnit::RemoveFromPlay() {
    destroyPlacedObject(this);
}
