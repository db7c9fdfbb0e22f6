/*
 * Drives each connection through a poll cycle: Serve waits, reads bytes into `in`, and HandleInput
 * parses one request at a time and passes it to Answer, which puts the finished bytes in `out` or,
 * for a delay, in `pending`. Flush then writes `out` and enforces any byte limit. A connection
 * that ends normally is shut for writing and drained before it is erased. The connection list has
 * no lock, so Start, Serve and Stop belong to one thread, while the log is guarded by logLock_.
 * parsePeerLog reads the format Append writes, so those two must change together.
 */
#include "tools/httpFileServer/httpFileServer.h"
#include "tools/httpFileServer/peerStart.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// 512 << 20 is 536870912 bytes, and a file of exactly that size is still served. A file is held
// whole in memory and Answer makes further copies of it, so raising this costs several times the
// difference.
constexpr size_t kMaxFileSize = size_t(512) << 20;   // larger files are answered 500

const char* reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // A status fault may ask for codes that have no case here, such as 418, and the status line
    // still gets a phrase.
    default: return "Status";
    }
}

// A decimal number as "%I64d" would print it: optional '-', 1 to 19 digits.
bool isDecimal64(const std::string& text) {
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const size_t digits = text.size() - i;
    // A lone "-" leaves 0 digits and is refused. The text is echoed and never converted, so a
    // 19-digit number beyond the 64-bit range does no harm.
    if (digits == 0 || digits > 19) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// The file below the folder, or false when there is no regular file there
// or its real path (links followed) leaves the folder.
bool readServedFile(const std::string& folder, const std::string& relative, std::string& body, bool& tooLarge) {
    tooLarge = false;
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec) return false;
    // canonical also fails when the path does not exist, so a missing file ends here. Links are
    // resolved before the prefix test below, which therefore judges the real location.
    const fs::path real = fs::canonical(root / relative, ec);
    if (ec) return false;
    // The added slash keeps a sibling out: with the root /srv/files, the path /srv/files2/a would
    // otherwise match the prefix.
    const std::string rootText = root.string() + "/";
    if (real.string().compare(0, rootText.size(), rootText) != 0) return false;
    if (!fs::is_regular_file(real, ec)) return false;
    const uintmax_t size = fs::file_size(real, ec);
    if (ec) return false;
    if (size > kMaxFileSize) {
        // Still a false return; the flag is what lets Answer choose 500 instead of 404.
        tooLarge = true;
        return false;
    }
    FILE* f = std::fopen(real.c_str(), "rb");
    if (f == nullptr) return false;
    body.resize(static_cast<size_t>(size));
    // An empty file skips the read and counts as fully read, giving a 200 with an empty body.
    const size_t got = size == 0 ? 0 : std::fread(&body[0], 1, body.size(), f);
    std::fclose(f);
    body.resize(got);
    // A file that shrank after its size was taken gives a short read and counts as not served.
    return got == size;
}

}  // namespace

bool parseHttpFault(const std::string& path, const std::string& kind, const std::string& value, SHttpFault& out,
                    std::string& error) {
    // Each row ties the command-line word to its kind and its bounds. A delay of 0 is within them,
    // and Answer then sends at once.
    static const SPeerFaultKind<HttpFault> kinds[] = {
        {"status", HttpFault::status, 100, 599, true},
        {"delay", HttpFault::delay, 0, 600000, true},
        {"closeAfter", HttpFault::closeAfter, 0, 1L << 30, true},
        {"chunked", HttpFault::chunked, 0, 0, false},
        {"bodyLonger", HttpFault::bodyLonger, 1, 1L << 20, true},
        {"bodyShorter", HttpFault::bodyShorter, 1, 1L << 30, true},
        {"chunkedNoEnd", HttpFault::chunkedNoEnd, 0, 0, false},
    };
    return peerParseFault(kinds, path, kind, value, out, error);
}

// The wake object exists from construction on and Stop leaves it alone, so Wake has something to
// signal even before Start.
CHttpFileServer::CHttpFileServer() : wake_(new CSocketWake()) {}

CHttpFileServer::~CHttpFileServer() {
    Stop();
    // Stop leaves the log file open, so closing it falls to the destructor.
    if (logFile_ != nullptr) std::fclose(logFile_);
}

