#pragma once
// The application object and the frame driver.
//
// There is exactly one application object: the game object, a `CGameApp`
// that derives from the engine's `CEngineApp` through the abstract game
// interface `CGameAppBase`. Engine code never names the game's classes; it
// reaches the game through the operations of `CGameAppBase` on the object
// `getGameApp` returns, and reads the engine half (`CEngineApp`) directly.
// The operations are virtual functions declared in their fixed slot order:
// slots 0-15 belong to the engine application, 16 and up to the game
// interface. The game interface declares here the slots the engine and the
// console conditions call; the game object adds the others in their places.
//
// The game object registers itself with `setGameApp` when it is
// constructed (the `CGameAppBase` constructor does it, and its destructor
// gives the registration back to whichever application was registered
// before). Until one is registered `getGameApp` gives null, and callers then
// answer as if no map were loaded and no game were running (never as if a
// test had passed).
//
// The frame driver. The window's message loop calls `Frame` whenever its
// queue is empty, never re-entered. One frame:
//   1. drains the game-loop event queue (core/loop/tavoEventQueue.h), runs
//      the keyboard-lighting frame and the game's pending map load;
//   2. `FrameTiming`: at most one simulation tick of 1/60 s. No tick while
//      paused (pause level 1 or more: `PausedFrame`) or while the network
//      pump is over its time budget (`IdleFrame`); otherwise the clock
//      ticks, the sync checksum is taken, the network is pumped and the
//      game's `PreTick`, `Tick` (speed x 1/60 s) and `PostTick` run.
//      Frames over budget raise the slow-frame score, frames within budget
//      lower it;
//   3. drawing: unless no-draw frames remain ("fnodraw") or the session
//      says the window is being moved (0x04) or frames are being skipped
//      (0x20), `Update` draws the frame and `PaceFrame` paces it.
// Catching up never runs several ticks in one frame: a frame that starts
// late adds to a count of drawn frames to leave out (at most 10), so the
// next frames tick without drawing until the backlog is gone. A drawn frame
// waits (yielding the processor) for its deadline, one tick period after
// the previous one; the period is lengthened or shortened by the network
// lag (tuning values of the game data, TavoEngine/net/tavoNetPump.h).
// Pacing is switched off by "nowait", by fast-forward frames ("fnowait")
// and by session flag 0x02; it starts afresh with every session (while the
// frame counter is at most 1 the deadline follows the clock).
//
// Time comes only from the engine clocks (core/tavoClock.h), so tests drive
// the driver with a time source of their own.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoCommandLine.h"
#include "TavoEngine/core/tavoMath.h"

class CGameSettings;

constexpr int kMaxFramesToSkip   = 10;    // drawn frames left out to catch up, at most
constexpr int kFrameBudgetMargin = 60;    // the budget is frequency / (60 / D + 60)

// The engine application (slots 0-15) with its fields and the frame driver.
class CEngineApp : public CClockHost {
public:
    // Fields, in order. The command line's switches (replay file, canary,
    // sound, lighting, chat, verbose, application data, detail preset,
    // window position, requested resolution, no vsync) are kept together in
    // `options`; the log-in, the lobby and the pack cache switch live with
    // their services (game/online/autoLogin.h, game/online/lobby.h, the
    // engine settings).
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
    void         StartPatchCheck() override;                         //  7 (also the clocks' hook)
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
    void         ClearFrameSkips();           // fast-forward frames, no-draw frames, no wait
    void         JoinLobbyFromCommandLine();  // queues "steam joinlobby <id>" for a given lobby

    // Start-up and the message loop (core/loop/tavoEngineRun.h,
    // core/loop/tavoGameWindow.h). Run returns the program's exit code.
    int          Run(int argc, const char* const* argv, CGameSettings* settings);
    int          CreateGameWindow();          // 0, or the window's or renderer's error code
    bool         MessageLoop();               // returns after the quit request

private:
    bool         dataLoaded_ = false;         // the first-time steps of LoadData ran
};

