// The browser log-in with a test client in the browser's place: the pages
// the local web server answers, when an end page counts, and that the
// ticket reaches the log-in by direct call, never as console text.

#include "game/online/browserLogin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/app/tavoEventQueue.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "game/online/backendLogin.h"
#include "game/online/netSettings.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/plainHttpClient.h"
#include "tests/support/testPacks.h"

namespace {

using online_kit::CRecordingBrowser;
using online_kit::CRecordingConsole;
using online_kit::CScratchSettingsFile;

constexpr const char* kWebPages = "https://pages.example.test";
constexpr const char* kTicket   = "TiCkEt-0123._~%2Fz";

// One request as a browser sends it; the whole answer ("" when the server
// could not be reached).
std::string browserGet(uint16_t port, const std::string& target) {
    return plain_http::exchange(port, plain_http::get(target)).raw;
}

bool isPage(const std::string& answer) { return answer.rfind("HTTP/1.1 200 OK\r\n", 0) == 0; }

// The server of a configured backend, the pages of the base pack, and the
// console, browser and log-in recorded.
class BrowserLogin : public testing::Test {
protected:
    void SetUp() override {
        browserLoginResetForTest();
        backendLoginResetForTest();
        resetGameLoopEventsForTest();
        consoleCancelAll();
        netSettingsResetForTest();
        netSettingsReadAtEntry();
        ASSERT_TRUE(oauthServerStart());
        port_ = oauthServerPort();
        ASSERT_NE(port_, 0);
        // The pages as the base pack carries them.
        unmountAllPacks();
        setFileEnableTavoFS(true);
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({
            {kOauthStartPagePath, test_packs::sourceText(kOauthStartPagePath)},
            {kOauthEndPagePath, test_packs::sourceText(kOauthEndPagePath)},
        }));
        browserLoginLoadPages();
    }
    void TearDown() override {
        browserLoginResetForTest();
        backendLoginResetForTest();
        resetGameLoopEventsForTest();
        consoleCancelAll();
        unmountAllPacks();
        netSettingsResetForTest();
    }
    // What the worker handed over runs, and what that queued.
    static void RunHandedOver() {
        drainGameLoopEvents();
        consoleRunPending(0.0f);
        consoleRunPending(0.0f);
    }
    std::string Get(const std::string& target) const { return browserGet(port_, target); }
    // The value of the last log-in started, as its start address carries it.
    std::string State() const {
        if (browser_.Opened().empty()) return "";
        const std::string address = browser_.Opened().back();
        const size_t at = address.find("&state=");
        return at == std::string::npos ? "" : address.substr(at + 7);
    }
    // An end page for the log-in under way: the query and its value.
    std::string End(const std::string& query) const { return "/oauthend?" + query + "&state=" + State(); }
    // No line that ran or waits holds the ticket.
    void ExpectTicketNowhere(const std::string& ticket) const {
        for (const auto& r : console_.Ran()) {
            EXPECT_EQ(r.line.find(ticket), std::string::npos) << r.line;
        }
        for (const auto& q : CRecordingConsole::Queued()) {
            EXPECT_EQ(q.line.find(ticket), std::string::npos) << q.line;
        }
    }

    CScratchSettingsFile settings_{CScratchSettingsFile::Place::environmentFile,
                                   std::string("Net_BackendHost = b.test\nNet_WebPages = ") + kWebPages + "\n"};
    CRecordingConsole    console_;
    CRecordingBrowser    browser_;
    uint16_t             port_ = 0;
};

