// The wait a match-made game shows while it connects to its game server
// (menus/MM_Wait.txt), from the shipped data: "matching connect" brings it
// up with its texts from the string table, the game lobby's show script
// takes it down, and Cancel or a failed connect takes it down and leaves
// the match-making; a game server that cannot be reached shows its message
// in the player's language.
#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "game/online/matching.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnMenuState.h"
#include "tests/support/shippedDataTest.h"
#include "tests/support/testPacks.h"

namespace {

class MatchWaitMenu : public CShippedTextsTest {
protected:
    // The game's menucmd scripts, which the game data load (a pack of their
    // own) brings after the boot.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CShippedTextsTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(
            test_packs::mountMembers({{kMenuCmdGameFile, test_packs::sourceText(kMenuCmdGameFile)}}, "menucmds"));
        reloadMenuCmdScripts();
    }
    // The service's connect line run, and the lines it queues that are due
    // now; the connect itself, queued for later, is dropped.
    static void Connect() {
        consoleExecute("matching connect 127.0.0.1 5000 77");
        consoleRunPending(0.0f);
        consoleRunPending(0.0f);
        consoleCancelAll();
    }
};

TEST_F(MatchWaitMenu, TheConnectBringsItUpWithItsTexts) {
    drawn_beams::CRecordedFrames frames;
    ASSERT_NO_FATAL_FAILURE(frames.Start());
    const CDrawnMenuState drawnState;
    setScreenSize(1920, 1080);
    Connect();
    ASSERT_TRUE(isMenuLoaded("MM_Wait"));
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    const CMenuItem* focused = getFocusedMenuItem();
    EXPECT_EQ(focused != nullptr ? focused->Name : "(none)", "MatchWaitCancel");
    settle();

    const std::string drawn = drawnMenuTexts();
    for (const char* text : {"CONNECTING", "Joining your match's game server...", "CANCEL"})
        EXPECT_NE(drawn.find(text), std::string::npos) << text << " in " << drawn;
}

// A game server that cannot be reached brings up its message over the
// wait: the title and the text of their keys in the player's language,
// never the keys themselves.
TEST_F(MatchWaitMenu, AnUnreachableGameServerShowsItsMessage) {
    drawn_beams::CRecordedFrames frames;
    ASSERT_NO_FATAL_FAILURE(frames.Start());
    const CDrawnMenuState drawnState;
    setScreenSize(1920, 1080);
    const struct {
        const char* language;
        const char* title;   // drawn in capitals
        const char* words;   // from the wrapped text
    } cases[] = {
        {"English", "CANNOT REACH THE GAME SERVER", "refused the connection"},
        {"German", "SPIELSERVER NICHT ERREICHBAR", "Verbindung abgelehnt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        consoleExecute((std::string("lang set ") + c.language).c_str());
        freshMenus();
        Connect();
        consoleExecute("menucmd net_hostConnectFailed");
        settle();
        ASSERT_TRUE(isMenuLoaded("NetLostDialog.txt"));
        const std::string drawn = drawnMenuTexts();
        EXPECT_NE(drawn.find(c.title), std::string::npos) << drawn;
        EXPECT_NE(drawn.find(c.words), std::string::npos) << drawn;
        EXPECT_EQ(drawn.find("NetHostConnectFailed"), std::string::npos) << drawn;
        EXPECT_EQ(drawn.find("NETHOSTCONNECTFAILED"), std::string::npos) << drawn;
        consoleCancelAll();
    }
    setLanguage(0);
}

// The service may push its connect line again while the first connect is
// still going on: the wait stays one wait, and the one "clearmenu" that
// Cancel and the lobby run takes it all down.
TEST_F(MatchWaitMenu, TwoConnectsLeaveOneWait) {
    const auto panels = [] {
        int count = 0;
        for (const CMenuItem* root : menuList()) count += root->Name == "MatchWaitPanel" ? 1 : 0;
        return count;
    };
    Connect();
    Connect();
    settle();
    EXPECT_EQ(panels(), 1);
    consoleExecute("clearmenu MM_Wait.txt");
    EXPECT_EQ(panels(), 0);
    EXPECT_EQ(findMenuItemByName("MatchWaitCancel"), nullptr) << "no copy left behind";
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    consoleCancelAll();
}

TEST_F(MatchWaitMenu, TheLobbyOrCancelTakesItDown) {
    const struct {
        const char* name;
        const char* line;
        bool        leaves;   // the match-making is left
    } cases[] = {
        {"the connection made: the game lobby", "menucmd showGameLobby", false},
        {"Cancel", "menucmd MM_WaitCancel", true},
        {"the game server not reached: its message", "menucmd net_hostConnectFailed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshMenus();
        console_.Clear();
        Connect();
        ASSERT_TRUE(isMenuLoaded("MM_Wait"));
        consoleExecute(c.line);
        settle();
        EXPECT_FALSE(isMenuLoaded("MM_Wait"));
        EXPECT_EQ(console_.RanLine("matching disconnect"), c.leaves);
        EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        consoleCancelAll();
    }
}

}  // namespace
