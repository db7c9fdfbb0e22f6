// The mock backend's account table, asked directly (the handlers' work
// without the wire): log-ins by password, by browser ticket and through a
// session, scripted errors with their sessions, sessions used once, and
// the form reader; the logged-in account's data endpoints; the rooms:
// the room table as the list answer, the lines that send a client into a
// room on the relay and what its game server hears of the room; and the
// end-of-match side: the report answered with rewards and experience,
// quests completed by the report or a promotion and redeemed once; the
// store: a purchase taken only at the catalogue's price in one currency
// (diamonds after the item's sale, as the client's unlock dialog takes it
// off), a boost sold with the expiry its days give.
#include "tools/mockBackend/mockAccountData.h"
#include "tools/mockBackend/mockAccounts.h"
#include "tools/mockBackend/mockMatchEnd.h"
#include "tools/mockBackend/mockRooms.h"
#include "tools/mockBackend/mockStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace {

// One request of a table: a path and its form, and the answer's body.
struct SPathStep {
    const char* name;
    const char* path;
    std::string body;
    std::string answer;
};

SMockRequest post(const std::string& path, const std::string& body) {
    SMockRequest r;
    r.path = path;
    r.request.method = "POST";
    r.request.target = path;
    r.request.body = body;
    return r;
}

TEST(MockAccounts, AnswersFollowTheTableAndTheScript) {
    CMockAccounts accounts;
    accounts.AddAccount({"a@x.com", "p w&1", "browser-1", "tok-a"});
    accounts.AddAccount({"", "", "", "tok-b"});   // a token only (the program's "--token")
    SMockLoginError terms;
    terms.error = "terms";
    terms.newAccount = true;
    SMockLoginError suspended;
    suspended.error = "suspended";
    suspended.suspendMins = 90;
    suspended.withSession = false;

    struct Step {
        const char*      name;
        const char*      path;
        std::string      body;
        const SMockLoginError* fail;   // queued before the request
        std::string      answer;
    };
    const Step steps[] = {
        {"password", "/loginPassword", "email=a%40x.com&pass=p%20w%261", nullptr, "{\"token\":\"tok-a\"}"},
        {"wrong password", "/loginPassword", "email=a%40x.com&pass=pw", nullptr, "{\"error\":\"badlogin\"}"},
        {"an account without e-mail is not matched by an empty one", "/loginPassword", "email=&pass=", nullptr,
         "{\"error\":\"badlogin\"}"},
        {"browser ticket", "/loginAuthTicket", "auth=browser-1", nullptr, "{\"token\":\"tok-a\"}"},
        {"unknown ticket", "/loginAuthTicket", "auth=other", nullptr, "{\"error\":\"badlogin\"}"},
        {"a scripted error gets a session", "/loginPassword", "email=a%40x.com&pass=p%20w%261", &terms,
         "{\"error\":\"terms\",\"session\":\"sess-1\",\"newaccount\":true}"},
        {"the follow-up with the session", "/username", "terms=1&username=pilot7&session=sess-1", nullptr,
         "{\"token\":\"tok-a\"}"},
        {"a session is used once", "/agree", "session=sess-1", nullptr, "{\"error\":\"expired\"}"},
        {"suspension minutes, no session", "/loginPassword", "email=a%40x.com&pass=x", &suspended,
         "{\"error\":\"suspended\",\"suspendmins\":90}"},
        {"sign-out", "/signout", "", nullptr, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.fail != nullptr) accounts.FailNext(*s.fail);
        EXPECT_EQ(accounts.Answer(post(s.path, s.body)).body, s.answer);
    }
    EXPECT_EQ(accounts.Signouts(), 1);
    EXPECT_EQ(accounts.LastFormValue("/loginPassword", "email"), "a@x.com");
}

