// The social panel's menus load from the game's own data: every row, scroll
// bar and button the social command's symbols drive exists under its name,
// and each dialog has its two actions and Close; the pad's d-pad walks the
// panel past what it does not show.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/social.h"
#include "game/online/backendConnection.h"
#include "game/online/friends.h"
#include "game/online/party.h"
#include "tests/support/menuRecordFixtures.h"
#include "tests/support/testPacks.h"

namespace {

using menu_records::findLoaded;

const char* const kMenus[] = {"socialPanel", "DialogFriend", "DialogNotFriend", "DialogFriendRequest",
                              "DialogPartyRequest"};

class SocialPanelMenu : public testing::Test {
protected:
    void SetUp() override {
        menuRecordsResetForTest();   // records an earlier test read from the shipped pack
        clearConsoleReports();
        ASSERT_NO_FATAL_FAILURE(menu_records::loadShipped({"labels.txt", "socialPanel.txt", "socialDialogs.txt"},
                                                          {std::begin(kMenus), std::end(kMenus)}));
    }
    void TearDown() override {
        clearMenuList();
        mapMenuStateReset();
        unmountAllPacks();
        menuRecordsResetForTest();
        socialResetForTest();
        partyResetForTest();
        symTableReset();
        consoleCancelAll();
        gameUiResetForTest();
        padsResetForTest();
    }
};

TEST_F(SocialPanelMenu, ThePanelHoldsEveryRowOfTheThreeListsAndTheParty) {
    consoleExecute("loadmenu socialPanel");
    ASSERT_TRUE(isMenuLoaded("socialPanel"));
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    for (int i = 0; i < kFriendRows; ++i)
        EXPECT_NE(findLoaded("SocialFriend" + std::to_string(i)), nullptr) << i;
    for (int i = 0; i < kRecentlyMetRows; ++i) {
        EXPECT_NE(findLoaded("SocialMet" + std::to_string(i)), nullptr) << i;
        EXPECT_NE(findLoaded("SocialIgnored" + std::to_string(i)), nullptr) << i;
    }
    for (const char* name : {"SocialFriendsBar", "SocialMetBar", "SocialIgnoredBar", "SocialPartyRow", "SocialLeave",
                             "SocialClose"})
        EXPECT_NE(findLoaded(name), nullptr) << name;
    EXPECT_EQ(symGetPtr("HideFriendsScrollBar"), std::string("1")) << "opening publishes the lists";
}

TEST_F(SocialPanelMenu, EachDialogHasTwoActionsAndClose) {
    for (size_t m = 1; m < sizeof kMenus / sizeof kMenus[0]; ++m) {
        const char* menu = kMenus[m];
        consoleExecute((std::string("loadmenu ") + menu).c_str());
        ASSERT_TRUE(isMenuLoaded(menu)) << menu;
        for (const char* part : {"First", "Second", "Close"})
            EXPECT_NE(findLoaded(std::string(menu) + part), nullptr) << menu << part;
        consoleExecute((std::string("clearmenu ") + menu).c_str());
    }
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

// The friend dialog's invitation goes to the name it shows, even when the
// name is all digits and also a row of the friends list ("1" stands in row
// 0 ahead of "Ann" in row 1).
TEST_F(SocialPanelMenu, TheFriendDialogInvitesTheNameItShows) {
    backendResetForTest();
    setFriendState("online", "Ann");
    setFriendState("online", "1");
    consoleExecute("social scrollUpdate friends");
    ASSERT_EQ(symGetPtr("FR_Name1"), std::string("Ann"));
    showFriendDialog("1");
    consoleFlushPending();
    ASSERT_TRUE(isMenuLoaded("DialogFriend"));
    const CMenuItem* invite = findLoaded("DialogFriendFirst");
    ASSERT_NE(invite, nullptr);
    for (const std::string& line : invite->CommandPress) consoleExecute(line.c_str());
    ASSERT_EQ(backendDiscardLog().chat.size(), 1u);
    EXPECT_EQ(backendDiscardLog().chat[0], (std::pair<std::string, std::string>{"party", "/invite 1"}));
    friendsResetForTest();
    backendResetForTest();
}

// Leave shows only while the player is in a party: hidden from the game
// data's load on, before the backend has said anything of a party, shown
// once it names the members, hidden again when it says the player left.
TEST_F(SocialPanelMenu, LeaveShowsOnlyInAParty) {
    partyInitSyms();   // the game data's load
    consoleExecute("loadmenu socialPanel");
    consoleFlushPending();
    const CMenuItem* leave = findLoaded("SocialLeave");
    ASSERT_NE(leave, nullptr);
    EXPECT_TRUE(isItemHidden(leave)) << "no party line yet";
    consoleExecute("party members Ann Bo");
    EXPECT_FALSE(isItemHidden(leave)) << "in a party";
    consoleExecute("party left");
    EXPECT_TRUE(isItemHidden(leave)) << "left the party";
}

// Up from Close goes to the party's Leave, which is shown only while the
// player is in a party, and on up the first column of friends from its
// bottom; whatever is hidden on the way is passed over.
TEST_F(SocialPanelMenu, DPadUpFromClosePassesOverWhatIsHidden) {
    struct Case {
        const char* name;
        const char* inParty;
        int         friendsShown;   // rows of the first column shown, from the top
        const char* lands;
    };
    const Case cases[] = {
        {"in a party", "1", 0, "SocialLeave"},
        {"alone, no friends: Close keeps it", "0", 0, "SocialClose"},
        {"alone, three friends: the lowest shown", "0", 3, "SocialFriend2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        consoleExecute("loadmenu socialPanel");
        consoleFlushPending();
        symSet("_InParty_", c.inParty);
        for (int i = 0; i < c.friendsShown; ++i) symSet(("FR_Hidden" + std::to_string(i)).c_str(), "0");
        setInputUsingMouseKeyboard(false);
        gameUiUpdate(1.0f / 60.0f);   // the frame after the load takes no press
        ASSERT_STREQ(getFocusedMenuItem() != nullptr ? getFocusedMenuItem()->Name.c_str() : "", "SocialClose");

        setPadButtons(0, 1u << 5, 0);   // DPadUp went down
        gameUiUpdate(1.0f / 60.0f);
        const CMenuItem* focused = getFocusedMenuItem();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->Name, c.lands);
        setPadButtons(0, 0, 0);
        consoleExecute("clearmenu socialPanel");
        consoleFlushPending();
    }
}

}  // namespace

// A player met in a match: a click on the row offers friendship or
// ignoring; Ignore puts the player on the ignore list, which the panel
// shows and the account settings keep.
TEST_F(SocialPanelMenu, AMetPlayerIsIgnoredFromTheRowsDialog) {
    socialAddRecentlyMet("Bob", true);
    consoleExecute("loadmenu socialPanel");
    consoleFlushPending();
    const CMenuItem* met = findLoaded("SocialMet0");
    ASSERT_NE(met, nullptr);
    EXPECT_EQ(symGetPtr("RM_Name0"), std::string("Bob"));
    activateMenuItem(const_cast<CMenuItem*>(met));   // as a click does
    consoleFlushPending();
    ASSERT_TRUE(isMenuLoaded("DialogNotFriend"));
    EXPECT_EQ(symGetPtr("_FriendName_"), std::string("Bob"));
    const CMenuItem* ignore = findLoaded("DialogNotFriendSecond");
    ASSERT_NE(ignore, nullptr);
    activateMenuItem(const_cast<CMenuItem*>(ignore));
    consoleFlushPending();
    EXPECT_FALSE(isMenuLoaded("DialogNotFriend"));
    ASSERT_EQ(socialIgnoreList().size(), 1u);
    EXPECT_EQ(socialIgnoreList()[0].name, "Bob");
    EXPECT_EQ(symGetPtr("IG_Name0"), std::string("Bob"));
    EXPECT_EQ(symGetPtr("IgnoreList0"), std::string("Bob"));
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}
