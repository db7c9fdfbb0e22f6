#pragma once
// Match state shared by the match, the HUD, the spectator camera and the
// console conditions.
//
//   GameMode       what kind of session runs: 0 Free-For-All, 1 Survival,
//                  2 Tutorial, 3-7 the challenges (Capture, Destroy, Move,
//                  Win, Build), 8 the map behind the main menu. Set by the
//                  game command's "setGameMode"; the end of a game resets it
//                  to 0.
//   watchedPlayer  the player slot the spectator camera and the HUD follow.
//
// This is the match module's stand-in until the game object is built: the
// values are the module's plain globals, written by the code named above
// (and by tests); `matchStateReset` puts them back to 0.
//
// Main thread only.

enum EGameMode : int {
    kGameModeFreeForAll       = 0,
    kGameModeSurvival         = 1,
    kGameModeTutorial         = 2,
    kGameModeChallengeCapture = 3,
    kGameModeChallengeDestroy = 4,
    kGameModeChallengeMove    = 5,
    kGameModeChallengeWin     = 6,
    kGameModeChallengeBuild   = 7,
    kGameModeMenu             = 8,
};

extern int GameMode;
extern int watchedPlayer;

void matchStateReset();
