#include "game/player/playerServices.h"

#include "TavoEngine/input/tavoInputState.h"
#include "game/match/matchState.h"

bool isChallengeMode() {
    return GameMode >= kGameModeChallengeCapture && GameMode <= kGameModeChallengeBuild;
}

bool leftMouseHeld() {
    return (mouseButtonMask() & previousMouseButtonMask() & 1u) != 0;
}
