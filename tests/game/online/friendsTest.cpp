// The friends list, presence reports and the party: what the backend's
// lines and answers do to the list and the symbols, what goes back to the
// backend, and which lines wait for the end of a match.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/social.h"
#include "game/online/backendConnection.h"
#include "game/online/friends.h"
#include "game/online/party.h"
#include "game/online/presence.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/testGameApp.h"
#include "tests/support/testPacks.h"

namespace {

using online_kit::CRecordingConsole;
using online_kit::SQueuedLine;

// Lets a test switch the match on and off. The deferral test depends on it: backend requests are
// put back in the queue while running is true and take effect once it is false.
class CMatchApp : public CTestGameApp {
public:
    bool running = false;
    bool IsMatchRunning() const override { return running; }
};

using Posts = std::vector<std::pair<std::string, std::string>>;   // (endpoint, form)

// Commands go in through the console, as the player or with the backend's origin, and the tests
// read the effects from three places: the discarded requests, the console's queue and the symbol
// table. All of these are global, so they are reset around each test.
class Friends : public testing::Test {
protected:
    void SetUp() override {
        symTableReset();
        consoleCancelAll();
        friendsResetForTest();
        partyResetForTest();
        socialResetForTest();
        backendResetForTest();
        clearMenuCmdScripts();
    }
    void TearDown() override {
        // Running the same resets again keeps symbols, queued lines and loaded scripts from
        // outliving the test; packs are unmounted separately because SetUp does not touch them.
        SetUp();
        unmountAllPacks();
    }

    // The requests in the order they were made, so a comparison with a whole list also proves that
    // nothing extra was sent.
    static Posts Posted() {
        Posts posts;
        for (const SDiscardedRequest& r : backendDiscardLog().requests) posts.emplace_back(r.endpoint, r.body);
        return posts;
    }
    // Only the text of each queued line; a test that cares about origin, delay or expansion reads
    // the recorded entries directly.
    static std::vector<std::string> QueuedTexts() {
        std::vector<std::string> lines;
        for (const SQueuedLine& q : CRecordingConsole::Queued()) lines.push_back(q.line);
        return lines;
    }
    // Walks the indices until getFriendAt refuses one, so the rows come in the list's own order
    // and comparisons check the sorting as well as the content.
    static std::vector<std::pair<std::string, int>> List() {
        std::vector<std::pair<std::string, int>> rows;
        std::string name;
        int state = 0;
        for (int i = 0; getFriendAt(i, name, state); ++i) rows.emplace_back(name, state);
        return rows;
    }
    // Tells a symbol that was never set from one set to an empty string, which some cases need to
    // keep apart.
    static std::string Sym(const char* name) {
        const char* value = symGetPtr(name);
        return value != nullptr ? value : "<missing>";
    }
    // Runs a line as if the backend had sent it. The result is false for a sub-command that this
    // origin may not use, which the last test relies on.
    static bool Backend(const char* line) { return consoleExecute(line, nullptr, ConsoleOrigin::backend); }

