// Player-side services: the guardian list and the outpost collectors
// (titanCommand.h).

#include <vector>

#include "game/player/player.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"

void CPlayer::AddGuardian(CUnit* unit) {
    if (unit == nullptr)
        return;
    guardians.emplace_back(unit);
    // At most one guardian leaves per call: with a limit of 3, a fourth entry pushes out the
    // first.
    if (static_cast<int>(guardians.size()) > MaxGuardians()) {
        // The oldest leaves: its banked credits come back, and it goes.
        CUnit* oldest = guardians.front();
        guardians.pop_front();
        // An entry whose unit is already gone still takes up a place; dropping it refunds nothing.
        if (oldest != nullptr) {
            RefundRecycle(oldest->interestBank);
            oldest->DestroyWithEffects();
        }
    }
    // Runs after the removal, so the multipliers are rebuilt from the remaining guardians.
    RecomputeGuardianMults();
}

// Appends to `out` without clearing it.
void CPlayer::CollectOwnOutposts(std::vector<COutpost*>& out) const {
    for (int i = 0; i < outpostCount(); ++i) {
        COutpost* outpost = outpostAt(i);
        if (outpost != nullptr && outpost->team == team)
            out.push_back(outpost);
    }
}

void CPlayer::CollectEnemyOutposts(std::vector<COutpost*>& out) const {
    for (int i = 0; i < outpostCount(); ++i) {
        COutpost* outpost = outpostAt(i);
        // Any team value other than the player's own counts as enemy here.
        if (outpost != nullptr && outpost->team != team)
            out.push_back(outpost);
    }
}
