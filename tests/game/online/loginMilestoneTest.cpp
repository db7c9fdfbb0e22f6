// The log-in, end to end: the program's own start-up, headless, run by the
// scripted test client (tests/support/testClient) as a process of its own
// with a settings file that names the mock backend (tools/mockBackend,
// served on a thread of this test) at 127.0.0.1 and trusts the test
// certificate authority (tools/testCa). The command line's "/login" gives
// an e-mail and password; the program takes them through the log-in
// screen ("varn autoLogin", "menucmd DoLogin") to the backend, connects,
// is authorized, finds no patch (there is no version service), loads the
// game data and receives the account's stored loadout and settings. The
// client's script then asks for the log-in to be remembered and ends the
// run. A second start signs in with the stored ticket alone, then signs
// out.
//
// The table runs the ways the log-in does not get through: the log-in not
// remembered, a wrong password, a server certificate for another address
// and a backend that is not there.
//
// What the client saw is read from its trace: the lines the script
// watches, and "echo" lines that the script runs only when a condition
// holds in the program. Afterwards no file the run wrote (its settings, its
// key/value store, a replay: the program runs from the client's own
// folder) and nothing it printed (its console log included) may hold the
// password.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoLoopbackSocket.h"
#include "game/match/headlessMatch.h"
#include "tests/support/mockBackendStart.h"
#include "tests/support/peerHarness.h"
#include "tools/mockBackend/mockAccountData.h"
#include "tools/mockBackend/mockAccounts.h"
#include "tools/mockBackend/mockBackend.h"
#include "tools/testCa/testCa.h"

namespace {

namespace fs = std::filesystem;
using namespace peer_harness;

constexpr const char* kEmail    = "pilot@quorvel.test";
constexpr const char* kPassword = "Kx7-secret-pass";
constexpr const char* kToken    = "tok-1f0c55e9";
constexpr int         kRunTimeoutMs = 60000;

// The account's loadout and settings as the backend keeps them.
constexpr const char* kStoredLoadout  = "{\"Active\":1,\"Loadouts\":[{\"Pilot\":\"Ace\",\"Color\":\"Blue3\"}]}";
constexpr const char* kStoredSettings = "{\"LoginMilestoneSetting\":\"7\"}";

// The trace's lines without their "<where> <tick> " head.
std::vector<std::string> tracedLines(const fs::path& file) {
    std::vector<std::string> lines;
    for (const std::string& entry : textLines(fileText(file))) {
        const size_t first = entry.find(' ');
        const size_t second = first == std::string::npos ? first : entry.find(' ', first + 1);
        lines.push_back(second == std::string::npos ? entry : entry.substr(second + 1));
    }
    return lines;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The position of a line in the trace (npos when missing).
size_t positionOf(const std::vector<std::string>& lines, const std::string& line) {
    const auto found = std::find(lines.begin(), lines.end(), line);
    return found == lines.end() ? std::string::npos : static_cast<size_t>(found - lines.begin());
}

// The files a run wrote below its folder (the program and the packs it
// runs from aside) whose bytes hold `text`.
std::vector<std::string> filesHolding(const fs::path& folder, const std::string& text) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory() && it->path() == folder / "bin") {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file()) continue;
        if (fileText(it->path()).find(text) != std::string::npos) found.push_back(it->path().string());
    }
    return found;
}

// The stored ticket file of a run ("" when there is none).
fs::path ticketFile(const fs::path& scratch) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(driverConfigFolder(scratch), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() == "login.ticket") return it->path();
    return fs::path();
}

// The stored ticket of a run ("" when none: no file, or an empty one).
std::string storedTicket(const fs::path& scratch) {
    const fs::path file = ticketFile(scratch);
    return file.empty() ? std::string() : fileText(file);
}

// Where the program is sent: the backend's HTTPS port and its connection
// port (both may be closed ones).
struct SBackendPorts {
    uint16_t https = 0;
    uint16_t connection = 0;
};

std::string settingsText(const fs::path& caFolder, const SBackendPorts& ports) {
    return "Net_BackendHost = 127.0.0.1\nNet_BackendPort = " + std::to_string(ports.https) +
           "\nNet_ConnectionPort = " + std::to_string(ports.connection) +
           "\nNet_TrustedRoots = " + (caFolder / kTestCaCertFile).string() + "\n";
}

