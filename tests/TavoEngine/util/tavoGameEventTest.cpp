/*
 * Drives the "gameEvent" console command through scripts and single lines, then checks which timed
 * events are left and which command lines they produced. Events are global state, so the fixture
 * empties them around each test. A line goes from an event that runs out into the pending console
 * queue, and only a later queue run executes it. The tests therefore advance the queue and the
 * events separately when they need to see the lines in between, or together through tick() when
 * they need the real order.
 */
#include "TavoEngine/util/tavoGameEvent.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoConsoleOrigin.h"
#include "TavoEngine/util/tavoExec.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "consoleTestCommands.h"
#include "scriptTestUtil.h"

namespace {

using script_test::Pending;
using script_test::pendingLines;
using script_test::ScriptTest;

// A step that is exact in binary, so event times land on whole ticks.
constexpr float kDt = 0.25f;

class GameEvent : public ScriptTest {
protected:
    // The base fixture is set up first and torn down last, so the event list and the recorded
    // lines are emptied while its environment is in place.
    void SetUp() override {
        ScriptTest::SetUp();
        gameEventClearAll();
        recordedLines().clear();
    }
    void TearDown() override {
        gameEventClearAll();
        recordedLines().clear();
        ScriptTest::TearDown();
    }

    // Mounts the script that creates the events, and runs it.
    static void runEventScript(const std::string& text) {
        script_test::mountScripts({{"data/gameScripts/console/events.txt", text}});
        createEvents();
    }
    // Can be called again to recreate the events from the script already mounted. A failed ASSERT
    // leaves only this helper, so callers check the size of the event list themselves.
    static void createEvents() {
        ASSERT_TRUE(consoleExecScript("events"));
        // Runs the lines the script queued with a step of 0, and leaves the events alone, so they
        // start with their full time.
        consoleRunPending(0.0f);
    }

    // The end of one game tick: the pending queue, then the events.
    static void tick() {
        // The order matters: a line queued by gameEventTick() has missed this tick's queue run and
        // waits for the next one. Swapping the calls would make each line run one tick earlier.
        consoleRunPending(kDt);
        gameEventTick(kDt);
    }

    // Keyed by name, so events that share a name collapse into one entry; an unnamed event appears
    // under "".
    static std::map<std::string, float> remaining() {
        std::map<std::string, float> out;
        for (const auto& e : gameEventList())
            out[e->eventName] = e->remaining;
        return out;
    }

