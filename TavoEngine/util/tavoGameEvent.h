#pragma once
// Timed game events: named one-shot timers that queue a console line.
//
// Scripts create events with "gameEvent add", each with a time in seconds
// ("/time", 1 by default), the line to queue when it runs out ("/cmd") and
// an optional name ("/name"). The game tick counts every event down in game
// time right after the pending queue has run (`gameEventTick`), so events
// stand still while the game is paused. When an event's time is used up its
// line is queued (delay 0, so it runs in the next run of the queue, one
// tick later) and the event is gone: it fires once.
//
//   gameEvent add [/name n] [/time s] [/cmd line]   an event without a
//                                                    command is not kept
//   gameEvent pause  pattern      matching events stop counting
//   gameEvent resume pattern      matching events count again
//   gameEvent reset  pattern      matching events start their time again
//   gameEvent remove pattern      matching events are dropped
//
// Patterns match names with `wildcardMatch` (tavoString.h): '*' at the
// start and/or end; "" and "*" match every name. Sub-command and option
// words ignore case; options come in pairs (word, value) and an unknown
// word is reported and its value skipped. The pattern sub-commands take
// exactly one pattern; other forms are reported and do nothing.
//
// An event keeps the origin of the line that added it and queues its
// command with that origin, so a line from a peer can never have a local
// line run on its behalf.
//
// Events are module state, kept in creation order. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/util/tavoConsoleOrigin.h"

class CGameEvent {
public:
    float         interval  = 1.0f;   // seconds set with "/time"
    float         remaining = 1.0f;   // seconds left; starts equal to interval
    std::string   eventCommand;       // the line to queue ("/cmd")
    std::string   eventName;          // the name patterns match ("/name"); may be empty
    bool          paused    = false;  // does not count down
    ConsoleOrigin origin    = ConsoleOrigin::local;   // origin of the line that added it
};

using GameEventList = std::vector<std::unique_ptr<CGameEvent>>;

// One game tick: counts the events down by dt (seconds of game time) and
// queues the lines of those that ran out. Called at the end of the tick,
// after `consoleRunPending`; not called while the game is paused.
void                 gameEventTick(float dt);

// Inspection and clearing (tests, shutdown).
const GameEventList& gameEventList();
void                 gameEventClearAll();
