// The "if" condition that asks the match state (util/tavoIfCommand.h),
// registered statically, at start-up.

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoIfCommand.h"
#include "game/match/matchState.h"

namespace {

// 'if ssvis slot': the camera and the HUD follow the slot.
bool ssvisHolds(const CConsoleArgs& args, int&) {
    return args.ArgInt(2) == watchedPlayer;
}

CIfConditionRegistrar ssvisReg("ssvis", 3, ssvisHolds);

}  // namespace
