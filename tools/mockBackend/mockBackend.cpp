/*
 * Serves scripted HTTPS answers and a line-based persistent connection to a program under test,
 * all from one thread that calls Serve repeatedly. A round waits on the sockets, accepts, applies
 * what other threads queued through TakeCommands, then lets Pump take each connection through
 * handshake, reading, answering, flushing and closing. Both sides build their responses in Plan,
 * which picks the faults, asks Route for the answer, records the request and produces the bytes to
 * send. Sockets and connection state belong to the serving thread and have no lock; the script,
 * captures, counters and queued commands are shared under `lock_`. Code that calls back into the
 * test does so with that mutex released.
 */
#include "tools/mockBackend/mockBackend.h"
#include "tools/httpFileServer/peerStart.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Cuts at the first '?', so "/a?x=1" and "/a" reach the same route and the same faults.
std::string pathOf(const std::string& target) {
    const size_t q = target.find('?');
    return q == std::string::npos ? target : target.substr(0, q);
}

}  // namespace

const char* mockReason(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        // Keeps the status line complete for codes without a text here: a fault with 999 gives
        // "HTTP/1.1 999 Status".
        default:  return "Status";
    }
}

SMockAnswer mockText(const std::string& body, int status) {
    SMockAnswer a;
    a.status = status;
    a.body = body;
    return a;
}

bool parseMockFault(const std::string& path, const std::string& kind, const std::string& value, SMockFault& out,
                    std::string& error) {
    // Each row holds the name, the kind, the lowest and highest value, and whether the kind takes
    // a value. `split` starts at 1 because 0 means "no limit" in Flush. A new kind needs a row
    // here and its effect in Plan.
    static const SPeerFaultKind<MockFault> kinds[] = {
        {"status", MockFault::status, 100, 999, true},
        {"delay", MockFault::delay, 0, 600000, true},
        {"split", MockFault::split, 1, 1L << 20, true},
        {"closeMidBody", MockFault::closeMidBody, 0, 1L << 30, true},
        {"bodyShorter", MockFault::bodyShorter, 1, 1L << 30, true},
        {"chunkedNoEnd", MockFault::chunkedNoEnd, 0, 0, false},
        {"noLength", MockFault::noLength, 0, 0, false},
        {"empty", MockFault::empty, 0, 0, false},
    };
    return peerParseFault(kinds, path, kind, value, out, error);
}

// The wake object exists from construction on, so Wake, PushRaw and the other calls that signal it
// also work before Start.
CMockBackend::CMockBackend() : wake_(new CSocketWake()) {}

// Stop leaves the log open, which is why it is closed here.
CMockBackend::~CMockBackend() {
    Stop();
    if (logFile_ != nullptr) std::fclose(logFile_);
}

// Begins with Stop, so a running mock can be started again with other options. The certificate is
// loaded and the log opened before any port is bound; if either group of listeners then fails,
// Stop also removes those already made. The whole of `options_` is replaced, while routes, faults
// and captures set earlier stay.
bool CMockBackend::Start(const SMockBackendOptions& options, std::string* error) {
    Stop();
    options_ = options;
    // Port 0 lets the system choose, so an empty list still gives one HTTPS listener.
    if (options_.ports.empty()) options_.ports.push_back(0);
    if (!context_.Load(options_.certChain, options_.certKey)) {
        if (error) *error = context_.LastError();
        return false;
    }
    if (!peerOpenLog(options_.logFile, logFile_, error)) return false;
    if (!peerListen(options_.address, options_.ports, listeners_, ports_, error) ||
        !peerListen(options_.address, options_.connectionPorts, connectionListeners_, connectionPorts_, error)) {
        Stop();
        return false;
    }
    return true;
}

// Clears only listeners and connections, which `lock_` does not cover, so it must not overlap a
// Serve on another thread. The script, captures and counters survive, and `nextId_` keeps
// counting, so connection numbers do not repeat after a restart.
void CMockBackend::Stop() {
    listeners_.clear();
    ports_.clear();
    connectionListeners_.clear();
    connectionPorts_.clear();
    connections_.clear();
}

void CMockBackend::Wake() { wake_->Signal(); }

