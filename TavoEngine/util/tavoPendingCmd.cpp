#include "TavoEngine/util/tavoPendingCmd.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

PendingTargetNotifierFn gTargetNotifier = nullptr;   // the world's, once installed

// The pool "PendingConsoleCmd": a free list grown in blocks of 128 records;
// blocks are never returned.
class CPendingPool {
public:
    static constexpr int kBlockSize = 128;

    CPendingCmd* Take() {
        if (free_.empty()) Grow();
        CPendingCmd* cmd = free_.back();
        free_.pop_back();
        return cmd;
    }

    void Recycle(CPendingCmd* cmd) {
        cmd->UnlinkAll();
        cmd->Empty();
        cmd->target   = nullptr;
        cmd->flags    = 0;
        cmd->delay    = 0.0f;
        cmd->origin   = ConsoleOrigin::local;
        cmd->expanded = false;
        free_.push_back(cmd);
    }

private:
    void Grow() {
        blocks_.emplace_back(new CPendingCmd[kBlockSize]);
        CPendingCmd* block = blocks_.back().get();
        // Pushed last to first, so records are taken in block order.
        for (int i = kBlockSize - 1; i >= 0; --i) free_.push_back(&block[i]);
    }

    std::vector<std::unique_ptr<CPendingCmd[]>> blocks_;
    std::vector<CPendingCmd*>                   free_;
};

struct PendingState {
    CPendingPool              pool;
    PendingQueue              pendingQueue;   // new lines are appended here
    // The running sets of the runs in progress (a command may start a run of
    // its own, e.g. a data load that flushes the queue): cancelling and the
    // level clear reach every one of them.
    std::vector<PendingQueue*> runningQueues;
    std::vector<std::string>  exitLines;           // "CONSOLE_EXIT" commands
    std::vector<std::string>  exitImmediateLines;  // "CONSOLE_EXIT_IMMEDIATE" commands
    uint32_t                  runsBegun = 0;
};

PendingState& state() {
    static PendingState s;
    return s;
}

// Queues a record. expandNow: give the line its queue-time expansion;
// alreadyExpanded: the text is a remote line that had its one expansion.
void queueLine(const char* line, size_t length, float delay, CBaseObject* target, uint32_t flags,
               ConsoleOrigin origin, bool expandNow, bool alreadyExpanded) {
    if (line == nullptr) return;
    ConsoleExpansion expansion;
    expansion.text   = line;
    expansion.length = length;
    if (expandNow && consoleLineNeedsExpansion(line, length)) {
        consoleExpandLine(line, length, expansion, true, origin);
        if (expansion.length == 0) return;
    }
    CPendingCmd* cmd = state().pool.Take();
    cmd->Init(expansion.text, expansion.length, delay, target, flags, origin);
    cmd->expanded = alreadyExpanded;
    state().pendingQueue.push_back(cmd);
}

void runQueue(float dt, bool paused) {
    PendingState& s = state();
    ++s.runsBegun;
    PendingQueue  running;
    running.swap(s.pendingQueue);
    s.runningQueues.push_back(&running);

    // Records are only ever cancelled in place while a run walks them (never
    // removed by anyone else), so the walk compacts the kept ones forward.
    // Slots the walk has left behind are null, so a command that cancels
    // or clears while it runs never reaches a record twice or a recycled one.
    size_t kept = 0;
    auto keep = [&running, &kept](size_t i) {
        CPendingCmd* cmd = running[i];
        running[i]       = nullptr;
        running[kept++]  = cmd;
    };
    for (size_t i = 0; i < running.size(); ++i) {
        CPendingCmd* cmd = running[i];
        if (!cmd->IsLive()) {
            running[i] = nullptr;
            s.pool.Recycle(cmd);
            continue;
        }
        if (paused && (cmd->flags & kPendingGameTime) != 0) {
            keep(i);
            continue;
        }
        const bool due = cmd->delay <= 0.0f;
        cmd->delay = static_cast<float>(static_cast<double>(cmd->delay) - static_cast<double>(dt));
        if (!due) {
            keep(i);
            continue;
        }
        // Taken out of the set before it runs: whatever the command cancels
        // or clears, this record is no longer anybody's to touch.
        running[i] = nullptr;
        if (cmd->expanded)
            consoleExecuteExpanded(cmd->text, cmd->length, cmd->target, cmd->origin);
        else
            consoleExecuteN(cmd->text, cmd->length, cmd->target, cmd->origin);
        s.pool.Recycle(cmd);
    }
    running.resize(kept);

    s.runningQueues.pop_back();
    // What is left goes back ahead of every line queued during this run.
    s.pendingQueue.insert(s.pendingQueue.begin(), running.begin(), running.end());
}

