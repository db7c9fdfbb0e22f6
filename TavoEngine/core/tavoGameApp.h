#pragma once
// The application object, as every ring of the engine sees it.
//
// There is exactly one application object: the game object, a `CGameApp`
// that derives from the engine's `CEngineApp` through the abstract game
// interface `CGameAppBase`. Engine code never names the game's classes; it
// reaches the game through the operations of `CGameAppBase` on the object
// `getGameApp` returns, and reads the engine half (`CEngineApp`) directly.
// The operations are virtual functions declared in their fixed slot order:
// slots 0-15 belong to the engine application, 16 and up to the game
// interface (slots 16-115, every one declared here in its place).
//
// The game object registers itself with `setGameApp` when it is
// constructed (the `CGameAppBase` constructor does it, and its destructor
// gives the registration back to whichever application was registered
// before). Until one is registered `getGameApp` gives null, and callers then
// answer as if no map were loaded and no game were running (never as if a
// test had passed).
//
// This header declares the object for the whole engine: the application
// (TavoEngine/app, which builds the frame driver, the window and start-up
// on top of every other ring) defines `CEngineApp`'s operations, and the
// game derives the object. The rings below the application reach the game
// only through the slots declared here, on the object that `getGameApp`
// returns once the game has installed it.
//
// The window. The application opens the program's one window; the rings
// below it reach that window through the answers the application installs
// (`installAppWindowAccess`, once, from app/tavoGameWindow.cpp) when the
// program starts. With nothing installed there is no window: `appWindow` is
// null, `appWindowIsNull` false, and the mouse lock and pointer moves do
// nothing. The mouse-inside flag is kept here: mouse events drained by the
// frame driver set it, the window clears it when the pointer leaves the
// client area.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoCommandLine.h"
#include "TavoEngine/core/tavoMath.h"

class CGameSettings;
class COsWindow;
class CPhysObj;

// The engine application (slots 0-15) with its fields and the frame driver.
class CEngineApp : public CClockHost {
public:
    // Fields, in order. The command line's switches (replay file, canary,
    // sound, lighting, chat, verbose, application data, detail preset,
    // window position, requested resolution, no vsync) are kept together in
    // `options`; the log-in and the lobby go to their holders
    // (core/tavoAccountHandover.h), the pack cache switch to the engine
    // settings.
    SEngineAppOptions options;
    int   pauseLevel        = 0;        // the game is paused while this is 1 or more
    float speed             = 1.0f;     // game-time multiplier ("tickmult")
    int   slowFrameScore    = 0;        // FrameTiming's measure of frames over budget
    int   fastForwardFrames = 0;        // frames left that skip pacing ("fnowait")
    int   noDrawFrames      = 0;        // frames left that tick without drawing ("fnodraw")
    bool  noWait            = false;    // pacing switched off ("nowait")
    bool  inSizeMove        = false;    // the window is being moved or resized
    bool  applicationActive = false;    // the application has the activation
    int   screenWidth       = 1280;     // default size of the window's client area
    int   screenHeight      = 720;
    // Pad mapping choices ("input set controllerMapping" and
    // "input set controllerShoulderMapping").
    int   padMapping         = 0;
    int   padShoulderMapping = 0;

                 CEngineApp();
                 CEngineApp(const CEngineApp&) = delete;
    CEngineApp&  operator=(const CEngineApp&) = delete;

    // Slots 0-15.
    virtual      ~CEngineApp();                                      //  0 DeletingDestructor
    virtual void GetVersionString()          {}                      //  1 the game's version step
    virtual void RegisterContactCallbacks()  {}                      //  2
    virtual void RunBootScripts()            {}                      //  3
    virtual void ReloadMenuCmdScripts()      {}                      //  4
    virtual void ReservedSlot5()             {}                      //  5 (empty)
    virtual void ClearMenuCmdScripts()       {}                      //  6
    void         StartPatchCheck() override {}                       //  7 the game's (also the clocks' hook)
    virtual void LoadData();                                         //  8 the engine's data step
    virtual void UpdateObjects(float dt) = 0;                        //  9 once per drawn frame
    virtual void Tick(float dt) = 0;                                 // 10 one game tick
    virtual void PausedFrame() = 0;                                  // 11
    virtual void IdleFrame() = 0;                                    // 12
    virtual void* Query()                    { return nullptr; }     // 13
    virtual void ParseCommandLine(int argc, const char* const* argv);   // 14
    virtual void OnMouse(bool left, bool right, bool middle, bool extra1, bool extra2,
                         int x, int y);                              // 15