// A fixed answer is a sequence of one: Route repeats the last answer of a sequence, here the only
// one.
void CMockBackend::SetAnswer(const std::string& path, const SMockAnswer& answer) {
    SetSequence(path, {answer});
}

// Replaces whatever the path had, a handler included, so a path has at most one route. The new
// route starts at its first answer again. An empty list makes the path a 404, even where a
// built-in endpoint has that name.
void CMockBackend::SetSequence(const std::string& path, const std::vector<SMockAnswer>& answers) {
    std::lock_guard<std::mutex> hold(lock_);
    routes_.erase(std::remove_if(routes_.begin(), routes_.end(), [&](const SRoute& r) { return r.path == path; }),
                  routes_.end());
    SRoute route;
    route.path = path;
    route.answers = answers;
    routes_.push_back(route);
}

// Takes the place of any answers scripted for the path. The handler runs on the serving thread
// inside Route, so a slow one holds up every connection.
void CMockBackend::SetHandler(const std::string& path, MockHandler handler) {
    std::lock_guard<std::mutex> hold(lock_);
    routes_.erase(std::remove_if(routes_.begin(), routes_.end(), [&](const SRoute& r) { return r.path == path; }),
                  routes_.end());
    SRoute route;
    route.path = path;
    route.handler = std::move(handler);
    routes_.push_back(route);
}

void CMockBackend::AddFault(const SMockFault& fault) {
    std::lock_guard<std::mutex> hold(lock_);
    faults_.push_back(fault);
}

void CMockBackend::ClearFaults() {
    std::lock_guard<std::mutex> hold(lock_);
    faults_.clear();
}

// Changes the running options under the lock, because StartupRoute reads them while serving. Start
// overwrites `options_` as a whole, so this call, SetAddressHost and SetTokens must come after
// Start to have an effect.
void CMockBackend::SetStartupLines(const std::vector<std::string>& lines) {
    std::lock_guard<std::mutex> hold(lock_);
    options_.startupLines = lines;
}

void CMockBackend::SetAddressHost(const std::string& host) {
    std::lock_guard<std::mutex> hold(lock_);
    options_.addressHost = host;
}

// Checked only when an "AUTH" line arrives; connections already accepted stay accepted.
void CMockBackend::SetTokens(const std::vector<std::string>& tokens) {
    std::lock_guard<std::mutex> hold(lock_);
    options_.tokens = tokens;
}

void CMockBackend::PushLine(const std::string& line) {
    PushRaw("CON " + line + "\n");
}

// Only queues the bytes, since `out` belongs to the serving thread. The wake then ends a wait in
// progress, so the push does not have to sit out the timeout.
void CMockBackend::PushRaw(const std::string& bytes) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        pushes_.push_back(bytes);
    }
    Wake();
}

// Sets a flag for TakeCommands, because erasing from `connections_` here would race with the
// serving thread walking the list.
void CMockBackend::DropConnections() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        dropNow_ = true;
    }
    Wake();
}

void CMockBackend::DropAfterRequests(int n) {
    std::lock_guard<std::mutex> hold(lock_);
    dropAfter_ = n;
}

void CMockBackend::HoldAnswers() {
    std::lock_guard<std::mutex> hold(lock_);
    holding_ = true;
}

// New answers go out directly again from this call on, while those already held wait for the next
// TakeCommands. Two calls before that round leave only the later order in force.
void CMockBackend::ReleaseAnswers(const std::vector<size_t>& order) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        holding_ = false;
        release_ = true;
        releaseOrder_ = order;
    }
    Wake();
}

// Reads under the lock because the serving thread adds to the list; a test can poll this until the
// expected number of requests has been held, then release them.
size_t CMockBackend::HeldAnswers() const {
    std::lock_guard<std::mutex> hold(lock_);
    return held_.size();
}

void CMockBackend::SetChatListener(std::function<void(const std::string&, const std::string&)> listener) {
    std::lock_guard<std::mutex> hold(lock_);
    chatListener_ = std::move(listener);
}

std::vector<std::pair<std::string, std::string>> CMockBackend::ChatLines() const {
    std::lock_guard<std::mutex> hold(lock_);
    return chat_;
}