// The script lines every run has: its trace, the console log, the lines it
// watches; `extra` adds the run's own.
std::string scriptText(const fs::path& trace, const std::string& extra) {
    std::string script = "trace " + trace.string() + "\n";
    script += "debuglog on\n";
    for (const char* line : {"varn autoLogin", "loadmenu Singleton loginPanel.txt", "menucmd DoLogin",
                             "sym set P_Currency USD", "menucmd MP_UnloadLogin", "menucmd LoginFailure"})
        script += std::string("watch ") + line + "\n";
    return script + extra;
}

// The lines a run that loads the game data runs then: what it finds, as
// "echo" lines that the trace records.
const char* const kDataChecks =
    "data if sym StartupSeen == 1 runNow echo StartupSeen\n"
    "data if backend auth == authorized runNow echo Authorized\n"
    "data if sym _GotLoadout_ == 1 runNow echo GotLoadout\n"
    "data if sym _GotSettings_ == 1 runNow echo GotSettings\n"
    "data if sym LoginMilestoneSetting == 7 runNow echo SettingArrived\n"
    "data if sym P_Kudos == 2500 runNow echo WalletArrived\n"
    "data if sym OstrelPassword != \"\" runNow echo PasswordKept\n"
    "data if menuLoaded loginPanel runNow echo PanelStayed\n"
    "data sym list\n"
    "watch echo StartupSeen\nwatch echo Authorized\nwatch echo GotLoadout\nwatch echo GotSettings\n"
    "watch echo SettingArrived\nwatch echo WalletArrived\nwatch echo PasswordKept\nwatch echo PanelStayed\n";

// One run of the client: its folder, its result and its trace.
struct SRun {
    SDriverResult            result;
    std::vector<std::string> trace;
};

SRun runClient(const fs::path& scratch, const std::string& settings, const std::string& extraScript,
               const std::vector<std::string>& programOptions) {
    SRun run;
    // The program runs from the client's folder, so that a replay it wrote
    // would lie there too.
    const fs::path bin = placeClient(scratch);
    const fs::path script = scratch / "client.script";
    std::ofstream(script, std::ios::binary) << scriptText(scratch / "client.trace", extraScript);
    SDriverOptions options;
    options.scratch = scratch;
    options.settings = settings;
    options.argv = {(bin / "testClient").string(), script.string(), "/nosound"};
    options.argv.insert(options.argv.end(), programOptions.begin(), programOptions.end());
    options.timeoutMs = kRunTimeoutMs;
    run.result = runClientDriver(options);
    run.trace = tracedLines(scratch / "client.trace");
    return run;
}

// The mock backend with the account, on a thread of this test.
class CAccountMock {
public:
    bool Start(const fs::path& caFolder, const char* certFile, const char* keyFile, std::string& error) {
        SMockBackendOptions options;
        options.certChain = (caFolder / certFile).string();
        options.certKey = (caFolder / keyFile).string();
        options.startupLines = {"sym set StartupSeen 1"};
        if (!mock_.Start(options, &error)) return false;
        accounts_.AddAccount({kEmail, kPassword, "", kToken});
        accounts_.Install(mock_);
        SMockAccountDataOptions data;
        data.loadout = kStoredLoadout;
        data.settings = kStoredSettings;
        data_ = std::make_unique<CMockAccountData>(data);
        data_->Install(mock_);
        thread_.Start();
        return true;
    }
    SBackendPorts Ports() const { return {mock_.Ports().at(0), mock_.ConnectionPorts().at(0)}; }
    CMockBackend&     Mock() { return mock_; }
    CMockAccounts&    Accounts() { return accounts_; }
    CMockAccountData& Data() { return *data_; }

    // The paths asked for, in order (one-shot and persistent requests).
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const SMockCapture& c : mock_.Captures()) paths.push_back(c.path);
        return paths;
    }

private:
    CMockBackend                      mock_;
    CMockAccounts                     accounts_;
    std::unique_ptr<CMockAccountData> data_;
    CPeerThread<CMockBackend>         thread_{mock_};
};

