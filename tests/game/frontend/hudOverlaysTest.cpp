// The HUD's overlays as the null render layer records them: the game
// clocks' texts and places, the replay banner, the desync banner with its
// one chat line a match, and the pass's order from the game object's
// end-of-scene step.

#include "game/frontend/hudOverlays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoFloatingNotices.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "game/online/backendConnection.h"
#include "game/online/netClient.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/playerMatch.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/fontFixtures.h"
#include "tests/support/testPacks.h"

namespace {

// Each test puts global state such as the match clock, the replay stream, the sync flag or the
// backend state into a known condition, calls a HUD draw function and compares the record with
// places, texts and colours worked out by hand. Texts are read straight from the queue behind
// screenTexts(), while rectangles can be read only after Rects() closes the frame and decodes the
// vertices of the 2-D view. Because the state is global, the fixture's Reset() runs before and
// after each test, and the table tests reset what they need between rows.
constexpr int   kClockFont    = 5;              // a table font the fixture supplies
constexpr float kW            = 1920.0f;
constexpr float kH            = 1080.0f;
const char* const kDesyncText = "Network DESYNC detected.  You are running Beta software. :)";

// A rectangle as drawn: its extent in the 2-D view and its colour.
struct SRect {
    float left = 0, bottom = 0, right = 0, top = 0;
    Vec4  colour = {0, 0, 0, 0};
};

class HudOverlays : public testing::Test {
protected:
    // The packs have to be mounted before reloadShaders(), since they carry the material the
    // rectangles are drawn with as well as the two fonts.
    void SetUp() override {
        frames.Start();
        clearTextureCache();   // records of an earlier run of the render layer
        test_packs::Members members = font_fixtures::baseMembers();
        const test_packs::Members rect = drawn_beams::beamMaterialMembers({"defaultMaterial2DNoTexBlendStd"});
        members.insert(members.end(), rect.begin(), rect.end());
        // The clock font holds just the characters the clocks can write: digits, the colon and
        // point, and the letters of the labels Q1 to Q4 and OT1 onwards.
        members.push_back({std::string("data/obj/fonts/") + fontFileName(kClockFont),
                           font_fixtures::fontText(font_fixtures::page(0, "test_0.dds"),
                                                   font_fixtures::codesOf("0123456789:.QOT"))});
        const std::string letters = std::string(font_fixtures::kUpper) + font_fixtures::kLower + "*.:)";
        members.push_back({std::string("data/obj/fonts/") + fontFileName(kFontRobotoBold),
                           font_fixtures::fontText(font_fixtures::page(0, "test_0.dds"),
                                                   font_fixtures::codesOf(letters.c_str()))});
        // A fatal assertion inside a helper returns only from that helper, so this wrapper is what
        // stops SetUp() when the mount fails.
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(members, "hudOverlays"));
        reloadShaders();
        Screen(1920, 1080);
        Reset();
    }
    void TearDown() override {
        Reset();
        destroyFonts();
        frames.Stop();
        clearTextureCache();
        unmountAllPacks();
        viewResetForTest();
    }
    // Puts the global state back without touching the packs, the fonts or the screen size, so a
    // test may call it between rows. A test that changes the size calls Screen() itself.
    static void Reset() {
        replayClose();
        setMatchActive(false, false);
        matchStateReset();
        // With the sync taken as seen, the desync banner stays off unless a test asks for it.
        netSetSyncSeenForTest(true);
        consoleCancelAll();
        screenTextsResetForTest();
        quadBatchResetForTest();
        floatingNoticesResetForTest();
        hudOverlaysResetForTest();
        backendResetForTest();
        clearConsoleReports();
        resetClockForTest();
        matchTime = 0.0f;
        matchClockState().inOvertime = false;
        // hudClockQuarter() writes this symbol, so a value from an earlier test must not be there
        // to satisfy the next one.
        symSet("_InQuarter", "");
    }
    static void Screen(int w, int h) {
        resetGraphics(w, h, 0, 0);
        setScreenSize(w, h);
    }
    // A replay that plays (the memory copy of a short recording).
    static void PlayReplay() {
        // Records first: the stream is opened with false, given two bytes and closed, so that the
        // second open, with true, has something to play.
        replayOpen("", false, 0);
        const uint8_t bytes[2] = {0, 0};
        replayWrite(bytes, sizeof bytes);
        replayClose();
        replayOpen("replay999_last__", true, 0);
        ASSERT_TRUE(replayIsPlaying());
    }
    // Closes the frame; the rectangles of the first 2-D view, in order.
    static std::vector<SRect> Rects() {
        // The log holds finished frames, so the draws made so far become readable only once this
        // frame is closed.
        renderer::frame();
        std::vector<SRect> out;
        for (const renderer::CLogView& view : renderer::lastFrameLog().views) {
            if (view.id != kView2D) continue;
            for (const renderer::CLogDraw& draw : view.draws) {
                std::vector<CUiVertex> v(draw.transientVertexBytes.size() / sizeof(CUiVertex));
                // A rectangle is exactly four vertices. Two rectangles merged into one draw would
                // have eight and be passed over, so the counts the tests expect also rest on one
                // draw per rectangle.
                if (v.size() != 4) continue;
                std::memcpy(v.data(), draw.transientVertexBytes.data(), v.size() * sizeof(CUiVertex));
                SRect r;
                // The extent starts from the first corner and not from zero, which would stretch
                // each rectangle to the origin.
                r.left = r.right = v[0].x;
                r.bottom = r.top = v[0].y;
                for (const CUiVertex& p : v) {
                    r.left = std::min(r.left, p.x);
                    r.right = std::max(r.right, p.x);
                    r.bottom = std::min(r.bottom, p.y);
                    r.top = std::max(r.top, p.y);
                }
                // The colour is read from the first corner alone, so the rectangle is taken to
                // have one colour throughout.
                const uint32_t c = v[0].rgba;   // red in the low byte
                r.colour = {float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                            float((c >> 16) & 0xFF) / 255.0f, float(c >> 24) / 255.0f};
                out.push_back(r);
            }
        }
        return out;
    }
    static MenuTextBlock Block(float width, float height, float textScale, float alpha) {
        MenuTextBlock block;
        block.font = kClockFont;
        block.width = width;
        block.height = height;
        block.textScale = textScale;
        block.alpha = alpha;
        return block;
    }

