/*
 * Keeps one long-lived connection to the backend and runs numbered HTTP requests, chat lines and
 * console lines over it. Callers queue work at any time; backendPump sends it, hands finished
 * answers to their completions, retries failed ones and moves the state on. Incoming bytes pass
 * from backendOnSocketEvent to backendReceive, which alternates between reading lines and feeding
 * the body of the answer last announced. A log-in needs the token set first, then goes through an
 * address lookup, the AUTH line and the client information before it counts as connected. If a
 * connected session drops, the address is looked up again and unanswered requests are resent.
 */
#include "game/online/backendConnection.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/net/tavoAnswerConsole.h"
#include "TavoEngine/net/tavoHttp.h"
#include "TavoEngine/net/tavoNetEndpoints.h"
#include "TavoEngine/platform/tavoSystemInfo.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "game/online/backendLogin.h"
#include "game/online/netClient.h"
#include "game/online/netCommand.h"
#include "game/online/netHttp.h"
#include "game/online/secretText.h"

namespace {

// Goes out first on each new connection, ahead of the AUTH line.
constexpr const char* kTcpOpening   = "GET /tcp HTTP/1.0\r\nContent-Length: 0\r\n\r\n";
constexpr const char* kAuthPrefix   = "AUTH Win32 16891 ";
constexpr const char* kFormType     = "application/x-www-form-urlencoded";
constexpr const char* kBytesType    = "binary/octet-steam";   // spelled so on the wire
constexpr size_t      kDiscardKept  = 256;

// One request, owned by whichever queue, map or list holds it.
struct CBackendRequest {
    BackendCompletion completion = nullptr;   // null: the answer's lines run as console lines
    void*             user       = nullptr;
    std::string       endpoint;
    HttpResponse      response;
    ByteVector        request;                // the whole text, sent unchanged every time
    // In perfTicks units. A failed request stays in the done list until this time has passed.
    int64_t           retryDeadline = 0;
    // Used up by failed answers, the first send included. A resend after a lost connection does
    // not count against it.
    int32_t           retriesLeft   = kBackendSends;
    bool              failed        = false;  // the answer's status was 4xx or 5xx, or its body too large
    uint64_t          bodyLimit     = 0;      // 0: none
    bool              tooLarge      = false;  // the body passed the limit: read to its end, not kept
    uint64_t          sentOrder     = 0;      // when it was last sent
};

struct BackendChatLine {
    std::string channel;
    std::string text;
};

struct CBackendContext {
    std::vector<CBackendRequest*>           sendQueue;
    std::vector<BackendChatLine>            chatQueue;
    // The key is the number from the request's "HTTP n" line, which the backend repeats in front
    // of its answer.
    std::map<uint32_t, CBackendRequest*>    inFlight;
    std::vector<CBackendRequest*>           done;
    // Kept while connected, since each reconnect has to send it again in the AUTH line.
    CSecretText                             token;
    std::string                             lineBuffer;
    bool                                    droppingLine  = false;   // a line past the limit, up to its LF
    int32_t                                 state         = kBackendOffline;
    int64_t                                 addressDeadline = 0;
    int32_t                                 addressAttempts = 0;
    uint32_t                                sequence        = 0;
    // 0 means the stream is read as lines; any other value is the in-flight number whose answer
    // the next bytes belong to.
    uint32_t                                currentResponse = 0;
    // kNetLocalId stands for no connection.
    uint16_t                                connection      = kNetLocalId;
    // Keeps growing across reconnects, unlike sequence, so it can order requests that were sent on
    // different connections or after the number wrapped.
    uint64_t                                sends           = 0;
    bool                                    accountDataReady = false;
    CBackendDiscardLog                      discarded;

    ~CBackendContext() { DiscardRequests(); }