    CMatchApp app;
};

TEST_F(Friends, TheWireWordChoosesTheStateExactly) {
    const struct {
        const char* word;
        int         state;
        const char* label;
        int         code;
    } cases[] = {
        {"online", kPresenceOnline, "Online", 1},
        {"Online", kPresenceOffline, "Offline", 0},
        {"pending", kPresencePending, "Pending", 3},
        {"mplobby", kPresenceInLobby, "In lobby", 2},
        {"inmpgame", kPresenceInMultiplayer, "In multiplayer", 2},
        {"inspgame", kPresenceInSinglePlayer, "In singleplayer", 2},
        {"away", kPresenceOffline, "Offline", 0},
    };
    // The match is exact, and a word that is not known counts as offline: "Online" with a capital
    // gives the same state and code 0 as "away". The codes are coarser than the states, since
    // lobby, multiplayer and single player all share code 2.
    for (const auto& c : cases) {
        friendsResetForTest();
        Backend((std::string("friends updateState bob ") + c.word).c_str());
        EXPECT_EQ(List(), (std::vector<std::pair<std::string, int>>{{"bob", c.state}})) << c.word;
        EXPECT_STREQ(friendStateLabel("bob"), c.label) << c.word;
        EXPECT_EQ(friendStatusCode("bob"), c.code) << c.word;
    }
    // State 6 lies past offline, which is 5. It has no label, yet its status code is still 2, the
    // same as for someone in a game.
    EXPECT_STREQ(presenceLabel(6), "");
    EXPECT_EQ(presenceStatusCode(6), 2);
    EXPECT_EQ(QueuedTexts().back(), "social scrollUpdate friends") << "each change publishes the rows";
}

TEST_F(Friends, TheListIsSortedByStateThenByTheLowerCasedName) {
    setFriendState("online", "bob");
    setFriendState("online", "Alice");
    setFriendState("online", "alicea");
    setFriendState("online", "Al");
    setFriendState("pending", "zed");
    setFriendState("offline", "Aaron");
    // State outranks name: zed is pending (0) and comes first, Aaron is offline (5) and comes
    // last, although the names alone would order them the other way round. Within one state a
    // shorter name precedes the longer one it begins, so Al stands before Alice.
    EXPECT_EQ(List(), (std::vector<std::pair<std::string, int>>{
                          {"zed", 0}, {"Al", 1}, {"Alice", 1}, {"alicea", 1}, {"bob", 1}, {"Aaron", 5}}));
    // A new state moves the record: the old one goes first.
    setFriendState("pending", "bob");
    // bob leaves the online group and now sorts before zed among the pending. The count stays at 6
    // because the update replaced his record.
    EXPECT_EQ(List().front(), (std::pair<std::string, int>{"bob", 0}));
    EXPECT_EQ(friendsCount(), 6);
}

TEST_F(Friends, LookupsIgnoreCaseAndTakeAQuestionMarkButUpdatesMatchExactly) {
    setFriendState("online", "Bob");
    const struct {
        const char* name;
        int         code;
    } cases[] = {
        {"Bob", 1}, {"BOB", 1}, {"b?b", 1}, {"???", 1}, {"Bo", -1}, {"Bobby", -1}, {"B?", -1}, {"", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(friendStatusCode(c.name), c.code) << c.name;
        EXPECT_EQ(isFriend(c.name), c.code != -1) << c.name;
    }
    EXPECT_FALSE(isFriend(nullptr));
    setFriendState("offline", "BOB");
    EXPECT_EQ(friendsCount(), 2) << "an update for the name in other letters is a second record";
    // The name has to stand as a word of its own: a comma may follow it, but further letters, as
    // in "bobby", make it a different word.
    EXPECT_TRUE(lineMentionsFriend("gg bob, well played"));
    EXPECT_FALSE(lineMentionsFriend("gg bobby"));
}

TEST_F(Friends, TheListAnswerRebuildsTheListAndCountsPendingRequests) {
    const struct {
        const char* name;
        const char* body;
        // The expected rows after the answer. In the first case the bare 7 is skipped, while the
        // entry without a Username still becomes a record with an empty name, offline (5). In the
        // second, al and bo are pending three times in all, but bo ends online, so the pending
        // count is 1.
        std::vector<std::pair<std::string, int>> list;
        const char* pending;
        bool        published;
    } cases[] = {
        {"two friends",
         R"({"Friends":[{"Username":"bob","State":"online"},{"Username":"al","State":"pending"},7,{"State":"offline"}]})",
         {{"al", 0}, {"bob", 1}, {"", 5}}, "1", true},
        {"a repeated name counts once, in its last state",
         R"({"Friends":[{"Username":"al","State":"pending"},{"Username":"bo","State":"pending"},)"
         R"({"Username":"al","State":"pending"},{"Username":"bo","State":"online"}]})",
         {{"al", 0}, {"bo", 1}}, "1", true},
        {"no array", R"({"Friends":{"Username":"bob"}})", {}, "0", false},
        {"other key case", R"({"friends":[{"Username":"bob","State":"online"}]})", {}, "0", false},
        {"not JSON", "Friends", {}, "0", false},
        {"empty", "", {}, "0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        consoleCancelAll();
        // A stale friend and a wrong pending count are planted first, so an empty list and a "0"
        // at the end show real clearing and not just untouched defaults.
        setFriendState("online", "stale");
        symSet("FriendsPending", "9");
        consoleExecute("friends flushState");
        EXPECT_EQ(friendsCount(), 0) << "asking empties the list";
        ASSERT_FALSE(Posted().empty());
        EXPECT_EQ(Posted().back(), (std::pair<std::string, std::string>{"friends/list", ""}));
        // Drops what the request itself queued, so that the count below covers only the refresh
        // caused by the answer.
        consoleCancelAll();
        onFriendsListAnswer(c.body, static_cast<int>(std::strlen(c.body)), nullptr);
        EXPECT_EQ(List(), c.list);
        EXPECT_EQ(Sym("FriendsPending"), c.pending);
        const std::vector<std::string> queued = QueuedTexts();
        EXPECT_EQ(queued.size(), c.published ? 1u : 0u) << "one refresh for the whole answer";
    }
}

// An answer places its names as the updates of its entries would, one
// after the other: a repeated name in the state and place of its last
// entry, each before the records that compare equal and were there before,
// and the records of other names (an update that came meanwhile) kept.
TEST_F(Friends, AListAnswerPlacesItsNamesAsUpdatesWould) {
    consoleExecute("friends flushState");
    // These two updates arrive between the request and its answer. Zed is not named in the answer
    // and must survive it; bob is named and takes the answer's state.
    setFriendState("online", "bob");
    setFriendState("offline", "Zed");
    consoleCancelAll();
    const char* body = R"({"Friends":[{"Username":"Bob","State":"online"},{"Username":"bob","State":"pending"},)"
                       R"({"Username":"BOB","State":"online"},{"Username":"Bob","State":"online"}]})";
    onFriendsListAnswer(body, static_cast<int>(std::strlen(body)), nullptr);
    // Traced entry by entry: Bob goes online, bob moves from online to pending, BOB goes online in
    // front of Bob, and the last entry takes Bob out and puts him back in front of BOB. Bob and
    // BOB compare equal once lower-cased, so only the order of arrival separates them.
    EXPECT_EQ(List(), (std::vector<std::pair<std::string, int>>{{"bob", 0}, {"Bob", 1}, {"BOB", 1}, {"Zed", 5}}));
    EXPECT_EQ(QueuedTexts(), std::vector<std::string>{"social scrollUpdate friends"});
}

TEST_F(Friends, TheCommandsPostTheNameUrlEncoded) {
    const struct {
        const char* line;
        Posts       posts;
    } cases[] = {
        {"friends add \"Al B&c=d\"", {{"friends/add", "user=Al%20B%26c%3Dd"}}},
        {"friends remove bob", {{"friends/remove", "user=bob"}}},
        {"friends accept bob", {{"friends/accept", "user=bob"}, {"friends/list", ""}}},
        {"FRIENDS IGNORE bob", {{"friends/ignore", "user=bob"}}},
        {"friends add", {}},
        {"friends unknown bob", {}},
        {"party accept \"Al B\"", {{"party/accept", "user=Al%20B"}}},
    };
    // Encoding keeps a name from breaking up the form: the space, "&" and "=" become %20, %26 and
    // %3D. Accepting a friend also asks for the list again, the command word ignores case, and a
    // missing name or unknown sub-command posts nothing.
    for (const auto& c : cases) {
        backendResetForTest();
        consoleExecute(c.line);
        EXPECT_EQ(Posted(), c.posts) << c.line;
    }
    consoleExecute("friends max 75");
    EXPECT_EQ(friendsLimit(), 75);
}

TEST_F(Friends, ARequestFromAnIgnoredUserIsAnsweredWithIgnoreAndShowsNothing) {
    socialIgnore("Pest", false);
    Backend("friends request pest");
    // The ignore list matches without regard to case, so "Pest" covers "pest", and the reply
    // carries the name as the request spelled it.
    EXPECT_EQ(Posted(), (Posts{{"friends/ignore", "user=pest"}}));
    EXPECT_TRUE(QueuedTexts().empty());
    EXPECT_EQ(Sym("_FriendName_"), "<missing>");
}

TEST_F(Friends, DuringAMatchARequestWaitsAndKeepsItsOriginAndItsOneExpansion) {
    symSet("P_Name", "Me");
    // The value looks like a symbol reference itself. One expansion of $Sender gives the text
    // "$P_Name"; a second would turn it into "Me", which is how the test would notice a line
    // expanded again on its way through the queue.
    symSet("Sender", "$P_Name");   // what the backend's own expansion gives
    const struct {
        const char* line;
        const char* deferred;
        const char* symbol;
        const char* script;
        Posts       posts;   // a request asks for the list once shown
    } cases[] = {
        {"friends request $Sender", "friends request $P_Name", "_FriendName_", "menucmd FriendRequest",
         {{"friends/list", ""}}},
        {"friends requestAccepted $Sender", "friends requestAccepted $P_Name", "_friendName",
         "menucmd FriendRequestAccepted", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        consoleCancelAll();
        backendResetForTest();
        app.running = true;
        // Deferring still counts as accepting the line, so the backend's command succeeds although
        // nothing is shown yet.
        ASSERT_TRUE(Backend(c.line));
        // Two rounds, because a line that is put back must be queued again with the same text,
        // origin, expanded mark and delay; losing one of them would show only on the second pass.
        for (int retry = 0; retry < 2; ++retry) {
            const std::vector<SQueuedLine> queued = CRecordingConsole::Queued();
            ASSERT_EQ(queued.size(), 1u);
            EXPECT_EQ(queued[0].line, c.deferred);
            EXPECT_EQ(queued[0].origin, ConsoleOrigin::backend);
            EXPECT_TRUE(queued[0].expanded);
            EXPECT_FLOAT_EQ(queued[0].delay, kFriendsDeferSeconds);
            consoleRunPending(2.0f);   // 2 s pass: due at the next run
            EXPECT_EQ(CRecordingConsole::Queued().size(), 1u);
            EXPECT_EQ(Sym(c.symbol), "<missing>");
            consoleRunPending(0.0f);   // runs; the match still runs: queued again
        }
        app.running = false;
        // The first call lets the delay pass and the second runs the line, as in the loop above;
        // with the match over it now takes effect.
        consoleRunPending(2.0f);
        consoleRunPending(0.0f);
        EXPECT_EQ(Sym(c.symbol), "$P_Name") << "the backend's name is not expanded a second time";
        EXPECT_TRUE(symIsOneToken(c.symbol));
        EXPECT_EQ(QueuedTexts().back(), c.script);
        EXPECT_EQ(Posted(), c.posts);
    }
}

TEST_F(Friends, PresenceReportsSendTheWireWord) {
    const struct {
        int         state;
        const char* form;   // null: nothing sent
    } cases[] = {
        {0, "state=pending"}, {1, "state=online"}, {3, "state=inmpgame"}, {5, "state=offline"},
        {6, nullptr},         {-1, nullptr},
    };
    // The states 6 and -1 have no wire word, so the report is dropped instead of being sent with
    // an empty or wrong state.
    for (const auto& c : cases) {
        backendResetForTest();
        sendPresenceState(c.state);
        if (c.form != nullptr)
            EXPECT_EQ(Posted(), (Posts{{"presence/state", c.form}})) << c.state;
        else
            EXPECT_TRUE(Posted().empty()) << c.state;
    }
}

TEST_F(Friends, ClickingAUserNameOpensTheDialogThatFits) {
    setFriendState("inmpgame", "Bob");
    // A script named after the clicked user, here _UsernameClick_ followed by Dev, takes the place
    // of the dialog. It is mounted from memory and must be loaded before the clicks.
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(
        {{"data/gameScripts/click.txt", "Script _UsernameClick_Dev {\n\tcmd \"sym set DevClicked 1\"\n}\n"}}));
    ASSERT_TRUE(loadMenuCmdScripts("data/gameScripts/click.txt"));
    const struct {
        const char* name;
        const char* queued;   // null: nothing
        const char* state;
        const char* code;
    } cases[] = {
        {"bob", "loadmenu DialogFriend /fadein 0.15", "In multiplayer", "2"},
        {"Stranger", "loadmenu DialogNotFriend /fadein 0.15", "<missing>", "<missing>"},
        {"Dev", nullptr, "<missing>", "<missing>"},
    };
    for (const auto& c : cases) {
        consoleCancelAll();
        symSet("_FriendName_", "");
        // Set to the same text that Sym returns for an unset symbol, so the table can say "not
        // written". Only the friend dialog fills in the state and the code; the dialog for
        // strangers leaves both alone.
        symSet("_FriendState_", "<missing>");
        symSet("_FriendStatusCode_", "<missing>");
        showFriendDialog(c.name);
        const std::vector<std::string> queued = QueuedTexts();
        EXPECT_EQ(queued, c.queued != nullptr ? std::vector<std::string>{c.queued} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(Sym("_FriendState_"), c.state) << c.name;
        EXPECT_EQ(Sym("_FriendStatusCode_"), c.code) << c.name;
    }
    EXPECT_EQ(Sym("DevClicked"), "1") << "a name's own click script runs instead";
    EXPECT_EQ(Sym("_FriendFromParty_"), "0");
}

// ---------------------------------------------------------------------------
// The party

TEST_F(Friends, MembersPublishFourRowsAndTheWholeSize) {
    symSet("P_Name", "me");
    setFriendState("online", "Bob");
    // The own name is "me" and the member is "Me", so the own row is found without regard to case,
    // and so is the friend Bob. Five members fill only four rows, while the size symbol still says
    // 5.
    Backend("party members Me bob carl dee eve");
    EXPECT_TRUE(partyJoined());
    EXPECT_EQ(Sym("_PartySize_"), "5");
    EXPECT_EQ(Sym("_InParty_"), "1");
    const struct {
        int         row;
        const char* hidden;
        const char* name;
        const char* isFriend;
        const char* code;
        const char* state;
        const char* me;
        const char* colour;
    } rows[] = {
        {0, "0", "Me", "0", "-1", "", "1", "2"},
        {1, "0", "bob", "1", "1", "Online", "0", "1"},
        {2, "0", "carl", "0", "-1", "", "0", "0"},
        {3, "0", "dee", "0", "-1", "", "0", "0"},
    };
    // The colour code is 2 for the own row, 1 for a friend and 0 for anyone else. Members who are
    // not friends, the player included, get code -1 and an empty state.
    for (const auto& r : rows) {
        const std::string n = std::to_string(r.row);
        EXPECT_EQ(Sym(("PartyHidden" + n).c_str()), r.hidden) << r.row;
        EXPECT_EQ(Sym(("PartyName" + n).c_str()), r.name) << r.row;
        EXPECT_EQ(Sym(("PartyFriend" + n).c_str()), r.isFriend) << r.row;
        EXPECT_EQ(Sym(("PartyStatusCode" + n).c_str()), r.code) << r.row;
        EXPECT_EQ(Sym(("PartyState" + n).c_str()), r.state) << r.row;
        EXPECT_EQ(Sym(("PartyMe" + n).c_str()), r.me) << r.row;
        EXPECT_EQ(Sym(("PartyColorCode" + n).c_str()), r.colour) << r.row;
    }
    EXPECT_EQ(Sym("PartyName4"), "<missing>");
    EXPECT_TRUE(symIsOneToken("PartyName1")) << "a name from the backend stays one token";

    // A smaller party must clear the rows it no longer fills; otherwise bob's name and status
    // would remain in row 1.
    Backend("party members carl");
    EXPECT_EQ(Sym("PartyHidden1"), "1");
    EXPECT_EQ(Sym("PartyName1"), "");
    EXPECT_EQ(Sym("PartyStatusCode1"), "-1");
}

TEST_F(Friends, TheLeaderTestsCompareTheOwnNameTwoWays) {
    const struct {
        const char* own;   // null: no "P_Name"
        const char* line;
        const char* leader;
        const char* notLeader;
    } cases[] = {
        {"Alice", "party members Alice bob", "1", "0"},
        {"alice", "party members Alice bob", "1", "1"},
        {"bob", "party members Alice bob", "0", "1"},
        {nullptr, "party members Alice bob", "0", "0"},
        {"Alice", "party members", "0", "0"},
    };
    // The first member is the leader. The leader test ignores case but the not-leader test
    // compares exactly, so "alice" in a party led by "Alice" gets 1 for both. Without an own name,
    // or without members, both are 0.
    for (const auto& c : cases) {
        symTableReset();
        if (c.own != nullptr) symSet("P_Name", c.own);
        Backend(c.line);
        EXPECT_EQ(Sym("_PartyLeader_"), c.leader) << c.line << " as " << (c.own ? c.own : "nobody");
        EXPECT_EQ(Sym("MatchmakingInPartyNotLeader"), c.notLeader) << c.line << " as " << (c.own ? c.own : "nobody");
    }
    EXPECT_TRUE(partyJoined()) << "members without names still make a party";
}

TEST_F(Friends, LeavingAndPromotingOnlySendPartyChat) {
    using Chat = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* before;   // null: nothing
        const char* line;
        Chat        sent;
    } cases[] = {
        {"party members a b", "party leaveIfInParty", {{"party", "/leave"}}},
        {"party left", "party leaveIfInParty", {}},
        {"party left", "party leave", {{"party", "/leave"}}},
        {nullptr, "party promote \"Al B\"", {{"party", "/promote Al B"}}},
        {nullptr, "party focusChat", {}},
    };
    // The backend line sets the membership first and the log is cleared after it, so only the
    // command's own chat is compared. leaveIfInParty is silent once the party was left, whereas
    // plain leave sends "/leave" even then.
    for (const auto& c : cases) {
        if (c.before != nullptr) Backend(c.before);
        backendResetForTest();
        consoleExecute(c.line);
        EXPECT_EQ(backendDiscardLog().chat, c.sent) << c.line;
    }
    // focusChat sends no chat; its effect is this queued menu command.
    EXPECT_EQ(QueuedTexts().back(), "menucmd ChatFocusParty");
    EXPECT_FALSE(partyJoined());
    EXPECT_EQ(Sym("_InParty_"), "0");
}

TEST_F(Friends, AnInvitationFromAnIgnoredUserShowsNoDialog) {
    socialIgnore("Pest", false);
    const struct {
        const char* line;
        const char* queued;   // null: nothing
    } cases[] = {
        {"party request PEST", nullptr},
        {"party request Pal", "menucmd PartyRequest"},
    };
    // The ignored name is matched without regard to case, so PEST is stopped by the entry for Pest
    // and queues nothing, while Pal's invitation opens the dialog.
    for (const auto& c : cases) {
        consoleCancelAll();
        Backend(c.line);
        EXPECT_EQ(QueuedTexts(), c.queued != nullptr ? std::vector<std::string>{c.queued} : std::vector<std::string>{})
            << c.line;
    }
    EXPECT_EQ(Sym("_friendName"), "Pal");
}

TEST_F(Friends, TheBackendRunsOnlyItsOwnSubCommands) {
    // These sub-commands act for the player, so with the backend's origin they are refused: the
    // call returns false and no request, chat line or ignore entry results. Most of them work in
    // the tests above when run from the player's console.
    for (const char* line : {"friends add x", "friends ignore x", "party leave", "party promote x", "social ignorePlayer x"}) {
        backendResetForTest();
        EXPECT_FALSE(Backend(line)) << line;
        EXPECT_TRUE(Posted().empty()) << line;
        EXPECT_TRUE(backendDiscardLog().chat.empty()) << line;
    }
    EXPECT_TRUE(socialIgnoreList().empty());
}

}  // namespace