bool beginsWithBar(const CPendingCmd* cmd) { return cmd->length > 0 && cmd->text[0] == '|'; }

// A text without tokens is not a level line.
bool isLevelCommand(const CPendingCmd* cmd) {
    if (cmd->target != nullptr || beginsWithBar(cmd)) return true;
    CConsoleArgs args;
    args.Tokenize(cmd->text, cmd->length);
    if (args.tokenCount == 0) return false;
    const CConsoleEntry* entry = consoleFindWord(args.Arg(0));
    return entry == nullptr || entry->levelBound;
}

// The command text of a level line: the raw line after the keyword and
// exactly one blank (indentation before the keyword is allowed).
std::string levelCommandText(const CConsoleArgs& line) {
    const std::string& raw   = line.GetLine();
    const size_t       start = raw.find_first_not_of(" \t");
    if (start == std::string::npos) return std::string();
    const size_t from = start + std::strlen(line.Arg(0)) + 1;
    return from < raw.size() ? raw.substr(from) : std::string();
}

// "pcmd" delay line / "pcmd_lvl" delay line / "pcmd_seq" delay sequence line.
// The queued line runs for the target of the pcmd line and keeps its
// origin; the text of a remote pcmd line already had its one expansion.
void queueFromCommand(const CConsoleArgs& args, int textToken, uint32_t flags, CBaseObject* target) {
    const std::string   text   = args.GetRestFrom(textToken);
    const ConsoleOrigin origin = consoleCurrentOrigin();
    const bool          remote = consoleOriginIsRemote(origin);
    queueLine(text.c_str(), text.size(), args.ArgFloat(1), target, flags, origin, !remote, remote);
}

void pcmdCommand(CConsoleArgs& args, CBaseObject* target) {
    if (!args.HasArgs(3)) return;
    queueFromCommand(args, 2, 0, target);
}

void pcmdSeqCommand(CConsoleArgs& args, CBaseObject* target) {
    if (!args.HasArgs(4)) return;
    queueFromCommand(args, 3, pendingSequenceFlags(args.ArgInt(2)), target);
}

const bool fnCommandsRegistered = (registerConsoleFnCommands(), true);

}  // namespace

CPendingCmd::CPendingCmd() { inlineText[0] = '\0'; }

void CPendingCmd::Init(const char* line, size_t count, float delaySeconds, CBaseObject* targetObject,
                       uint32_t lineFlags, ConsoleOrigin lineOrigin) {
    if (count < static_cast<size_t>(kInlineSize)) {
        if (count > 0) std::memcpy(inlineText, line, count);
        inlineText[count] = '\0';
        text = inlineText;
    } else {
        longText.assign(line, count);
        text = longText.c_str();
    }
    length   = count;
    delay    = delaySeconds;
    target   = targetObject;
    flags    = lineFlags;
    origin   = lineOrigin;
    expanded = false;
    if (target != nullptr && gTargetNotifier != nullptr)
        gTargetNotifier(target)->Subscribe(this, &CPendingCmd::OnTargetDestroyed);
}

void CPendingCmd::Empty() {
    inlineText[0] = '\0';
    std::string().swap(longText);
    text   = "";
    length = 0;
}

void CPendingCmd::Cancel() {
    flags |= kPendingCancelled;
    Empty();
}

void CPendingCmd::OnTargetDestroyed(CLinkSet* subscriber, void* object) {
    CPendingCmd* cmd = static_cast<CPendingCmd*>(subscriber);
    if (cmd->target == nullptr || static_cast<void*>(cmd->target) != object) return;
    cmd->target = nullptr;
    cmd->Empty();
}

void consoleQueue(const char* line, float delay, CBaseObject* target, uint32_t flags, ConsoleOrigin origin) {
    if (line == nullptr) return;
    consoleQueueN(std::strlen(line), line, delay, target, flags, origin);
}

void consoleQueueN(size_t length, const char* line, float delay, CBaseObject* target, uint32_t flags,
                   ConsoleOrigin origin) {
    // A remote line gets its one expansion now and is run as it is.
    const bool remote = consoleOriginIsRemote(origin);
    queueLine(line, length, delay, target, flags, origin, true, remote);
}

void consoleQueueRaw(const char* line) {
    if (line == nullptr) return;
    queueLine(line, std::strlen(line), 0.0f, nullptr, 0, ConsoleOrigin::backend, false, false);
}

void consoleQueueExpanded(const char* line, size_t length, float delay, CBaseObject* target,
                          uint32_t flags, ConsoleOrigin origin) {
    if (line == nullptr || length == 0) return;
    queueLine(line, length, delay, target, flags, origin, false, true);
}

uint32_t consolePendingRunCount() { return state().runsBegun; }