bool CHttpFileServer::Start(const SFileServerOptions& options, std::string* error) {
    Stop();
    options_ = options;
    // Answer steps through the body by chunkSize; with 0 its loop would never advance.
    if (options_.chunkSize == 0) options_.chunkSize = 1;
    if (options_.ports.empty()) options_.ports.push_back(0);
    if (!peerOpenLog(options_.logFile, logFile_, error)) return false;
    if (!peerListen(options_.address, options_.ports, listeners_, ports_, error)) {
        // Drops the listeners that did open before one of the ports failed.
        Stop();
        return false;
    }
    return true;
}

// Connections are dropped as they stand: unsent or delayed answers are lost and no event is logged
// for them.
void CHttpFileServer::Stop() {
    listeners_.clear();
    ports_.clear();
    connections_.clear();
}

void CHttpFileServer::Wake() { wake_->Signal(); }

// Returns a copy taken under the lock, so the caller can walk it while Serve goes on appending.
std::vector<SPeerLogEntry> CHttpFileServer::Log() const {
    std::lock_guard<std::mutex> hold(logLock_);
    return log_;
}

void CHttpFileServer::Append(const SPeerLogEntry& entry) {
    // The lock covers the file as well as the vector, so both hold the entries in the same order.
    std::lock_guard<std::mutex> hold(logLock_);
    log_.push_back(entry);
    if (logFile_ == nullptr) return;
    if (entry.request) {
        // The request may itself contain line ends, so a reader relies on this length to find its
        // end. The line end written after the bytes is not counted.
        std::fprintf(logFile_, "request %d %d %zu\n", entry.connection, entry.status, entry.bytes.size());
        std::fwrite(entry.bytes.data(), 1, entry.bytes.size(), logFile_);
        std::fputc('\n', logFile_);
    } else {
        std::fprintf(logFile_, "event %d %s\n", entry.connection, entry.text.c_str());
    }
    // Flushed per entry, so another process reading the file sees it while the server still runs.
    std::fflush(logFile_);
}

void CHttpFileServer::AddRequest(int connection, int status, std::string bytes) {
    SPeerLogEntry e;
    e.request = true;
    e.connection = connection;
    e.status = status;
    e.bytes = std::move(bytes);
    Append(e);
}

void CHttpFileServer::AddEvent(int connection, const std::string& text) {
    SPeerLogEntry e;
    e.connection = connection;
    // One line: control characters of outside text never reach the log file.
    for (char ch : text) e.text.push_back(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f ? '?' : ch);
    Append(e);
}

