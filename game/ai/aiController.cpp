// The computer player's controller: selection plus the fixed timers.

#include "game/ai/aiController.h"

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "game/ai/aiBehaviors.h"
#include "game/ai/aiInfo.h"
#include "game/match/playerCommand.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr uint32_t kAbilityPhaseMask = 63;   // one ability point per 64 ticks

// The ability a computer player buys next: the craft's own upgrade order
// while it lasts, else the pairs (2, 3) and then (0, 1), each kept level.
// An order entry that cannot be bought (no such slot, or the slot at its
// maximum) is passed over for the pairs: the purchase would be refused,
// the count of points spent would not move, and the player would ask for
// the same slot for the rest of the match.
int nextAbility(const CPlayer& player) {
    const AbilityState& a = player.abilities;
    const std::vector<int>& order = player.def.AbilityAIUpgradeOrder;
    if (a.pointsSpent >= 0 && a.pointsSpent < static_cast<int>(order.size())) {
        const int slot = order[static_cast<size_t>(a.pointsSpent)];
        if (slot >= 0 && slot < AbilityState::kAbilities && a.level[slot] < a.maxLevel[slot])
            return slot;
    }
    if (a.level[2] < a.maxLevel[2] || a.level[3] < a.maxLevel[3])
        return a.level[3] < a.level[2] ? 3 : 2;
    return a.level[1] < a.level[0] ? 1 : 0;
}

}  // namespace

CAIController::CAIController(CPlayer* owner, const CVarnAIInfo* tunables)
    : player(owner), info(tunables) {
    SetTimer(lockstepRandomRange(0.0f, 1.0f));
    phase = owner != nullptr ? owner->index : 0;
    aiAddBehaviors(*this);
    if (army.empty() && info != nullptr) {
        for (const std::string& name : info->aiArmy) {
            const int type = unitTypeIdByName(name.c_str());
            if (type >= 0)
                army.push_back(type);
        }
    }
    CollectNoDropZones();
}

CAIController::~CAIController() = default;

void CAIController::CollectNoDropZones() {
    noDropZones.clear();
    for (const CGameLocation& location : gameLocations()) {
        if (location.name != "nodrop")
            continue;
        SNoDropZone zone;
        zone.position = location.position;
        zone.radiusSquared = location.radius * location.radius;
        noDropZones.push_back(zone);
    }
}

float CAIController::GetPeriod() const {
    return info != nullptr ? info->behaviorRecheckPeriod : 1.0f;
}

bool CAIController::IsActive() const {
    if (player == nullptr || info == nullptr)
        return false;
    const CFortress* fortress = player->GetFortress();
    return fortress != nullptr && fortress->hitPoints > 0.0f;
}

void CAIController::Update(float dt) {
    if (!IsActive())
        return;   // without a standing fortress the controller does nothing at all
    if (!zonesRefreshed_) {
        // The level has been read whole by the first tick; its "nodrop"
        // locations may stand after the line that made this player.
        CollectNoDropZones();
        zonesRefreshed_ = true;
    }
    CBehavior* before = Current();
    CBehaviorSelector::Update(dt);
    ControllerTick(dt, before);
}

void CAIController::ControllerTick(float dt, CBehavior* before) {
    const CVarnTitan* craft = player->craft;
    const bool carrying = craft != nullptr && craft->IsCarrying();

    // 1 The failed-drop count belongs to one behaviour's one load.
    if (Current() != before || !carrying)
        failedDrops = 0;

    // 2 Bonus credits, once a second.
    creditTimer -= dt;
    if (creditTimer < 0.0f) {
        creditTimer += 1.0f;
        player->AddCredits(static_cast<int>(info->varnBonusCredits), false);
    }

    // 3 The engage flag is re-rolled now and then.
    engageTimer -= dt;
    if (engageTimer < 0.0f) {
        engageTimer = info->varnEngageEnemyRecheckTimer;
        int chance = info->varnEngageEnemyChance;
        if (engage)
            chance += info->varnEngageEnemyChanceModAlreadyEngaging;
        if (carrying)
            chance += info->varnEngageEnemyChanceModCarryingUnit;
        engage = lockstepRandom() % 100 < chance;
    }

    // 4 Notices fade.
    size_t kept = 0;
    for (size_t i = 0; i < notices.size(); ++i) {
        notices[i].secondsLeft -= dt;
        if (notices[i].secondsLeft > 0.0f)
            notices[kept++] = notices[i];
    }
    notices.resize(kept);

    // 5 One ability point on this player's tick of every 64.
    if ((stepCounter & kAbilityPhaseMask) == static_cast<uint32_t>(phase) &&
        player->abilities.pointsAvailable > 0) {
        CPlayerCommand command;
        command.Init(kCmdSpendAbilityPoint);
        command.arg = static_cast<uint32_t>(nextAbility(*player));
        player->SubmitCommand(command);
    }
}

void CAIController::NoteUnitAt(const Vec3& position, int unitType, int order) {
    if (order >= 0 && order <= 3) {
        const CUnitTypeInfo* type = unitTypeByIndex(unitType);
        if (type == nullptr || info == nullptr)
            return;
        const float weight = type->aiFortify * info->fortifyFitnessWeightMult;
        if (weight <= 0.0f)
            return;
        SAINotice notice;
        notice.position = position;
        notice.unitType = unitType;
        notice.order = order;
        notice.secondsLeft = info->fortifyMemoryDuration;
        notice.weight = weight;
        notices.push_back(notice);
    }
    for (int i = 0; i < BehaviorCount(); ++i)
        BehaviorAt(i)->OnNotice(position, unitType, order);
}
