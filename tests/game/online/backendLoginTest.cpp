// The backend log-in: its answers (the error words, the follow-up posts,
// the suspension texts), the remembered log-in in the ticket file and the
// settings store, and whole log-ins against the mock backend's account
// table.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/net/tavoHttp.h"
#include "TavoEngine/net/tavoNetEndpoints.h"
#include "TavoEngine/net/tavoNetSocket.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/platform/tavoOsFiles.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/backendLogin.h"
#include "game/online/netClient.h"
#include "game/online/netHttp.h"
#include "tests/support/backendMockClient.h"
#include "tests/support/mockBackendStart.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/peerHarness.h"
#include "tools/mockBackend/mockAccounts.h"
#include "tools/mockBackend/mockBackend.h"
#include "tools/testCa/testCa.h"

namespace {

// A missing symbol gives a null pointer, which must not be turned into a std::string. It reads as
// empty text here, so the tests do not tell unset from empty.
std::string sym(const char* name) {
    const char* value = symGetPtr(name);
    return value != nullptr ? value : "";
}

// The result of the read is ignored: the tests care about the text alone, and expect "" when no
// e-mail is remembered.
std::string storedEmail() {
    std::string email;
    kvStore().ReadString(kRegistryKey, "email", email);
    return email;
}

// The mask keeps the nine permission bits and drops the file type. A file that cannot be examined
// gives -1, which no mode can equal, so a missing file fails a check for 0600.
int fileMode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// One request taken from the start queue, reduced to its path without the leading slash and its
// body. The equality lets whole vectors be compared.
struct SPosted {
    std::string path;
    std::string body;
    bool operator==(const SPosted& o) const { return path == o.path && body == o.body; }
};

// GoogleTest uses this to print the requests when a comparison fails; without it the message would
// show raw bytes.
std::ostream& operator<<(std::ostream& out, const SPosted& p) {
    return out << p.path << " [" << p.body << "]";
}

// The text comes back as it stands in the file, with a line break if there is one, so the tests
// can tell whether the file was rewritten.
std::string ticketText() {
    return peer_harness::fileText(loginTicketFilePath());
}

// The whole store file is read as text, so a search in it finds a ticket or password under
// whatever key it was saved.
std::string storeText() {
    return peer_harness::fileText(kvStore().FilePath());
}

// The settings folder of one test; the store and the ticket file live there.
class CScratchSettings {
public:
    // The folder has to be set before the log-in code looks for its files, as both the store and
    // the ticket path depend on it.
    CScratchSettings() { kvStoreSetFolder(peer_harness::testScratch("settings").c_str()); }
    ~CScratchSettings() { kvStoreSetFolder(nullptr); }
};

// ---------------------------------------------------------------------------
// Answers, without a peer: the log-in posts wait in the client's start
// queue, where the test reads them.

class BackendLogin : public testing::Test {
protected:
    // Nothing in this fixture pumps the network, so a log-in post stays in requestStart until
    // Posted takes it out. The address therefore needs no listener. It just has to be there,
    // because an empty host makes backendStart choose the offline state.
    void SetUp() override {
        netClient().ResetForTest();
        backendResetForTest();
        backendLoginResetForTest();
        consoleCancelAll();
        // The buffer is zeroed first because strncpy, given one byte less than its size, does not
        // end a text that fills it.
        std::memset(netClient().backendHost, 0, sizeof netClient().backendHost);
        std::strncpy(netClient().backendHost, "127.0.0.1", sizeof netClient().backendHost - 1);
        netClient().backendPort = 9;
        // Called after the host is set, since the state it picks depends on whether there is one.
        backendStart();
        // The symbol table is not reset here, so the symbols that steer the log-in are emptied one
        // by one in case another test left them set.
        for (const char* name : {"OstrelUsername", "OstrelCreateAccountNeedAgree", "SuspendedTime"}) symSet(name, "");
    }
    // Posted is called for its effect: it takes out and discards the requests still waiting before
    // the client is reset.
    void TearDown() override {
        Posted();
        backendResetForTest();
        backendLoginResetForTest();
        netClient().ResetForTest();
        consoleCancelAll();
    }
    // The posts made since the last call (the address lookup's GET too).
    static std::vector<SPosted> Posted() {
        // The queue is drained, so two calls in a row give the posts of the first step and then
        // those of the second, and a test can check its steps one at a time.
        std::vector<SPosted> posts;
        CHttpRequest* r = nullptr;
        while (netClient().requestStart.Pop(r)) {
            const std::string text(reinterpret_cast<const char*>(r->http.text.data()), r->http.text.size());
            // The first " /" is the gap between method and target, and adding 2 skips both
            // characters: "POST /agree HTTP/1.1" gives "agree", which ends at the next blank.
            const size_t path = text.find(" /") + 2;
            const size_t blank = text.find(' ', path);
            const size_t body = text.find("\r\n\r\n");
            posts.push_back({text.substr(path, blank - path),
                             body == std::string::npos ? std::string() : text.substr(body + 4)});
            // A popped request belongs to this loop, which must release it. By now the path and
            // body are copies, so nothing refers to it any more.
            httpRequestDiscard(r);
        }
        return posts;
    }
    // The lines are copied and then cancelled, so they are not run and the next call sees just the
    // lines queued after this one.
    static std::vector<std::string> QueuedLines() {
        std::vector<std::string> lines;
        for (const online_kit::SQueuedLine& q : online_kit::CRecordingConsole::Queued()) lines.push_back(q.line);
        consoleCancelAll();
        return lines;
    }
    // Hands an answer straight to the log-in code, as if the HTTP request had ended with it. The
    // length goes along, so an empty string arrives as an answer of 0 bytes.
    static void Reply(const std::string& answer) { backendLoginReply(answer.data(), answer.size()); }

