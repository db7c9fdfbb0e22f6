// The backend web API's wrappers: every request as the mock backend's
// persistent side receives it (method, path, body), the change digests of
// the two saved bodies, the JSON bodies' contents, the referral-name test,
// and what becomes of the answers (the default lines, the program's own
// follow-up lines, the faction-creation message). Answers other than the
// mock's are given by the tests themselves through the endpoint table's
// test hook, with the backend offline.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoFloatingNotices.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/backendStats.h"
#include "game/online/netClient.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/backendMockClient.h"
#include "tests/support/mockBackendStart.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/peerHarness.h"
#include "tests/support/quitGuard.h"
#include "tests/support/testPacks.h"
#include "tools/mockBackend/mockBackend.h"
#include "tools/testCa/testCa.h"

namespace {

using script_test::Pending;

// The same text goes to the mock at its start and to backendLoggedIn in the fixture, so the two
// must stay equal for the log-in to be accepted.
constexpr const char* kToken = "tok-2718";

// A loadout object of the loadout body with every symbol missing.
const std::string kEmptyLoadout =
    R"({"Pilot":"","Varn":"","Color":"","Item":"","Flair":["","",""],"Pets":["","",""],)"
    R"("Units":["","","","","","","",""]})";

// The bindings the settings body carries: one action moved off its
// default key.
void bindFireToF1() {
    // Fire is the one action this file adds, so it has index 0 below, and Space is the default key
    // it is moved away from.
    test_packs::mountMembers({{kBindingsFile, "add Fire KBFire\nbind Space Fire\n"}});
    // A failed assertion leaves just this helper, not the test, which is why the caller wraps the
    // call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(loadInputActions(kBindingsFile));
    // Slot 0 of action 0 goes from Space to F1, which the saveSettings row expects as "[1]Fire":
    // "F1". A binding left at its default would not show that a change is written.
    rebindActionKey(0, 0, kKeyF1);
}

// The origin is joined to the text, as in "sym set Got 1 (backend)", so one comparison of the
// vectors checks the lines, their order and on whose behalf they run.
std::vector<std::string> queued() {
    std::vector<std::string> lines;
    for (const Pending& p : script_test::pendingLines())
        lines.push_back(p.text + " (" + consoleOriginName(p.origin) + ")");
    return lines;
}

// With the backend offline a request ends in the discard log, so this count stands for the number
// of times a wrapper really asked to send. The name is given without the leading slash that the
// mock's paths have.
size_t discardedOf(const char* endpoint) {
    size_t n = 0;
    for (const SDiscardedRequest& r : backendDiscardLog().requests)
        if (r.endpoint == endpoint) ++n;
    return n;
}

// Symbols, bindings, notices, body digests and the discard log are shared by the whole process, so
// this runs around each test and also between the rows of the offline tables, whose counts start
// from zero. Set symbols after it, since it empties the symbol table.
void clearAll() {
    script_test::drainPending();
    symTableReset();
    inputActionsResetForTest();
    unmountAllPacks();
    floatingNoticesResetForTest();
    backendEndpointsResetForTest();
    backendResetForTest();
}

// ---------------------------------------------------------------------------
// The requests on the wire

class BackendEndpointRequests : public testing::Test {
protected:
    // The order matters: state left by other tests goes first, then the mock starts, then its
    // thread, then the client, and the log-in comes last because it needs both ends running.
    void SetUp() override {
        clearAll();
        scratch_ = peer_harness::testScratch();
        ASSERT_NO_FATAL_FAILURE(backend_mock::startMock(mock_, scratch_, {kToken}, ""));
        // The thread starts after the assertion above, so a mock that failed to start is not run.
        mockThread_.Start();
        ASSERT_NO_FATAL_FAILURE(backend_mock::connectQuietClient(mock_, scratch_));
        backendLoggedIn(kToken);
        // The client is pumped here on the test's thread while the mock answers from its own. The
        // tests begin connected, as a request made before that would not show the wire traffic
        // they compare.
        ASSERT_TRUE(online_kit::pumpNetUntil([] { return backendState() == kBackendConnected; }))
            << backendState();
    }
    // The mock's thread stops first, so nothing serves requests while the client is taken down and
    // the shared state is cleared.
    void TearDown() override {
        mockThread_.Stop();
        backend_mock::disconnectClient();
        clearAll();
    }

