// The "backend" command: saving only what changed and only once the
// account's data arrived, the loadout and settings readers (peer values,
// protected names), the room forms with their encoded texts and the PIN
// display, the statistics once-set, the pages it opens, the log-in's
// password symbol; and, against the mock backend, which pushed lines the
// backend's list lets through, one of them connecting to the in-process
// relay.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/net/tavoHttp.h"
#include "TavoEngine/net/tavoNetSocket.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/progression.h"
#include "game/online/backendCommand.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/backendLogin.h"
#include "game/online/netClient.h"
#include "game/online/netSettings.h"
#include "tests/support/backendMockClient.h"
#include "tests/support/mockBackendStart.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/peerHarness.h"
#include "tests/support/testGameApp.h"
#include "tools/lockstepRelay/lockstepRelay.h"
#include "tools/mockBackend/mockBackend.h"
#include "tools/testCa/testCa.h"

namespace {

using online_kit::CRecordingConsole;
using online_kit::SQueuedLine;

// Tells an unset symbol apart from an empty one, which the tests rely on: after a log-in the
// password symbol must read "" (emptied but still there), while a preset beyond the eighth, such
// as ALP8, must read "<missing>".
std::string symText(const char* name) {
    const char* value = symGetPtr(name);
    return value != nullptr ? value : "<missing>";
}

// The bodies the offline backend discarded for one endpoint, oldest first.
std::vector<std::string> sent(const char* endpoint) {
    // Copies the bodies out, so the result stays valid when the log is reset. Bodies pile up over
    // a test, which is why the table tests that count them call SetUp() before each case.
    std::vector<std::string> bodies;
    for (const SDiscardedRequest& r : backendDiscardLog().requests)
        if (r.endpoint == endpoint) bodies.push_back(r.body);
    return bodies;
}

// The fields of a form body.
std::vector<std::string> fields(const std::string& form) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t amp = form.find('&', from);
        // On the last field amp is npos, so the length is far too large and substr cuts it at the
        // end of the text. "a=1&b=2" gives "a=1" (from 0, amp 3), then "b=2" (from 4, no amp). An
        // empty form still gives one empty field, so a count of fields is never 0.
        out.push_back(form.substr(from, amp - from));
        if (amp == std::string::npos) return out;
        from = amp + 1;
    }
}

std::string field(const std::string& form, const std::string& name) {
    for (const std::string& f : fields(form))
        if (f.rfind(name + "=", 0) == 0) return f.substr(name.size() + 1);
    return "<none>";
}

// A game object that keeps the per-craft loadouts it is handed.
class CLoadoutApp : public CTestGameApp {
public:
    std::vector<std::string> read;
    // Takes exactly `length` characters, so the text needs no terminator behind it, and keeps a
    // copy that outlives the call.
    bool ReadLoadoutJson(const char* text, int length) override {
        read.emplace_back(text, static_cast<size_t>(length));
        return true;
    }
};

// The state under test is process-wide, so it is reset both before and after each test. Table
// tests also call SetUp() by hand at the start of a case, so whatever is added to it must bear
// running many times within one test.
class BackendCommand : public testing::Test {
protected:
    void SetUp() override {
        symTableReset();
        // Lines queued with a delay, such as the "loadout customizeinit" that a loadouts load
        // leaves behind, would otherwise outlive the case that queued them.
        consoleCancelAll();
        clearConsoleReports();
        backendResetForTest();
        backendEndpointsResetForTest();
        backendCommand().ResetForTest();
        netClient().ResetForTest();
    }
    void TearDown() override {
        consoleCancelAll();
        backendResetForTest();
        backendEndpointsResetForTest();
        backendCommand().ResetForTest();
        netClient().ResetForTest();
        symTableReset();
    }
    // Leaves the origin at consoleExecute's default. The test of lines that come from the backend
    // passes ConsoleOrigin::backend itself.
    static void Run(const std::string& line) { consoleExecute(line.c_str()); }
    // Compares the delay exactly, which works because the tests pass the very constant that is
    // expected, with no arithmetic on it. The tests that call this keep a CRecordingConsole alive
    // while the line under test runs.
    static bool Queued(const std::string& line, float delay) {
        for (const SQueuedLine& q : CRecordingConsole::Queued())
            if (q.line == line && q.delay == delay) return true;
        return false;
    }