TEST_F(BrowserLogin, TheStartAndEndPagesLogIn) {
    startBrowserLogin(BrowserLoginProvider::google);
    const std::string start = "http://localhost:" + std::to_string(port_) + "/oauthstart?provider=google&state=";
    ASSERT_EQ(browser_.Opened().size(), 1u);
    EXPECT_EQ(browser_.Opened()[0].rfind(start, 0), 0u) << browser_.Opened()[0];
    const std::string state = State();
    EXPECT_EQ(state.size(), 32u);
    EXPECT_EQ(state.find_first_not_of("0123456789abcdef"), std::string::npos) << state;
    consoleRunPending(0.0f);
    EXPECT_TRUE(console_.RanLine("menucmd MF_GoogleLoginPC"));

    const std::string page = Get("/oauthstart?provider=google&state=" + state);
    EXPECT_TRUE(isPage(page)) << page;
    EXPECT_NE(page.find(std::string("\"") + kWebPages + "/login\""), std::string::npos) << "the maker's address filled in";
    EXPECT_EQ(page.find(kOauthLoginPageMark), std::string::npos);

    // Another web page that sends the browser to the end page while the
    // log-in is under way hands nothing over and ends nothing.
    for (const std::string& other : {std::string("/oauthend?auth=evil"), std::string("/oauthend?auth=evil&state=abc"),
                                     "/oauthend?auth=evil&state=" + state + "0",
                                     "/oauthend?state=abc&auth=evil&state=" + state}) {
        EXPECT_TRUE(isPage(Get(other))) << other;
        RunHandedOver();
        EXPECT_EQ(backendLoginAuthTicketCalls(), 0) << other;
        EXPECT_FALSE(console_.RanLine("menucmd MF_OpenidCancelled")) << other;
    }

    const std::string end = Get(End(std::string("auth=") + kTicket));
    EXPECT_TRUE(isPage(end));
    EXPECT_NE(end.find("You may now close this window."), std::string::npos);
    RunHandedOver();
    EXPECT_EQ(backendLoginAuthTicketCalls(), 1);
    EXPECT_TRUE(console_.RanLine("menucmd MF_GoogleLoginPCDone"));
    EXPECT_EQ(browserLoginLog().raises, 1) << "the game window comes to the front";
    ExpectTicketNowhere(kTicket);

    // A reloaded end page answers again and hands nothing over.
    console_.Clear();
    EXPECT_TRUE(isPage(Get(End("auth=another"))));
    RunHandedOver();
    EXPECT_EQ(backendLoginAuthTicketCalls(), 1);
    EXPECT_TRUE(console_.Ran().empty());

    // The portal's log-in opens its own start address, with a value of its
    // own.
    startBrowserLogin(BrowserLoginProvider::plimo);
    EXPECT_EQ(browser_.Opened().back(),
              "http://localhost:" + std::to_string(port_) + "/oauthstart?provider=plimo&state=" + State());
    EXPECT_NE(State(), state);
    consoleRunPending(0.0f);
    EXPECT_TRUE(console_.RanLine("menucmd MF_PlimoLoginPC"));
}

