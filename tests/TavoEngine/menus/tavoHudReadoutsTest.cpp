// HUD readouts: the frame-rate meter, the vote-kick counters, the
// spectator clock and the news ticker's scroll, colours and links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/menus/tavoHudReadouts.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/net/tavoGameData.h"
#include "tests/support/menuTextFixtures.h"
#include "tests/support/tuningKeyWords.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// An absent symbol reads as an empty string here, the same as an empty one, so a check against ""
// below covers both.
std::string script_sym(const char* name) {
    char buf[64] = {};
    return symGetBuf(name, buf, sizeof(buf)) ? std::string(buf) : std::string();
}

TEST(HudReadouts, FrameRateOfSteadySixtyFramesASecond) {
    CFrameRateMeter meter;
    // The counter starts at 0 and moves 20000 ticks a frame, so 1200000 / 20000 gives exactly 60
    // frames a second.
    const int64_t frequency = 1200000;        // 20000 ticks a frame
    std::vector<int> shown;
    for (int frame = 0; frame < 40; ++frame) shown.push_back(meter.Sample(frame * 20000, frequency));
    for (int frame = 0; frame < 19; ++frame) EXPECT_EQ(shown[frame], 0) << frame;
    // The 20th sample gives the first reading. Only 19 intervals, 380000 ticks, have passed since
    // the first sample, and 20 * 1200000 / 380000 is 63.1, shown as 63. The next window spans 20
    // whole intervals, 400000 ticks, which gives 60.
    EXPECT_EQ(shown[19], 63) << "the first window holds 19 intervals";
    EXPECT_EQ(shown[39], 60);

    // A stopped counter keeps the last value instead of dividing by zero.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(meter.Sample(39 * 20000, frequency), 60);
    // A new meter has no earlier sample to measure from, so even a first counter value other than
    // 0 must not give a rate.
    CFrameRateMeter first;
    EXPECT_EQ(first.Sample(5, frequency), 0);
}

TEST(HudReadouts, VoteKickCounterRisesByThresholdsAndDrains) {
    // The server's game data sets the meter's limit; the thresholds and the
    // drain keep their defaults (280, 450, 850, 1200 ms; 2).
    const std::string data = tuning_words::rowLine(kTuningMeterLimit, "30");
    ASSERT_TRUE(gameDataParseText(data.data(), data.size()));
    const CServerTuning& t = serverTuning();
    struct Case {
        int ping;
        int perTick;
    };
    // Each threshold is inclusive: 449 still adds 1 and 450 adds 2. Above the last one the step
    // stays at 4, however high the ping.
    const Case cases[] = {{100, 0}, {280, 1}, {449, 1}, {450, 2}, {850, 3}, {1200, 4}, {5000, 4}};
    for (const Case& c : cases) {
        int32_t counter = 0;
        voteKickCounterStep(counter, c.ping, 1, t);
        EXPECT_EQ(counter, c.perTick) << c.ping;
    }

    int32_t counter = 0;
    int badAt = 0;
    // The loop ends at the first step that reports the limit as reached. The bound of 500 keeps
    // the test finite if that never happens, and badAt then stays 0.
    for (int tick = 1; tick <= 500 && badAt == 0; ++tick)
        if (voteKickCounterStep(counter, 2000, 1, t)) badAt = tick;
    // A ping of 2000 adds 4 a step. The limit of 30 corresponds to a count of 1800, that is 30 *
    // 60, so step 450 is the first to reach it.
    EXPECT_EQ(badAt, 450) << "1800 / 4";

    // A ping below the lowest threshold drains 2 a step: 3 becomes 1, and the next step stops at 0
    // instead of going to -1.
    counter = 3;
    voteKickCounterStep(counter, 100, 1, t);
    EXPECT_EQ(counter, 1);
    voteKickCounterStep(counter, 100, 1, t);
    EXPECT_EQ(counter, 0) << "never below 0";

    // A limit whose ticks pass 32 bits is out of reach, not reached at once.
    const std::string huge = tuning_words::rowLine(kTuningMeterLimit, "40000000");
    // 40000000 * 60 is 2400000000, more than a signed 32-bit integer holds. Wrapped round it would
    // be negative, and a counter of 4 would already be past it.
    ASSERT_TRUE(gameDataParseText(huge.data(), huge.size()));
    counter = 0;
    EXPECT_FALSE(voteKickCounterStep(counter, 2000, 1, t));
    // The tuning is shared by the whole process, so the limit set here must not carry over into
    // later tests.
    serverGameDataResetForTest();
}