    // The requests of the persistent side, oldest first.
    std::vector<SMockCapture> Numbered() const {
        // Captures with sequence 0 are left out, so an index into this list, such as "before" in
        // the test below, counts persistent requests alone.
        std::vector<SMockCapture> out;
        for (const SMockCapture& c : mock_.Captures())
            if (c.sequence != 0) out.push_back(c);
        return out;
    }
    // Both counts must be zero: a request may have left the queue and still wait for its answer,
    // and the next row should not begin until that answer has been dealt with.
    static bool Idle() {
        const CBackendCounts counts = backendCountsForTest();
        return counts.queued == 0 && counts.inFlight == 0;
    }

    online_kit::CRecordingConsole           console_;
    peer_harness::fs::path                  scratch_;
    CMockBackend                            mock_;
    // Declared after mock_ because it holds a reference to it: members are destroyed in reverse
    // order, so the thread object goes before the mock it runs.
    peer_harness::CPeerThread<CMockBackend> mockThread_{mock_};
};

// One row per wrapper: the request it sends, byte for byte. Text values
// are URL-encoded (so a "&", "=", blank or quote stays inside its field),
// numbers go as they are, and the JSON bodies escape their texts.
TEST_F(BackendEndpointRequests, EveryWrapperSendsItsExactRequest) {
    // Some symbols are set and others left out on purpose, so the expected bodies show both filled
    // fields and the empty texts that hold a missing symbol's place.
    symSet("PilotLocal", "Ace");
    symSet("TeamColorWithLvl", "Blue3");
    symSet("Flair1Local", "F1");
    symSet("Flair3Local", "F3");   // no "Flair2Local"
    // The two names count differently: ArmySlot0Custom0 becomes the first of Units, while
    // Part8Local becomes the last of the eight Parts.
    symSet("ArmySlot0Custom0", "Scout");
    symSet("Part8Local", "Wing");
    // The number after the letter is the loadout and the one before it the place: ALP0 is the
    // Pilot of loadout 0, and AL2U0 is entry 2 of that loadout's Units. The quote here, the
    // backslash below and the tab in Nick each need a different JSON escape.
    symSet("ALP0", "Ace \"One\"");
    symSet("AL2U0", "Tank\\1");
    symSet("ActiveLoadout", "2");
    symSet("MusicVol", "0.5");
    symSet("Nick", "tab\there");
    ASSERT_NO_FATAL_FAILURE(bindFireToF1());

    // The expected body is put together from its parts: the first loadout carries the two symbols
    // set above, and the line break after the opening brace belongs to the body, which is compared
    // byte for byte.
    std::string loadout = "{\n\"Loadouts\":[";
    loadout += R"({"Pilot":"Ace \"One\"","Varn":"","Color":"","Item":"","Flair":["","",""],"Pets":["","",""],)"
               R"("Units":["","","Tank\\1","","","","",""]})";
    // Seven empty loadouts follow the filled one, making eight, since loadouts without symbols are
    // still written out.
    for (int n = 1; n < 8; ++n) loadout += "," + kEmptyLoadout;
    // Active is a bare number although the symbol holds text.
    loadout += "],\"PerQVLoadouts\":[],\"Active\": 2}";

