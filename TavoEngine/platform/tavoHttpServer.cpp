/*
 * Wraps civetweb behind a small C-style interface. `httpServerStart` checks the ports, allocates a
 * `CHttpServer` and gives it to civetweb as user data; `beginRequest` gets it back on a worker
 * thread and calls the handler, which answers through `httpServerWrite` on the same connection.
 * The worker threads read that object, so it must outlive them, and `httpServerStop` joins them
 * before freeing it.
 */
#include "TavoEngine/platform/tavoHttpServer.h"

#include <arpa/inet.h>
#include <civetweb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

struct CHttpServer {
    mg_context*       context = nullptr;
    HttpServerHandler handler = nullptr;
    void*             user    = nullptr;
};

namespace {

// Every comma-separated entry names a loopback address and a port.
bool onlyLoopback(const char* ports) {
    if (ports == nullptr || *ports == '\0') return false;
    std::string list(ports);
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const bool ipv4 = entry.rfind("127.0.0.1:", 0) == 0;
        const bool ipv6 = entry.rfind("[::1]:", 0) == 0;
        if (!ipv4 && !ipv6) return false;
        // 10 and 6 are the lengths of the two prefixes, so "[::1]:8080" leaves "8080".
        const std::string port = entry.substr(ipv4 ? 10 : 6);
        // Digits alone are let through, which also refuses the letters civetweb accepts after a
        // port, such as 's' for TLS.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

int beginRequest(mg_connection* connection) {
    const mg_request_info* info = mg_get_request_info(connection);
    const CHttpServer* server = info != nullptr ? static_cast<const CHttpServer*>(info->user_data) : nullptr;
    // To civetweb, 0 means that it should answer the request itself, and 1 that the request has
    // been dealt with.
    if (server == nullptr || server->handler == nullptr) return 0;
    // The three strings point into civetweb's own request data, so a handler that needs them after
    // it returns must copy them. Null fields become "", so handlers need no null checks.
    SHttpServerRequest request;
    request.method = info->request_method != nullptr ? info->request_method : "";
    request.path   = info->local_uri != nullptr ? info->local_uri : "";
    request.query  = info->query_string != nullptr ? info->query_string : "";
    return server->handler(reinterpret_cast<CHttpServerConnection*>(connection), request, server->user) ? 1 : 0;
}

// civetweb's own messages would go to stderr; the server is quiet.
int quietLog(const mg_connection*, const char*) { return 1; }

}  // namespace

CHttpServer* httpServerStart(const char* listeningPorts, int threads, HttpServerHandler handler, void* user) {
    if (!onlyLoopback(listeningPorts) || threads < 1 || handler == nullptr) return nullptr;
    static std::once_flag initialised;
    std::call_once(initialised, [] { mg_init_library(0); });

    const std::string threadText = std::to_string(threads);
    // Names and values alternate, and the null ends the list.
    const char* options[] = {"listening_ports", listeningPorts, "num_threads", threadText.c_str(), nullptr};
    mg_callbacks callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    callbacks.begin_request = beginRequest;
    callbacks.log_message   = quietLog;

    CHttpServer* server = new CHttpServer;
    // Set before `mg_start`, because a worker may serve a request before that call returns.
    // `context` is filled in later, and `beginRequest` does not read it.
    server->handler = handler;
    server->user    = user;
    server->context = mg_start(&callbacks, server, options);
    if (server->context == nullptr) {
        delete server;
        return nullptr;
    }
    return server;
}

void httpServerStop(CHttpServer* server) {
    if (server == nullptr) return;
    mg_stop(server->context);   // joins the master and worker threads
    delete server;
}

int httpServerBoundPorts(const CHttpServer* server, uint16_t* ports, int maximum) {
    if (server == nullptr || ports == nullptr || maximum <= 0) return 0;
    mg_server_port found[8];
    // At most eight sockets are looked at, whatever `maximum` says.
    const int count = mg_get_server_ports(server->context, 8, found);
    if (count < 0) return -1;
    int stored = 0;
    for (int i = 0; i < count && stored < maximum; ++i) {
        // civetweb reads the bound address back from the socket, so a port
        // asked as 0 comes back as the one the system chose; a 0 here means
        // the address could not be told.
        if (found[i].port <= 0 || found[i].port > 0xFFFF) return -1;
        ports[stored++] = static_cast<uint16_t>(found[i].port);
    }
    return stored;
}

bool httpServerWrite(CHttpServerConnection* connection, const void* bytes, size_t length) {
    if (connection == nullptr) return false;
    if (length == 0) return true;
    // A partial write counts as failure too. Length 0 is answered above because a 0 from
    // `mg_write` stands for a closed connection.
    return mg_write(reinterpret_cast<mg_connection*>(connection), bytes, length) == static_cast<int>(length);
}

uint16_t loopbackFreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; `getsockname` then reads the choice back.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // Closing frees the port for the caller to bind; nothing reserves it from here on.
    close(fd);
    return port;
}