    // Deletes the requests without calling their completions. currentResponse may still name a
    // deleted request afterwards, so the callers close the connection right after this.
    void DiscardRequests() {
        for (CBackendRequest* r : sendQueue) delete r;
        for (CBackendRequest* r : done) delete r;
        for (auto& f : inFlight) delete f.second;
        sendQueue.clear();
        done.clear();
        inFlight.clear();
    }
};

CBackendContext& ctx() {
    static CBackendContext context;
    return context;
}

int64_t oneSecond() {
    return perfFrequency();
}

uint64_t bodyLimit() {
    const int64_t limit = netEndpoints().bodyLimit;
    // A zero or negative setting becomes 0, which keepBody takes as no limit.
    return limit > 0 ? static_cast<uint64_t>(limit) : 0;
}

template <typename T>
void keepLast(std::vector<T>& list, T value) {
    // Drops the oldest entry first: with 256 held, the 257th pushes out the first. This bounds the
    // log however long the program stays offline.
    if (list.size() >= kDiscardKept) list.erase(list.begin());
    list.push_back(std::move(value));
}

void discardRequest(const char* endpoint, const void* body, size_t length) {
    SDiscardedRequest r;
    r.endpoint = endpoint != nullptr ? endpoint : "";
    // Keeps at most the first 1,024 bytes of the body; a longer one is cut.
    if (body != nullptr) r.body.assign(static_cast<const char*>(body), std::min<size_t>(length, 1024));
    keepLast(ctx().discarded.requests, std::move(r));
}

// Resets the reading position together with the socket, so half a line or half an answer from the
// old stream cannot run into the new one. A request whose answer was partly read is still in
// inFlight and can be requeued.
void closeConnection(bool flush = false) {
    CBackendContext& b = ctx();
    if (b.connection != kNetLocalId) netSocketClose(b.connection, flush);
    b.connection = kNetLocalId;
    b.currentResponse = 0;
    b.lineBuffer.clear();
    b.droppingLine = false;
}

void queueRequest(const char* endpoint, const char* method, const char* contentType, const void* body,
                  size_t length, BackendCompletion completion, void* user) {
    CBackendContext& b = ctx();
    // Offline requests are only logged; their completion is not called. In other states the
    // request waits in the queue until backendPump may send or discard it.
    if (b.state == kBackendOffline) {
        discardRequest(endpoint, body, length);
        return;
    }
    CBackendRequest* r = new CBackendRequest();
    r->completion = completion;
    r->user = user;
    r->endpoint = endpoint != nullptr ? endpoint : "";
    // The text is complete from here on, with the body copied in, so the caller's buffer may go
    // once this returns. The endpoint is given without a leading slash.
    ByteVector& t = r->request;
    byteVectorAppendText(t, method);
    byteVectorAppendText(t, " /");
    byteVectorAppendText(t, r->endpoint.c_str());
    byteVectorAppendText(t, " HTTP/1.1\r\nHost: ");
    byteVectorAppendText(t, netClient().backendHost);
    byteVectorAppendText(t, "\r\nUser-Agent: ");
    byteVectorAppendText(t, kHttpUserAgent);
    byteVectorAppendText(t, " \r\nContent-Type: ");
    byteVectorAppendText(t, contentType);
    byteVectorAppendText(t, "\r\nContent-Length: ");
    byteVectorAppendUnsigned(t, length);
    byteVectorAppendText(t, "\r\n\r\n");
    if (length > 0) byteVectorAppend(t, body, length);
    b.sendQueue.push_back(r);
}

void failedAttempt() {
    CBackendContext& b = ctx();
    // The two retry states remember which lookup failed, because only a first lookup is followed
    // by the client information.
    b.state = b.state == kBackendLookup ? kBackendLookupRetry : kBackendRelookupRetry;
    b.addressDeadline = perfTicks() + oneSecond();
}

void addressAnswered(const char* body, size_t length) {
    backendConnect(body, length);
}

void startLookup() {
    CNetClient& client = netClient();
    const std::string url = "https://" + std::string(client.backendHost) + ":" +
                            std::to_string(client.backendPort) + "/address";
    // A lookup that cannot even start is handled as an empty answer, at once and inside this call.
    // Callers must therefore set the state and the attempts before calling, or backendConnect
    // would ignore the failure.
    if (!httpGet(url.c_str(), nullptr, addressAnswered, nullptr)) backendConnect(nullptr, 0);
}

// The request's answer was read whole: done list, the retry time when it
// failed.
void answerRead(uint32_t number, CBackendRequest* r) {
    // The number is passed by value on purpose: the caller reads it from the map entry that is
    // erased below.
    CBackendContext& b = ctx();
    // Integer division leaves the class, so 404 gives 4 and 503 gives 5.
    const int32_t statusClass = r->response.statusCode / 100;
    r->failed = statusClass == 4 || statusClass == 5 || r->tooLarge;
    if (r->tooLarge)
        consoleDebugLogf("backend: the answer to '%s' is larger than Net_BodyLimit", r->endpoint.c_str());
    // Also covers an answer that could not be read as HTTP; either way the request rests for one
    // second before it may go again.
    if (r->failed || httpResponseFailed(r->response)) r->retryDeadline = perfTicks() + oneSecond();
    b.inFlight.erase(number);
    b.done.push_back(r);
    b.currentResponse = 0;
}

// Every unanswered request goes again, in the order it was sent, behind
// the ones already waiting: its number belonged to the connection that is
// gone, and the next one numbers from 1 again.
void requeueUnanswered() {
    CBackendContext& b = ctx();
    std::vector<CBackendRequest*> unanswered;
    for (auto& f : b.inFlight) unanswered.push_back(f.second);
    b.inFlight.clear();
    // Sorted by send order rather than by map key, since the numbers restart with each connection
    // and can wrap within one.
    std::sort(unanswered.begin(), unanswered.end(),
              [](const CBackendRequest* x, const CBackendRequest* y) { return x->sentOrder < y->sentOrder; });
    b.sendQueue.insert(b.sendQueue.end(), unanswered.begin(), unanswered.end());
}

// The connection is gone (closed, failed to connect, or closed by us on an
// answer number nobody asked for).
void connectionDropped() {
    CBackendContext& b = ctx();
    // Comes first so that every path below starts without a connection and later events for the
    // old id are no longer taken as ours.
    closeConnection();
    if (b.state == kBackendClientInfo || b.state == kBackendSignedOut) {
        // A drop before the client information was answered ends the log-in instead of
        // reconnecting.
        b.state = kBackendSignedOut;
        return;
    }
    if (b.state == kBackendNotAvailable || b.state == kBackendOffline) return;
    requeueUnanswered();
    backendLookupAddress();
}

// "HTTP" blanks digits: true with the number (false past 4,294,967,295).
bool answerNumber(const std::string& line, uint32_t& number, bool& tooLarge) {
    tooLarge = false;
    // The blanks are optional, but a digit must follow them. "HTTP 12" gives 12, while "HTTP/1.1
    // 200 OK" stops at the slash and is no answer number.
    if (line.compare(0, 4, "HTTP") != 0) return false;
    size_t at = 4;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size() || line[at] < '0' || line[at] > '9') return false;
    uint64_t value = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
        value = value * 10 + static_cast<uint64_t>(line[at] - '0');
        if (value > 0xFFFFFFFFull) tooLarge = true;
        // Pins the value just past the limit so that a very long run of digits cannot overflow 64
        // bits. The function still returns true then, with tooLarge set; 4294967296 cast to 32
        // bits leaves number at 0.
        if (tooLarge) value = 0xFFFFFFFFull + 1;
    }
    number = static_cast<uint32_t>(value);
    return true;
}