void CHttpFileServer::Serve(int timeoutMs) {
    const Clock::time_point now = Clock::now();
    int timeout = timeoutMs;
    for (const SConnection& c : connections_) {
        if (!c.delayed && !c.draining) continue;
        // Rounded up, so the wait never ends just before the answer is due.
        const long long left = std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>((c.draining ? c.drainUntil : c.due) - now).count() + 1);
        // A negative timeout sets no bound, so the first deadline replaces it. With 500 asked and
        // an answer due in 120 ms, the wait becomes 121 or less.
        if (timeout < 0 || left < timeout) timeout = static_cast<int>(left);
    }

    std::vector<SSocketWait> waits = peerWaitList(*wake_, listeners_);
    SSocketWait w;
    // Room for the largest request the limits allow, plus one byte. A full buffer therefore always
    // parses as complete or malformed, never as incomplete, and a connection cannot get stuck with
    // reading switched off.
    const size_t roomForInput = options_.limits.maxHead + options_.limits.maxBody + 1;
    for (const SConnection& c : connections_) {
        w = SSocketWait();
        w.fd = c.socket.fd();
        w.wantRead = c.draining || (!c.peerDone && c.in.size() < roomForInput);
        w.wantWrite = !c.out.empty();
        waits.push_back(w);
    }
    socketWait(waits.data(), waits.size(), timeout);
    if (waits[0].readable) wake_->Clear();

    for (size_t i = 0; i < listeners_.size(); ++i)
        if (waits[1 + i].readable) Accept(listeners_[i]);

    // The waits were filled in list order and Accept only appends, so index and iterator stay in
    // step. The index must advance for erased connections too, or later ones would read a
    // neighbour's result.
    size_t index = 1 + listeners_.size();
    for (auto it = connections_.begin(); it != connections_.end();) {
        SConnection& c = *it;
        bool keep = true;
        // Connections accepted in this round are past the waits' end; they
        // are read all the same (a read that finds nothing costs nothing).
        const bool hasWait = index < waits.size();
        const SSocketWait& cw = hasWait ? waits[index] : SSocketWait();
        ++index;
        if (c.draining) {
            char sink[16384];
            size_t got = 0;
            SocketIo r = SocketIo::ok;
            while ((r = c.socket.Read(sink, sizeof(sink), got)) == SocketIo::ok) {
            }
            // Erased as soon as the client closes or the read fails, and at the deadline at the
            // latest if it merely stays silent.
            if (r == SocketIo::wouldBlock && Clock::now() < c.drainUntil)
                ++it;
            else
                it = connections_.erase(it);
            continue;
        }
        // A hangup also leads to a read, since it is the read result that sets peerDone.
        if (!c.peerDone && c.in.size() < roomForInput && (!hasWait || cw.readable || cw.hangup)) {
            char buffer[16384];
            for (;;) {
                const size_t room = std::min(sizeof(buffer), roomForInput - c.in.size());
                if (room == 0) break;
                size_t got = 0;
                const SocketIo r = c.socket.Read(buffer, room, got);
                if (r == SocketIo::ok) {
                    c.in.append(buffer, got);
                    continue;
                }
                if (r == SocketIo::closed || r == SocketIo::failed) {
                    // An orderly close keeps the connection for now, because whole requests
                    // already received, or a delayed answer, may still be owed. Only a failed read
                    // drops it at once.
                    c.peerDone = true;
                    if (r == SocketIo::failed) {
                        AddEvent(c.id, "read failed; connection closed");
                        keep = false;
                    }
                }
                break;
            }
        }
        // The close settings take effect together with the answer they belong to, so Flush never
        // applies them earlier.
        if (keep && c.delayed && Clock::now() >= c.due) {
            c.delayed = false;
            c.out += c.pending;
            c.pending.clear();
            c.closeAfterOut = c.pendingClose;
            c.closeAt = c.pendingCloseAt;
        }
        // Answer, write, and go on with the next request already received
        // as long as the answers leave at once (no wait for the next event).
        while (keep) {
            const size_t before = c.in.size();
            keep = HandleInput(c) && Flush(c);
            // Stops when output is blocked, no request was consumed, an answer is delayed or the
            // connection is to close. Without the size test an incomplete request would loop here
            // forever.
            if (!keep || !c.out.empty() || c.in.size() == before || c.delayed || c.closeAfterOut) break;
        }
        if (keep && c.peerDone && c.out.empty() && !c.delayed) {
            if (!c.in.empty())
                AddEvent(c.id, "connection closed in the middle of a request (" + std::to_string(c.in.size()) + " bytes)");
            keep = false;
        }
        if (keep && c.closeAfterOut && c.out.empty() && !c.delayed) {
            // Only the sending side is shut, which tells the client the answer is over while its
            // own late bytes can still be drained for up to a second.
            c.socket.ShutdownWrite();
            c.draining = true;
            c.drainUntil = Clock::now() + std::chrono::seconds(1);
        }
        if (keep)
            ++it;
        else
            it = connections_.erase(it);
    }
}

void CHttpFileServer::Accept(CTcpListener& listener) {
    // A bounded number per round, so a flood of connections cannot starve
    // the ones already open.
    for (int n = 0; n < 64; ++n) {
        CTcpConnection socket;
        if (!listener.Accept(socket)) return;
        connections_.emplace_back();
        // Stop resets neither this counter nor the log, so numbers stay distinct in one object's
        // log across restarts.
        connections_.back().id = nextId_++;
        connections_.back().socket = std::move(socket);
    }
}

