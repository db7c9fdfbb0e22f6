// The room browser's menu loads from the game's own data: every row, join
// button, page button and action the "rooms" command's symbols drive exists
// under its name, opening it asks for the list, and a row's join button
// names the room by its name and id symbols.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/rooms.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnMenuState.h"
#include "tests/support/menuRecordFixtures.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/shippedDataTest.h"
#include "tests/support/testPacks.h"

namespace {

using menu_records::findLoaded;

class RoomBrowserMenu : public testing::Test {
protected:
    void SetUp() override {
        menuRecordsResetForTest();
        clearConsoleReports();
        backendResetForTest();
        backendEndpointsResetForTest();
        roomsResetForTest();
        test_packs::Members members = menu_records::base();
        for (const char* records : {"labels.txt", "roomBrowser.txt"}) {
            const std::string path = std::string(menu_records::kMenuFolder) + "/" + records;
            members.push_back({path, test_packs::sourceText(path)});
        }
        members.push_back({"data/menus/roomBrowser.txt", test_packs::sourceText("data/menus/roomBrowser.txt")});
        ASSERT_NO_FATAL_FAILURE(menu_records::load(members));
    }
    void TearDown() override {
        clearMenuList();
        mapMenuStateReset();
        unmountAllPacks();
        menuRecordsResetForTest();
        backendResetForTest();
        backendEndpointsResetForTest();
        roomsResetForTest();
        symTableReset();
    }
};

TEST_F(RoomBrowserMenu, TheBrowserHoldsEveryRowPageButtonAndAction) {
    consoleExecute("loadmenu roomBrowser");
    ASSERT_TRUE(isMenuLoaded("roomBrowser"));
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    for (int i = 0; i < kRoomRows; ++i) {
        EXPECT_NE(findLoaded("RoomRow" + std::to_string(i)), nullptr) << i;
        const CMenuItem* join = findLoaded("RoomJoin" + std::to_string(i));
        ASSERT_NE(join, nullptr) << i;
        ASSERT_FALSE(join->CommandPress.empty());
        // The row's number is the button's own; the room's name and id come
        // in when the button runs the line.
        const std::string row = std::to_string(i);
        EXPECT_EQ(join->CommandPress[0], "backend joingame $Room" + row + "Name $Room" + row + "Id $RoomPinEdit");
    }
    for (const char* name : {"RoomRowDetails", "RoomFilterPvp", "RoomFilterCoop", "RoomFilterPve", "RoomFilterCtf", "RoomPagePrev",
                             "RoomPageNext", "RoomPinField", "RoomPageCount", "RoomNoRooms", "RoomPlayerList", "RoomRefresh",
                             "RoomJumpIn", "RoomHost", "RoomClose"})
        EXPECT_NE(findLoaded(name), nullptr) << name;
    EXPECT_EQ(symGetPtr("Room0Hidden"), std::string("1")) << "opening asks for the list and hides the rows";
    EXPECT_TRUE(backendAnswerForTest("listgames", "[]"));
    EXPECT_EQ(symGetPtr("RoomPagesCurr"), std::string("1/1"));
}

// A press of a row's buttons acts on that row, whichever item was built or
// drawn last: Join names the row's room, the row asks for its own players,
// and a mode filter runs its own mode's script.
TEST_F(RoomBrowserMenu, EachButtonActsOnItsOwnRow) {
    consoleExecute("loadmenu roomBrowser");
    ASSERT_TRUE(backendAnswerForTest("listgames",
                                     "[{\"Name\":\"Alpha\",\"Id\":11,\"Ver\":67564,\"Location\":\"usca\"},"
                                     "{\"Name\":\"Beta\",\"Id\":12,\"Ver\":67564,\"Location\":\"usca\"}]"));
    online_kit::CRecordingConsole console;
    const auto press = [](const char* name) {
        CMenuItem* item = findMenuItemByName(name);
        ASSERT_NE(item, nullptr) << name;
        activateMenuItem(item);
        consoleRunPending(0.0f);
    };
    // The join's form as the (offline) backend discarded it.
    const auto lastJoin = [] {
        const auto& requests = backendDiscardLog().requests;
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->endpoint == "joingame") return it->body;
        return std::string();
    };
    const struct {
        const char* button;
        const char* form;
    } joins[] = {{"RoomJoin1", "name=Beta&id=12&"}, {"RoomJoin0", "name=Alpha&id=11&"}};
    for (const auto& j : joins) {
        SCOPED_TRACE(j.button);
        ASSERT_NO_FATAL_FAILURE(press(j.button));
        EXPECT_EQ(lastJoin().rfind(j.form, 0), 0u) << lastJoin();
    }
    ASSERT_NO_FATAL_FAILURE(press("RoomRow1"));
    EXPECT_TRUE(console.RanLine("rooms genPlayerList RoomPlayerList Room1Players"));
    ASSERT_NO_FATAL_FAILURE(press("RoomFilterCoop"));
    EXPECT_TRUE(console.RanLine("menucmd RoomFilterCOOP"));
}