TEST(HudReadouts, SpectatorClockShowsTheReceivedTimeWhenFarBehind) {
    struct Case {
        uint32_t    t, n;
        const char* text;
        const char* specRT;
    };
    // Sixty units make a second and fractions are cut off: 7200 is 2:00, 7600 is 126.67 s and
    // reads 2:06, and 59 is still 0:00. A gap of exactly 300 does not count as far behind, while a
    // gap of 400 adds the second time and turns the returned text to "0".
    const Case cases[] = {
        {7200, 7600, "2:00 / 2:06", "0"},
        {7200, 7450, "2:00", "1"},
        {7200, 7500, "2:00", "1"},
        {59, 59, "0:00", "1"},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_STREQ(specGameTimeText(c.t, c.n, text), c.specRT) << c.t << " " << c.n;
        EXPECT_EQ(text, c.text);
    }
}

class NewsTicker : public menu_text::CMenuTextTest {
protected:
    void SetUp() override {
        CMenuTextTest::SetUp();
        hudReadoutsResetForTest();
        menuServicesResetForTest();
        processSetRecording(true, true);
        processClearStartLog();
    }
    void TearDown() override {
        processClearStartLog();
        processSetRecording(false);
        hudReadoutsResetForTest();
        menuServicesResetForTest();
        CMenuTextTest::TearDown();
    }
    // Draws one frame at a given scroll position. The log is cleared first, so the returned runs
    // belong to this draw alone, and setting the position on every call keeps a test independent
    // of any scrolling in earlier draws.
    std::vector<MenuTextRun> DrawAt(float scroll, float y = 100.0f) {
        setNewsScrollPosition(scroll);
        ClearLog();
        MenuTextBlock b = TextBlock();
        drawNewsTicker(0.0f, y, b);
        return TextRuns();
    }
};

TEST_F(NewsTicker, MessagesOffTheLeftEdgeAreNotDrawn) {
    // The message is 300 wide. At -310 its right edge is at -10, off the screen; at -290 it ends
    // at 10, so a strip is still visible and the text is drawn from its negative x.
    newsMessages() = {{"Hello", "", 300.0f, 20.0f, true}};
    EXPECT_TRUE(DrawAt(-310.0f).empty());
    const auto runs = DrawAt(-290.0f);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].x, -290.0f);
    EXPECT_EQ(Narrow(runs[0].text), "Hello");
    EXPECT_NEAR(runs[0].rgb.x, 0.6f, 1e-4f) << "grey";
}

TEST_F(NewsTicker, SeparatorsSitBetweenMessages) {
    newsMessages() = {{"One", "", 100.0f, 20.0f, false}, {"Two", "", 100.0f, 20.0f, false}};
    const auto runs = DrawAt(10.0f);
    // Two messages give three runs, text, separator, text, so no separator follows the last
    // message. With the first at 10, the separator sits at 145 and the second message at 190.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(Narrow(runs[1].text), "|");
    EXPECT_EQ(runs[1].x, 10.0f + 100.0f + 35.0f);
    EXPECT_EQ(runs[2].x, 10.0f + 180.0f) << "width + 80 apart";
}

