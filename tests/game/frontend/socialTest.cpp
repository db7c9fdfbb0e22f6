// The social panel: the recently met and ignore lists with their limits
// and their account settings symbols, the chat's ignore tests, the rows of
// the three lists, and what the panel's commands send.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/social.h"
#include "game/online/backendConnection.h"
#include "game/online/friends.h"
#include "game/online/party.h"
#include "tests/support/testPacks.h"

namespace {

// Runs the social lists and their console commands and reads the outcome back from three places:
// the symbol table, the queue of pending commands and the backend's discard log, which holds
// requests and chat lines in place of a server. The two scrolling tests go through the real menu
// scripts instead of calling the list code. Lists, symbols and queue are shared global state, so
// SetUp and TearDown both reset them. Symbols persist until overwritten or reset, so tests that
// loop over cases also reset what they compare inside the loop.
class Social : public testing::Test {
protected:
    void SetUp() override {
        symTableReset();
        floatSymResetForTest();
        consoleCancelAll();
        socialResetForTest();
        friendsResetForTest();
        partyResetForTest();
        backendResetForTest();
    }
    void TearDown() override {
        SetUp();
        clearMenuCmdScripts();
        unmountAllPacks();
    }

    // The panel's scroll bars as shipped: each drag runs its menu script
    // with the pointer's place along the bar in "_MouseRelY".
    static void LoadDragScripts() {
        // The ASSERT below leaves just this helper, not the test that called it, so callers wrap
        // the call in ASSERT_NO_FATAL_FAILURE to stop when the scripts did not load.
        test_packs::mountMembers({{kMenuCmdGameFile, test_packs::sourceText(kMenuCmdGameFile)}});
        ASSERT_TRUE(loadMenuCmdScripts(kMenuCmdGameFile));
    }
    static void Drag(const char* script, float position) {
        // The position has to be in place before the script runs, and the flush then carries out
        // what the script queued, so the row symbols are current when Drag returns.
        symSetFloat("_MouseRelY", position);
        runMenuCmdScript(script, 0);
        consoleFlushPending();
    }