size_t indexOf(const std::vector<std::string>& paths, const std::string& path) {
    const auto found = std::find(paths.begin(), paths.end(), path);
    return found == paths.end() ? std::string::npos : static_cast<size_t>(found - paths.begin());
}

void expectNoPassword(const fs::path& scratch, const SRun& run) {
    EXPECT_EQ(run.result.output.find(kPassword), std::string::npos) << "the output holds the password";
    EXPECT_EQ(run.result.errors.find(kPassword), std::string::npos) << "the console log holds the password";
    for (const std::string& file : filesHolding(scratch, kPassword)) ADD_FAILURE() << file << " holds the password";
    EXPECT_FALSE(has(run.trace, "echo PasswordKept")) << "the password symbol was not emptied";
}

// The backend a row signs in against: the account mock with the test CA's
// server certificate, the same with a certificate for another address, or
// none (ports that were free a moment ago: nothing listens there now).
enum class Backend { account, wrongAddress, none };

void startBackend(Backend kind, const fs::path& ca, CAccountMock& backend, SBackendPorts& ports) {
    std::string error;
    if (kind == Backend::none) {
        uint16_t port[2] = {0, 0};
        for (uint16_t& p : port) {
            CTcpListener listener;
            ASSERT_TRUE(listener.Listen("127.0.0.1", 0, &error)) << error;
            p = listener.Port();
        }
        ports = {port[0], port[1]};
        return;
    }
    const bool wrong = kind == Backend::wrongAddress;
    ASSERT_TRUE(backend.Start(ca, wrong ? kTestCaOtherHostCertFile : kTestCaServerCertFile,
                              wrong ? kTestCaOtherHostKeyFile : kTestCaServerKeyFile, error))
        << error;
    ports = backend.Ports();
}

