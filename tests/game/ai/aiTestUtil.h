#pragma once
// Shared pieces of the computer-player tests: a behaviour whose answers the
// test sets and which writes what happens to it into a shared log, and a
// controller whose behaviour list the test can replace with such stand-ins.

#include <string>
#include <vector>

#include "game/ai/aiBehavior.h"
#include "game/ai/aiController.h"

namespace ai_test {

class CScriptedBehavior : public CBehavior {
public:
    CScriptedBehavior(std::string behaviorName, std::vector<std::string>* eventLog)
        : name(std::move(behaviorName)), log(eventLog) {}

    float       desire       = 0.0f;
    float       bonus        = 0.0f;
    float       commitment   = 0.0f;
    bool        interrupts   = false;
    bool        actResult    = true;
    std::string name;
    std::vector<std::string>* log;
    std::vector<Vec3>         noticePositions;
    std::vector<int>          noticeTypes;
    std::vector<int>          noticeOrders;

    float       Desire() override                    { return desire; }
    float       DesireBonus() override               { return bonus; }
    bool        Act(float) override                  { Note("act"); return actResult; }
    void        Reset() override                     { Note("reset"); }
    void        IdleTick(float) override             { Note("idle"); }
    bool        CanInterrupt() override              { return interrupts; }
    float       Commitment() override                { return commitment; }
    void        Enter() override                     { Note("enter"); }
    void        Exit() override                      { Note("exit"); }
    const char* Name() const override                { return name.c_str(); }
    void        OnNotice(const Vec3& position, int unitType, int order) override {
        noticePositions.push_back(position);
        noticeTypes.push_back(unitType);
        noticeOrders.push_back(order);
    }

private:
    void        Note(const char* what)               { if (log != nullptr) log->push_back(name + " " + what); }
};

// A controller whose own eight behaviours are replaced by the test's.
class CTestController : public CAIController {
public:
    using CAIController::CAIController;
    void DropBehaviors() {
        current_ = nullptr;
        behaviors_.clear();
    }
};

}  // namespace ai_test
