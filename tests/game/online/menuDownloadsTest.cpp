// The menus' downloads against the mock backend: the FAQ and patch-notes
// updates over the persistent connection (the digest sent as "hash", an
// empty answer when it is current) and news pages over HTTPS, whose lines
// may only fill the news ticker.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/net/tavoHttp.h"
#include "TavoEngine/menus/tavoNews.h"
#include "TavoEngine/menus/tavoTextPages.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/backendLogin.h"
#include "game/online/netClient.h"
#include "tests/support/backendMockClient.h"
#include "tests/support/mockBackendStart.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/peerHarness.h"
#include "tools/httpFileServer/httpFileServer.h"
#include "tools/mockBackend/mockBackend.h"
#include "tools/mockBackend/mockPages.h"
#include "tools/testCa/testCa.h"

namespace {

// The same token is handed to startMock as an accepted login and to backendLoggedIn in Connect, so
// the two uses have to stay equal.
constexpr const char* kToken = "tok-2718";

using Lines = std::vector<std::string>;

// Shared fixture: pages_ supplies what mock_ serves on its own thread, while the test thread runs
// console lines and pumps the client until the answer is in. Only the FAQ and patch-notes test
// calls Connect; the news tests download without logging in.
class MenuDownloads : public testing::Test {
protected:
    // The order matters: the pages are installed before the mock's thread starts, and that thread
    // is running before the client is set up against it. The endpoint, page and news state is
    // global, so it is cleared here and again in TearDown to keep one test's texts out of the
    // next.
    void SetUp() override {
        symTableReset();
        scratch_ = peer_harness::testScratch();
        ASSERT_NO_FATAL_FAILURE(backend_mock::startMock(mock_, scratch_, {kToken}, ""));
        pages_.Install(mock_);
        mockThread_.Start();
        ASSERT_NO_FATAL_FAILURE(backend_mock::connectQuietClient(mock_, scratch_));
        backendEndpointsResetForTest();
        textPagesResetForTest();
        newsResetForTest();
        clearConsoleReports();
    }
    void TearDown() override {
        mockThread_.Stop();
        backend_mock::disconnectClient();
        backendEndpointsResetForTest();
        textPagesResetForTest();
        newsResetForTest();
    }

    // An ASSERT in a helper returns from the helper only, which is why callers wrap Connect,
    // Update and RequestNews in ASSERT_NO_FATAL_FAILURE.
    void Connect() {
        backendLoggedIn(kToken);
        ASSERT_TRUE(online_kit::pumpNetUntil([] { return backendState() == kBackendConnected; })) << backendState();
    }
    // Runs an update line and pumps until its answer has been taken and
    // what it queued has run.
    void Update(const char* line, const char* path) {
        // Taken before the line runs, because the queue counts may all be zero before the request
        // has gone out; only a rise in the request count shows that the mock really was asked.
        const int before = pages_.Requests(path);
        ASSERT_TRUE(consoleExecute(line)) << line;
        ASSERT_TRUE(online_kit::pumpNetUntil([&] {
            const CBackendCounts counts = backendCountsForTest();
            return pages_.Requests(path) > before && counts.queued == 0 && counts.inFlight == 0 && counts.done == 0;
        })) << line;
        // The predicate is true at once, so this waits for nothing more and just gives the queued
        // follow-up its turn.
        online_kit::pumpNetUntil([] { return true; });
    }
    // The port is known only once the mock is running, so the URL is built on demand. The host is
    // the test CA's server name and not an IP address, as https checks the host against the
    // certificate.
    std::string MockUrl(const std::string& path) const {
        return "https://" + std::string(kTestCaServerName) + ":" + std::to_string(mock_.Ports().at(0)) + path;
    }
    // Downloads a news page and runs what it queued.
    void RequestNews(const std::string& url) {
        const std::string line = "news request \"" + url + "\"";
        ASSERT_TRUE(consoleExecute(line.c_str()));
        CNetClient& client = netClient();
        // A request may sit in any of these three places, so all must be empty. This holds after a
        // failed download as well as a good one, which lets the failure cases use the same helper.
        ASSERT_TRUE(online_kit::pumpNetUntil([&] {
            return client.requestStart.Empty() && client.activeRequests.empty() && client.requestCompletion.Empty();
        }));
        online_kit::pumpNetUntil([] { return true; });
    }
    static Lines NewsTexts() {
        Lines out;
        for (const CNewsMessage& m : newsMessages()) out.push_back(m.text);
        return out;
    }

