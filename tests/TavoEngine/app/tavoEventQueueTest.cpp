/*
 * Drives the game loop's event queue and checks the route from a post to its effect. Input events
 * go through a drain to the installed handler, while console line events go through a drain into
 * the pending console queue and run only at the next consoleRunPending. Both ends write into one
 * shared text trace, so a test compares plain strings in arrival order. Queue, handler, kinds-seen
 * mask and console are process-wide, which is why the fixture resets them around its tests. The
 * later tests cover the per-frame drain limit, reuse of pooled events and posting from a second
 * thread.
 */
#include "TavoEngine/app/tavoEventQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"

namespace {

// What the handler and the console saw, one text per event.
std::vector<std::string>& trace() {
    // Written only while the main thread drains or runs the console. The worker thread in the last
    // test only posts, so the vector needs no lock.
    static std::vector<std::string> lines;
    return lines;
}

// "eq_rec <text>": records "line <text>" when a queued console line runs.
CConsoleRegistrar eqRecReg("eq_rec", [](CConsoleArgs& args, CBaseObject*) {
    // Joining from argument 1 leaves out the command name: "eq_rec from the server" is recorded as
    // "line from the server".
    trace().push_back("line " + args.JoinArgs(1));
}, false, "eq_rec <text>: records the text (event queue tests)");

class RecordingHandler : public CGameLoopEventHandler {
public:
    void OnMouseEvent(int x, int y, uint32_t buttons) override {
        trace().push_back("mouse " + std::to_string(x) + " " + std::to_string(y) + " " +
                          std::to_string(buttons));
    }
    void OnKeyEvent(int code, bool released) override {
        trace().push_back("key " + std::to_string(code) + (released ? " up" : " down"));
    }
    void OnCharEvent(uint8_t character) override {
        // to_string takes the byte as an integer, so the trace holds its number and not the
        // character: 0xE9 gives "char 233".
        trace().push_back("char " + std::to_string(character));
    }
};

GameLoopEvent makeEvent(uint32_t kind, uint32_t w1 = 0, uint32_t w2 = 0, uint32_t w3 = 0) {
    GameLoopEvent e;
    // Init zeroes the payload, so it has to come before the three words are set.
    e.Init(kind);
    e.w1 = w1;
    e.w2 = w2;
    e.w3 = w3;
    return e;
}

// A key event carries its code in w1 and the released flag in w2, with w3 left at zero.
void postKey(int code, bool released = false) {
    postGameLoopEvent(makeEvent(kGameLoopKey, static_cast<uint32_t>(code), released ? 1 : 0));
}

class EventQueueTest : public ::testing::Test {
protected:
    RecordingHandler handler;