    // The path serves twice: it selects the mock's answer and is compared with the request. The
    // body is a std::string because some rows compute it.
    struct Case {
        const char*           name;
        std::function<void()> call;
        const char*           method;
        const char*           path;
        std::string           body;
    };
    // Some rows pin rules that are easy to miss. A null purchase name goes out as the text NULL,
    // and the sandbox field is left out when false, not sent as 0. getWallet without the inventory
    // has an empty body. The long redeemQuest form is 6 + 1500 = 1506 bytes. saveSettings skips
    // NoSuchSetting because no such symbol exists, and the queuejoin version is taken from
    // netProtocolVersion(), so that row follows a protocol change.
    const Case cases[] = {
        {"messages", [] { backendRequestMessages(); }, "POST", "/messages", ""},
        {"stats", [] { backendPutStats("map:play:%08x:start", 0x4e1ff11du); }, "PUT", "/stats",
         "map:play:4e1ff11d:start"},
        {"prices", [] { backendRequestPrices("a1b2", nullptr); }, "POST", "/prices", "hash=a1b2"},
        {"gameData", [] { backendRequestGameData("", nullptr); }, "POST", "/gameData", "hash="},
        {"patchNotes", [] { backendRequestPatchNotes("c3", nullptr); }, "POST", "/patchNotes", "hash=c3"},
        {"faq", [] { backendRequestFaq("d4", nullptr); }, "POST", "/faq", "hash=d4"},
        {"autoExecSrv", [] { backendRequestAutoExecSrv(nullptr); }, "POST", "/autoExecSrv", ""},
        {"redeemVIPDiamonds", [] { backendRedeemVipDiamonds(); }, "POST", "/redeemVIPDiamonds", ""},
        {"completePromoQuest", [] { backendCompletePromoQuest("Win 3&more", nullptr); }, "POST",
         "/completePromoQuest", "quest=Win%203%26more"},
        {"redeemQuest", [] { backendRedeemQuest("daily=1"); }, "POST", "/redeemQuest", "quest=daily%3D1"},
        {"redeemQuest, a form longer than 1,024 bytes sent whole",
         [] { backendRedeemQuest(std::string(1500, 'q').c_str()); }, "POST", "/redeemQuest",
         "quest=" + std::string(1500, 'q')},
        {"completeGame", [] { backendCompleteGame("report\nline 2"); }, "PUT", "/completeGame", "report\nline 2"},
        {"purchase", [] { backendPurchase("Blue Hat", 3, 100, -1); }, "POST", "/purchase",
         "name=Blue%20Hat&index=3&kudos=100&diamonds=-1"},
        {"purchaseDropOffer", [] { backendPurchaseDropOffer("Crate", 0, 50); }, "POST", "/purchaseDropOffer",
         "name=Crate&kudos=0&diamonds=50"},
        {"declineDropOffer", [] { backendDeclineDropOffer(); }, "POST", "/declineDropOffer", ""},
        {"purchaseBoost", [] { backendPurchaseBoost(2, 10); }, "POST", "/purchaseBoost", "index=2&diamonds=10"},
        {"purchaseFactionTag", [] { backendPurchaseFactionTag("[X]"); }, "POST", "/purchaseFactionTag",
         "tag=%5BX%5D"},
        {"useItem", [] { backendUseItem("boost_1"); }, "POST", "/useItem", "item=boost_1"},
        {"openCrate", [] { backendOpenCrate("crate=1"); }, "POST", "/openCrate", "item=crate%3D1"},
        {"takeReferralFactionTag", [] { backendTakeReferralFactionTag(); }, "POST", "/takeReferralFactionTag",
         ""},
        {"getPurchaseData, sandbox, no name",
         [] { backendGetPurchaseData("paypal", true, "diamonds", 4, nullptr, nullptr); }, "POST",
         "/getPurchaseData", "type=diamonds&index=4&name=NULL&provider=paypal&sandbox=1&currency=USD"},
        {"getPurchaseData, a name",
         [] { backendGetPurchaseData("stripe", false, "bundle", 0, "Pack A", nullptr); }, "POST",
         "/getPurchaseData", "type=bundle&index=0&name=Pack%20A&provider=stripe&currency=USD"},
        {"paypalClientPurchase", [] { backendPaypalClientPurchase("EC-12"); }, "POST", "/paypalClientPurchase",
         "token=EC-12"},
        {"getWallet with the inventory", [] { backendGetWallet(true); }, "POST", "/getWallet", "inventory=1"},
        {"getWallet", [] { backendGetWallet(false); }, "POST", "/getWallet", ""},
        {"redeem", [] { backendRedeemCode("AB&C D"); }, "POST", "/redeem", "promo=AB%26C%20D&submit=Submit"},
        {"setreferralusername", [] { backendSetReferralUser("Pilot7"); }, "POST", "/setreferralusername",
         "user=Pilot7"},
        {"factioncreate", [] { backendCreateFaction("Night & \"Day\"", "ND", "3"); }, "POST", "/factioncreate",
         "name=Night%20%26%20%22Day%22&tag=ND&style=3"},
        {"listgames", [] { backendListGames(nullptr); }, "POST", "/listgames", ""},
        {"queryJson pings", [] { backendQueryPings(nullptr); }, "POST", "/queryJson", "get=pings"},
        {"queryJson questsData", [] { backendQueryQuestsData(nullptr); }, "POST", "/queryJson",
         "get=questsData"},
        {"partylink", [] { backendPartyLink("k&y=1"); }, "POST", "/partylink", "key=k%26y%3D1"},
        {"gamelink", [] { backendGameLink("g 1"); }, "POST", "/gamelink", "key=g%201"},
        {"setBadge", [] { backendSetBadge('&'); }, "POST", "/setBadge", "badge=%26"},
        {"queuejoin", [] { backendQueueJoin("us east"); }, "POST", "/queuejoin",
         "location=us%20east&version=" + std::to_string(netProtocolVersion())},
        {"queuestatus", [] { backendQueueStatus(-3, nullptr); }, "POST", "/queuestatus", "id=-3"},
        {"mm/join", [] { backendMatchJoin("{\"Mode\":\"pvp\"}"); }, "PUT", "/mm/join", "{\"Mode\":\"pvp\"}"},
        {"mm/configure", [] { backendMatchConfigure("{}"); }, "PUT", "/mm/configure", "{}"},
        {"mm/ready", [] { backendMatchReady(true); }, "POST", "/mm/ready", "ready=1"},
        {"mm/disconnect", [] { backendMatchDisconnect(); }, "POST", "/mm/disconnect", ""},
        {"configureArmy", [] { backendConfigureArmy(); }, "PUT", "/configureArmy",
         R"({"Pilot":"Ace","Varn":"","Color":"Blue3","Item":"","Flair":["F1","","F3"],"Pets":["","",""],)"
         R"("Units":["Scout","","","","","","",""],"Parts":["","","","","","","","Wing"]})"},
        {"saveloadout", [] { backendSaveLoadout(true); }, "PUT", "/saveloadout", loadout},
        {"saveSettings", [] { backendSaveSettings({"MusicVol", "NoSuchSetting", "Nick"}, true); }, "PUT",
         "/saveSettings",
         "{\n\"MusicVol\": \"0.5\",\n\"Nick\": \"tab\\u0009here\",\n\"input\":{\"[1]Fire\": \"F1\"}\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty answer brings no console lines, so an earlier row cannot change the symbols
        // from which the later JSON bodies are built.
        mock_.SetAnswer(c.path, mockText(""));
        // The mock keeps its captures across rows, so the size before the call is the index of
        // this row's first request.
        const size_t before = Numbered().size();
        c.call();
        // The new capture proves that the request arrived, and Idle that the client has finished
        // with it. A row may cause a second request, as redeem does when it asks for the wallet,
        // and the wait covers that one too.
        ASSERT_TRUE(online_kit::pumpNetUntil([&] { return Numbered().size() > before && Idle(); }));
        // Indexing with "before", not taking the last entry, picks the wrapper's own request even
        // when a follow-up came after it.
        const SMockCapture sent = Numbered()[before];
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.path, c.path);
        const size_t head = sent.bytes.find("\r\n\r\n");
        // Without this check a missing blank line would go on as npos + 4, which wraps to 3, and
        // the comparison would run on the request's head.
        ASSERT_NE(head, std::string::npos) << sent.bytes;
        // All that follows the head is compared, so surplus bytes after the body fail as well.
        EXPECT_EQ(sent.bytes.substr(head + 4), c.body);
    }
}