    drawn_beams::CRecordedFrames frames;
};

void expectRect(const SRect& got, const SRect& want) {
    EXPECT_NEAR(got.left, want.left, 1e-3f);
    EXPECT_NEAR(got.bottom, want.bottom, 1e-3f);
    EXPECT_NEAR(got.right, want.right, 1e-3f);
    EXPECT_NEAR(got.top, want.top, 1e-3f);
    // A channel travels as one byte, so 0.7 (178.5 of 255) comes back as 178/255 or 179/255. One
    // step of 1/255 allows for either rounding.
    EXPECT_NEAR(got.colour.x, want.colour.x, 1.0f / 255.0f);
    EXPECT_NEAR(got.colour.y, want.colour.y, 1.0f / 255.0f);
    EXPECT_NEAR(got.colour.z, want.colour.z, 1.0f / 255.0f);
    EXPECT_NEAR(got.colour.w, want.colour.w, 1.0f / 255.0f);
}

// Only x and y of the position are compared; the z that callers pass has no effect.
void expectText(const CScreenText& got, const char* text, int font, const Vec3& at, float scale, const Vec4& colour) {
    EXPECT_EQ(got.text, text);
    EXPECT_EQ(got.font, font);
    EXPECT_NEAR(got.position.x, at.x, 1e-3f);
    EXPECT_NEAR(got.position.y, at.y, 1e-3f);
    EXPECT_NEAR(got.scale, scale, 1e-5f);
    EXPECT_FLOAT_EQ(got.colour.x, colour.x);
    EXPECT_FLOAT_EQ(got.colour.y, colour.y);
    EXPECT_FLOAT_EQ(got.colour.z, colour.z);
    EXPECT_FLOAT_EQ(got.colour.w, colour.w);
    EXPECT_FALSE(got.back) << "the front queue";
}

// ------------------------------------------------------------------ clocks

