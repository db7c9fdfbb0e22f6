#pragma once
// The game-loop event queue.
//
// Input and notices reach the frame through one queue of small fixed-size
// events. The window posts mouse, key and character events instead of
// acting on them; the browser log-in's web server posts console lines from
// its worker thread. The frame driver drains the queue at the start of every
// frame, at most 32 events at a time, so input is handled at one fixed point
// of the frame and a burst of messages is spread over several frames.
//
// Events (16 bytes: kind and three payload words, zero after `Init`):
//
//   kind  name          w1                w2                 w3
//   0     mouse         x (signed)        y (signed)         button bits (1 left, 2 right,
//                                                            4 middle, 8 and 16 the extras)
//   1     key           engine key code   1 released, 0 pressed  1: the desktop's auto-repeat
//                                                            of a held key (a press only)
//   2     character     character (low byte)
//   3, 4  reserved      nothing posts them
//   5     console line  (the line travels beside the event, see below)
//   6     frame break   the drain stops after it (posted after every mouse
//                       button message, so a click and its release are
//                       handled in different frames)
//
// Console lines. A pointer does not fit in a payload word, and a line from
// another thread must not depend on the poster keeping its text alive, so
// `postConsoleLineEvent` copies the line into the pooled event; the event
// owns that copy until it is drained, when the line is queued for the end of
// the tick (delay 0, no target, no flags) with the origin the poster gave.
// A kind-5 event posted through `postGameLoopEvent` carries no line and
// queues nothing.
//
// Draining: events are handled in the order they were posted. Mouse, key and
// character events go to the installed handler (the frame driver installs
// the one that feeds the window's mouse-inside flag, the application's
// `OnMouse` and the input layer); with no handler they are dropped. A key
// event marked as an auto-repeat goes to the handler's `OnKeyRepeat`, never
// to `OnKeyEvent`: it is no new press (a handler that does not take repeats
// drops them). Every
// drained kind sets its bit in the mask of event kinds seen, which the
// end-of-tick and paused-frame services clear and the lobby frame reads. An
// event of an unknown kind is returned to the pool without action (its bit
// is still set when it is below 32).
//
// Pool "GameLoopEvent": events are carved from blocks of 64 and recycled,
// never freed; queue nodes are recycled the same way, so posting and
// draining allocate nothing once the pools have grown (a console line's text
// reuses its event's buffer).
//
// Threads: two producers (the main thread's window and the web server's
// worker thread) and one consumer (the main thread). Posting, and the
// consumer's return of drained events to the pool, take one lock around the
// pool and the producer end of the queue; the consumer advances its end of
// the queue alone with an atomic exchange, and producers recycle only nodes
// the consumer has moved past. Draining and the handler run on the main
// thread only.

#include <cstdint>

#include "TavoEngine/util/tavoConsoleOrigin.h"

enum GameLoopEventKind : uint32_t {
    kGameLoopMouse       = 0,
    kGameLoopKey         = 1,
    kGameLoopCharacter   = 2,
    kGameLoopConsoleLine = 5,
    kGameLoopFrameBreak  = 6,
};

constexpr uint32_t kMouseButtonLeft   = 1;
constexpr uint32_t kMouseButtonRight  = 2;
constexpr uint32_t kMouseButtonMiddle = 4;
constexpr uint32_t kMouseButtonExtra1 = 8;
constexpr uint32_t kMouseButtonExtra2 = 16;

constexpr int kGameLoopDrainLimit  = 32;   // events handled per frame at most
constexpr int kGameLoopEventBlock  = 64;   // events carved per pool block

struct GameLoopEvent {
    uint32_t kind = 0;
    uint32_t w1   = 0;
    uint32_t w2   = 0;
    uint32_t w3   = 0;

    void Init(uint32_t eventKind) { kind = eventKind; w1 = 0; w2 = 0; w3 = 0; }
};
static_assert(sizeof(GameLoopEvent) == 16, "a game-loop event is 16 bytes");

// Where drained input events go (main thread).
class CGameLoopEventHandler {
public:
    virtual      ~CGameLoopEventHandler() = default;
    virtual void OnMouseEvent(int x, int y, uint32_t buttons) = 0;
    virtual void OnKeyEvent(int code, bool released) = 0;
    virtual void OnKeyRepeat(int /*code*/) {}
    virtual void OnCharEvent(uint8_t character) = 0;
};

void     setGameLoopEventHandler(CGameLoopEventHandler* handler);   // nullptr: input is dropped

// Posting (any thread).
void     postGameLoopEvent(const GameLoopEvent& event);
void     postConsoleLineEvent(const char* line, ConsoleOrigin origin = ConsoleOrigin::local);  // null: nothing

// Draining (main thread, start of every frame). Returns the events taken.
int      drainGameLoopEvents();

void     clearEventKindsSeen();
uint32_t getEventKindsSeen();

// Inspection.
int      gameLoopEventsPending();      // posted and not yet drained
int      gameLoopEventPoolSize();      // events carved so far

// Tests: drops every waiting event unhandled, clears the mask and the
// handler. The pools keep what they have grown.
void     resetGameLoopEventsForTest();
