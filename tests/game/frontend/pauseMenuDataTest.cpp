// The pause menu as the game's own data builds it: the pilot field shows
// the name the player plays under, and the list the match's map, mode and
// clock, each row with its caption and the symbol it shows.

#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/menuRecordFixtures.h"

namespace {

using menu_records::findItem;
using menu_records::findLoaded;

// Loads the shipped label, button and pause menu data into emptied tables. Console reports are
// cleared before that load, so the test's demand for zero reports covers reading the data as well
// as opening the menu.
class PauseMenuData : public testing::Test {
protected:
    void SetUp() override {
        menuRecordsResetForTest();
        clearConsoleReports();
        symTableReset();
        ASSERT_NO_FATAL_FAILURE(menu_records::loadShipped({"labels.txt", "buttons.txt", "pauseMenu.txt"},
                                                          {"pauseMenu"}));
    }
    void TearDown() override {
        clearMenuList();
        mapMenuStateReset();
        unmountAllPacks();
        menuRecordsResetForTest();
        symTableReset();
        consoleCancelAll();
    }
};

TEST_F(PauseMenuData, ThePilotFieldAndTheListShowTheMatch) {
    symSet("P_Name", "Rook7");
    // A leftover from earlier typing. Loading the menu must overwrite it with P_Name, otherwise
    // the field would show the old text.
    symSet("PauseNameEdit", "typed before");
    consoleExecute("loadmenu pauseMenu");
    ASSERT_TRUE(isMenuLoaded("pauseMenu"));
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    EXPECT_EQ(std::string(symGetPtr("PauseNameEdit")), "Rook7") << "the field shows the pilot's name";

    const struct {
        const char* row;
        const char* caption;
        const char* symbol;
    } rows[] = {{"PauseRowMap", "Map", "_Map_"}, {"PauseRowMode", "Mode", "_Mode_"}, {"PauseRowTime", "Time", "_CTime_"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        const CMenuItem* row = findLoaded(r.row);
        ASSERT_NE(row, nullptr);
        // The caption and value items have the same names in all three rows, so they are searched
        // for from the row and not among all loaded items.
        const CMenuItem* caption = findItem(row, "PauseListCaption");
        const CMenuItem* value   = findItem(row, "PauseListValue");
        ASSERT_NE(caption, nullptr);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(caption->RenderCB_Text, r.caption);
        // Compares the name of the symbol the item is bound to, not its contents, so no match has
        // to be running.
        EXPECT_EQ(value->RenderCB_ConsoleSymbol, r.symbol);
    }
}

}  // namespace