    // As a member it is built before SetUp and destroyed after TearDown, so the resets in both
    // still work on the scratch folder.
    CScratchSettings settings_;
};

// Every error word of the backend, matched through its name hash, with
// its menu line or its follow-up post; all end signed out.
TEST_F(BackendLogin, EveryErrorWordGivesItsMenuLineOrFollowUp) {
    // The extra text is pasted behind the error member, so it starts with its own comma. The
    // symbols are set before the answer arrives, because the follow-up is chosen from them.
    struct Case {
        const char*              name;
        const char*              word;
        uint32_t                 hash;
        std::string              extra;     // more pairs of the answer
        std::vector<std::pair<const char*, const char*>> symbols;
        std::vector<std::string> lines;
        std::vector<SPosted>     posts;
    };
    // The hash column ties each word to a fixed number, and the three spellings of OverCapacity
    // share one. A username error posts the typed name at once if it is valid, while "no way" has
    // a blank and brings up the menu. For terms, newaccount may be a boolean or the text "true",
    // and a missing one means an existing account, where "0" in the agree symbol posts "agree" and
    // "1" asks first.
    const Case cases[] = {
        {"cancelled", "cancelled", 0x0f741bd9u, "", {}, {"menucmd MF_OpenidCancelled"}, {}},
        {"needverify", "needverify", 0x2a1c9633u, "", {}, {"menucmd MF_NeedVerify"}, {}},
        {"usernameinvalid", "usernameinvalid", 0x46447015u, "", {}, {"menucmd MF_InvalidUsername"}, {}},
        {"servererror", "servererror", 0x798b0b71u, "", {}, {"menucmd LoginFailure"}, {}},
        {"badlogin", "badlogin", 0x914a5a79u, "", {}, {"menucmd LoginFailure"}, {}},
        {"expired", "expired", 0xfb463084u, "", {}, {"menucmd LoginFailure"}, {}},
        {"username with a typed name", "username", 0x9f45ef19u, "", {{"OstrelUsername", "pilot7"}}, {},
         {{"username", "username=pilot7&session=s-1"}}},
        {"username with an invalid name", "username", 0x9f45ef19u, "", {{"OstrelUsername", "no way"}},
         {"menucmd MF_NeedUsername"}, {}},
        {"suspended for good", "suspended", 0xa0a6b6deu, "", {}, {"menucmd MF_Suspended"}, {}},
        {"suspended for a while", "suspended", 0xa0a6b6deu, ",\"suspendmins\":5", {},
         {"menucmd MF_TempSuspended"}, {}},
        {"nopassword", "nopassword", 0xcb4ef421u, "", {}, {"menucmd MF_NeedPassword"}, {}},
        {"badsteam", "badsteam", 0xcfcb632au, "", {}, {"menucmd SteamFailure"}, {}},
        {"OverCapacity", "OverCapacity", 0xd4ec4259u, "", {}, {"menucmd OverCapacity"}, {}},
        {"overcapacity in small letters", "overcapacity", 0xd4ec4259u, "", {}, {"menucmd OverCapacity"}, {}},
        {"OVERCAPACITY in capitals", "OVERCAPACITY", 0xd4ec4259u, "", {}, {"menucmd OverCapacity"}, {}},
        {"terms, new account, typed name", "terms", 0xe89b54dbu, ",\"newaccount\":true",
         {{"OstrelUsername", "pilot7"}}, {}, {{"username", "terms=1&username=pilot7&session=s-1"}}},
        {"terms, new account, no name", "terms", 0xe89b54dbu, ",\"newaccount\":\"true\"", {},
         {"menucmd MF_NeedTerms"}, {}},
        {"terms, existing account, agreed", "terms", 0xe89b54dbu, ",\"newaccount\":false",
         {{"OstrelCreateAccountNeedAgree", "0"}}, {}, {{"agree", "session=s-1"}}},
        {"terms, existing account, not agreed", "terms", 0xe89b54dbu, "",
         {{"OstrelCreateAccountNeedAgree", "1"}}, {"menucmd MF_NeedTerms"}, {}},
        {"usernametaken", "usernametaken", 0xf841878cu, "", {}, {"menucmd MF_TakenUsername"}, {}},
        {"an unlisted word", "nosuchword", nameHashNoCase("nosuchword"), "", {}, {}, {}},
        {"an empty word", "", 0xffffffffu, "", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The word is hashed by length, as part of a longer answer would be. For "nosuchword" the
        // expected value comes from nameHashNoCase, so that row also checks that the two functions
        // agree.
        EXPECT_EQ(nameHashNoCaseN(c.word, std::strlen(c.word)), c.hash);
        // The backend is not reset between rows, so the symbols are emptied by hand, or a name
        // typed for one row would turn the menu line of a later one into a post.
        symSet("OstrelUsername", "");
        symSet("OstrelCreateAccountNeedAgree", "");
        for (const auto& s : c.symbols) symSet(s.first, s.second);
        // For the temporary suspension this gives
        // {"session":"s-1","error":"suspended","suspendmins":5}. The session is in all rows
        // because the follow-up posts have to send it back.
        Reply(std::string("{\"session\":\"s-1\",\"error\":\"") + c.word + "\"" + c.extra + "}");
        EXPECT_EQ(QueuedLines(), c.lines);
        EXPECT_EQ(Posted(), c.posts);
        // A follow-up post does not bring back the logging-in state: until its own answer arrives
        // the backend counts as signed out.
        EXPECT_EQ(backendState(), kBackendSignedOut);
        EXPECT_FALSE(backendCountsForTest().hasToken);
        EXPECT_EQ(loginSessionForTest(), "s-1") << "kept for the next log-in";
        if (!c.posts.empty()) {
            EXPECT_EQ(sym("OstrelUsername"), "") << "a name is used once";
        }
    }
}

TEST_F(BackendLogin, SuspensionTimesAreMinutesHoursOrDays) {
    // The limits belong to the smaller unit: 60 is still minutes and 1440 still hours. One minute
    // more changes the unit, and the value is rounded to one decimal: 61 / 60 = 1.02 gives "1.0
    // hours", and 1441 / 1440 gives "1.0 days".
    const struct {
        int         minutes;
        const char* text;
    } cases[] = {
        {60, "60 minutes"}, {61, "1.0 hours"}, {1440, "24.0 hours"}, {1441, "1.0 days"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        Reply("{\"error\":\"suspended\",\"suspendmins\":" + std::to_string(c.minutes) + "}");
        EXPECT_EQ(sym("SuspendedTime"), c.text);
        EXPECT_EQ(QueuedLines(), std::vector<std::string>{"menucmd MF_TempSuspended"});
    }
}

// The answer's shape: keys in any case, a token beside an error, no
// answer at all, a session that could change the next form.
TEST_F(BackendLogin, AnswersEndInTheirStates) {
    // An error outweighs a token, and a session that is not fit for a form makes the whole answer
    // fail, even one with a token. A token ends the session, so "s-2" is gone afterwards. An empty
    // answer means the backend is not available, while one that cannot be read as an object just
    // signs out.
    const struct {
        const char* name;
        std::string answer;
        int         state;
        bool        token;
        const char* session;
        const char* line = nullptr;
    } cases[] = {
        {"a token", "{\"token\":\"tok-1\"}", kBackendLookup, true, ""},
        {"keys in any case", "{\"TOKEN\":\"tok-1\",\"Session\":\"s-2\"}", kBackendLookup, true, ""},
        {"a token and an error", "{\"token\":\"tok-1\",\"error\":\"badlogin\"}", kBackendSignedOut, false, "",
         "menucmd LoginFailure"},
        {"neither", "{\"session\":\"s-3\"}", kBackendSignedOut, false, "s-3"},
        {"not an object", "garbage", kBackendSignedOut, false, ""},
        {"no answer", "", kBackendNotAvailable, false, ""},
        {"a session with a form's separator", "{\"error\":\"username\",\"session\":\"s&x=1\"}", kBackendSignedOut,
         false, ""},
        {"a session with a blank and a token", "{\"token\":\"tok-1\",\"session\":\"a b\"}", kBackendSignedOut,
         false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A valid name is ready in all rows, so the username error with the session "s&x=1" would
        // be followed by a post if that session were accepted.
        symSet("OstrelUsername", "pilot7");
        // Starting from the logging-in state makes sure that a signed-out result comes from the
        // answer and is not left over from backendStart.
        backendSetState(kBackendLoggingIn);
        Reply(c.answer);
        EXPECT_EQ(backendState(), c.state);
        EXPECT_EQ(backendCountsForTest().hasToken, c.token);
        EXPECT_EQ(loginSessionForTest(), c.session);
        const std::vector<SPosted> posts = Posted();
        // A token leads straight to the address lookup, which is the one request expected. In the
        // other states nothing may be sent.
        if (c.state == kBackendLookup) {
            ASSERT_EQ(posts.size(), 1u);
            EXPECT_EQ(posts[0].path, "address");
        } else {
            EXPECT_TRUE(posts.empty()) << posts.size();
        }
        EXPECT_EQ(QueuedLines(), c.line != nullptr ? std::vector<std::string>{c.line} : std::vector<std::string>{});
        // Drops the token and the lookup state, so the next row starts without them.
        backendResetForTest();
        backendStart();
    }
}

// A failed browser log-in: the text is the error word itself, never
// spliced into an answer's text.
TEST_F(BackendLogin, ALoginErrorUsesItsTextAsTheErrorWord) {
    // The third and fourth texts would close the string and add an error or a token member if they
    // were put into JSON. Taken as one word they match nothing, so no line is queued and no token
    // appears.
    const struct {
        const char*              text;
        std::vector<std::string> lines;
    } cases[] = {
        {"cancelled", {"menucmd MF_OpenidCancelled"}},
        {"CANCELLED", {"menucmd MF_OpenidCancelled"}},
        {"x\",\"error\":\"cancelled", {}},
        {"\",\"token\":\"forged", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        backendLoginError(c.text);
        EXPECT_EQ(QueuedLines(), c.lines);
        EXPECT_EQ(backendState(), kBackendSignedOut);
        EXPECT_FALSE(backendCountsForTest().hasToken);
        EXPECT_TRUE(Posted().empty());
    }
}

// The log-in posts: encoded e-mail and password, account linking with a
// known session, tickets sent as they stand but only when URL-safe.
TEST_F(BackendLogin, LoginPostsCarryTheirForms) {
    // The characters are chosen for the form encoding: a bare "+" would be read back as a blank,
    // "&" and "=" would start new fields, and "%" would start an escape, so they become %2B, %26,
    // %3D and %25.
    backendLoginPassword("a+b@x.com", "p&ss=1 %");
    EXPECT_EQ(backendState(), kBackendLoggingIn);
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{"loginPassword", "email=a%2Bb%40x.com&pass=p%26ss%3D1%20%25"}}));
    // The address is kept as typed; the encoding applies to the form alone.
    EXPECT_EQ(loginEmailForTest(), "a+b@x.com");

    Reply("{\"error\":\"username\",\"session\":\"s-9\"}");   // no name typed: the session stays
    // Called to empty the queue of the menu line that the answer above brought up.
    QueuedLines();
    // With the session "s-9" known, the password log-in turns into linkAccount and carries that
    // session, and the ticket log-in below does the same.
    backendLoginPassword("a@x.com", "pw");
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{"linkAccount", "email=a%40x.com&pass=pw&session=s-9"}}));
    // The ticket is already encoded, so it must go out unchanged: encoding it again would turn
    // "%2B" into "%252B".
    backendLoginAuthTicket("T%2Bk.1");
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{"linkAccount", "auth=T%2Bk.1&session=s-9"}}));
    // Going on without linking sends the session itself in the place of a ticket.
    backendLoginContinue();
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{"loginAuthTicket", "auth=s-9"}}));

    // An answer without a session clears the one that was kept, so the same ticket now goes to
    // loginAuthTicket and not to linkAccount.
    Reply("{}");
    backendLoginAuthTicket("T%2Bk.1");
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{"loginAuthTicket", "auth=T%2Bk.1"}}));
    // Because tickets are sent without encoding, one with a character that is not URL-safe is
    // refused: "a&session=x" would otherwise add a field of its own. Nothing is posted and the
    // state becomes signed out.
    for (const char* bad : {"a&session=x", "with blank", "<script>", ""}) {
        SCOPED_TRACE(bad);
        backendLoginAuthTicket(bad);
        EXPECT_TRUE(Posted().empty());
        EXPECT_EQ(backendState(), kBackendSignedOut);
    }
    // All 2,049 characters are URL-safe, so this ticket is refused for its length.
    backendLoginAuthTicket(std::string(2049, 'a').c_str());
    EXPECT_TRUE(Posted().empty());
}

