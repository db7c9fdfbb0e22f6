// The behaviour selector.

#include "game/ai/aiBehavior.h"

namespace {

// A score must beat this to win: the smallest positive normal float, so a
// score of 0 or less never wins.
constexpr float kMinimumWinningScore = 1.17549435e-38f;

}  // namespace

CBehaviorSelector::~CBehaviorSelector() {
    current_ = nullptr;
    behaviors_.clear();   // each behaviour unlinks its partners as it goes
}

void CBehaviorSelector::AddBehavior(CBehavior* behavior) {
    if (behavior == nullptr)
        return;
    behavior->selector = this;
    behaviors_.emplace_back(behavior);
}

void CBehaviorSelector::ResetAll() {
    for (const auto& behavior : behaviors_)
        behavior->Reset();
}

void CBehaviorSelector::Select() {
    const bool committed = current_ != nullptr && current_->Commitment() > 0.0f;
    CBehavior* best = nullptr;
    float bestScore = kMinimumWinningScore;
    for (const auto& entry : behaviors_) {
        CBehavior* behavior = entry.get();
        if (committed && behavior != current_ && !behavior->CanInterrupt())
            continue;
        const float score = behavior->Desire() + behavior->DesireBonus();
        if (score > bestScore) {   // strictly: a tie keeps the earlier one
            best = behavior;
            bestScore = score;
        }
    }
    if (best == current_)
        return;
    if (current_ != nullptr)
        current_->Exit();
    current_ = best;
    if (current_ != nullptr)
        current_->Enter();
}

void CBehaviorSelector::Update(float dt) {
    const float period = GetPeriod();
    timer_ += dt;
    if (current_ == nullptr || timer_ >= period) {
        Select();
        if (timer_ >= period)
            timer_ -= period;   // one period only, however late
    }
    for (const auto& behavior : behaviors_) {
        if (behavior.get() != current_)
            behavior->IdleTick(dt);
    }
    if (current_ != nullptr && !current_->Act(dt))
        current_ = nullptr;   // done: no Exit
}
