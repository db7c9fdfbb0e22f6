// The "if" conditions the online services answer: the front end's idle
// state, the wallet and store, and quests.
#include <gtest/gtest.h>

#include <memory>

#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/matching.h"
#include "tests/support/walletFeed.h"
#include "tests/support/ifConditionCases.h"
#include "tests/support/testGameApp.h"

namespace {

// Fills the expected-text column wherever a row looks for no text answer. Two rows expect "0" or
// "1" instead: their line ends at the bundle names, with no command to run.
const char* const U = if_cases::kUntouched;

// A game object whose match state the cases set.
class CMatchApp : public CTestGameApp {
public:
    bool inMatch = false;
    bool IsInMatch() const override { return inMatch; }
};

// Kept at file level so the set-up lambdas, which capture nothing, can reach it. The "in a match"
// row dereferences it unchecked, so it must be made before the table runs.
std::unique_ptr<CMatchApp> g_app;

// Undoes what the set-ups change: the wallet feed, the group, the connection and the match flag. A
// set-up that touches other state needs its undoing added here.
void reset() {
    symTableReset();
    walletFeedReset();
    setInMatchmakingGroup(false);
    setNetConnectionState(false, false);
    // The second test calls this with no game object: the first test drops its own at the end, or
    // has not run at all.
    if (g_app) g_app->inMatch = false;
}

const auto none = [] {};

TEST(OnlineConditions, HoldOrFail) {
    g_app = std::make_unique<CMatchApp>();
    // The closing flag is true where the condition holds and a command follows it. The count tells
    // names from command: in "1 A if_probe" one name is taken and if_probe is the command, while
    // "3 A B" runs out of words, so the line answers "1" because B is bought.
    const if_cases::Case cases[] = {
        {"frontEndIdle", none, "if frontEndIdle if_probe", U, true},
        {"frontEndIdle connected", [] { setNetConnectionState(true, false); }, "if frontEndIdle if_probe", U, false},
        {"frontEndIdle in a group", [] { setInMatchmakingGroup(true); }, "if frontEndIdle if_probe", U, false},
        {"frontEndIdle in a match", [] { g_app->inMatch = true; }, "if frontEndIdle if_probe", U, false},

        {"walletLocked", none, "if walletLocked Hat if_probe", U, true},
        {"walletUnlocked", [] { feedUnlockedItem("Hat", true); }, "if walletUnlocked Hat if_probe", U, true},
        {"walletUnlocked names match exactly", [] { feedUnlockedItem("Hat", true); },
         "if walletUnlocked hat if_probe", U, false},
        {"walletUnlocked free in the store", [] { feedStoreItem("Hat", FedStoreItem()); },
         "if walletUnlocked Hat if_probe", U, true},
        {"walletLocked priced in the store", [] {
             // The price is what separates this row from the one above, where a default store item
             // counts as unlocked.
             FedStoreItem hat;
             hat.diamonds = 5;
             feedStoreItem("Hat", hat);
         }, "if walletLocked Hat if_probe", U, true},
        {"walletLocked needs a command", none, "if walletLocked Hat", U, false},
        {"bundleLocked", [] { feedBoughtBundle("Pack", true); }, "if bundleLocked Pack if_probe", U, false},
        {"bundleUnlocked counts rebuyable", [] { feedRebuyUnlock("Pack", true); },
         "if bundleUnlocked Pack if_probe", U, true},
        {"bundleUnlockedDirect ignores rebuyable", [] { feedRebuyUnlock("Pack", true); },
         "if bundleUnlockedDirect Pack if_probe", U, false},
        {"bundleUnlockedDirect bought", [] { feedBoughtBundle("Pack", true); },
         "if bundleUnlockedDirect Pack if_probe", U, true},
        {"bundleUnlockedRebuyable", [] { feedRebuyUnlock("Pack", true); },
         "if bundleUnlockedRebuyable Pack if_probe", U, true},
        {"bundlesAllLocked one unlocked", [] { feedBoughtBundle("B", true); }, "if bundlesAllLocked 2 A B",
         "0", false},
        {"bundlesAllLocked none unlocked", none, "if bundlesAllLocked 2 A B if_probe", U, true},
        {"bundlesAnyUnlocked names beyond the line", [] { feedBoughtBundle("B", true); },
         "if bundlesAnyUnlocked 3 A B", "1", false},
        {"bundlesAnyUnlocked command after the names", [] { feedBoughtBundle("A", true); },
         "if bundlesAnyUnlocked 1 A if_probe", U, true},
        {"bundlesAnyUnlocked needs a name", [] { feedBoughtBundle("A", true); }, "if bundlesAnyUnlocked 1",
         U, false},

        {"!vip", none, "if !vip if_probe", U, true},
        {"vip gold", [] { feedVip(false, true); }, "if vip if_probe", U, true},
        {"vip silver", [] { feedVip(true, false); }, "if !vip if_probe", U, false},
        {"quorvelPrime second bundle", [] { feedRebuyUnlock("PrimeBundleA", true); },
         "if quorvelPrime if_probe", U, true},
        {"!quorvelPrime", none, "if !quorvelPrime if_probe", U, true},

        {"!doneQuest open", none, "if !doneQuest Q1 if_probe", U, true},
        {"doneQuest completed", [] { feedQuestState("Q1", kQuestCompleted); }, "if doneQuest Q1 if_probe", U, true},
        {"doneQuest redeemed", [] { feedQuestState("Q1", kQuestRedeemed); }, "if doneQuest Q1 if_probe", U, true},
        {"!doneQuest redeemed", [] { feedQuestState("Q1", kQuestRedeemed); }, "if !doneQuest Q1 if_probe", U,
         false},
    };
    if_cases::run(cases, std::size(cases), reset);
    g_app.reset();
}

// A negative bundle count would make the command start at token 0: the line
// would queue itself again every tick.
TEST(OnlineConditions, NegativeBundleCountNeverRunsTheLineAgain) {
    reset();
    if_cases::registerProbe();
    // The count is kept outside the test, so runs from the table test could still be in it.
    if_cases::probeRuns() = 0;
    // Counting words from 0, "if" is 0, the condition 1, the count 2, and names would begin at 3.
    // Adding -3 to 3 gives 0, the "if" itself.
    consoleExecute("if bundlesAllLocked -3 if_probe x");
    for (int i = 0; i < 3; ++i) consoleRunPending(0.0f);
    EXPECT_EQ(if_cases::probeRuns(), 1);
    // A single run could still hide a line waiting for a later tick, so the queue has to be empty
    // as well.
    EXPECT_EQ(consolePendingLiveCount(), 0);
    // EXPECT does not leave the test, so this runs after a failure too and keeps leftover lines
    // from later tests.
    consoleCancelAll();
}

}  // namespace
