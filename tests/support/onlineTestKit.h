#pragma once
// The online test kit: what the tests of the online modules record and
// build instead of talking to a peer.
//
//   CRecordingConsole    every console line that runs (tokens joined by one
//                        blank, its origin) and, on demand, what waits in
//                        the queue (line, origin, delay, target, whether
//                        it had its one expansion)
//   CRecordingBrowser    what `openUrl` would start: the addresses; nothing
//                        is started
//   CRecordingMenus      the menu commands that ran ("loadmenu" and
//                        "clearmenu" lines, with their origin) and which
//                        menus the commands hold as loaded
//   lastPresenceSent     the last "presence/state" form an offline backend
//                        discarded
//   pumpNetUntil         frames of the network pump and the console's queue
//                        until a condition holds
//   CManualClock         a `CManualTimeSource` installed as the clocks'
//                        source (`setClockTimeSource`) for as long as it
//                        lives, so every network deadline moves only when
//                        the test moves it
//   CScratchSettingsFile a network settings file written for one test: the
//                        user's file in the settings folder, or a file the
//                        "QUORVEL_SETTINGS" variable names; removed (and the
//                        variable restored) when it goes
//   catalogue fixtures   unlock records of every kind 0-16, each in the
//                        shop state the test asks for, with the wallet set
//                        up so that `unlockShopState` answers that state
//
// One recorder of each kind at a time (the console's watch is one slot).
// Header only; main thread only.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoClockSource.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "game/frontend/progression.h"
#include "game/online/backendConnection.h"
#include "game/online/netClient.h"
#include "game/online/netSettings.h"
#include "tests/support/walletFeed.h"
#include "game/units/unlockCatalogue.h"

namespace online_kit {

// ---------------------------------------------------------------------------
// Console

struct SRanLine {
    std::string   line;     // the tokens as the command saw them, joined by one blank
    ConsoleOrigin origin;
};

struct SQueuedLine {
    std::string   line;
    ConsoleOrigin origin;
    float         delay;
    CBaseObject*  target;
    bool          expanded;
};

class CRecordingConsole {
public:
    CRecordingConsole() {
        current() = this;
        setConsoleExecuteWatch(&CRecordingConsole::Watch);
    }
    ~CRecordingConsole() {
        setConsoleExecuteWatch(nullptr);
        current() = nullptr;
    }
    CRecordingConsole(const CRecordingConsole&) = delete;
    CRecordingConsole& operator=(const CRecordingConsole&) = delete;

    const std::vector<SRanLine>& Ran() const { return ran_; }
    void Clear() { ran_.clear(); }

    // True when a line with exactly this text ran.
    bool RanLine(const std::string& line) const {
        for (const SRanLine& r : ran_)
            if (r.line == line) return true;
        return false;
    }
    // The tokens of the last line that ran whose command word is `word`.
    std::vector<std::string> LastTokensOf(const std::string& word) const {
        for (auto it = lastTokens_.rbegin(); it != lastTokens_.rend(); ++it)
            if (!it->empty() && (*it)[0] == word) return *it;
        return {};
    }

    // The live lines of the queue, in queue order.
    static std::vector<SQueuedLine> Queued() {
        std::vector<SQueuedLine> lines;
        for (const CPendingCmd* p : consolePendingQueue())
            if (p->IsLive())
                lines.push_back({std::string(p->text, p->length), p->origin, p->delay, p->target, p->expanded});
        return lines;
    }

private:
    static CRecordingConsole*& current() {
        static CRecordingConsole* recorder = nullptr;
        return recorder;
    }
    static void Watch(const CConsoleArgs& args) {
        CRecordingConsole* self = current();
        if (self == nullptr) return;
        std::vector<std::string> tokens;
        std::string joined;
        for (int i = 0; i < args.tokenCount; ++i) {
            tokens.emplace_back(args.Arg(i));
            if (i > 0) joined += ' ';
            joined += args.Arg(i);
        }
        self->ran_.push_back({joined, consoleCurrentOrigin()});
        self->lastTokens_.push_back(tokens);
    }

    std::vector<SRanLine>                 ran_;
    std::vector<std::vector<std::string>> lastTokens_;
};

// ---------------------------------------------------------------------------
// Browser

class CRecordingBrowser {
public:
    CRecordingBrowser() {
        processSetRecording(true);
        processClearStartLog();
    }
    ~CRecordingBrowser() {
        processClearStartLog();
        processSetRecording(false);
    }
    CRecordingBrowser(const CRecordingBrowser&) = delete;
    CRecordingBrowser& operator=(const CRecordingBrowser&) = delete;

    // The address of every start, in order (the opener's last argument).
    std::vector<std::string> Opened() const {
        std::vector<std::string> addresses;
        for (const ProcessArgv& argv : processStartLog())
            if (!argv.empty()) addresses.push_back(argv.back());
        return addresses;
    }
    void Clear() { processClearStartLog(); }
};

// ---------------------------------------------------------------------------
// Menus

class CRecordingMenus {
public:
    explicit CRecordingMenus(const CRecordingConsole& console) : console_(console) {}

