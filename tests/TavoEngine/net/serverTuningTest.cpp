// The server tuning record's defaults, as the HUD and the frame pacing
// read them until the game data sets others.

#include <gtest/gtest.h>

#include <cstdint>

#include "TavoEngine/net/tavoServerTuning.h"

namespace {

// The values the HUD and the frame pacing use until game data sets others.
TEST(ServerTuning, TheRecordStartsWithItsDefaults) {
    const CServerTuning& t = serverTuning();
    EXPECT_EQ(t.badConnectionStart, 5.0f) << "bad-connection window start";
    EXPECT_EQ(t.badConnectionEnd, 900.0f) << "bad-connection window end";
    struct Case {
        const char* what;
        int64_t     value;
        int64_t     expected;
    };
    const Case cases[] = {
        {"red ping", t.pingRed, 1500},
        {"orange ping", t.pingOrange, 250},
        {"yellow ping", t.pingYellow, 180},
        {"counter threshold 1", t.counterThreshold1, 280},
        {"counter threshold 2", t.counterThreshold2, 450},
        {"counter threshold 3", t.counterThreshold3, 850},
        {"counter threshold 4", t.counterThreshold4, 1200},
        {"counter limit", t.counterLimit, 6},
        {"counter decay", t.counterDecay, 2},
        {"vote-kick in match-made games", t.voteKickMatchmade, 1},
        {"vote-kick in other games", t.voteKickOther, 1},
        {"frame budget divisor", t.frameBudgetDivisor, 30},
        {"score decrement", t.scoreDecrement, 4},
        {"score step limit", t.scoreStepLimit, 12},
        {"slow limit", t.slowLimit, 120},
        {"lag threshold 1", t.e1, 15},
        {"pacing divisor 1", t.n1, 10},
        {"lag threshold 2", t.e2, 9},
        {"pacing divisor 2", t.n2, 20},
        {"lead threshold 3", t.e3, -10},
        {"pacing divisor 3", t.n3, 10},
        {"lead threshold 4", t.e4, -5},
        {"pacing divisor 4", t.n4, 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.what;
}

}  // namespace