void consoleRunPending(float dt)       { runQueue(dt, false); }
void consoleRunPendingPaused(float dt) { runQueue(dt, true); }

void consoleFlushPending() {
    for (int i = 0; i < 16; ++i) consoleRunPending(0.0166f);
}

void consoleCancelAll() {
    PendingState& s = state();
    for (CPendingCmd* cmd : s.pendingQueue) cmd->Cancel();
    for (PendingQueue* running : s.runningQueues)
        for (CPendingCmd* cmd : *running)
            if (cmd != nullptr) cmd->Cancel();
}

void consoleCancelSequence(int sequence) {
    if (sequence < 0 || sequence > 255) return;   // no record can carry it
    PendingState& s = state();
    auto cancel = [sequence](CPendingCmd* cmd) {
        if (cmd != nullptr && cmd->Sequence() == sequence) cmd->Cancel();
    };
    for (CPendingCmd* cmd : s.pendingQueue) cancel(cmd);
    for (PendingQueue* running : s.runningQueues)
        for (CPendingCmd* cmd : *running) cancel(cmd);
}

void consoleDropLevelCommands(PendingQueue& queue, bool erase) {
    size_t kept = 0;
    for (size_t i = 0; i < queue.size(); ++i) {
        CPendingCmd* cmd = queue[i];
        const bool drop = cmd != nullptr && cmd->IsLive() && isLevelCommand(cmd);
        if (!drop) {
            queue[kept++] = cmd;
        } else if (erase) {
            state().pool.Recycle(cmd);
        } else {
            cmd->Cancel();
            queue[kept++] = cmd;
        }
    }
    queue.resize(kept);
}

void consoleLevelExit() {
    PendingState& s = state();
    consoleDropLevelCommands(s.pendingQueue, true);
    for (PendingQueue* running : s.runningQueues) consoleDropLevelCommands(*running, false);

    std::vector<std::string> exitLines;
    std::vector<std::string> immediateLines;
    exitLines.swap(s.exitLines);
    immediateLines.swap(s.exitImmediateLines);
    for (const std::string& line : exitLines) consoleQueueN(line.size(), line.c_str(), 0.0f, nullptr, 0);
    for (const std::string& line : immediateLines) consoleExecuteN(line.c_str(), line.size());
}

bool consoleReadLevelSection(const CConsoleArgs& levelLine) {
    if (levelLine.tokenCount == 0) return false;
    const bool hasCommand = levelLine.HasArgs(2);
    if (levelLine.ArgIs(0, "CONSOLE")) {
        if (hasCommand) {
            const std::string text = levelCommandText(levelLine);
            consoleQueueN(text.size(), text.c_str(), 0.0f, nullptr, 0);
        }
        return true;
    }
    if (levelLine.ArgIs(0, "CONSOLE_IMMEDIATE")) {
        if (hasCommand) {
            const std::string text = levelCommandText(levelLine);
            consoleExecuteN(text.c_str(), text.size());
        }
        return false;
    }
    if (levelLine.ArgIs(0, "CONSOLE_EXIT")) {
        if (hasCommand) state().exitLines.push_back(levelCommandText(levelLine));
        return false;
    }
    if (levelLine.ArgIs(0, "CONSOLE_EXIT_IMMEDIATE")) {
        if (hasCommand) state().exitImmediateLines.push_back(levelCommandText(levelLine));
        return false;
    }
    return false;
}

const PendingQueue& consolePendingQueue() { return state().pendingQueue; }

int consolePendingLiveCount() {
    PendingState& s = state();
    int n = 0;
    for (const CPendingCmd* cmd : s.pendingQueue)
        if (cmd->IsLive()) ++n;
    for (const PendingQueue* running : s.runningQueues)
        for (const CPendingCmd* cmd : *running)
            if (cmd != nullptr && cmd->IsLive()) ++n;
    return n;
}

void registerConsoleFnCommands() {
    static bool done = false;
    if (done) return;
    done = true;
    consoleRegisterFn(nameHashNoCaseConst("pcmd"), pcmdCommand, false, "pcmd",
                      "pcmd <delay> <line>: runs the line after delay seconds");
    consoleRegisterFn(nameHashNoCaseConst("pcmd_seq"), pcmdSeqCommand, false, "pcmd_seq",
                      "pcmd_seq <delay> <sequence 0-255> <line>: as pcmd, cancellable by sequence");
    consoleRegisterFn(nameHashNoCaseConst("pcmd_lvl"), pcmdCommand, true, "pcmd_lvl",
                      "pcmd_lvl <delay> <line>: as pcmd, dropped when the level is cleared");
}

void setPendingTargetNotifier(PendingTargetNotifierFn notifier) {
    gTargetNotifier = notifier;
}