    // The "loadmenu" and "clearmenu" lines that ran, with their origin.
    std::vector<SRanLine> Commands() const {
        std::vector<SRanLine> lines;
        for (const SRanLine& r : console_.Ran()) {
            CConsoleArgs args(r.line);
            if (args.ArgIs(0, "loadmenu") || args.ArgIs(0, "clearmenu")) lines.push_back(r);
        }
        return lines;
    }
    static bool IsLoaded(const char* menuFile) { return isMenuLoaded(menuFile); }

private:
    const CRecordingConsole& console_;
};

// ---------------------------------------------------------------------------
// Clock

class CManualClock {
public:
    explicit CManualClock(int64_t frequency = 1000000) : source_(frequency, 1) {
        setClockTimeSource(&source_);
    }
    ~CManualClock() { setClockTimeSource(nullptr); }
    CManualClock(const CManualClock&) = delete;
    CManualClock& operator=(const CManualClock&) = delete;

    CManualTimeSource& Source() { return source_; }
    void AdvanceSeconds(double seconds) { source_.AdvanceSeconds(seconds); }

private:
    CManualTimeSource source_;
};

// ---------------------------------------------------------------------------
// Frames

// The form of the last presence report an offline backend discarded ("" when
// none was sent since the backend was reset).
inline std::string lastPresenceSent() {
    const auto& requests = backendDiscardLog().requests;
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
        if (it->endpoint == "presence/state") return it->body;
    return "";
}

// Frames (the network pump, then the console's queue) until `done` holds;
// at most 10 s of real time. False when it never did.
inline bool pumpNetUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 10000; ++i) {
        netUpdate(0, false);
        consoleFlushPending();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// ---------------------------------------------------------------------------
// Settings file

class CScratchSettingsFile {
public:
    enum class Place { userFile, environmentFile };

    CScratchSettingsFile(Place place, const std::string& text) : place_(place) {
        const char* before = std::getenv(kNetSettingsEnv);
        hadEnv_ = before != nullptr;
        if (hadEnv_) envBefore_ = before;
        if (place == Place::userFile) {
            const std::string folder = kvStoreDefaultFolder();
            std::error_code ignored;
            std::filesystem::create_directories(folder, ignored);
            path_ = folder + "/" + kNetSettingsFileName;
        } else {
            path_ = ::testing::TempDir() + "quorvelNet" + std::to_string(::getpid()) + "_" +
                    std::to_string(++Counter()) + ".txt";
            setenv(kNetSettingsEnv, path_.c_str(), 1);
        }
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << text;
        EXPECT_TRUE(out.good()) << "cannot write " << path_;
    }
    ~CScratchSettingsFile() {
        std::remove(path_.c_str());
        if (place_ == Place::environmentFile) {
            if (hadEnv_) setenv(kNetSettingsEnv, envBefore_.c_str(), 1);
            else         unsetenv(kNetSettingsEnv);
        }
    }
    CScratchSettingsFile(const CScratchSettingsFile&) = delete;
    CScratchSettingsFile& operator=(const CScratchSettingsFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    static int& Counter() {
        static int n = 0;
        return n;
    }

    Place       place_;
    std::string path_;
    bool        hadEnv_ = false;
    std::string envBefore_;
};

// ---------------------------------------------------------------------------
// Catalogue fixtures

// The shop states of `unlockShopState`.
enum ShopState : int {
    kShopOwned       = 0,
    kShopAvailable   = 1,
    kShopOnTrial     = 2,
    kShopRequirement = 3,
    kShopLastDrop    = 4,
};

constexpr const char* kMissingRequirement = "KitNeverOwned";

// An unlock record named "Kit<kind>_<state>" of the kind, with the wallet
// set up so that its shop state is `state`. Call `walletFeedReset()` before a
// set of records; the records are the test's own (not in the catalogue).
// Without account data yet (level -1) the account is given level 1, so
// that a record without requirements is available.
inline CUnlockInfo catalogueRecord(int kind, ShopState state) {
    if (localPlayerLevel() < 0) setLocalPlayerLevel(1);
    CUnlockInfo item;
    item.ResetAs(("Kit" + std::to_string(kind) + "_" + std::to_string(static_cast<int>(state))).c_str());
    item.kind = kind;
    const char* name = item.name.c_str();
    switch (state) {
    case kShopOwned:
        feedUnlockedItem(name, true);
        break;
    case kShopAvailable:
        break;
    case kShopOnTrial: {
        FedStoreItem offer;
        offer.kudos = 100;
        offer.trial = true;
        feedStoreItem(name, offer);
        break;
    }
    case kShopRequirement:
        item.requiredItem = kMissingRequirement;
        break;
    case kShopLastDrop:
        item.variant = true;
        feedLastDrop(name);
        break;
    }
    return item;
}

// One record of every kind 0-16 in the state. The wallet names one last
// dropped item only, so of last-drop records only the one built last is in
// that state; build them one at a time (`catalogueRecord`) to look at each.
inline std::vector<CUnlockInfo> catalogueRecordsInState(ShopState state) {
    std::vector<CUnlockInfo> items;
    for (int kind = 0; kind <= 16; ++kind) items.push_back(catalogueRecord(kind, state));
    return items;
}

}  // namespace online_kit
