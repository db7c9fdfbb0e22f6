#include "TavoEngine/app/tavoEventQueue.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TavoEngine/util/tavoPendingCmd.h"

namespace {

// One pooled event with what travels beside it.
struct EventRecord {
    GameLoopEvent event;
    std::string   line;                            // a console line's own copy
    ConsoleOrigin origin   = ConsoleOrigin::local;
    EventRecord*  nextFree = nullptr;
};

// A queue node: the event it carries and the next node.
struct QueueNode {
    EventRecord*            record = nullptr;
    std::atomic<QueueNode*> next{nullptr};
};

struct EventQueueState {
    // Producer side and the pools: under `lock`.
    std::mutex                                 lock;
    std::vector<std::unique_ptr<EventRecord[]>> eventBlocks;
    std::vector<std::unique_ptr<QueueNode[]>>  nodeBlocks;
    EventRecord*                               freeEvents = nullptr;
    QueueNode*                                 freeNodes  = nullptr;   // linked through `next`
    int                                        carved     = 0;
    int                                        pending    = 0;
    QueueNode*                                 first      = nullptr;   // oldest node not yet recycled

    // The two ends of the queue. `last` is written by producers (under the
    // lock) and read by the consumer; `divider` (the last consumed node) is
    // written by the consumer alone and read by producers.
    std::atomic<QueueNode*>                    last{nullptr};
    std::atomic<QueueNode*>                    divider{nullptr};

    // Consumer side (main thread).
    uint32_t                                   kindsSeen = 0;
    CGameLoopEventHandler*                     handler   = nullptr;

    QueueNode                                  dummy;

    EventQueueState() {
        first = &dummy;
        last.store(&dummy);
        divider.store(&dummy);
    }
};

EventQueueState& state() {
    static EventQueueState s;
    return s;
}

// Under the lock.
EventRecord* takeEvent(EventQueueState& s) {
    if (s.freeEvents == nullptr) {
        s.eventBlocks.emplace_back(new EventRecord[kGameLoopEventBlock]);
        EventRecord* block = s.eventBlocks.back().get();
        for (int i = kGameLoopEventBlock - 1; i >= 0; --i) {
            block[i].nextFree = s.freeEvents;
            s.freeEvents = &block[i];
        }
        s.carved += kGameLoopEventBlock;
    }
    EventRecord* record = s.freeEvents;
    s.freeEvents = record->nextFree;
    record->nextFree = nullptr;
    return record;
}

// Under the lock.
void recycleEvent(EventQueueState& s, EventRecord* record) {
    record->line.clear();   // keeps its buffer for the next line
    record->origin   = ConsoleOrigin::local;
    record->nextFree = s.freeEvents;
    s.freeEvents     = record;
    --s.pending;
}

// Under the lock.
QueueNode* takeNode(EventQueueState& s) {
    if (s.freeNodes == nullptr) {
        s.nodeBlocks.emplace_back(new QueueNode[kGameLoopEventBlock]);
        QueueNode* block = s.nodeBlocks.back().get();
        for (int i = kGameLoopEventBlock - 1; i >= 0; --i) {
            block[i].next.store(s.freeNodes, std::memory_order_relaxed);
            s.freeNodes = &block[i];
        }
    }
    QueueNode* node = s.freeNodes;
    s.freeNodes = node->next.load(std::memory_order_relaxed);
    node->record = nullptr;
    node->next.store(nullptr, std::memory_order_relaxed);
    return node;
}

// Appends a pooled copy of the event. `line` is null except for console
// lines.
void post(const GameLoopEvent& event, const char* line, ConsoleOrigin origin) {
    EventQueueState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);

    EventRecord* record = takeEvent(s);
    record->event  = event;
    record->origin = origin;
    if (line != nullptr)
        record->line.assign(line);

    QueueNode* node = takeNode(s);
    node->record = record;