    static std::vector<std::string> queuedTexts() {
        std::vector<std::string> out;
        for (const Pending& p : pendingLines())
            out.push_back(p.text);
        return out;
    }
};

TEST_F(GameEvent, EventsFireOnceAfterTheirTime) {
    runEventScript("gameEvent add /name warn /time 5 /cmd \"tc_rec warn\"\n"
                   "gameEvent add /name other /time 2 /cmd \"tc_rec other\"\n"
                   "gameEvent add /cmd \"tc_rec default\"\n"                   // 1 s, no name
                   "gameEvent add /name x /time 5\n"                            // no command: not kept
                   "gameEvent add /name y /time 5 /cmd \"\"\n"                  // empty command: not kept
                   "GAMEEVENT ADD /bogus v /NAME odd /cmd \"tc_rec odd\" /time\n");   // odd tail ignored
    // Kept are warn, other, the unnamed one and odd. The last has a "/time" without a value and so
    // gets the default of 1 s.
    ASSERT_EQ(gameEventList().size(), 4u);
    EXPECT_EQ(lastConsoleReport(), " - unknown Arg [2], [/bogus]");

    // An event that runs out at the end of tick k queues its line, which
    // runs in the queue run of tick k + 1.
    std::map<std::string, std::vector<int>> ranAt;
    // At 0.25 s a tick, 5 s run out at the end of tick 20 and the line runs in tick 21; 2 s give 8
    // and 9, 1 s gives 4 and 5. Going on to 30 shows that nothing fires a second time.
    for (int k = 1; k <= 30; ++k) {
        recordedLines().clear();
        tick();
        for (const std::string& text : recordedTexts())
            ranAt[text].push_back(k);
    }
    const std::map<std::string, std::vector<int>> expected = {
        {"default", {5}},
        {"odd",     {5}},
        {"other",   {9}},
        {"warn",    {21}},
    };
    EXPECT_EQ(ranAt, expected);
    EXPECT_TRUE(gameEventList().empty());
}

TEST_F(GameEvent, PatternsPauseResumeResetAndRemove) {
    const char kEvents[] =
        "gameEvent add /name warnA /cmd \"tc_rec warnA\"\n"
        "gameEvent add /name warnB /cmd \"tc_rec warnB\"\n"
        "gameEvent add /name other /cmd \"tc_rec other\"\n"
        "gameEvent add /cmd \"tc_rec unnamed\"\n";

    // Each event starts with 1 s and has 0.5 s left when the lines run. A paused event stays at
    // 0.5 s, while a reset one goes back to 1 s and loses 0.5 s again, so both end on the same
    // number; the case that pauses and then resets tells them apart with 1 s.
    const struct {
        const char*                  what;
        std::vector<const char*>     lines;      // run after two ticks (0.5 s of 1 s gone)
        std::map<std::string, float> left;       // events left two ticks later
        std::vector<std::string>     queued;     // lines queued by then, in order
    } cases[] = {
        {"pause stops counting",
         {"gameEvent pause warn*"},
         {{"warnA", 0.5f}, {"warnB", 0.5f}},
         {"tc_rec other", "tc_rec unnamed"}},
        {"resume counts again",
         {"gameEvent pause warn*", "gameEvent resume warnA"},
         {{"warnB", 0.5f}},
         {"tc_rec warnA", "tc_rec other", "tc_rec unnamed"}},
        {"reset starts the full time again",
         {"gameEvent reset warn*"},
         {{"warnA", 0.5f}, {"warnB", 0.5f}},
         {"tc_rec other", "tc_rec unnamed"}},
        {"a paused, reset event waits with its full time",
         {"gameEvent pause *", "gameEvent reset *"},
         {{"warnA", 1.0f}, {"warnB", 1.0f}, {"other", 1.0f}, {"", 1.0f}},
         {}},
        {"remove by the end of the name",
         {"gameEvent remove *B"},
         {},
         {"tc_rec warnA", "tc_rec other", "tc_rec unnamed"}},
        {"remove by the whole name",
         {"gameEvent remove other"},
         {},
         {"tc_rec warnA", "tc_rec warnB", "tc_rec unnamed"}},
        {"remove * removes every event",
         {"gameEvent remove *"},
         {},
         {}},
        {"an empty pattern matches every event",
         {"gameEvent remove \"\""},
         {},
         {}},
        {"malformed lines change nothing",
         {"gameEvent", "gameEvent pause", "gameEvent pause warn* extra", "gameEvent bogus warn*"},
         {},
         {"tc_rec warnA", "tc_rec warnB", "tc_rec other", "tc_rec unnamed"}},
    };
    script_test::mountScripts({{"data/gameScripts/console/events.txt", kEvents}});
    for (const auto& c : cases) {
        // Fired lines of the previous case are still queued, since its last ticks did not run the
        // queue. They must go before the events are created again, or they would be counted here.
        gameEventClearAll();
        script_test::drainPending();
        createEvents();
        ASSERT_EQ(gameEventList().size(), 4u) << c.what;
        tick();
        tick();
        for (const char* line : c.lines)
            ASSERT_TRUE(consoleExecute(line)) << c.what << ": " << line;
        gameEventTick(kDt);   // no queue run: the fired lines stay queued
        gameEventTick(kDt);
        EXPECT_EQ(remaining(), c.left) << c.what;
        EXPECT_EQ(queuedTexts(), c.queued) << c.what;
    }
    // Relies on the malformed lines being the last case, with "bogus" as their last line.
    EXPECT_EQ(lastConsoleReport(), " - unknown Arg [1], [bogus] [msg: ccmd.gameEvent]");
}

TEST_F(GameEvent, AnEventQueuesItsLineWithTheOriginThatAddedIt) {
    // A peer allowed to set timers must not get a local line run for it.
    static const ConsoleAllowRule kRules[] = {{"gameEvent", nullptr}};
    static const ConsoleAllowList kList = {kRules, 1};
    consoleSetAllowListForTesting(ConsoleOrigin::backend, &kList);

    ASSERT_TRUE(consoleExecute("gameEvent add /time 0.25 /cmd \"tc_local secret\"", nullptr,
                               ConsoleOrigin::backend));
    runEventScript("gameEvent add /time 0.25 /cmd \"tc_local mine\"\n");
    // One step uses up the 0.25 s of both events, and their lines are queued in the order the
    // events were added.
    gameEventTick(kDt);
    const std::vector<Pending> expected = {{"tc_local secret", 0.0f, ConsoleOrigin::backend},
                                           {"tc_local mine", 0.0f, ConsoleOrigin::local}};
    EXPECT_EQ(pendingLines(), expected);

    // Both lines reach the queue run, but the one that kept the backend origin is refused, so only
    // the local one is recorded.
    consoleRunPending(kDt);
    EXPECT_EQ(recordedTexts(), std::vector<std::string>{"mine"});

    consoleSetAllowListForTesting(ConsoleOrigin::backend, nullptr);
}

}  // namespace
