// The self-patcher against the plain HTTP file server: the version answer
// and the patches it names are downloaded, their signatures and digests
// verified, and only then applied to the packs; anything unverified is
// deleted without a byte of it being used.

#include "game/online/selfPatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/core/tavoDigest.h"
#include "TavoEngine/core/tavoInstallation.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/core/tavoSignature.h"
#include "TavoEngine/core/tavoVersion.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPackTool.h"
#include "TavoEngine/net/tavoNetEndpoints.h"
#include "TavoEngine/net/tavoNetSocket.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/platform/tavoProcessWait.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/backendLogin.h"
#include "game/online/netClient.h"
#include "game/online/netSettings.h"
#include "game/online/patchApply.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/peerHarness.h"
#include "tests/support/quitGuard.h"
#include "tests/support/startLog.h"
#include "tests/support/testPacks.h"
#include "tools/httpFileServer/httpFileServer.h"
#include "tools/patchMaker/patchMaker.h"
#include "tools/patchSign/patchSign.h"

namespace {

namespace fs = std::filesystem;
using test_packs::bytesOf;
using test_packs::readTextFile;
using test_packs::writeTextFile;
using Entries = std::vector<std::pair<std::string, std::string>>;

std::string md5Hex(const fs::path& path) {
    uint8_t digest[kMd5Size];
    EXPECT_TRUE(md5File(path.c_str(), digest)) << path;
    char hex[2 * kMd5Size + 1];
    digestToHex(digest, kMd5Size, hex, false);
    return hex;
}

Entries packEntries(const fs::path& path) {
    Entries out;
    std::vector<CPackMemberContent> members;
    std::string error;
    EXPECT_TRUE(readPackMembers(test_packs::readFile(path), members, error)) << path << ": " << error;
    for (const CPackMemberContent& m : members)
        out.push_back({m.path, std::string(m.bytes.begin(), m.bytes.end())});
    return out;
}

const Entries kOldEntries = {{"data/a.txt", "alpha"}, {"data/b.txt", "bee"}, {"data/c.txt", "sea"}};
const Entries kNewEntries = {{"data/a.txt", "alpha"}, {"data/b.txt", "bumblebee"}, {"data/n.txt", "new"}};
const char*   kOtherPatch = "0123456789abcdef0123456789abcdef";

class Patcher : public testing::Test {
protected:
    void SetUp() override {
        scratch_ = peer_harness::testScratch();
        game_ = scratch_ / "game";
        served_ = scratch_ / "served";
        fs::create_directories(game_);
        fs::create_directories(served_ / "patches");
        std::string error;
        ASSERT_TRUE(patchSignMakeKeys((scratch_ / "signing.pem").string(), (scratch_ / "patch.pem").string(), error))
            << error;
        ASSERT_TRUE(patchSignMakeKeys((scratch_ / "other.pem").string(), (scratch_ / "other.pub").string(), error))
            << error;

        SFileServerOptions files;
        files.folder = served_.string();
        ASSERT_TRUE(files_.Start(files, &error)) << error;
        filesThread_.Start();

        netClient().ResetForTest();
        backendResetForTest();
        const char* noRoots[1] = {nullptr};
        ASSERT_TRUE(netSocketInit(8, 0, noRoots, nullptr, nullptr));
        UseSettings(true);

        consoleCancelAll();
        InstallOldGame();
        Restart();
    }
    void TearDown() override {
        patchResetForTest();
        netClient().ResetForTest();
        netSocketShutdown();
        netEndpointsResetForTest();
        netSettingsResetForTest();
        filesThread_.Stop();
        consoleCancelAll();
        unmountAllPacks();
    }

public:
    // A new run of the program: the patcher's start-up on the game folder.
    void Restart() {
        patchResetForTest();
        patchSetDataFolderForTest(game_.string());
        ASSERT_TRUE(patchStartup("Quorvel", false, kPatchChannelLive));
    }

    // The settings the patcher reads: the file server as version service
    // and patch host, and the test public key (or none).
    void UseSettings(bool withKey) {
        const std::string host = "127.0.0.1:" + std::to_string(files_.Ports().at(0));
        settings_.reset();
        settings_ = std::make_unique<online_kit::CScratchSettingsFile>(
            online_kit::CScratchSettingsFile::Place::environmentFile,
            "Net_VersionService = http://" + host + "\nNet_PatchHosts = " + host + "\n" +
                (withKey ? "Net_PatchKey = " + (scratch_ / "patch.pem").string() + "\n" : std::string()));
        netSettingsResetForTest();
        netSettingsReadAtEntry();
        netTakeEndpoints();
    }