TEST(MockAccounts, FormValuesAreDecoded) {
    const struct {
        const char* body;
        const char* key;
        const char* value;
        bool        has;
    } cases[] = {
        {"a=1&b=2", "b", "2", true},
        {"a=%41%2b+c", "a", "A+ c", true},
        {"a=%4", "a", "%4", true},
        {"ab=1", "a", "", false},
        {"a", "a", "", true},
        {"", "a", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(mockFormValue(c.body, c.key), c.value);
        EXPECT_EQ(mockFormHas(c.body, c.key), c.has);
    }
}

// The account data in the order sessions ask for it: a saved loadout and
// settings come back with that account's next client information (another
// account keeps its own; one without any gets empty settings), a current
// digest gets nothing, the craft set-up goes back as it came.
TEST(MockAccountData, AnswersFollowTheSession) {
    SMockAccountDataOptions options;
    options.walletLines = {"sym set P_Kudos 5"};
    options.gameDataDigest = "d1";
    options.gameDataLines = {"sym set GD 1"};
    options.settings = "{\"A\":\"1\"}";
    options.names = {{"tok-a", "Ann"}};
    CMockAccountData data(options);
    const std::string setup = "{\"Color\":\"Red2\",\"Flair\":[\"F1\",\"\",\"\"]}";
    struct SStep {
        const char* name;
        const char* token;
        const char* path;
        std::string body;
        std::string answer;
    };
    const SStep steps[] = {
        {"client information: name, wallet, the stored settings, no loadout yet", "tok-a", "/store", "platform=x",
         "sym set P_Name Ann\nsym set P_Kudos 5\nbackend loadSettings {\"A\":\"1\"}\n"},
        {"current game data", "tok-a", "/gameData", "hash=d1", ""},
        {"stale game data", "tok-a", "/gameData", "hash=d0", "sym set GD 1\n"},
        {"no auto-exec lines", "tok-a", "/autoExecSrv", "", ""},
        {"wallet", "tok-a", "/getWallet", "inventory=1", "sym set P_Kudos 5\n"},
        {"prices without a store: the client's are current", "tok-a", "/prices", "hash=00", ""},
        {"a loadout saved over two lines", "tok-a", "/saveloadout", "{\"Active\": 0,\n\"Loadouts\": []}", ""},
        {"settings saved", "tok-a", "/saveSettings", "{\"B\":\"2\"}", ""},
        {"the next log-in gets both back, one line each", "tok-a", "/store", "platform=x",
         "sym set P_Name Ann\nsym set P_Kudos 5\nbackend loadNewLoadouts {\"Active\": 0, \"Loadouts\": []}\nbackend loadSettings "
         "{\"B\":\"2\"}\n"},
        {"another account still has the first settings", "tok-b", "/store", "platform=x",
         "sym set P_Kudos 5\nbackend loadSettings {\"A\":\"1\"}\n"},
        {"its own save", "tok-b", "/saveSettings", "{\"C\":\"3\"}", ""},
        {"comes back to it alone", "tok-b", "/store", "platform=x",
         "sym set P_Kudos 5\nbackend loadSettings {\"C\":\"3\"}\n"},
        {"the presence on the way into a match", "tok-a", "/presence/state", "state=ingame", ""},
        {"the craft set-up goes back to be handed to the game server", "tok-a", "/configureArmy", setup, setup},
        {"map statistics", "tok-a", "/stats", "map:play:4e1ff11d:start", ""},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        SMockRequest request = post(s.path, s.body);
        request.token = s.token;
        const SMockAnswer answer = data.Answer(request);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, s.answer);
    }
    EXPECT_EQ(data.Requests("/store"), 4);
    EXPECT_EQ(data.StoredSettings("tok-a"), "{\"B\":\"2\"}");
    EXPECT_EQ(data.StoredSettings("tok-b"), "{\"C\":\"3\"}");

    // An account without settings gets them empty: the client saves its
    // settings only once they came.
    CMockAccountData fresh;
    EXPECT_EQ(fresh.Answer(post("/store", "platform=x")).body,
              "wallet currency 2500 40\nsym set P_VipDays 0\nbackend loadSettings {}\n");
}

