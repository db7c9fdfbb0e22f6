#pragma once
// The peer harness: loopback peers and the scripted client, started and
// ended for one test.
//
//   CPeerThread     a peer object served on a thread of its own in this
//                   process; the peer has `Serve(int timeoutMs)` (one round
//                   of its poll loop), `Wake()` (ends a round's wait from
//                   another thread) and `Ports()`
//   CPeerProcess    a peer program started as a child (argument vector, no
//                   shell); its ports are read from the "listening <port>"
//                   lines it prints; stopped with SIGTERM, killed by its
//                   process id when it does not end; its log file and its
//                   output collected
//   runClientDriver the scripted test client (tests/support/testClient), or
//                   any program given in its place, started as a child with
//                   a scratch folder of its own: "XDG_CONFIG_HOME",
//                   "XDG_DATA_HOME", the settings file "QUORVEL_SETTINGS"
//                   names and its working folder all lie in it, so no run
//                   reads the user's settings; past its timeout it is ended
//                   by its process id and the test fails with a message
//                   saying so
//
// Every peer listens on 127.0.0.1 on a port the system chooses, so tests run
// side by side without a fixed port. Header only; a test's own thread.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/platform/tavoChildProcess.h"

namespace peer_harness {

namespace fs = std::filesystem;

// A program of the build folder ("httpFileServer", "testClient").
inline std::string builtProgram(const char* name) { return (fs::path(QUORVEL_BINARY_DIR) / name).string(); }

// A fresh folder for the running test, below the working folder's
// "scratch/peers/" (each test program runs in a work folder of its own).
inline fs::path testScratch(const std::string& leaf = std::string()) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    fs::path folder = fs::current_path() / "scratch" / "peers" /
                      (std::string(info->test_suite_name()) + "." + info->name());
    if (!leaf.empty()) folder /= leaf;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    return folder;
}

inline std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a text (without their line feeds).
inline std::vector<std::string> textLines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// The test client, the program and the packs placed in "<folder>/bin"
// with their manifest and data version (hard links where the file system
// allows, else copies; what is there already stays): a run of the program
// from there keeps its replays in "<folder>/.debug/replay/", a folder of
// this client alone.
inline fs::path placeClient(const fs::path& folder) {
    const fs::path bin = folder / "bin";
    fs::create_directories(bin);
    for (const char* name :
         {"testClient", "quorvel", "varnBase.tpk", "varn.tpk", "varnPrivate.tpk", "manifest.txt", ".version"}) {
        const fs::path from = fs::path(QUORVEL_BINARY_DIR) / name;
        if (!fs::exists(from) || fs::exists(bin / name)) continue;   // placed by an earlier run of the test
        std::error_code ec;
        fs::create_hard_link(from, bin / name, ec);
        if (ec) fs::copy_file(from, bin / name, fs::copy_options::overwrite_existing);
    }
    return bin;
}

// The ports of the whole "listening <port>" lines of a peer's output.
inline std::vector<uint16_t> listeningPorts(const std::string& output) {
    std::vector<uint16_t> ports;
    size_t at = 0;
    for (;;) {
        const size_t eol = output.find('\n', at);
        if (eol == std::string::npos) break;
        const std::string line = output.substr(at, eol - at);
        at = eol + 1;
        if (line.compare(0, 10, "listening ") != 0 || line.size() > 15 || line.size() == 10) continue;
        unsigned long port = 0;
        bool digits = true;
        for (size_t i = 10; i < line.size(); ++i) {
            if (line[i] < '0' || line[i] > '9') digits = false;
            else port = port * 10 + static_cast<unsigned long>(line[i] - '0');
        }
        if (digits && port > 0 && port <= 65535) ports.push_back(static_cast<uint16_t>(port));
    }
    return ports;
}

// ---------------------------------------------------------------------------
// A peer on a thread of this process.

template <class Peer>
class CPeerThread {
public:
    explicit CPeerThread(Peer& peer) : peer_(peer) {}
    ~CPeerThread() { Stop(); }
    CPeerThread(const CPeerThread&) = delete;
    CPeerThread& operator=(const CPeerThread&) = delete;

    // The peer must have been started (its ports bound) already.
    void Start() {
        stop_ = false;
        thread_ = std::thread([this] {
            while (!stop_.load()) peer_.Serve(1000);
        });
    }
    void Stop() {
        if (!thread_.joinable()) return;
        stop_ = true;
        peer_.Wake();
        thread_.join();
    }
    Peer& peer() { return peer_; }

private:
    Peer&             peer_;
    std::atomic<bool> stop_{false};
    std::thread       thread_;
};

// ---------------------------------------------------------------------------
// A peer program.

class CPeerProcess {
public:
    // Starts the program and waits until it printed `portCount` listening
    // lines (at most `timeoutMs`). Its standard error goes to `errorFile`
    // when one is given. False, with the reason, when it did not start,
    // ended or stayed silent.
    bool Start(const ProcessArgv& argv, size_t portCount, std::string* error = nullptr, int timeoutMs = 10000,
               const std::string& errorFile = std::string()) {
        SChildOptions options;
        options.argv = argv;
        options.errorFile = errorFile;
        std::string why;
        if (!child_.Start(options, &why)) {
            if (error) *error = why;
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const bool open = child_.ReadOutput(output_, 50);
            ports_ = listeningPorts(output_);
            if (ports_.size() >= portCount) return true;
            if (!open || !child_.Running() || std::chrono::steady_clock::now() >= deadline) {
                if (error) *error = "the peer printed no " + std::to_string(portCount) + " listening lines; output:\n" + output_;
                Stop(2000);
                return false;
            }
        }
    }

