// The two waits the match shows over its HUD, from the shipped data: the
// pre-game countdown (menus/hudPreGame.txt, which the pre-game start loads)
// and the respawn wait (menus/RespawnInfo.txt, which the camera loads for
// an eliminated player), drawn with the values the match publishes. Like
// the rest of the HUD they take neither the focus nor the mouse from the
// match's controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/menus/tavoMenusPending.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/spectatorCamera.h"
#include "game/player/playerHudServices.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnMenuState.h"
#include "tests/support/shippedDataTest.h"

namespace {

class HudWaitMenus : public CShippedTextsTest {
protected:
    void TearDown() override {
        preGameSeconds = 0.0f;
        CShippedTextsTest::TearDown();
    }
    // The menu came up without a report and leaves the match its input:
    // no focus, no held-back keys, no item that takes the focus or the
    // mouse.
    static void ExpectLeavesTheInput(const char* menu) {
        EXPECT_TRUE(isMenuLoaded(menu));
        EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        EXPECT_EQ(getFocusedMenuItem(), nullptr);
        EXPECT_EQ(uiIgnoreInputTime(), 0.0f);
        std::vector<const CMenuItem*> items;
        for (const CMenuItem* root : menuList()) {
            EXPECT_EQ(root->menuFileName, menu);
            Collect(root, items);
        }
        ASSERT_FALSE(items.empty());
        for (const CMenuItem* item : items) {
            EXPECT_EQ(item->Focus, -1) << item->Name << " takes the focus";
            EXPECT_FALSE(item->MouseInteract) << item->Name;
        }
    }
    static void Collect(const CMenuItem* item, std::vector<const CMenuItem*>& out) {
        out.push_back(item);
        for (const CMenuItem* child : item->children) Collect(child, out);
    }
};


TEST_F(HudWaitMenus, ThePreGameCountdownShowsTheSecondsLeft) {
    drawn_beams::CRecordedFrames frames;
    ASSERT_NO_FATAL_FAILURE(frames.Start());
    const CDrawnMenuState drawnState;
    setScreenSize(1920, 1080);
    startPreGame(5.0f);
    settle();
    ExpectLeavesTheInput("hudPreGame.txt");
    const struct {
        float       left;
        const char* text;
    } steps[] = {{5.0f, "Match starts in 5"}, {3.4f, "Match starts in 3"}, {0.5f, "Match starts in 1"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        preGameSeconds = step.left;
        publishPreGameTimer();
        const std::string drawn = drawnMenuTexts();
        EXPECT_NE(drawn.find(step.text), std::string::npos) << drawn;
    }
    consoleExecute("clearmenu hudPreGame.txt");
    EXPECT_EQ(findMenuItemByName("HudPreGame"), nullptr);
}

TEST_F(HudWaitMenus, NoPreGameLoadsNoCountdown) {
    startPreGame(0.0f);
    settle();
    EXPECT_FALSE(isMenuLoaded("hudPreGame.txt"));
    EXPECT_EQ(findMenuItemByName("HudPreGame"), nullptr);
}

TEST_F(HudWaitMenus, TheRespawnWaitShowsTheTimeLeftAndItsBar) {
    drawn_beams::CRecordedFrames frames;
    ASSERT_NO_FATAL_FAILURE(frames.Start());
    const CDrawnMenuState drawnState;
    setScreenSize(1920, 1080);
    // What the start of a 5 s respawn publishes for the followed player.
    for (const char* name : {"MyRespawnTime", "MyRespawnTimer"}) symSet(name, "/5.0");
    symSet("MyRespawnBarDX", "0");
    consoleExecute((std::string("loadmenu ") + kRespawnMenu).c_str());
    settle();
    ExpectLeavesTheInput(kRespawnMenu);
    const CMenuItem* bar = findMenuItemByName("HudRespawnBar");
    ASSERT_NE(bar, nullptr);

    // Then, each tick of the wait, the seconds left and the bar's width.
    const struct {
        const char* timer;
        int         barWidth;
        const char* text;
    } ticks[] = {{"5.0", 0, "5.0/5.0 s"}, {"2.5", 120, "2.5/5.0 s"}, {"0.0", 240, "0.0/5.0 s"}};
    for (const auto& tick : ticks) {
        SCOPED_TRACE(tick.text);
        symSet("MyRespawnTimer", tick.timer);
        symSetInt("MyRespawnBarDX", tick.barWidth);
        const std::string drawn = drawnMenuTexts();
        EXPECT_NE(drawn.find("RESPAWNING"), std::string::npos) << drawn;
        EXPECT_NE(drawn.find(tick.text), std::string::npos) << drawn;
        EXPECT_EQ(bar->RenderCB_DX, tick.barWidth);
    }
    consoleExecute((std::string("clearmenu ") + kRespawnMenu).c_str());
    EXPECT_EQ(findMenuItemByName("HudRespawn"), nullptr);
}

}  // namespace
