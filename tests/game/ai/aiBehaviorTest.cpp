// The behaviour selector: who wins a selection, when selections happen, and
// what the winner and the others are told.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/aiBehavior.h"
#include "tests/game/ai/aiTestUtil.h"

namespace {

using ai_test::CScriptedBehavior;
using Log = std::vector<std::string>;

// A selector with a period the test chooses.
class CTestSelector : public CBehaviorSelector {
public:
    // GetPeriod returns this, so a test can set how much timer makes a selection due. At the
    // default of 1 the timer values in the cases below read as fractions of a period.
    float period = 1.0f;
    float GetPeriod() const override { return period; }

    // The order of the Add calls is the list order, which decides ties and the order of idle and
    // reset events. The returned pointer lets a test change scores between selections. A null log
    // is accepted for tests that look only at the winner.
    CScriptedBehavior* Add(const char* name, Log* log, float desire) {
        auto* behavior = new CScriptedBehavior(name, log);
        behavior->desire = desire;
        AddBehavior(behavior);
        return behavior;
    }
};

TEST(BehaviorSelector, TheHighestPositiveScoreWinsAndTiesKeepTheEarlier) {
    struct Case {
        const char* name;
        float       desires[3];
        float       bonuses[3];
        // An index into desires and bonuses, which is also the order in which the behaviours are
        // added.
        int         winner;     // -1: none
    };
    // A score is desire plus bonus and has to be strictly above the smallest normal float,
    // 1.17549435e-38, so 1.2e-38 wins and the limit itself does not. A later behaviour needs a
    // strictly higher score: 1 + 1 only equals the 2 of the first one, so index 0 stays the
    // winner.
    const Case cases[] = {
        {"highest wins",                 {1.0f, 3.0f, 2.0f},   {0, 0, 0},          1},
        {"tie keeps the earlier",        {2.0f, 5.0f, 5.0f},   {0, 0, 0},          1},
        {"bonus is added",               {2.0f, 1.0f, 0.0f},   {0, 1.5f, 0},       1},
        {"bonus can make a tie",         {2.0f, 1.0f, 0.0f},   {0, 1.0f, 0},       0},
        {"zero never wins",              {0.0f, 0.0f, 0.0f},   {0, 0, 0},         -1},
        {"negative never wins",          {-1.0f, -5.0f, -0.5f}, {0, 0, 0},        -1},
        {"tiny denormal does not win",   {1e-40f, 0.0f, 0.0f}, {0, 0, 0},         -1},
        {"smallest normal does not win", {1.17549435e-38f, 0.0f, 0.0f}, {0, 0, 0}, -1},
        {"just above it wins",           {0.0f, 1.2e-38f, 0.0f}, {0, 0, 0},        1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSelector selector;
        CScriptedBehavior* b[3];
        for (int i = 0; i < 3; ++i) {
            b[i] = selector.Add(("b" + std::to_string(i)).c_str(), nullptr, c.desires[i]);
            b[i]->bonus = c.bonuses[i];
        }
        // Select is called directly, so neither the timer nor the period plays a part here.
        selector.Select();
        EXPECT_EQ(selector.Current(), c.winner < 0 ? nullptr : b[c.winner]);
    }
}

TEST(BehaviorSelector, CommitmentHoldsUnlessAnotherCanInterrupt) {
    struct Case {
        const char* name;
        float       commitment;     // of the current behaviour A
        bool        bInterrupts;
        float       aDesire;
        const char* winner;
        Log         events;         // of the selection
    };
    const Case cases[] = {
        {"no commitment: the better one takes over", 0.0f, false, 1.0f, "B", {"A exit", "B enter"}},
        {"committed: stays though B scores higher",  2.0f, false, 1.0f, "A", {}},
        {"committed: an interrupter takes over",     2.0f, true,  1.0f, "B", {"A exit", "B enter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        CTestSelector selector;
        CScriptedBehavior* a = selector.Add("A", &log, 5.0f);
        CScriptedBehavior* b = selector.Add("B", &log, 1.0f);
        // A wins this set-up selection with 5 against 1. The log is cleared afterwards so that it
        // holds just the events of the second selection.
        selector.Select();
        ASSERT_EQ(selector.Current(), a);
        log.clear();
        a->commitment = c.commitment;
        a->desire = c.aDesire;
        b->interrupts = c.bInterrupts;
        // B's 9 beats A's 1 in each row, so the outcome depends on the commitment and the
        // interrupt flag alone.
        b->desire = 9.0f;
        selector.Select();
        EXPECT_STREQ(selector.Current()->Name(), c.winner);
        EXPECT_EQ(log, c.events);
    }
}

TEST(BehaviorSelector, CommittedCurrentStillLosesToNobodyWhenItsScoreDrops) {
    // Committed, nobody may interrupt, and its own score falls to 0: the
    // selection finds no winner, so the current one is exited.
    Log log;
    CTestSelector selector;
    CScriptedBehavior* a = selector.Add("A", &log, 5.0f);
    // The 9 is overwritten with 0 before any selection runs, so B is never a candidate and A
    // becomes current without a contest.
    selector.Add("B", &log, 9.0f)->desire = 0.0f;
    selector.Select();
    ASSERT_EQ(selector.Current(), a);
    log.clear();
    a->commitment = 3.0f;
    a->desire = 0.0f;
    selector.Select();
    EXPECT_EQ(selector.Current(), nullptr);
    EXPECT_EQ(log, Log({"A exit"}));
}

TEST(BehaviorSelector, WhenEveryScoreIsZeroOrLessTheCurrentIsExitedAndNothingRuns) {
    Log log;
    CTestSelector selector;
    CScriptedBehavior* a = selector.Add("A", &log, 2.0f);
    CScriptedBehavior* b = selector.Add("B", &log, 1.0f);
    // With no current behaviour the first update selects at once, and leaves 0.1 on the timer. The
    // later step of 1.0 brings it to 1.1, past the period of 1.
    selector.Update(0.1f);
    ASSERT_EQ(selector.Current(), a);
    a->desire = 0.0f;
    b->desire = -3.0f;
    log.clear();
    selector.Update(1.0f);   // the period is due
    EXPECT_EQ(selector.Current(), nullptr);
    // The exit comes before the idle calls. With nobody current both behaviours idle, A included,
    // and no act follows.
    EXPECT_EQ(log, Log({"A exit", "A idle", "B idle"}));
}

TEST(BehaviorSelector, UpdateSelectsOnTheTimerOrAtOnceWithoutACurrentBehaviour) {
    struct Case {
        const char* name;
        bool        haveCurrent;
        float       timer;
        float       dt;
        bool        selects;
        float       timerAfter;
    };
    // The timer grows by dt and loses one period when that makes it due: 0.75 + 0.5 - 1 = 0.25. A
    // long step takes off a single period, 0.5 + 2.75 - 1 = 2.25, so the rest stays for later
    // updates. A selection made for lack of a current behaviour takes nothing off.
    const Case cases[] = {
        {"no current: selects at once, timer kept",  false, 0.25f, 0.5f,  true,  0.75f},
        {"current, period not due: no selection",    true,  0.25f, 0.5f,  false, 0.75f},
        {"current, period due: selects",             true,  0.75f, 0.5f,  true,  0.25f},
        {"exactly the period: selects",              true,  0.5f,  0.5f,  true,  0.0f},
        {"long step: one period only",               true,  0.5f,  2.75f, true,  2.25f},
        {"no current and period due: one off",       false, 0.75f, 0.5f,  true,  0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        CTestSelector selector;
        CScriptedBehavior* a = selector.Add("A", &log, 1.0f);
        CScriptedBehavior* b = selector.Add("B", &log, 2.0f);
        if (c.haveCurrent) {
            selector.Select();
            ASSERT_EQ(selector.Current(), b);
            b->desire = 0.5f;   // A now scores higher: a selection switches
        } else {
            b->desire = 0.5f;
        }
        // Set after the set-up selection, so the update starts from exactly the timer value of the
        // case.
        selector.SetTimer(c.timer);
        selector.Update(c.dt);
        // A outscores B by 1 to 0.5 at this point, so finding A current proves that a selection
        // ran. Without one the current behaviour is still B.
        EXPECT_EQ(selector.Current(), c.selects ? a : b);
        EXPECT_FLOAT_EQ(selector.Timer(), c.timerAfter);
    }
}

TEST(BehaviorSelector, OthersIdleInListOrderThenTheCurrentActs) {
    Log log;
    CTestSelector selector;
    selector.Add("A", &log, 1.0f);
    selector.Add("B", &log, 3.0f);
    selector.Add("C", &log, 2.0f);
    selector.Update(0.1f);
    // The selection comes first, then the idle calls, then the act. C idles after A although it
    // scores higher, because idling follows the list and not the scores.
    EXPECT_EQ(log, Log({"B enter", "A idle", "C idle", "B act"}));
}

TEST(BehaviorSelector, AFinishedBehaviourIsDroppedWithoutExitAndReplacedNextUpdate) {
    Log log;
    CTestSelector selector;
    CScriptedBehavior* a = selector.Add("A", &log, 1.0f);
    CScriptedBehavior* b = selector.Add("B", &log, 2.0f);
    // An act that returns false tells the selector that the behaviour is done. It is dropped after
    // the act, and no exit event is logged for it.
    b->actResult = false;
    selector.Update(0.1f);
    EXPECT_EQ(selector.Current(), nullptr);
    EXPECT_EQ(log, Log({"B enter", "A idle", "B act"}));

    // No current behaviour: the next update selects at once, before its
    // period, and B (done before) may win again.
    log.clear();
    b->actResult = true;
    // B drops below A's score of 1, so the replacement is visible as a change of the current
    // behaviour.
    b->desire = 0.5f;
    selector.Update(0.1f);
    EXPECT_EQ(selector.Current(), a);
    EXPECT_EQ(log, Log({"A enter", "B idle", "A act"}));
    // Two updates of 0.1 add up: the selections made for lack of a current behaviour did not
    // restart the timer.
    EXPECT_FLOAT_EQ(selector.Timer(), 0.2f);
}

TEST(BehaviorSelector, ResetAllResetsEveryBehaviourInOrder) {
    Log log;
    CTestSelector selector;
    CScriptedBehavior* a = selector.Add("A", &log, 1.0f);
    selector.Add("B", &log, 1.0f);
    // AddBehavior sets the back pointer, so a behaviour can reach its selector before any
    // selection has run.
    EXPECT_EQ(a->selector, &selector);
    selector.ResetAll();
    // Reset reaches behaviours that were never selected, and it makes nobody current: no enter
    // event appears.
    EXPECT_EQ(log, Log({"A reset", "B reset"}));
}

}  // namespace