int CMockBackend::AuthAccepted() const {
    std::lock_guard<std::mutex> hold(lock_);
    return authAccepted_;
}

int CMockBackend::AuthRefused() const {
    std::lock_guard<std::mutex> hold(lock_);
    return authRefused_;
}

// The test's pushes, drops and released answers, on the serving thread.
void CMockBackend::TakeCommands() {
    std::vector<std::string> pushes;
    std::vector<SHeld> released;
    bool drop = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The swap empties the queue: a push goes to the connections open in this round and is not
        // kept for later ones.
        pushes.swap(pushes_);
        drop = dropNow_;
        dropNow_ = false;
        if (release_) {
            release_ = false;
            if (releaseOrder_.empty()) {
                released.swap(held_);
            } else {
                std::vector<bool> taken(held_.size(), false);
                // Indices refer to the list as it was held, and an index out of range or given
                // twice is skipped. With A, B and C held, the order {2, 0, 2, 9} releases C, then
                // A, and leaves B held as the new index 0.
                for (size_t i : releaseOrder_) {
                    if (i >= held_.size() || taken[i]) continue;
                    taken[i] = true;
                    released.push_back(held_[i]);
                }
                std::vector<SHeld> left;
                for (size_t i = 0; i < held_.size(); ++i)
                    if (!taken[i]) left.push_back(held_[i]);
                held_.swap(left);
            }
        }
    }
    // Drops come before the writes below, so a push queued in the same round does not reach a
    // dropped connection. The one-shot side is left alone.
    if (drop) {
        for (auto it = connections_.begin(); it != connections_.end();)
            it = it->persistent ? connections_.erase(it) : std::next(it);
    }
    for (SConnection& c : connections_) {
        // Only connections past their "AUTH" line get pushed text; in an earlier phase the client
        // would take it for part of the opening exchange.
        if (!c.persistent || c.phase != Phase::lines) continue;
        // Held answers are matched by connection number, so one whose connection has gone is
        // discarded here.
        for (const SHeld& h : released)
            if (h.connection == c.id) c.out += h.text;
        for (const std::string& p : pushes) c.out += p;
    }
}

std::vector<SMockCapture> CMockBackend::Captures() const {
    std::lock_guard<std::mutex> hold(lock_);
    return captures_;
}

// Keeps the request in memory and, with a log open, appends it there. The byte count stands ahead
// of the raw bytes, so a reader can find the end of a request that itself contains line feeds. The
// flush puts each record in the file before the answer is sent.
void CMockBackend::Capture(const SMockCapture& capture) {
    std::lock_guard<std::mutex> hold(lock_);
    captures_.push_back(capture);
    if (logFile_ == nullptr) return;
    std::fprintf(logFile_, "request %d %d %zu\n", capture.connection, capture.status, capture.bytes.size());
    std::fwrite(capture.bytes.data(), 1, capture.bytes.size(), logFile_);
    std::fputc('\n', logFile_);
    std::fflush(logFile_);
}

