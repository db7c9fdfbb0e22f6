#pragma once
// The pending console command queue.
//
// Most console lines are not executed at once but queued: with a delay in
// seconds, optionally bound to a target engine object, and with flags.
// Queued lines run at the end of each game tick once their delay has run
// out, in queue order (`consoleRunPending`). Rules the callers rely on:
//   - a line queued with delay 0 before the tick's run runs in that run;
//   - a line queued by a command that runs during a run waits for the next;
//   - a line with delay d runs in the first run at which its remaining
//     delay, before that run's subtraction of dt, is no longer positive;
//   - lines due in the same run run in queue order, older lines first.
//
// Flags: bit 0 `gameTime` (the line waits while the game is paused), bits
// 16-23 a sequence number that `consoleCancelSequence` can cancel by, bit 31
// cancelled. Other bits are carried and not read here. Sequence numbers are
// kept to 8 bits (`pendingSequenceFlags`), so they can never set the
// cancelled bit; a sequence outside 0..255 matches nothing.
//
// Targets: a line may run for an engine object. The record subscribes to
// the object's `releaseNotifier` (world/tavoBaseObject.h); when the object
// goes away first, the line is emptied and never runs. The world installs
// the way to an object's notifier when the program starts
// (`setPendingTargetNotifier`, from world/tavoWorldRegistrations.cpp);
// until then a line does not follow its target.
//
// Level-bound lines: when a level is cleared (`consoleLevelExit`) every
// pending line that has a target, begins with '|', names an unregistered
// command or names a level-bound command is dropped; then the level's
// "CONSOLE_EXIT" lines are queued and its "CONSOLE_EXIT_IMMEDIATE" lines
// executed.
//
// Origins: each record keeps the origin of its line (tavoConsoleOrigin.h).
// A local line is expanded when queued (doubled "$$"/"##" forms are left for
// its execution) and again when it runs. A remote line is expanded once
// only: `consoleQueueN` with a remote origin expands it then and marks it,
// so the run executes it as it is; `consoleQueueRaw` (lines pushed by the
// backend) queues it unexpanded and the run gives it its one expansion;
// `consoleQueueExpanded` queues a line that already had its expansion (of
// any origin) and marks it, so it is never expanded.
//
// Records come from the pool "PendingConsoleCmd" (blocks of 128, never
// returned); lines of up to 255 characters are kept inline, so queueing them
// allocates nothing once the pool has grown.
//
// Main thread only. Commands run from inside a run may queue lines (they go
// to the pending queue), cancel lines (both queues) or clear the level.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/util/tavoConsoleOrigin.h"
#include "TavoEngine/core/tavoLinkSet.h"

class CBaseObject;
class CConsoleArgs;

constexpr uint32_t kPendingGameTime     = 0x00000001u;   // waits while paused
constexpr uint32_t kPendingChatLine     = 0x00000002u;   // carried for the chat line
constexpr int      kPendingSequenceShift = 16;
constexpr uint32_t kPendingSequenceMask = 0x00FF0000u;
constexpr uint32_t kPendingCancelled    = 0x80000000u;

// The flag bits of a sequence number (its low 8 bits, in bits 16-23).
inline uint32_t pendingSequenceFlags(int sequence) {
    return (static_cast<uint32_t>(sequence) & 0xFFu) << kPendingSequenceShift;
}

// One queued line (a pooled record).
class CPendingCmd : public CLinkSet {
public:
    static constexpr int kInlineSize = 256;

    char          inlineText[kInlineSize];   // the line when at most 255 characters
    std::string   longText;                  // the line when longer
    const char*   text   = "";               // whichever holds it; "" when cancelled or orphaned
    size_t        length = 0;                // characters at text
    float         delay  = 0.0f;             // seconds left before it may run
    CBaseObject*  target = nullptr;          // the object it runs for, or null
    uint32_t      flags  = 0;
    ConsoleOrigin origin = ConsoleOrigin::local;
    bool          expanded = false;          // a remote line that had its one expansion

    CPendingCmd();

    void Init(const char* line, size_t count, float delaySeconds, CBaseObject* targetObject,
              uint32_t lineFlags, ConsoleOrigin lineOrigin = ConsoleOrigin::local);
    void Cancel();                            // sets bit 31 and empties the line
    bool IsLive() const { return (flags & kPendingCancelled) == 0 && length != 0; }
    int  Sequence() const { return static_cast<int>((flags & kPendingSequenceMask) >> kPendingSequenceShift); }

    // The target's release callback: the line is orphaned and will not run.
    static void OnTargetDestroyed(CLinkSet* subscriber, void* object);

    void Empty();                             // text points to "", both texts freed
};

using PendingQueue = std::vector<CPendingCmd*>;

// Queueing.
void consoleQueue(const char* line, float delay = 0.0f, CBaseObject* target = nullptr,
                  uint32_t flags = 0, ConsoleOrigin origin = ConsoleOrigin::local);
void consoleQueueN(size_t length, const char* line, float delay, CBaseObject* target,
                   uint32_t flags, ConsoleOrigin origin = ConsoleOrigin::local);
// A line pushed by the backend: delay 0, no target, flags 0, origin backend,
// not expanded now (it gets its one expansion when it runs).
void consoleQueueRaw(const char* line);
// A line a command built from a remote line's text, already expanded (or
// not to be expanded at all): it keeps the given origin, is never expanded,
// and runs as it is, through that origin's allow-list. Commands queue
// their deferred lines that carry peer text this way (a deferred "friends"
// line, a wallet line naming the backend's item) with
// `consoleCurrentOrigin()`; the program's fixed lines without peer text
// keep the local origin through `consoleQueue`.
void consoleQueueExpanded(const char* line, size_t length, float delay, CBaseObject* target,
                          uint32_t flags, ConsoleOrigin origin);

// Runs.
void consoleRunPending(float dt);         // once at the end of every game tick
void consoleRunPendingPaused(float dt);   // every frame while paused; gameTime lines wait
void consoleFlushPending();               // 16 runs with dt = 0.0166f

// Cancelling.
void consoleCancelAll();
void consoleCancelSequence(int sequence);  // 0..255; other values match nothing

// Level.
void consoleDropLevelCommands(PendingQueue& queue, bool erase);
void consoleLevelExit();
// The level reader offers every line; true when the line was taken.
bool consoleReadLevelSection(const CConsoleArgs& levelLine);

// Runs begun so far (nested ones included). A line queued with delay 0
// waits exactly until the next run begins, so "queued since the count last
// changed" means "still waiting".
uint32_t consolePendingRunCount();

// The release notifier of a target object.
using PendingTargetNotifierFn = CDestroyNotifier* (*)(CBaseObject* target);
void setPendingTargetNotifier(PendingTargetNotifierFn notifier);

// Inspection (tests and debug listings).
const PendingQueue& consolePendingQueue();
int                 consolePendingLiveCount();   // live records in both queues
