#pragma once
// The game object.
//
// `CGameApp` is the one application object: it implements the engine's
// application interface (`CGameAppBase`, app/tavoEngineApp.h), through
// which engine code (frame driver, world, menus, level reader, console
// commands) reaches everything that belongs to the game: the game data
// start-up, map loading, the per-tick game update, the sync checksum,
// players, object creation, menu conditions, chat services, store hooks and
// replays. The one instance is constructed by a static initialiser before
// `main` runs; its constructor registers it as the application and fills
// the chat word-mask list. It lives until the program ends.
//
// Its operations are the interface's slots, overridden here in slot order.
// Most of the state they read is the match state (matchState.h) and the
// players (game/player/player.h); the object itself keeps the mouse probe
// results, the pending map-load request and the chat word-mask list. The
// chat services over that list (masking and reference tags, reference
// clicks, typed slash commands: slots 102, 101, 109) are chatServices.h.
//
// Start-up (the engine calls these at fixed points, app/tavoEngineRun.h):
//   slot 1  the version step, right after the program's archive is
//           unpacked: "SYS_Version" = the build number (an integer symbol),
//           "data/gameScripts" as the folder of record scripts, the
//           ground-support probe range back to its defaults;
//   slot 3  the boot scripts, just before the log-in screen: the menucmd
//           scripts of "data/gameScripts/MenuCmdsBase.txt", the console
//           script "boot.txt", the player input actions, the handlers of
//           backend errors 130-133, "SYS_VersionNumber" ("Quorvel Win32
//           <channel> <build>") and "SYS_VersionNumberShort" ("<channel>
//           Version <build>"), each formatted into 32 bytes, then 16 runs of
//           the pending queue (1/60 s each) so that lines "boot.txt" queued
//           with short delays have run;
//   slot 8  the game data load, once the patch check has finished and the
//           log-in is authorized (and again after every later patch check):
//             1 mount "varn.tpk", then "varnPrivate.tpk" from the folder of
//               the base pack (a path in several packs is read from the pack
//               mounted first, so "varnBase.tpk" wins over both)
//             2 the menucmd scripts again (slot 4)
//             3 the patch-notes page, then the FAQ page, from the data
//               tree (menus/tavoTextPages.h)
//             4 the console script "autoexec.txt", then 16 queue runs
//             5 the menu file the symbol "MainMenu" names
//             6 the backend's "messages" request (empty body)
//             7 the engine's data step (app/tavoEngineApp.h; the first
//               time it ends with slot 2, which starts physics)
//             8 the first time in the process only: the root record of
//               the game data, made the root that record selections and
//               world-object lookups use, "exec rdb_VarnData.txt" run on
//               it, and its "WorldObject" records indexed by "Name"
//             9 the unit-type and unlock catalogues, then the projectile
//               effects
//            10 the account-derived state, the collection symbols, the
//               friends, recently-met and ignore lists
//            11 "steam joinlobby <id>" queued when the command line named a
//               lobby
//           A missing pack, script or menu is skipped; start-up goes on.
//   slot 2  starts physics with the contact callbacks (world/tavoPhysContacts.h)
//           unless it is already started, and installs the walkable-unit test
//           of the ground probes;
//   slot 6  forgets every menucmd script (at shutdown).
//
// Matches (mapLoad.h, gameTick.h, syncChecksum.h): slot 17 records a map
// load request with its options, slot 16 carries it out at the start of the
// next frame (the map loader, then the tutorial script named by
// "/tutScript", then the game-server client's per-match reset) or, without
// one, loads the map named by "/replay" once the log-in is authorized and
// the account data has arrived (after kAutoLoadDelayFrames more frames);
// slot 10 is one game tick, slot 9 the per-frame object update and slot 47
// the sync checksum of the state before a tick.
//
// The contact callbacks pass contacts on to the objects: only when both
// objects carry the placed-object marker, neither is dead and neither has
// switched the call off; a player craft's touch first fires signal 0 of the
// other object; then the first object is asked, then the second.
//
// The game camera (slot 67) is the spectator camera's step
// (spectatorCamera.h): it follows the watched player, blends when the
// watched player changes, and applies the manual camera and the level-camera
// blend.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoMath.h"

class CRecord;