void CMockBackend::Serve(int timeoutMs) {
    const Clock::time_point now = Clock::now();
    int timeout = timeoutMs;
    for (const SConnection& c : connections_) {
        if (!c.delayed && !c.closing) continue;
        // The cast drops fractions of a millisecond, so one is added: with 2.7 ms left the wait is
        // 3 ms, not 2. Without it the wait could end just short of the due time and the loop would
        // run again for nothing.
        const long long left = std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>((c.closing ? c.closeUntil : c.due) - now).count() + 1);
        // A negative timeout counts as longer than any deadline, so a delayed answer or a pending
        // close still bounds the wait.
        if (timeout < 0 || left < timeout) timeout = static_cast<int>(left);
    }
    // The order of this list matters below: the wake entry is at 0, the HTTPS listeners follow
    // from 1, then the persistent listeners, then the connections. With two HTTPS listeners the
    // first persistent one is at index 3.
    std::vector<SSocketWait> waits = peerWaitList(*wake_, listeners_);
    SSocketWait w;
    for (const CTcpListener& l : connectionListeners_) {
        w = SSocketWait();
        w.fd = l.fd();
        w.wantRead = true;
        waits.push_back(w);
    }
    for (const SConnection& c : connections_) {
        w = SSocketWait();
        w.fd = c.socket.fd();
        // Once the peer has finished sending, its socket would keep reporting readable and end
        // every wait at once, so reading is asked for only while input is still expected or the
        // close is under way.
        w.wantRead = !c.peerDone || c.closing;
        w.wantWrite = !c.out.empty() || c.wantWrite;
        waits.push_back(w);
    }
    socketWait(waits.data(), waits.size(), timeout);
    // Cleared before TakeCommands on purpose. A command queued in between is still taken and costs
    // at most one extra round; clearing afterwards could swallow the signal of a command not yet
    // taken.
    if (waits[0].readable) wake_->Clear();
    for (size_t i = 0; i < listeners_.size(); ++i)
        if (waits[1 + i].readable) Accept(listeners_[i], false);
    for (size_t i = 0; i < connectionListeners_.size(); ++i)
        if (waits[1 + listeners_.size() + i].readable) Accept(connectionListeners_[i], true);
    TakeCommands();
    // Pumps every connection, not just the ready ones, because a due delay, an expired close or a
    // push gives work without any socket event.
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (Pump(*it))
            ++it;
        else
            it = connections_.erase(it);
    }
}

void CMockBackend::Accept(CTcpListener& listener, bool persistent) {
    // At most 64 connections per listener and round, so a burst of clients cannot keep the
    // existing ones waiting.
    for (int n = 0; n < 64; ++n) {
        CTcpConnection socket;
        if (!listener.Accept(socket)) return;
        // The connection is built in place and the socket moved in before TLS is attached, so TLS
        // gets the descriptor of the socket that stays. A std::list keeps the element at its
        // address while others come and go.
        connections_.emplace_back();
        SConnection& c = connections_.back();
        c.id = nextId_++;
        c.persistent = persistent;
        c.socket = std::move(socket);
        if (!c.tls.Attach(context_, c.socket.fd())) {
            connections_.pop_back();
            return;
        }
    }
}

// Takes one connection as far as it can go without blocking; false tells Serve to erase it.
// `wantWrite` is worked out afresh on each call and tells the next wait that TLS itself needs to
// write.
bool CMockBackend::Pump(SConnection& c) {
    c.wantWrite = false;
    // Our close is under way: Shutdown is repeated until it finishes or fails, or until
    // `closeUntil` passes, so a peer that never answers holds the connection for about a second at
    // most.
    if (c.closing) {
        const TlsStatus s = c.tls.Shutdown();
        c.wantWrite = s == TlsStatus::WantWrite;
        if (s == TlsStatus::WantRead || s == TlsStatus::WantWrite) return Clock::now() < c.closeUntil;
        return false;
    }
    if (!c.handshakeDone) {
        const TlsStatus s = c.tls.Handshake();
        c.wantWrite = s == TlsStatus::WantWrite;
        if (s == TlsStatus::WantRead || s == TlsStatus::WantWrite) return true;
        if (s != TlsStatus::Done) return false;
        c.handshakeDone = true;
    }
    // One byte more than the largest request, so that HandlePersistent can see its size limit
    // exceeded. Without it `in` would stop exactly at the limit and an endless line would never be
    // refused.
    const size_t room = options_.limits.maxHead + options_.limits.maxBody + 1;
    // Reads until TLS has nothing more, because bytes it has already taken off the socket would
    // not make the next wait report it readable.
    while (!c.peerDone && c.in.size() < room) {
        char buffer[16384];
        size_t got = 0;
        const TlsStatus s = c.tls.Read(buffer, std::min(sizeof(buffer), room - c.in.size()), &got);
        if (s == TlsStatus::Done) {
            c.in.append(buffer, got);
            continue;
        }
        if (s == TlsStatus::Closed) c.peerDone = true;
        if (s == TlsStatus::Failed) return false;
        break;
    }
    // The delay is over: the stored answer moves to `out` together with the close and split
    // settings that were planned for it.
    if (c.delayed && Clock::now() >= c.due) {
        c.delayed = false;
        c.out += c.pending;
        c.pending.clear();
        c.closeAfterOut = c.pendingClose;
        c.split = c.pendingSplit;
    }
    // Alternates answering and flushing so that pipelined requests go out in turn. With two
    // complete requests in `in`, the first pass answers one, the second the other, and the third
    // consumes nothing and ends the loop. It also ends when the socket takes no more, a delay
    // starts or the connection is to close.
    for (;;) {
        const size_t before = c.in.size();
        HandleInput(c);
        if (c.dropped) return false;
        if (!Flush(c)) return false;
        if (!c.out.empty() || c.delayed || c.closeAfterOut || c.in.size() == before) break;
    }
    if (c.closeAfterOut && c.out.empty() && !c.delayed) {
        c.closing = true;
        c.closeUntil = Clock::now() + std::chrono::seconds(1);
        const TlsStatus s = c.tls.Shutdown();
        c.wantWrite = s == TlsStatus::WantWrite;
        return s == TlsStatus::WantRead || s == TlsStatus::WantWrite;
    }
    // A peer that has finished sending still gets what is owed to it; the connection goes only
    // when nothing is left to write or waiting for its time.
    if (c.peerDone && c.out.empty() && !c.delayed) return false;
    return true;
}