    // The installed game of the data version before the patch.
    void InstallOldGame() {
        test_packs::writePack(game_ / "varn.tpk", Sources(kOldEntries));
        writeTextFile(game_ / ".version", "16890\n");
        writeTextFile(game_ / "manifest.txt", md5Hex(game_ / "varn.tpk") + " *varn.tpk\n");
    }
    static std::vector<CPackSource> Sources(const Entries& entries) {
        std::vector<CPackSource> out;
        for (const auto& e : entries) out.push_back({e.first, bytesOf(e.second)});
        return out;
    }

    void Sign(const fs::path& file, const char* key = "signing.pem") {
        std::string error;
        ASSERT_TRUE(patchSignFile((scratch_ / key).string(), file.string(), error)) << error;
    }
    void ServeVersion(const std::string& text, bool sign = true) {
        writeTextFile(served_ / "Quorvel.version", text);
        if (sign) Sign(served_ / "Quorvel.version");
    }
    // The data patch that brings the old game to the new one: an entry
    // replaced, one added, one removed, ".version" and "manifest.txt" new.
    // The manifest names the pack as the applier will write it, so it is
    // taken from a trial run on a copy of the old game.
    std::string ServeDataPatch(const char* key = "signing.pem") {
        const auto make = [](CPatchMaker& maker, const std::string& manifest) {
            std::string error;
            EXPECT_TRUE(maker.AddEntryContent("varn.tpk", "data/b.txt", bytesOf("bumblebee"), error)) << error;
            EXPECT_TRUE(maker.AddEntryContent("varn.tpk", "data/n.txt", bytesOf("new"), error)) << error;
            EXPECT_TRUE(maker.RemoveEntry("varn.tpk", "data/c.txt", error)) << error;
            EXPECT_TRUE(maker.WriteFile(".version", bytesOf("16891\n"), error)) << error;
            if (!manifest.empty()) {
                EXPECT_TRUE(maker.WriteFile("manifest.txt", bytesOf(manifest), error)) << error;
            }
        };
        const fs::path trial = scratch_ / "trial";
        fs::create_directories(trial);
        fs::copy_file(game_ / "varn.tpk", trial / "varn.tpk", fs::copy_options::overwrite_existing);
        CPatchMaker first;
        make(first, "");
        std::string error;
        EXPECT_TRUE(first.WriteTo((scratch_ / "trial.patch").string(), error)) << error;
        std::vector<uint8_t> buffer(kPatchCopyBuffer);
        PatchRestart restart = PatchRestart::none;
        EXPECT_TRUE(patchApply((scratch_ / "trial.patch").c_str(), buffer.data(), buffer.size(), &restart,
                               trial.c_str()));
        newManifest_ = md5Hex(trial / "varn.tpk") + " *varn.tpk\n";
        CPatchMaker maker;
        make(maker, newManifest_);
        return ServePatch(maker, key);
    }
    std::string ServePatch(const CPatchMaker& maker, const char* key = "signing.pem") {
        const fs::path made = scratch_ / "made.patch";
        std::string error;
        EXPECT_TRUE(maker.WriteTo(made.string(), error)) << error;
        const std::string name = md5Hex(made);
        fs::rename(made, served_ / "patches" / name);
        if (key != nullptr) Sign(served_ / "patches" / name, key);
        return name;
    }

    // Frames of the network pump until the condition holds (at most 10 s).
    static bool PumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 10000; ++i) {
            netClient().Pump(0, false);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // The version query and whatever it starts, to its end.
    static void QueryVersion() {
        patchStartVersionQuery();
        PumpUntil([] { return !patchCheckRunning() || patchDownloadCount() > 0 || !patchLog().lastFailure.empty(); });
    }

    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> out;
        for (const auto& item : fs::recursive_directory_iterator(game_))
            out[fs::relative(item.path(), game_).string()] = item.is_directory() ? "/" : readTextFile(item.path());
        return out;
    }

    fs::path                                            scratch_;
    fs::path                                            game_;
    fs::path                                            served_;
    std::string                                         newManifest_;
    std::unique_ptr<online_kit::CScratchSettingsFile>   settings_;
    CHttpFileServer                                     files_;
    peer_harness::CPeerThread<CHttpFileServer>          filesThread_{files_};
};

}  // namespace