    static std::string Sym(const std::string& name) {
        // The marker tells a symbol that does not exist from one set to an empty string, and keeps
        // a null pointer out of the std::string constructor.
        const char* value = symGetPtr(name.c_str());
        return value != nullptr ? value : "<missing>";
    }
    static std::vector<std::string> Ignored() {
        std::vector<std::string> names;
        for (const IgnoreEntry& e : socialIgnoreList()) names.push_back(e.name);
        return names;
    }
    static std::vector<std::string> QueuedTexts() {
        std::vector<std::string> lines;
        // Looks at the queue without flushing it, so a queued "backend save" is seen but not run;
        // entries that are no longer live are passed over.
        for (const CPendingCmd* p : consolePendingQueue())
            if (p->IsLive()) lines.emplace_back(p->text, p->length);
        return lines;
    }
};

std::string nameOf(int i) { return "p" + std::to_string(i); }

TEST_F(Social, RecentlyMetKeepsTheNewest32OnceEach) {
    for (int i = 0; i < 33; ++i) socialAddRecentlyMet(nameOf(i).c_str(), false);
    ASSERT_EQ(socialRecentlyMet().size(), 32u);
    EXPECT_EQ(socialRecentlyMet().front(), "p1") << "the 33rd drops the oldest";
    // The list now runs p1 to p32, so p5 sits at index 4 and must still be there after being met
    // again.
    socialAddRecentlyMet("p5", true);
    EXPECT_EQ(socialRecentlyMet().size(), 32u);
    EXPECT_EQ(socialRecentlyMet()[4], "p5") << "a known name is neither moved nor doubled";
    // "P5" is a new entry in a full list, so p1 is dropped and the stored text begins at p2.
    socialAddRecentlyMet("P5", true);
    EXPECT_EQ(socialRecentlyMet().back(), "P5") << "case counts";
    EXPECT_EQ(Sym("RecentlyMet").substr(0, 6), "p2.p3.") << "stored when asked";
    // Removal compares case too: "P5" stays, leaving 31 entries and not 30.
    socialRemoveRecentlyMet("p5");
    EXPECT_EQ(socialRecentlyMet().size(), 31u);
}

TEST_F(Social, TheIgnoreListKeepsTheNewest256) {
    for (int i = 0; i < 257; ++i) socialIgnore(nameOf(i).c_str(), false);
    ASSERT_EQ(socialIgnoreList().size(), 256u);
    EXPECT_EQ(socialIgnoreList().front().name, "p1");
    EXPECT_EQ(socialIgnoreList().back().tag, ">p256<");
}

TEST_F(Social, IgnoredNamesSpreadOverEightSymbols) {
    for (int i = 1; i <= 12; ++i) socialIgnore(("n" + std::to_string(i)).c_str(), i == 12);
    const char* expected[] = {"n1.n9", "n2.n10", "n3.n11", "n4.n12", "n5", "n6", "n7", "n8"};
    // Names are dealt out in turn, entry i going to symbol i % 8: n9 is entry 8 and joins n1 in
    // symbol 0. Reading back goes symbol by symbol, hence the order n1, n9, n2, n10 further down.
    for (int s = 0; s < 8; ++s) EXPECT_EQ(Sym("IgnoreList" + std::to_string(s)), expected[s]) << s;

    // Read back: the lists come from the symbols, and what they held before
    // goes (an account that signed out); a stored name with a '.' comes
    // back split.
    socialResetForTest();
    // The doubled '.' holds an empty piece, which must not become a nameless entry.
    symSet("RecentlyMet", "Ann.Bo..Cy");
    socialAddRecentlyMet("Stale", false);
    socialIgnore("Gone", false);
    socialRefreshLists();
    EXPECT_EQ(socialRecentlyMet(), (std::vector<std::string>{"Ann", "Bo", "Cy"}));
    EXPECT_EQ(Ignored(), (std::vector<std::string>{"n1", "n9", "n2", "n10", "n3", "n11", "n4", "n12", "n5", "n6",
                                                   "n7", "n8"}));
    symSet("RecentlyMet", "Dee.Ann");
    // Unlike the refresh above, this merges: Ann is known and keeps her place, and Dee goes to the
    // end, which makes her the newest.
    socialLoadStoredLists();
    EXPECT_EQ(socialRecentlyMet(), (std::vector<std::string>{"Ann", "Bo", "Cy", "Dee"}))
        << "the account settings add to the list";
    EXPECT_EQ(Sym("RM_Name0"), "Dee") << "the newest row first";
}

TEST_F(Social, UnignoringIgnoresCaseIgnoringDoesNot) {
    socialIgnore("Bob", false);
    socialIgnore("bob", false);
    EXPECT_EQ(Ignored(), (std::vector<std::string>{"Bob", "bob"}));
    socialUnignore("BOB");
    EXPECT_TRUE(Ignored().empty());
}

TEST_F(Social, TheSenderIsTheTextAfterTheFirstBlank) {
    socialIgnore("Griefer", false);
    const struct {
        const char* text;
        bool        ignored;
    } cases[] = {
        {"Griefer", true},          {"12:01 griefer", true},   {"12:01 Gri?fer", true},
        {"[Red] Ann Griefer", false}, {"Grief", false},        {"", false},
    };
    // The stored name matches without regard to case, and a '?' in the text passes for the 'e'.
    // After the first blank of "[Red] Ann Griefer" comes "Ann Griefer", which is not the ignored
    // name, and a mere beginning such as "Grief" does not match either.
    for (const auto& c : cases) EXPECT_EQ(socialIsIgnored(c.text), c.ignored) << c.text;
}

TEST_F(Social, TheFriendsRowsScrollInStepsOfThree) {
    ASSERT_NO_FATAL_FAILURE(LoadDragScripts());
    const struct {
        const char* name;
        int         friends;
        float       position;
        const char* hideBar;
        const char* firstName;   // "FR_Name0"
        const char* lastHidden;  // "FR_Hidden32"
    } cases[] = {
        {"33 fit", 33, 1.0f, "1", "f00", "0"},
        {"35 at the top", 35, 0.0f, "0", "f00", "0"},
        {"35 at position 1", 35, 1.0f, "0", "f03", "1"},
        {"none", 0, 0.0f, "1", "<missing>", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        symTableReset();
        friendsResetForTest();
        consoleExecute("friends max 40");
        for (int i = 0; i < c.friends; ++i) {
            char name[16];
            // Two digits keep name order and number order the same, so f03 is the fourth friend
            // however the rows are sorted.
            std::snprintf(name, sizeof name, "f%02d", i);
            setFriendState("online", name);
        }
        // With 35 friends in 33 rows, two do not fit, and the scroll rounds up to a whole step of
        // three. The rows then start at f03, the remaining 32 names fill rows 0 to 31, and row 32
        // is hidden.
        Drag("SocialDragFriends", c.position);
        EXPECT_EQ(Sym("HideFriendsScrollBar"), c.hideBar);
        EXPECT_EQ(Sym("FR_Name0"), c.firstName);
        EXPECT_EQ(Sym("FR_Hidden32"), c.lastHidden);
        EXPECT_EQ(Sym("FR_TotalCount"), " <W>" + std::to_string(c.friends) + " / 40</>");
    }
    EXPECT_EQ(Sym("FR_State0"), "<missing>") << "a hidden row sets only its hidden symbol";
}

TEST_F(Social, RecentlyMetRowsShowTheNewestFirstAndIgnoredRowsInOrder) {
    for (int i = 0; i < 7; ++i) {
        socialAddRecentlyMet(nameOf(i).c_str(), false);
        socialIgnore(nameOf(i).c_str(), false);
    }
    ASSERT_NO_FATAL_FAILURE(LoadDragScripts());
    // Seven names in five rows leave an offset of 2, with no rounding to three here. Newest first,
    // that skips p6 and p5; in list order it skips p0 and p1.
    Drag("SocialDragMet", 1.0f);
    Drag("SocialDragIgnored", 1.0f);
    EXPECT_EQ(Sym("HideRecentlyMetScrollBar"), "0");
    EXPECT_EQ(Sym("RM_Name0"), "p4");
    EXPECT_EQ(Sym("RM_Name4"), "p0");
    EXPECT_EQ(Sym("IG_Name0"), "p2");
    EXPECT_EQ(Sym("IG_Name4"), "p6");
    EXPECT_TRUE(symIsOneToken("IG_Name0"));
}

TEST_F(Social, PanelCommandsSendTheNameWithoutALine) {
    const std::string odd = "Al 'the' $X";
    // If the "$X" in the name were expanded on its way through the console, this value would turn
    // up in the request or the chat line.
    symSet("X", "Pwned");
    socialAddRecentlyMet("Ann", false);
    socialAddRecentlyMet(odd.c_str(), false);
    setFriendState("online", odd.c_str());
    consoleExecute("social scrollUpdate");

    // Row 0 is the newest player, the odd name. Inviting posts the request with the name
    // percent-encoded, takes the player off the met list, stores the shortened list and queues a
    // save.
    consoleExecute("social inviteRecentlyMet 0");
    ASSERT_EQ(backendDiscardLog().requests.size(), 1u);
    EXPECT_EQ(backendDiscardLog().requests[0].endpoint, "friends/add");
    EXPECT_EQ(backendDiscardLog().requests[0].body, "user=Al%20%27the%27%20%24X");
    EXPECT_EQ(socialRecentlyMet(), std::vector<std::string>{"Ann"});
    EXPECT_EQ(Sym("RecentlyMet"), "Ann");
    EXPECT_EQ(QueuedTexts().back(), "backend save");

    consoleExecute("social inviteFriend 0");
    ASSERT_EQ(backendDiscardLog().chat.size(), 1u);
    EXPECT_EQ(backendDiscardLog().chat[0], (std::pair<std::string, std::string>{"party", "/invite " + odd}));
}

TEST_F(Social, RowNumbersReadTheRowsSymbolsEvenWhenHidden) {
    socialAddRecentlyMet("Ann", false);
    socialAddRecentlyMet("Bo", false);
    symSet("RM_Name3", "Old");   // left from a longer list
    const struct {
        const char* line;
        const char* posted;   // the form of "friends/add"; null: nothing
    } cases[] = {
        {"social inviteRecentlyMet 3", "user=Old"},
        {"social inviteRecentlyMet 4", nullptr},
        {"social inviteRecentlyMet 5", "user=5"},
        {"social inviteRecentlyMet Bo", "user=Bo"},
        {"social inviteRecentlyMet Bo extra", nullptr},
    };
    // Numbers 0 to 4 are rows and read "RM_Name" symbols: row 3 gives the leftover "Old", row 4
    // has no symbol and sends nothing. 5 lies past the rows and is taken as a name, and a surplus
    // word voids the command.
    for (const auto& c : cases) {
        backendResetForTest();
        consoleExecute(c.line);
        if (c.posted != nullptr) {
            ASSERT_EQ(backendDiscardLog().requests.size(), 1u) << c.line;
            EXPECT_EQ(backendDiscardLog().requests[0].body, c.posted) << c.line;
        } else {
            EXPECT_TRUE(backendDiscardLog().requests.empty()) << c.line;
        }
    }
    EXPECT_EQ(socialRecentlyMet(), std::vector<std::string>{"Ann"});
}

TEST_F(Social, IgnoringFromThePanelStoresAndSaves) {
    consoleExecute("social ignorePlayer Bob");
    consoleExecute("social ignorePlayer bob");
    EXPECT_EQ(Sym("IgnoreList0"), "Bob");
    EXPECT_EQ(Sym("IgnoreList1"), "bob");
    EXPECT_EQ(Sym("IG_Name1"), "bob");
    consoleExecute("social unIgnorePlayer BOB");
    // One unignore removed both spellings, and the emptied symbol is overwritten with "" so that
    // the old name cannot be read back.
    EXPECT_EQ(Sym("IgnoreList0"), "");
    EXPECT_EQ(Sym("IG_Hidden0"), "1");
    EXPECT_EQ(QueuedTexts(), (std::vector<std::string>{"backend save", "backend save", "backend save"}));
    consoleExecute("social clear");
    consoleExecute("social ignoreRecentlyMet x");
    EXPECT_TRUE(socialRecentlyMet().empty());
}

}  // namespace