// One whole line; false when the connection went with it.
bool handleLine(std::string& line) {
    CBackendContext& b = ctx();
    uint32_t number = 0;
    bool tooLarge = false;
    if (answerNumber(line, number, tooLarge)) {
        // Number 0 is skipped because 0 in currentResponse means line mode. The tooLarge test is
        // needed since an oversized number also arrives here as 0.
        if (number == 0 && !tooLarge) return true;
        if (tooLarge || b.inFlight.find(number) == b.inFlight.end()) {
            consoleDebugLogf("backend: an answer to request %s, which is not waiting; reconnecting",
                             tooLarge ? "(too large)" : std::to_string(number).c_str());
            connectionDropped();
            return false;
        }
        b.currentResponse = number;
        return true;
    }
    // Lines may end in CR LF. Without this the exact comparison with "AUTHERR" would fail and
    // console lines would carry the CR.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, 4, "CON ") == 0) {
        consoleQueueRaw(line.c_str() + 4);
        return true;
    }
    if (line == "AUTHERR") {
        consoleDebugLogf("backend: the connection's log-in was refused");
        // The connection is left open here; the next backendPump sees the signed-out state,
        // discards the requests and closes it.
        b.state = kBackendSignedOut;
        // Wiped before loginStoreRegistry runs, so the refused token is already gone from this
        // context by then.
        b.token.Wipe();
        loginStoreRegistry();
    }
    return true;
}