namespace {

// The whole path: a signed version answer names a signed data patch made by
// the patch maker; it is downloaded into ".patches/incoming/", verified,
// moved and applied to the packs; a second start finds nothing to do.
TEST_F(Patcher, AppliesVerifiedPatch) {
    const std::string data = ServeDataPatch();
    ServeVersion("16891 " + std::string(kOtherPatch) + " " + kOtherPatch + "\n16890 " + data + "\n");
    ASSERT_TRUE(patchIsUpdateNeeded());

    QueryVersion();
    EXPECT_EQ(patchLog().lastFailure, "");
    EXPECT_EQ(patchLog().signOuts, 1);
    ASSERT_EQ(patchDownloadCount(), 1u);
    EXPECT_EQ(patchDownloadAddress(0), "http://127.0.0.1:" + std::to_string(files_.Ports().at(0)) + "/patches/" + data);
    EXPECT_FALSE(fs::exists(game_ / "version")) << "the answer is deleted once read";
    EXPECT_FALSE(fs::exists(game_ / "version.sig"));

    // The engine's patch-check step starts the downloads.
    patchStartDownloads();
    ASSERT_TRUE(PumpUntil([] { return !patchCheckRunning(); }));
    EXPECT_EQ(patchLog().lastFailure, "");
    EXPECT_EQ(patchLog().applied, 1);
    EXPECT_EQ(packEntries(game_ / "varn.tpk"), kNewEntries);
    EXPECT_EQ(readTextFile(game_ / ".version"), "16891\n");
    EXPECT_EQ(readTextFile(game_ / "manifest.txt"), newManifest_);
    EXPECT_FALSE(fs::exists(game_ / ".patches"));
    EXPECT_FALSE(patchIsUpdateNeeded());
    EXPECT_TRUE(mountPack((game_ / "varn.tpk").c_str()));
    CMemReader reader;
    ASSERT_TRUE(fileOpen("data/n.txt", reader, 0)) << "the game reads the patched contents";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.Data()), reader.Size()), "new");
    unmountAllPacks();

    // The next start: nothing pending, nothing downloaded, no sign-out.
    const auto before = Snapshot();
    Restart();
    QueryVersion();
    EXPECT_EQ(patchLog().signOuts, 0);
    EXPECT_EQ(patchDownloadCount(), 0u);
    EXPECT_EQ(patchLog().dataLoads, 1);
    EXPECT_EQ(Snapshot(), before);
}

