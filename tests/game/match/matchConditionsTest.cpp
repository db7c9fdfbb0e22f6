// The "if" conditions the match and the replay stream answer, the replay
// stream as the symbol journal's stream, and the game's answer to every
// condition word.
#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoIfCommand.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "tests/support/ifConditionCases.h"

namespace {

using if_cases::kUntouched;
const char* const U = kUntouched;

void reset() {
    symTableReset();
    matchStateReset();
    setNetConnectionState(false, false);
    setNetLocalPlayerIndex(0);
    replayClose();
}

// Plays back a short recorded game, so a replay is playing.
void playReplay() {
    replayOpen("", false, 0);   // the memory copy only
    const char bytes[4] = {1, 2, 3, 4};
    replayWrite(bytes, sizeof bytes);
    replayClose();
    replayOpen("replay999_last__", true, 0);
}

const auto none = [] {};

TEST(MatchConditions, HoldOrFail) {
    const if_cases::Case cases[] = {
        {"ssvis holds", [] { watchedPlayer = 2; }, "if ssvis 2", "1", false},
        {"ssvis fails silently", [] { watchedPlayer = 2; }, "if ssvis 3", U, false},
        {"ssvis runs its command", [] { watchedPlayer = 2; }, "if ssvis 2 if_probe", U, true},

        {"localId equal", [] { setNetLocalPlayerIndex(1); }, "if localId == 1", "1", false},
        {"localId not equal", [] { setNetLocalPlayerIndex(1); }, "if localId != 1", "0", false},
        {"localId order operator", [] { setNetLocalPlayerIndex(1); }, "if localId >= 0", "0", false},
        {"localId while spectating", [] { setNetConnectionState(true, true); }, "if localId == 0", "0", false},
        {"localId during a replay", playReplay, "if localId == 0", "0", false},
        {"localId without its slot", none, "if localId ==", U, false},
        {"localId runs its command", none, "if localId == 0 if_probe", U, true},
        {"spectatorOrlocalId spectating", [] { setNetConnectionState(true, true); },
         "if spectatorOrlocalId == 5", "1", false},
        {"spectatorOrlocalId replay", playReplay, "if spectatorOrlocalId == 5", "1", false},
        {"spectatorOrlocalId player", [] { setNetLocalPlayerIndex(1); }, "if spectatorOrlocalId == 5", "0",
         false},

        {"replay", playReplay, "if replay if_probe", U, true},
        {"replay without one", none, "if replay if_probe", U, false},
        {"!replay", none, "if !replay if_probe", U, true},
        {"!replay during one", playReplay, "if !replay if_probe", U, false},
    };
    if_cases::run(cases, std::size(cases), reset);
}

// In the whole program no condition word is left without an answer.
TEST(MatchConditions, EveryConditionWordIsAnswered) {
    const char* const words[] = {
        "ssvis", "localId", "spectatorOrlocalId", "challengemap", "!challengemap", "inputnext", "replay",
        "!replay", "frontEndIdle", "walletLocked", "walletUnlocked", "bundleLocked", "bundlesAllLocked",
        "bundleUnlocked", "bundlesAnyUnlocked", "bundleUnlockedDirect", "bundleUnlockedRebuyable", "!vip",
        "vip", "!quorvelPrime", "quorvelPrime", "!doneQuest", "doneQuest", "sym", "retail",
    };
    for (const char* word : words) EXPECT_TRUE(ifConditionAnswered(word)) << word;
    // Registered once: a second answer for a word is refused.
    EXPECT_FALSE(registerIfCondition("replay", 2, [](const CConsoleArgs&, int&) { return true; }));
}

// The journal's block goes into the recorded game and comes back from it.
TEST(ReplayServices, SymbolJournalRoundTripThroughTheReplay) {
    reset();
    symSet("mode", "ctf");
    symSet("OstrelPassword", "hunter2");
    symJournalClear();
    ASSERT_TRUE(symJournalAdd(nameHash("mode")));

    replayOpen("", false, 0);   // the memory copy only
    symJournalSerialize();
    replayClose();
    EXPECT_EQ(replayLastGameBytes().find("ctf"), std::string::npos) << "the block is scrambled";
    EXPECT_EQ(replayLastGameBytes().find("hunter2"), std::string::npos);

    symSet("mode", "ffa");
    replayOpen("replay999_last__", true, 0);
    ASSERT_TRUE(replayIsPlaying());
    symJournalSerialize();
    EXPECT_STREQ(symGetPtr("mode"), "ctf");
    replayClose();
    symRestoreJournal();
    EXPECT_STREQ(symGetPtr("mode"), "ffa");
    symJournalClear();
    reset();
}

}  // namespace