    void SetUp() override {
        resetGameLoopEventsForTest();
        setGameLoopEventHandler(&handler);
        ClearConsole();
    }
    void TearDown() override {
        resetGameLoopEventsForTest();
        ClearConsole();
    }
    static void ClearConsole() {
        // Cancelling comes first so that the run which follows executes none of the left-over
        // lines. The trace is emptied last, so nothing recorded up to here reaches the next check.
        consoleCancelAll();
        consoleRunPending(0.0f);
        trace().clear();
    }
    static std::vector<std::string> TakeTrace() {
        std::vector<std::string> t;
        // The swap leaves the shared trace empty, so each call returns just what was recorded
        // since the one before.
        t.swap(trace());
        return t;
    }
};

// ---------------------------------------------------------------- events

TEST(GameLoopEventTest, InitSetsTheKindAndZeroesThePayload) {
    GameLoopEvent e;
    // Non-zero values first, so that the zeroes checked below can only come from Init.
    e.w1 = 7;
    e.w2 = 8;
    e.w3 = 9;
    e.Init(kGameLoopCharacter);
    EXPECT_EQ(e.kind, 2u);
    EXPECT_EQ(e.w1, 0u);
    EXPECT_EQ(e.w2, 0u);
    EXPECT_EQ(e.w3, 0u);
}

TEST_F(EventQueueTest, EventsReachTheirHandlersDecoded) {
    struct Case {
        const char*   name;
        GameLoopEvent event;
        const char*   handled;   // the handler's record, or null for none
    };
    // Negative coordinates travel as unsigned words and must come back signed. The mouse case's 17
    // is left (1) plus extra2 (16), and 0x1E9 keeps only 0xE9, which is 233.
    const Case cases[] = {
        {"mouse with negative coordinates",
         makeEvent(kGameLoopMouse, static_cast<uint32_t>(-12), static_cast<uint32_t>(-3),
                   kMouseButtonLeft | kMouseButtonExtra2),
         "mouse -12 -3 17"},
        {"key pressed", makeEvent(kGameLoopKey, 5, 0), "key 5 down"},
        {"key released", makeEvent(kGameLoopKey, 112, 1), "key 112 up"},
        {"character takes the low byte", makeEvent(kGameLoopCharacter, 0x1E9), "char 233"},
        {"reserved kind 3", makeEvent(3, 1, 2, 3), nullptr},
        {"reserved kind 4", makeEvent(4), nullptr},
        {"unknown kind", makeEvent(9, 1), nullptr},
        {"kind beyond the mask", makeEvent(40, 1), nullptr},
        {"frame break", makeEvent(kGameLoopFrameBreak), nullptr},
        {"console line without a line", makeEvent(kGameLoopConsoleLine, 1234), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mask gathers over drains, so without this a case would also see the bits of the
        // cases before it.
        clearEventKindsSeen();
        postGameLoopEvent(c.event);
        EXPECT_EQ(gameLoopEventsPending(), 1);
        // The drain counts events taken off the queue, not events handled: the cases with a null
        // record still return 1.
        EXPECT_EQ(drainGameLoopEvents(), 1);
        EXPECT_EQ(gameLoopEventsPending(), 0);   // returned to the pool, whatever the kind

        const std::vector<std::string> got = TakeTrace();
        if (c.handled)
            EXPECT_EQ(got, std::vector<std::string>{c.handled});
        else
            EXPECT_TRUE(got.empty());
        // Unknown kinds below 32 still leave their bit, so kind 9 gives 0x200. Kind 40 has no bit
        // in the mask and must leave it at zero; the test also avoids shifting by 32 or more,
        // which is undefined.
        EXPECT_EQ(getEventKindsSeen(), c.event.kind < 32 ? 1u << c.event.kind : 0u);
        // Covers the console line event that has no text: its payload word 1234 must not turn into
        // a command.
        EXPECT_EQ(consolePendingLiveCount(), 0);
    }
}

TEST_F(EventQueueTest, KindsSeenGatherUntilCleared) {
    postKey(1);
    postGameLoopEvent(makeEvent(kGameLoopMouse));
    drainGameLoopEvents();
    postGameLoopEvent(makeEvent(kGameLoopCharacter, 'a'));
    drainGameLoopEvents();
    // Three kinds from two separate drains, bits 0, 1 and 2, add up to 7.
    EXPECT_EQ(getEventKindsSeen(), 0x7u);
    clearEventKindsSeen();
    EXPECT_EQ(getEventKindsSeen(), 0u);
    EXPECT_EQ(drainGameLoopEvents(), 0);
    EXPECT_EQ(getEventKindsSeen(), 0u);
}

TEST_F(EventQueueTest, WithoutAHandlerInputIsDropped) {
    setGameLoopEventHandler(nullptr);
    postKey(3);
    postGameLoopEvent(makeEvent(kGameLoopMouse, 1, 2, 1));
    postGameLoopEvent(makeEvent(kGameLoopCharacter, 'x'));
    // Events without a receiver are still removed and counted, so input does not pile up until a
    // handler is installed.
    EXPECT_EQ(drainGameLoopEvents(), 3);
    EXPECT_TRUE(TakeTrace().empty());
    EXPECT_EQ(gameLoopEventsPending(), 0);
}

// ---------------------------------------------------------------- frames

TEST_F(EventQueueTest, ABurstIsSpreadOverFramesInOrder) {
    for (int i = 0; i < 40; ++i)
        postKey(i);
    EXPECT_EQ(gameLoopEventsPending(), 40);

    // One drain takes at most 32 events, so 40 keys split into 0 to 31 now and 32 to 39 on the
    // next call.
    EXPECT_EQ(drainGameLoopEvents(), 32);
    std::vector<std::string> first = TakeTrace();
    ASSERT_EQ(first.size(), 32u);
    EXPECT_EQ(first.front(), "key 0 down");
    EXPECT_EQ(first.back(), "key 31 down");
    EXPECT_EQ(gameLoopEventsPending(), 8);

    EXPECT_EQ(drainGameLoopEvents(), 8);
    std::vector<std::string> second = TakeTrace();
    ASSERT_EQ(second.size(), 8u);
    EXPECT_EQ(second.front(), "key 32 down");
    EXPECT_EQ(second.back(), "key 39 down");

    EXPECT_EQ(drainGameLoopEvents(), 0);
}

TEST_F(EventQueueTest, AFrameBreakEndsTheFramesDrain) {
    // A click: the mouse event and its frame break; the key that follows is
    // the next frame's, and so is the release after a second break.
    postGameLoopEvent(makeEvent(kGameLoopMouse, 10, 20, kMouseButtonLeft));
    postGameLoopEvent(makeEvent(kGameLoopFrameBreak));
    postKey(7);
    postGameLoopEvent(makeEvent(kGameLoopMouse, 10, 20, 0));
    postGameLoopEvent(makeEvent(kGameLoopFrameBreak));

    // The break itself is counted: mouse and break make 2 here, then key, mouse and break make 3.
    EXPECT_EQ(drainGameLoopEvents(), 2);
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{"mouse 10 20 1"});
    EXPECT_EQ(drainGameLoopEvents(), 3);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"key 7 down", "mouse 10 20 0"}));
    EXPECT_EQ(drainGameLoopEvents(), 0);
}