TEST(Login, ThroughToGameData) {
    const fs::path scratch = testScratch();
    const fs::path ca = scratch / "ca";
    std::string error;
    ASSERT_TRUE(writeTestCa(ca.string(), TestCaOptions{}, error)) << error;
    CAccountMock backend;
    ASSERT_TRUE(backend.Start(ca, kTestCaServerCertFile, kTestCaServerKeyFile, error)) << error;
    const std::string settings = settingsText(ca, backend.Ports());

    // The first start: the command line's log-in, remembered by the script.
    const fs::path client = scratch / "client";
    const std::string remember =
        std::string(kDataChecks) + "data backend setremember 1\nwatch backend setremember 1\nthen exit\n";
    const SRun first = runClient(client, settings, remember, {"/login", kEmail, kPassword});
    ASSERT_TRUE(first.result.started);
    EXPECT_EQ(first.result.exitCode, 0) << first.result.errors;
    for (const char* line : {"varn autoLogin", "loadmenu Singleton loginPanel.txt", "menucmd DoLogin",
                             "sym set P_Currency USD", "loaded",
                             "menucmd MP_UnloadLogin", "echo StartupSeen", "echo Authorized", "echo WalletArrived",
                             "echo GotLoadout", "echo GotSettings", "echo SettingArrived", "backend setremember 1",
                             "exit"})
        EXPECT_TRUE(has(first.trace, line)) << "the first run never ran: " << line;
    EXPECT_LT(positionOf(first.trace, "varn autoLogin"), positionOf(first.trace, "menucmd DoLogin"));
    EXPECT_LT(positionOf(first.trace, "menucmd DoLogin"), positionOf(first.trace, "sym set P_Currency USD"));
    EXPECT_LT(positionOf(first.trace, "sym set P_Currency USD"), positionOf(first.trace, "loaded"));
    EXPECT_FALSE(has(first.trace, "menucmd LoginFailure"));
    EXPECT_FALSE(has(first.trace, "echo PanelStayed")) << "the game data load clears the log-in panel";

    // The backend's view: log-in, address, the connection's "AUTH", the
    // client information, then the messages the data load posts.
    const std::vector<std::string> paths = backend.Paths();
    const size_t login = indexOf(paths, "/loginPassword");
    const size_t address = indexOf(paths, "/address");
    const size_t store = indexOf(paths, "/store");
    const size_t messages = indexOf(paths, "/messages");
    ASSERT_NE(login, std::string::npos);
    ASSERT_NE(address, std::string::npos);
    ASSERT_NE(store, std::string::npos);
    ASSERT_NE(messages, std::string::npos) << "the data load posts \"messages\"";
    EXPECT_LT(login, address);
    EXPECT_LT(address, store);
    EXPECT_LT(store, messages);
    EXPECT_EQ(backend.Accounts().LastFormValue("/loginPassword", "email"), kEmail);
    EXPECT_EQ(backend.Accounts().LastFormValue("/loginPassword", "pass"), kPassword);
    EXPECT_EQ(backend.Mock().AuthAccepted(), 1);
    EXPECT_EQ(backend.Mock().AuthRefused(), 0);

    // The remembered log-in: the token in an owner-only file.
    const fs::path ticket = ticketFile(client);
    ASSERT_FALSE(ticket.empty()) << "no login.ticket was stored";
    EXPECT_EQ(storedTicket(client), kToken);
    struct stat info {};
    ASSERT_EQ(::stat(ticket.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    expectNoPassword(client, first);

    // The second start: no "/login"; the stored ticket alone connects. Then
    // the player signs out: the start menu goes, the log-in screen is told
    // that the player left on purpose, the remembered ticket is forgotten.
    const std::string signOut = std::string(kDataChecks) +
                                "data menucmd SignOut\n"
                                "watch backend signout\n"
                                "then if sym _SrvDisconnect_ == 0 runNow echo SignedOutOnPurpose\n"
                                "then if sym _CltLogout_ == 0 runNow echo LogoutMarkReset\n"
                                "then if menuLoaded mainMenu runNow echo MainMenuStayed\n"
                                "then exit\n"
                                "watch echo SignedOutOnPurpose\nwatch echo LogoutMarkReset\nwatch echo MainMenuStayed\n";
    const SRun second = runClient(client, settings, signOut, {});
    EXPECT_EQ(second.result.exitCode, 0) << second.result.errors;
    for (const char* line : {"loaded", "echo Authorized", "echo GotSettings", "menucmd SignOut", "backend signout",
                             "echo SignedOutOnPurpose", "echo LogoutMarkReset", "exit"})
        EXPECT_TRUE(has(second.trace, line)) << "the second run never ran: " << line;
    EXPECT_FALSE(has(second.trace, "menucmd DoLogin")) << "no log-in request without \"/login\"";
    EXPECT_FALSE(has(second.trace, "echo MainMenuStayed"));
    const std::vector<std::string> after = backend.Paths();
    EXPECT_EQ(std::count(after.begin(), after.end(), "/loginPassword"), 1) << "the ticket needs no password";
    EXPECT_EQ(backend.Mock().AuthAccepted(), 2);
    EXPECT_EQ(backend.Accounts().Signouts(), 1);
    EXPECT_EQ(storedTicket(client), "") << "signing out forgets the remembered ticket";
    expectNoPassword(client, second);
}

// The ways a log-in does not get through. Each row is a fresh client
// folder; rows with a backend get one of their own.
TEST(Login, RowsThatDoNotGetThrough) {
    const struct {
        const char* name;
        Backend     backend;
        const char* password;
        const char* watched;     // the line the run waits for, then looks and ends
        const char* state;       // the log-in state then ("if backend auth")
        bool        loads;       // the game data is loaded
    } rows[] = {
        {"remember off stores nothing", Backend::account, kPassword, "echo Authorized", "authorized", true},
        {"a wrong password", Backend::account, "not-the-password", "menucmd LoginFailure", "notauthorized", false},
        {"a certificate for another address", Backend::wrongAddress, kPassword, "loadmenu Singleton NetFailDialog.txt",
         "notavailable", false},
        {"no backend", Backend::none, kPassword, "loadmenu Singleton NetFailDialog.txt", "notavailable", false},
    };
    const fs::path scratch = testScratch();
    const fs::path ca = scratch / "ca";
    std::string error;
    ASSERT_TRUE(writeTestCa(ca.string(), TestCaOptions{}, error)) << error;
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CAccountMock backend;
        SBackendPorts ports;
        ASSERT_NO_FATAL_FAILURE(startBackend(row.backend, ca, backend, ports));
        const std::string stateEcho = std::string("echo State_") + row.state;
        std::string script = std::string(kDataChecks) + "watch " + stateEcho + "\n";
        script += std::string("watch ") + row.watched + "\n";
        script += std::string("then if backend auth == ") + row.state + " runNow " + stateEcho + "\n";
        script += "then exit\n";
        const fs::path client = scratch / ("row" + std::to_string(++number));
        const SRun run = runClient(client, settingsText(ca, ports), script, {"/login", kEmail, row.password});
        ASSERT_TRUE(run.result.started);
        EXPECT_EQ(run.result.exitCode, 0) << run.result.errors;
        EXPECT_TRUE(has(run.trace, "menucmd DoLogin"));
        EXPECT_TRUE(has(run.trace, row.watched));
        EXPECT_TRUE(has(run.trace, stateEcho)) << "the log-in state is not " << row.state;
        EXPECT_EQ(has(run.trace, "loaded"), row.loads);
        EXPECT_EQ(storedTicket(client), "") << "a log-in that is not remembered stores no ticket";
        expectNoPassword(client, run);
    }
}

// The program itself, headless, with a backend set and no way to sign in:
// it says why in one line on the error stream and ends with a failure code
// instead of as a finished run. (A run that signs in plays the match; one
// without a backend host set is the offline match.)
TEST(Login, AHeadlessRunThatCannotSignInFails) {
    const struct {
        const char*              name;
        Backend                  backend;
        std::vector<std::string> options;
        const char*              line;
    } rows[] = {
        {"no /login", Backend::account, {}, "sign-in failed: not signed in; start with /login <e-mail> <password>"},
        {"a wrong password", Backend::account, {"/login", kEmail, "not-the-password"},
         "sign-in failed: the backend refused the e-mail or password given with /login"},
        {"no backend", Backend::none, {"/login", kEmail, kPassword}, "sign-in failed: the backend cannot be reached"},
    };
    const fs::path scratch = testScratch();
    const fs::path ca = scratch / "ca";
    std::string error;
    ASSERT_TRUE(writeTestCa(ca.string(), TestCaOptions{}, error)) << error;
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CAccountMock backend;
        SBackendPorts ports;
        ASSERT_NO_FATAL_FAILURE(startBackend(row.backend, ca, backend, ports));
        const fs::path client = scratch / ("headless" + std::to_string(++number));
        const fs::path bin = placeClient(client);
        SDriverOptions options;
        options.scratch = client;
        options.settings = settingsText(ca, ports);
        options.argv = {(bin / "quorvel").string(), "/nosound"};
        options.argv.insert(options.argv.end(), row.options.begin(), row.options.end());
        options.timeoutMs = kRunTimeoutMs;
        SRun run;
        run.result = runClientDriver(options);
        ASSERT_TRUE(run.result.started);
        EXPECT_EQ(run.result.exitCode, 4) << run.result.errors;
        EXPECT_EQ(textLines(run.result.errors), std::vector<std::string>{row.line});
        EXPECT_EQ(run.result.output.find("match over"), std::string::npos) << run.result.output;
        expectNoPassword(client, run);
    }
}

// The program offline and headless, its game pack missing: no match can
// start, and the run says so and fails instead of ending as a finished one.
TEST(Login, AnOfflineHeadlessRunWithoutItsGameDataFails) {
    const fs::path client = testScratch() / "nodata";
    const fs::path bin = placeClient(client);
    fs::remove(bin / "varn.tpk");
    SDriverOptions options;
    options.scratch = client;
    options.argv = {(bin / "quorvel").string(), "/nosound"};
    options.timeoutMs = kRunTimeoutMs;
    const SDriverResult result = runClientDriver(options);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, kHeadlessNoDataExitCode) << result.errors;
    EXPECT_EQ(textLines(result.errors),
              std::vector<std::string>{"no match: the game data did not load or started no match"});
    EXPECT_EQ(result.output.find("match over"), std::string::npos) << result.output;
}

}  // namespace