TEST_F(HudOverlays, TheQuarterClockShowsTheTimeLeftInTheQuarterAndItsLabel) {
    struct Case {
        const char* name;
        float       t;
        const char* left;
        const char* label;
        // The value _InQuarter must hold after the draw. It counts on through overtime, so OT1 is
        // 5 and OT2 is 6.
        int         quarter;
    };
    // Periods last 300 s and the time left is rounded up to whole seconds. At 299.99 s, 0.01 s is
    // left and reads 0:01; at 301.5 s, 600 - 301.5 = 298.5 reads 4:59. Overtime uses the same
    // length: 1561 s lies in the period that ends at 1800 s, which leaves 239 s, or 3:59.
    const Case cases[] = {
        {"the start", 0.0f, "5:00", "Q1", 1},
        {"the last second of the first quarter", 299.99f, "0:01", "Q1", 1},
        {"a second and a half into the second quarter", 301.5f, "4:59", "Q2", 2},
        {"a second before the fourth quarter ends", 1199.0f, "0:01", "Q4", 4},
        {"the first overtime period starts at 1200 s", 1200.0f, "5:00", "OT1", 5},
        {"the second overtime period", 1561.0f, "3:59", "OT2", 6},
        {"a clock before the start reads the start", -3.0f, "5:00", "Q1", 1},
        {"a clock that is no number reads the start", NAN, "5:00", "Q1", 1},
    };
    const MenuTextBlock block = Block(100.0f, 40.0f, 1.5f, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The queue keeps growing until it is cleared, so without this the count of two would hold
        // for the first row only.
        screenTextsResetForTest();
        matchTime = c.t;
        hudClockQuarter(900.0f, 16.0f, block);
        const std::vector<CScreenText> texts = screenTexts();
        ASSERT_EQ(texts.size(), 2u);
        // 20 left and 50 right of the item, at its top (1080 - 16).
        expectText(texts[0], c.left, kClockFont, {880.0f, 1064.0f, 0.0f}, 1.5f, {1, 1, 1, 1});
        // The label is drawn at 65 percent of the block's text scale, here 0.975.
        expectText(texts[1], c.label, kClockFont, {950.0f, 1064.0f, 0.0f}, 1.5f * 0.65f, {1, 1, 1, 1});
        EXPECT_EQ(symGetInt("_InQuarter"), c.quarter);
    }
}

TEST_F(HudOverlays, TheClocksTurnRedInOvertimeAndScaleWithTheScreen) {
    Screen(1280, 720);   // two thirds of the reference height
    matchTime = 1600.0f;
    // The red comes from this flag and not from the time: the quarter clock's table reaches 1561 s
    // with the flag off and still expects white.
    matchClockState().inOvertime = true;
    // The alpha of 0.5 is the block's own; overtime replaces only the red, green and blue.
    const Vec4 red = {1.0f, 0.2f, 0.12f, 0.5f};
    hudClockQuarter(600.0f, 10.0f, Block(100.0f, 30.0f, 1.0f, 0.5f));
    hudClockElapsed(600.0f, 10.0f, Block(100.0f, 30.0f, 1.0f, 0.5f));
    const std::vector<CScreenText> texts = screenTexts();
    ASSERT_EQ(texts.size(), 3u);
    // Only the 20 and 50 pixel offsets shrink with the screen, to 13.33 and 33.33. The item's own
    // x of 600, its top at 720 - 10 = 710 and the text scale are used as given.
    expectText(texts[0], "3:20", kClockFont, {600.0f - 20.0f * 2 / 3, 710.0f, 0.0f}, 1.0f, red);
    expectText(texts[1], "OT2", kClockFont, {600.0f + 50.0f * 2 / 3, 710.0f, 0.0f}, 0.65f, red);
    // 1600 s is 26 minutes and 40 seconds. The green of 0.2 is enough to tell the overtime red
    // from white, whose green is 1.
    EXPECT_EQ(texts[2].text, "0:26.40");
    EXPECT_EQ(texts[2].colour.y, 0.2f);
}

TEST_F(HudOverlays, TheElapsedClockReadsHoursMinutesAndSecondsInTheBlocksCorner) {
    struct Case {
        const char* name;
        float       t;
        const char* text;
    };
    // Seconds are cut off here, where the quarter clock rounds up: 3725.9 s is 3600 + 120 + 5.9
    // and reads 1:02.05, and 59.99 s still reads 59.
    const Case cases[] = {
        {"an hour, two minutes and five seconds", 3725.9f, "1:02.05"},
        {"the start", 0.0f, "0:00.00"},
        {"the seconds are whole", 59.99f, "0:00.59"},
        {"the last second of the first hour", 3599.5f, "0:59.59"},
        {"ten hours", 36000.0f, "10:00.00"},
        {"a clock before the start reads the start", -1.0f, "0:00.00"},
    };
    // The expected left edge depends on the width of the text, so the test measures with the same
    // font and scale that the clock draws with.
    const CFont* font = getFont(kClockFont);
    ASSERT_NE(font, nullptr) << lastFontError();
    const MenuTextBlock block = Block(160.0f, 40.0f, 1.25f, 0.75f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screenTextsResetForTest();
        matchTime = c.t;
        hudClockElapsed(1700.0f, 1000.0f, block);
        const std::vector<CScreenText> texts = screenTexts();
        ASSERT_EQ(texts.size(), 1u);
        float w = 0.0f, h = 0.0f;
        font->MeasureText(c.text, 1.25f, w, h);
        // With a width of zero the expected x would be 1860 itself, and the row would no longer
        // show that the text is aligned to the right.
        ASSERT_GT(w, 0.0f);
        // The text's right edge on the block's right edge (1860), the line's
        // bottom on the block's bottom edge (1080 - 1040 = 40).
        expectText(texts[0], c.text, kClockFont, {1860.0f - w, 40.0f + h, 0.0f}, 1.25f, {1, 1, 1, 0.75f});
    }
}

