// The "if" conditions the player code answers.
#include <gtest/gtest.h>

#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoFloatingNotices.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "game/player/playerServices.h"
#include "tests/support/ifConditionCases.h"
#include "tests/support/testGameApp.h"

namespace {

const char* const U = if_cases::kUntouched;

// Runs before each table case and around the hand-written test below. The game mode, the button
// masks and the pad bits set by one case are global, so without it a pressed button from one row
// would decide the next.
void reset() {
    symTableReset();
    matchStateReset();
    inputStateReset();
    menuFocusReset();
}

// Each row arranges the state, runs its line and says in the last column whether the probe should
// be reached. The left mouse counts when both masks carry its bit, so (1, 1) holds and (1, 0)
// fails. A pad button counts on the press alone: once its bit is also in the third argument it is
// merely held, and the condition fails.
TEST(PlayerConditions, HoldOrFail) {
    const if_cases::Case cases[] = {
        {"challengemap first challenge", [] { GameMode = kGameModeChallengeCapture; }, "if challengemap if_probe",
         U, true},
        {"challengemap last challenge", [] { GameMode = kGameModeChallengeBuild; }, "if challengemap if_probe", U,
         true},
        {"challengemap menu map", [] { GameMode = kGameModeMenu; }, "if challengemap if_probe", U, false},
        {"!challengemap tutorial", [] { GameMode = kGameModeTutorial; }, "if !challengemap if_probe", U, true},
        {"!challengemap in a challenge", [] { GameMode = kGameModeChallengeMove; }, "if !challengemap if_probe", U,
         false},

        {"inputnext left mouse", [] { setMouseButtonMasks(1, 1); }, "if inputnext if_probe", U, true},
        {"inputnext one mask only", [] { setMouseButtonMasks(1, 0); }, "if inputnext if_probe", U, false},
        {"inputnext pad button down", [] { setPadButtons(0, 1u << 1, 0); }, "if inputnext if_probe", U, true},
        {"inputnext pad button still held", [] { setPadButtons(0, 1u << 1, 1u << 1); }, "if inputnext if_probe",
         U, false},
    };
    if_cases::run(cases, std::size(cases), reset);
}

TEST(PlayerConditions, InputNextTakesTheNoticesOfKindOneAway) {
    // The centred notice is only raised during a match.
    struct InMatchApp : CTestGameApp {
        bool IsInMatch() const override { return true; }
    } app;
    reset();
    // Notices are not covered by reset(), so they are cleared on their own here and again at the
    // end.
    floatingNoticesResetForTest();
    if_cases::registerProbe();
    addNotice(kNoticeCentred, "Next page");
    addNotice(kNoticeStack, "stays");
    addNotice(7, "stays too");
    consoleExecute("if inputnext if_probe");   // nothing pressed: fails
    EXPECT_EQ(floatingNoticeCount(kNoticeCentred), 1);
    setMouseButtonMasks(1, 1);
    consoleExecute("if inputnext if_probe");
    // Taking the notice away belongs to the condition passing: the same line left it in place
    // while nothing was pressed. Of the three notices raised, the two of other kinds remain.
    EXPECT_EQ(floatingNoticeCount(kNoticeCentred), 0);
    EXPECT_EQ(floatingNotices().size(), 2u);
    consoleCancelAll();
    floatingNoticesResetForTest();
    reset();
}

}  // namespace
