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