void appendToLine(const uint8_t* bytes, size_t length) {
    CBackendContext& b = ctx();
    if (b.droppingLine) return;
    // A line of exactly kBackendLineLimit bytes is still kept. Past that, its remaining bytes are
    // ignored until backendReceive finds the LF.
    if (b.lineBuffer.size() + length > kBackendLineLimit) {
        consoleDebugLogf("backend: a line longer than %zu bytes was dropped", kBackendLineLimit);
        b.droppingLine = true;
        b.lineBuffer.clear();
        // clear alone would keep the large allocation.
        b.lineBuffer.shrink_to_fit();
        return;
    }
    b.lineBuffer.append(reinterpret_cast<const char*>(bytes), length);
}

// An answer's body: kept up to the limit; past it the rest of the answer
// is still read (the stream goes on behind it) but not kept.
bool keepBody(void* user, const uint8_t* bytes, uint32_t length) {
    CBackendRequest& r = *static_cast<CBackendRequest*>(user);
    if (r.tooLarge) return true;
    ByteVector& body = r.response.body;
    // With a limit of 1,000 and 900 bytes kept, a piece of 200 makes 1,100: the body is freed, and
    // later pieces end at the test above. answerRead then counts the answer as failed.
    if (r.bodyLimit != 0 && body.size() + length > r.bodyLimit) {
        r.tooLarge = true;
        ByteVector().swap(body);
        return true;
    }
    byteVectorAppend(body, bytes, length);
    return true;
}

void sendRequest(CBackendRequest* r) {
    CBackendContext& b = ctx();
    // Skips 0 when the counter wraps: after 4,294,967,295 comes 1.
    if (++b.sequence == 0) ++b.sequence;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "HTTP %u\n", b.sequence);
    httpSendText(b.connection, line, static_cast<size_t>(n));
    httpSendText(b.connection, r->request);
    r->failed = false;
    r->sentOrder = ++b.sends;
    // Clears whatever an earlier attempt left, including a half-read answer from a lost
    // connection, so a resend starts from nothing.
    httpResponseReset(r->response, 0);
    r->response.bodySink = keepBody;
    r->response.bodySinkUser = r;
    // Read anew for each send, so a changed limit applies to a retry but not to an answer already
    // under way.
    r->bodyLimit = bodyLimit();
    r->tooLarge = false;
    b.inFlight[b.sequence] = r;
}

// A line break inside a chat text would end the chat line early and make
// the rest a line of its own on the wire; it goes as a blank.
std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

void sendChat(const BackendChatLine& chat) {
    const std::string line = "CHAT " + oneLine(chat.channel) + " " + oneLine(chat.text) + "\n";
    httpSendText(ctx().connection, line.data(), line.size());
}

// The client information answer: its lines, then the currency, then ready.
void clientInfoAnswered(const char* body, int length, void*) {
    runAnswerAsConsole(body, length > 0 ? static_cast<size_t>(length) : 0);
    consoleQueue("sym set P_Currency USD");
    // If the state has moved on meanwhile, that newer state stands.
    if (ctx().state == kBackendClientInfo) ctx().state = kBackendConnected;
}

}  // namespace

// ---------------------------------------------------------------------------
// Queueing

