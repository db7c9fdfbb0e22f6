// The lobby's frame: the wallet tickers, the connection watch with its bad
// ping and idle rules, the downtime notice, the match-making lobby's
// countdown and the session master's slots, frame by frame on a manual
// clock; the menu state and who reads it (the chat line, the "varn"
// sub-commands); the backend's error codes; and what the lobby puts back
// when the game-server connection drops.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/app/tavoEventQueue.h"
#include "TavoEngine/core/tavoClockSource.h"
#include "TavoEngine/core/tavoLobbyState.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/menus/tavoMenuMouse.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/lobbyFrame.h"
#include "game/frontend/varnMenus.h"
#include "game/match/matchState.h"
#include "game/online/netClient.h"
#include "tests/support/walletFeed.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"

namespace {

using script_test::sym;

// One tick is a microsecond, so a frame of 1/60 s comes out as a whole number of ticks near 16667,
// and the lobby is given that measured time instead of the exact fraction.
constexpr int64_t kTicksPerSecond = 1000000;

// The lobby's state, the console queue, the symbols and the match flags are all global, so a test
// sets them directly, runs frames through Frame and reads back symbols, queued lines or
// lobbyFrameState(). Nothing here waits for real time: only clock_ moves, and only when Frame
// moves it.
class LobbyFrame : public testing::Test {
protected:
    // Resetting before as well as after a test keeps out what another suite in the same program
    // left behind, and leaves nothing for the next one.
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    // Static and repeatable, because the table-driven tests call it between rows as well. It
    // leaves the manual clock alone, which does no harm since a frame uses only the difference
    // between two readings. The screen size is not covered either, so a test that changes it must
    // put it back itself.
    static void Reset() {
        script_test::drainPending();
        symTableReset();
        lobbyFrameResetForTest();
        netClient().ResetForTest();
        setNetConnectionState(false, false);
        menuMouseResetForTest();
        resetGameLoopEventsForTest();
        chatLineClose();
        walletFeedReset();
        varnMenusCommand().promoZone = PromoZone();
        inGame = inRealMatch = matchOver = false;
    }

    // One frame of `seconds` on the manual clock: dt is what the clock moved.
    float Frame(double seconds) {
        // The time passed is read back from the clock instead of taken from `seconds`, so the
        // lobby gets what a real clock would show after rounding to ticks. The caller gets the
        // same dt and can add up exactly the time the lobby saw.
        const int64_t before = clock_.Ticks();
        clock_.AdvanceSeconds(seconds);
        const float dt = static_cast<float>(clock_.Ticks() - before) / static_cast<float>(clock_.Frequency());
        lobbyFrameUpdate(dt);
        return dt;
    }
    // Frames of 1/60 s; the answer counts the times `line` was queued on
    // the way (each frame's pending lines are dropped after it).
    int RunFrames(int frames, const char* line) {
        // Counting has to come before the drain, and the drain must follow in each frame: a line
        // left in the queue would be counted again in the next one.
        int seen = 0;
        for (int i = 0; i < frames; ++i) {
            Frame(1.0 / 60.0);
            seen += Queued(line);
            script_test::drainPending();
        }
        return seen;
    }
    // Rounds to the nearest frame count, so 14.9 s is 894 frames. Plain truncation could lose a
    // frame where the product lands just under a whole number.
    int Run(double seconds, const char* line) { return RunFrames(static_cast<int>(std::lround(seconds * 60.0)), line); }
    // Compares the whole text and counts duplicates, without taking anything off the queue.
    static int Queued(const char* line) {
        int n = 0;
        for (const auto& p : script_test::pendingLines())
            if (p.text == line) ++n;
        return n;
    }
    // A player in a game server's lobby: connected, slot 0, `players` in the game.
    static void InLobby(int players, const char* menu = "MF_NetGameSessionMaster") {
        // The player count has to be set before the menu is entered: entering the session master's
        // menu remembers the count, and a later difference is heard as a join or a leave. Slot 0
        // makes "Ping0" and "P_Rdy0" the local player's own symbols.
        setNetConnectionState(true, false);
        setNetLocalPlayerIndex(0);
        netClient().localPlayerCount = players;
        menuEntered(menu);
    }