constexpr const char* kVersionSymbol          = "SYS_Version";
constexpr const char* kVersionNumberSymbol    = "SYS_VersionNumber";
constexpr const char* kVersionShortSymbol     = "SYS_VersionNumberShort";
constexpr const char* kBootScript             = "boot.txt";
constexpr const char* kAutoexecScript         = "autoexec.txt";
constexpr const char* kGameScriptsFolder      = "data/gameScripts";
constexpr const char* kGamePackName           = "varn.tpk";
constexpr const char* kPrivatePackName        = "varnPrivate.tpk";
constexpr const char* kGameDataScriptLine     = "exec rdb_VarnData.txt";
constexpr const char* kWorldObjectType        = "WorldObject";
constexpr const char* kWorldObjectKey         = "Name";
constexpr size_t      kVersionTextSize        = 32;
constexpr int         kAutoLoadDelayFrames    = 120;
constexpr uint32_t    kDefaultLoadFlags       = 0xFF000000u;   // every player slot, no options
constexpr int         kStatRowCount           = 132;
constexpr uint32_t    kLocationPinTicks       = 600;           // a pin stays recent this long
constexpr float       kMousePickLength        = 100.0f;

class CGameApp : public CGameAppBase {
public:
    // Fields, in order.
    Vec3                     mouseHitPoint       = {0.0f, 0.0f, 0.0f};
    CPhysObj*                mouseHitObject      = nullptr;   // refreshed every tick; never a dead object
    Vec3                     mouseSampleHitPoint = {0.0f, 0.0f, 0.0f};
    float                    mouseSampleScratch[6] = {};
    float                    mouseProbeScratch   = 0.0f;      // always 0
    bool                     mouseHitValid       = false;
    bool                     mouseSampleHitValid = false;
    std::string              requestedMapName;
    uint32_t                 requestedLoadFlags  = kDefaultLoadFlags;
    std::string              requestedTutorialScript;
    float                    requestedPreGameSeconds = 0.0f;
    bool                     loadPending         = false;
    int                      autoLoadDelayFrames = kAutoLoadDelayFrames;
    std::vector<std::string> chatMaskWords;
    // Sound mute: while above 0 the crafts' air sound loops are silent.
    int                      soundMute           = 0;

                 CGameApp();
                 ~CGameApp() override;

    // Slots 0-15.
    void         GetVersionString() override;                                    //  1
    void         RegisterContactCallbacks() override;                            //  2
    void         RunBootScripts() override;                                      //  3
    void         ReloadMenuCmdScripts() override;                                //  4
    void         ClearMenuCmdScripts() override;                                 //  6
    void         StartPatchCheck() override;                                     //  7
    void         LoadData() override;                                            //  8
    void         UpdateObjects(float dt) override;                               //  9
    void         Tick(float dt) override;                                        // 10
    void         PausedFrame() override;                                         // 11
    void         IdleFrame() override;                                           // 12