void backendPost(const char* endpoint, BackendCompletion completion, void* user, const char* bodyFormat, ...) {
    std::string body;
    if (bodyFormat != nullptr) {
        va_list args;
        va_start(args, bodyFormat);
        body = httpFormatTextV(bodyFormat, args);
        va_end(args);
    }
    queueRequest(endpoint, "POST", kFormType, body.data(), body.size(), completion, user);
}

// A null body is sent as an empty one, whatever length says.
void backendPut(const char* endpoint, const void* body, size_t length, BackendCompletion completion, void* user) {
    queueRequest(endpoint, "PUT", kBytesType, body, body != nullptr ? length : 0, completion, user);
}

void backendQueueChat(const char* channel, const char* text) {
    CBackendContext& b = ctx();
    BackendChatLine line{channel != nullptr ? channel : "", text != nullptr ? text : ""};
    if (b.state == kBackendOffline) {
        keepLast(b.discarded.chat, std::make_pair(line.channel, line.text));
        return;
    }
    // Waits here through log-in and reconnects until backendPump may send.
    b.chatQueue.push_back(std::move(line));
}

// ---------------------------------------------------------------------------
// The pump

namespace {

// Queued requests go out while fewer than 10 wait for their answers.
void sendWaitingRequests(CBackendContext& b) {
    while (!b.sendQueue.empty() && b.inFlight.size() < static_cast<size_t>(kBackendMaxInFlight)) {
        CBackendRequest* r = b.sendQueue.front();
        b.sendQueue.erase(b.sendQueue.begin());
        sendRequest(r);
    }
}

}  // namespace

void backendPump() {
    CBackendContext& b = ctx();
    // Requests also go out in the client information state, because that state ends only when the
    // answer to one of them arrives.
    const bool sending = (b.state == kBackendConnected || b.state == kBackendClientInfo) && b.connection != kNetLocalId;
    // 1. Requests, at most 10 waiting for their answers.
    if (sending) {
        sendWaitingRequests(b);
        // 2. Chat lines.
        for (const BackendChatLine& chat : b.chatQueue) sendChat(chat);
        b.chatQueue.clear();
    }
    // 3. Completions, retries.
    std::vector<CBackendRequest*> finished;
    // The loop works on its own list, since requests that are not due yet are pushed back into
    // b.done while it runs. Requests queued by a completion go out with a later pump.
    finished.swap(b.done);
    const int64_t now = perfTicks();
    for (CBackendRequest* r : finished) {
        if (httpResponseDone(r->response) && !r->failed) {
            ByteVector& body = r->response.body;
            const int length = static_cast<int>(body.size());
            // Terminates the text for readers that expect a C string. The length was taken before,
            // so it does not count this byte.
            body.push_back(0);
            const char* text = reinterpret_cast<const char*>(body.data());
            if (r->completion != nullptr)
                r->completion(text, length, r->user);
            else
                runAnswerAsConsole(text, static_cast<size_t>(length));
            // The body goes with the request, so a completion must copy what it wants to keep.
            delete r;
        } else if (now < r->retryDeadline) {
            b.done.push_back(r);
        } else if (--r->retriesLeft <= 0) {
            consoleDebugLogf("backend: '%s' failed %d times; the backend is not available", r->endpoint.c_str(),
                             kBackendSends);
            b.state = kBackendNotAvailable;
            delete r;
        } else {
            // Goes behind the requests already waiting, so a retried request can be overtaken by
            // later ones.
            b.sendQueue.push_back(r);
        }
    }
    // 4. By state.
    switch (b.state) {
    case kBackendNotAvailable:
    case kBackendSignedOut:
        // Repeated on each pump spent in these two states, so a request queued meanwhile lasts
        // only until the next one.
        b.DiscardRequests();
        b.token.Wipe();
        closeConnection();
        break;
    case kBackendTicketLoaded:
        b.addressAttempts = kBackendAddressAttempts;
        b.state = kBackendLookup;
        startLookup();
        break;
    case kBackendLookupRetry:
    case kBackendRelookupRetry:
        if (now < b.addressDeadline) break;
        // The first lookup counts too. If the limit were 3, failures would leave 2, then 1, then
        // 0: three lookups in all, and then the backend is not available.
        if (--b.addressAttempts <= 0) {
            consoleDebugLogf("backend: no address for the connection; the backend is not available");
            b.state = kBackendNotAvailable;
            break;
        }
        closeConnection();
        b.state = b.state == kBackendLookupRetry ? kBackendLookup : kBackendRelookup;
        startLookup();
        break;
    default:
        break;
    }
}