// When an end page counts, and what it hands over.
TEST_F(BrowserLogin, OnlyTheFirstEndPageOfAStartedLogInCounts) {
    struct Case {
        const char* name;
        bool        started;     // startBrowserLogin before the requests
        bool        startPage;   // the start page requested before the end page
        std::string endTarget;
        bool        loggedIn;
        bool        cancelled;   // "menucmd MF_OpenidCancelled" ran
    };
    // "{s}" stands for the log-in's value.
    const std::string ticketed = std::string("/oauthend?auth=") + kTicket + "&state={s}";
    const Case cases[] = {
        {"no log-in under way", false, true, ticketed, false, false},
        {"before the start page", true, false, ticketed, false, false},
        {"no auth value", true, true, "/oauthend?state={s}", false, true},
        {"an empty ticket", true, true, "/oauthend?auth=&state={s}", false, true},
        {"a ticket with '<'", true, true, "/oauthend?auth=ab<script>&state={s}", false, true},
        {"a ticket with a '+' blank", true, true, "/oauthend?auth=ab+cd&state={s}", false, true},
        {"auth only inside another name", true, true, "/oauthend?xauth=abc&state={s}", false, true},
        {"the path in capitals", true, true, std::string("/OAUTHEND?auth=") + kTicket + "&state={s}", true, false},
        {"the state before the ticket", true, true, "/oauthend?state={s}&auth=abc", true, false},
        {"no state", true, true, std::string("/oauthend?auth=") + kTicket, false, false},
        {"an empty state", true, true, std::string("/oauthend?auth=") + kTicket + "&state=", false, false},
        {"another log-in's state", true, true,
         std::string("/oauthend?auth=") + kTicket + "&state=0123456789abcdef0123456789abcdef", false, false},
        {"the state in other letters", true, true, std::string("/oauthend?auth=") + kTicket + "&State={s}", false,
         false},
    };
    const uint16_t port = oauthServerPort();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        consoleExecute("mongoose cancelGoogleLogin");   // no log-in under way
        consoleRunPending(0.0f);
        backendLoginResetForTest();
        console_.Clear();
        if (c.started) startBrowserLogin(BrowserLoginProvider::google);
        consoleRunPending(0.0f);
        console_.Clear();
        if (c.startPage) {
            EXPECT_TRUE(isPage(browserGet(port, "/oauthstart?provider=google")));
        }
        std::string target = c.endTarget;
        const size_t mark = target.find("{s}");
        if (mark != std::string::npos) target.replace(mark, 3, c.started ? State() : "");
        EXPECT_TRUE(isPage(browserGet(port, target))) << "the end page is answered in any case";
        RunHandedOver();
        EXPECT_EQ(backendLoginAuthTicketCalls(), c.loggedIn ? 1 : 0);
        EXPECT_EQ(console_.RanLine("menucmd MF_OpenidCancelled"), c.cancelled);
        ExpectTicketNowhere(kTicket);
    }
    // The start page's path is exact.
    EXPECT_EQ(browserGet(port, "/OAUTHSTART?provider=google").rfind("HTTP/1.1 404", 0), 0u);
    EXPECT_EQ(browserGet(port, "/other").rfind("HTTP/1.1 404", 0), 0u);
}

// The end page's query: the "auth" parameter, URL-safe, at most 2,048.
TEST(BrowserLoginQuery, TheTicketIsTheUrlSafeAuthValue) {
    const std::string longest(kOauthTicketMax, 'a');
    const struct {
        const char* name;
        std::string query;
        bool        found;
        std::string ticket;
    } cases[] = {
        {"alone", "auth=abc", true, "abc"},
        {"with a state after", "auth=abc&state=x", true, "abc"},
        {"after another value", "state=x&auth=a%2Fb", true, "a%2Fb"},
        {"every safe kind", "auth=Az09%._~-", true, "Az09%._~-"},
        {"the longest", "auth=" + longest, true, longest},
        {"one too long", "auth=" + longest + "a", false, ""},
        {"empty", "auth=", false, ""},
        {"a blank", "auth=a b", false, ""},
        {"a '<'", "auth=a<b", false, ""},
        {"a quote", "auth=a\"b", false, ""},
        {"none", "state=x", false, ""},
        {"a longer name", "xauth=abc", false, ""},
        {"the name only", "auth", false, ""},
        {"no query", "", false, ""},
    };
    for (const auto& c : cases) {
        std::string ticket = "left over";
        EXPECT_EQ(oauthEndTicket(c.query.c_str(), ticket), c.found) << c.name;
        EXPECT_EQ(ticket, c.ticket) << c.name;
    }
}

