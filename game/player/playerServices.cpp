/*
 * Answers game-mode and mouse-button queries from shared state, storing nothing itself.
 */
#include "game/player/playerServices.h"

#include "TavoEngine/input/tavoInputState.h"
#include "game/match/matchState.h"

bool isChallengeMode() {
    return GameMode >= kGameModeChallengeCapture && GameMode <= kGameModeChallengeBuild;
}

bool leftMouseHeld() {
    return mouseButtonHeld(1u);
}

bool mouseButtonJustPressed(uint32_t mask) {
    // A zero mask must be refused first, since it would pass both comparisons and report a press.
    return mask != 0 && (mouseButtonMask() & mask) == mask && (previousMouseButtonMask() & mask) == 0;
}

bool mouseButtonHeld(uint32_t mask) {
    return mask != 0 && (mouseButtonMask() & mask) == mask && (previousMouseButtonMask() & mask) == mask;
}