bool backendOnSocketEvent(const NetMessage& event) {
    CBackendContext& b = ctx();
    // False tells the caller that the event belongs to another connection.
    if (b.connection == kNetLocalId || event.id != b.connection) return false;
    if (event.length == 0) return true;
    const uint8_t type = event.data[0];
    if (type == kNetEventClosed || type == kNetEventConnectFailed) {
        consoleDebugLogf("backend: the connection %s", type == kNetEventClosed ? "closed" : "could not be made");
        connectionDropped();
    } else if (type == kNetEventRaw) {
        // The first byte is the event type; the payload starts behind it.
        backendReceive(event.data + 1, event.length - 1u);
    }
    return true;
}

void backendReceive(const uint8_t* bytes, size_t length) {
    CBackendContext& b = ctx();
    while (length > 0) {
        if (b.currentResponse == 0) {
            const uint8_t* lf = static_cast<const uint8_t*>(std::memchr(bytes, '\n', length));
            if (lf == nullptr) {
                // No LF yet: the piece is stored, and the line is completed by a later call.
                appendToLine(bytes, length);
                return;
            }
            const size_t before = static_cast<size_t>(lf - bytes);
            appendToLine(bytes, before);
            bytes += before + 1;
            length -= before + 1;
            // The LF just passed ended an overlong line, so reading starts afresh with the next
            // one.
            if (b.droppingLine) {
                b.droppingLine = false;
                continue;
            }
            std::string line;
            line.swap(b.lineBuffer);
            // The connection is gone, so the bytes left over from it must not be read.
            if (!handleLine(line)) return;
            continue;
        }
        auto found = b.inFlight.find(b.currentResponse);
        if (found == b.inFlight.end()) {
            connectionDropped();
            return;
        }
        CBackendRequest* r = found->second;
        size_t consumed = 0;
        // True means the answer wants more bytes and has taken these. Otherwise it has ended, and
        // consumed tells where, because the next line may follow in the same piece.
        if (httpResponseFeedCounted(r->response, bytes, length, consumed)) return;
        answerRead(found->first, r);
        consumed = std::min(consumed, length);
        bytes += consumed;
        length -= consumed;
    }
}

// ---------------------------------------------------------------------------
// State

const char* backendAuthWord(int authState) {
    switch (authState) {
    case kBackendAuthPending:       return "pending";
    case kBackendAuthAuthorized:    return "authorized";
    case kBackendAuthNotAuthorized: return "notauthorized";
    default:                        return "notavailable";
    }
}

int backendAuthState() {
    switch (ctx().state) {
    case kBackendTicketLoaded:
    case kBackendLoggingIn:
    case kBackendLookup:
    case kBackendLookupRetry:
    case kBackendClientInfo:     return kBackendAuthPending;
    // A reconnect still counts as authorized, so a short drop does not look like a sign-out.
    case kBackendRelookup:
    case kBackendRelookupRetry:
    case kBackendConnected:
    case kBackendOffline:        return kBackendAuthAuthorized;
    case kBackendSignedOut:      return kBackendAuthNotAuthorized;
    default:                     return kBackendAuthNotAvailable;
    }
}

int backendState() {
    return ctx().state;
}

bool backendIsOffline() {
    return ctx().state == kBackendOffline;
}

void backendStart() {
    CBackendContext& b = ctx();
    if (netClient().backendHost[0] == 0) {
        // Offline is sticky: backendSetState, backendTicketLoaded and backendLoggedIn all leave it
        // alone, so a later backendStart with a host is needed to get out of it.
        b.state = kBackendOffline;
        return;
    }
    b.state = b.token.Empty() ? kBackendSignedOut : kBackendTicketLoaded;
}

