/*
 * Keeps a list of named timers that each queue one console line when their time runs out. The
 * "gameEvent" command adds entries, or pauses, resumes, resets and removes those whose name
 * matches a pattern, while gameEventTick counts them down. An event fires once: it leaves the list
 * and its line goes to the pending queue under the origin that added it. The command, the tick and
 * the clear all change the same list without locking, so they must run on one thread.
 */
#include "TavoEngine/util/tavoGameEvent.h"

#include <cstddef>
#include <utility>

#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"

namespace {

// Owns its events through unique pointers, so erasing one entry moves the pointers behind it but
// not the events themselves.
GameEventList gEvents;

enum EGameEventSub : int32_t {
    kSubUnknown = -1,
    kSubAdd     = 0,
    kSubPause   = 1,
    kSubResume  = 2,
    kSubReset   = 3,
    kSubRemove  = 4,
};

enum EGameEventOption : int32_t {
    kOptUnknown = -1,
    kOptName    = 0,
    kOptTime    = 1,
    kOptCmd     = 2,
};

const CKeywordTable& subCommands() {
    // Built on first use, so it does not depend on the order in which globals of different source
    // files are constructed.
    static const CKeywordTable table({{"add", kSubAdd},
                                      {"pause", kSubPause},
                                      {"resume", kSubResume},
                                      {"reset", kSubReset},
                                      {"remove", kSubRemove}},
                                     kSubUnknown);
    return table;
}

const CKeywordTable& options() {
    static const CKeywordTable table({{"/name", kOptName}, {"/time", kOptTime}, {"/cmd", kOptCmd}},
                                     kOptUnknown);
    return table;
}

void addEvent(const CConsoleArgs& args) {
    auto event = std::make_unique<CGameEvent>();
    bool gotCommand = false;
    // Options come in pairs from token 2: "gameEvent add /name a /time 5" reads tokens 2 and 3,
    // then 4 and 5. A last option without a value is left out, an unknown one is reported and
    // skipped with its value, and a repeated one overrides the earlier.
    for (int i = 2; i + 1 < args.tokenCount; i += 2) {
        const char* value = args.Arg(i + 1);
        switch (options().ValueOfName(args.Arg(i))) {
        case kOptName:
            event->eventName = value;
            break;
        case kOptTime:
            event->interval  = args.ArgFloat(i + 1);
            // The countdown starts at the full interval, which is kept apart so that "reset" can
            // restore it.
            event->remaining = event->interval;
            break;
        case kOptCmd:
            event->eventCommand = value;
            gotCommand = true;
            break;
        default:
            args.UnknownArg(i);
            break;
        }
    }
    if (!gotCommand || event->eventCommand.empty())
        return;                                   // nothing to run: not kept
    // Stored now because the event fires from the tick, long after the adding line has ended.
    // Without it a peer's line could not be held to its own allow-list when it runs.
    event->origin = consoleCurrentOrigin();
    gEvents.push_back(std::move(event));
}

// "gameEvent" add|pause|resume|reset|remove ...
class CGameEventCommand : public CCommand {
public:
    void Execute(CConsoleArgs& args) override {
        if (!args.ValidArg(1, "ccmd.gameEvent"))
            return;
        const int32_t sub = subCommands().ValueOfName(args.Arg(1));
        if (sub == kSubUnknown) {
            args.UnknownArg(1, "ccmd.gameEvent");
            return;
        }
        if (sub == kSubAdd) {
            addEvent(args);
            return;
        }
        if (!args.CheckNumArgs(3))
            return;
        const char* pattern = args.Arg(2);
        // The index moves on only past entries that stay, so every match is handled, also when
        // several events share a name.
        for (size_t i = 0; i < gEvents.size();) {
            CGameEvent& event = *gEvents[i];
            if (!wildcardMatch(event.eventName.c_str(), pattern)) {
                ++i;
                continue;
            }
            switch (sub) {
            case kSubPause:  event.paused = true;               break;
            case kSubResume: event.paused = false;              break;
            // Leaves the paused flag alone: a paused event gets its full time back but does not
            // start counting.
            case kSubReset:  event.remaining = event.interval;  break;
            // The next event slides into index i, so the loop continues without adding to i.
            // `event` is gone after the erase and must not be used again.
            case kSubRemove: gEvents.erase(gEvents.begin() + static_cast<std::ptrdiff_t>(i)); continue;
            default:         break;
            }
            ++i;
        }
    }
};

CGameEventCommand gGameEventCommand;
CConsoleRegistrar gGameEventReg(gGameEventCommand, "gameEvent",
                                "gameEvent add [/name n] [/time s] [/cmd line] | "
                                "pause|resume|reset|remove <pattern>: timed console lines");

}  // namespace

void gameEventTick(float dt) {
    // Events leave the list as they fire; the walk goes on with the next one.
    for (size_t i = 0; i < gEvents.size();) {
        CGameEvent& event = *gEvents[i];
        if (event.paused) {
            ++i;
            continue;
        }
        event.remaining -= dt;
        // Fires at zero or below. With an interval of 2 and ticks of 0.5 that is the fourth tick;
        // an interval of 0 fires on the next tick unless paused.
        if (event.remaining > 0.0f) {
            ++i;
            continue;
        }
        // Ownership is taken before the erase, so the command text and origin outlive the list
        // entry.
        std::unique_ptr<CGameEvent> fired = std::move(gEvents[i]);
        gEvents.erase(gEvents.begin() + static_cast<std::ptrdiff_t>(i));
        // The line is queued and not executed here, so a "gameEvent" command inside it cannot
        // change the list during this walk.
        consoleQueueN(fired->eventCommand.size(), fired->eventCommand.data(), 0.0f, nullptr, 0,
                      fired->origin);
    }
}

const GameEventList& gameEventList() {
    // This is the live list, not a snapshot; adding, firing or removing events makes iterators
    // held by a caller unusable.
    return gEvents;
}

void gameEventClearAll() {
    // Drops paused and running events alike without queueing their lines; lines of events that
    // already fired stay in the pending queue.
    gEvents.clear();
}