TEST_F(NewsTicker, AHeldButtonOpensALinkOnce) {
    newsMessages() = {{"Patch", "https://example.org/notes", 300.0f, 20.0f, true},
                      {"Bad", "file:///etc/passwd", 300.0f, 20.0f, true}};
    setMenuMouseX(50);
    setMenuMouseY(105);
    // A second argument of 0 means the button went down and 1 means it came up. The button stays
    // down over the five frames below, which must start the link once, not five times.
    setMenuMouseButton(0, 0);
    for (int frame = 0; frame < 5; ++frame) {
        const auto runs = DrawAt(0.0f);
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs[0].rgb.x, 1.0f) << "white under the mouse";
    }
    EXPECT_EQ(processStartLog().size(), 1u) << "once per press";
    setMenuMouseButton(0, 1);
    // This frame is drawn with the button up, so the ticker gets to see the release before the
    // next press.
    DrawAt(0.0f);
    setMenuMouseButton(0, 0);
    DrawAt(0.0f);
    EXPECT_EQ(processStartLog().size(), 2u) << "a new press opens it again";

    // The second message's link is not http or https: nothing starts.
    processClearStartLog();
    setMenuMouseButton(0, 1);
    setMenuMouseX(350);
    setMenuMouseY(105);
    DrawAt(0.0f);
    setMenuMouseButton(0, 0);
    DrawAt(0.0f);
    EXPECT_TRUE(processStartLog().empty());
}

}  // namespace

namespace {

using PingReadout = menu_text::CMenuTextTest;

TEST_F(PingReadout, OnlyASlotDigitWritesTheVoteKickSymbols) {
    struct Case {
        const char* symbol;
        const char* hideSymbol;   // null: no vote-kick symbol may appear
    };
    // "Pin" ends before the place where the digit would be, "Ping9" has a digit that is not
    // accepted as a slot, and "PingX" has no digit. The ping itself is still drawn in all of these
    // cases.
    const Case cases[] = {{"Ping3", "HideVK3"}, {"Ping7", "HideVK7"}, {"Pin", nullptr},
                          {"Ping9", nullptr}, {"PingX", nullptr}};
    for (const Case& c : cases) {
        // Without the reset, a HideVK symbol written by the previous case would still be there and
        // fail the check of the other slots.
        symTableReset();
        symSet(c.symbol, "420");
        ClearLog();
        MenuTextBlock b = TextBlock();
        b.SetSymbol(c.symbol);
        drawPingReadout(0.0f, 0.0f, b);
        const auto runs = TextRuns();
        ASSERT_EQ(runs.size(), 1u) << c.symbol;
        EXPECT_EQ(Narrow(runs[0].text), "420") << c.symbol;
        EXPECT_NEAR(runs[0].rgb.y, 0.54f, 1e-4f) << "orange from 250 ms: " << c.symbol;
        // All ten digits are checked, so a write to the wrong slot is caught as well as a missing
        // one.
        for (char slot = '0'; slot <= '9'; ++slot) {
            const std::string name = std::string("HideVK") + slot;
            if (c.hideSymbol != nullptr && name == c.hideSymbol)
                EXPECT_EQ(script_sym(name.c_str()), "1") << c.symbol;
            else
                EXPECT_EQ(script_sym(name.c_str()), "") << c.symbol << " wrote " << name;
        }
    }
}

// The colour thresholds are the server's: its game data moves them.
TEST_F(PingReadout, ThePingColoursFollowTheServersThresholds) {
    struct Case {
        const char* name;
        std::string data;
        const char* ping;
        float       green;   // red 0.2, orange 0.54, yellow 0.87; the item's own otherwise
    };
    // The block's own colour is read before the table is built, because the last case expects a
    // ping below the yellow threshold to leave it unchanged.
    const MenuTextBlock plain = TextBlock();
    const Case cases[] = {
        {"defaults: yellow", "", "200", 0.87f},
        {"defaults: orange", "", "300", 0.54f},
        {"defaults: red", "", "1500", 0.2f},
        {"a lower red", tuning_words::rowLine(kTuningPingRed, "290"), "300", 0.2f},
        {"a higher yellow", tuning_words::rowLine(kTuningPingYellow, "220"), "200", plain.textColor.y},
    };
    // The cases with empty data come first, so they run on the default thresholds. After them, 300
    // turns from orange to red once red starts at 290, and 200 loses its yellow once yellow starts
    // at 220.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(gameDataParseText(c.data.data(), c.data.size()));
        symSet("Ping2", c.ping);
        ClearLog();
        MenuTextBlock b = TextBlock();
        b.SetSymbol("Ping2");
        drawPingReadout(0.0f, 0.0f, b);
        const auto runs = TextRuns();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_NEAR(runs[0].rgb.y, c.green, 1e-4f);
    }
    // Puts the default thresholds back for the tests that follow.
    serverGameDataResetForTest();
}

}  // namespace
