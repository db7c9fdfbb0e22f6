// The patching dialog (menus/PatchingDialog.txt) from the shipped data, as
// the self-patcher's values draw it: the patch being downloaded of how many
// and a bar as wide as the download's share, then the patcher's failure in
// their place. While it works it holds nothing to press and takes no
// focus; after a failure its Exit button shows and takes the focus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/menus/tavoMenusPending.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/selfPatcher.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnMenuState.h"
#include "tests/support/peerHarness.h"
#include "tests/support/shippedDataTest.h"

namespace {

class PatchingDialogMenu : public CShippedTextsTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CShippedTextsTest::SetUp());
        // A failure removes the patch folder: the scratch folder's, not the
        // build folder's.
        patchSetDataFolderForTest(peer_harness::testScratch().string());
    }
    void TearDown() override {
        patchResetForTest();
        CShippedTextsTest::TearDown();
    }
};

TEST_F(PatchingDialogMenu, ShowsThePatchAndItsBarThenTheFailure) {
    drawn_beams::CRecordedFrames frames;
    ASSERT_NO_FATAL_FAILURE(frames.Start());
    const CDrawnMenuState drawnState;
    setScreenSize(1920, 1080);

    // What the start of the second of two downloads publishes.
    symSet("PatchMessage", "");
    symSet("patchStatus", " 2 / 2");
    symSetInt("PatchBarDX", 0);
    consoleExecute((std::string("loadmenu ") + kPatchingDialog).c_str());
    settle();
    ASSERT_TRUE(isMenuLoaded(kPatchingDialog));
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    EXPECT_EQ(getFocusedMenuItem(), nullptr) << "nothing to focus";
    EXPECT_EQ(uiIgnoreInputTime(), 0.0f);

    const CMenuItem* bar = findMenuItemByName("PatchingBar");
    const CMenuItem* failure = findMenuItemByName("PatchingFailure");
    const CMenuItem* exitButton = findMenuItemByName("PatchingExit");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(failure, nullptr);
    ASSERT_NE(exitButton, nullptr);
    const struct {
        const char* name;
        uint64_t    received, total;
        int         width;   // the fill's, drawn
    } shares[] = {
        {"nothing yet", 0, 4000, 0},
        {"a quarter", 1000, 4000, 120},
        {"all of it", 4000, 4000, 480},
        {"more than the total said", 5000, 4000, 480},
    };
    for (const auto& s : shares) {
        SCOPED_TRACE(s.name);
        onPatchProgress(s.received, s.total);
        const std::string drawn = drawnMenuTexts();
        for (const char* text : {"UPDATING", "Downloading patch 2 / 2"})
            EXPECT_NE(drawn.find(text), std::string::npos) << text << " in " << drawn;
        EXPECT_FALSE(isItemHidden(bar));
        EXPECT_EQ(bar->RenderCB_DX, s.width);
        EXPECT_TRUE(isItemHidden(failure));
        EXPECT_TRUE(isItemHidden(exitButton));
    }

    // A failure: its message in place of the patch and the bar.
    patchFail("PatchFailCorrupt");
    const std::string drawn = drawnMenuTexts();
    EXPECT_NE(drawn.find("The downloaded update is damaged"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("Downloading patch"), std::string::npos) << drawn;
    EXPECT_FALSE(isItemHidden(failure));
    EXPECT_TRUE(isItemHidden(bar));
    EXPECT_TRUE(isItemHidden(findMenuItemByName("PatchingFiles")));
    // The program stays at the dialog; its Exit shows and has the focus, so
    // Return or the pad's A end the program.
    EXPECT_FALSE(isItemHidden(exitButton));
    EXPECT_EQ(getFocusedMenuItem(), exitButton);
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();

    // Done: the patcher clears it.
    consoleExecute((std::string("clearmenu ") + kPatchingDialog).c_str());
    EXPECT_EQ(findMenuItemByName("PatchingPanel"), nullptr);
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

// Every failure the patcher's code names has its text in the string
// table: the dialog shows nothing for a key without one.
TEST_F(PatchingDialogMenu, EveryFailureThePatcherNamesHasItsText) {
    std::ifstream in(std::filesystem::path(QUORVEL_SOURCE_DIR) / "game" / "online" / "selfPatcher.cpp");
    const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::regex fail(R"re(patchFail\("([A-Za-z]+)"\))re");
    std::set<std::string> keys;
    for (std::sregex_iterator it(code.begin(), code.end(), fail), end; it != end; ++it) keys.insert((*it)[1]);
    EXPECT_TRUE(keys.count("PatchFailDownload")) << "the scan reached the patcher's failures";
    for (const std::string& key : keys) EXPECT_TRUE(hasLocalizedKey(nameHash(key.c_str()))) << key;
}

}  // namespace
