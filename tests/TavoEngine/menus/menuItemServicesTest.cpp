// What menu items use from the rest of the menus: the auto-sizers' pick of
// a rectangle, and the text block's setters.

#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/menus/tavoMenuAutoSizer.h"
#include "TavoEngine/menus/tavoMenuItem.h"

namespace {

TEST(MenuAutoSizer, PicksTheNarrowestRectangleTheTextFits) {
    CMenuAutoSizer set;
    set.nameHash = nameHashNoCase("buttonsizes");
    set.sizeXMod = 10.0f;
    // The second number of a rectangle is its y and the third its width. No two in this list share
    // a y, so checking y alone tells which was picked, even between two of equal width.
    set.normal   = {{0, 0, 96, 32}, {0, 32, 64, 32}, {0, 64, 128, 32}, {0, 96, 64, 32}, {0, 128, 128, 32}};
    set.focused  = {{64, 0, 80, 32}};
    struct Case {
        const char* name;
        float       textWidth;
        int         list;
        bool        picked;
        float       y;      // of the rectangle picked (-1: unchanged)
    };
    // The text width plus the 10 of sizeXMod has to fit: 40 needs 50 and takes the first 64, 86
    // needs exactly 96, and 87 needs 97, which leaves the first 128.
    const Case cases[] = {
        {"the narrowest wide enough, first of equals", 40, 0, true, 32},
        {"exactly wide enough with the margin", 86, 0, true, 0},
        {"a wider one when the margin does not fit", 87, 0, true, 64},
        {"none wide enough: the widest, first of equals", 500, 0, true, 64},
        {"the focused list", 10, 2, true, 0},
        {"another list", 10, 1, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -1 so that a failed pick can be seen to leave the caller's rectangle as it
        // was.
        MenuRect rect{-1, -1, -1, -1};
        EXPECT_EQ(autoSizerPick(set, c.textWidth, c.list, rect), c.picked);
        EXPECT_EQ(rect.y, c.y);
    }
    CMenuAutoSizer empty;
    MenuRect rect{-1, -1, -1, -1};
    EXPECT_FALSE(autoSizerPick(empty, 10, 0, rect)) << "an empty list";

    // The sets are shared state, so the lookup starts from an emptied registry and the test leaves
    // it empty again.
    autoSizerSetsResetForTest();
    EXPECT_EQ(findAutoSizerSet(set.nameHash), nullptr);
    addAutoSizerSet(set);
    // Found with other capitals, because the name is hashed without regard to case.
    ASSERT_NE(findAutoSizerSet(nameHashNoCase("ButtonSizes")), nullptr);
    EXPECT_EQ(findAutoSizerSet(set.nameHash)->normal.size(), 5u);
    autoSizerSetsResetForTest();
}

TEST(MenuTextBlock, SettersCutAndAlwaysTerminate) {
    MenuTextBlock block;
    const std::string longText(300, 'x');
    block.SetText(longText.c_str());
    EXPECT_EQ(std::string(block.text), std::string(255, 'x'));
    block.SetSymbol(std::string(50, 's').c_str());
    EXPECT_EQ(std::string(block.symbol), std::string(39, 's'));
    block.SetSymbol("");
    EXPECT_EQ(block.symbol[0], '\0');
    block.SetSymbol2(nullptr);
    EXPECT_EQ(block.symbol2[0], '\0');
    block.options = "/posFS 1";
    block.name = "Score";
    // The copy has its own strings: clearing its name must not reach the block it came from.
    MenuTextBlock copy = block;
    EXPECT_EQ(copy.options, "/posFS 1");
    EXPECT_EQ(copy.name, "Score");
    copy.ClearName();
    EXPECT_TRUE(copy.name.empty());
    EXPECT_EQ(block.name, "Score");
}

}  // namespace