void CMockBackend::HandleInput(SConnection& c) {
    if (c.persistent) {
        HandlePersistent(c);
        return;
    }
    // Answers one request at a time: the next is parsed only after the previous answer has left
    // `out`, since split, delay and close belong to a single answer.
    while (!c.delayed && !c.closeAfterOut && c.out.empty() && !c.in.empty()) {
        SHttpRequest request;
        std::string error;
        const HttpParse r = parseHttpRequest(c.in.data(), c.in.size(), request, error, options_.limits);
        // Nothing is consumed, so the request is parsed again from its start when more bytes have
        // come.
        if (r == HttpParse::incomplete) return;
        if (r == HttpParse::malformed) {
            SMockCapture capture;
            capture.connection = c.id;
            capture.bytes = c.in;
            capture.status = 400;
            Capture(capture);
            c.in.clear();
            c.out = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            c.closeAfterOut = true;
            return;
        }
        // The request is erased only afterwards, because Answer copies its raw bytes from the
        // front of `in` for the capture.
        Answer(c, request, request.size);
        c.in.erase(0, request.size);
    }
}

// Scripted routes come first, so a test can replace a built-in endpoint by scripting its path; a
// path known to neither is a 404.
SMockAnswer CMockBackend::Route(const SMockRequest& request) {
    MockHandler handler;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (SRoute& route : routes_) {
            if (route.path != request.path) continue;
            if (route.handler) {
                handler = route.handler;
                break;
            }
            if (route.answers.empty()) return mockText("not found\n", 404);
            // With answers A and B the requests get A, B, B and so on: `next` stops at 2 and the
            // index is held at 1.
            const SMockAnswer answer = route.answers[std::min(route.next, route.answers.size() - 1)];
            if (route.next < route.answers.size()) ++route.next;
            return answer;
        }
        // Reached without a handler only if no route matched; the built-in endpoints read
        // `options_`, so they are served under the same lock.
        if (!handler) {
            if (request.path == "/address") return mockText(options_.addressHost);
            SMockAnswer answer;
            if (StartupRoute(request, answer)) return answer;
            return mockText("not found\n", 404);
        }
    }
    return handler(request);   // outside the lock: a handler may change the script
}

// The start-up, status and crash-report endpoints (under the lock).
bool CMockBackend::StartupRoute(const SMockRequest& request, SMockAnswer& answer) {
    if (request.path == "/startup") {
        std::string body;
        for (const std::string& line : options_.startupLines) body += line + "\n";
        answer = mockText(body);
        return true;
    }
    if (request.path == "/status") {
        ++statusReports_;
        answer = mockText("");
        return true;
    }
    if (request.path == "/crash") {
        if (request.request.method != "PUT") {
            answer = mockText("a crash report is a PUT\n", 405);
            return true;
        }
        crashReports_.push_back(request.request.body);
        answer = mockText("");
        return true;
    }
    return false;
}