const CSecretText& backendToken() {
    return ctx().token;
}

void backendSetToken(const char* token) {
    // Does not start a log-in by itself; backendStart or backendTicketLoaded has to follow.
    ctx().token.Set(token);
}

void backendClearToken() {
    ctx().token.Wipe();
}

void backendTicketLoaded() {
    CBackendContext& b = ctx();
    if (b.state != kBackendOffline && !b.token.Empty()) b.state = kBackendTicketLoaded;
}

void backendSetState(int state) {
    CBackendContext& b = ctx();
    if (b.state != kBackendOffline) b.state = state;
}

void backendSendQueuedAndClose() {
    CBackendContext& b = ctx();
    if (b.connection == kNetLocalId) return;
    // Sends only as many as there are free places: with 7 of 10 in flight, 3 more go and the rest
    // stay queued. The close then asks for a flush, so what was written can still leave.
    if (b.state == kBackendConnected || b.state == kBackendClientInfo) sendWaitingRequests(b);
    closeConnection(true);
}

void backendLoggedIn(const char* token) {
    CBackendContext& b = ctx();
    if (b.state == kBackendOffline) return;
    // Must be set before the lookup, whose answer leads to the AUTH line. An older connection
    // stays open until backendConnect has its replacement.
    b.token.Set(token);
    b.addressAttempts = kBackendAddressAttempts;
    b.state = kBackendLookup;
    startLookup();
}

void backendLookupAddress() {
    CBackendContext& b = ctx();
    if (b.state == kBackendOffline) return;
    b.state = kBackendRelookup;
    b.addressAttempts = kBackendAddressAttempts;
    startLookup();
}

void backendConnect(const char* answer, size_t length) {
    CBackendContext& b = ctx();
    // A lookup that was overtaken (signed out meanwhile) changes nothing.
    if (b.state != kBackendLookup && b.state != kBackendRelookup) return;
    // Stops at the first NUL or at length, whichever comes first, so the answer need not be
    // terminated.
    std::string host = answer != nullptr ? std::string(answer, strnlen(answer, length)) : std::string();
    const char* blanks = " \t\r\n";
    const size_t first = host.find_first_not_of(blanks);
    // The length is last - first + 1: for " ab" with a line feed behind it, first is 1 and last is
    // 2, which gives 2 characters.
    host = first == std::string::npos ? std::string() : host.substr(first, host.find_last_not_of(blanks) - first + 1);
    if (host.empty() || !backendIsHostText(host)) {
        consoleDebugLogf("backend: the address answer %s", host.empty() ? "was empty" : "is not a host");
        failedAttempt();
        return;
    }
    const uint32_t address = netResolveCached(host.c_str());
    if (address == 0) {
        consoleDebugLogf("backend: cannot resolve '%s'", host.c_str());
        failedAttempt();
        return;
    }
    const int port = netEndpoints().connectionPort;
    // A port outside 1 to 65535 falls back to 443; 0 and 70000 both do.
    const uint16_t id = netSocketConnect(address, static_cast<uint16_t>(port > 0 && port <= 0xFFFF ? port : 443),
                                         true, true, host.c_str());
    if (id == kNetLocalId) {
        consoleDebugLogf("backend: no free connection; the backend is not available");
        // Unlike a bad address, this is not retried.
        b.state = kBackendNotAvailable;
        return;
    }
    // A new connection numbers its requests from 1: what the one it replaces
    // (a log-in while connected) left unanswered goes again on it.
    closeConnection();
    requeueUnanswered();
    // Stored only after closeConnection, which would otherwise close the new socket instead of the
    // old one.
    b.connection = id;
    b.sequence = 0;
    httpSendText(id, kTcpOpening, std::strlen(kTcpOpening));
    std::string auth = std::string(kAuthPrefix) + b.token.Reveal() + "\n";
    httpSendText(id, auth.data(), auth.size());
    // The line held the token in plain text.
    wipeString(auth);
    if (b.state == kBackendLookup) {
        b.state = kBackendClientInfo;
        // Only queued here, behind the requests put back above; the next pumps send it. The state
        // is set first, as it allows that sending.
        backendSendClientInfo();
    } else {
        b.state = kBackendConnected;
    }
}

