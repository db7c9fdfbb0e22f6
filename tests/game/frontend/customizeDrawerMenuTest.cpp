// The customisation drawer loads from the game's own menu data over a
// catalogue of fixture pets: its cells ask the "customize" command for
// their entries, the cells past the list's end are hidden, the scroll bar
// shows only for more than 24 entries, scrolling refreshes the cells with
// the next rows, and the d-pad moves the focus across the cells.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/customizeDrawer.h"
#include "game/units/unlockCatalogue.h"
#include "tests/support/menuRecordFixtures.h"
#include "tests/support/testPacks.h"
#include "tests/support/walletFeed.h"

namespace {

// Each case starts from an empty engine and builds its own drawer through Open(). The menu list,
// records, symbols and mounted packs are global to the process, so Reset() runs before a case as
// well as after it.
class CustomizeDrawerMenu : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        clearMenuList();
        mapMenuStateReset();
        Reset();
    }

    // Static and callable in mid-case: the first test calls it before each row of its table, so no
    // cell, symbol or catalogue entry of a longer or shorter list carries over.
    static void Reset() {
        clearMenuList();
        menuRecordsResetForTest();
        unmountAllPacks();
        unlockCatalogueResetForTest();
        resetFocusId();
        consoleCancelAll();
        walletFeedReset();
        resetDrawerState();
        floatSymResetForTest();
        symTableReset();
        clearConsoleReports();
    }

    // The drawer's records and menu, and `pets` owned pets "Pet0", ...
    static void Open(int pets) {
        // For each pet the loop feeds an owned item and appends a catalogue block of the same
        // name. Ownership and catalogue must agree on the name, so both use the one string.
        std::string catalogue;
        for (int i = 0; i < pets; ++i) {
            const std::string name = "Pet" + std::to_string(i);
            feedUnlockedItem(name);
            catalogue += "unlockType " + name + " {\n\tcategory Pet\n\tpath " + name + "\n}\n";
        }
        // The two drawer files are read from the source tree, so the test follows the real menu
        // data; only the catalogue is made up here.
        test_packs::Members members = menu_records::base();
        for (const char* path : {"data/gameScripts/MenuObjects/customizeDrawer.txt", "data/menus/CustomizeDrawer.txt"})
            members.push_back({path, test_packs::sourceText(path)});
        members.push_back({kUnlockCatalogueFile, catalogue});
        ASSERT_NO_FATAL_FAILURE(menu_records::load(members));
        // Takes no argument: the pets reach it through the catalogue member mounted by the load
        // above, so it must come after that.
        loadUnlockCatalogue();
        // The list's name and its scroll set-up come before loadmenu, because the cells ask for
        // their entries as the menu loads.
        symSet("CustomDrawerList", "pets");
        consoleExecute("customize scrollCfg pets");
        consoleExecute("loadmenu CustomizeDrawer");
        consoleFlushPending();
        ASSERT_TRUE(isMenuLoaded("CustomizeDrawer"));
        ASSERT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    }

    static std::string Focused() {
        const CMenuItem* item = getFocusedMenuItem();
        return item != nullptr ? item->Name : "(none)";
    }
    // An item that does not exist counts as not shown, so a false result does not prove that the
    // item is there and hidden.
    static bool Shown(const std::string& name) {
        const CMenuItem* item = findMenuItemByName(name.c_str());
        return item != nullptr && !isItemHidden(item);
    }
    static std::string CellText(int cell) {
        const CMenuItem* item = findMenuItemByName(("CustomDrawerCell" + std::to_string(cell)).c_str());
        return item != nullptr ? item->RenderCB_Text : "(none)";
    }
};

TEST_F(CustomizeDrawerMenu, CellsAndScrollBarFollowTheList) {
    // 24 is the boundary: a list that exactly fills the cells needs no bar, a longer one does.
    const struct {
        int  pets;
        int  shownCells;
        bool scrollBar;
    } cases[] = {{5, 5, false}, {24, 24, false}, {31, 24, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pets);
        Reset();
        ASSERT_NO_FATAL_FAILURE(Open(c.pets));
        for (int cell = 0; cell < 24; ++cell)
            EXPECT_EQ(Shown("CustomDrawerCell" + std::to_string(cell)), cell < c.shownCells) << cell;
        EXPECT_EQ(Shown("CustomDrawerScrollBar"), c.scrollBar);
        EXPECT_EQ(CellText(0), "Pet0");
        EXPECT_EQ(Focused(), "CustomDrawerCell0");
    }

    // 31 pets: the bar at the bottom shows rows two to six, the last row
    // holding Pet30 only.
    floatSymSet("customDrawerPos", 1.0f);
    // Setting the position alone is not enough; this command applies it. 31 pets in rows of six
    // take six rows, and four fit, so two rows scroll off: offset 12. Cell 18 then holds entry 30,
    // the last, and cell 19 would need entry 31.
    consoleExecute("customize scrollUpdate");
    EXPECT_EQ(drawerOffset(), 12);
    EXPECT_EQ(CellText(0), "Pet12");
    EXPECT_EQ(CellText(18), "Pet30");
    EXPECT_FALSE(Shown("CustomDrawerCell19"));
}

TEST_F(CustomizeDrawerMenu, TheDpadMovesAcrossTheCells) {
    ASSERT_NO_FATAL_FAILURE(Open(30));
    constexpr int kUp = 0, kDown = 1, kLeft = 2, kRight = 3;
    // Right adds 1 and down adds 6: 0, 1, 7, 13, 19. Down on the bottom row stays at 19. Left from
    // 18 wraps to 23 in the same row, and right from 17 wraps to 12.
    const struct {
        int         direction;
        const char* focused;
    } moves[] = {
        {kRight, "CustomDrawerCell1"},  {kDown, "CustomDrawerCell7"},   {kDown, "CustomDrawerCell13"},
        {kDown, "CustomDrawerCell19"},  {kDown, "CustomDrawerCell19"},  {kLeft, "CustomDrawerCell18"},
        {kLeft, "CustomDrawerCell23"},  {kUp, "CustomDrawerCell17"},    {kRight, "CustomDrawerCell12"},
    };
    // Each move starts where the last one ended, so one wrong step can fail the rows after it too.
    for (const auto& m : moves) {
        focusMove(getFocusedMenuItem(), m.direction);
        EXPECT_EQ(Focused(), m.focused) << "move " << m.direction;
    }
}

}  // namespace