int CMockBackend::StatusReports() const {
    std::lock_guard<std::mutex> hold(lock_);
    return statusReports_;
}

std::vector<std::string> CMockBackend::CrashReports() const {
    std::lock_guard<std::mutex> hold(lock_);
    return crashReports_;
}

// Turns one request into the bytes to send and how to send them, for both sides. The capture is
// made before anything is written, so a test that has its answer also finds the request in
// Captures.
CMockBackend::SAnswerPlan CMockBackend::Plan(int connection, const SHttpRequest& request, const std::string& bytes,
                                              uint32_t sequence, const std::string& token) {
    SMockRequest asked;
    asked.connection = connection;
    asked.token = token;
    asked.request = request;
    asked.path = pathOf(request.target);

    // The faults of this path, each used up by one request.
    std::vector<SMockFault> faults;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A fault is used up by a matching request even if another one decides the answer: with
        // 500 and then 503 scripted once each as status faults for one path, the first request
        // gets 500 and both are spent. A count of -1 is never lowered.
        for (SMockFault& f : faults_) {
            if ((f.path != "*" && f.path != asked.path) || f.times == 0) continue;
            faults.push_back(f);
            if (f.times > 0) --f.times;
        }
    }
    // The first fault of a kind wins. The pointer leads into the local copy, so it stays valid
    // after the lock is released and whatever a handler does to the script.
    auto fault = [&](MockFault kind) -> const SMockFault* {
        for (const SMockFault& f : faults)
            if (f.kind == kind) return &f;
        return nullptr;
    };

    SMockAnswer answer;
    // The order decides: an unsupported method beats a status fault, which beats `empty`. In these
    // cases Route is not called, so a scripted sequence does not advance.
    if (request.method != "GET" && request.method != "POST" && request.method != "PUT") {
        answer = mockText("method not allowed\n", 405);
    } else if (const SMockFault* f = fault(MockFault::status)) {
        answer = mockText(std::to_string(f->value) + " " + mockReason(static_cast<int>(f->value)) + "\n",
                          static_cast<int>(f->value));
    } else if (fault(MockFault::empty) != nullptr) {
        answer = mockText("");
    } else {
        answer = Route(asked);
    }

    SMockCapture capture;
    capture.connection = connection;
    capture.bytes = bytes;
    capture.method = request.method;
    capture.path = asked.path;
    capture.status = answer.status;
    capture.sequence = sequence;
    Capture(capture);

    const bool noEnd = fault(MockFault::chunkedNoEnd) != nullptr;
    const bool noLength = fault(MockFault::noLength) != nullptr;
    // `noLength` outranks both ways of chunking, since its answer must carry no framing and end
    // with the close.
    const bool chunked = (answer.chunked || noEnd) && !noLength;
    const SMockFault* shorter = fault(MockFault::bodyShorter);
    const SMockFault* midBody = fault(MockFault::closeMidBody);
    SAnswerPlan plan;
    plan.status = answer.status;
    plan.close = !request.keepAlive || noEnd || noLength || shorter != nullptr || midBody != nullptr;

    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " +
                       (answer.reason.empty() ? std::string(mockReason(answer.status)) : answer.reason) + "\r\n";
    for (const auto& h : answer.headers) head += h.first + ": " + h.second + "\r\n";
    std::string wire;
    if (chunked) {
        head += "Transfer-Encoding: chunked\r\n";
        const size_t step = answer.chunkSize == 0 ? std::max<size_t>(answer.body.size(), 1) : answer.chunkSize;
        // A body of 5 bytes with a chunk size of 2 goes out in chunks of 2, 2 and 1. An empty body
        // makes no data chunk, only the last one.
        for (size_t at = 0; at < answer.body.size(); at += step) {
            const size_t n = std::min(step, answer.body.size() - at);
            wire += peerHexSize(n) + "\r\n";
            wire.append(answer.body, at, n);
            wire += "\r\n";
        }
        if (!noEnd) wire += "0\r\n\r\n";
    } else {
        wire = answer.body;
        // For a 5-byte body and a `bodyShorter` of 3 the head announces 8 bytes; the client gets 5
        // and then the close.
        if (!noLength)
            head += "Content-Length: " +
                    std::to_string(answer.body.size() + (shorter != nullptr ? static_cast<size_t>(shorter->value) : 0)) +
                    "\r\n";
    }
    // Announced only when the client itself asked for the close; one caused by a fault comes
    // without warning in the head.
    if (!request.keepAlive) head += "Connection: close\r\n";
    head += "\r\n";
    // Cut after the length was written, so the head still promises the whole body: 4 of "hello"
    // announces 5 bytes and sends "hell". In a chunked answer the count includes the chunk size
    // lines.
    if (midBody != nullptr) wire.resize(std::min(wire.size(), static_cast<size_t>(midBody->value)));

    const SMockFault* split = fault(MockFault::split);
    plan.split = split != nullptr ? static_cast<size_t>(split->value) : 0;
    plan.text = head + wire;
    if (const SMockFault* f = fault(MockFault::delay); f != nullptr && f->value > 0) plan.delayMs = f->value;
    return plan;
}