    // What the clocks read (core/tavoClock.h).
    int          PauseLevel() const override { return pauseLevel; }
    float        Speed() const override      { return speed; }

    // The frame driver.
    void         Frame();
    void         FrameTiming();
    bool         Update();                    // true: the frame was left out to catch up
    void         PaceFrame(bool skipped);
    bool         IsRunningSlow() const;       // the slow-frame score is over the slow limit
    bool         IsDataLoaded() const { return dataLoaded_; }   // the first-time steps of LoadData ran
    void         ClearFrameSkips();           // fast-forward frames, no-draw frames, no wait

    // Start-up and the message loop (app/tavoEngineRun.h,
    // app/tavoGameWindow.h). Run returns the program's exit code.
    int          Run(int argc, const char* const* argv, CGameSettings* settings);
    int          CreateGameWindow();          // 0, or the window's or renderer's error code
    bool         MessageLoop();               // returns after the window's quit

private:
    bool         dataLoaded_ = false;         // the first-time steps of LoadData ran
    bool         commandLineChecked_ = false; // the first parse told what it could not use
};

// The game interface: slots 16-115, in slot order, with their defaults.
// Slots the engine itself calls every frame stay pure (the frame driver
// cannot run without them). The other operations the game implements
// carry a neutral default (nothing, false, 0 or none) so that an
// application without a game (a test's) need not spell them all out; the
// game object overrides what it does. The spare slots keep their places so
// that every later slot keeps its number.
//
// Types the interface only passes through (`CPlayer`, `CRecord`, menu and
// text types) are declared, never used, here.
class CConsoleArgs;
class CMenuItem;
class CPlayer;
class CRecord;
struct CRichTextLink;
struct MenuTextBlock;

// The game camera pose that slot 67 fills: position, look-at point, view
// direction and up vector, the field of view (degrees), the fields of view
// a level-camera blend runs between, and that blend's weight.
struct CGameCameraPose {
    Vec3  position  = {0.0f, 0.0f, 0.0f};
    Vec3  lookAt    = {0.0f, 0.0f, 0.0f};
    Vec3  direction = {0.0f, 1.0f, 0.0f};
    Vec3  up        = {0.0f, 0.0f, 1.0f};
    float fov       = 45.0f;
    float fromFov   = 45.0f;
    float toFov     = 45.0f;
    float blend     = 0.0f;
};

class CGameAppBase : public CEngineApp {
public:
                 CGameAppBase();              // registers this as the application
                 ~CGameAppBase() override;    // gives the registration back