    // Built once per test, not per case: SetUp() does not empty app_.read, so a table test that
    // used it would see the loadouts of earlier cases too.
    CLoadoutApp app_;
};

// ---------------------------------------------------------------------------
// "save"

TEST_F(BackendCommand, SaveSendsWhatChangedOnceTheAccountDataArrived) {
    struct Case {
        const char*              name;
        std::vector<std::string> symbols;   // "name=value"
        std::vector<std::string> lines;
        // Expected number of bodies sent over all the lines of the case, not per line.
        size_t                   loadouts;
        size_t                   settings;
    };
    // The flags gate separately: _Connected_ holds back both halves of a save, _GotLoadout_ just
    // the loadout and _GotSettings_ just the settings. A flag that is not set at all counts as 0,
    // as the case without _GotSettings_ shows.
    const std::vector<std::string> ready = {"_Connected_=1", "_GotLoadout_=1", "_GotSettings_=1"};
    // In "a change in between" the first save sends both halves (1 and 1). ALP0 belongs to the
    // loadout, so the second save sends that half alone, which gives 2 and 1.
    const Case cases[] = {
        {"twice with nothing changed", ready, {"backend save", "backend save"}, 1, 1},
        {"alone: both", ready, {"backend save"}, 1, 1},
        {"the word settings", ready, {"backend save settings"}, 0, 1},
        {"the word loadout, any case", ready, {"backend SAVE Loadout"}, 1, 0},
        {"both words", ready, {"backend save loadout settings"}, 1, 1},
        {"a change in between", ready, {"backend save", "sym set ALP0 Other", "backend save"}, 2, 1},
        {"before the loadout arrived", {"_Connected_=1", "_GotLoadout_=0", "_GotSettings_=1"}, {"backend save"}, 0, 1},
        {"before the settings arrived", {"_Connected_=1", "_GotLoadout_=1"}, {"backend save"}, 1, 0},
        {"nothing arrived yet (no symbols)", {}, {"backend save"}, 0, 0},
        {"not connected", {"_Connected_=0", "_GotLoadout_=1", "_GotSettings_=1"}, {"backend save"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        symSet("Volume", "7");
        Run("backend addsettingsyms Volume");
        for (const std::string& s : c.symbols) {
            // Splits at the first '='. Each entry must contain one, since npos is not checked for
            // here.
            const size_t eq = s.find('=');
            symSetStr(s.substr(0, eq).c_str(), s.substr(eq + 1));
        }
        for (const std::string& line : c.lines) Run(line);
        EXPECT_EQ(sent("saveloadout").size(), c.loadouts);
        EXPECT_EQ(sent("saveSettings").size(), c.settings);
    }
}

// A sign-out forgets that the account's data arrived: a save before the
// next account's own data would send this one's local symbols for it.
TEST_F(BackendCommand, NothingIsSavedAfterASignOutUntilTheNextAccountsDataArrives) {
    symSet("Volume", "7");
    Run("backend addsettingsyms Volume");
    for (const char* flag : {"_Connected_", "_GotLoadout_", "_GotSettings_"}) symSet(flag, "1");
    // The sign-out has to start from a connected state, set here directly so that no backend is
    // needed.
    backendSetStateForTest(kBackendConnected);
    Run("backend signout");
    backendSetStateForTest(kBackendOffline);   // its discard log shows what a save would send
    // Gives the save something new to send. Without this change an empty log could just mean that
    // nothing differed from the last save, and would say nothing about the cleared flags.
    Run("sym set ALP0 Other");
    Run("backend save");
    EXPECT_TRUE(sent("saveloadout").empty());
    EXPECT_TRUE(sent("saveSettings").empty());
    // Empty, not "<missing>": the sign-out clears the value but keeps the symbol, and the list of
    // setting names below survives as well, ready for the next account.
    EXPECT_EQ(symText("Volume"), "") << "the settings of the account that left are gone";
    EXPECT_EQ(backendCommand().SettingsList(), (std::vector<std::string>{"Volume"}));
}

// Settings the backend keeps go back with every save, also those no script
// of this client names; what was loaded counts as saved.
TEST_F(BackendCommand, LoadedSettingsJoinTheSettingsList) {
    Run("backend addsettingsyms Volume");
    // _GotSettings_ is left out on purpose, because the load below has to raise it before a
    // settings save can go out.
    for (const char* flag : {"_Connected_", "_GotLoadout_"}) symSet(flag, "1");
    const char* json = R"({"Volume":"7","Kept":"k1","input":{}})";
    ASSERT_TRUE(backendLoadSettings(json, std::strlen(json)));
    // Names from scripts come first and names found only in the loaded JSON are appended. "input"
    // holds an object and does not become a setting name.
    EXPECT_EQ(backendCommand().SettingsList(), (std::vector<std::string>{"Volume", "Kept"}));
    Run("backend save settings");
    EXPECT_TRUE(sent("saveSettings").empty()) << "nothing changed since the load";
    Run("sym set Volume 8");
    Run("backend save settings");
    const std::vector<std::string> bodies = sent("saveSettings");
    ASSERT_EQ(bodies.size(), 1u);
    // One changed value sends the whole list again, the unchanged "Kept" included. Only the start
    // of the body is compared, so what follows "input" is left open.
    EXPECT_EQ(bodies[0].rfind("{\n\"Volume\": \"8\",\n\"Kept\": \"k1\",\n\"input\":", 0), 0u) << bodies[0];
}

// The first line adds B and A and drops the second B; the next drops A, appends C and refuses the
// password symbol. The result is the order of first mention, B A C, not a sorted list.
TEST_F(BackendCommand, SettingsListKeepsOrderWithoutDuplicatesOrSecrets) {
    Run("backend addsettingsyms B A B");
    Run("backend addsettingsyms A C OstrelPassword");
    EXPECT_EQ(backendCommand().SettingsList(), (std::vector<std::string>{"B", "A", "C"}));
}

// ---------------------------------------------------------------------------
// "loadNewLoadouts"

TEST_F(BackendCommand, LoadoutsBecomeThePresetSymbols) {
    struct Case {
        const char*                                      name;
        const char*                                      json;
        std::vector<std::pair<const char*, const char*>> expected;   // "<missing>" for unset
    };
    // The position in "Loadouts" is the preset number that ends the symbol's name. Units count
    // from 0 and flair from 1, so in the third element (preset 2) "u0" lands in AL0U2 and "f1" in
    // AL1F2. A colour is stored twice: "Blue3" whole in ALCWL0 and without its level digit in
    // ALC0.
    const Case cases[] = {
        {"a colour with its level", R"({"Loadouts":[{"Color":"Blue3"}]})", {{"ALCWL0", "Blue3"}, {"ALC0", "Blue"}}},
        {"a colour without a level", R"({"Loadouts":[{"Color":"Red"}]})", {{"ALCWL0", "Red"}, {"ALC0", "Red"}}},
        {"pilot, craft, item; keys with case",
         R"({"Loadouts":[{"Pilot":"Ace","Varn":"FighterA","Item":"Mine","pilot":"no"}]})",
         {{"ALP0", "Ace"}, {"ALQV0", "FighterA"}, {"ALI0", "Mine"}}},
        {"a lower-case key is not read", R"({"Loadouts":[{"pilot":"no"}]})", {{"ALP0", "Before"}}},
        {"units up to 8, flair up to 3, keys in any case",
         R"({"Loadouts":[{},{},{"UNITS":["u0","u1","u2","u3","u4","u5","u6","u7","u8"],"flair":["f1","f2","f3","f4"]}]})",
         {{"AL0U2", "u0"}, {"AL7U2", "u7"}, {"AL8U2", "<missing>"}, {"AL1F2", "f1"}, {"AL3F2", "f3"},
          {"AL4F2", "<missing>"}}},
        {"only presets 0-7",
         R"({"Loadouts":[{},{},{},{},{},{},{},{"Pilot":"P7"},{"Pilot":"P8"}]})",
         {{"ALP7", "P7"}, {"ALP8", "<missing>"}}},
        {"an element that is not an object leaves its preset", R"({"Loadouts":["x",{"Pilot":"P1"}]})",
         {{"ALP0", "Before"}, {"ALP1", "P1"}}},
        {"the active loadout, key in any case", R"({"active":3})", {{"ActiveLoadout", "3"}}},
        {"escapes resolved, quotes and controls dropped", R"({"Loadouts":[{"Pilot":"a\"b\u0007c d\\e"}]})",
         {{"ALP0", "abc d\\e"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A value from before the load shows whether a preset was left alone: ALP0 must still read
        // "Before" when its element is not an object or the key has the wrong case.
        symSet("ALP0", "Before");
        EXPECT_TRUE(backendLoadNewLoadouts(c.json, std::strlen(c.json)));
        for (const auto& [symbol, value] : c.expected) EXPECT_EQ(symText(symbol), value) << symbol;
        // Holds for each case, also for a text with no "Loadouts" at all: any object that parses
        // counts as the account's data having arrived.
        EXPECT_EQ(symText("_GotLoadout_"), "1");
    }
}

// The loaded loadouts count as saved; the per-craft objects go to the game
// object; the customise menus are set up half a second later.
TEST_F(BackendCommand, LoadedLoadoutsAreNotSentBack) {
    CRecordingConsole console;
    symSet("_Connected_", "1");
    // Keeps the settings half out of the save further down, which is about the loadout alone.
    symSet("_GotSettings_", "0");
    consoleExecute(R"(backend loadNewLoadouts {"Active":1,"PerQVLoadouts":[{"Quorvel":"FighterA"},7,{"Quorvel":"B"}],"Loadouts":[{"Pilot":"Ace"}]})");
    // The objects arrive as the exact text they had in the line, in order, and the 7 between them
    // is skipped without ending the list.
    EXPECT_EQ(app_.read, (std::vector<std::string>{R"({"Quorvel":"FighterA"})", R"({"Quorvel":"B"})"}));
    EXPECT_TRUE(Queued("loadout customizeinit", kCustomizeInitDelay));
    Run("backend save");
    EXPECT_TRUE(sent("saveloadout").empty());
    EXPECT_TRUE(symIsOneToken("ALP0"));
}

TEST_F(BackendCommand, TextsThatAreNotObjectsLoadNothing) {
    // Covers an empty text, an array, a bare word, a raw control character inside an object and
    // blanks alone. The \x01 escape ends at the bracket, since ']' is not a hex digit.
    for (const char* text : {"", "[1,2]", "nothing", "{\"Loadouts\":[\x01]}", "   "}) {
        SCOPED_TRACE(text);
        SetUp();
        EXPECT_FALSE(backendLoadNewLoadouts(text, std::strlen(text)));
        EXPECT_FALSE(backendLoadSettings(text, std::strlen(text)));
        // The flags must stay unset after a failed load. Were they raised, the next save could
        // send local symbols in place of the account's data that never arrived.
        EXPECT_FALSE(symExists("_GotLoadout_"));
        EXPECT_FALSE(symExists("_GotSettings_"));
    }
}

// ---------------------------------------------------------------------------
// "loadSettings"

TEST_F(BackendCommand, SettingsSetTheirSymbolsExceptProtectedOnes) {
    struct Case {
        const char*                                      name;
        const char*                                      json;
        std::vector<std::pair<const char*, const char*>> expected;
    };
    const Case cases[] = {
        {"a setting", R"({"Volume":"7","Shadows":1})", {{"Volume", "7"}, {"Shadows", "1"}}},
        {"the password", R"({"OstrelPassword":"x","Volume":"2"})", {{"OstrelPassword", "<missing>"}, {"Volume", "2"}}},
        {"the password, escaped", R"({"Ostrel\u0050assword":"x"})", {{"OstrelPassword", "<missing>"}}},
        {"the fallback password", R"({"****":"x"})", {{"****", "<missing>"}}},
        {"the stored log-in and the pages", R"({"OstrelLogin":"a@b","BackendSignupUrl":"https://127.0.0.1/x"})",
         {{"OstrelLogin", "<missing>"}, {"BackendSignupUrl", "<missing>"}}},
        {"a value is one clean token", R"({"Name":"a \"b\"\nc"})", {{"Name", "a bc"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        CRecordingConsole console;
        EXPECT_TRUE(backendLoadSettings(c.json, std::strlen(c.json)));
        for (const auto& [symbol, value] : c.expected) EXPECT_EQ(symText(symbol), value) << symbol;
        EXPECT_EQ(symText("_GotSettings_"), "1");
        EXPECT_TRUE(Queued("varn settingsInit", 0.0f));
    }
    // Reads the symbol the last case left behind. SetUp() resets the table for each case, so the
    // case that sets "Name" has to stay last.
    EXPECT_TRUE(symIsOneToken("Name"));
}

