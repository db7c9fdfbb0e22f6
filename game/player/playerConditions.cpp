// The "if" conditions that ask the player code (util/tavoIfCommand.h),
// registered statically, at start-up.

#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoFloatingNotices.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoIfCommand.h"
#include "game/player/playerServices.h"

namespace {

bool challengeMapHolds(const CConsoleArgs&, int&)    { return isChallengeMode(); }
bool notChallengeMapHolds(const CConsoleArgs&, int&) { return !isChallengeMode(); }

// 'if inputnext': the player asks for the next page (left mouse held, or
// pad button 1 pressed); the notices of kind 1 go away then.
bool inputNextHolds(const CConsoleArgs&, int&) {
    const bool next = leftMouseHeld() || padButtonPressed(1, 0);
    if (next) removeNoticesOfKind(kNoticeCentred);
    return next;
}

CIfConditionRegistrar challengeMapReg("challengemap", 2, challengeMapHolds);
CIfConditionRegistrar notChallengeMapReg("!challengemap", 2, notChallengeMapHolds);
CIfConditionRegistrar inputNextReg("inputnext", 2, inputNextHolds);

}  // namespace
