#pragma once
// The match-making context put into a state through its own lines, for
// tests of the modules that read its flags. Header only; main thread.

#include <cstring>
#include <string>

#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "game/online/matching.h"

namespace matching_states {

// In a group ("matching joinGroup") or idle.
inline void inGroup(bool joined) {
    matchingResetForTest();
    if (joined) consoleExecute("matching joinGroup");
}

// Sent to a game server ("matching connect"), or idle; the lines the
// connect queues are cancelled.
inline void connecting(bool sent) {
    matchingResetForTest();
    if (!sent) return;
    consoleExecute("matching connect 127.0.0.1 5000 7");
    consoleCancelAll();
}

// Queued: the queue-join answer gave an id (its status poll goes to the
// backend like any request).
inline void queued() {
    matchingResetForTest();
    const char* answer = "{\"id\":5}";
    onQueueJoinAnswer(answer, static_cast<int>(std::strlen(answer)), nullptr);
}

// The player's rating as the backend reports it ("matching elos").
inline void elo(int rating) {
    const std::string line = "matching elos " + std::to_string(rating);
    consoleExecute(line.c_str());
}

}  // namespace matching_states
