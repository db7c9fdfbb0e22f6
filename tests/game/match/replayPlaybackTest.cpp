// Replays through real map sessions: a recording writes its file and the
// information file beside it; a replay played to its end is closed, leaves
// no unpaced or undrawn flag behind and ends through the game object's
// EndReplay; the command counters count what playback reads; the replay
// header stays pending through the load; the symbols a replay's journal
// set come back when it is over; the command line's "/replay" waits for
// the account data.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "game/online/backendConnection.h"
#include "game/online/netClient.h"
#include "game/match/playerCommand.h"
#include "game/match/replayInfo.h"
#include "game/match/replayStream.h"
#include "game/player/playerNet.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;
using script_test::sym;

const char* const kDuel =
    "quorvel {\n"
    "    P_START 0 -40 0 2\n"
    "}\n";

// The game object, counting its EndReplay calls.
class CWatchedApp : public CGameApp {
public:
    int  endReplays = 0;
    void EndReplay() override {
        ++endReplays;
        CGameApp::EndReplay();
    }
};

// Message 18 for a command without fields, due at the tick.
std::vector<uint8_t> commandMessage(int slot, uint32_t type, uint32_t tick) {
    CPlayerCommand c;
    c.Init(type);
    c.execTick = tick;
    uint8_t wire[kPlayerCommandMaxWire];
    const size_t n = encodePlayerCommand(c, wire, sizeof(wire));
    std::vector<uint8_t> message = {kNetMsgPlayerCommand, static_cast<uint8_t>(slot)};
    message.insert(message.end(), wire, wire + n);
    return message;
}

class ReplayPlayback : public match_test::MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        backendSetAccountDataReady(false);
        registerPlayerNetHandlers();
        mountLevels({{"Duel.lvl", kDuel}, {"maps/Two.Dots.lvl", kDuel}});
    }
    void TearDown() override {
        backendSetAccountDataReady(false);
        watched.options.replayFile.clear();
        MatchTest::TearDown();
    }

    // "loadmap <line>" carried out as the next frame does, by the watched
    // game object (the application registered last).
    void load(const std::string& line) {
        CConsoleArgs args;
        args.TokenizeString("loadmap " + line);
        watched.LoadMapWithOptions(args.Arg(1), args);
        watched.UpdatePendingMapLoad();
    }

    // One tick as the frame driver runs it.
    void tick() {
        clockTick();
        watched.PreTick();
        watched.Tick(1.0f / 60.0f);
        watched.PostTick();
    }

    // Records Duel.lvl for three ticks with two commands of player 0 and
    // answers the replay's number.
    int recordDuel() {
        load("Duel.lvl nowait nodraw");
        EXPECT_TRUE(replayIsRecording());
        const int number = sessionRecord().replayNumber;
        for (int i = 0; i < 3; ++i) {
            if (i != 1) {
                const std::vector<uint8_t> m = commandMessage(0, kCmdLocationCallout, stepCounter + 1);
                onNetPlayerCommand(m.data(), m.size());
            }
            tick();
        }
        return number;
    }

    static std::string replayName(int number) {
        char name[32];
        std::snprintf(name, sizeof(name), "replay%03d", number);
        return name;
    }

    CWatchedApp watched;
};

// ---------------------------------------------------------------------------
// Recording

TEST_F(ReplayPlayback, ARecordingWritesTheReplayAndItsInformationSideBySide) {
    symSet("P_Name", "Ada");
    load("Duel.lvl");
    ASSERT_TRUE(replayIsRecording());
    const fs::path replay = replayFilePath();
    EXPECT_EQ(replay, fs::path(replayFolder()) / (replayName(sessionRecord().replayNumber) + ".replay"));
    EXPECT_EQ(replay.parent_path(), fs::path(scratch) / ".debug" / "replay") << "beside the program's folder";

    fs::path info = replay;
    info.replace_extension(".replayInfo");
    ASSERT_TRUE(fs::exists(info));
    CReplayInfo parsed;
    ASSERT_TRUE(readReplayInfo(info.c_str(), parsed));
    EXPECT_EQ(parsed.mapName, "Duel");
    ASSERT_NE(parsed.PlayerValue(0, "name"), nullptr);
    EXPECT_EQ(*parsed.PlayerValue(0, "name"), "Ada");

    // A map in a folder, with dots in its name: the map line keeps the
    // folder and cuts at the last dot only.
    load("maps/Two.Dots.lvl");
    fs::path second = replayFilePath();
    ASSERT_FALSE(second.empty());
    second.replace_extension(".replayInfo");
    ASSERT_TRUE(readReplayInfo(second.c_str(), parsed));
    EXPECT_EQ(parsed.mapName, "maps/Two.Dots");

    // A map session that records nothing writes neither.
    const size_t files = std::distance(fs::directory_iterator(replayFolder()), fs::directory_iterator());
    load("Duel.lvl /noReplaySave");
    EXPECT_FALSE(replayIsRecording());
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(replayFolder()), fs::directory_iterator())),
              files);
}