// The log-in command's password symbol is emptied as it is read.
TEST_F(BackendLogin, ThePasswordSymbolIsEmptiedAtOnce) {
    symSet("OstrelLogin", "a@x.com");
    symSet("OstrelPassword", "hunter2");
    // The names of the symbols are passed, not their values, so that the function can empty the
    // password symbol itself.
    backendLoginFromSymbols("OstrelLogin", "OstrelPassword");
    // Checked while the post still waits in the queue, so the symbol is known to be emptied
    // without an answer having come.
    EXPECT_EQ(sym("OstrelPassword"), "");
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{"loginPassword", "email=a%40x.com&pass=hunter2"}}));
}

// The remembered log-in: the ticket file (owner only) and "email", both
// empty when the log-in is not remembered, both emptied at once when the
// choice changes.
TEST_F(BackendLogin, TheRememberedLoginFollowsTheChoice) {
    // The first log-in is made without asking to be remembered, so its token must leave no trace
    // in either place.
    backendLoginPassword("a@x.com", "pw");
    Reply("{\"token\":\"tok-1\"}");
    EXPECT_EQ(ticketText(), "");
    EXPECT_EQ(storedEmail(), "");

    backendResetForTest();
    backendStart();
    // The choice is made before the log-in, and the token is written when the answer arrives,
    // together with the e-mail of the log-in that led to it.
    backendSetRemember(true);
    backendLoginPassword("a@x.com", "pw");
    Reply("{\"token\":\"tok-2\"}");
    EXPECT_EQ(ticketText(), "tok-2");
    EXPECT_EQ(fileMode(loginTicketFilePath()), 0600);
    EXPECT_EQ(storedEmail(), "a@x.com");
    // The ticket belongs in its own file, and the settings store must not hold a copy.
    EXPECT_EQ(storeText().find("tok-2"), std::string::npos);

    // No answer and no restart come between this call and the checks, so both values have to be
    // emptied by the call itself.
    backendSetRemember(false);
    EXPECT_EQ(ticketText(), "");
    EXPECT_EQ(storedEmail(), "");
}

