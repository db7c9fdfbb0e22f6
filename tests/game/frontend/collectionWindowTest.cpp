// The collection screen drawn over the start menu, in the program's own
// 640 x 360 window on a private X server: eight of the shipped unit types
// offered by the store (two of them owned) fill the first row of six tiles
// and two of the second; the screenshot shows the tiles, the filter toggles
// and the page buttons (dimmed: one page only) where the panel is otherwise
// empty, and Tab and the pad's d-pad move the focus across the tiles and
// the buttons, passing over the empty rows. Without a display the case skips.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "game/frontend/collection.h"
#include "game/units/unitTypeInfo.h"
#include "tests/support/menuWindowScript.h"
#include "tests/support/programWindowTest.h"
#include "tests/support/walletFeed.h"
#include "tests/support/windowScript.h"

namespace {

using program_window::Rgb;

using menu_window::focusedName;
using menu_window::loadShotFile;
using menu_window::pushKey;
using menu_window::pushPad;
using menu_window::Shot;
using menu_window::startMenuUp;
using menu_window::symValue;

using window_script::once;
using window_script::settleThen;
using window_script::waitFor;

constexpr int kSettleFrames = 30;
constexpr int kTiles        = 8;

struct SRun : menu_window::FocusScript {
    std::string shot;   // focus: after the screen opened, then after each move
    std::string count, pages;
};

// The first unit types of the collection's order, offered for kudos, the
// first two owned; their names readable on the tiles.
void offerUnits() {
    std::vector<const CUnitTypeInfo*> all, types;
    for (int category : {kUnitCategoryInfantry, kUnitCategoryCombat, kUnitCategorySupport, kUnitCategorySpecial,
                         kUnitCategoryMine, kUnitCategoryGuardian}) {
        types.clear();
        collectUnitTypesOfCategory(category, types);
        for (const CUnitTypeInfo* t : types)
            if (!t->collectionIgnore && all.size() < static_cast<size_t>(kTiles)) all.push_back(t);
    }
    for (size_t i = 0; i < all.size(); ++i) {
        FedStoreItem item;
        item.kudos = 500 + 100 * static_cast<int>(i);
        feedStoreItem(all[i]->name, item);
        if (i < 2) feedUnlockedItem(all[i]->name);
        if (!all[i]->dispSymbol.empty() && !hasLocalizedName(all[i]->dispSymbol.c_str())) {
            const std::string& n = all[i]->name;
            setLocalizedString(all[i]->dispSymbol.c_str(), std::u16string(n.begin(), n.end()));
        }
    }
}

void buildScript(SRun& run) {
    run.steps.push_back(waitFor(startMenuUp));
    run.steps.push_back(settleThen(kSettleFrames, [] {
        offerUnits();
        setCollectionCategory(kCollectionUnits);
        consoleExecute("menucmd CollectionShow");
    }));
    run.steps.push_back(waitFor([] { return findMenuItemByName("CollectionTile0") != nullptr; }));
    run.steps.push_back(settleThen(kSettleFrames, [&run] {
        run.focus.push_back(focusedName());
        run.count = symValue("TR_Count");
        run.pages = symValue("ShopPagesCurr");
        renderer::saveScreenShot(run.shot.c_str());
    }));
    run.steps.push_back(settleThen(5, [] {}));
    pushKey(run, kKeyTab);
    pushKey(run, kKeyTab);
    run.steps.push_back(once([] { setInputMode(false); }));
    pushPad(run, kOsPadDpadDown);
    pushPad(run, kOsPadDpadUp);
    pushPad(run, kOsPadDpadRight);
    pushPad(run, kOsPadDpadDown);
    pushPad(run, kOsPadDpadLeft);
}

// A box of the 1664 x 960 panel (centred on the 1920 x 1080 canvas) in the
// 640 x 360 shot.
struct Box {
    int x, y, w, h;
};
Box panelBox(int x, int y, int w, int h) { return {(128 + x) / 3, (60 + y) / 3, w / 3, h / 3}; }

// The pixels of a box that differ by more than a shade from the same
// place of another box of the shot: a button's border, fill and text
// against an empty place of the panel.
int differing(const Shot& s, const Box& a, const Box& b) {
    int n = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const Rgb& p = s.At(a.x + x, a.y + y);
            const Rgb& q = s.At(b.x + x, b.y + y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 90) ++n;
        }
    return n;
}

class CollectionWindow : public program_window::PadProgramWindowTest {
protected:
    CollectionWindow() : PadProgramWindowTest("collectionWindow") {}
    void TearDown() override {
        window_script::stop();
        walletFeedReset();
        collectionResetForTest();
        PadProgramWindowTest::TearDown();
    }
};

TEST_F(CollectionWindow, TilesFiltersAndPageButtonsAreDrawnAndTheFocusMovesAcrossThem) {
    SRun run;
    run.pads = &pads_;
    run.shot = scratch_ + "/collection.png";
    buildScript(run);
    window_script::start(run);

    ASSERT_EQ(runProgram(640, 360, false), 0);
    ASSERT_TRUE(run.done) << "the window closed before the script ended";
    ASSERT_EQ(run.failure, "");

    EXPECT_EQ(run.count, std::to_string(kTiles));
    EXPECT_EQ(run.pages, "1/1");

    const Shot shot = loadShotFile(run.shot);
    ASSERT_EQ(shot.w, 640);
    ASSERT_EQ(shot.h, 360);
    // The tiles, a toggle and the page buttons (192 x 48) against empty
    // places of the panel of their size.
    const struct {
        const char* what;
        Box         drawn, empty;
    } boxes[] = {
        {"the first tile", panelBox(48, 176, 240, 200), panelBox(1328, 608, 240, 200)},
        {"the eighth tile", panelBox(304, 392, 240, 200), panelBox(816, 392, 240, 200)},
        {"the first filter toggle", panelBox(48, 96, 192, 48), panelBox(1328, 96, 192, 48)},
        {"the previous-page button", panelBox(48, 872, 192, 48), panelBox(800, 872, 192, 48)},
        {"the next-page button", panelBox(512, 872, 192, 48), panelBox(800, 872, 192, 48)},
    };
    for (const auto& b : boxes)
        EXPECT_GT(differing(shot, b.drawn, b.empty), b.drawn.w * b.drawn.h / 20) << b.what;

    // Focus: the first tile; Tab twice along the row; down from the third
    // tile passes the empty rows to Close, up comes back to the last column,
    // right goes round the row, down reaches the second row and left goes
    // round it past its empty places.
    const std::vector<std::string> expected = {
        "CollectionTile0", "CollectionTile1", "CollectionTile2", "CollectionClose",
        "CollectionTile5", "CollectionTile0", "CollectionTile6", "CollectionTile7",
    };
    EXPECT_EQ(run.focus, expected);
}

}  // namespace