    const std::vector<uint16_t>& Ports() const { return ports_; }
    int Id() const { return child_.Id(); }

    // SIGTERM, then a wait of at most `timeoutMs`; a peer that has not ended
    // by then is killed by its process id. True when it ended by itself with
    // exit code 0.
    bool Stop(int timeoutMs = 5000, std::string* error = nullptr) {
        if (child_.Id() == 0) return false;
        child_.Terminate();
        if (!child_.Wait(timeoutMs)) {
            child_.Kill();
            child_.Wait(5000);
            if (error) *error = "the peer (pid " + std::to_string(child_.Id()) + ") did not stop; killed";
            return false;
        }
        output_ += child_.Output();
        if (child_.ExitCode() != 0 && error)
            *error = "the peer ended with exit code " + std::to_string(child_.ExitCode()) + ", signal " +
                     std::to_string(child_.Signal());
        return child_.ExitCode() == 0;
    }

    const std::string& Output() const { return output_; }
    int ExitCode() const { return child_.ExitCode(); }

private:
    CChildProcess         child_;
    std::string           output_;
    std::vector<uint16_t> ports_;
};

// ---------------------------------------------------------------------------
// The client driver.

struct SDriverOptions {
    fs::path                 scratch;        // made if missing; holds everything of the run
    ProcessArgv              argv;           // empty: the built testClient with `script` and `programOptions`
    std::string              script;         // the test client's script text (written to scratch/client.script)
    std::vector<std::string> programOptions; // passed behind the script
    std::string              settings;       // the network settings file's text
    std::vector<std::string> environment;    // further "NAME=value" entries
    int                      timeoutMs = 120000;
};

struct SDriverResult {
    bool        started  = false;
    bool        timedOut = false;
    int         pid      = 0;
    int         exitCode = -1;
    int         signal   = 0;
    std::string output;     // standard output
    std::string errors;     // standard error (scratch/client.err)
    std::string failure;    // what the harness reported as the test's failure; empty when none
};

// The folders and the settings file of a run below its scratch folder.
inline fs::path driverConfigFolder(const fs::path& scratch) { return scratch / "config"; }
inline fs::path driverDataFolder(const fs::path& scratch) { return scratch / "data"; }
inline fs::path driverSettingsFile(const fs::path& scratch) { return scratch / "quorvelNet.txt"; }
inline fs::path driverWorkFolder(const fs::path& scratch) { return scratch / "work"; }

// Runs the driver to its end or its timeout. A start failure or a run past
// the timeout fails the running test (ADD_FAILURE) with the message also
// kept in `failure`; the exit code is the caller's to judge.
inline SDriverResult runClientDriver(const SDriverOptions& options) {
    SDriverResult result;
    const fs::path scratch = options.scratch;
    for (const fs::path& folder : {scratch, driverConfigFolder(scratch), driverDataFolder(scratch), driverWorkFolder(scratch)})
        fs::create_directories(folder);
    {
        std::ofstream settings(driverSettingsFile(scratch), std::ios::binary);
        settings << options.settings;
    }
    SChildOptions child;
    child.argv = options.argv;
    if (child.argv.empty()) {
        const fs::path script = scratch / "client.script";
        std::ofstream(script, std::ios::binary) << options.script;
        child.argv = {builtProgram("testClient"), script.string()};
        child.argv.insert(child.argv.end(), options.programOptions.begin(), options.programOptions.end());
    }
    child.workingFolder = driverWorkFolder(scratch).string();
    child.errorFile = (scratch / "client.err").string();
    child.environment = {
        "XDG_CONFIG_HOME=" + driverConfigFolder(scratch).string(),
        "XDG_DATA_HOME=" + driverDataFolder(scratch).string(),
        "QUORVEL_SETTINGS=" + driverSettingsFile(scratch).string(),
        "SDL_VIDEODRIVER=dummy",
        "SDL_AUDIODRIVER=dummy",
    };
    child.environment.insert(child.environment.end(), options.environment.begin(), options.environment.end());

    CChildProcess process;
    std::string why;
    if (!process.Start(child, &why)) {
        result.failure = "the client driver did not start: " + why;
        ADD_FAILURE() << result.failure;
        return result;
    }
    result.started = true;
    result.pid = process.Id();
    if (!process.Wait(options.timeoutMs)) {
        result.timedOut = true;
        process.Kill();
        process.Wait(10000);
        result.failure = "the client driver (pid " + std::to_string(result.pid) + ", " + child.argv[0] +
                         ") ran past its timeout of " + std::to_string(options.timeoutMs) + " ms and was ended";
        ADD_FAILURE() << result.failure;
    }
    result.exitCode = process.ExitCode();
    result.signal = process.Signal();
    result.output = process.Output();
    result.errors = fileText(scratch / "client.err");
    return result;
}

}  // namespace peer_harness