    virtual void UpdatePendingMapLoad() = 0;                             // 16 once per frame, before timing
    virtual void LoadMapWithOptions(const char* /*mapName*/,             // 17 a load request for the next frame
                                    const CConsoleArgs& /*args*/)        {}
    virtual void RemovePlayerSlot(int /*slot*/)                          {}   // 18
    virtual void AddChatMaskWord(const char* /*word*/)                   {}   // 19
    virtual void ClearChatMaskWords()                                    {}   // 20
    virtual const std::vector<std::string>& GetChatMaskWords() const;         // 21 (none by default)
    virtual void ClearMap(bool /*resetName*/)                            {}   // 22
    virtual bool IsEndingGame() const                    { return false; }    // 23
    virtual bool IsLoadingMap() const                    { return false; }    // 24
    virtual bool IsMatchOver() const                     { return false; }    // 25
    virtual void AnnounceMatchPhase(float /*previous*/, float /*now*/)   {}   // 26
    virtual void LevelReaderHook()                                       {}   // 27 (spare)
    virtual float GetEditSnapGrid()                      { return 0.5f; }     // 28
    virtual float GetEditSnapRotate()                    { return 90.0f; }    // 29
    virtual const Vec3* GetEditScaleScalar();                                 // 30 a zero vector by default
    // 31: the game's draw function for a menu item's `RenderCB` name the
    // menus' own callbacks do not know (the minimap and the other HUD
    // draws); true when the name is the game's.
    virtual bool DrawMinimap(const char* /*name*/, float /*x*/, float /*y*/,
                             MenuTextBlock& /*block*/)                   { return false; }
    virtual bool ShadowFollowsDistance() const           { return false; }    // 32 shadow extent follows eye-to-aim
    virtual bool SpareBool33()                           { return false; }    // 33
    virtual bool OnMouseMoveRaw(int /*x*/, int /*flippedY*/, int /*dx*/, int /*dy*/)   // 34
                     { return false; }
    virtual void OnMouseMove(int x, int y) = 0;                          // 35
    virtual void BeginSceneDraw()                                        {}   // 36
    virtual void EndSceneDraw()                                          {}   // 37
    virtual void ResetPlayerInputs()                                     {}   // 38
    virtual int  GetStatCount() const                    { return 0; }        // 39
    virtual const char* GetStatKey(int /*index*/) const  { return ""; }       // 40
    virtual const char* GetStatSymbol(int /*index*/) const { return ""; }     // 41
    // Slot 42: a placed object for a level's "WO" block (record name,
    // transform, scale, configuration lines, team, animation names, rates
    // and start times). The engine default builds a plain world object from
    // the "WorldObject" record of that name (tavoLevelRecords.h
    // `findWorldObjectRecord`) and starts its animations; null when there is
    // no such record.
    virtual CPhysObj* CreateWorldObject(const char* recordName, const Matrix4& transform, const Vec3& scale,
                                        const std::vector<std::string>& configLines, int team,
                                        const std::vector<std::string>& animNames,
                                        const std::vector<float>& animRates,
                                        const std::vector<float>& animStarts);   // 42
    virtual CPhysObj* CreateObjectByClassName(const char* /*className*/,     // 43
                                              const CRecord* /*record*/, const Vec3& /*scale*/,
                                              const std::vector<std::string>& /*configLines*/)
                                                         { return nullptr; }
    virtual void PreTick() = 0;                                          // 44 replay records of the tick
    virtual void PostTick() = 0;                                         // 45 end-of-tick replay byte
    virtual bool WriteReplayInfo(const char* /*path*/, const char* /*mapName*/)   // 46
                                                         { return false; }
    virtual uint32_t ComputeSyncChecksum() = 0;                          // 47
    virtual int  PlayerCount() const = 0;                                // 48 number of player slots
    virtual bool IsPlayerInPlay(int slot) const = 0;                     // 49 in range, not eliminated
    virtual bool IsPlayerFortressStanding(int slot) const = 0;           // 50 its team's fortress standing
    virtual bool IsMatchOverToo() const = 0;                             // 51 the result is decided
    virtual int  SpareInt52()                            { return -1; }       // 52
    virtual int  GetPlayerIndex(const CPlayer* /*player*/) const { return -1; }   // 53
    virtual CPlayer* GetPlayer(int /*slot*/) const       { return nullptr; }  // 54
    virtual bool PlayerExists(int /*slot*/) const        { return false; }    // 55
    virtual bool IsPlayerAI(int /*slot*/) const          { return false; }    // 56
    virtual bool IsIdleTeammate(int /*slot*/) const      { return false; }    // 57
    virtual bool IsPlayerLagging(int /*slot*/) const     { return false; }    // 58
    virtual void GetPlayerStartPosition(Vec3& /*out*/, int /*slot*/) const {} // 59
    virtual bool CameraFollowsGame() = 0;                                // 60 no free or manual camera
    virtual bool GetPlayerCraftPosition(int /*slot*/, Vec3& /*out*/)     // 61 -1: the watched player
                     { return false; }
    virtual bool GetPlayerCraftScreenPos(int /*slot*/, Vec3& /*out*/)    // 62 x, y and 0
                                                         { return false; }
    virtual bool ResolveHudAnchor(const char* /*anchor*/, float& /*x*/, float& /*y*/)   // 63
                                                         { return false; }
    virtual void MakePlayerAI(int /*slot*/, const Vec3& /*position*/)    {}   // 64
    virtual void UpdateMousePick(float /*dt*/) {}                        // 65
    virtual void GetTeamColorName(std::string& /*out*/, int /*team*/, bool /*flag*/) {}   // 66
    virtual bool UpdateGameCamera(CGameCameraPose& /*pose*/) { return false; }   // 67
    virtual bool GetTextScrollEnabled()                  { return true; }     // 68
    virtual void RunPendingDestructionEffects()                          {}   // 69
    virtual bool CheckGameValidation(const char* /*condition*/)          // 70 "+gameValidation"
                     { return true; }
    virtual bool IsPlatform(const char* name);                           // 71
    virtual bool IsZero(int value) const                 { return value == 0; }   // 72
    virtual bool MatchesGameMode(int /*mode*/) const     { return true; }     // 73 prefab "gameMode"
    virtual bool IsStoryMode() const                     { return false; }    // 74
    virtual bool SpareBool75(int, int, int)              { return false; }    // 75
    virtual bool SpareBool76(int, int, int)              { return false; }    // 76
    virtual bool SpareTrue77()                           { return true; }     // 77
    virtual bool SpareTrue78()                           { return true; }     // 78
    virtual bool IsInMenuMap() const                     { return false; }    // 79
    virtual bool IsInGame() const = 0;                                   // 80 a map session is running
    virtual bool IsTutorial() const                      { return false; }    // 81
    virtual bool IsInMatch() const = 0;                                  // 82 in game, and it is a match
    virtual bool IsMatchRunning() const                  { return false; }    // 83
    virtual bool ShowGameToolTips() const                { return true; }     // 84
    virtual bool SpareTrue85()                           { return true; }     // 85
    virtual int  SpareInt86()                            { return 16; }       // 86
    virtual void Spare87()                                               {}   // 87
    virtual void Spare88()                                               {}   // 88
    virtual CPhysObj* ObjectById(uint16_t /*id*/)        { return nullptr; }  // 89
    virtual void FireTrigger(const char* /*trigger*/)                    {}   // 90
    virtual void Spare91()                                               {}   // 91
    virtual CPhysObj* FindNamedGameObject(const char* /*name*/) { return nullptr; }   // 92
    virtual bool HudConditionHolds(int /*kind*/)         { return false; }    // 93
    virtual void RequestPause(bool /*push*/)                             {}   // 94
    virtual bool InSessionMasterMenu() const             { return false; }    // 95
    virtual bool ChatShowsInGame() const                 { return true; }     // 96
    virtual void OnGameDataUpdated()                                     {}   // 97
    virtual void OnFaqDownloaded()                                       {}   // 98
    virtual void OnPatchNotesDownloaded()                                {}   // 99
    virtual bool ShowSpectatorChat() const               { return false; }    // 100
    virtual void OpenNamedLink(const CRichTextLink* /*link*/)            {}   // 101
    virtual void DecorateChatText(std::string& /*text*/, bool /*skipSender*/) {}   // 102
    virtual void OnWalletUpdated()                                       {}   // 103
    virtual bool IsIgnoredSender(const char* /*text*/)   { return false; }    // 104
    virtual bool IsChatFromIgnored(const char* /*text*/) { return false; }    // 105
    virtual void CollectionScrollUpdate()                                {}   // 106
    virtual void OnPricesReceived()                                      {}   // 107
    virtual void ClearPricesReceived()                                   {}   // 108
    virtual void HandleChatCommand(const char* /*line*/)                 {}   // 109
    virtual void EndReplay()                                             {}   // 110
    virtual bool CheckRoomRestrictions()                 { return true; }     // 111
    virtual bool IsWalkableUnit(CPhysObj* /*object*/)    { return false; }    // 112
    virtual bool ReadLoadoutJson(const char* /*text*/, int /*length*/) { return false; }   // 113
    virtual void WriteLoadoutsJson(std::string& /*out*/)                 {}   // 114
    virtual bool CheckEngineCondition(uint32_t hash, bool& out);         // 115

