// The network settings: defaults, the file's lines, which file wins, and
// that the program's first users of the settings see them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineRun.h"
#include "TavoEngine/net/tavoNetEndpoints.h"
#include "game/online/browserLogin.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "game/online/netSettings.h"
#include "game/online/selfPatcher.h"
#include "tests/support/onlineTestKit.h"

namespace {

using online_kit::CScratchSettingsFile;
using Place = CScratchSettingsFile::Place;

// Clears what one test could hand to the next: the environment variable, the settings, which are
// read once per run, and the endpoints. It leaves the network client alone, so a test that starts
// the client has to undo that itself.
class NetSettings : public testing::Test {
protected:
    void SetUp() override {
        // A variable exported in the developer's shell would otherwise pick the file that gets
        // read, and the default checks would depend on the machine.
        unsetenv(kNetSettingsEnv);
        netSettingsResetForTest();
        netEndpointsResetForTest();
    }
    void TearDown() override {
        netSettingsResetForTest();
        netEndpointsResetForTest();
        consoleCancelAll();
    }
};

// Looks at a default-constructed value, with no file read. The numbers are written out here, while
// the table below compares with the kDefault constants, so a changed constant fails in this test.
TEST_F(NetSettings, DefaultsBuildInNoServiceAddress) {
    const CNetSettings d;
    EXPECT_EQ(d.backendHost, "") << "offline play";
    EXPECT_EQ(d.backendPort, 443);
    EXPECT_EQ(d.connectionPort, 443);
    EXPECT_EQ(d.trustedRoots, "");
    EXPECT_EQ(d.versionService, "");
    EXPECT_TRUE(d.patchHosts.empty());
    EXPECT_EQ(d.patchKey, "");
    EXPECT_TRUE(d.serverHosts.empty());
    EXPECT_EQ(d.webPages, "https://store.ostrelgames.com");
    EXPECT_EQ(d.bodyLimit, 16 * 1024 * 1024);
    EXPECT_EQ(d.downloadLimit, 1024LL * 1024 * 1024);
}

// Runs each text through the parser on a fresh settings object, then checks the resulting values
// and how many lines were reported. Comments, blank lines and repeated names count as no report.
TEST_F(NetSettings, LinesSetTheirValuesAndBadLinesAreReportedAndSkipped) {
    struct Case {
        const char*                               name;
        const char*                               text;
        std::function<void(const CNetSettings&)> check;
        size_t                                    reports;
    };
    const Case cases[] = {
        {"every text setting",
         "Net_BackendHost = backend.example.test\n"
         "Net_TrustedRoots = /etc/quorvel/roots.pem\n"
         "Net_VersionService = https://version.example.test/quorvel.version\n"
         "Net_PatchKey = patch.pem\n"
         "Net_WebPages = https://pages.example.test\n",
         [](const CNetSettings& s) {
             EXPECT_EQ(s.backendHost, "backend.example.test");
             EXPECT_EQ(s.trustedRoots, "/etc/quorvel/roots.pem");
             // The two slashes inside an unquoted address are kept as part of the value. In the
             // next case, slashes that follow a blank start a comment, and that blank is dropped
             // as well, leaving "b.test".
             EXPECT_EQ(s.versionService, "https://version.example.test/quorvel.version");
             EXPECT_EQ(s.patchKey, "patch.pem");
             EXPECT_EQ(s.webPages, "https://pages.example.test");
         },
         0},
        {"names ignore case; comments and blank lines",
         "// where we play\n\nnet_backendhost = b.test // the test backend\nNET_BACKENDPORT = 8443\n",
         [](const CNetSettings& s) {
             EXPECT_EQ(s.backendHost, "b.test");
             EXPECT_EQ(s.backendPort, 8443);
         },
         0},
        {"lists are blank-separated, quoted or not",
         "Net_PatchHosts = p1.test p2.test:8080\nNet_ServerHosts = \"s1.test s2.test\" s3.test\n",
         [](const CNetSettings& s) {
             // The port stays inside the list entry: "p2.test:8080" comes back as one string and
             // is not split here.
             EXPECT_EQ(s.patchHosts, (std::vector<std::string>{"p1.test", "p2.test:8080"}));
             // Quotes do not hold a list entry together. The quoted pair is split at its blank and
             // the unquoted name is appended, which gives three hosts in file order.
             EXPECT_EQ(s.serverHosts, (std::vector<std::string>{"s1.test", "s2.test", "s3.test"}));
         },
         0},
        {"ports and limits",
         "Net_BackendPort = 9000\nNet_ConnectionPort = 9001\nNet_BodyLimit = 1024\nNet_DownloadLimit = 4096\n",
         [](const CNetSettings& s) {
             EXPECT_EQ(s.backendPort, 9000);
             EXPECT_EQ(s.connectionPort, 9001);
             EXPECT_EQ(s.bodyLimit, 1024);
             EXPECT_EQ(s.downloadLimit, 4096);
         },
         0},
        {"a port of 0 and a body limit of -1 take their defaults",
         "Net_BackendPort = 0\nNet_BodyLimit = -1\n",
         [](const CNetSettings& s) {
             EXPECT_EQ(s.backendPort, 443);
             EXPECT_EQ(s.bodyLimit, kDefaultBodyLimit);
         },
         2},
        {"a port above 65535 and a download limit of 0 take their defaults",
         "Net_ConnectionPort = 70000\nNet_DownloadLimit = 0\n",
         [](const CNetSettings& s) {
             // 70000 has to be refused by a range check; merely cut to 16 bits it would pass as
             // port 4464.
             EXPECT_EQ(s.connectionPort, 443);
             EXPECT_EQ(s.downloadLimit, kDefaultDownloadLimit);
         },
         2},
        {"malformed lines are skipped, the good ones kept",
         "Net_Unknown = 1\nNet_BackendHost\nNet_BackendPort = eighty\nNet_BodyLimit = 12x\n"
         "Net_WebPages = a b\nNet_BackendHost = kept.test\n",
         [](const CNetSettings& s) {
             // Five of the six lines are reported: an unknown name, a line without an equals sign,
             // a port that is no number, a number with a trailing letter, and two words for a
             // setting that takes one. The bare Net_BackendHost line does not stop the later good
             // one from setting the host.
             EXPECT_EQ(s.backendHost, "kept.test");
             EXPECT_EQ(s.backendPort, 443);
             EXPECT_EQ(s.bodyLimit, kDefaultBodyLimit);
             EXPECT_EQ(s.webPages, kDefaultWebPages);
         },
         5},
        {"a later line wins; an empty value empties",
         "Net_BackendHost = first.test\nNet_BackendHost = \"\"\n",
         [](const CNetSettings& s) { EXPECT_EQ(s.backendHost, ""); },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNetSettings settings;
        std::vector<std::string> reports;
        netSettingsApplyText(c.text, std::strlen(c.text), "test.txt", settings, &reports);
        c.check(settings);
        EXPECT_EQ(reports.size(), c.reports);
        // A search backwards from position 0 can match only at the very start, so a result of 0
        // means the report begins with the file name passed in above, followed by "line".
        for (const std::string& r : reports)
            EXPECT_EQ(r.rfind("test.txt line ", 0), 0u) << r;
    }
}

TEST_F(NetSettings, TheEnvironmentsFileOverridesTheUsersWhichOverridesTheDefaults) {
    // No file at all: the defaults.
    netSettingsReadAtEntry();
    EXPECT_EQ(netSettings().backendHost, "");
    EXPECT_EQ(netSettings().backendPort, 443);

    {
        CScratchSettingsFile user(Place::userFile, "Net_BackendHost = user.test\nNet_BackendPort = 1001\n");
        // The read above already counts as this run's one read; without the reset the user's file
        // would not be looked at.
        netSettingsResetForTest();
        netSettingsReadAtEntry();
        EXPECT_EQ(netSettings().backendHost, "user.test");
        EXPECT_EQ(netSettings().backendPort, 1001);

        // This file has no port line on purpose: if the two files were merged, the user's 1001
        // would show through instead of 443.
        CScratchSettingsFile named(Place::environmentFile, "Net_BackendHost = named.test\n");
        // The path already follows the environment before anything is read from the file.
        EXPECT_EQ(netSettingsPath(), named.Path());
        netSettingsResetForTest();
        netSettingsReadAtEntry();
        EXPECT_EQ(netSettings().backendHost, "named.test");
        EXPECT_EQ(netSettings().backendPort, 443) << "the named file replaces the user's, not merges";

        // Read once: a changed file is not read again in this run.
        netSettingsReadAtEntry();
        EXPECT_EQ(netSettings().backendHost, "named.test");
    }
    // A variable naming a missing file leaves the defaults.
    setenv(kNetSettingsEnv, "/nonexistent/folder/quorvelNet.txt", 1);
    netSettingsResetForTest();
    netSettingsReadAtEntry();
    EXPECT_EQ(netSettings().backendHost, "");
    // TearDown does not touch the variable, so it is removed here, or tests outside this fixture
    // would inherit it.
    unsetenv(kNetSettingsEnv);
}

TEST_F(NetSettings, TheWebPagesSettingIsTheStorePagesAddress) {
    CScratchSettingsFile named(Place::environmentFile, "Net_WebPages = https://pages.example.test\n");
    online_kit::CRecordingBrowser browser;
    netSettingsReadAtEntry();
    EXPECT_TRUE(openStorePage(false, "t", 1));
    // The address is the configured site, then the page name, then the second argument as the jwt
    // parameter.
    EXPECT_EQ(browser.Opened(), (std::vector<std::string>{"https://pages.example.test/store.html?jwt=t"}));

    // No site configured at all: nothing opens, no dialog is queued.
    setStoreSiteAddress(nullptr);
    // Both records are emptied first, so the checks below see only what the second call does; the
    // page opened above would otherwise still be listed.
    consoleCancelAll();
    browser.Clear();
    EXPECT_FALSE(openStorePage(false, "t", 1));
    EXPECT_TRUE(browser.Opened().empty());
    EXPECT_TRUE(online_kit::CRecordingConsole::Queued().empty());
}

TEST_F(NetSettings, TheNetworkClientTakesTheAddressesAtItsStartUp) {
    CNetSettings settings;
    const char text[] = "Net_BackendHost = b.test\nNet_ConnectionPort = 7000\n";
    netSettingsApplyText(text, sizeof text - 1, "t", settings);
    CScratchSettingsFile named(Place::environmentFile, text);
    netSettingsReadAtEntry();
    EXPECT_EQ(netBackendHost(), "") << "the client's host is empty until its start-up";
    EXPECT_STREQ(netClient().backendHost, "");
    // Start-up is the step that carries the settings over to the client and the endpoints, so the
    // file must have been read before it.
    netInit();
    EXPECT_STREQ(netClient().backendHost, "b.test");
    EXPECT_EQ(netBackendHost(), "b.test");
    EXPECT_EQ(netEndpoints().connectionPort, 7000);
    // The fixture resets settings and endpoints only, so the started client is taken down here.
    netLeaveGame();
    netClient().ResetForTest();
}

// The whole program entry, in a child process: the start-up stops at the
// unreadable program file, after the log-in server and the network
// start-up have run; both must have seen the file's values.
TEST(NetSettingsStartup, TheLoginServerAndTheNetworkStartUpSeeTheFilesValues) {
    // The two hosts differ, so each start-up step is matched with its own line of the file.
    CScratchSettingsFile named(Place::environmentFile,
                               "Net_BackendHost = order.example.test\n"
                               "Net_WebPages = https://login.example.test\n");
    const char* argv[] = {"quorvel"};
    // The resets and the engine's start-up happen in the child and leave this process's state as
    // it was. The exit code tells what failed: 42 means both saw their values, 43 that only the
    // log-in server did, 44 that the log-in server did not, whatever the network saw. The empty
    // pattern accepts any error output.
    EXPECT_EXIT(
        {
            patchResetForTest();
            netClient().ResetForTest();
            netSettingsResetForTest();
            patchSetProgramFileForTest("/nonexistent/folder/quorvel");
            engineRun(1, argv);
            const bool serverSaw = browserLoginLog().serverStartCalls == 1 &&
                                   browserLoginLog().webPagesAtStart == "https://login.example.test" &&
                                   oauthServerRunning();
            const bool netSaw = netClient().Log().startups == 1 && netClient().Log().socketsUp &&
                                std::string(netClient().backendHost) == "order.example.test";
            std::_Exit(serverSaw && netSaw ? 42 : (serverSaw ? 43 : 44));
        },
        testing::ExitedWithCode(42), "");
}

}  // namespace

namespace {

// An empty result has two meanings, told apart by the return value: true means no file was named,
// false that the named file gave nothing. The certificate bodies are stubs, so the text is handed
// back without being parsed.
TEST_F(NetSettings, TrustedRootsAreTheNamedFileWholeOrNone) {
    const std::filesystem::path folder = std::filesystem::current_path() / "scratch" / "trustedRoots";
    std::filesystem::create_directories(folder);
    const std::string twoRoots =
        "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n"
        "-----BEGIN CERTIFICATE-----\nMIIC\n-----END CERTIFICATE-----\n";
    // Binary mode keeps the line ends byte for byte, as the result is compared with the whole
    // string. The temporary stream closes at the end of the statement, so the file is complete
    // before it is read.
    std::ofstream((folder / "roots.pem").string(), std::ios::binary) << twoRoots;
    std::ofstream((folder / "empty.pem").string(), std::ios::binary);
    struct Case {
        const char* name;
        std::string setting;
        bool        read;
        std::string pem;
    };
    const Case cases[] = {
        {"no setting: the system's store", "", true, ""},
        {"a file: all of it", (folder / "roots.pem").string(), true, twoRoots},
        {"a missing file", (folder / "missing.pem").string(), false, ""},
        {"an empty file", (folder / "empty.pem").string(), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNetSettings settings;
        settings.trustedRoots = c.setting;
        // Starts non-empty, so the cases expecting an empty result prove that the call clears old
        // contents, on failure too.
        std::string pem = "left over";
        std::string error;
        EXPECT_EQ(netReadTrustedRoots(settings, pem, &error), c.read);
        EXPECT_EQ(pem, c.pem);
        // An error text is given exactly when the read fails.
        EXPECT_EQ(error.empty(), c.read) << error;
    }
}

}  // namespace
