// The HTTP response reader: random answers, as a service might send them,
// fed whole and in random pieces; both ways must end alike.
#include <cstdint>
#include <cstring>
#include <string>

#include "TavoEngine/net/tavoHttp.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/menus/tavoFloatingNotices.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/backendLogin.h"
#include "game/online/netClient.h"
#include "game/online/netHttp.h"
#include "tests/fuzz/fuzzReaders.h"

namespace {

struct Result {
    bool        more     = true;
    size_t      consumed = 0;
    bool        failed   = false;
    bool        done     = false;
    int32_t     status   = 0;
    std::string body;
};

bool finish(HttpResponse& r, Result& out, uint64_t limit) {
    if (out.more) httpResponseClosed(r);
    out.failed = httpResponseFailed(r);
    out.done = httpResponseDone(r);
    out.status = r.statusCode;
    out.body.assign(r.body.begin(), r.body.end());
    // The contract: a response ends either done or failed once its
    // connection closed, its scratch is gone, a body stays within the limit,
    // and a success is a done response with a body.
    if (out.failed == out.done) return false;
    if (!r.scratch.empty()) return false;
    if (limit != 0 && r.body.size() > limit) return false;
    if (httpResponseSucceeded(r) && (!out.done || r.body.empty())) return false;
    return true;
}

}  // namespace

// Input: [piece seed][limit choice][answer...]. The limit is none, 16 bytes
// or the default; pieces are 1 to 64 bytes.
bool fuzzHttpResponse(const uint8_t* data, size_t size) {
    if (size < 2) return true;
    uint32_t seed = data[0] + 1u;
    const uint64_t limits[] = {0, 16, kHttpDefaultBodyLimit, kHttpDefaultBodyLimit};
    const uint64_t limit = limits[data[1] & 3];
    const uint8_t* answer = data + 2;
    const size_t answerSize = size - 2;

    HttpResponse whole;
    httpResponseReset(whole, limit);
    Result a;
    a.more = httpResponseFeedCounted(whole, answer, answerSize, a.consumed);
    if (a.consumed > answerSize || (a.more && a.consumed != answerSize)) return false;
    if (!finish(whole, a, limit)) return false;

    HttpResponse pieces;
    httpResponseReset(pieces, limit);
    Result b;
    size_t at = 0;
    while (at < answerSize && b.more) {
        seed = seed * 1103515245u + 12345u;
        size_t piece = 1 + (seed >> 16) % 64;
        if (piece > answerSize - at) piece = answerSize - at;
        size_t used = 0;
        b.more = httpResponseFeedCounted(pieces, answer + at, piece, used);
        if (used > piece || (b.more && used != piece)) return false;
        at += used;
        b.consumed = at;
    }
    if (!finish(pieces, b, limit)) return false;

    return a.more == b.more && a.consumed == b.consumed && a.failed == b.failed && a.done == b.done &&
           a.status == b.status && a.body == b.body;
}

// ---------------------------------------------------------------------------
// The backend connection's receive side: lines ("HTTP <n>", "CON ", "AUTHERR",
// anything else) and the answers of requests 1 to 3, which wait for them,
// in random pieces. Every answer completes its request once at most; a line
// being read never holds more than the line limit; the answer being read is
// always one of the waiting requests.

namespace {

int g_backendCompletions[4];

void countCompletion(const char*, int length, void* user) {
    const uintptr_t n = reinterpret_cast<uintptr_t>(user);
    if (n < 4 && length >= 0) ++g_backendCompletions[n];
}

}  // namespace