// What the version answer decides, with the game installed at data
// version 16890 (or 16891 where the case says so).
TEST_F(Patcher, VersionAnswers) {
    const std::string zeros(32, '0');
    const std::string f(32, 'f');
    struct Case {
        const char*  name;
        std::string  answer;
        const char*  key;            // signing key; null: unsigned
        bool         current;        // the game is at 16891 with a matching manifest
        const char*  failure;        // "" none
        int          signOuts;
        std::string  download;       // the queued address ends with it; "" nothing queued
        int          backendPort;    // 0: unchanged
        bool         startsAtOnce;   // offline (always authorized) every download starts at once
    };
    const Case cases[] = {
        {"the current build with matching digests goes on to the game", "16891 " + f + " " + zeros + "\n",
         "signing.pem", true, "", 0, "", 0, false},
        {"a newer build queues the full patch and starts at once", "16892 " + f + " " + zeros + "\n", "signing.pem",
         true, "", 1, "/patches/" + f, 0, true},
        {"the line of the local data version names the data patch",
         "16891 " + f + " " + zeros + "\n16889 " + std::string(32, '1') + "\n16890 " + std::string(32, '2') + "\n",
         "signing.pem", false, "", 1, "/patches/" + std::string(32, '2'), 0, true},
        {"without a line of its own the data patch of the first line", "16891 " + f + " " + zeros + "\n",
         "signing.pem", false, "", 1, "/patches/" + zeros, 0, true},
        {"a port line sets the backend port", "16891 " + f + " " + zeros + "\nport 8443\n", "signing.pem", true, "",
         0, "", 8443, false},
        {"an unsigned answer is never read", "16892 " + f + " " + zeros + "\n", nullptr, true, "PatchFailStatic", 0,
         "", 0, false},
        {"an answer signed with another key is never read", "16892 " + f + " " + zeros + "\n", "other.pem", true,
         "PatchFailStatic", 0, "", 0, false},
        {"a first line without three fields", "16892 " + f + "\n", "signing.pem", true, "PatchFailStatic", 0, "", 0, false},
        {"a patch name that is not a digest", "16892 ../../etc/passwd " + zeros + "\n", "signing.pem", true,
         "PatchFailStatic", 0, "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        netClient().backendPort = kNetDefaultBackendPort;
        InstallOldGame();
        Restart();
        if (c.current) writeTextFile(game_ / ".version", "16891\n");
        writeTextFile(served_ / "Quorvel.version", c.answer);
        fs::remove(served_ / "Quorvel.version.sig");
        if (c.key) Sign(served_ / "Quorvel.version", c.key);
        const auto before = Snapshot();

        QueryVersion();
        EXPECT_EQ(patchLog().lastFailure, c.failure);
        EXPECT_EQ(patchLog().signOuts, c.signOuts);
        if (c.download.empty()) {
            EXPECT_EQ(patchDownloadCount(), 0u);
        } else {
            ASSERT_EQ(patchDownloadCount(), 1u);
            const std::string address = patchDownloadAddress(0);
            EXPECT_EQ(address.substr(address.size() - c.download.size()), c.download);
        }
        if (c.backendPort != 0) {
            EXPECT_EQ(netClient().backendPort, c.backendPort);
        }
        if (*c.failure != '\0') {
            EXPECT_EQ(Snapshot(), before) << "nothing of the game changed";
        }
        EXPECT_FALSE(fs::exists(game_ / "version"));
        if (c.startsAtOnce) {
            // Nothing is served there: the download that started fails.
            EXPECT_TRUE(PumpUntil([] { return patchDownloadCount() == 0; }));
            EXPECT_EQ(patchLog().lastFailure, "PatchFailDownload");
        }
    }
}

// Nothing unverified is ever applied.
TEST_F(Patcher, NeverAppliesAnUnverifiedPatch) {
    const auto versionFor = [](const std::string& patch) {
        return "16891 " + std::string(kOtherPatch) + " " + kOtherPatch + "\n16890 " + patch + "\n";
    };
    struct Case {
        const char*                          name;
        std::function<std::string(Patcher&)> serve;     // returns the patch name the answer gives
        const char*                          failure;
    };
    const Case cases[] = {
        {"a patch signed with another key", [](Patcher& t) { return t.ServeDataPatch("other.pem"); },
         "PatchFailCorrupt"},
        {"an unsigned patch", [](Patcher& t) { return t.ServeDataPatch(nullptr); }, "PatchFailDownload"},
        {"a patch whose digest is not its name",
         [](Patcher& t) {
             const std::string real = t.ServeDataPatch();
             fs::rename(t.served_ / "patches" / real, t.served_ / "patches" / kOtherPatch);
             fs::rename(t.served_ / "patches" / (real + ".sig"), t.served_ / "patches" / (std::string(kOtherPatch) + ".sig"));
             return std::string(kOtherPatch);
         },
         "PatchFailCorrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallOldGame();
        Restart();
        fs::remove_all(served_ / "patches");
        fs::create_directories(served_ / "patches");
        ServeVersion(versionFor(c.serve(*this)));
        const auto before = Snapshot();

        QueryVersion();
        ASSERT_EQ(patchDownloadCount(), 1u);
        patchStartDownloads();
        ASSERT_TRUE(PumpUntil([] { return patchDownloadCount() == 0; }));
        EXPECT_EQ(patchLog().lastFailure, c.failure);
        EXPECT_EQ(patchLog().applied, 0);
        EXPECT_FALSE(fs::exists(game_ / ".patches"));
        EXPECT_EQ(Snapshot(), before) << "the packs are byte-identical";
    }

    // Without a patch host a needed patch fails at once.
    fs::remove_all(served_ / "patches");
    fs::create_directories(served_ / "patches");
    ServeVersion(versionFor(ServeDataPatch()));
    settings_.reset();
    settings_ = std::make_unique<online_kit::CScratchSettingsFile>(
        online_kit::CScratchSettingsFile::Place::environmentFile,
        "Net_VersionService = http://127.0.0.1:" + std::to_string(files_.Ports().at(0)) +
            "\nNet_PatchKey = " + (scratch_ / "patch.pem").string() + "\n");
    netSettingsResetForTest();
    netSettingsReadAtEntry();
    InstallOldGame();
    Restart();
    const auto before = Snapshot();
    QueryVersion();
    EXPECT_EQ(patchLog().lastFailure, "PatchFailDownload");
    EXPECT_EQ(patchDownloadCount(), 0u);
    EXPECT_EQ(Snapshot(), before);

    // Without a key no version query runs at all.
    UseSettings(false);
    Restart();
    patchStartVersionQuery();
    EXPECT_EQ(patchLog().versionQueries, 0);
    EXPECT_FALSE(patchCheckRunning());
}

// At start-up only signed patches named by a number are applied, in numeric
// order; the rest of ".patches" is deleted unread.
TEST_F(Patcher, PendingPatchesAtStartUp) {
    const auto patchWriting = [&](const std::string& number, const std::string& text, const char* key) {
        CPatchMaker maker;
        std::string error;
        EXPECT_TRUE(maker.WriteFile("order.txt", bytesOf(text), error)) << error;
        fs::create_directories(game_ / ".patches");
        EXPECT_TRUE(maker.WriteTo((game_ / ".patches" / number).string(), error)) << error;
        if (key) Sign(game_ / ".patches" / number, key);
    };
    struct Case {
        const char*           name;
        std::function<void()> setUp;
        const char*           order;     // order.txt afterwards; null: absent
        int                   applied;
        int                   refused;
    };
    const Case cases[] = {
        {"patches 2 and 10 apply as 2, then 10",
         [&] { patchWriting("10", "10", "signing.pem"); patchWriting("2", "2", "signing.pem"); }, "10", 2, 0},
        {"an unsigned patch and a stray file are deleted unapplied",
         [&] {
             patchWriting("1", "1", nullptr);
             writeTextFile(game_ / ".patches" / "notes.txt", "hello");
         },
         nullptr, 0, 1},
        {"a patch signed with another key is deleted unapplied", [&] { patchWriting("3", "3", "other.pem"); },
         nullptr, 0, 1},
        {"a download whose signature never arrived is deleted",
         [&] {
             fs::create_directories(game_ / ".patches" / "incoming");
             patchWriting("incoming/1", "1", nullptr);
         },
         nullptr, 0, 0},
        {"a signature without its patch is deleted",
         [&] { patchWriting("4", "4", "signing.pem"); fs::remove(game_ / ".patches" / "4"); }, nullptr, 0, 0},
        {"a name that is not only digits is not a patch",
         [&] { patchWriting("1a", "1a", "signing.pem"); patchWriting("+2", "+2", "signing.pem"); }, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        patchResetForTest();
        patchSetDataFolderForTest(game_.string());
        fs::remove_all(game_ / ".patches");
        fs::remove(game_ / "order.txt");
        c.setUp();
        ASSERT_TRUE(patchStartup("Quorvel", false, kPatchChannelLive));
        if (c.order) {
            EXPECT_EQ(readTextFile(game_ / "order.txt"), c.order);
        } else {
            EXPECT_FALSE(fs::exists(game_ / "order.txt"));
        }
        EXPECT_EQ(patchLog().applied, c.applied);
        EXPECT_EQ(patchLog().refused, c.refused);
        EXPECT_FALSE(fs::exists(game_ / ".patches"));
    }
}

// The download's share, and the patching dialog's bar: the share of its
// width, whole pixels, never past either end.
TEST_F(Patcher, ProgressWithoutATotalUsesTheFixedDivisor) {
    const struct {
        const char* name;
        uint64_t    received, total;
        float       progress;
        int         bar;
    } cases[] = {
        {"no total: the fixed divisor", 518348800u, 0, 0.5f, 240},
        {"a quarter", 25, 100, 0.25f, 120},
        {"a share that is no whole pixel", 1, 3, 1.0f / 3.0f, 160},
        {"more than the total", 150, 100, 1.5f, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        onPatchProgress(c.received, c.total);
        EXPECT_NEAR(symGetFloat("patchProgress"), c.progress, 1e-6f);   // published as "%f"
        EXPECT_EQ(symGetInt("PatchBarDX"), c.bar);
    }
}

// The replacement run gets the ticket in its environment, never on its
// command line, and its copy is a new owner-only file in the given folder.
TEST_F(Patcher, TheReplacementTakesTheTicketInItsEnvironment) {
    processSetRecording(true, true);
    processClearStartLog();
    backendSetAuthToken("secret-ticket");
    std::string copy;
    const std::string program = "#!/bin/sh\n";
    ASSERT_TRUE(osWriteNewProgramFile(game_.string(), "quorvel.patch.", program.data(), program.size(), copy));
    EXPECT_EQ(fs::path(copy).parent_path(), game_);
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_all);
    std::string second;
    ASSERT_TRUE(osWriteNewProgramFile(game_.string(), "quorvel.patch.", program.data(), program.size(), second));
    EXPECT_NE(copy, second) << "never an existing file";

    ASSERT_TRUE(patchLaunchReplacement(copy));
    ASSERT_EQ(processStartLog().size(), 1u);
    const ProcessArgv expected = {copy, "/patchpath", processSelfPath(), "/patchprocess", std::to_string(osProcessId())};
    EXPECT_EQ(processStartLog()[0], expected);
    EXPECT_EQ(processStartEnvironmentLog()[0], ProcessArgv{"QUORVEL_AUTH_TOKEN=secret-ticket"});
    backendSetAuthToken(nullptr);
    processClearStartLog();
    processSetRecording(false);
}

}  // namespace

namespace {

// Whether the installed files need an update: any manifest digest that does
// not match, else the data version.
TEST_F(Patcher, UpdateNeeded) {
    struct Case {
        const char* name;
        const char* manifest;   // null: no manifest; "@" stands for the pack's digest
        const char* version;    // null: no ".version"
        bool        needed;
    };
    const Case cases[] = {
        {"matching digests and the build's data version", "@ *varn.tpk\n", "16891\n", false},
        {"a digest that does not match", "0123456789abcdef0123456789abcdef *varn.tpk\n", "16891\n", true},
        {"a listed file that is missing", "@ *varn.tpk\n0123456789abcdef0123456789abcdef *gone.tpk\n", "16891\n",
         true},
        {"an older data version", "@ *varn.tpk\n", "16890\n", true},
        {"no data version", "@ *varn.tpk\n", nullptr, true},
        {"no manifest: the data version decides", nullptr, "16891\n", false},
        {"a line that does not parse ends the list", "not a digest\n0123456789abcdef0123456789abcdef *x\n", "16891\n",
         false},
        {"a name that leaves the folder is not read", "0123456789abcdef0123456789abcdef *../varn.tpk\n", "16891\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(game_ / "manifest.txt");
        fs::remove(game_ / ".version");
        if (c.manifest) {
            std::string text = c.manifest;
            const size_t at = text.find('@');
            if (at != std::string::npos) text.replace(at, 1, md5Hex(game_ / "varn.tpk"));
            writeTextFile(game_ / "manifest.txt", text);
        }
        if (c.version) writeTextFile(game_ / ".version", c.version);
        EXPECT_EQ(patchIsUpdateNeeded(), c.needed);
    }
}

// The settings load signs the stored log-in out only when patching is
// configured and the installed files need the patch.
TEST_F(Patcher, TheSettingsLoadSignsOutOnlyForANeededUpdate) {
    struct Case {
        const char* name;
        bool        key;
        const char* version;
        int         signOuts;
    };
    const Case cases[] = {
        {"files that need an update", true, "16890\n", 1},
        {"current files", true, "16891\n", 0},
        {"no patch key: nothing can be pending", false, "16890\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseSettings(c.key);
        writeTextFile(game_ / ".version", c.version);
        Restart();
        installation().SettingsLoading();
        EXPECT_EQ(patchLog().signOuts, c.signOuts);
    }
}

// The build writes the manifest and the data version beside the program,
// so a fresh build is never out of date.
TEST(PatcherBuild, TheBuiltPacksMatchTheirManifest) {
    patchResetForTest();
    patchSetDataFolderForTest(QUORVEL_BINARY_DIR);
    EXPECT_FALSE(patchIsUpdateNeeded());
    patchResetForTest();
}

}  // namespace

namespace {

void putLe(std::string& bytes, size_t at, uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
}

// The smallest ELF image that shows where its end lies: a header, a section
// header table right behind it, and the one section it lists behind that
// (bytes 128-191), so the end is that section's end, not the table's.
std::string tinyElf() {
    std::string b(192, '\0');
    b.replace(0, 6, std::string("\x7f" "ELF\x02\x01", 6));
    putLe(b, 0x28, 64, 8);          // section header table at 64
    putLe(b, 0x3A, 64, 2);          // entry size
    putLe(b, 0x3C, 1, 2);           // one section
    putLe(b, 64 + 0x04, 1, 4);      // PROGBITS
    putLe(b, 64 + 0x18, 128, 8);    // at 128
    putLe(b, 64 + 0x20, 64, 8);     // 64 bytes
    return b;
}

// A program with an archive appended unpacks it into its folder at
// start-up; the archive's names follow the patch rules.
TEST_F(Patcher, AnAppendedArchiveUnpacksIntoTheInstallation) {
    using Members = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        Members     archive;     // empty: nothing appended
        Members     before;      // files in the folder first
        Members     after;       // expected files (by name) afterwards
        bool        programCopied;
    };
    const Case cases[] = {
        {"members are written into the folder and the program copied in",
         {{"varnBase.tpk", "base"}, {"data/readme.txt", "hi"}}, {}, {{"varnBase.tpk", "base"}, {"data/readme.txt", "hi"}},
         true},
        {"a file already there is kept", {{"varnBase.tpk", "base"}}, {{"varnBase.tpk", "patched"}},
         {{"varnBase.tpk", "patched"}}, true},
        {"a member leaving the folder refuses the whole archive", {{"a.txt", "a"}, {"../x", "x"}}, {},
         {{"a.txt", ""}}, true},
        {"a program without an archive unpacks nothing and runs in place", {}, {}, {{"varnBase.tpk", ""}}, false},
        {"a member that runs past the end refuses the whole archive", {{"a.txt", "a"}, {"cut.txt", "cut"}}, {},
         {{"a.txt", ""}, {"cut.txt", ""}}, true},
    };
    const fs::path program = scratch_ / "prog" / "quorvel";
    fs::create_directories(program.parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game_);
        fs::create_directories(game_);
        fs::remove(scratch_ / "x");
        for (const auto& f : c.before) writeTextFile(game_ / f.first, f.second);
        std::string bytes = tinyElf();
        if (!c.archive.empty()) {
            CPatchMaker tar;
            for (const auto& m : c.archive) tar.AddRawMember(m.first, bytesOf(m.second));
            std::vector<uint8_t> archive;
            std::string error;
            ASSERT_TRUE(tar.Build(archive, error)) << error;
            if (c.archive.back().first == "cut.txt")
                archive.resize(archive.size() - 1024 - 512 + 1);   // the end blocks and the last member's data go
            bytes.append(archive.begin(), archive.end());
        }
        writeTextFile(program, bytes);
        patchResetForTest();
        patchSetDataFolderForTest(game_.string());
        patchSetProgramFileForTest(program.string());
        ASSERT_TRUE(patchStartup("Quorvel", false, kPatchChannelLive));
        for (const auto& f : c.after) {
            if (f.second.empty()) {
                EXPECT_FALSE(fs::exists(game_ / f.first)) << f.first;
            } else {
                EXPECT_EQ(readTextFile(game_ / f.first), f.second) << f.first;
            }
        }
        EXPECT_FALSE(fs::exists(scratch_ / "x"));
        EXPECT_EQ(fs::exists(game_ / "quorvel"), c.programCopied);
        if (c.programCopied) {
            EXPECT_EQ(readTextFile(game_ / "quorvel"), bytes);
        }
    }
    patchSetProgramFileForTest("");
}

// An unreadable program file fails start-up ("Corrupt Executable").
TEST_F(Patcher, AnUnreadableProgramFailsStartUp) {
    patchSetProgramFileForTest((scratch_ / "missing" / "quorvel").string());
    EXPECT_FALSE(patchStartup("Quorvel", true, kPatchChannelLive));
    patchSetProgramFileForTest("");
}

}  // namespace

namespace {

using start_log::printStartsAtQuit;
using start_log::regexQuote;

// A verified patch with a program member: its data is applied, the program
// is written as a new owner-only file in the installation and started as
// the replacement, with the ticket in its environment; this run ends.
TEST_F(Patcher, AProgramInAVerifiedPatchStartsTheReplacement) {
    CPatchMaker maker;
    std::string error;
    const std::string program = "#!/bin/sh\nexit 0\n";
    ASSERT_TRUE(maker.WriteFile("order.txt", bytesOf("applied"), error)) << error;
    ASSERT_TRUE(maker.SetProgram(bytesOf(program), error)) << error;
    fs::create_directories(game_ / ".patches");
    ASSERT_TRUE(maker.WriteTo((game_ / ".patches" / "1").string(), error)) << error;
    Sign(game_ / ".patches" / "1");
    GTEST_FLAG_SET(death_test_style, "threadsafe");   // the file server runs on a thread
    quit_guard::install();
    processSetRecording(true, true);
    processClearStartLog();
    backendSetAuthToken("tkt");

    const std::string started = "^start: " + regexQuote(game_.string()) + "/quorvel\\.patch\\.[A-Za-z0-9]{6} /patchpath " +
                                regexQuote(processSelfPath()) + " /patchprocess [0-9]+ \\[QUORVEL_AUTH_TOKEN=tkt\\]\n$";
    EXPECT_EXIT(
        {
            printStartsAtQuit();
            patchApplyPending(true);
            std::_Exit(91);   // the run went on
        },
        testing::ExitedWithCode(0), started);
    backendSetAuthToken(nullptr);
    processClearStartLog();
    processSetRecording(false);
}

// "patch uninstall" starts an owner-only copy of the program from inside
// the installation with "/uninstall"; uninstalling leaves a sibling
// product's folder alone.
TEST_F(Patcher, UninstallRunsFromACopyInsideTheInstallation) {
    const fs::path data = scratch_ / "data";
    const fs::path installation = data / "Ostrel" / "Quorvel";
    fs::create_directories(installation);
    writeTextFile(installation / "quorvel", "program");
    writeTextFile(data / "Ostrel" / "Other" / "other.txt", "another product");
    osSetUserDataFolder(data.c_str());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    quit_guard::install();
    processSetRecording(true, true);
    processClearStartLog();

    EXPECT_EXIT(
        {
            printStartsAtQuit();
            consoleExecute("patch uninstall");
            std::_Exit(91);
        },
        testing::ExitedWithCode(0),
        "^start: " + regexQuote(installation.string()) + "/uninstall\\.[A-Za-z0-9]{6} /uninstall /patchprocess [0-9]+\n$");
    EXPECT_EXIT(
        {
            quit_guard::allow();
            patchUninstall("Quorvel", 0);
            std::_Exit(91);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists(installation));
    EXPECT_EQ(readTextFile(data / "Ostrel" / "Other" / "other.txt"), "another product");
    processClearStartLog();
    processSetRecording(false);
    osSetUserDataFolder(nullptr);
}

}  // namespace

namespace {

// The program itself, headless, with the file server as its version service
// and patch host and the test public key: its first start downloads the
// data patch into ".patches/incoming/", verifies it, applies it to the
// packs beside it; its second start downloads nothing.
TEST_F(Patcher, TheProgramPatchesItselfAtStartUp) {
    const fs::path run = scratch_ / "run";
    const fs::path bin = run / "bin";
    fs::create_directories(bin);
    std::error_code ec;
    fs::create_hard_link(peer_harness::builtProgram("quorvel"), bin / "quorvel", ec);
    if (ec) fs::copy_file(peer_harness::builtProgram("quorvel"), bin / "quorvel");
    // A boot that ends the run once the patch check let the game data load.
    std::vector<CPackSource> boot;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(packSourcesFromFolder((fs::path(QUORVEL_FIXTURE_DIR) / "game" / "headlessPatchBoot").string(), {"data"},
                                      {}, boot, error)) << error;
    ASSERT_TRUE(buildPack(boot, bytes, error)) << error;
    test_packs::writeFile(bin / "varnBase.tpk", bytes);
    // The old game data, its version and manifest beside the program.
    fs::copy_file(game_ / "varn.tpk", bin / "varn.tpk");
    fs::copy_file(game_ / ".version", bin / ".version");
    fs::copy_file(game_ / "manifest.txt", bin / "manifest.txt");

    const std::string data = ServeDataPatch();
    ServeVersion("16891 " + std::string(kOtherPatch) + " " + kOtherPatch + "\n16890 " + data + "\n");
    const std::string host = "127.0.0.1:" + std::to_string(files_.Ports().at(0));
    peer_harness::SDriverOptions options;
    options.scratch = run;
    options.argv = {(bin / "quorvel").string(), "/nosound"};
    options.settings = "Net_VersionService = http://" + host + "\nNet_PatchHosts = " + host +
                       "\nNet_PatchKey = " + (scratch_ / "patch.pem").string() + "\n";

    const peer_harness::SDriverResult first = peer_harness::runClientDriver(options);
    EXPECT_EQ(first.exitCode, 0) << first.output << first.errors;
    EXPECT_EQ(packEntries(bin / "varn.tpk"), kNewEntries) << first.output << first.errors;
    EXPECT_EQ(readTextFile(bin / ".version"), "16891\n");
    EXPECT_EQ(readTextFile(bin / "manifest.txt"), newManifest_);
    EXPECT_FALSE(fs::exists(bin / ".patches"));
    EXPECT_FALSE(fs::exists(bin / "version"));

    const size_t requestsBefore = files_.Log().size();
    const peer_harness::SDriverResult second = peer_harness::runClientDriver(options);
    EXPECT_EQ(second.exitCode, 0) << second.output << second.errors;
    std::vector<std::string> paths;
    const std::vector<SPeerLogEntry> log = files_.Log();
    for (size_t i = requestsBefore; i < log.size(); ++i)
        if (log[i].request) paths.push_back(log[i].bytes.substr(0, log[i].bytes.find(" HTTP/")));
    const std::vector<std::string> expected = {"GET /Quorvel.version", "GET /Quorvel.version.sig"};
    EXPECT_EQ(paths, expected) << "the second start downloads no patch";
    EXPECT_EQ(packEntries(bin / "varn.tpk"), kNewEntries);
}

}  // namespace