    CManualTimeSource clock_{kTicksPerSecond, 0};
};

// --- Wallet tickers ------------------------------------------------------------

TEST_F(LobbyFrame, TickersStepDownAsTheDistanceShrinks) {
    // A gap of 2000500 is wide enough to pass through six step sizes on the way down to 1.
    symSetInt("P_Kudos", 2000500);
    symSetInt("P_KudosDisp", 0);
    std::vector<std::pair<int, int>> runs;   // (step, frames)
    // The limit of 2000 frames only ends the loop if the ticker stalls; the rise itself takes 784
    // frames.
    for (int frame = 0; frame < 2000 && sym("P_KudosDisp") != "2000500"; ++frame) {
        const int before = symGetInt("P_KudosDisp");
        Frame(1.0 / 60.0);
        // The pulse is still on in the frame that reaches the balance. It goes off one frame
        // later, which the check after the loop covers.
        EXPECT_EQ(sym("P_KudosDispPulse"), "1");
        const int step = symGetInt("P_KudosDisp") - before;
        // Equal steps in a row are gathered into one entry, so the whole rise can be compared as a
        // short list.
        if (runs.empty() || runs.back().first != step)
            runs.emplace_back(step, 0);
        ++runs.back().second;
    }
    // The first 20 steps cover 1028340 and leave 972160, where the step falls from 51417 to 5417;
    // 162 of those leave 94606, and so on down. The products add up to exactly 2000500, so the
    // last steps of 1 land on the balance without passing it.
    const std::vector<std::pair<int, int>> expected = {
        {51417, 20}, {5417, 162}, {517, 164}, {53, 167}, {5, 174}, {1, 97}};
    EXPECT_EQ(runs, expected);
    Frame(1.0 / 60.0);
    EXPECT_EQ(sym("P_KudosDisp"), "2000500");
    EXPECT_EQ(sym("P_KudosDispPulse"), "0") << "settled";
}

TEST_F(LobbyFrame, TickersFollowTheirOwnBalances) {
    // With a map loaded the tickers wait while "_EgRewardCountOk_" is "0". A missing symbol does
    // not hold them, which is why null is a row of its own.
    struct Case { const char* what; bool mapLoaded; const char* rewardCountOk; int moved; };
    const Case cases[] = {
        {"front end",                       false, "0",     5},
        {"map loaded, rewards not counted", true,  "0",     0},
        {"map loaded, rewards counted",     true,  "1",     5},
        {"map loaded, no reward count",     true,  nullptr, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        inGame = c.mapLoaded;
        if (c.rewardCountOk != nullptr) symSet("_EgRewardCountOk_", c.rewardCountOk);
        symSetInt("P_LockedDiamonds", 500);
        symSetInt("P_Diamonds", 500);
        // P_Kudos stays unset and counts as 0, so this display has to fall: 500 becomes 495 in the
        // same frame in which the other two rise from 0 to 5.
        symSetInt("P_KudosDisp", 500);   // kudos falls
        Frame(1.0 / 60.0);
        EXPECT_EQ(symGetInt("P_LockedDiamondsDisp"), c.moved);
        EXPECT_EQ(symGetInt("P_DiamondsDisp"), c.moved);
        EXPECT_EQ(symGetInt("P_KudosDisp"), 500 - c.moved);
    }
}

// The deposit menu comes with the first frame of a rise and again each time
// the pulse timer has counted down one tick a frame, whatever the frame's
// length; a falling balance never loads it.
TEST_F(LobbyFrame, DepositMenuPulsesWhileTheValueRises) {
    // The pulse is 80 frames long at either rate: about 1.3 s at 60 frames a second, but 8 s at
    // 10. A change that made the timer follow dt would break the second row.
    struct Case { const char* what; int balance; int display; double frame; std::vector<int> frames; };
    const Case cases[] = {
        {"rise, 60 frames a second", 2000500, 0, 1.0 / 60.0, {0, 80, 160}},
        {"rise, 10 frames a second", 2000500, 0, 0.1, {0, 80, 160}},
        {"fall", 0, 2000500, 1.0 / 60.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        symSetInt("P_Diamonds", c.balance);
        symSetInt("P_DiamondsDisp", c.display);
        std::vector<int> frames;
        // 200 frames end well inside the rise and before a fourth pulse, which would come at frame
        // 240.
        for (int frame = 0; frame < 200; ++frame) {
            Frame(c.frame);
            if (Queued("loadmenu DepositDiamonds") > 0) frames.push_back(frame);
            script_test::drainPending();
        }
        EXPECT_EQ(frames, c.frames);
    }
}

// --- Connection watch ----------------------------------------------------------

TEST_F(LobbyFrame, BadPingInAPublicRoomLeavesAfter15Seconds) {
    // `leaves` and `slow` are checked apart because they follow different rules: a private room
    // shows the slow connection but never sends the player away.
    struct Case {
        const char* what;
        const char* ping;         // "Ping0"; null: missing
        const char* privateRoom;
        double      seconds;
        int         leaves;
        bool        slow;
    };
    // The limit lies between 280 and 281 ms. The 30.5 s row gives two leaves because the count
    // starts over after each one, at about 15 s and again at 30 s. A ping that is missing or not a
    // number does not count as bad.
    const Case cases[] = {
        {"280 ms is good",            "280", "0", 16.0, 0, false},
        {"281 ms is bad",             "281", "0", 16.0, 1, true},
        {"14 s of bad ping",          "281", "0", 14.9, 0, true},
        {"30.5 s: once more",         "281", "0", 30.5, 2, true},
        {"private room",              "900", "1", 40.0, 0, true},
        {"no ping text",              "N/A", "0", 16.0, 0, false},
        {"no ping symbol",            nullptr, "0", 16.0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        InLobby(2, "Lobby");
        symSet("PrivateRoom", c.privateRoom);
        // Reset has emptied the symbol table, so skipping this leaves "Ping0" truly missing and
        // not merely empty.
        if (c.ping != nullptr) symSet("Ping0", c.ping);
        EXPECT_EQ(Run(c.seconds, "menuCmd net_clientLeaveDueToBadConnection"), c.leaves);
        EXPECT_EQ(isConnectionSlow(), c.slow);
    }
}

// Two timers are at work. The bad time grows with bad ping and shrinks one and a half times as
// fast with good ping, while the slow indicator only looks at how long ago the last bad ping was.
TEST_F(LobbyFrame, GoodPingWearsBadTimeDownAndTheSlowIndicatorFades) {
    InLobby(2, "Lobby");
    symSet("PrivateRoom", "0");
    symSet("Ping0", "400");
    Run(10.0, "");
    symSet("Ping0", "30");
    Run(2.1, "");
    // 10 s of bad ping less 2.1 s times 1.5 leaves 6.85 s.
    EXPECT_NEAR(lobbyFrameState().badConnectionTime, 6.85f, 0.05f) << "1.5 s for each good second";
    EXPECT_FALSE(isConnectionSlow()) << "2 s after the last bad ping";
    symSet("Ping0", "400");
    Run(1.0, "");
    symSet("Ping0", "30");
    // 1.9 s is just short of the 2 s after which the indicator goes off, so it must still be on
    // here.
    Run(1.9, "");
    EXPECT_TRUE(isConnectionSlow());

    // In a running match the indicator still reacts; the lobby's count stands.
    inGame = inRealMatch = true;
    // About 5 s of bad time stand at this point (6.85 + 1 - 1.9 x 1.5). Were the next 20 s
    // counted, they would pass the 15 s limit and queue a leave.
    const float bad = lobbyFrameState().badConnectionTime;
    symSet("Ping0", "400");
    EXPECT_EQ(Run(20.0, "menuCmd net_clientLeaveDueToBadConnection"), 0);
    EXPECT_TRUE(isConnectionSlow());
    EXPECT_EQ(lobbyFrameState().badConnectionTime, bad);

    // Spectating or without a connection everything is 0.
    setNetConnectionState(true, true);
    // "Ping0" is still 400 here, so the zeros come from spectating and not from a better ping.
    Frame(1.0 / 60.0);
    EXPECT_FALSE(isConnectionSlow());
    EXPECT_EQ(lobbyFrameState().badConnectionTime, 0.0f);
}

// The warnings come 12, 8 and 4 seconds before the leave. Two players are needed, since being
// alone resets the idle time.
TEST_F(LobbyFrame, IdleWarningsOnceEachAndTheLeaveAfter120Seconds) {
    InLobby(2);
    std::vector<double> warnings, leaves;
    double t = 0.0;
    // Runs 5 s past the leave, so a second leave or a late warning would be caught by the size
    // checks.
    for (int frame = 0; frame < 125 * 60; ++frame) {
        // Adds up the dt the lobby was given, so the times compared below carry no error from the
        // clock's rounding. The tolerances are a little over one frame of 0.0167 s.
        t += Frame(1.0 / 60.0);
        for (int i = Queued("playsound $MenuLobbyAFKWarning"); i > 0; --i) warnings.push_back(t);
        for (int i = Queued("menuCmd net_clientLeaveDueToAFK"); i > 0; --i) leaves.push_back(t);
        script_test::drainPending();
    }
    // The size is asserted and not just expected, because the next lines index into the list.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NEAR(warnings[0], 108.0, 0.02);
    EXPECT_NEAR(warnings[1], 112.0, 0.02);
    EXPECT_NEAR(warnings[2], 116.0, 0.02);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_NEAR(leaves[0], 120.0, 0.03);
    EXPECT_EQ(sym("P_RdyL"), "0");
}

TEST_F(LobbyFrame, AnyInputReadinessOrBeingAloneResetsTheIdleTime) {
    // `frames`: being alone is seen by the slots' step, after the idle rule.
    struct Case { const char* what; void (*act)(); bool lasting; int frames; };
    // `lasting` marks conditions that still hold in the following frame, such as being ready or
    // alone. They keep the idle time at 0, while a key or a cursor move resets it once and the
    // count starts again.
    const Case cases[] = {
        {"a key", [] {
             GameLoopEvent key;
             key.Init(kGameLoopKey);
             postGameLoopEvent(key);
             drainGameLoopEvents();
         }, false, 1},
        {"the cursor moved", [] { setMenuMouseX(40); }, false, 1},
        {"ready", [] { symSet("P_Rdy0", "1"); }, true, 1},
        {"alone", [] { netClient().localPlayerCount = 1; }, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        InLobby(2);
        // 100 s of idling stays below the first warning at 108 s, so the reset is tested on a
        // count that is close to its limit.
        Run(100.0, "");
        ASSERT_GT(lobbyFrameState().idleTime, 99.0f);
        // Input kinds seen earlier must be gone before the action, or the reset could come from
        // them instead.
        clearEventKindsSeen();
        c.act();
        for (int i = 0; i < c.frames; ++i) Frame(1.0 / 60.0);
        EXPECT_EQ(lobbyFrameState().idleTime, 0.0f);
        // The next frame sees no new key (the frame driver clears the kinds
        // seen) and the cursor where it stopped.
        clearEventKindsSeen();
        Frame(1.0 / 60.0);
        EXPECT_EQ(lobbyFrameState().idleTime > 0.0f, !c.lasting);
        // Without the reset these 10 s would carry the count from 100 to 110 s and past the
        // warning at 108 s.
        EXPECT_EQ(Run(10.0, "playsound $MenuLobbyAFKWarning"), 0) << "no warning 110 s after the start";
    }
    EXPECT_EQ(sym("P_RdyL"), "0");
    // "P_RdyL" takes the value of the local player's slot, here slot 0, when a frame runs.
    symSet("P_Rdy0", "1");
    Frame(1.0 / 60.0);
    EXPECT_EQ(sym("P_RdyL"), "1");
}

// --- The session master's slots ------------------------------------------------

TEST_F(LobbyFrame, SlotsFollowTheModeThePlayersAndTheAIMask) {
    // Both strings hold one digit per slot, slot 0 first, and "1" means hidden. "010111" therefore
    // shows slots 0 and 2.
    struct Case {
        const char* what;
        const char* netMode;
        const char* numPlayers;
        const char* aiMask;       // null: none
        int         players;
        int         maxPlayers;
        const char* hideSlots;    // HideSlot0..5
        const char* hideAISlots;  // HideAISlot0..5
    };
    // In coop the players take the even slots and the AI the odd ones, and the number after the
    // "v" sets how many AI show: "2v3c" shows AI slots 1, 3 and 5. In versus without a mask the AI
    // fill the seats from the player count up to max_players. Mask 5 is binary 101, so the AI sit
    // in 0 and 2 and the two players move to 1 and 3.
    const Case cases[] = {
        {"pve, three players",          "pve",  "3",    nullptr, 3, 6, "000111", "111111"},
        {"coop, two players",           "Coop", "2v2",  nullptr, 2, 6, "010111", "101011"},
        {"coop 2v3C, one player",       "coop", "2v3c", nullptr, 1, 6, "011111", "101010"},
        {"versus, two of four",         "ffa",  "4",    nullptr, 2, 4, "001111", "110011"},
        {"versus, the mask given",      "ffa",  "4",    "5",     2, 4, "101011", "010111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        symSet("NetMode", c.netMode);
        symSet("NumPlayers", c.numPlayers);
        symSetInt("max_players", c.maxPlayers);
        // Left unset when the row has none, since a missing mask has its own rule.
        if (c.aiMask != nullptr) symSet("ai_mask", c.aiMask);
        InLobby(c.players);
        Frame(1.0 / 60.0);
        std::string slots, aiSlots;
        for (int i = 0; i < kLobbySlots; ++i) {
            slots += sym(("HideSlot" + std::to_string(i)).c_str());
            aiSlots += sym(("HideAISlot" + std::to_string(i)).c_str());
        }
        EXPECT_EQ(slots, c.hideSlots);
        EXPECT_EQ(aiSlots, c.hideAISlots);
        // Waiting shows only while the player is alone, which is the "2v3C" row.
        EXPECT_EQ(sym("_LobbyWaitingPlayers"), c.players > 1 ? "0" : "1");
    }
}

// The sound comes from comparing the player count with the one remembered from the frame before.
// With room for 3, reaching 3 or leaving from 3 plays the "Full" variant.
TEST_F(LobbyFrame, JoinAndLeaveSoundsAndPingWarnings) {
    symSetInt("max_players", 3);
    InLobby(1);
    struct Step { int players; const char* sound; const char* pings; const char* w1; const char* w2; };
    // The steps build on one another without a reset. The worst ping decides the mark: 200 to 299
    // ms lights W1, 300 and up lights W2 and leaves W1 off, and 199 lights neither.
    const Step steps[] = {
        {2, "playsound $MenuPlayerJoined",     "50 199",     "0", "0"},
        {3, "playsound $MenuPlayerJoinedFull", "50 200 N/A", "1", "0"},
        {2, "playsound $MenuPlayerLeftFull",   "300 20",     "0", "1"},
        {1, "playsound $MenuPlayerLeft",       "299",        "1", "0"},
        {1, nullptr,                           "",           "0", "0"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.players) + " players, pings " + s.pings);
        // A ping from the step before would otherwise stay in a slot this step does not fill and
        // light the wrong mark.
        for (int i = 0; i < 3; ++i) symSet(("Ping" + std::to_string(i)).c_str(), "");
        std::vector<std::string> pings;
        std::string text = s.pings;
        // Cuts the text at spaces: "50 200 N/A" gives Ping0 "50", Ping1 "200" and Ping2 "N/A".
        // After the last piece `next` is the text's length, so `at` goes one past it and the loop
        // ends.
        for (size_t at = 0, next; at < text.size(); at = next + 1) {
            next = text.find(' ', at);
            if (next == std::string::npos) next = text.size();
            pings.push_back(text.substr(at, next - at));
        }
        for (size_t i = 0; i < pings.size(); ++i) symSet(("Ping" + std::to_string(i)).c_str(), pings[i].c_str());
        if (pings.empty()) symSet("Ping0", "nothing");
        netClient().localPlayerCount = s.players;
        Frame(1.0 / 60.0);
        std::vector<std::string> lines;
        for (const auto& p : script_test::pendingLines()) lines.push_back(p.text);
        // Comparing the whole queue also shows that nothing else was queued, and that an unchanged
        // player count makes no sound.
        EXPECT_EQ(lines, s.sound != nullptr ? std::vector<std::string>{s.sound} : std::vector<std::string>{});
        EXPECT_EQ(sym("LobbyStateW1"), s.w1);
        EXPECT_EQ(sym("LobbyStateW2"), s.w2);
        script_test::drainPending();
    }
}

// --- Downtime --------------------------------------------------------------------

TEST_F(LobbyFrame, DowntimeCountsDownAndStaysAtItsFloor) {
    setDowntime(5.0f, 3);
    EXPECT_EQ(sym("DowntimeHidden"), "0");
    EXPECT_EQ(sym("_DowntimeReason_"), "DowntimeReason3");
    // The seconds are cut off, not rounded: 5 less 0.5 leaves 4.5 and shows "4 seconds". At 1.5
    // the word turns singular, and at 0.5 the text already reads 0.
    const std::pair<double, const char*> frames[] = {
        {0.5, "4 seconds"}, {1.0, "3 seconds"}, {1.0, "2 seconds"}, {1.0, "1 second"},
        {1.0, "0 seconds"}, {0.5, "0 seconds"}, {10.0, "0 seconds"},
    };
    for (const auto& f : frames) {
        Frame(f.first);
        EXPECT_EQ(sym("DowntimeTimer"), f.second);
    }
    // After 10 s more the time stands at the floor instead of running on below it, and the notice
    // stays up until setDowntime is called with 0.
    EXPECT_FLOAT_EQ(lobbyFrameState().downtimeRemaining, kDowntimeFloor);
    setDowntime(0.0f, 0);
    EXPECT_EQ(sym("DowntimeHidden"), "1");
    // A marker value: a notice still running would overwrite it in the next frame.
    symSet("DowntimeTimer", "kept");
    Frame(1.0);
    EXPECT_EQ(sym("DowntimeTimer"), "kept") << "no notice runs";

    // The "varn" sub-command: seconds as a number, the reason optional.
    consoleExecute("varn downTime 90.5 2");
    EXPECT_FLOAT_EQ(lobbyFrameState().downtimeRemaining, 90.5f);
    EXPECT_EQ(sym("_DowntimeReason_"), "DowntimeReason2");
    // The reason falls back to 0 when it is left out; the 2 from the command before is not kept.
    consoleExecute("varn downTime 60");
    EXPECT_EQ(sym("_DowntimeReason_"), "DowntimeReason0");
}

// --- The match-making lobby ----------------------------------------------------

TEST_F(LobbyFrame, EnteringTheMatchLobbyAgainKeepsItsCountdown) {
    // The menu is entered before the timer is set, because coming in from another menu clears the
    // countdown.
    menuEntered("LobbyMatch");
    consoleExecute("matching timer 30");
    menuEntered("lobbymatch");   // the same menu, any case
    EXPECT_FLOAT_EQ(lobbyFrameState().preGameCountdown, 30.0f);
    Frame(1.0);
    EXPECT_EQ(sym("_PreGameTimer"), "29");
    // 30 less 1 and 28.6 leaves 0.4 s, which shows as "0" though the countdown has not run out.
    // The next 0.4 s use it up and start it again.
    Frame(28.6);
    EXPECT_EQ(sym("_PreGameTimer"), "0");
    Frame(0.4);
    EXPECT_FLOAT_EQ(lobbyFrameState().preGameCountdown, kLobbyPreGameRestart) << "run out: 90 s again";

    menuEntered("Home");
    Frame(1.0);
    EXPECT_EQ(lobbyFrameState().preGameCountdown, 0.0f) << "only in the match lobby";
    // This timer is set outside the match lobby, so the entry below has something to clear.
    consoleExecute("matching timer 30");
    menuEntered("LobbyMatch");
    EXPECT_EQ(lobbyFrameState().preGameCountdown, 0.0f) << "entered anew";
}

// An ally counts as set in mode 1 or 4 and not in mode 2. State "0" turns to "-1" once all are
// set, "-1" still queues the command, and "1" blocks it. An empty list of allies must not pass as
// all set.
TEST_F(LobbyFrame, EveryAllySetMakesThePlayerReady) {
    struct Case { const char* what; const char* state; std::vector<int> modes; bool ready; };
    const Case cases[] = {
        {"all set",            "0",  {1, 4, 1, 4}, true},
        {"already ready",      "-1", {1, 1, 1, 1}, true},
        {"an ally choosing",   "0",  {1, 2, 1, 1}, false},
        {"matching",           "1",  {1, 1, 1, 1}, false},
        {"no allies yet",      "0",  {},           false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        menuEntered("LobbyMatch");
        symSet("MatchingState", c.state);
        for (size_t i = 0; i < c.modes.size(); ++i)
            symSetInt(("Ally" + std::to_string(i + 1) + "Mode").c_str(), c.modes[i]);
        // The modes are numbered from Ally1Mode, and one frame is enough for the lobby to judge
        // them.
        Frame(1.0 / 60.0);
        EXPECT_EQ(Queued("menuCmd MatchingPlayerSetupReady"), c.ready ? 1 : 0);
        EXPECT_EQ(sym("MatchingState"), c.ready ? "-1" : c.state);
    }
}

// --- Frame counters ----------------------------------------------------------------

TEST_F(LobbyFrame, BoostInfoEvery61stFrameOutsideARunningMatch) {
    // The second run stops one frame short of the next 61st. The count is only held during a
    // match, not cleared, so after 200 match frames a single frame more queues the line.
    EXPECT_EQ(RunFrames(61, "varn initBoostInfo"), 1);
    EXPECT_EQ(RunFrames(60, "varn initBoostInfo"), 0);
    inGame = inRealMatch = true;
    EXPECT_EQ(RunFrames(200, "varn initBoostInfo"), 0);
    // inGame and inRealMatch stay set: a finished match alone is enough for the counter to go on.
    matchOver = true;
    EXPECT_EQ(RunFrames(1, "varn initBoostInfo"), 1) << "the 61st frame outside a running match";
}

// --- Promo tabs ------------------------------------------------------------------

// The tabs show while the cursor lies strictly inside the promo zone; outside
// it the next promo comes every 7 s.
TEST_F(LobbyFrame, PromoTabsFollowTheCursorInsideTheZone) {
    // The zone is kept as fractions of the screen, and 1000 by 1000 makes them easy to read as
    // pixels.
    setScreenSize(1000, 1000);
    symSet("MenuHomeNews", "1");
    struct Case { const char* what; int x, y; bool inside; };
    const Case cases[] = {
        {"the middle",        500, 500, true},
        {"on the right edge", 916, 500, false},
        {"just left of it",   915, 500, true},
        {"on the top edge",   500, 125, false},
        {"just below it",     500, 126, true},
        {"left of the zone",  100, 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setMenuMouseX(c.x);
        setMenuMouseY(c.y);
        Frame(1.0 / 60.0);
        EXPECT_EQ(lobbyFrameState().inPromoZone, c.inside);
    }
    // The zone's heights count from the bottom while the cursor's y counts from the top, so 0.0 to
    // 0.2 covers y from 800 to 1000 and a cursor at y 900 is inside.
    consoleExecute("varnMenus setPromoZone 0.0 0.2 0.0 0.2");
    setMenuMouseX(100);
    setMenuMouseY(900);
    Frame(1.0 / 60.0);
    EXPECT_TRUE(lobbyFrameState().inPromoZone) << "the zone the menus set";

    // The middle of the screen lies outside the zone just set, whose right edge is at 200, so the
    // promo timer runs again.
    setMenuMouseX(500);
    setMenuMouseY(500);
    lobbyFrameState().promoTimer = 0.0f;
    Run(6.9, "");
    EXPECT_NEAR(lobbyFrameState().promoTimer, 6.9f, 0.02f);
    // 6.9 and 0.2 make 7.1 s, just past the 7 s at which the next promo comes.
    Run(0.2, "");
    EXPECT_LT(lobbyFrameState().promoTimer, 0.2f) << "the next promo, and the timer again from 0";

    setNetConnectionState(true, false);
    // With a game server the timer is held at its value, not cleared; only switching
    // "MenuHomeNews" off sets it to 0.
    const float held = lobbyFrameState().promoTimer;
    Run(1.0, "");
    EXPECT_EQ(lobbyFrameState().promoTimer, held) << "not with a game server";
    symSet("MenuHomeNews", "0");
    Frame(1.0 / 60.0);
    EXPECT_EQ(lobbyFrameState().promoTimer, 0.0f);
    EXPECT_FALSE(lobbyFrameState().inPromoZone);
    // Reset does not cover the screen size set at the start, so it is put back here for the tests
    // that follow.
    viewResetForTest();
}

// --- Store tiles ------------------------------------------------------------------

TEST_F(LobbyFrame, StoreTilesShowWhatThePlayerDoesNotOwn) {
    struct Case { const char* what; void (*own)(); std::vector<std::pair<const char*, const char*>> symbols; };
    // The booster tile needs a starter pack, either of the two, and goes again once the booster
    // pack is owned, so it is hidden both for a new player and for an owner of both. The craft
    // tiles and the silver VIP tile work the other way and show until the item is owned; gold VIP
    // hides the silver offer too.
    const Case cases[] = {
        {"nothing owned", [] {},
         {{"StoreTile_BoosterPack", "0"}, {"StoreTile_Osprey_Steam", "1"}, {"StoreTile_SCRed", "1"},
          {"StoreTile_SilverVIP", "1"}, {"HasFactionCharter", "0"}, {"HasPetCanaryBird", "0"}, {"HasQuorvelPrime", "0"}}},
        {"the other starter pack", [] { feedBoughtBundle("SteamStarterPack"); }, {{"StoreTile_BoosterPack", "1"}}},
        {"the starter and the booster pack", [] {
             feedBoughtBundle("StarterPack");
             feedBoughtBundle("BoosterPack");
         },
         {{"StoreTile_BoosterPack", "0"}}},
        {"an owned craft", [] { feedUnlockedItem("Osprey_Steam"); },
         {{"StoreTile_Osprey_Steam", "0"}, {"StoreTile_Chopper_Steam", "1"}}},
        {"gold VIP", [] { feedVip(false, true); }, {{"StoreTile_SilverVIP", "0"}}},
        {"the extras", [] {
             feedUnlockedItem("FactionCharter");
             feedUnlockedItem("PetCanaryBird");
             feedBoughtBundle("PrimeBundleA");
         },
         {{"HasFactionCharter", "1"}, {"HasPetCanaryBird", "1"}, {"HasQuorvelPrime", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        // Must come after Reset, which clears the wallet feed, and before the update, which turns
        // what is owned into symbols.
        c.own();
        updateStoreTileSyms();
        for (const auto& s : c.symbols) EXPECT_EQ(sym(s.first), s.second) << s.first;
    }
}

// --- Menu state ------------------------------------------------------------------

TEST_F(LobbyFrame, MenuStateFollowsTheEnteredMenu) {
    struct Case { const char* line; bool sessionMaster, lobbyMatch, lobbyCommands; };
    // The rows run in order without a reset. The "outMenu" row relies on the one before it:
    // leaving a menu changes nothing, and only entering another one does.
    const Case cases[] = {
        {"varn inMenu MF_NetGameSessionMaster", true, false, true},
        {"varn outMenu MF_NetGameSessionMaster", true, false, true},
        {"varn inMenu LOBBYMATCH", false, true, false},
        {"varn inMenu Store", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        consoleExecute(c.line);
        EXPECT_EQ(inSessionMasterMenu(), c.sessionMaster);
        EXPECT_EQ(inLobbyMatchMenu(), c.lobbyMatch);
        EXPECT_EQ(lobbyCommandsAllowed(), c.lobbyCommands);
        // The engine asks through lobbyState(), so its answer has to agree with the game's own
        // function.
        EXPECT_EQ(lobbyState().TakesLobbyCommands(), c.lobbyCommands);
    }
    // The last menu entered was "Store", which takes no lobby commands, so the match's end alone
    // allows them here.
    matchOver = true;
    EXPECT_TRUE(lobbyCommandsAllowed()) << "once the match is over";
    matchOver = false;
    menuEntered("_inGame_");
    EXPECT_FALSE(inSessionMasterMenu());
}

// Enter opens the match's chat line, except in the session master's menu,
// where it belongs to the menu.
TEST_F(LobbyFrame, EnterDoesNotOpenTheChatLineInTheSessionMastersMenu) {
    setNetConnectionState(true, false);
    for (const char* menu : {"MF_NetGameSessionMaster", "_inGame_"}) {
        SCOPED_TRACE(menu);
        // Closed before each row, or a line opened in one row would still be open in the next and
        // hide a missed key.
        chatLineClose();
        menuEntered(menu);
        chatLineKey(kKeyReturn);
        EXPECT_EQ(chatLineIsOpen(), std::string(menu) == "_inGame_");
    }
    chatLineClose();
}

// The remembered count is what the next frames compare against for the join and leave sounds.
// Taking it on entry keeps players already there from sounding like new ones, and keeping it on a
// repeated entry lets a leave in between still be noticed.
TEST_F(LobbyFrame, EnteringTheSessionMasterTakesThePlayerCount) {
    setNetConnectionState(true, false);
    netClient().localPlayerCount = 4;
    menuEntered("MF_NetGameSessionMaster");
    EXPECT_EQ(lobbyFrameState().rememberedPlayers, 4);
    netClient().localPlayerCount = 2;
    menuEntered("mf_netgamesessionmaster");
    EXPECT_EQ(lobbyFrameState().rememberedPlayers, 4) << "the same menu again changes nothing";
}

// --- Backend error codes ----------------------------------------------------------

TEST_F(LobbyFrame, BackendResultsQueueTheirHandlersLines) {
    registerBackendErrorHandlers();
    struct Case { int code; const char* dialog; };
    // 132 and 133 lead to the same dialog on purpose of the table: both rows must give the
    // wrong-PIN line.
    const Case cases[] = {
        {130, "menuCmd showBackendDialogGameNotFound"},
        {131, "menuCmd showBackendDialogGameSessionServerIsNotAvailable"},
        {132, "menuCmd showBackendDialogGameSessionServerWrongPin"},
        {133, "menuCmd showBackendDialogGameSessionServerWrongPin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        script_test::drainPending();
        consoleExecute(("backend result " + std::to_string(c.code)).c_str());
        // The order and the delays count: the connection is dropped first, input is held for 0.5
        // s, and the dialog follows after the same 0.5 s.
        const std::vector<script_test::Pending> expected = {
            {"menuCmd net_lostHostConnectionNoDialog", 0.0f, ConsoleOrigin::local},
            {"gameui ignoreInputTime 0.5", 0.0f, ConsoleOrigin::local},
            {c.dialog, 0.5f, ConsoleOrigin::local},
        };
        EXPECT_EQ(script_test::pendingLines(), expected);
        EXPECT_EQ(sym("_LastSrvCode_"), std::to_string(c.code));
    }
    // The queue still holds the lines of code 133 and has to be emptied before the check that 134
    // adds none.
    script_test::drainPending();
    consoleExecute("backend result 134");
    EXPECT_TRUE(script_test::pendingLines().empty()) << "no handler for another code";
}

// --- A dropped connection -----------------------------------------------------------

TEST_F(LobbyFrame, TheSavedTeamColorComesBackOnce) {
    struct Case { const char* what; const char* saved; const char* teamColorAfter; };
    const Case cases[] = {
        {"a saved colour",   "Purple", "Purple"},
        {"none saved",       nullptr,  "Red"},
        {"an empty colour",  "",       "Red"},
    };
    // Both ways in are tested, the game's function and the engine's lobbyState(), as they must
    // have the same effect.
    for (bool throughEngine : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (throughEngine ? " (lobby state)" : ""));
            symSet("TeamColor", "Red");
            // Null and an empty text both mean that nothing is saved, so the colour in use stays
            // "Red".
            savePendingTeamColor(c.saved);
            if (throughEngine)
                lobbyState().ApplyPendingTeamColor();
            else
                applyPendingTeamColor();
            EXPECT_STREQ(symGetPtr("TeamColor"), c.teamColorAfter);
            // The saved colour is used up when it is applied. If it stayed, a later drop would
            // overwrite a colour chosen since.
            EXPECT_EQ(pendingTeamColor(), "");
            // A second drop puts nothing back.
            symSet("TeamColor", "Red");
            applyPendingTeamColor();
            EXPECT_STREQ(symGetPtr("TeamColor"), "Red");
        }
    }
}

TEST_F(LobbyFrame, ASpectatorsDroppedGameReachesTheMenus) {
    for (bool throughEngine : {false, true}) {
        // The queue is emptied for each way in, so a count of 1 belongs to this call alone.
        script_test::drainPending();
        if (throughEngine)
            lobbyState().NotifySpectatorDisconnect();
        else
            notifySpectatorDisconnect();
        EXPECT_EQ(Queued("menuCmd OnSpectatorGameDisconnect"), 1) << throughEngine;
    }
}

}  // namespace