    // Link the node, then publish it as the new last: the consumer reads a
    // node only after it has seen it through `last`.
    QueueNode* tail = s.last.load(std::memory_order_relaxed);
    tail->next.store(node, std::memory_order_release);
    s.last.exchange(node, std::memory_order_acq_rel);

    // Recycle the nodes the consumer has moved past (never the divider
    // itself: the consumer reads its `next`).
    QueueNode* consumed = s.divider.load(std::memory_order_acquire);
    while (s.first != consumed) {
        QueueNode* done = s.first;
        s.first = done->next.load(std::memory_order_relaxed);
        done->record = nullptr;
        done->next.store(s.freeNodes, std::memory_order_relaxed);
        s.freeNodes = done;
    }

    ++s.pending;
}

void handle(EventQueueState& s, const EventRecord& record) {
    const GameLoopEvent& e = record.event;
    switch (e.kind) {
    case kGameLoopMouse:
        if (s.handler)
            s.handler->OnMouseEvent(static_cast<int32_t>(e.w1), static_cast<int32_t>(e.w2), e.w3);
        break;
    case kGameLoopKey:
        if (s.handler == nullptr)
            break;
        if (e.w2 == 0 && e.w3 != 0)
            s.handler->OnKeyRepeat(static_cast<int32_t>(e.w1));
        else
            s.handler->OnKeyEvent(static_cast<int32_t>(e.w1), e.w2 != 0);
        break;
    case kGameLoopCharacter:
        if (s.handler)
            s.handler->OnCharEvent(static_cast<uint8_t>(e.w1 & 0xFFu));
        break;
    case kGameLoopConsoleLine:
        if (!record.line.empty())
            consoleQueueN(record.line.size(), record.line.c_str(), 0.0f, nullptr, 0, record.origin);
        break;
    default:   // frame break, reserved and unknown kinds: nothing
        break;
    }
}

// Takes the next event from the queue, or null when it is empty. The
// record stays the caller's until it is recycled.
EventRecord* takeNext(EventQueueState& s) {
    QueueNode* current = s.divider.load(std::memory_order_relaxed);
    if (current == s.last.load(std::memory_order_acquire))
        return nullptr;
    QueueNode* node = current->next.load(std::memory_order_acquire);
    EventRecord* record = node->record;
    // From here on producers may recycle `current`.
    s.divider.exchange(node, std::memory_order_acq_rel);
    return record;
}

}  // namespace

void setGameLoopEventHandler(CGameLoopEventHandler* handler) {
    state().handler = handler;
}

void postGameLoopEvent(const GameLoopEvent& event) {
    post(event, nullptr, ConsoleOrigin::local);
}

void postConsoleLineEvent(const char* line, ConsoleOrigin origin) {
    if (line == nullptr)
        return;
    GameLoopEvent event;
    event.Init(kGameLoopConsoleLine);
    post(event, line, origin);
}

int drainGameLoopEvents() {
    EventQueueState& s = state();
    int count = 0;
    for (;;) {
        EventRecord* record = takeNext(s);
        if (record == nullptr)
            break;
        const uint32_t kind = record->event.kind;
        if (kind < 32)
            s.kindsSeen |= 1u << kind;
        handle(s, *record);
        {
            std::lock_guard<std::mutex> guard(s.lock);
            recycleEvent(s, record);
        }
        ++count;
        if (kind == kGameLoopFrameBreak || count >= kGameLoopDrainLimit)
            break;
    }
    return count;
}

void clearEventKindsSeen() {
    state().kindsSeen = 0;
}

uint32_t getEventKindsSeen() {
    return state().kindsSeen;
}

int gameLoopEventsPending() {
    EventQueueState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.pending;
}

int gameLoopEventPoolSize() {
    EventQueueState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.carved;
}

void resetGameLoopEventsForTest() {
    EventQueueState& s = state();
    while (EventRecord* record = takeNext(s)) {
        std::lock_guard<std::mutex> guard(s.lock);
        recycleEvent(s, record);
    }
    s.kindsSeen = 0;
    s.handler   = nullptr;
}
