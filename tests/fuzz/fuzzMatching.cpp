// Match-making: the queue's answers and the "matching" lines the backend
// pushes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/matching.h"
#include "game/online/netCommand.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

void resetMatching() {
    fuzz::resetConsole();
    backendResetForTest();
    backendEndpointsResetForTest();
    matchingResetForTest();
}

// A queued connect line holds a host, a port and a ticket the "net"
// command accepts, and nothing else but its last words: match-making's
// "net connect" ends with two ("0 1"); the delayed "net connect_no_wait"
// that a pushed "net connect" leaves has at most the spectator flag.
bool soundConnectLine(const std::string& line, bool noWait) {
    CConsoleArgs args(line.c_str());
    uint16_t port = 0;
    uint64_t ticket = 0;
    bool spectator = false;
    const bool tokens = netIsHostToken(args.Arg(2)) && netParsePortToken(args.Arg(3), port) &&
                        netParseTicketToken(args.Arg(4), ticket);
    if (noWait)
        return tokens && (args.NumArgsIs(5) || (args.NumArgsIs(6) && netParseSpectatorToken(args.Arg(5), spectator)));
    return tokens && (args.NumArgsIs(6) || args.NumArgsIs(7));
}

// Every queued line is one the program itself writes, or a sound connect
// line of the backend's origin.
bool queueKept() {
    for (const CPendingCmd* p : consolePendingQueue()) {
        if (!p->IsLive()) continue;
        const std::string line(p->text, p->length);
        const bool noWait = line.rfind("net connect_no_wait ", 0) == 0;
        if (noWait || line.rfind("net connect ", 0) == 0) {
            if (p->origin != ConsoleOrigin::backend || !p->expanded || !soundConnectLine(line, noWait)) return false;
        } else if (p->origin != ConsoleOrigin::local) {
            return false;
        }
    }
    return true;
}

// The group holds the player and at most three members, each in a slot of
// the group: lines naming other players never add to it.
bool membersKept() {
    if (matchingContext().members.size() > static_cast<size_t>(kMatchingGroupSlots)) return false;
    for (const auto& member : matchingContext().members)
        if (member.second < 0 || member.second >= kMatchingGroupSlots) return false;
    return true;
}

}  // namespace

// The first byte chooses the answer (even: "queuejoin", odd:
// "queuestatus"), the rest is its body, read from a block of exactly its
// size.
bool fuzzMatchingAnswers(const uint8_t* data, size_t size) {
    resetMatching();
    jsonInitTables();
    const bool status = size > 0 && (data[0] & 1) != 0;
    const size_t length = size > 0 ? size - 1 : 0;
    std::unique_ptr<char[]> body(new char[length == 0 ? 1 : length]);
    if (length != 0) std::memcpy(body.get(), data + 1, length);
    const char* text = length == 0 ? nullptr : body.get();
    if (status) {
        onQueueJoinAnswer("{\"id\":7}", 8, nullptr);
        onQueueStatusAnswer(text, static_cast<int>(length), nullptr);
    } else {
        onQueueJoinAnswer(text, static_cast<int>(length), nullptr);
    }
    const bool kept = queueKept();
    resetMatching();
    return kept;
}

// The input is lines pushed by the backend, run as the connection runs
// them. Whatever they say, the player's own requests (joining, the ready
// toggle, leaving the service) never go out, and every connect line that
// gets queued is sound.
bool fuzzMatchingLines(const uint8_t* data, size_t size) {
    resetMatching();
    symSet("P_Name", "Me");
    fuzz::queuePushedLines(data, size);
    consoleRunPending(0.0f);
    bool kept = queueKept() && membersKept();
    for (const SDiscardedRequest& r : backendDiscardLog().requests)
        if (r.endpoint.rfind("mm/", 0) == 0) kept = false;
    kept = kept && backendLastFormForTest("mm/join").empty() && backendLastFormForTest("mm/ready").empty();
    resetMatching();
    return kept;
}