// ---------------------------------------------------------------------------
// Playback

TEST_F(ReplayPlayback, PlayedToItsEndTheReplayLeavesNoFlagAndEndsThroughTheGameObject) {
    const int number = recordDuel();

    load(replayName(number));
    ASSERT_TRUE(replayIsPlaying());
    EXPECT_EQ(getCurrentMapName(), "Duel.lvl");
    EXPECT_TRUE(replayHeaderPending()) << "marked again after EndGame cleared it";
    const uint32_t unpaced = kSessionNoWait | kSessionNoDraw;
    EXPECT_EQ(getSessionFlags() & unpaced, unpaced) << "as recorded";
    EXPECT_EQ(replayCommandCount(kCmdLocationCallout), 0u);

    for (int i = 0; i < 2; ++i) tick();
    EXPECT_TRUE(replayIsPlaying());
    EXPECT_EQ(watched.endReplays, 0);
    tick();   // the last recorded tick
    EXPECT_FALSE(replayIsReading());
    EXPECT_EQ(watched.endReplays, 1);
    EXPECT_EQ(getSessionFlags() & unpaced, 0u);
    EXPECT_FALSE(replayFailed());
    EXPECT_EQ(replayCommandCount(kCmdLocationCallout), 2u) << "counted as playback read them";

    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(watched.endReplays, 1) << "ended once";

    // An ordinary map load leaves no header pending.
    load("Duel.lvl /noReplaySave");
    EXPECT_FALSE(replayHeaderPending());
    EXPECT_EQ(replayCommandCount(kCmdLocationCallout), 0u) << "EndGame clears the counters";
}

// The symbols a replay's journal set are put back when the match ends: by
// "clearmap", and by the next map's session start when no clear came in
// between (which then records the player's own values).
TEST_F(ReplayPlayback, TheJournalsValuesComeBackWhenTheReplayIsOver) {
    symSet("Mode", "ctf");
    ASSERT_TRUE(symJournalAdd(nameHash("Mode")));
    const int number = recordDuel();
    symSet("Mode", "mine");

    load(replayName(number));
    EXPECT_EQ(sym("Mode"), "ctf") << "kept through the load's EndGame";
    watched.ClearMap(true);
    EXPECT_EQ(sym("Mode"), "mine");

    load(replayName(number));
    EXPECT_EQ(sym("Mode"), "ctf");
    for (int i = 0; i < 4; ++i) tick();   // played to its end: the values stay while it is watched
    EXPECT_EQ(sym("Mode"), "ctf");
    load("Duel.lvl");
    EXPECT_EQ(sym("Mode"), "mine");
    const int next = sessionRecord().replayNumber;
    watched.ClearMap(true);
    EXPECT_EQ(sym("Mode"), "mine") << "nothing left to put back";

    symSet("Mode", "other");
    load(replayName(next));
    EXPECT_EQ(sym("Mode"), "mine") << "the second recording holds the player's own value";
}

// ---------------------------------------------------------------------------
// "/replay" on the command line

TEST_F(ReplayPlayback, TheCommandLineReplayWaitsForTheAccountData) {
    std::filesystem::create_directories(replayFolder());
    std::FILE* file = std::fopen((replayFolder() + "replay007.replay").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    watched.options.replayFile = "replay007.replay";
    watched.autoLoadDelayFrames = 2;
    backendSetStateForTest(kBackendOffline);   // the log-in counts as authorized

    for (int i = 0; i < 5; ++i) watched.UpdatePendingMapLoad();
    EXPECT_TRUE(script_test::pendingLines().empty()) << "no account data yet";
    EXPECT_EQ(watched.autoLoadDelayFrames, 2);

    backendSetAccountDataReady(true);
    watched.UpdatePendingMapLoad();
    watched.UpdatePendingMapLoad();
    EXPECT_TRUE(script_test::pendingLines().empty()) << "the delay frames first";
    watched.UpdatePendingMapLoad();
    const std::vector<script_test::Pending> pending = script_test::pendingLines();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].text, "loadmap \"replay007\"") << "the name plays by its number, with or without \".replay\"";
    EXPECT_TRUE(watched.options.replayFile.empty()) << "once";
}

}  // namespace