// ---------------------------------------------------------------------------
// Bodies, digests and answers (the backend offline: requests are logged,
// answers given by the test)

class BackendEndpoints : public testing::Test {
protected:
    // No mock is started and nobody logs in here, so requests stay within the process, where the
    // discard log and the test hook can reach them.
    void SetUp() override {
        quit_guard::install();
        clearAll();
    }
    void TearDown() override { clearAll(); }
};

// A body is sent only when it differs from the last one built or loaded.
TEST_F(BackendEndpoints, SavedBodiesAreSentOnlyWhenTheyChanged) {
    // One list is used for all saves, so a difference between two settings bodies can come from
    // the symbols alone.
    const std::vector<std::string> names = {"MusicVol"};
    struct Case {
        const char*           name;
        std::function<void()> steps;
        size_t                loadouts;
        size_t                settings;
    };
    // The last argument decides whether a changed body is sent; with false the body is still
    // recorded. In the "loaded" row the first pair of calls records both bodies, the second pair
    // finds them equal, and the counts stay 0. In the last row the first save is sent and the
    // second builds the same body, because Other is not in the list, so the count stays 1.
    const Case cases[] = {
        {"saved twice with unchanged symbols",
         [&] {
             for (int i = 0; i < 2; ++i) {
                 backendSaveLoadout(true);
                 backendSaveSettings(names, true);
             }
         },
         1, 1},
        {"a changed symbol between the saves",
         [&] {
             backendSaveLoadout(true);
             backendSaveSettings(names, true);
             symSet("ALP3", "Ace");
             symSet("MusicVol", "0.25");
             backendSaveLoadout(true);
             backendSaveSettings(names, true);
         },
         2, 2},
        {"loaded (not sent), then saved unchanged",
         [&] {
             backendSaveLoadout(false);
             backendSaveSettings(names, false);
             backendSaveLoadout(true);
             backendSaveSettings(names, true);
         },
         0, 0},
        {"a setting not in the list changes nothing",
         [&] {
             backendSaveSettings(names, true);
             symSet("Other", "1");
             backendSaveSettings(names, true);
         },
         0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This forgets the recorded bodies and the log of the row before. Without it the first
        // save of a row could equal the last one of the previous row and be held back, and the
        // counts would add up.
        clearAll();
        symSet("MusicVol", "0.5");
        c.steps();
        EXPECT_EQ(discardedOf("saveloadout"), c.loadouts);
        EXPECT_EQ(discardedOf("saveSettings"), c.settings);
    }
}

TEST_F(BackendEndpoints, TheActiveLoadoutIsANumberAndArraysKeepTheirLength) {
    struct Case {
        const char* name;
        const char* active;   // null: no symbol
        const char* ending;
    };
    // The value is read as a number from its leading digits: "1,\"x\":2" gives 1 and the rest is
    // dropped, so symbol text cannot add members to the JSON. Negative, empty and missing values
    // all become 0.
    const Case cases[] = {
        {"-1 is none", "-1", "\"Active\": 0}"},
        {"empty", "", "\"Active\": 0}"},
        {"missing", nullptr, "\"Active\": 0}"},
        {"a preset", "5", "\"Active\": 5}"},
        {"not a number cannot break the body", "1,\"x\":2", "\"Active\": 1}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAll();
        // A null leaves the symbol unset, which is a different case from a symbol that is set but
        // empty.
        if (c.active != nullptr) symSet("ActiveLoadout", c.active);
        const std::string body = backendLoadoutBody();
        const std::string ending = c.ending;
        // Both sizes are unsigned, so a body shorter than the ending would wrap the subtraction
        // below and make substr throw.
        ASSERT_GE(body.size(), ending.size());
        // Active is the last member, so comparing the tail is enough and the row need not repeat
        // the loadouts.
        EXPECT_EQ(body.substr(body.size() - ending.size()), ending);
    }

    // The middle flair is left unset in both bodies. It must stay as "", or "C" would move from
    // the third place to the second.
    clearAll();
    symSet("Flair1Local", "A");
    symSet("Flair3Local", "C");
    EXPECT_NE(backendArmyBody().find(R"("Flair":["A","","C"])"), std::string::npos) << backendArmyBody();
    // These are flairs 1 and 3 of loadout 4. Flairs are counted from 1 here, unlike the Units in
    // AL2U0.
    symSet("AL1F4", "A");
    symSet("AL3F4", "C");
    EXPECT_NE(backendLoadoutBody().find(R"("Flair":["A","","C"])"), std::string::npos);
}

TEST_F(BackendEndpoints, AReferralNameOfLettersAndDigitsOnlyIsSent) {
    struct Case {
        const char* name;
        bool        sent;
    };
    // Letters means ASCII letters: the bytes c3 b6 are one accented letter in UTF-8, and the name
    // is refused. A single digit is enough for a valid name.
    const Case cases[] = {
        {"Pilot7", true}, {"Pilot_7", false}, {"Pi lot", false}, {"Pilot&x=1", false},
        {"Pil\xc3\xb6t", false}, {"7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAll();
        backendSetReferralUser(c.name);
        // A refused name must leave no request at all, so its count is 0, not a request with an
        // empty user field.
        EXPECT_EQ(discardedOf("setreferralusername"), c.sent ? 1u : 0u);
    }
}

// What becomes of an answer: the default runs its lines as the backend's,
// an ignored one runs nothing, a PayPal purchase runs the program's own two
// lines and never the answer, a code redeemed asks for the wallet after.
TEST_F(BackendEndpoints, AnswersRunAsTheirEndpointSays) {
    // followUp names the last request after the answer was handled. When the answer causes none,
    // that is still the endpoint of the call itself.
    struct Case {
        const char*              name;
        std::function<void()>    call;
        const char*              endpoint;
        std::vector<std::string> queued;
        const char*              followUp;   // the last request afterwards
        const char*              followForm;
    };
    // All rows get the same answer text, so differences in the queue come from the endpoint's
    // handling. The PayPal lines carry the local origin because the program made them, and the
    // redeem row both runs the answer and sends getWallet with "inventory=1".
    const Case cases[] = {
        {"default", [] { backendPurchase("Hat", 1, 2, 3); }, "purchase", {"sym set Got 1 (backend)"}, "purchase",
         nullptr},
        {"ignored", [] { backendUseItem("boost"); }, "useItem", {}, "useItem", nullptr},
        {"PayPal purchase", [] { backendPaypalClientPurchase("EC-1"); }, "paypalClientPurchase",
         {"wallet diamondPurchaseSuccess (local)", "timer clearAsyncWait (local)"}, "paypalClientPurchase",
         nullptr},
        {"redeem", [] { backendRedeemCode("CODE1"); }, "redeem", {"sym set Got 1 (backend)"}, "getWallet",
         "inventory=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAll();
        c.call();
        // The hook returns true when it found a kept request to answer, so a wrapper that sent
        // nothing stops the test here.
        ASSERT_TRUE(backendAnswerForTest(c.endpoint, "sym set Got 1\n"));
        EXPECT_EQ(queued(), c.queued);
        EXPECT_EQ(backendLastDiscardedForTest(), c.followUp);
        // A null form means that no follow-up is expected, so there is nothing to compare.
        if (c.followForm != nullptr) {
            EXPECT_EQ(backendLastFormForTest(c.followUp), c.followForm);
        }
    }
}

// The program keeps no request body for the test hook: only a test that
// asks for it (as every reset here does) has its requests kept.
TEST_F(BackendEndpoints, TheProgramKeepsNoRequestBody) {
    backendEndpointsResetForTest(false);   // as the program runs: the hook never asked for
    backendPurchase("Hat", 1, 2, 3);
    backendRedeemCode("CODE1");
    EXPECT_EQ(backendLastFormForTest("purchase"), "");
    EXPECT_EQ(backendLastFormForTest("redeem"), "");
    // Nothing was kept for this endpoint, so the hook has no request to hand the answer to and
    // reports false.
    EXPECT_FALSE(backendAnswerForTest("purchase", "sym set Got 1\n"));
    EXPECT_EQ(discardedOf("purchase"), 1u) << "the request itself goes as before";
    // Called without an argument, the reset turns the keeping of requests back on, and the same
    // call as above now leaves its form to be read.
    backendEndpointsResetForTest();
    backendRedeemCode("CODE1");
    EXPECT_EQ(backendLastFormForTest("redeem"), "promo=CODE1&submit=Submit");
}

// The faction-creation answer becomes one notice whose text is shown as
// it stands: a quote or "$X" from the backend is never a console line's.
TEST_F(BackendEndpoints, FactionCreationAnswersBecomeANotice) {
    struct Case {
        const char* name;
        std::string answer;
        std::string shown;
    };
    // A missing Error member and an empty one both count as success, while text that is not JSON
    // counts as a failure with a fixed message. In the last row the prefix "Failed to create
    // faction: " takes 26 of the 255 characters, so 255 - 26 = 229 of the 300 letters remain.
    const Case cases[] = {
        {"empty error", R"({"Error":""})", "Faction successfully created!"},
        {"no error member", R"({"Id":7})", "Faction successfully created!"},
        {"an error", R"({"Error":"Tag taken"})", "Failed to create faction: Tag taken"},
        {"quote and symbol reference", R"({"Error":"Tag \"X\" costs $X; menucmd Quit"})",
         "Failed to create faction: Tag \"X\" costs $X; menucmd Quit"},
        {"not JSON", "internal failure", "Failed to create faction: Internal error"},
        {"cut to 255 characters", R"({"Error":")" + std::string(300, 'e') + "\"}",
         "Failed to create faction: " + std::string(255 - 26, 'e')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAll();
        // With X set, a text that went through symbol expansion would show "expanded" where the
        // row expects "$X", so the check can tell the two apart.
        symSet("X", "expanded");
        backendCreateFaction("Night", "NT", "1");
        ASSERT_TRUE(backendAnswerForTest("factioncreate", c.answer));
        ASSERT_EQ(floatingNotices().size(), 1u);
        EXPECT_EQ(floatingNotices().back().text, c.shown);
        // An empty queue shows that the answer reached the notice directly, without passing
        // through a console line where "; menucmd Quit" could be split off and run.
        EXPECT_TRUE(queued().empty());
    }
}

}  // namespace