TEST(MockRooms, TheTableIsTheListAnswer) {
    CMockRooms rooms;
    EXPECT_EQ(rooms.Answer(post("/listgames", "")).body, "[]");
    SMockRoom odd;
    odd.name = "A \"q\" \\";
    odd.id = 7;
    odd.players = "x y";
    odd.maxPlayers = 2;
    odd.isPrivate = true;
    SMockRoom other;
    other.name = "B";
    other.id = 8;
    other.version = 67568;
    other.location = "uk";
    other.mode = 3;
    other.elo = 1700;
    rooms.SetRooms({odd, other});
    EXPECT_EQ(rooms.Answer(post("/listgames", "")).body,
              "[{\"Name\":\"A \\\"q\\\" \\\\\",\"Id\":7,\"Ver\":67564,\"Location\":\"usca\",\"Players\":\"x y\","
              "\"MaxPlayers\":2,\"Map\":\"arena\",\"Mode\":0,\"Elo\":0,\"Private\":true},"
              "{\"Name\":\"B\",\"Id\":8,\"Ver\":67568,\"Location\":\"uk\",\"Players\":\"\",\"MaxPlayers\":6,"
              "\"Map\":\"arena\",\"Mode\":3,\"Elo\":1700,\"Private\":false}]");
}

TEST(MockRooms, CreatingAndJoiningSendTheClientToTheRelay) {
    CMockRooms rooms;
    rooms.SetRelay(4567, "77");
    const SPathStep steps[] = {
        {"a new room", "/creategame", "mode=0&maxplayers=2&reqName=a%26b%20%22c%22",
         "net joined \"a&b c\" 1001\nnet connect 127.0.0.1 4567 77\n"},
        {"the next one", "/creategame", "reqName=d", "net joined \"d\" 1002\nnet connect 127.0.0.1 4567 77\n"},
        {"joining a room", "/joingame", "name=Den&id=42&pin=0", "net joined \"Den\" 42\nnet connect 127.0.0.1 4567 77\n"},
        {"an id that is no number joins nothing", "/joingame", "name=Den&id=4%202", ""},
        {"another path", "/rooms", "", "not found\n"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(rooms.Answer(post(s.path, s.body)).body, s.answer);
    }
    EXPECT_EQ(rooms.JoinedNames(), std::vector<std::string>{"Den"});
}

// A room a client creates is in the list from then on, beside the rooms
// the test set up, as its host asked for it: so the host, and anyone else,
// sees it in the room browser.
TEST(MockRooms, ACreatedRoomIsListed) {
    CMockRooms rooms;
    rooms.SetRelay(4567, "77");
    SMockRoom listed;
    listed.name = "Harbour";
    listed.id = 42;
    rooms.SetRooms({listed});
    rooms.Answer(post("/creategame", "mode=1&maxplayers=4&map=Arena&location=uk&reqName=New%20one&pin=0"));
    rooms.Answer(post("/creategame", "mode=0&maxplayers=2&map=arena&location=usca&reqName=Locked&pin=1234"));
    EXPECT_EQ(rooms.Answer(post("/listgames", "")).body,
              "[{\"Name\":\"Harbour\",\"Id\":42,\"Ver\":67564,\"Location\":\"usca\",\"Players\":\"\",\"MaxPlayers\":6,"
              "\"Map\":\"arena\",\"Mode\":0,\"Elo\":0,\"Private\":false},"
              "{\"Name\":\"New one\",\"Id\":1001,\"Ver\":67564,\"Location\":\"uk\",\"Players\":\"\",\"MaxPlayers\":4,"
              "\"Map\":\"Arena\",\"Mode\":1,\"Elo\":0,\"Private\":false},"
              "{\"Name\":\"Locked\",\"Id\":1002,\"Ver\":67564,\"Location\":\"usca\",\"Players\":\"\",\"MaxPlayers\":2,"
              "\"Map\":\"arena\",\"Mode\":0,\"Elo\":0,\"Private\":true}]");
    // A created room is joined as a listed one: its game server hears of it.
    std::vector<SMockRoom> heard;
    rooms.SetRoomSink([&heard](const SMockRoom& room) { heard.push_back(room); });
    rooms.Answer(post("/joingame", "name=New%20one&id=1001&pin=0"));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].maxPlayers, 4);
}

