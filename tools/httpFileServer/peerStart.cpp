/*
 * Gives the loopback peers their shared steps at start and stop: a log that stays open, a run of
 * listeners, the head of each round's wait list, and a serving loop that a signal ends. The loop
 * knows its server as a void pointer with two plain functions, which lets a signal handler reach
 * it through file-level variables. Those variables hold one server at a time.
 */
#include "tools/httpFileServer/peerStart.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

bool peerOpenLog(const std::string& path, std::FILE*& file, std::string* error) {
    if (path.empty() || file != nullptr) return true;
    file = std::fopen(path.c_str(), "wb");
    if (file != nullptr) return true;
    if (error) *error = "cannot write the log " + path;
    return false;
}

bool peerParseLong(const std::string& text, long low, long high, long& out) {
    if (text.empty() || text.size() > 12) return false;
    char* end = nullptr;
    // The end test refuses trailing text such as "12x". `out` is written only on success, so a
    // caller's default survives a refusal.
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == nullptr || *end != 0 || value < low || value > high) return false;
    out = value;
    return true;
}

std::string peerHexSize(size_t n) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%zx", n);
    return buffer;
}

bool peerListen(const std::string& address, const std::vector<uint16_t>& ports,
                std::vector<CTcpListener>& listeners, std::vector<uint16_t>& bound, std::string* error) {
    for (uint16_t port : ports) {
        CTcpListener listener;
        std::string why;
        if (!listener.Listen(address.c_str(), port, &why)) {
            if (error) *error = why;
            return false;
        }
        // The listener is asked for its port, as `port` may be 0, and this must come before the
        // move below.
        bound.push_back(listener.Port());
        listeners.push_back(std::move(listener));
    }
    return true;
}

std::vector<SSocketWait> peerWaitList(const CSocketWake& wake, const std::vector<CTcpListener>& listeners) {
    std::vector<SSocketWait> waits;
    SSocketWait w;
    w.fd = wake.fd();
    w.wantRead = true;
    waits.push_back(w);
    for (const CTcpListener& l : listeners) {
        w = SSocketWait();
        w.fd = l.fd();
        w.wantRead = true;
        waits.push_back(w);
    }
    return waits;
}

namespace peer_detail {

bool faultPathIsValid(const std::string& path, std::string& error) {
    if (!path.empty() && (path == "*" || path[0] == '/')) return true;
    error = "a fault's path starts with '/' or is \"*\"";
    return false;
}
namespace {

void*                 g_server = nullptr;
void                  (*g_wake)(void*) = nullptr;
volatile sig_atomic_t g_stop = 0;

void onStop(int) {
    // The flag goes up before the wake, so a loop roused from its wait finds it set.
    g_stop = 1;
    if (g_server != nullptr) g_wake(g_server);
}

}  // namespace

void serveUntilStopped(void* server, void (*wake)(void*), void (*serve)(void*), const std::vector<uint16_t>& ports) {
    std::signal(SIGPIPE, SIG_IGN);
    // Set before `g_server`, because the handler tests only `g_server` before it calls `g_wake`.
    g_wake = wake;
    g_server = server;
    struct sigaction stop;
    std::memset(&stop, 0, sizeof(stop));
    stop.sa_handler = onStop;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);

    for (uint16_t port : ports) std::printf("listening %u\n", static_cast<unsigned>(port));
    // Flushed so that a program reading the ports through a pipe gets them before serving begins.
    std::fflush(stdout);

    while (g_stop == 0) serve(server);
    g_server = nullptr;
}

}  // namespace peer_detail