    // After the numbered slots.
    // The spectator's lockstep wait: a match is being played and is not over
    // (a spectator connection keeps waiting for frames only then).
    virtual bool SpectatorPlaybackReady() const          { return false; }
    // The lobby chat: a text the player typed for the lobby ("net lchatSym"),
    // handed over whole by this call; the game refuses listed words. Without
    // a game nothing is sent.
    virtual void SendLobbyChat(const char* /*text*/)                     {}

private:
    CGameAppBase* previousApp_ = nullptr;
};

void          setGameApp(CGameAppBase* app);   // null = none
CGameAppBase* getGameApp();                    // null until an application is registered

// The application's window, as the rings below the application see it.
struct CAppWindowAccess {
    COsWindow* (*window)()                = nullptr;   // the open window; null when none is open
    bool       (*isNull)()                = nullptr;   // the open window is the null one (headless)
    void       (*applyMouseLock)()        = nullptr;   // applies the mouse-lock rule again
    bool       (*warpMouse)(int x, int y) = nullptr;   // the pointer to client pixels; false: no window
};
void       installAppWindowAccess(const CAppWindowAccess& access);
COsWindow* appWindow();
bool       appWindowIsNull();
void       appApplyMouseLock();
bool       appWarpMouse(int x, int y);

// The mouse pointer is inside the client area.
bool       mouseInsideClient();
void       setMouseInsideClient(bool inside);