std::string backendSqueezeBlanks(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Shortens each run of blanks to one, leading and trailing runs included; tabs are left as
        // they are.
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

std::string backendClientInfoText() {
    int major = 0, minor = 0, build = 0;
    osKernelVersion(major, minor, build);
    char text[128];
    // On kernel 10.0.19045 the text starts "Win:10.0.19045:0:0.0 " and the processor name follows.
    // Anything past 127 characters is cut.
    std::snprintf(text, sizeof text, "Win:%d.%d.%d:%d:%d.%d %s", major, minor, build, 0, 0, 0,
                  backendSqueezeBlanks(cpuBrandString()).c_str());
    return text;
}

void backendSendClientInfo() {
    // The text holds blanks and colons, so it is encoded before it goes into the form body.
    const std::string encoded = urlEncode(backendClientInfoText().c_str());
    backendPost("store", clientInfoAnswered, nullptr, "platform=%s", encoded.c_str());
}

bool backendIsHostText(const std::string& text) {
    // Checks what the lookup returned before it is resolved or connected to. Letters, digits and
    // hyphens are allowed in labels of 1 to 63 characters, so "a..b" and a trailing dot are
    // refused.
    if (text.empty() || text.size() > 253) return false;
    // Only digits and dots: four dotted numbers.
    if (text.find_first_not_of("0123456789.") == std::string::npos) return netIsDottedAddress(text.c_str());
    size_t label = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (label == 0) return false;
            label = 0;
            continue;
        }
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok || ++label > 63) return false;
    }
    return label > 0;
}

bool backendAccountDataReady() {
    return ctx().accountDataReady;
}

void backendSetAccountDataReady(bool ready) {
    ctx().accountDataReady = ready;
}

const CBackendDiscardLog& backendDiscardLog() {
    return ctx().discarded;
}

std::string backendLastDiscardedForTest() {
    const auto& requests = ctx().discarded.requests;
    return requests.empty() ? std::string() : requests.back().endpoint;
}

CBackendCounts backendCountsForTest() {
    const CBackendContext& b = ctx();
    CBackendCounts c;
    c.queued = b.sendQueue.size();
    c.inFlight = b.inFlight.size();
    c.done = b.done.size();
    c.chat = b.chatQueue.size();
    c.sequence = b.sequence;
    c.answering = b.currentResponse;
    c.connection = b.connection;
    c.addressAttempts = b.addressAttempts;
    c.hasToken = !b.token.Empty();
    c.lineBytes = b.lineBuffer.size();
    return c;
}

void backendSetStateForTest(int state) {
    // Unlike backendSetState, this also leaves the offline state.
    ctx().state = state;
}

void backendSetSequenceForTest(uint32_t last) {
    // The next request gets last + 1; setting 4,294,967,295 makes it 1.
    ctx().sequence = last;
}

void backendAddInFlightForTest(uint32_t number, BackendCompletion completion, void* user) {
    CBackendContext& b = ctx();
    // A number already in flight keeps its request. The new one has no request text but is set up
    // to receive like a sent one, so backendReceive can feed it an answer.
    if (b.inFlight.count(number) != 0) return;
    CBackendRequest* r = new CBackendRequest();
    r->completion = completion;
    r->user = user;
    r->endpoint = "test";
    r->sentOrder = ++b.sends;
    httpResponseReset(r->response, 0);
    r->response.bodySink = keepBody;
    r->response.bodySinkUser = r;
    r->bodyLimit = bodyLimit();
    b.inFlight[number] = r;
}

void backendResetForTest() {
    CBackendContext& b = ctx();
    b.DiscardRequests();
    b.chatQueue.clear();
    closeConnection();
    b.token.Wipe();
    b.state = kBackendOffline;
    b.addressDeadline = 0;
    b.addressAttempts = 0;
    b.sequence = 0;
    b.sends = 0;
    b.accountDataReady = false;
    b.discarded = CBackendDiscardLog();
}
