// The server's game data in a match on the game's arena: message 23 from
// the match's server reaches the unit records before the map loads, and a
// replay carries the game data its match ran with, so that it plays back
// with the match's checksums whatever the game data is when it is watched.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/net/tavoGameData.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "game/match/replayStream.h"
#include "game/match/simBench.h"
#include "game/player/playerNet.h"
#include "game/units/fortress.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

// Game data as the match's server sends it: message 23 on the local loop,
// delivered as the next network pump does (to the handler the game's
// start-up registers).
void serverSendsGameData(const std::string& text) {
    if (netClient().handlers[kNetMsgGameData - kNetFirstGamePacket].handler == nullptr)
        registerPlayerNetHandlers();
    std::vector<uint8_t> message(1, kNetMsgGameData);
    message.insert(message.end(), text.begin(), text.end());
    ASSERT_TRUE(netClient().PostLocal(message.data(), message.size()));
    ASSERT_TRUE(netUpdate(0, false));
    ASSERT_EQ(netLocalMessagesPending(), 0);
}

// The fortresses stand with the hit points the game data gives them.
constexpr const char* kSturdyForts = "Structures HitPoints\nVarnFort 4200\n";

class ServerGameDataMatch : public match_test::ShippedMapTest {
protected:
    std::vector<uint32_t> runArena(int ticks) {
        std::vector<uint32_t> checksums;
        std::string error;
        SSimBenchConfig config = arenaBenchConfig(ticks);
        EXPECT_TRUE(simBenchRun(app, config, checksums, error)) << error;
        return checksums;
    }
};

TEST_F(ServerGameDataMatch, TheServersMessageBeforeTheMapLoadReachesTheArenasRecords) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    const CRecord* tank = findWorldObjectRecord("Tank");
    ASSERT_NE(tank, nullptr);
    float hitPoints = 0.0f;
    ASSERT_TRUE(gameDataRecordFloat(hitPoints, nameHash("HitPoints"), kGameDataUnits, tank, nullptr));
    EXPECT_EQ(hitPoints, 320.0f) << "the record's own value";

    ASSERT_NO_FATAL_FAILURE(serverSendsGameData(std::string("Units HitPoints\nTank 999\n") + kSturdyForts));
    ASSERT_TRUE(gameDataRecordFloat(hitPoints, nameHash("HitPoints"), kGameDataUnits, tank, nullptr));
    EXPECT_EQ(hitPoints, 999.0f);
    runArena(2);
    for (int team = 0; team < 2; ++team) {
        ASSERT_NE(fortressOfTeam(team), nullptr) << team;
        EXPECT_EQ(fortressOfTeam(team)->hitPoints, 4200.0f) << team;
    }
}

// The match runs with game data and is watched after the game data went:
// the replay brings its own. A replay of a match without game data empties
// what is there when it is watched.
TEST_F(ServerGameDataMatch, AReplayPlaysBackWithTheGameDataItsMatchHad) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    constexpr int kTicks = 240;
    struct Case {
        const char* name;
        std::string recorded;   // the game data of the match
        std::string watched;    // the game data when the replay is watched
    };
    const Case cases[] = {
        {"with game data", kSturdyForts, ""},
        {"without game data", "", kSturdyForts},
    };
    std::vector<std::vector<uint32_t>> runs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(gameDataParseText(c.recorded.data(), c.recorded.size()));
        const std::vector<uint32_t> match = runArena(kTicks);
        ASSERT_EQ(match.size(), static_cast<size_t>(kTicks));
        runs.push_back(match);

        ASSERT_TRUE(gameDataParseText(c.watched.data(), c.watched.size()));
        consoleExecute("loadmap \"replay999_last__\" nowait nodraw");
        app.UpdatePendingMapLoad();
        ASSERT_TRUE(replayIsPlaying()) << replayFailure();
        EXPECT_EQ(gameDataKeptText(), c.recorded);
        const std::vector<uint32_t> replay = runFrames(kTicks);
        EXPECT_EQ(simBenchFirstDifference(match, replay), 0);
        EXPECT_EQ(fortressOfTeam(0)->hitPoints > 3500.0f, !c.recorded.empty());
    }
    EXPECT_NE(simBenchFirstDifference(runs[0], runs[1]), 0) << "the game data made no difference to the match";
    fs::remove_all(replayFolder());
}

}  // namespace
