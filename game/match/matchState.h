#pragma once
// Match state shared by the match, the HUD, the spectator camera, the menu
// conditions and the console.
//
// A match is described by a handful of module globals that many parts of
// the game read every tick. They are plain globals on purpose: each has
// exactly one writer (named below), and everybody else only reads.
//
//   GameMode             what kind of session runs: 0 Free-For-All,
//                        1 Survival, 2 Tutorial, 3-7 the challenges
//                        (Capture, Destroy, Move, Win, Build), 8 the map
//                        behind the main menu. "setGameMode" of the game
//                        command sets it; EndGame resets it to 0.
//   endingGame           EndGame is running
//   loadingMap           the map loader is reading a map file
//   inGame, inRealMatch  a map session runs / and it is a match (mode
//                        other than 8); the match activation sets both
//   matchOver            the result is decided (the match-state update)
//   preGameSeconds       the pre-game countdown; positive while it runs
//   matchTime            the match clock (seconds); it lives with the
//                        session record (world/tavoSession.h), which stops
//                        it once `matchOver` is set
//   watchedPlayer        the slot the camera and the HUD follow (the
//                        spectator camera's)
//   local player         the slot of this client's player belongs to the
//                        network client (`netLocalPlayerIndex`,
//                        game/online/netClient.h)
//   coopMode, ctfMode, pveMode
//                        the symbol "NetMode" is "coop", "ctf" or "pve"
//                        (the map loader reads it)
//   creepLimit, killPlaneHeight, transformPlaneHeight, transformPlaneZones,
//   commandPointMod, powerGenMod, creditsIncomeMod, challengeInfo, toggles,
//   levelStateController
//                        set by the game command's sub-commands; EndGame
//                        puts each back to the value listed in
//                        `matchStateEndGameReset`
//
// The spectator camera's state lives here too (the camera command and the
// game object's camera step read and write it): the previous watched player
// and the switch blend angle, the manual and team camera flags, the manual
// camera point and target, and the camera offset.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoSession.h"   // matchTime

class CStateController;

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

constexpr int   kDefaultCreepLimit          = 20;
constexpr float kDefaultKillPlaneHeight     = -6.0f;
constexpr float kDefaultTransformPlane      = -10.0f;
constexpr int   kMatchPlayerSlots           = 6;    // slots 0-5 play; 6 and 7 hold no humans

// A rectangle with its own transform-plane height.
struct STransformPlaneZone {
    float xMin   = 0.0f;
    float yMin   = 0.0f;
    float xMax   = 0.0f;
    float yMax   = 0.0f;
    float height = 0.0f;
};

// "setChallengeInfo": what a challenge map asks of the player.
struct SChallengeInfo {
    std::string name;
    std::string craft;                    // the craft the challenge is played with
    float       par            = 0.0f;
    float       stars[3]       = {100.0f, 120.0f, 140.0f};   // seconds for three, two, one star
    float       loseTime       = 0.0f;
    bool        respawnAllowed = false;

    // The stars a time of `ms` milliseconds earns (a time at a limit earns
    // it), and the limit in seconds to beat for the next star (0 at three).
    int   StarsForTime(int ms) const;
    float NextStarTime(int ms) const;
};

// The game command's toggles.
struct SMatchToggles {
    bool colorBlind        = false;
    bool showJoinTabs      = false;
    bool badLanguageFilter = false;
    bool rightClickOrders  = true;    // on at start-up
    bool defaultTeamChat   = false;   // match chat to the own team unless marked "!"
    bool spectatorChat     = false;
    bool gameToolTips      = false;
};

extern int                 GameMode;
extern bool                endingGame;
extern bool                loadingMap;
extern bool                inGame;
extern bool                inRealMatch;
extern bool                matchOver;
extern float               preGameSeconds;
extern int                 watchedPlayer;
extern bool                coopMode;
extern bool                ctfMode;
extern bool                pveMode;
extern int                 creepLimit;
extern float               killPlaneHeight;
extern float               transformPlaneHeight;
extern std::vector<STransformPlaneZone> transformPlaneZones;
extern float               commandPointMod;
extern float               powerGenMod;
extern int                 creditsIncomeMod;
extern SChallengeInfo      challengeInfo;
extern SMatchToggles       matchToggles;
extern CStateController*   levelStateController;   // owned; null when the level has none

// The spectator camera.
struct SSpectatorCamera {
    int   previousWatched = -1;           // -1: no switch blend runs
    float switchBlend     = 0.0f;         // blend angle, radians, 0 .. pi
    bool  manualCamera    = false;        // the manual spectator camera is active
    bool  teamCamera      = false;        // the team view instead of the player
    Vec3  manualPoint     = {0.0f, 0.0f, 0.0f};
    Vec3  manualTarget    = {0.0f, 0.0f, 0.0f};
    Vec3  offset          = {0.0f, 0.0f, 0.0f};   // "camera offset", added by the player camera
    Vec3  smoothedOffset  = {0.0f, 0.0f, 0.0f};   // the player camera's smoothed copy of it
    uint32_t specPosFrame = 0;            // drawn-frame number of the last "specPos"
    bool  specPosSeen     = false;        // a "specPos" ran since the reset
    // The player camera's close view.
    bool  closeView       = false;        // the spectator's close view: the follow camera zooms in
};
extern SSpectatorCamera    spectatorCamera;

// Watches another slot by the camera's rules (`cameraWatchSlot`,
// spectatorCamera.h): a near previous player starts the switch blend, a far
// one is cut from.
void setWatchedPlayer(int slot);

// EndGame's part of the match state: mode 0, match flags cleared, creep
// limit 20, kill plane -6, transform plane -10 without zones, modifiers 0,
// challenge info back to its defaults. The toggles are settings of the
// player and stay. The level state controller outlives the level clear
// (its exit lines and hooks may still reach it) and is released after it.
void matchStateEndGameReset();
void releaseLevelStateController();

// Everything back to program start (tests).
void matchStateReset();
