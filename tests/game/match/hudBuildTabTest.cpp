// The build tabs of the HUD from the shipped data (menus/hudBuildTab<n>.txt
// over MenuObjects/hud.txt), drawn at 1280 x 720 with what the build queue
// publishes. A tab for a new build is placed behind the left edge and
// slides into view; a tab shown again stands where it was. Either way the
// unit's name and its seconds end up whole on the screen, side by side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnMenuState.h"
#include "tests/support/shippedDataTest.h"

namespace {

// Where a text was drawn in one frame, in screen pixels (its shadow
// included); left > right when it was not drawn.
struct Span {
    float left = 1e9f, right = -1e9f;
};

Span drawnSpan(const std::string& text, const CFont& font) {
    setMenuDrawLogging(true);
    drawMenus();
    Span span;
    for (const MenuTextRun& run : menuDrawLog().runs) {
        const std::string drawn(run.text.begin(), run.text.end());
        if (drawn != text) continue;
        float w = 0.0f, h = 0.0f;
        const_cast<CFont&>(font).MeasureText(drawn.c_str(), run.scale, w, h);
        span.left = std::min(span.left, run.x);
        span.right = std::max(span.right, run.x + w);
    }
    setMenuDrawLogging(false);
    return span;
}

class HudBuildTab : public CShippedTextsTest {};

TEST_F(HudBuildTab, TheUnitsNameAndSecondsShowWholeAt1280By720) {
    drawn_beams::CRecordedFrames frames;
    ASSERT_NO_FATAL_FAILURE(frames.Start());
    const CDrawnMenuState drawnState;
    setScreenSize(1280, 720);
    const struct {
        const char* name;
        const char* x;          // "_BTXPos"
        const char* slideOut;   // "_BTSlideOut"
        const char* unit;
    } cases[] = {
        {"a new build", "-188", "1", "Infantry"},
        {"a new build of the longest name", "-188", "1", "MissileTank"},
        {"the tabs shown again", "-8", "0", "MissileTank"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        consoleExecute("clearmenu hudBuildTab0.txt");
        symSet("_BT_Name0", c.unit);
        symSet("_BT_Time0", "12.5");
        symSetInt("VarnIndex", 0);
        symSetInt("_BTYPos", 215);
        symSet("_BTXPos", c.x);
        symSet("_BTSlideOut", c.slideOut);
        consoleExecute("loadmenu hudBuildTab0.txt");
        settle();
        EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        const CMenuItem* nameItem = findMenuItemByName("HudBuildTabName");
        const CMenuItem* timeItem = findMenuItemByName("HudBuildTabTime");
        ASSERT_NE(nameItem, nullptr);
        ASSERT_NE(timeItem, nullptr);
        const CFont* nameFont = getFont(nameItem->RenderCB_Font);
        const CFont* timeFont = getFont(timeItem->RenderCB_Font);
        ASSERT_NE(nameFont, nullptr);
        ASSERT_NE(timeFont, nullptr);
        // Half a second of the menus' time.
        for (int i = 0; i < 30; ++i) updateMenus(1.0f / 60.0f);
        const Span name = drawnSpan(c.unit, *nameFont);
        const Span time = drawnSpan("12.5", *timeFont);
        ASSERT_LE(name.left, name.right) << "the name is drawn";
        ASSERT_LE(time.left, time.right) << "the seconds are drawn";
        EXPECT_GE(name.left, 0.0f) << "the name starts on the screen";
        EXPECT_GE(time.left, name.right) << "the seconds stand clear of the name";
        EXPECT_LE(time.right, 1280.0f);
    }
    consoleExecute("clearmenu hudBuildTab0.txt");
}

}  // namespace