TEST(BrowserLoginQuery, TheLogInAddressIsAnHttpsAddressOrNothing) {
    const struct {
        const char* webPages;
        const char* address;
    } cases[] = {
        {"https://pages.example.test", "https://pages.example.test/login"},
        {"https://pages.example.test/", "https://pages.example.test/login"},
        {"https://pages.example.test:8443/a", "https://pages.example.test:8443/a/login"},
        {"http://pages.example.test", ""},
        {"https://pages.example.test/\";alert(1)//", ""},
        {"https://", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(oauthLoginAddress(c.webPages), c.address) << c.webPages;
    }
}

// Without a server (offline, or no port) nothing starts; before the pages
// are read nothing is answered.
class BrowserLoginWithoutServer : public testing::Test {
protected:
    void SetUp() override {
        browserLoginResetForTest();
        consoleCancelAll();
        netSettingsResetForTest();
    }
    void TearDown() override {
        browserLoginResetForTest();
        resetGameLoopEventsForTest();
        consoleCancelAll();
        netSettingsResetForTest();
    }
    CRecordingConsole console_;
    CRecordingBrowser browser_;
};

TEST_F(BrowserLoginWithoutServer, OfflineNoServerRunsAndGoogleLoginDoesNothing) {
    CScratchSettingsFile offline(CScratchSettingsFile::Place::environmentFile, "Net_WebPages = https://p.test\n");
    netSettingsReadAtEntry();
    EXPECT_FALSE(oauthServerStart());
    EXPECT_FALSE(oauthServerRunning());
    EXPECT_EQ(oauthServerPort(), 0);
    EXPECT_TRUE(consoleExecute("backend googleLogin"));
    EXPECT_TRUE(consoleExecute("backend plimoLogin"));
    EXPECT_TRUE(consoleExecute("mongoose cancelGoogleLogin"));
    consoleRunPending(0.0f);
    EXPECT_TRUE(browser_.Opened().empty());
    EXPECT_FALSE(console_.RanLine("menucmd MF_GoogleLoginPC"));
    EXPECT_FALSE(console_.RanLine("menucmd MF_OpenidCancelled"));
}

TEST_F(BrowserLoginWithoutServer, NothingIsAnsweredBeforeThePagesAreRead) {
    CScratchSettingsFile online(CScratchSettingsFile::Place::environmentFile, "Net_BackendHost = b.test\n");
    netSettingsReadAtEntry();
    ASSERT_TRUE(oauthServerStart());
    EXPECT_TRUE(consoleExecute("backend googleLogin"));
    EXPECT_EQ(browser_.Opened().size(), 1u) << "the server runs, so the browser opens";
    const uint16_t port = oauthServerPort();
    EXPECT_EQ(browserGet(port, "/oauthstart?provider=google").rfind("HTTP/1.1 404", 0), 0u);
    EXPECT_EQ(browserGet(port, "/oauthend?auth=abc").rfind("HTTP/1.1 404", 0), 0u);
    EXPECT_EQ(gameLoopEventsPending(), 0);
    std::string answer;
    EXPECT_FALSE(oauthPageAnswer("/oauthend", "auth=abc", answer));
}

// Browsers racing each other: of several end pages sent at once while the
// main thread drains and runs what they post, exactly one logs in.
TEST_F(BrowserLogin, OfEndPagesSentAtOnceOneCounts) {
    startBrowserLogin(BrowserLoginProvider::google);
    EXPECT_TRUE(isPage(Get("/oauthstart?provider=google")));
    std::atomic<int> answered{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> browsers;
    for (int i = 0; i < 4; ++i) {
        browsers.emplace_back([this, &answered, &finished, i] {
            if (isPage(Get(End("auth=ticket" + std::to_string(i))))) ++answered;
            ++finished;
        });
    }
    while (finished.load() < 4) {
        RunHandedOver();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& t : browsers) t.join();
    RunHandedOver();
    EXPECT_EQ(answered.load(), 4);
    EXPECT_EQ(backendLoginAuthTicketCalls(), 1);
    EXPECT_FALSE(console_.RanLine("menucmd MF_OpenidCancelled"));
}

// A cancel from the waiting dialog ends the log-in: a late end page no
// longer counts.
TEST_F(BrowserLogin, ACancelledLogInIgnoresALateEndPage) {
    startBrowserLogin(BrowserLoginProvider::google);
    EXPECT_TRUE(isPage(Get("/oauthstart?provider=google")));
    EXPECT_TRUE(consoleExecute("mongoose cancelGoogleLogin"));
    consoleRunPending(0.0f);
    EXPECT_TRUE(console_.RanLine("menucmd MF_OpenidCancelled"));
    EXPECT_TRUE(isPage(Get(End(std::string("auth=") + kTicket))));
    RunHandedOver();
    EXPECT_EQ(backendLoginAuthTicketCalls(), 0);
    // Nor is a "googleToken" line typed by hand anything without a ticket.
    EXPECT_TRUE(consoleExecute("mongoose googleToken"));
    EXPECT_EQ(backendLoginAuthTicketCalls(), 0);
}

}  // namespace