// Start-up: the ticket file, or an old "auth" value moved into it once.
TEST_F(BackendLogin, StartupReadsTheStoredLogin) {
    struct Case {
        const char* name;
        const char* file;       // null: no file
        const char* oldAuth;    // null: no value
        const char* ticket;     // the ticket file afterwards
        int         state;
    };
    // A line break at the end of the file is tolerated when it is read, but the file is not
    // rewritten. With both sources present the file is used, and the old value is removed all the
    // same. "a b" is not a usable ticket, so the start ends signed out and the file is left as it
    // is.
    const Case cases[] = {
        {"nothing stored", nullptr, nullptr, "", kBackendSignedOut},
        {"a ticket file", "tok-f", nullptr, "tok-f", kBackendTicketLoaded},
        {"a ticket file with a line break", "tok-f\n", nullptr, "tok-f\n", kBackendTicketLoaded},
        {"an old value moves", nullptr, "tok-old", "tok-old", kBackendTicketLoaded},
        {"the file wins over an old value", "tok-f", "tok-old", "tok-f", kBackendTicketLoaded},
        {"a file with a blank holds no ticket", "a b", nullptr, "a b", kBackendSignedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        if (c.file != nullptr)
            ASSERT_TRUE(osWriteOwnerOnlyFile(loginTicketFilePath().c_str(), c.file, std::strlen(c.file), error));
        else
            std::remove(loginTicketFilePath().c_str());
        // Each row starts without an old value and then writes its own, so the check further down
        // speaks of this row alone.
        kvStore().Delete(kRegistryKey, "auth");
        if (c.oldAuth != nullptr) kvStore().WriteString(kRegistryKey, "auth", c.oldAuth);
        kvStore().WriteString(kRegistryKey, "email", "a@x.com");
        backendResetForTest();
        backendLoginResetForTest();
        // Loading must come before backendStart: it reads the ticket, and the start then chooses
        // between kBackendTicketLoaded and kBackendSignedOut by what was found.
        loginLoadRegistry();
        backendStart();
        EXPECT_EQ(backendState(), c.state);
        EXPECT_EQ(ticketText(), c.ticket);
        std::string left;
        EXPECT_FALSE(kvStore().ReadString(kRegistryKey, "auth", left)) << "no ticket stays in the store";
        // The search covers the raw file, so it would also find a ticket stored under another key.
        EXPECT_EQ(storeText().find("tok-"), std::string::npos);
        // A usable ticket is what makes a log-in remembered. The OstrelLoginForget symbol has the
        // opposite sense, so "0" goes with remembered, and the e-mail is offered in both cases.
        const bool remembered = c.state == kBackendTicketLoaded;
        EXPECT_EQ(backendRemembersLogin(), remembered);
        EXPECT_EQ(sym("OstrelLoginForget"), remembered ? "0" : "1");
        EXPECT_EQ(sym("OstrelLogin"), "a@x.com");
        // Limited to the row where the start-up code wrote the ticket file itself; in the others
        // the mode is the work of this test's own write.
        if (c.oldAuth != nullptr && c.file == nullptr) {
            EXPECT_EQ(fileMode(loginTicketFilePath()), 0600);
        }
    }
    // Offline play reads the ticket but starts nothing with it.
    std::memset(netClient().backendHost, 0, sizeof netClient().backendHost);
    backendResetForTest();
    loginLoadRegistry();
    backendStart();
    // The empty host decides the state before any ticket does.
    EXPECT_EQ(backendState(), kBackendOffline);
}

// ---------------------------------------------------------------------------
// Against the mock backend's account table.

constexpr const char* kEmail    = "pilot@example.com";
// The blank and the "&" make the password arrive wrong unless the form encodes it.
constexpr const char* kPassword = "s3cret pass&word";
// The token that the account answers with. The stored-ticket test also writes it as the remembered
// ticket.
constexpr const char* kToken    = "tok-77f1e2";

class BackendLoginMock : public testing::Test {
protected:
    // Answers and accounts are installed before the mock's thread starts, so they are in place for
    // the first request, and the client connects last.
    void SetUp() override {
        scratch_ = peer_harness::testScratch("peer");
        std::string error;
        SMockBackendOptions mock;
        ASSERT_TRUE(mockOptionsWithTestCa(scratch_, mock, error)) << error;
        mock.addressHost = kTestCaServerName;
        ASSERT_TRUE(mock_.Start(mock, &error)) << error;
        // A connected client asks for /store by itself, as the path lists in the tests show, so
        // the mock needs an answer for it.
        mock_.SetAnswer("/store", mockText("sym set StoreLine 1\n"));
        accounts_.AddAccount({kEmail, kPassword, "browser-ticket", kToken});
        accounts_.Install(mock_);
        mockThread_.Start();
        ASSERT_NO_FATAL_FAILURE(backend_mock::connectClient(mock_, scratch_));
        for (const char* name : {"OstrelUsername", "OstrelCreateAccountNeedAgree"}) symSet(name, "");
    }
    // The thread is stopped before the client disconnects, so the mock is no longer being run
    // during the rest of the clean-up.
    void TearDown() override {
        mockThread_.Stop();
        backend_mock::disconnectClient();
    }
    static bool PumpUntil(const std::function<bool()>& done) { return online_kit::pumpNetUntil(done); }
    // These are all captures, from the log-in requests to those of the connection, and the leading
    // slash is kept, unlike in the paths that Posted gives.
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const SMockCapture& c : mock_.Captures()) paths.push_back(c.path);
        return paths;
    }

    online_kit::CManualClock                clock_;
    online_kit::CRecordingConsole           console_;
    peer_harness::fs::path                  scratch_;
    CMockBackend                            mock_;
    CMockAccounts                           accounts_;
    // It refers to mock_ and so comes after it: the reverse order of destruction ends the thread
    // object first.
    peer_harness::CPeerThread<CMockBackend> mockThread_{mock_};
};

