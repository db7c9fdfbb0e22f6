#pragma once
// The application object and the frame driver.
//
// The application object itself (`CEngineApp`, the game interface
// `CGameAppBase`, `setGameApp` and `getGameApp`) is declared in
// core/tavoGameApp.h, where every ring can reach it; the application
// defines its operations here and in tavoEngineRun.cpp and tavoGameWindow.cpp.
//
// The frame driver. The window's message loop calls `Frame` whenever its
// queue is empty, never re-entered. One frame:
//   1. drains the game-loop event queue (app/tavoEventQueue.h), runs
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
//      (0x20), `Update` draws the frame (the per-frame updates, then
//      `renderFrame`, gfx/tavoFrameRenderer.h) and `PaceFrame` paces it.
// Catching up never runs several ticks in one frame: a frame that starts
// late adds to a count of drawn frames to leave out (at most 10), so the
// next frames tick without drawing until the backlog is gone. A drawn frame
// waits for its deadline, one tick period after the previous one: it sleeps
// until a millisecond before it (a margin for the scheduler's wake-up) and
// gives up its time slice for the rest, so an idle window leaves the
// processor to others; the period is lengthened or shortened by the network
// lag (tuning values of the game data, TavoEngine/net/tavoGameData.h).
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
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoCommandLine.h"
#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoTick.h"

constexpr int kMaxFramesToSkip   = 10;    // drawn frames left out to catch up, at most
constexpr int kPacingSleepMarginDivisor = 1000;   // a pacing wait sleeps until 1/1000 s before its deadline
constexpr int kFrameBudgetMargin = 60;    // the budget is frequency / (60 / D + 60)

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
    float    frameStep     = kEngineTickLength;   // the fixed step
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

// How a pacing wait gives up its time slice for the last part of the wait
// (the sleep before it goes through the clock's source, perfSleep): the
// thread's yield, unless a test installs a function that moves its own
// clock on (null: the yield).
using FrameYieldFn = void (*)();
void               setFrameYield(FrameYieldFn yield);
