#include "game/player/playerServices.h"

#include "game/match/matchState.h"

namespace {
uint32_t gMouseMaskFirst  = 0;
uint32_t gMouseMaskSecond = 0;
}  // namespace

bool isChallengeMode() {
    return GameMode >= kGameModeChallengeCapture && GameMode <= kGameModeChallengeBuild;
}

bool leftMouseHeld() {
    return (gMouseMaskFirst & gMouseMaskSecond & 1u) != 0;
}

void setPlayerMouseButtonMasks(uint32_t first, uint32_t second) {
    gMouseMaskFirst  = first;
    gMouseMaskSecond = second;
}

void playerServicesReset() {
    gMouseMaskFirst  = 0;
    gMouseMaskSecond = 0;
}

const char* statCounterName(int index) {
    return index == kStatMatchmakingWins ? "MMWon" : nullptr;
}