// The game server hears of the room a client is sent to before the
// answer goes out: a created room as its host asked for it (a size out of
// range or not a number leaves the default), a listed room as listed; a
// join of a room the table does not hold, and the list, tell it nothing.
TEST(MockRooms, TheGameServerHearsOfTheRoomAClientIsSentTo) {
    CMockRooms rooms;
    rooms.SetRelay(4567, "77");
    SMockRoom listed;
    listed.name = "Harbour";
    listed.id = 42;
    listed.maxPlayers = 4;
    listed.mode = 2;
    rooms.SetRooms({listed});
    std::vector<SMockRoom> heard;
    rooms.SetRoomSink([&heard](const SMockRoom& room) { heard.push_back(room); });
    const struct {
        const char* name;
        const char* path;
        const char* body;
        bool        heard;
        int64_t     id;
        int         maxPlayers;
        int         mode;
    } cases[] = {
        {"a new room", "/creategame", "mode=1&maxplayers=2&map=Arena&location=uk&reqName=r", true, 1001, 2, 1},
        {"eight players", "/creategame", "mode=0&maxplayers=8&reqName=r", true, 1002, 8, 0},
        {"no players", "/creategame", "mode=0&maxplayers=0&reqName=r", true, 1003, 6, 0},
        {"nine players", "/creategame", "mode=0&maxplayers=9&reqName=r", true, 1004, 6, 0},
        {"a size that is no number", "/creategame", "mode=x&maxplayers=-2&reqName=r", true, 1005, 6, 0},
        {"a listed room", "/joingame", "name=Harbour&id=42&pin=0", true, 42, 4, 2},
        {"a room not listed", "/joingame", "name=Den&id=43&pin=0", false, 0, 0, 0},
        {"the list", "/listgames", "", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        rooms.Answer(post(c.path, c.body));
        ASSERT_EQ(heard.size(), c.heard ? 1u : 0u);
        if (!c.heard) continue;
        EXPECT_EQ(heard[0].id, c.id);
        EXPECT_EQ(heard[0].maxPlayers, c.maxPlayers);
        EXPECT_EQ(heard[0].mode, c.mode);
    }
}

// Each account of a room gets the ticket named for the token its
// connection was accepted with; an account without one, and the one-shot
// side (no token), get the relay's.
TEST(MockRooms, EachAccountGetsItsOwnTicket) {
    CMockRooms rooms;
    rooms.SetRelay(4567, "77");
    rooms.SetAccountTicket("tok-a", "7001");
    rooms.SetAccountTicket("tok-b", "7002");
    const struct {
        const char* name;
        const char* path;
        const char* token;
        std::string answer;
    } cases[] = {
        {"the creator", "/creategame", "tok-a", "net joined \"r\" 1001\nnet connect 127.0.0.1 4567 7001\n"},
        {"the joiner", "/joingame", "tok-b", "net joined \"r\" 1001\nnet connect 127.0.0.1 4567 7002\n"},
        {"an account without a ticket", "/joingame", "tok-c", "net joined \"r\" 1001\nnet connect 127.0.0.1 4567 77\n"},
        {"no token", "/joingame", "", "net joined \"r\" 1001\nnet connect 127.0.0.1 4567 77\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SMockRequest request = post(c.path, std::string(c.path) == "/creategame" ? "reqName=r" : "name=r&id=1001");
        request.token = c.token;
        EXPECT_EQ(rooms.Answer(request).body, c.answer);
    }
}

TEST(MockMatchEnd, AReportIsAnsweredWithRewardsAndExperience) {
    struct Case {
        const char* name;
        std::string body;
        int         status;
        std::string answer;
    };
    const Case cases[] = {
        {"a won match with a quest",
         "{\"GameSeconds\":300,\"WasWin\":true,\"Mode\":\"Free-For-All\",\"Map\":\"Arena\",\"Quests\":[\"DoWin\"],"
         "\"Quitters\":[\"Al\"]}",
         200,
         "wallet gameCompleted {\"basekudos\":170,\"pilotkudos\":0,\"boostkudos\":0,\"bonuskudos\":80,\"vipkudos\":0,"
         "\"basexp\":240,\"pilotxp\":0,\"boostxp\":0,\"bonusxp\":60,\"vipxp\":0}\n"
         "wallet experience 1300\nwallet questCompleted DoWin\n"},
        {"a lost match", "{\"GameSeconds\":30,\"WasWin\":false,\"Quests\":[]}", 200,
         "wallet gameCompleted {\"basekudos\":120,\"pilotkudos\":0,\"boostkudos\":0,\"bonuskudos\":0,\"vipkudos\":0,"
         "\"basexp\":240,\"pilotxp\":0,\"boostxp\":0,\"bonusxp\":0,\"vipxp\":0}\n"
         "wallet experience 1240\n"},
        {"no JSON object", "[1,2]", 400, "the report is no JSON object\n"},
        {"cut short", "{\"GameSeconds\":3", 400, "the report is no JSON object\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SMockMatchEndOptions options;
        options.experience = 1000;
        CMockMatchEnd mock(options);
        const SMockAnswer answer = mock.Answer(post("/completeGame", c.body));
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.answer);
        EXPECT_EQ(mock.Reports().size(), c.status == 200 ? 1u : 0u);
    }
    CMockMatchEnd mock;
    mock.Answer(post("/completeGame", cases[0].body));
    const SMockMatchReport report = mock.Reports().at(0);
    EXPECT_EQ(report.gameSeconds, 300);
    EXPECT_TRUE(report.won);
    EXPECT_EQ(report.map, "Arena");
    EXPECT_EQ(report.quitters, std::vector<std::string>{"Al"});
    EXPECT_EQ(mock.Completed(), std::set<std::string>{"DoWin"});
    // A quest completed again is not announced again.
    EXPECT_EQ(mock.Answer(post("/completeGame", cases[0].body)).body.find("questCompleted"), std::string::npos);
}

TEST(MockMatchEnd, QuestsAreCompletedAndRedeemedOnce) {
    SMockMatchEndOptions options;
    options.questsData = "{\"DoWin\":{\"KudosReward\":900}}";
    CMockMatchEnd mock(options);
    EXPECT_EQ(mock.Answer(post("/queryJson", "get=questsData")).body, options.questsData);
    EXPECT_EQ(mock.Answer(post("/queryJson", "get=other")).body, "{}");
    struct Step {
        const char* path;
        const char* form;
        const char* answer;
    };
    const Step steps[] = {
        {"/redeemQuest", "quest=Promo%20One", "wallet questRedeemFail\n"},
        {"/completePromoQuest", "quest=Promo%20One", "wallet questCompleted \"Promo One\"\n"},
        {"/redeemQuest", "quest=Promo%20One", "wallet questRedeemed \"Promo One\"\nwallet questRedeemSuccess\n"},
        {"/redeemQuest", "quest=Promo%20One", "wallet questRedeemFail\n"},
    };
    for (const Step& s : steps) EXPECT_EQ(mock.Answer(post(s.path, s.form)).body, s.answer) << s.path;
    EXPECT_EQ(mock.Redeemed(), std::set<std::string>{"Promo One"});
}

TEST(MockStore, APurchaseIsTakenOnlyAtItsPrice) {
    SMockStoreOptions options;
    options.items = {
        {"Ranger", 500, 50, {499, 399, 449, 29900, 1999}, 0},
        {"Sale Paint", 900, 47, {999, 799, 899, 59900, 3999}, 2500},   // 47 - 11 = 36: 35 diamonds
        {"Deep Sale", 900, 6, {999, 799, 899, 59900, 3999}, 5000},     // 6 - 3 = 3: never below 5
    };
    options.kudos = 10000;
    options.diamonds = 1000;
    struct Case {
        const char* name;
        const char* form;
        bool        bought;
    };
    const Case cases[] = {
        {"KudosAtThePrice", "name=Ranger&index=0&kudos=500&diamonds=0", true},
        {"DiamondsAtThePrice", "name=Ranger&index=0&kudos=0&diamonds=50", true},
        {"OneDiamond", "name=Ranger&index=0&kudos=0&diamonds=1", false},
        {"ADiamondShort", "name=Ranger&index=0&kudos=0&diamonds=49", false},
        {"ADiamondOver", "name=Ranger&index=0&kudos=0&diamonds=51", false},
        {"BothCurrencies", "name=Ranger&index=0&kudos=500&diamonds=50", false},
        {"KudosShort", "name=Ranger&index=0&kudos=499&diamonds=0", false},
        {"OnSaleAtTheSalePrice", "name=Sale%20Paint&index=1&kudos=0&diamonds=35", true},
        {"OnSaleAtTheFullPrice", "name=Sale%20Paint&index=1&kudos=0&diamonds=47", false},
        {"OnSaleNotRoundedDown", "name=Sale%20Paint&index=1&kudos=0&diamonds=36", false},
        {"ADeepSaleCostsFive", "name=Deep%20Sale&index=2&kudos=0&diamonds=5", true},
        {"ADeepSaleAtThree", "name=Deep%20Sale&index=2&kudos=0&diamonds=3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMockStore store(options);
        const std::string body = store.Answer(post("/purchase", c.form)).body;
        EXPECT_EQ(body.find("wallet purchaseSuccess") != std::string::npos, c.bought) << body;
        EXPECT_EQ(body.find("wallet purchaseFail") != std::string::npos, !c.bought) << body;
        EXPECT_EQ(store.UnlockedItems().size(), c.bought ? 1u : 0u);
    }
}

// "wallet kudosBoost <wins> <expiry> <seconds left>": the expiry is a time
// in seconds since 1970, now plus the offer's days, so that the client's
// boost is active for them (an expiry of 0 would end it at once).
TEST(MockStore, ABoostIsSoldWithTheExpiryOfItsDays) {
    SMockStoreOptions options;
    options.boosts = {{"kudos", 30, 5, 2}, {"xp", 20, 3, 0}};
    options.diamonds = 100;
    struct Case {
        const char* name;
        const char* form;
        const char* line;       // nullptr: refused
        long long   seconds;
    };
    const Case cases[] = {
        {"ByDays", "index=0&diamonds=30", "wallet kudosBoost 5 ", 2 * 86400},
        {"ByWinsOnly", "index=1&diamonds=20", "wallet xpBoost 3 ", 0},
        {"AtAnotherPrice", "index=0&diamonds=20", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMockStore store(options);
        const long long before = static_cast<long long>(std::time(nullptr));
        const std::string body = store.Answer(post("/purchaseBoost", c.form)).body;
        const long long after = static_cast<long long>(std::time(nullptr));
        if (c.line == nullptr) {
            EXPECT_EQ(body, "wallet purchaseBoostFail\n");
            continue;
        }
        const size_t at = body.find(c.line);
        ASSERT_NE(at, std::string::npos) << body;
        char* end = nullptr;
        const long long expiry = std::strtoll(body.c_str() + at + std::char_traits<char>::length(c.line), &end, 10);
        const long long left = std::strtoll(end, &end, 10);
        EXPECT_GE(expiry, before + c.seconds);
        EXPECT_LE(expiry, after + c.seconds);
        EXPECT_EQ(left, c.seconds);
        EXPECT_EQ(std::string(end), "\nwallet purchaseBoostSuccess\n");
    }
}

}  // namespace
