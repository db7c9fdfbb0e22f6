#pragma once
// A player's command queue.
//
// Each craft of a player keeps the commands meant for it in one queue: a
// growable array of whole `CPlayerCommand` records in arrival order (the
// message-18 handler, the replay reader and the player's own submission
// append; the player's executors remove). Records are copied in and out.
//
// Queue cut: before a human player's commands run, the queue is searched
// for the last due queue cut (type 0, or an auto-move type 10..14). Every
// command ahead of it is dropped, due or not, and a type 0 cut is dropped
// with them; an auto-move cut stays and runs. A new auto-move thereby
// replaces whatever the craft was still doing, and a cancel clears it.
//
// Main thread only.

#include <vector>

#include "game/match/playerCommand.h"

class CPlayerCommandQueue {
public:
    void                  Append(const CPlayerCommand& command)   { items.push_back(command); }
    int                   Count() const                           { return static_cast<int>(items.size()); }
    bool                  Empty() const                           { return items.empty(); }
    const CPlayerCommand& At(int index) const                     { return items[static_cast<size_t>(index)]; }
    CPlayerCommand&       At(int index)                           { return items[static_cast<size_t>(index)]; }
    void                  RemoveAt(int index);                    // out of range: nothing
    void                  Clear()                                 { items.clear(); }

    // Applies the last due queue cut (due: the current tick is at or past
    // its execTick). True when one was found.
    bool                  ApplyQueueCut();

private:
    std::vector<CPlayerCommand> items;
};
