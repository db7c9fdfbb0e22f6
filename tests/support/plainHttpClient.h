#pragma once
// A plain HTTP test client for the loopback peers: sends bytes as given and
// keeps every byte of the answer, then reads answers out of them. It is the
// tests' own code, apart from both the client's HTTP reader and the peers'
// request reader, so a fault on one side is not mirrored on the other.
// Header only.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "TavoEngine/platform/tavoLoopbackSocket.h"

namespace plain_http {

struct SExchange {
    bool        connected = false;
    bool        closed    = false;   // the peer closed the connection
    std::string raw;                 // every byte received
};

// Connects to 127.0.0.1:<port>, sends the request bytes and reads until the
// peer closes or `timeoutMs` passes.
inline SExchange exchange(uint16_t port, const std::string& request, int timeoutMs = 10000) {
    SExchange result;
    CTcpConnection c;
    if (!tcpConnectLoopback("127.0.0.1", port, c, timeoutMs)) return result;
    result.connected = true;
    size_t sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        SSocketWait w;
        w.fd = c.fd();
        w.wantRead = true;
        w.wantWrite = sent < request.size();
        socketWait(&w, 1, 50);
        if (sent < request.size()) {
            size_t n = 0;
            const SocketIo r = c.Write(request.data() + sent, request.size() - sent, n);
            if (r == SocketIo::ok) sent += n;
            else if (r != SocketIo::wouldBlock) sent = request.size();   // the peer is gone; read what it said
        }
        char buffer[65536];
        for (;;) {
            size_t n = 0;
            const SocketIo r = c.Read(buffer, sizeof(buffer), n);
            if (r == SocketIo::ok) {
                result.raw.append(buffer, n);
                continue;
            }
            if (r == SocketIo::closed || r == SocketIo::failed) {
                result.closed = true;
                return result;
            }
            break;
        }
    }
    return result;
}

inline std::string get(const std::string& path, bool close = true) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + (close ? "Connection: close\r\n" : "") + "\r\n";
}

inline std::string post(const std::string& path, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

struct SResponse {
    int         status   = 0;
    std::string head;               // status line and headers, without the empty line
    std::string body;               // de-chunked when chunked
    bool        chunked  = false;
    long long   announced = -1;     // Content-Length; -1 when none
    bool        whole    = false;   // the body is as long as announced (chunked: the last chunk came)
    size_t      size     = 0;       // bytes of `raw` the answer took (whole answers)

    std::string Header(const std::string& name) const {
        const std::string key = "\r\n" + name + ": ";
        const size_t at = head.find(key);
        if (at == std::string::npos) return std::string();
        const size_t end = head.find("\r\n", at + key.size());
        return head.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
    }
};

// Reads the answer starting at `from`. False when there is not even a
// whole head; otherwise the body is what came (whole or not).
inline bool readResponse(const std::string& raw, SResponse& out, size_t from = 0) {
    out = SResponse();
    const size_t headEnd = raw.find("\r\n\r\n", from);
    if (headEnd == std::string::npos || raw.compare(from, 9, "HTTP/1.1 ") != 0) return false;
    out.head = raw.substr(from, headEnd - from);
    out.status = std::atoi(out.head.c_str() + 9);
    size_t at = headEnd + 4;
    out.chunked = out.Header("Transfer-Encoding") == "chunked";
    if (out.chunked) {
        for (;;) {
            const size_t eol = raw.find("\r\n", at);
            if (eol == std::string::npos) return true;
            const size_t n = std::stoul(raw.substr(at, eol - at), nullptr, 16);
            at = eol + 2;
            if (n == 0) {
                if (raw.compare(at, 2, "\r\n") == 0) {
                    out.whole = true;
                    out.size = at + 2 - from;
                }
                return true;
            }
            if (raw.size() - at < n + 2) {
                out.body.append(raw, at, std::string::npos);
                return true;
            }
            out.body.append(raw, at, n);
            at += n + 2;
        }
    }
    const std::string length = out.Header("Content-Length");
    if (!length.empty()) out.announced = std::stoll(length);
    const size_t available = raw.size() - at;
    const size_t take = out.announced < 0 ? available : std::min(available, static_cast<size_t>(out.announced));
    out.body = raw.substr(at, take);
    out.whole = out.announced >= 0 && take == static_cast<size_t>(out.announced);
    if (out.whole) out.size = at + take - from;
    return true;
}

}  // namespace plain_http