// The game interface: the slots the engine and the console conditions call,
// in slot order. "pure" slots have no engine default.
class CGameAppBase : public CEngineApp {
public:
                 CGameAppBase();              // registers this as the application
                 ~CGameAppBase() override;    // gives the registration back

    virtual void UpdatePendingMapLoad() = 0;                             // 16 once per frame, before timing
    virtual bool OnMouseMoveRaw(int x, int flippedY, int dx, int dy)     // 34
                     { return false; }
    virtual void OnMouseMove(int x, int y) = 0;                          // 35
    virtual void PreTick() = 0;                                          // 44 replay records of the tick
    virtual void PostTick() = 0;                                         // 45 end-of-tick replay byte
    virtual uint32_t ComputeSyncChecksum() = 0;                          // 47
    virtual int  PlayerCount() const = 0;                                // 48 number of player slots
    virtual bool IsPlayerInPlay(int slot) const = 0;                     // 49 in range, not eliminated
    virtual bool IsPlayerFortressStanding(int slot) const = 0;           // 50 its team's fortress standing
    virtual bool IsMatchOverToo() const = 0;                             // 51 the result is decided
    virtual bool CameraFollowsGame() = 0;                                // 60 no free or manual camera
    virtual bool GetPlayerCraftPosition(int slot, Vec3& out)             // 61 -1: the watched player
                     { return false; }
    virtual void UpdateMousePick(float dt)   {}                          // 65
    virtual bool CheckGameValidation(const char* /*condition*/)          // 70 "+gameValidation"
                     { return true; }
    virtual bool IsPlatform(const char* name);                           // 71
    virtual bool IsInGame() const = 0;                                   // 80 a map session is running
    virtual bool IsInMatch() const = 0;                                  // 82 in game, and it is a match
    virtual bool CheckEngineCondition(uint32_t hash, bool& out);         // 115

private:
    CGameAppBase* previousApp_ = nullptr;
};

void          setGameApp(CGameAppBase* app);   // null = none
CGameAppBase* getGameApp();                    // null until an application is registered

// The engine's per-tick and per-frame services that the game's tick and its
// paused and idle frames call.
void engineWorldTick(float dt);     // middle of the tick: deletions, physics, input, chat, animation
void engineTickEnd(float dt);       // end of the tick: listener, console, events, UI, objects
void enginePausedFrame();           // slot 11's work
void engineIdleFrame();             // slot 12's work

// Installs the frame driver's handler of drained input events: mouse events
// go to the application's `OnMouse`, keys and characters to the input layer
// (start-up does it before the first frame).
void engineInstallEventHandler();

// The mouse state hand-over (the menu layer keeps the position and buttons).
void mouseMoved(int x, int y);
void mouseButton(int button, bool released);   // 0 left, 1 middle, 2 right

// The frame driver's process-wide state (main thread only).
struct CFrameDriverState {
    float    frameStep     = 1.0f / 60.0f;   // the fixed step
    int      framesToSkip  = 0;               // drawn frames still to leave out, 0..10
    float    skippedTime   = 0.0f;            // seconds accumulated over left-out frames
    uint32_t sendValue     = 0;               // handed to the network pump each frame
    bool     inFrame       = false;           // re-entry guard shared with the window

    // Frame timing.
    bool     timingStarted = false;
    int64_t  timingFrequency = 0;             // counter ticks per second

    // Pacing (counter ticks since the clock start).
    bool     pacingStarted = false;
    int64_t  frequency      = 0;
    int64_t  period         = 0;              // frequency / 60, at least 1
    int64_t  deadline       = 0;
    int64_t  lastFrameStart = 0;
    int64_t  measuredTime   = 0;
    int      measuredFrames = 0;
};

CFrameDriverState& frameDriverState();
void               resetFrameDriverForTest();

// How a pacing wait gives up the processor: the thread's yield, unless a
// test installs a function that moves its own clock on (null: the yield).
using FrameYieldFn = void (*)();
void               setFrameYield(FrameYieldFn yield);