    // Slots 16-115.
    void         UpdatePendingMapLoad() override;                                // 16
    void         LoadMapWithOptions(const char* mapName, const CConsoleArgs& args) override;   // 17
    void         RemovePlayerSlot(int slot) override;                            // 18
    void         AddChatMaskWord(const char* word) override;                     // 19
    void         ClearChatMaskWords() override;                                  // 20
    const std::vector<std::string>& GetChatMaskWords() const override;           // 21
    void         ClearMap(bool resetName) override;                              // 22
    bool         IsEndingGame() const override;                                  // 23
    bool         IsLoadingMap() const override;                                  // 24
    bool         IsMatchOver() const override;                                   // 25
    void         AnnounceMatchPhase(float previous, float now) override;         // 26
    float        GetEditSnapGrid() override;                                     // 28
    float        GetEditSnapRotate() override;                                   // 29
    const Vec3*  GetEditScaleScalar() override;                                  // 30
    bool         DrawMinimap(const char* name, float x, float y, MenuTextBlock& block) override;   // 31
    void         OnMouseMove(int x, int y) override;                             // 35
    void         BeginSceneDraw() override;                                      // 36
    void         EndSceneDraw() override;                                        // 37
    void         ResetPlayerInputs() override;                                   // 38
    int          GetStatCount() const override;                                  // 39
    const char*  GetStatKey(int index) const override;                           // 40
    const char*  GetStatSymbol(int index) const override;                        // 41
    CPhysObj*    CreateWorldObject(const char* recordName, const Matrix4& transform, const Vec3& scale,
                                   const std::vector<std::string>& configLines, int team,
                                   const std::vector<std::string>& animNames,
                                   const std::vector<float>& animRates,
                                   const std::vector<float>& animStarts) override;   // 42
    CPhysObj*    CreateObjectByClassName(const char* className, const CRecord* record, const Vec3& scale,
                                         const std::vector<std::string>& configLines) override;   // 43
    void         PreTick() override;                                             // 44
    void         PostTick() override;                                            // 45
    uint32_t     ComputeSyncChecksum() override;                                 // 47
    int          PlayerCount() const override;                                   // 48
    bool         IsPlayerInPlay(int slot) const override;                        // 49
    bool         IsPlayerFortressStanding(int slot) const override;              // 50
    bool         IsMatchOverToo() const override;                                // 51
    int          GetPlayerIndex(const CPlayer* player) const override;           // 53
    CPlayer*     GetPlayer(int slot) const override;                             // 54
    bool         PlayerExists(int slot) const override;                          // 55
    bool         IsPlayerAI(int slot) const override;                            // 56
    bool         IsIdleTeammate(int slot) const override;                        // 57
    bool         IsPlayerLagging(int slot) const override;                       // 58
    void         GetPlayerStartPosition(Vec3& out, int slot) const override;     // 59
    bool         CameraFollowsGame() override;                                   // 60
    bool         GetPlayerCraftPosition(int slot, Vec3& out) override;           // 61
    bool         GetPlayerCraftScreenPos(int slot, Vec3& out) override;          // 62
    bool         ResolveHudAnchor(const char* anchor, float& x, float& y) override;   // 63
    void         MakePlayerAI(int slot, const Vec3& position) override;          // 64
    void         UpdateMousePick(float dt) override;                             // 65
    void         GetTeamColorName(std::string& out, int team, bool flag) override;   // 66
    bool         UpdateGameCamera(CGameCameraPose& pose) override;               // 67
    bool         GetTextScrollEnabled() override;                                // 68
    bool         WriteReplayInfo(const char* path, const char* mapName) override;  // 46
    void         RunPendingDestructionEffects() override;                        // 69
    bool         CheckGameValidation(const char* condition) override;            // 70
    bool         MatchesGameMode(int mode) const override;                       // 73
    bool         IsInMenuMap() const override;                                   // 79
    bool         IsInGame() const override;                                      // 80
    bool         IsTutorial() const override;                                    // 81
    bool         IsInMatch() const override;                                     // 82
    bool         IsMatchRunning() const override;                                // 83
    bool         ShowGameToolTips() const override;                              // 84
    CPhysObj*    ObjectById(uint16_t id) override;                               // 89
    void         FireTrigger(const char* trigger) override;                      // 90
    CPhysObj*    FindNamedGameObject(const char* name) override;                 // 92
    bool         HudConditionHolds(int kind) override;                           // 93
    void         RequestPause(bool push) override;                               // 94
    bool         InSessionMasterMenu() const override;                           // 95
    bool         ChatShowsInGame() const override;                               // 96
    void         OnGameDataUpdated() override;                                   // 97
    bool         ShowSpectatorChat() const override;                             // 100
    void         OpenNamedLink(const CRichTextLink* link) override;              // 101
    void         DecorateChatText(std::string& text, bool skipSender) override;  // 102
    void         OnWalletUpdated() override;                                     // 103
    bool         IsIgnoredSender(const char* text) override;                     // 104
    bool         IsChatFromIgnored(const char* text) override;                   // 105
    void         CollectionScrollUpdate() override;                              // 106
    void         OnPricesReceived() override;                                    // 107
    void         ClearPricesReceived() override;                                 // 108
    void         HandleChatCommand(const char* line) override;                   // 109
    void         EndReplay() override;                                           // 110
    bool         CheckRoomRestrictions() override;                               // 111
    bool         IsWalkableUnit(CPhysObj* object) override;                      // 112
    bool         ReadLoadoutJson(const char* text, int length) override;         // 113
    void         WriteLoadoutsJson(std::string& out) override;                   // 114
    bool         SpectatorPlaybackReady() const override;
    void         SendLobbyChat(const char* text) override;

    // The mouse probe results back to "nothing hit" (map clear).
    void         ClearMouseProbes();
    // Queues "steam joinlobby <id>" for the lobby the command line named
    // (the last step of the game data load).
    void         JoinLobbyFromCommandLine();

    // Shadows.
    // True while a match runs (on a real level, over or not): the shadow
    // extent then follows the eye-to-aim distance of the game camera.
    bool         ShadowFollowsDistance() const override;                         // 32
};

// The one instance.
CGameApp& theGameApp();

// The root record of the game data, the record database of the run
// (recorddb/tavoRecord.h): made by the first game data load of the process
// (never again), null before and after shutdown. Tests put it back to null.
CRecord* gameDataRoot();
void     gameDataResetForTest();

// The two version texts for a release channel name (each cut to 31
// characters, as they are formatted into 32 bytes).
void formatVersionTexts(const char* channel, char (&full)[kVersionTextSize],
                        char (&shortText)[kVersionTextSize]);

// The built-in words of the chat word-mask list, in order.
const std::vector<std::string>& builtInChatMaskWords();