// Log-in, the terms to agree to, a user name to choose, then the token:
// each follow-up post carries the session of the answer before it, and the
// chain ends connected.
TEST_F(BackendLoginMock, AChainOfFollowUpsEndsWithTheToken) {
    backendStart();
    // Two failures are queued in this order, so the password post gets "terms", the follow-up gets
    // "username", and the third post finds the account's normal answer.
    for (const char* word : {"terms", "username"}) {
        SMockLoginError error;
        error.error = word;
        accounts_.FailNext(error);
    }
    // "0" answers the terms with /agree, without a menu. The typed name must outlast that step,
    // because the username error after it needs the name.
    symSet("OstrelCreateAccountNeedAgree", "0");
    symSet("OstrelUsername", "pilot7");
    backendLoginPassword(kEmail, kPassword);
    ASSERT_TRUE(PumpUntil([] { return backendState() == kBackendConnected; })) << backendState();
    // The exact list shows that no step is repeated: three log-in posts, then the address lookup,
    // then the first request of the connection.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/loginPassword", "/agree", "/username", "/address", "/store"}));
    // This is the value after decoding, so it equals the password as typed.
    EXPECT_EQ(accounts_.LastFormValue("/loginPassword", "pass"), kPassword);
    // The mock numbers its sessions, so "sess-1" here and "sess-2" below show that a post uses the
    // newest session and not the first one.
    EXPECT_EQ(accounts_.LastFormValue("/agree", "session"), "sess-1");
    EXPECT_EQ(accounts_.LastFormValue("/username", "session"), "sess-2");
    EXPECT_EQ(accounts_.LastFormValue("/username", "username"), "pilot7");
    EXPECT_EQ(mock_.AuthAccepted(), 1);
    EXPECT_EQ(loginSessionForTest(), "");
}