    online_kit::CManualClock                clock_;
    peer_harness::fs::path                  scratch_;
    CMockBackend                            mock_;
    CMockPages                              pages_;
    // Holds a reference to mock_, so it is declared after it and destroyed before it.
    peer_harness::CPeerThread<CMockBackend> mockThread_{mock_};
    online_kit::CRecordingConsole           console_;
};

TEST_F(MenuDownloads, AnUpdateSendsThePagesDigestAndTakesOnlyANewText) {
    pages_.SetFaq("Q one\n\nA one\n");
    pages_.SetPatchNotes("Build 2\n");
    ASSERT_NO_FATAL_FAILURE(Connect());

    // A clear page: an empty hash, the whole text back, then the follow-up.
    ASSERT_NO_FATAL_FAILURE(Update("faq update MP_ShowFaq", "/faq"));
    EXPECT_EQ(pages_.LastHash("/faq"), "");
    EXPECT_EQ(backendLastFormForTest("faq"), "hash=");
    EXPECT_EQ(faqPage().lines, (Lines{"Q one", "", "A one"}));
    EXPECT_TRUE(console_.RanLine("menucmd MP_ShowFaq"));
    // Copied into a string of its own, since later updates rewrite the page's digest.
    const std::string digest = faqPage().digest;
    EXPECT_EQ(digest.size(), 32u);

    // Current: the mock answers nothing, the page stays, the follow-up runs.
    console_.Clear();
    // Cleared by hand so that the check below can tell whether the second answer set it again.
    faqPage().changed = false;
    ASSERT_NO_FATAL_FAILURE(Update("faq update MP_ShowFaq", "/faq"));
    EXPECT_EQ(pages_.LastHash("/faq"), digest);
    EXPECT_EQ(faqPage().lines, (Lines{"Q one", "", "A one"}));
    EXPECT_FALSE(faqPage().changed);
    EXPECT_TRUE(console_.RanLine("menucmd MP_ShowFaq"));

    // A newer text on the backend replaces the page.
    pages_.SetFaq("Q two\n");
    // The digest sent is now that of the old text, so the mock answers with the new one. No
    // follow-up command is given this time.
    ASSERT_NO_FATAL_FAILURE(Update("faq update", "/faq"));
    EXPECT_EQ(faqPage().lines, Lines{"Q two"});
    EXPECT_NE(std::string(faqPage().digest), digest);

    // The patch notes go to their own endpoint and page.
    ASSERT_NO_FATAL_FAILURE(Update("patchnotes update", "/patchNotes"));
    EXPECT_EQ(patchNotesPage().lines, Lines{"Build 2"});
    EXPECT_EQ(faqPage().lines, Lines{"Q two"});
}

TEST_F(MenuDownloads, ANewsPageFillsTheTicker) {
    pages_.SetNews(
        "news clear\r\n"
        "news addLink \"Patch notes\" https://127.0.0.1/notes\r\n"
        "news addLink Shop https://127.0.0.1/shop noSep\r\n"
        "news addLink Forum http://127.0.0.1/forum\r\n");
    // Put in the ticker before the download; its absence from the three expected texts shows that
    // the page's own news clear ran first.
    consoleExecute("news addMsg \"from the boot script\"");
    ASSERT_NO_FATAL_FAILURE(RequestNews(MockUrl("/news.txt")));
    EXPECT_EQ(NewsTexts(), (Lines{"Patch notes", "Shop", "Forum"}));
    for (const online_kit::SRanLine& r : console_.Ran()) {
        if (r.line.rfind("news addLink", 0) == 0) {
            EXPECT_EQ(r.origin, ConsoleOrigin::news) << r.line;
        }
    }

    // A download that fails, or a page cut short, changes nothing.
    pages_.SetNews("news clear\nnews addMsg cut\n");
    // The page starts with news clear, so running even its first line would empty the ticker.
    // Unchanged texts therefore show that no part of the cut page was run.
    SMockFault cut;
    cut.path  = "/news.txt";
    cut.kind  = MockFault::closeMidBody;
    cut.value = 20;
    // The missing case asks for another path, so this single fault is still there for the second
    // case.
    cut.times = 1;
    mock_.AddFault(cut);
    struct Case {
        const char* name;
        const char* path;
    };
    for (const Case& c : {Case{"missing", "/missing.txt"}, Case{"cut short", "/news.txt"}}) {
        ASSERT_NO_FATAL_FAILURE(RequestNews(MockUrl(c.path)));
        EXPECT_EQ(NewsTexts(), (Lines{"Patch notes", "Shop", "Forum"})) << c.name;
    }
}

// A news page may fill the ticker and nothing else; each refusal is logged.
TEST_F(MenuDownloads, ANewsPageRunsNothingButTheTickersLines) {
    struct Case {
        const char* name;
        // A std::string because one of the lines is built at run time from the mock's port.
        std::string line;
        const char* refused;   // the word the log names
    };
    const Case cases[] = {
        {"a symbol", "sym set X 1", "sym"},
        {"a further download", "news request " + MockUrl("/news.txt"), "news"},
        {"a script", "exec boot.txt", "exec"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each case clears the ticker, the recorded lines
        // and the reports itself.
        newsResetForTest();
        console_.Clear();
        clearConsoleReports();
        pages_.SetNews(c.line + "\nnews addMsg after\n");
        const int before = pages_.Requests("/news.txt");
        ASSERT_NO_FATAL_FAILURE(RequestNews(MockUrl("/news.txt")));
        EXPECT_EQ(NewsTexts(), Lines{"after"}) << "the line after the refused one still runs";
        // RequestNews runs a news request line of its own, so the origin is compared too: only
        // lines run from the page count here.
        for (const online_kit::SRanLine& r : console_.Ran()) {
            EXPECT_FALSE(r.origin == ConsoleOrigin::news && r.line == c.line) << "ran from the page";
        }
        EXPECT_EQ(symGetPtr("X"), nullptr);
        // The one request is the test's own; had the page's news request line been obeyed, the
        // count would have risen by two.
        EXPECT_EQ(pages_.Requests("/news.txt"), before + 1) << "no second download";
        EXPECT_GE(consoleReportCount(), 1);
        // The log names the line's first word, so the further download is reported as refused
        // 'news' from news, although news addMsg on the next line is allowed.
        EXPECT_NE(lastConsoleReport().find(std::string("refused '") + c.refused + "' from news"), std::string::npos)
            << lastConsoleReport();
    }
}

// A page that did not come over verified https runs nothing.
TEST_F(MenuDownloads, APagePastPlainHttpRunsNothing) {
    const peer_harness::fs::path served = scratch_ / "served";
    peer_harness::fs::create_directories(served);
    {
        // The inner block closes the stream, so the text is on disk before the server starts.
        std::ofstream out(served / "news.txt", std::ios::binary);
        out << "news addMsg plain\n";
    }
    SFileServerOptions options;
    options.folder = served.string();
    CHttpFileServer files;
    std::string error;
    ASSERT_TRUE(files.Start(options, &error)) << error;
    // Declared after files, which it refers to, so it is destroyed first.
    peer_harness::CPeerThread<CHttpFileServer> filesThread{files};
    filesThread.Start();
    ASSERT_NO_FATAL_FAILURE(RequestNews("http://127.0.0.1:" + std::to_string(files.Ports().at(0)) + "/news.txt"));
    filesThread.Stop();
    // SetUp left the ticker empty and the page's only line would add a message, so an empty list
    // means that line did not run.
    EXPECT_TRUE(newsMessages().empty());
}

}  // namespace
