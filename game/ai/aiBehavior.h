#pragma once
// Behaviours and the behaviour selector: the engine's small decision layer
// that computer players are built on.
//
// A behaviour scores how much it wants to run (`Desire` + `DesireBonus`)
// and, while it is the selector's current behaviour, acts once per update
// (`Act`; false means it is done). The selector owns its behaviours, in a
// fixed list whose order is also the tie-break order.
//
// `CBehaviorSelector::Update`(dt):
//   1 timer += dt
//   2 with no current behaviour, or once timer >= GetPeriod(), select; then
//     if timer >= period, one period is taken off
//   3 every behaviour that is not current gets `IdleTick`(dt), in list order
//   4 the current behaviour gets `Act`(dt); false makes it none (no `Exit`)
//
// Selection: when the current behaviour has commitment left
// (`Commitment` > 0) only the current one and those that `CanInterrupt`
// compete. The best score must be strictly greater than the smallest
// positive normal float, so a score of 0 or less never wins and a tie keeps
// the earlier behaviour. A new winner gets the old one's `Exit` and its own
// `Enter`; when nothing wins the current behaviour is exited and becomes
// none.
//
// Behaviours are link sets, so anything that points at one can be told when
// it goes; the destructor unlinks every partner.
//
// Main thread only (inside the game tick).

#include <memory>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoLinkSet.h"

class CBehaviorSelector;

class CBehavior : public CLinkSet {
public:
    CBehaviorSelector* selector = nullptr;    // the owning selector (set when added)

                        CBehavior() = default;
                        ~CBehavior() override = default;                          //  0
    // BeginEdit / EndEdit (slots 1, 2) come from the link set.
    virtual float       Desire()                                   { return 0.0f; }   //  3
    virtual float       DesireBonus()                              { return 0.0f; }   //  4
    virtual bool        Act(float /*dt*/)                          { return true; }   //  5
    virtual void        Reset()                                    {}                 //  6
    virtual void        IdleTick(float /*dt*/)                     {}                 //  7
    virtual bool        CanInterrupt()                             { return false; }  //  8
    virtual float       Commitment()                               { return 0.0f; }   //  9
    virtual void        Enter()                                    {}                 // 10
    virtual void        Exit()                                     {}                 // 11
    virtual const char* Name() const                               { return "noname"; }   // 12
    // A remembered loss or a level placement (position, unit type, order).
    virtual void        OnNotice(const Vec3& /*position*/, int /*unitType*/, int /*order*/) {}   // 13
};

class CBehaviorSelector {
public:
                        CBehaviorSelector() = default;
                        CBehaviorSelector(const CBehaviorSelector&) = delete;
    CBehaviorSelector&  operator=(const CBehaviorSelector&) = delete;
    virtual             ~CBehaviorSelector();                                     //  0
    virtual void        Update(float dt);                                         //  1
    virtual void        ResetAll();                                               //  2 Reset on every behaviour
    virtual float       GetPeriod() const                          { return 1.0f; }   //  3

    // Takes ownership; list order is the tie-break order.
    void                AddBehavior(CBehavior* behavior);
    // Runs the selection now (step 2 of Update without the timer).
    void                Select();

    int                 BehaviorCount() const                      { return static_cast<int>(behaviors_.size()); }
    CBehavior*          BehaviorAt(int index) const                { return behaviors_[static_cast<size_t>(index)].get(); }
    CBehavior*          Current() const                            { return current_; }
    float               Timer() const                              { return timer_; }
    void                SetTimer(float seconds)                    { timer_ = seconds; }

protected:
    std::vector<std::unique_ptr<CBehavior>> behaviors_;
    CBehavior*          current_ = nullptr;
    float               timer_   = 0.0f;
};