TEST_F(EventQueueTest, EventsPostedWhileDrainingWaitForTheNextFrame) {
    // A handler that posts (as the window may, on the main thread) must not
    // make the drain run away or lose the event.
    struct Reposting : RecordingHandler {
        void OnKeyEvent(int code, bool released) override {
            RecordingHandler::OnKeyEvent(code, released);
            // Only codes below 100 are posted again, so 1 brings 101 and the chain ends there.
            // Without the bound each key would bring another and the drain would stop only at its
            // limit.
            if (code < 100)
                postKey(code + 100);
        }
    } reposting;
    setGameLoopEventHandler(&reposting);
    postKey(1);
    postKey(2);
    EXPECT_EQ(drainGameLoopEvents(), 4);   // the reposted ones are behind, and still under 32
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"key 1 down", "key 2 down", "key 101 down",
                                                      "key 102 down"}));
    // The handler is installed by address and the local one ends with this test, so the fixture's
    // goes back first. The checks above are EXPECTs, so a failure does not skip this line.
    setGameLoopEventHandler(&handler);
}

// ---------------------------------------------------------------- console lines

TEST_F(EventQueueTest, ConsoleLineOwnsItsTextAndRunsAfterTheDrain) {
    char buffer[64];
    std::strcpy(buffer, "eq_rec from the server");
    postConsoleLineEvent(buffer);
    std::memset(buffer, 'X', sizeof buffer - 1);   // the poster's text is gone
    buffer[sizeof buffer - 1] = '\0';
    postConsoleLineEvent(nullptr);                 // nothing
    // One event is pending after two posts, because the null line adds none.
    EXPECT_EQ(gameLoopEventsPending(), 1);

    consoleRunPending(1.0f / 60.0f);               // not drained yet: nothing runs
    EXPECT_TRUE(TakeTrace().empty());

    EXPECT_EQ(drainGameLoopEvents(), 1);
    EXPECT_EQ(getEventKindsSeen(), 1u << kGameLoopConsoleLine);
    ASSERT_EQ(consolePendingQueue().size(), 1u);
    const CPendingCmd* cmd = consolePendingQueue().front();
    EXPECT_EQ(std::string(cmd->text, cmd->length), "eq_rec from the server");
    EXPECT_EQ(cmd->delay, 0.0f);
    EXPECT_EQ(cmd->target, nullptr);
    EXPECT_EQ(cmd->flags, 0u);
    EXPECT_EQ(cmd->origin, ConsoleOrigin::local);

    consoleRunPending(1.0f / 60.0f);               // the end of the tick
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{"line from the server"});
}

TEST_F(EventQueueTest, ConsoleLineKeepsThePostersOrigin) {
    postConsoleLineEvent("eq_rec pushed", ConsoleOrigin::backend);
    postConsoleLineEvent("eq_rec mine");
    drainGameLoopEvents();
    // Both lines are queued whatever their origin; the difference shows only when they run.
    ASSERT_EQ(consolePendingQueue().size(), 2u);
    EXPECT_EQ(consolePendingQueue()[0]->origin, ConsoleOrigin::backend);
    EXPECT_EQ(consolePendingQueue()[1]->origin, ConsoleOrigin::local);

    // "eq_rec" is on no allow-list: the backend's line is refused when it
    // runs, our own runs.
    consoleRunPending(1.0f / 60.0f);
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{"line mine"});
}