// Input: [piece seed][bytes...]; pieces are 1 to 256 bytes.
bool fuzzBackendReceive(const uint8_t* data, size_t size) {
    if (size < 1) return true;
    uint32_t seed = data[0] + 1u;
    backendResetForTest();
    backendSetStateForTest(kBackendConnected);
    for (uintptr_t n = 1; n <= 3; ++n) {
        g_backendCompletions[n] = 0;
        backendAddInFlightForTest(static_cast<uint32_t>(n), countCompletion, reinterpret_cast<void*>(n));
    }
    bool kept = true;
    size_t at = 1;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        size_t piece = 1 + (seed >> 16) % 256;
        if (piece > size - at) piece = size - at;
        backendReceive(data + at, piece);
        at += piece;
        const CBackendCounts counts = backendCountsForTest();
        if (counts.lineBytes > kBackendLineLimit) kept = false;
        if (counts.answering != 0 && (counts.answering > 3 || counts.inFlight == 0)) kept = false;
    }
    backendPump();   // the completions of the answers read whole
    backendPump();
    for (int n = 1; n <= 3; ++n)
        if (g_backendCompletions[n] > 1) kept = false;
    consoleCancelAll();
    backendResetForTest();
    return kept;
}

// ---------------------------------------------------------------------------
// The log-in answer: any bytes as a backend's answer, with a valid user
// name and the terms agreed so that every follow-up post can be made. The
// contract: a token is kept only on the way to the connection (state 4),
// a session is kept only when URL-safe, and every follow-up post's form
// holds nothing but URL-safe values.

namespace {

bool formIsUrlSafe(const std::string& body) {
    for (const char c : body)
        if (c != '&' && c != '=' && !loginIsUrlSafe(&c, 1)) return false;
    return true;
}

}  // namespace

bool fuzzLoginAnswer(const uint8_t* data, size_t size) {
    kvStoreSetFolder((fuzzScratchFolder() + "/settings").c_str());
    netClient().ResetForTest();
    backendResetForTest();
    backendLoginResetForTest();
    std::strncpy(netClient().backendHost, "127.0.0.1", sizeof netClient().backendHost - 1);
    backendStart();
    symSet("OstrelUsername", "pilot7");
    symSet("OstrelCreateAccountNeedAgree", "0");
    backendSetState(kBackendLoggingIn);
    backendLoginReply(reinterpret_cast<const char*>(data), size);

    bool kept = true;
    const int state = backendState();
    if (state != kBackendLookup && state != kBackendSignedOut && state != kBackendNotAvailable) kept = false;
    if (backendCountsForTest().hasToken != (state == kBackendLookup)) kept = false;
    const std::string session = loginSessionForTest();
    if (!session.empty() && !loginIsUrlSafe(session.data(), session.size())) kept = false;
    CHttpRequest* r = nullptr;
    while (netClient().requestStart.Pop(r)) {
        const std::string text(reinterpret_cast<const char*>(r->http.text.data()), r->http.text.size());
        const size_t body = text.find("\r\n\r\n");
        if (body != std::string::npos && !formIsUrlSafe(text.substr(body + 4))) kept = false;
        httpRequestDiscard(r);
    }
    consoleCancelAll();
    backendResetForTest();
    backendLoginResetForTest();
    netClient().ResetForTest();
    kvStoreSetFolder(nullptr);
    return kept;
}

// The faction-creation answer: whatever the backend sends, the player sees
// one notice of the three forms, at most 255 characters, and nothing of it
// reaches the console.
bool fuzzFactionAnswer(const uint8_t* data, size_t size) {
    consoleCancelAll();
    floatingNoticesResetForTest();
    backendEndpointsResetForTest();
    backendResetForTest();
    const std::string answer(reinterpret_cast<const char*>(data), size);
    const std::string text = backendFactionAnswerText(answer.c_str(), answer.size());
    bool kept = text.size() <= 255;
    const std::string failed = "Failed to create faction: ";
    kept = kept && (text == "Faction successfully created!" || text.compare(0, failed.size(), failed) == 0);
    kept = kept && text != failed;

    backendCreateFaction("Night", "NT", "1");
    kept = kept && backendAnswerForTest("factioncreate", answer);
    kept = kept && floatingNotices().size() == 1 && floatingNotices().front().text == text.c_str();
    for (const CPendingCmd* line : consolePendingQueue())
        if (line->IsLive()) kept = false;
    consoleCancelAll();
    floatingNoticesResetForTest();
    backendEndpointsResetForTest();
    return kept;
}