void CMockBackend::Answer(SConnection& c, const SHttpRequest& request, size_t size) {
    const SAnswerPlan plan = Plan(c.id, request, c.in.substr(0, size), 0);
    // A delayed answer is kept aside with its settings until Pump finds it due. Meanwhile
    // `delayed` keeps HandleInput from answering later requests ahead of it.
    if (plan.delayMs > 0) {
        c.delayed = true;
        c.due = Clock::now() + std::chrono::milliseconds(plan.delayMs);
        c.pending = plan.text;
        c.pendingClose = plan.close;
        c.pendingSplit = plan.split;
        return;
    }
    c.out += plan.text;
    c.closeAfterOut = plan.close;
    c.split = plan.split;
}

// The persistent side's input: the opening, the "AUTH" line, then lines
// and numbered requests.
void CMockBackend::HandlePersistent(SConnection& c) {
    while (!c.in.empty() && !c.closeAfterOut) {
        // After "AUTHERR" the input is read and thrown away, and the connection stays open until
        // the peer closes it or a drop is asked for.
        if (c.phase == Phase::refused) {
            c.in.clear();
            return;
        }
        if (c.phase == Phase::opening) {
            const size_t end = c.in.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (c.in.size() > options_.limits.maxHead) c.closeAfterOut = true;
                return;
            }
            // Compares the 18 bytes up to the carriage return, so a longer path or another version
            // does not match. Further header lines up to the empty line are skipped unread.
            if (c.in.compare(0, 18, "GET /tcp HTTP/1.0\r") != 0) {
                c.closeAfterOut = true;
                return;
            }
            c.in.erase(0, end + 4);
            c.phase = Phase::auth;
            continue;
        }
        const size_t lf = c.in.find('\n');
        if (lf == std::string::npos) {
            if (c.in.size() > options_.limits.maxHead + options_.limits.maxBody) c.closeAfterOut = true;
            return;
        }
        // The line is copied but not yet erased: each branch decides when, since an "HTTP" line
        // has to stay until its whole request has arrived.
        std::string line = c.in.substr(0, lf);
        if (c.phase == Phase::auth) {
            c.in.erase(0, lf + 1);
            static const std::string prefix = "AUTH Win32 16891 ";
            // The token is all that follows the prefix up to the line feed, so a carriage return
            // before it would count as part of the token.
            bool known = line.compare(0, prefix.size(), prefix) == 0;
            std::vector<std::string> pushLines;
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (known && !options_.tokens.empty())
                    known = std::find(options_.tokens.begin(), options_.tokens.end(), line.substr(prefix.size())) !=
                            options_.tokens.end();
                ++(known ? authAccepted_ : authRefused_);
                pushLines = options_.pushLines;
            }
            if (!known) {
                c.out += "AUTHERR\n";
                c.phase = Phase::refused;
                return;
            }
            c.phase = Phase::lines;
            c.token = line.substr(prefix.size());
            // These lines are written before any PushLine text, because TakeCommands passes over
            // the connection until it is in this phase.
            for (const std::string& p : pushLines) c.out += "CON " + p + "\n";
            continue;
        }
        if (line.compare(0, 5, "CHAT ") == 0) {
            c.in.erase(0, lf + 1);
            // "CHAT room hi there" gives the channel "room" and the text "hi there"; without a
            // second blank the text is empty.
            const size_t blank = line.find(' ', 5);
            const std::string channel = line.substr(5, blank == std::string::npos ? std::string::npos : blank - 5);
            const std::string text = blank == std::string::npos ? std::string() : line.substr(blank + 1);
            std::function<void(const std::string&, const std::string&)> listener;
            {
                std::lock_guard<std::mutex> hold(lock_);
                chat_.emplace_back(channel, text);
                listener = chatListener_;
            }
            // Called on a copy with the lock released, so the listener may itself push lines or
            // change the script.
            if (listener) listener(channel, text);
            continue;
        }
        if (line.compare(0, 5, "HTTP ") != 0) {
            c.in.erase(0, lf + 1);
            continue;
        }
        // A request is numbered 1 to 4294967295 in plain digits (the
        // client skips 0 when its count wraps). Anything else is no request
        // this side can answer: an answer "HTTP 0" would leave the client
        // reading the answer's lines as pushed lines. The connection ends
        // unanswered.
        const std::string digits = line.substr(5);
        long number = 0;
        if (digits.find_first_not_of("0123456789") != std::string::npos ||
            !peerParseLong(digits, 1, 0xFFFFFFFFL, number)) {
            c.in.clear();
            c.closeAfterOut = true;
            return;
        }
        SHttpRequest request;
        std::string error;
        const HttpParse r = parseHttpRequest(c.in.data() + lf + 1, c.in.size() - lf - 1, request, error, options_.limits);
        // The "HTTP" line is still in `in`, so the next call reads the number again together with
        // the fuller request.
        if (r == HttpParse::incomplete) return;
        int dropAfter = 0;
        {
            std::lock_guard<std::mutex> hold(lock_);
            dropAfter = dropAfter_;
        }
        std::string text = "HTTP " + std::to_string(number) + "\n";
        if (r == HttpParse::malformed) {
            SMockCapture capture;
            capture.connection = c.id;
            capture.bytes = c.in.substr(lf + 1);
            capture.status = 400;
            capture.sequence = static_cast<uint32_t>(number);
            Capture(capture);
            c.in.clear();
            c.out += text + "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
            c.closeAfterOut = true;
            return;
        }
        const SAnswerPlan plan = Plan(c.id, request, c.in.substr(lf + 1, request.size), static_cast<uint32_t>(number), c.token);
        c.in.erase(0, lf + 1 + request.size);
        // Requests are counted per connection, and only while a limit is set. The request that
        // reaches it has already been through Plan, so it is captured and has used up its faults,
        // but no answer is sent.
        if (dropAfter > 0 && ++c.requests >= dropAfter) {
            c.in.clear();
            c.peerDone = true;   // dropped: nothing more is read or written
            // Answers still waiting to be written are lost too, and `dropped` makes Pump return
            // before it flushes or starts a TLS close.
            c.out.clear();
            c.closeAfterOut = false;
            c.split = 0;
            c.dropped = true;
            return;
        }
        text += plan.text;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (holding_) {
                // Keeps the number line and response as one text, so answers released in another
                // order still carry the number of their own request.
                held_.push_back({c.id, text});
                continue;
            }
        }
        c.out += text;
        c.split = plan.split;
        if (plan.close) c.closeAfterOut = true;
    }
}

// True also means "not finished": what is left stays in `out`, and Serve then waits for the socket
// to take more. With a split of 2, 5 bytes go out in writes of 2, 2 and 1.
bool CMockBackend::Flush(SConnection& c) {
    while (!c.out.empty()) {
        const size_t n = c.split > 0 ? std::min(c.split, c.out.size()) : c.out.size();
        size_t moved = 0;
        const TlsStatus s = c.tls.Write(c.out.data(), n, &moved);
        if (s == TlsStatus::WantRead || s == TlsStatus::WantWrite) return true;
        if (s != TlsStatus::Done) return false;
        c.out.erase(0, moved);
    }
    return true;
}