bool CHttpFileServer::HandleInput(SConnection& c) {
    // One answer at a time: the next request waits until the last one is on
    // its way, so a delay holds back what follows it on that connection.
    while (!c.delayed && !c.closeAfterOut && c.out.empty() && !c.in.empty()) {
        SHttpRequest request;
        std::string error;
        const HttpParse r = parseHttpRequest(c.in.data(), c.in.size(), request, error, options_.limits);
        // The bytes stay in `in` and are parsed again from their start once more have arrived.
        if (r == HttpParse::incomplete) return true;
        if (r == HttpParse::malformed) {
            // Where a malformed request ends is unknown, so all the buffered input is logged and
            // then thrown away.
            AddRequest(c.id, 400, c.in);
            AddEvent(c.id, "malformed request (" + error + "); connection closed");
            c.in.clear();
            c.out = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            c.closeAfterOut = true;   // nothing more is answered on it
            return true;
        }
        Answer(c, request);
        // Must follow Answer, which still copies the request's bytes out of `in` for the log. What
        // remains is the start of the next request.
        c.in.erase(0, request.size);
    }
    return true;
}

void CHttpFileServer::Answer(SConnection& c, const SHttpRequest& request) {
    int status = 200;
    std::string body;
    std::string path;
    std::string error;
    bool pathOk = httpTargetPath(request.target, path, error);
    const std::string decodedPath = pathOk ? "/" + path : std::string();

    // The faults of this path ("*" for any).
    std::vector<SHttpFault> faults;
    // A refused path gets no faults at all, not even those for "*".
    if (pathOk)
        for (const SHttpFault& f : options_.faults)
            if (f.path == "*" || f.path == decodedPath) faults.push_back(f);
    // The first match in the order given wins, so an earlier "*" fault hides a later one of the
    // same kind for a specific path.
    auto fault = [&](HttpFault kind) -> const SHttpFault* {
        for (const SHttpFault& f : faults)
            if (f.kind == kind) return &f;
        return nullptr;
    };

    if (request.method != "GET" && request.method != "POST") {
        status = 405;
        body = "method not allowed\n";
    } else if (!pathOk) {
        status = 403;
        body = "forbidden\n";
        AddEvent(c.id, "refused path " + request.target + " (" + error + ")");
    } else if (const SHttpFault* f = fault(HttpFault::status)) {
        status = static_cast<int>(f->value);
        body = std::to_string(status) + " " + reason(status) + "\n";
    } else if (request.method == "POST") {
        std::string time;
        if (decodedPath != "/ping") {
            status = 405;
            body = "method not allowed\n";
        } else if (!httpFormField(request.body, "time", time) || !isDecimal64(time)) {
            status = 400;
            body = "no time field\n";
        } else {
            body = time + "\n";
        }
    } else {
        bool tooLarge = false;
        if (!readServedFile(options_.folder, path, body, tooLarge)) {
            status = tooLarge ? 500 : 404;
            body = tooLarge ? "file too large\n" : "not found\n";
        }
    }
    // Logged before anything is sent, so a delayed or cut answer still leaves its request in the
    // log.
    AddRequest(c.id, status, c.in.substr(0, request.size));

    const bool chunked = fault(HttpFault::chunked) != nullptr || fault(HttpFault::chunkedNoEnd) != nullptr;
    const bool noEnd = fault(HttpFault::chunkedNoEnd) != nullptr;
    const SHttpFault* longer = fault(HttpFault::bodyLonger);
    const SHttpFault* shorter = fault(HttpFault::bodyShorter);
    bool close = !request.keepAlive;

    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    head += "Content-Type: " + std::string(decodedPath == "/ping" ? "text/plain" : "application/octet-stream") + "\r\n";
    std::string wire;
    if (chunked) {
        head += "Transfer-Encoding: chunked\r\n";
        // A 10000-byte body with a chunk size of 4096 goes out as 4096, 4096 and 1808 bytes. An
        // empty body adds no chunk here, which matters because a chunk of size 0 would mean the
        // end.
        for (size_t at = 0; at < body.size(); at += options_.chunkSize) {
            const size_t n = std::min(options_.chunkSize, body.size() - at);
            wire += peerHexSize(n) + "\r\n";
            wire.append(body, at, n);
            wire += "\r\n";
        }
        if (noEnd)
            close = true;
        else
            wire += "0\r\n\r\n";
    } else {
        size_t announced = body.size();
        wire = body;
        // These two apply only without chunking, and bodyLonger wins when both are set. For a
        // 100-byte body, bodyLonger 20 announces 100 and sends 120, while bodyShorter 20 announces
        // 120 and sends 100.
        if (longer != nullptr) {
            wire.append(static_cast<size_t>(longer->value), 'X');
            close = true;
        } else if (shorter != nullptr) {
            announced += static_cast<size_t>(shorter->value);
            close = true;
        }
        head += "Content-Length: " + std::to_string(announced) + "\r\n";
    }
    head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";

    size_t closeAt = SIZE_MAX;
    if (const SHttpFault* f = fault(HttpFault::closeAfter)) {
        // `sent` counts over the whole connection, so the limit is set relative to it: with 300
        // bytes already sent, a value of 10 gives 310.
        closeAt = c.sent + static_cast<size_t>(f->value);
        close = true;
    }
    const std::string answer = head + wire;
    if (const SHttpFault* f = fault(HttpFault::delay); f != nullptr && f->value > 0) {
        c.delayed = true;
        c.due = Clock::now() + std::chrono::milliseconds(f->value);
        c.pending = answer;
        c.pendingClose = close;
        c.pendingCloseAt = closeAt;
        return;
    }
    c.out += answer;
    c.closeAfterOut = close;
    c.closeAt = closeAt;
}