// A ticket stored by an earlier run connects at start-up without a log-in
// request; so does an old "auth" value, which moves into the ticket file.
TEST_F(BackendLoginMock, AStoredTicketConnectsWithoutALoginRequest) {
    const struct {
        const char* name;
        bool        oldValue;
    } cases[] = {{"the ticket file", false}, {"an old settings value", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // The row before may have left a ticket file, which would win over the old settings value
        // and hide whether that value is moved.
        std::remove(loginTicketFilePath().c_str());
        if (c.oldValue)
            kvStore().WriteString(kRegistryKey, "auth", kToken);
        else
            ASSERT_TRUE(osWriteOwnerOnlyFile(loginTicketFilePath().c_str(), kToken, std::strlen(kToken), error));
        // The mock runs through both rows and its counts keep growing, so the row compares with
        // the values taken here.
        const int accepted = mock_.AuthAccepted();
        const size_t captures = mock_.Captures().size();
        // Stands in for a restart of the program: the connection and token of the row before are
        // dropped, and what follows has to come from the stored ticket.
        backendResetForTest();
        loginLoadRegistry();
        backendStart();
        // Checked before any pumping: the ticket alone sets this state, and the connection follows
        // from it.
        EXPECT_EQ(backendState(), kBackendTicketLoaded);
        ASSERT_TRUE(PumpUntil([] { return backendState() == kBackendConnected; })) << backendState();
        EXPECT_EQ(mock_.AuthAccepted(), accepted + 1);
        std::vector<std::string> paths = Paths();
        // Removes the captures of earlier rows. What is left starts with /address, so no log-in
        // request was made.
        paths.erase(paths.begin(), paths.begin() + static_cast<long>(captures));
        EXPECT_EQ(paths, (std::vector<std::string>{"/address", "/store"}));
        EXPECT_EQ(ticketText(), kToken);
        std::string left;
        EXPECT_FALSE(kvStore().ReadString(kRegistryKey, "auth", left));
    }
}

// A remembered log-in and a sign-out with the debug log on: the ticket
// file is the owner's alone, the sign-out reaches the backend and empties
// it, and the ticket and the password show up in no log line, symbol,
// console line (run or waiting) or settings value.
TEST_F(BackendLoginMock, TheTicketStaysOutOfLogsSymbolsAndLines) {
    backendStart();
    // The debug log is a process-wide switch, so its old value is kept and put back after the run.
    const bool logWas = consoleDebugLogEnabled();
    setConsoleDebugLog(true);
    // Capturing starts before the password is set, so the output of the whole log-in is searched.
    testing::internal::CaptureStderr();
    backendSetRemember(true);
    symSet("OstrelLogin", kEmail);
    symSet("OstrelPassword", kPassword);
    backendLoginFromSymbols("OstrelLogin", "OstrelPassword");
    // Results up to the sign-out are kept in variables and checked later. A failed ASSERT here
    // would leave the test with stderr still captured and the debug log on.
    const bool connected = PumpUntil([] { return backendState() == kBackendConnected; });
    // Ticket, mode and store are read before the sign-out, which empties the ticket file.
    const std::string ticket = ticketText();
    const int mode = fileMode(loginTicketFilePath());
    std::vector<std::string> waiting;
    for (const online_kit::SQueuedLine& q : online_kit::CRecordingConsole::Queued()) waiting.push_back(q.line);
    // Prints the symbols into the captured log, so the search of the log also covers their values.
    symPrint(nullptr);
    const std::string store = storeText();
    backendSignout();
    // The mock's own count is awaited, which shows that the sign-out arrived there and did not
    // just change the local state.
    const bool signedOut = PumpUntil([this] { return accounts_.Signouts() == 1; });
    const std::string log = testing::internal::GetCapturedStderr();
    setConsoleDebugLog(logWas);

    ASSERT_TRUE(connected) << backendState();
    EXPECT_TRUE(signedOut);
    EXPECT_EQ(ticket, kToken);
    EXPECT_EQ(mode, 0600);
    // Guards the searches below: if nothing had been captured, they would all succeed without
    // proving anything.
    EXPECT_NE(log.find("Sym: OstrelLogin"), std::string::npos) << "the symbols were printed";
    // "s3cret" is the part of the password before its blank. It also finds an encoded copy such as
    // "s3cret%20pass%26word", which a search for the whole password would miss.
    for (const char* secret : {kToken, kPassword, "s3cret"}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(log.find(secret), std::string::npos);
        EXPECT_EQ(store.find(secret), std::string::npos);
        for (const std::string& line : waiting) EXPECT_EQ(line.find(secret), std::string::npos);
        // These are the lines that were already run, while the loop above covers those still
        // waiting at the time of the copy.
        for (const online_kit::SRanLine& r : console_.Ran()) EXPECT_EQ(r.line.find(secret), std::string::npos);
    }
    EXPECT_EQ(backendState(), kBackendSignedOut);
    EXPECT_EQ(ticketText(), "");
    EXPECT_EQ(storedEmail(), kEmail) << "the e-mail stays remembered";
}

}  // namespace
