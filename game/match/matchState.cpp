/*
 * Defines the globals that describe the match and the functions that return them to their
 * defaults. The resets are layered: the EndGame one clears the session's values, and the full one
 * calls it, releases the level state controller and then clears what EndGame leaves alone. The
 * EndGame reset never touches the controller, so whoever ends a game must release it separately.
 * The challenge methods turn a time into stars.
 */
#include "game/match/matchState.h"

#include "TavoEngine/world/tavoStateController.h"
#include "game/match/spectatorCamera.h"

int                 GameMode             = kGameModeFreeForAll;
bool                endingGame           = false;
bool                loadingMap           = false;
bool                inGame               = false;
bool                inRealMatch          = false;
bool                matchOver            = false;
float               preGameSeconds       = 0.0f;
int                 watchedPlayer        = 0;
bool                coopMode             = false;
bool                ctfMode              = false;
bool                pveMode              = false;
int                 creepLimit           = kDefaultCreepLimit;
float               killPlaneHeight      = kDefaultKillPlaneHeight;
float               transformPlaneHeight = kDefaultTransformPlane;
std::vector<STransformPlaneZone> transformPlaneZones;
float               commandPointMod      = 0.0f;
float               powerGenMod          = 0.0f;
int                 creditsIncomeMod     = 0;
SChallengeInfo      challengeInfo;
SMatchToggles       matchToggles;
CStateController*   levelStateController = nullptr;
SSpectatorCamera    spectatorCamera;

void setWatchedPlayer(int slot) {
    // One way to change the watched player: the camera's own, so the slot
    // search, the blend-or-cut distance, "_CWatch_", the HUD and the
    // respawn menu all follow.
    cameraWatchSlot(slot);
}

void matchStateEndGameReset() {
    GameMode             = kGameModeFreeForAll;
    inGame               = false;
    inRealMatch          = false;
    matchOver            = false;
    preGameSeconds       = 0.0f;
    creepLimit           = kDefaultCreepLimit;
    killPlaneHeight      = kDefaultKillPlaneHeight;
    transformPlaneHeight = kDefaultTransformPlane;
    transformPlaneZones.clear();
    commandPointMod      = 0.0f;
    powerGenMod          = 0.0f;
    creditsIncomeMod     = 0;
    challengeInfo        = SChallengeInfo();
}

void releaseLevelStateController() {
    delete levelStateController;
    // Nulling the pointer makes a repeated call harmless, since deleting null does nothing.
    levelStateController = nullptr;
}

void matchStateReset() {
    matchStateEndGameReset();
    releaseLevelStateController();
    endingGame      = false;
    loadingMap      = false;
    // Written directly instead of through setWatchedPlayer, so no camera switch starts; the fresh
    // camera record below has no blend running either.
    watchedPlayer   = 0;
    coopMode        = false;
    ctfMode         = false;
    pveMode         = false;
    matchToggles    = SMatchToggles();
    spectatorCamera = SSpectatorCamera();
}

// Tests the tightest limit first, so the limits must ascend. With the defaults, 110000 ms misses
// 100 s but meets 120 s at i = 1, giving 3 - 1 = 2 stars.
int SChallengeInfo::StarsForTime(int ms) const {
    const double t = ms;
    for (int i = 0; i < 3; ++i)
        if (t <= static_cast<double>(stars[i]) * 1000.0) return 3 - i;
    return 0;
}

float SChallengeInfo::NextStarTime(int ms) const {
    const int earned = StarsForTime(ms);
    // Two stars earned gives stars[0], the three-star limit; none earned gives stars[2], the
    // easiest.
    return earned >= 3 ? 0.0f : stars[2 - earned];
}
