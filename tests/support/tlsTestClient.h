#pragma once
// A TLS test client for the loopback TLS peers: connects, verifies the peer
// against a CA file and a host text (a name, or a dotted address), sends
// bytes as given and keeps every byte of the answer. It is the tests' own
// code, apart from the client's connection layer and HTTP reader, so a
// fault on one side is not mirrored on the other. Header only.

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "TavoEngine/platform/tavoLoopbackSocket.h"

namespace tls_client {

struct SExchange {
    bool        connected = false;   // the TCP connection was made
    bool        verified  = false;   // the handshake completed and the peer verified
    bool        closed    = false;   // the peer closed the connection
    std::string raw;                 // every byte received
    size_t      reads = 0;           // reads that gave bytes (one TLS record at most each)
};

// Reads until the peer closes, `enough` says the answer is there, or
// `timeoutMs` passes.
inline SExchange exchange(uint16_t port, const std::string& caFile, const std::string& host,
                          const std::string& request, int timeoutMs = 10000,
                          const std::function<bool(const std::string&)>& enough = {}) {
    SExchange result;
    CTcpConnection c;
    if (!tcpConnectLoopback("127.0.0.1", port, c, timeoutMs)) return result;
    result.connected = true;
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, c.fd());
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) {
        SSL_set1_host(ssl, host.c_str());
        SSL_set_tlsext_host_name(ssl, host.c_str());
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto wait = [&](int error) {
        SSocketWait w;
        w.fd = c.fd();
        w.wantRead = error == SSL_ERROR_WANT_READ;
        w.wantWrite = error == SSL_ERROR_WANT_WRITE;
        socketWait(&w, 1, 20);
    };
    bool up = false;
    while (std::chrono::steady_clock::now() < deadline) {
        const int r = SSL_connect(ssl);
        if (r == 1) {
            up = true;
            break;
        }
        const int e = SSL_get_error(ssl, r);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) break;
        wait(e);
    }
    ERR_clear_error();
    if (up && SSL_get_verify_result(ssl) == X509_V_OK) {
        result.verified = true;
        size_t sent = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (sent < request.size()) {
                const int w = SSL_write(ssl, request.data() + sent, static_cast<int>(request.size() - sent));
                if (w > 0) {
                    sent += static_cast<size_t>(w);
                    continue;
                }
                const int e = SSL_get_error(ssl, w);
                if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) break;
            }
            char buffer[16384];
            const int n = SSL_read(ssl, buffer, sizeof(buffer));
            if (n > 0) {
                result.raw.append(buffer, static_cast<size_t>(n));
                ++result.reads;
                if (enough && enough(result.raw)) break;
                continue;
            }
            const int e = SSL_get_error(ssl, n);
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
                wait(e);
                continue;
            }
            result.closed = true;
            break;
        }
    }
    ERR_clear_error();
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    return result;
}

}  // namespace tls_client