// ------------------------------------------------------------------ banners

TEST_F(HudOverlays, TheReplayBannerShowsWhileAReplayPlays) {
    struct Case {
        const char* name;
        bool        playing;
        int         width, height;
    };
    const Case cases[] = {
        {"no replay", false, 1920, 1080},
        {"a replay plays", true, 1920, 1080},
        {"a replay plays on a smaller screen", true, 1280, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A replay left playing by the row before would show its banner in this one. Reset()
        // leaves the screen size alone, so Screen() follows it.
        Reset();
        Screen(c.width, c.height);
        if (c.playing) {
            ASSERT_NO_FATAL_FAILURE(PlayReplay());
        }
        hudBanners();
        const std::vector<SRect> rects = Rects();
        const std::vector<CScreenText> texts = screenTexts();
        if (!c.playing) {
            EXPECT_TRUE(rects.empty());
            EXPECT_TRUE(texts.empty());
            continue;
        }
        // The banner hangs in the top right corner and scales with the height. At 1280x720 s is
        // 2/3, so the 75 by 35 box becomes 50 by 23.33 and starts at x 1230, with its text at
        // scale 0.333.
        const float w = float(c.width), h = float(c.height), s = h / 1080.0f;
        ASSERT_EQ(rects.size(), 1u);
        expectRect(rects[0], {w - 75.0f * s, h - 35.0f * s, w, h, {0.8f, 0.8f, 0.1f, 0.7f}});
        ASSERT_EQ(texts.size(), 1u);
        expectText(texts[0], "*Replay*", kFontRobotoBold, {w - 70.0f * s, h - 8.0f * s, 0.0f}, 0.5f * s,
                   {1, 1, 1, 1});
    }
    // The last row ends with a replay playing at 1280x720; Reset() closes the replay, and the size
    // has to be put back separately.
    Reset();
    Screen(1920, 1080);
}

TEST_F(HudOverlays, TheDesyncBannerShowsOnlyInARunningMatchWithoutTheSync) {
    struct Case {
        const char* name;
        bool        syncSeen;
        bool        match;        // a map session runs
        bool        realMatch;    // and it is a match
        bool        over;
        uint32_t    frames;
        bool        shown;
    };
    // The second row meets every condition, and the other rows each break at least one. The frame
    // count must be above 64, so 64 hides the banner and 65 shows it.
    const Case cases[] = {
        {"the sync seen", true, true, true, false, 65, false},
        {"no sync in a running match", false, true, true, false, 65, true},
        {"only 64 frames drawn", false, true, true, false, 64, false},
        {"the match is over", false, true, true, true, 65, false},
        {"the menu map", false, true, false, false, 65, false},
        {"no map session", false, false, false, false, 65, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        setMatchActive(c.match, c.realMatch);
        matchOver = c.over;
        netSetSyncSeenForTest(c.syncSeen);
        frameCounter = c.frames;
        // A value unlike the frame count proves that the chat line's f= carries the step counter.
        stepCounter = 4321;
        hudBanners();
        const std::vector<SRect> rects = Rects();
        const std::vector<CScreenText> texts = screenTexts();
        if (!c.shown) {
            EXPECT_TRUE(rects.empty());
            EXPECT_TRUE(texts.empty());
            // A hidden banner must not send the chat line either.
            EXPECT_EQ(consolePendingLiveCount(), 0);
            continue;
        }
        ASSERT_EQ(rects.size(), 1u);
        // The bar runs from x 0 to 1919 and from y 5 to 29, and its text hangs from y 27, two
        // pixels below the bar's top.
        expectRect(rects[0], {0.0f, 5.0f, kW - 1.0f, 29.0f, {1.0f, 0.1f, 0.1f, 0.8f}});
        ASSERT_EQ(texts.size(), 1u);
        expectText(texts[0], kDesyncText, kFontRobotoBold, {5.0f, 27.0f, 0.0f}, 0.5f, {1, 1, 1, 1});
        ASSERT_EQ(consolePendingLiveCount(), 1);
        EXPECT_STREQ(consolePendingQueue().back()->text, "net chat (Detected Desync f=4321)");
    }
}

TEST_F(HudOverlays, TheDesyncChatLineGoesOutOncePerMatch) {
    setMatchActive(true, true);
    netSetSyncSeenForTest(false);
    // Already past the 64-frame threshold, so the first pass of the loop shows the banner and
    // sends the line.
    frameCounter = 100;
    for (int frame = 0; frame < 5; ++frame) {
        ++frameCounter;
        ++stepCounter;
        hudBanners();
    }
    // The loop never closes a frame, so all five passes land in the one that Rects() closes here,
    // with one rectangle for each call of hudBanners().
    EXPECT_EQ(Rects().size(), 5u) << "the banner every frame";
    ASSERT_EQ(consolePendingLiveCount(), 1) << "the chat line once";
    // The line keeps the step of the first pass: the counter starts at 0 after Reset() and is
    // raised to 1 before hudBanners() runs.
    EXPECT_STREQ(consolePendingQueue().back()->text, "net chat (Detected Desync f=1)");

    // The next match may tell its own desync.
    setMatchActive(false, false);
    setMatchActive(true, true);
    stepCounter = 77;
    hudBanners();
    hudBanners();
    // The first match's line is still queued, so two in all means the second match added one line
    // for its two passes.
    ASSERT_EQ(consolePendingLiveCount(), 2);
    EXPECT_STREQ(consolePendingQueue().back()->text, "net chat (Detected Desync f=77)");
}

// ------------------------------------------------------------------ the pass

TEST_F(HudOverlays, ThePassDrawsTheOverlaysThenTheBannersAndLogsLogInChanges) {
    ASSERT_NO_FATAL_FAILURE(PlayReplay());
    addNotice(kNoticeStack, "ready");
    updateFloatingNotices(1.0f);   // typed out
    // Drops earlier reports so that the count below covers the pass alone.
    clearConsoleReports();
    hudOverlayPass();
    std::vector<std::string> texts;
    for (const CScreenText& t : screenTexts()) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"ready", "ready", "*Replay*"}))
        << "the notice's shadow and text, then the banner";
    // The pass must leave no quads waiting in the batch when it returns.
    EXPECT_EQ(quadBatchVertexCount(), 0);
    EXPECT_EQ(consoleReportCount(), 1);
    EXPECT_EQ(lastConsoleReport(), "authorized") << "the first pass writes the state";

    struct Case {
        const char* name;
        int         state;
        const char* logged;   // null: nothing written
    };
    // The rows run in order without a reset, because each is judged against the word written last.
    // Lookup and client info both read as pending, so the second stays silent. State 42 falls to
    // notavailable, and the real unavailable state after it writes nothing, as the word is the
    // same.
    const Case cases[] = {
        {"unchanged", kBackendOffline, nullptr},
        {"pending", kBackendLookup, "pending"},
        {"still pending", kBackendClientInfo, nullptr},
        {"refused", kBackendSignedOut, "notauthorized"},
        {"an unknown state", 42, "notavailable"},
        {"unreachable", kBackendNotAvailable, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearConsoleReports();
        backendSetStateForTest(c.state);
        hudOverlayPass();
        if (c.logged == nullptr) {
            EXPECT_EQ(consoleReportCount(), 0);
        } else {
            EXPECT_EQ(consoleReportCount(), 1);
            EXPECT_EQ(lastConsoleReport(), c.logged);
        }
    }
}

TEST_F(HudOverlays, TheGameObjectsEndOfSceneStepRunsThePass) {
    CGameAppBase* app = getGameApp();
    ASSERT_NE(app, nullptr);
    // Goes through the game object and not through hudOverlayPass(), so the test fails if the step
    // no longer calls the pass.
    app->EndSceneDraw();
    EXPECT_TRUE(screenTexts().empty()) << "no replay, no banner";
    ASSERT_NO_FATAL_FAILURE(PlayReplay());
    app->EndSceneDraw();
    // The first step queued nothing, so a single text also shows that the banners ran once in the
    // second.
    ASSERT_EQ(screenTexts().size(), 1u);
    EXPECT_EQ(screenTexts()[0].text, "*Replay*");
}

}  // namespace
