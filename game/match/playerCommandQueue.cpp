/*
 * Removes commands from the queue in place, either one by index or the whole front up to a due
 * cut.
 */
#include "game/match/playerCommandQueue.h"

void CPlayerCommandQueue::RemoveAt(int index) {
    if (index < 0 || index >= Count())
        return;
    items.erase(items.begin() + index);
}

bool CPlayerCommandQueue::ApplyQueueCut() {
    for (int i = Count() - 1; i >= 0; --i) {
        bool dropsItself = false;
        const CPlayerCommand& command = items[static_cast<size_t>(i)];
        if (!command.IsQueueCut(dropsItself) || !command.IsDue())
            continue;
        // Exclusive end: a cut at index 3 erases 0..3 with itself, else 0..2.
        const int end = dropsItself ? i + 1 : i;
        items.erase(items.begin(), items.begin() + end);
        return true;
    }
    return false;
}