// A backend line's JSON is data: a '$', '#' or '@' in a value does not turn
// the line into tokens (which would lose its quotes and commas).
TEST_F(BackendCommand, JsonLinesFromTheBackendArriveWhole) {
    struct Case {
        const char* name;
        const char* line;
        const char* symbol;
        const char* expected;
    };
    const Case cases[] = {
        {"a hash in a setting", R"(backend loadSettings {"Color":"#ff0000","Volume":"7"})", "Color", "#ff0000"},
        {"a dollar in a setting", R"(backend loadSettings {"Tag":"$Volume","Volume":"7"})", "Tag", "$Volume"},
        {"a mark in a loadout", R"(backend loadNewLoadouts {"Loadouts":[{"Pilot":"@P_Name@ #1","Item":"x"}]})",
         "ALP0", "@P_Name@ #1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // With a value behind P_Name, an expansion of "@P_Name@" would show up as "Ann" in the
        // result instead of passing unnoticed.
        symSet("P_Name", "Ann");
        EXPECT_TRUE(consoleExecute(c.line, nullptr, ConsoleOrigin::backend));
        EXPECT_EQ(symText(c.symbol), c.expected);
    }
}

// ---------------------------------------------------------------------------
// Rooms

TEST_F(BackendCommand, CreateGameFormHasItsTwentyFields) {
    struct Case {
        const char*                                      name;
        // Appended directly to the command line, so each non-empty text starts with a blank to
        // keep it apart from the location.
        const char*                                      options;
        std::vector<std::pair<const char*, const char*>> expected;
    };
    // An option short of its values is dropped whole: "/lvlReq 1 10" needs three, so lvlReq stays
    // 0 instead of turning on with a missing upper limit. "/pin" without a value likewise leaves
    // 0. Unknown tokens are passed over one at a time, so "/ult 3" behind "/bogus" still counts.
    const Case cases[] = {
        {"defaults", "",
         {{"pin", "0"}, {"pinToSpec", "0"}, {"fullAI", "0"}, {"ult", "0"}, {"hyper", "0"}, {"otDmg", "1"},
          {"lvlReq", "0"}, {"lvlReqMin", "0"}, {"lvlReqMax", "300"}, {"eloReq", "0"}, {"eloReqMin", "0"},
          {"eloReqMax", "3000"}}},
        {"a PIN", " /pin 1234", {{"pin", "1234"}}},
        {"/pin last without its value", " /pin", {{"pin", "0"}}},
        {"every option", " /fullAI 1 /pinSpec true /ult 2 /hyper 3 /otDmg 0 /lvlReq 1 10 20 /eloReq 1 900 1500",
         {{"fullAI", "1"}, {"pinToSpec", "1"}, {"ult", "2"}, {"hyper", "3"}, {"otDmg", "0"}, {"lvlReq", "1"},
          {"lvlReqMin", "10"}, {"lvlReqMax", "20"}, {"eloReq", "1"}, {"eloReqMin", "900"}, {"eloReqMax", "1500"}}},
        {"an unknown token is skipped", " /bogus /ult 3", {{"ult", "3"}}},
        {"/lvlReq short of its values", " /lvlReq 1 10", {{"lvlReq", "0"}, {"lvlReqMax", "300"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        symSet("P_Name", "Ann");
        Run(std::string("backend creategame 2 8 arena eu") + c.options);
        const std::vector<std::string> forms = sent("creategame");
        ASSERT_EQ(forms.size(), 1u);
        EXPECT_EQ(fields(forms[0]).size(), 20u) << forms[0];
        // No CreateRoomName is set here, so the room's name falls back to the player's P_Name. The
        // next test sets it and gets it back as reqName.
        EXPECT_EQ(forms[0].rfind("mode=2&maxplayers=8&map=arena&location=eu&reqName=Ann&", 0), 0u) << forms[0];
        for (const auto& [name, value] : c.expected) EXPECT_EQ(field(forms[0], name), value) << name;
    }
}

// Texts from the menus and from peers go into forms URL-encoded.
TEST_F(BackendCommand, RoomTextsReachTheFormEncoded) {
    const std::string room = "Tom & Jerry's \"den\"=1";
    symSetStr("CreateRoomName", room);
    Run("backend creategame 1 2 \"my map\" a&b");
    const std::vector<std::string> forms = sent("creategame");
    ASSERT_EQ(forms.size(), 1u);
    // An '&' that went in unencoded would split its field and push the count above twenty.
    EXPECT_EQ(fields(forms[0]).size(), 20u) << forms[0];
    EXPECT_EQ(field(forms[0], "reqName"), urlEncode(room.c_str()));
    EXPECT_EQ(field(forms[0], "map"), urlEncode("my map"));
    EXPECT_EQ(field(forms[0], "location"), urlEncode("a&b"));

    // The name tries to bring its own pin field along. Unencoded, it would stand before the real
    // one, and field() returns the first match, so the check below would read "9 x" instead of 7.
    Run("backend joingame \"a&pin=9 x\" 42 7");
    const std::vector<std::string> joins = sent("joingame");
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(fields(joins[0]).size(), 6u) << joins[0];
    EXPECT_EQ(field(joins[0], "name"), urlEncode("a&pin=9 x"));
    EXPECT_EQ(field(joins[0], "pin"), "7");
}

TEST_F(BackendCommand, JoiningRecordsTheGameUnlessConnected) {
    struct Case {
        const char* name;
        const char* line;
        bool        connected;
        const char* form;   // null: nothing sent
        uint64_t    id;     // the game recorded as joined
    };
    // The form carries the id as typed, while the recorded id is the number read from its leading
    // digits: "12x" is sent whole but recorded as 12, and "x12" is recorded as 0. PINs are
    // stricter: "7x" is not a number and becomes 0, though -7 passes. The largest id shows that
    // all 64 bits are kept.
    const Case cases[] = {
        {"join", "backend joingame Room 42 7", false, "name=Room&id=42&pin=7&spectator=0&lvl=-1&elo=0", 42},
        {"join without a PIN", "backend joingame Room 42", false, "name=Room&id=42&pin=0&spectator=0&lvl=-1&elo=0",
         42},
        {"spectate", "backend spectategame Room 42 -7", false, "name=Room&id=42&pin=-7&spectator=1", 42},
        {"spectate, a PIN that is not a number", "backend spectategame Room 42 7x", false,
         "name=Room&id=42&pin=0&spectator=1", 42},
        {"an id that stops at a letter", "backend joingame Room 12x", false,
         "name=Room&id=12x&pin=0&spectator=0&lvl=-1&elo=0", 12},
        {"an id with no digit first", "backend joingame Room x12", false,
         "name=Room&id=x12&pin=0&spectator=0&lvl=-1&elo=0", 0},
        {"the largest id", "backend spectategame Room 18446744073709551615", false,
         "name=Room&id=18446744073709551615&pin=0&spectator=1", UINT64_MAX},
        {"join while connected", "backend joingame Room 42 7", true, nullptr, 0},
        {"spectate while connected", "backend spectategame Room 42", true, nullptr, 0},
        {"too few tokens", "backend joingame Room", false, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        setNetConnectionState(c.connected, false);
        Run(c.line);
        if (c.form == nullptr) {
            EXPECT_TRUE(sent("joingame").empty());
            // SetUp() reset the client, so 0 means that the refused line recorded nothing.
            EXPECT_EQ(netClient().joinedId, 0u);
        } else {
            // Joining and spectating post to the same endpoint and differ in the form: a spectator
            // sends spectator=1 and no lvl or elo.
            EXPECT_EQ(sent("joingame"), std::vector<std::string>{c.form});
            EXPECT_EQ(netClient().joinedName, "Room");
            EXPECT_EQ(netClient().joinedId, c.id);
        }
        // Neither SetUp() nor TearDown() touches this state directly, so the case puts it back
        // itself. The checks above are EXPECTs, which let the code reach this line even when one
        // fails.
        setNetConnectionState(false, false);
    }
}

TEST_F(BackendCommand, PinDisplayShowsThePinOnlyWhenAsked) {
    struct Case {
        const char* name;
        const char* show;   // null: missing
        const char* expected;
    };
    const Case cases[] = {
        {"shown", "1", "1234"},
        {"hidden", "0", kPinMask},
        {"missing counts as 0", nullptr, kPinMask},
        {"not a number", "yes", kPinMask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The symbol holds the real PIN beforehand, so the hidden cases prove that the mask
        // replaces it and not merely that nothing was written.
        symSet("PrivateRoomPin", "1234");
        if (c.show != nullptr) symSet("GameShowRoomPIN", c.show);
        Run("backend creategame 1 2 m l /pin 1234");
        EXPECT_EQ(symText("PrivateRoomPin"), c.expected);
    }
}

// ---------------------------------------------------------------------------
// Statistics, error codes, pages, log-in

TEST_F(BackendCommand, StatOnceSendsEachTextOnceUntilCleared) {
    // The repeated "a" is dropped, which leaves two bodies. After the clear "a" goes out again,
    // and the plain "stat" ignores the set of texts already sent, so the full log reads a, b, a,
    // a.
    for (const char* line : {"backend statOnce a", "backend statOnce a", "backend statOnce b"}) Run(line);
    EXPECT_EQ(sent("stats").size(), 2u);
    Run("backend statOnceClear");
    Run("backend statOnce a");
    Run("backend stat a");
    EXPECT_EQ(sent("stats"), (std::vector<std::string>{"a", "b", "a", "a"}));
}

// A global, because the handler is a plain function that receives just the code and has no way to
// reach the test object.
int g_handled = 0;
void onCode(int code) { g_handled = code; }

TEST_F(BackendCommand, ResultCallsTheHandlerOfItsCode) {
    g_handled = 0;
    netRegisterErrorHandler(131, onCode);
    Run("backend result 130");
    EXPECT_EQ(g_handled, 0);
    Run("backend result 131");
    EXPECT_EQ(g_handled, 131);
    // Takes the handler out again, so that a later "result 131" in the same process does not call
    // onCode.
    netRegisterErrorHandler(131, nullptr);
}

TEST_F(BackendCommand, PagesOpenOnlyHttpsAddresses) {
    struct Case {
        const char* name;
        const char* line;
        const char* symbol;
        const char* value;
        bool        opened;
    };
    // The scheme is compared in any case, yet the address is handed to the browser exactly as the
    // symbol spells it, capitals included. Any other text, the empty one too, opens nothing.
    const Case cases[] = {
        {"sign-up page", "backend signup", "BackendSignupUrl", "https://127.0.0.1/signup", true},
        {"password page, any case", "backend FORGOT", "BackendForgotUrl", "HTTPS://127.0.0.1/forgot", true},
        {"plain http", "backend signup", "BackendSignupUrl", "http://127.0.0.1/signup", false},
        {"a file", "backend forgot", "BackendForgotUrl", "file:///etc/passwd", false},
        {"an option", "backend signup", "BackendSignupUrl", "--help", false},
        {"empty", "backend signup", "BackendSignupUrl", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so an address opened by an earlier case cannot satisfy
        // this one.
        online_kit::CRecordingBrowser browser;
        symSet(c.symbol, c.value);
        Run(c.line);
        EXPECT_EQ(browser.Opened(), c.opened ? std::vector<std::string>{c.value} : std::vector<std::string>{});
    }
    online_kit::CRecordingBrowser browser;
    Run("backend viewterms");
    ASSERT_EQ(browser.Opened().size(), 1u);
    // The terms page is built from the network settings and a fixed path, not read from a symbol
    // as the other two pages are.
    EXPECT_EQ(browser.Opened()[0], netSettings().webPages + kTermsPagePath);
}

TEST_F(BackendCommand, LogInEmptiesThePasswordSymbolAndKeepsItSecret) {
    struct Case {
        const char* name;
        const char* line;
        const char* password;   // the symbol read
        bool        unknown;    // reported as unrecognised
    };
    // The words on the line are names of symbols, not the values themselves: "Mail" and "Pw" are
    // looked up. With no password symbol named, "****" is the one read and emptied.
    const Case cases[] = {
        {"named password", "backend login Mail Pw", "Pw", false},
        {"the fallback symbol", "backend LOGIN Mail", "****", false},
        {"too few tokens", "backend login", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        symSet("Mail", "a@127.0.0.1");
        symSet("Pw", "hunter2");
        symSet("****", "hunter3");
        Run(c.line);
        if (c.password != nullptr) {
            EXPECT_EQ(symText(c.password), "");
            EXPECT_TRUE(symIsSecret(c.password));
        }
        // Compares both ways: the short line must be reported as unrecognised, and the valid ones
        // must not be. SetUp() cleared the reports, so none can come from an earlier case.
        EXPECT_EQ(lastConsoleReport().find("ccmd.backend") != std::string::npos, c.unknown) << lastConsoleReport();
    }
}

TEST_F(BackendCommand, UnknownAndShortLinesDoNothingButReport) {
    struct Case {
        const char* line;
        bool        reported;
    };
    // Only an unknown word is reported. A known word with the wrong number of tokens, or the bare
    // command, is ignored silently.
    const Case cases[] = {
        {"backend frobnicate", true},
        {"backend", false},
        {"backend setremember 1 2", false},   // exactly 3 tokens
        {"backend stat", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        clearConsoleReports();
        Run(c.line);
        EXPECT_EQ(consoleReportCount() > 0, c.reported) << lastConsoleReport();
        EXPECT_TRUE(sent("stats").empty());
    }
}

// ---------------------------------------------------------------------------
// Pushed lines, against the mock backend

constexpr const char* kToken = "tok-80";
// Has to be the same number in the relay's script and in the pushed connect line, since the ticket
// is what ties the client to its slot.
constexpr uint64_t    kTicket = 5;

int g_pushedResult = 0;
void onPushedResult(int code) { g_pushedResult = code; }

class BackendPushedLines : public testing::Test {
protected:
    void SetUp() override {
        scratch_ = peer_harness::testScratch();
        // A fatal failure inside a helper returns from that helper alone. The wrapper makes
        // SetUp() stop as well, so the steps below do not run against a mock that failed to start.
        ASSERT_NO_FATAL_FAILURE(backend_mock::startMock(mock_, scratch_, {kToken}, ""));
        mockThread_.Start();
        ASSERT_NO_FATAL_FAILURE(backend_mock::connectQuietClient(mock_, scratch_));
        backendLoggedIn(kToken);
        // The log-in finishes over several frames. Waiting here means that each test starts with a
        // connection on which the mock can push lines.
        ASSERT_TRUE(online_kit::pumpNetUntil([] { return backendState() == kBackendConnected; }));
    }
    void TearDown() override {
        mockThread_.Stop();
        backend_mock::disconnectClient();
        symTableReset();
    }
    // Pushes the line and a marker behind it; true when the line ran.
    bool Push(const std::string& line) { return backend_mock::pushAndRun(mock_, console_, line); }

    CRecordingConsole                       console_;
    peer_harness::fs::path                  scratch_;
    CMockBackend                            mock_;
    // Holds a reference to mock_ and is declared after it, so it is destroyed first. Keep this
    // order.
    peer_harness::CPeerThread<CMockBackend> mockThread_{mock_};
};

TEST_F(BackendPushedLines, OnlyTheBackendsAnswersRun) {
    g_pushedResult = 0;
    netRegisterErrorHandler(131, onPushedResult);
    const struct {
        const char* line;
        bool        runs;
    } cases[] = {
        {"backend login a b", false},
        {"backend signup", false},
        {"backend save", false},
        {"net openlink x", false},
        {"menucmd StartQuit", false},
        {"backend result 131", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Push(c.line), c.runs);
    }
    // Push() shows that the line was let through; this shows that the command then took effect and
    // reached its handler.
    EXPECT_EQ(g_pushedResult, 131);
    netRegisterErrorHandler(131, nullptr);
}

TEST_F(BackendPushedLines, ConnectLineReachesTheRelay) {
    SRelayScript script;
    script.tickets.push_back({kTicket, 0, "Ann", false, -1});
    script.autoStart = false;
    script.pingMs = 0;
    CLockstepRelay relay;
    std::string error;
    // Must come before the relay's thread starts and before the port is read, as the pushed line
    // below needs the port the relay really listens on.
    ASSERT_TRUE(relay.Start(script, SLockstepRelayOptions(), &error)) << error;
    peer_harness::CPeerThread<CLockstepRelay> relayThread(relay);
    relayThread.Start();
    const std::string line = "net connect 127.0.0.1 " + std::to_string(relay.Ports().at(0)) + " " +
                             std::to_string(kTicket);
    EXPECT_TRUE(Push(line));
    // Asks the relay's own log, so the test passes only when the relay accepted ticket 5 for slot
    // 0, not merely when the client tried to connect.
    auto joined = [&relay] {
        for (const std::string& l : relay.LogLines())
            if (l.find("slot 0 (Ann) joined") != std::string::npos) return true;
        return false;
    };
    // Waits by pumping the client's network. A plain sleep would not do, because the client's side
    // of the join makes progress only in those frames.
    EXPECT_TRUE(online_kit::pumpNetUntil(joined));
    // The client leaves while the relay's thread still runs, and only then is the thread stopped.
    netClient().Disconnect(0);
    relayThread.Stop();
}

}  // namespace