// Returning true with `out` not empty means the socket is full; Serve then asks for writability
// and calls again later.
bool CHttpFileServer::Flush(SConnection& c) {
    while (!c.out.empty()) {
        size_t n = c.out.size();
        if (c.closeAt != SIZE_MAX) {
            if (c.sent >= c.closeAt) {
                AddEvent(c.id, "closed after " + std::to_string(c.closeAt) + " bytes as asked");
                return false;
            }
            // With 250 bytes sent, a limit of 300 and 100 waiting, only 50 are offered. The next
            // turn finds the limit reached and drops the connection.
            n = std::min(n, c.closeAt - c.sent);
        }
        size_t moved = 0;
        const SocketIo r = c.socket.Write(c.out.data(), n, moved);
        if (r == SocketIo::wouldBlock) return true;
        if (r != SocketIo::ok) {
            AddEvent(c.id, "write failed; connection closed");
            return false;
        }
        c.out.erase(0, moved);
        c.sent += moved;
    }
    // Catches a limit that falls exactly on the answer's last byte, where the loop ends before its
    // own check. An answer shorter than the limit passes and closes the usual way.
    if (c.closeAt != SIZE_MAX && c.sent >= c.closeAt) {
        AddEvent(c.id, "closed after " + std::to_string(c.closeAt) + " bytes as asked");
        return false;
    }
    return true;
}

bool parsePeerLog(const std::string& text, std::vector<SPeerLogEntry>& out) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t eol = text.find('\n', at);
        if (eol == std::string::npos) return false;
        const std::string line = text.substr(at, eol - at);
        at = eol + 1;
        SPeerLogEntry e;
        if (line.compare(0, 8, "request ") == 0) {
            int connection = 0, status = 0;
            size_t length = 0;
            char tail = 0;
            // The extra %c must not match: a result of 4 means something follows the length, and
            // the line is refused.
            if (std::sscanf(line.c_str() + 8, "%d %d %zu%c", &connection, &status, &length, &tail) != 3) return false;
            // Compared by subtraction so that a huge length cannot wrap around. One more byte must
            // follow the request, and it must be the line end that Append adds.
            if (length > text.size() - at || text.size() - at - length < 1 || text[at + length] != '\n') return false;
            e.request = true;
            e.connection = connection;
            e.status = status;
            e.bytes = text.substr(at, length);
            at += length + 1;
        } else if (line.compare(0, 6, "event ") == 0) {
            char* end = nullptr;
            const long connection = std::strtol(line.c_str() + 6, &end, 10);
            if (end == line.c_str() + 6 || *end != ' ') return false;
            e.connection = static_cast<int>(connection);
            e.text = end + 1;
        } else {
            return false;
        }
        out.push_back(std::move(e));
    }
    return true;
}