// The browser as a frame draws it from the shipped data: what the backend
// sent for a room (its name, its map in the row's details, its players in
// the list a row's press fills) is drawn as it came, with no symbol
// reference in it expanded into a local value.
class RoomBrowserDrawn : public CShippedDataTest {
protected:
    // The browser open over a room of "Ann" and "@LocalNote@" with two open
    // slots, while "LocalNote" holds a local value.
    void OpenOverOneRoom() {
        backendEndpointsResetForTest();
        setScreenSize(1920, 1080);
        symSet("LocalNote", "local-value");
        symSet("GF_PVP", "1");     // versus rooms pass the mode filter
        symSet("usca_ok", "1");    // and their server location is usable
        consoleExecute("loadmenu roomBrowser");
        settle();
        ASSERT_NE(findMenuItemByName("RoomRowDetails"), nullptr);
        ASSERT_TRUE(backendAnswerForTest("listgames",
                                         "[{\"Name\":\"Alpha@LocalNote@\",\"Id\":11,\"Ver\":67564,\"Location\":\"usca\","
                                         "\"Map\":\"arena@LocalNote@\",\"Players\":\"Ann @LocalNote@\",\"MaxPlayers\":4}]"));
        settle();
    }
    // The runs of text one frame of the menus hands the font (a shadowed
    // text's shadow copy comes first).
    struct SRun {
        std::string text;
        float       y;
    };
    static std::vector<SRun> DrawnRuns() {
        setMenuDrawLogging(true);
        drawMenus();
        std::vector<SRun> runs;
        for (const MenuTextRun& run : menuDrawLog().runs) {
            std::string text;
            for (const char16_t c : run.text) text.push_back(static_cast<char>(c));
            runs.push_back({text, run.y});
        }
        setMenuDrawLogging(false);
        return runs;
    }
    static std::string Joined(const std::vector<SRun>& runs) {
        std::string all;
        for (const SRun& run : runs) all += run.text + "|";
        return all;
    }
};

TEST_F(RoomBrowserDrawn, RoomTextsAreDrawnAsTheyCame) {
    drawn_beams::CRecordedFrames frames;
    ASSERT_NO_FATAL_FAILURE(frames.Start());
    const CDrawnMenuState drawnState;   // fonts and textures of this run of the render layer go with it
    ASSERT_NO_FATAL_FAILURE(OpenOverOneRoom());
    const std::string drawn = Joined(DrawnRuns());
    const struct {
        const char* name;
        const char* text;
    } shown[] = {
        {"the room's name", "Alpha@LocalNote@"},
        {"its details", "Arena@LocalNote@: 2/4 players"},
    };
    for (const auto& c : shown) EXPECT_NE(drawn.find(c.text), std::string::npos) << c.name << " in " << drawn;
    EXPECT_EQ(drawn.find("local-value"), std::string::npos) << drawn;
}

// A row's press lists the room's players beside the rows, one a line from
// the top of the list, each name as the backend sent it.
TEST_F(RoomBrowserDrawn, ThePlayerListShowsEachNameOnItsOwnLineAsItCame) {
    drawn_beams::CRecordedFrames frames;
    ASSERT_NO_FATAL_FAILURE(frames.Start());
    const CDrawnMenuState drawnState;
    ASSERT_NO_FATAL_FAILURE(OpenOverOneRoom());
    CMenuItem* row = findMenuItemByName("RoomRow0");
    ASSERT_NE(row, nullptr);
    activateMenuItem(row);
    settle();
    const std::vector<SRun> runs = DrawnRuns();
    const std::string drawn = Joined(runs);
    // Each line a run of its own, below the one before it.
    const char* const lines[] = {"Ann", "@LocalNote@", "<Gr>(Open Slot)</>", "<Gr>(Open Slot)</>"};
    size_t from = 0;
    float above = -1.0f;
    for (const char* line : lines) {
        const auto it = std::find_if(runs.begin() + static_cast<std::ptrdiff_t>(from), runs.end(),
                                     [&](const SRun& run) { return run.text == line && run.y > above; });
        ASSERT_NE(it, runs.end()) << line << " below y " << above << " in " << drawn;
        above = it->y;
        from = static_cast<size_t>(it - runs.begin()) + 1;
    }
    EXPECT_EQ(drawn.find("local-value"), std::string::npos) << drawn;
}

}  // namespace