TEST_F(EventQueueTest, RecycledEventForgetsItsLine) {
    // A line event's record is reused by a later plain kind-5 event, which
    // must not bring the old line back.
    for (int i = 0; i < 2 * kGameLoopEventBlock; ++i)
        postConsoleLineEvent("eq_rec old");
    // A single call stops at the drain limit, so emptying the queue means repeating until a call
    // returns 0.
    while (drainGameLoopEvents() > 0) {}
    // Removes the old lines from the console, so any live command counted at the end must come
    // from the second batch.
    ClearConsole();
    for (int i = 0; i < 2 * kGameLoopEventBlock; ++i)
        postGameLoopEvent(makeEvent(kGameLoopConsoleLine));
    while (drainGameLoopEvents() > 0) {}
    EXPECT_EQ(consolePendingLiveCount(), 0);
}

// ---------------------------------------------------------------- pool

TEST_F(EventQueueTest, PoolGrowsInBlocksAndIsReused) {
    // The size is read and not assumed, since the test holds for whatever the pool has at the
    // start.
    const int start = gameLoopEventPoolSize();
    // More waiting events than the pool holds: it grows by whole blocks.
    const int waiting = start + kGameLoopEventBlock + 1;
    for (int i = 0; i < waiting; ++i)
        postKey(i);
    const int grown = gameLoopEventPoolSize();
    EXPECT_GE(grown, waiting);
    EXPECT_EQ(grown % kGameLoopEventBlock, 0);
    while (drainGameLoopEvents() > 0) {}
    TakeTrace();

    // Steady traffic after that takes nothing new.
    for (int frame = 0; frame < 200; ++frame) {
        // With the console line this is one event more than a drain takes, so each round needs a
        // second drain and still leaves the pool size as it was.
        for (int i = 0; i < kGameLoopDrainLimit; ++i)
            postKey(i);
        postConsoleLineEvent("eq_rec x");
        while (drainGameLoopEvents() > 0) {}
        consoleCancelAll();
        consoleRunPending(0.0f);
    }
    EXPECT_EQ(gameLoopEventPoolSize(), grown);
    EXPECT_EQ(gameLoopEventsPending(), 0);
}

// ---------------------------------------------------------------- threads

TEST_F(EventQueueTest, SecondThreadPostsWhileTheMainThreadPostsAndDrains) {
    constexpr int kWorkerLines = 3000;
    constexpr int kMainKeys    = 3000;
    std::atomic<bool> go{false};

    std::thread worker([&] {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < kWorkerLines; ++i) {
            // The text lives only for this call.
            const std::string line = "eq_rec w" + std::to_string(i);
            // The string is destroyed at the end of each pass while its event may still be
            // waiting, so the post has to copy the text before it returns.
            postConsoleLineEvent(line.c_str());
        }
    });

    go.store(true);
    int largestDrain = 0;
    int posted = 0;
    while (posted < kMainKeys) {
        postKey(posted++);
        // Draining after every third key keeps posts and drains overlapping with the worker's
        // posts, instead of draining one finished backlog.
        if (posted % 3 == 0) {
            const int n = drainGameLoopEvents();
            if (n > largestDrain) largestDrain = n;
            consoleRunPending(0.0f);
        }
    }
    // Joined before the last drains: only once the worker has stopped posting does a drain that
    // returns 0 mean the queue is empty for good.
    worker.join();
    for (int n; (n = drainGameLoopEvents()) > 0;) {
        if (n > largestDrain) largestDrain = n;
        consoleRunPending(0.0f);
    }
    EXPECT_LE(largestDrain, kGameLoopDrainLimit);
    EXPECT_EQ(gameLoopEventsPending(), 0);

    // Every event arrived once, each producer's in its own order.
    int nextKey = 0;
    // The two producers may interleave in any way, so each has its own counter and only the order
    // within a producer is checked.
    int nextLine = 0;
    for (const std::string& t : TakeTrace()) {
        if (t.rfind("key ", 0) == 0) {
            // A lost, repeated or swapped key breaks the sequence at once: a second "key 5 down"
            // arrives when 6 is expected.
            ASSERT_EQ(t, "key " + std::to_string(nextKey) + " down");
            ++nextKey;
        } else {
            ASSERT_EQ(t, "line w" + std::to_string(nextLine));
            ++nextLine;
        }
    }
    // The totals catch what the sequence cannot, events missing from the end.
    EXPECT_EQ(nextKey, kMainKeys);
    EXPECT_EQ(nextLine, kWorkerLines);
}

}  // namespace
