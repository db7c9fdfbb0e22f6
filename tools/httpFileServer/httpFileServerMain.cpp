// The plain HTTP file server peer, as a program.
//
//   httpFileServer --folder <dir> [--port <n>]... [--address 127.0.0.1|::1]
//                  [--fault <path> <kind> <value>]... [--chunk-size <n>]
//                  [--log <file>]
//
// Serves the folder on every port given (port 0, the default, lets the
// system choose) and prints one line "listening <port>" per port on
// standard output once all of them listen. Runs until SIGTERM or SIGINT,
// then closes everything and exits 0. Exit code 2: bad arguments; 1: a
// port could not be bound. The faults and the log are described in
// httpFileServer.h; a fault that needs no value still takes one ("-").

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/httpFileServer/httpFileServer.h"
#include "tools/httpFileServer/peerStart.h"

namespace {


int usage(const char* why) {
    std::fprintf(stderr, "httpFileServer: %s\n", why);
    std::fprintf(stderr, "usage: httpFileServer --folder <dir> [--port <n>]... [--address <a>] "
                         "[--fault <path> <kind> <value>]... [--chunk-size <n>] [--log <file>]\n");
    return 2;
}

bool parsePort(const char* text, uint16_t& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || value < 0 || value > 65535) return false;
    out = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    SFileServerOptions options;
    options.ports.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](int count) { return i + count < argc; };
        if (a == "--folder" && value(1)) {
            options.folder = argv[++i];
        } else if (a == "--address" && value(1)) {
            options.address = argv[++i];
        } else if (a == "--port" && value(1)) {
            uint16_t port = 0;
            if (!parsePort(argv[++i], port)) return usage("a port is a number from 0 to 65535");
            options.ports.push_back(port);
        } else if (a == "--fault" && value(3)) {
            SHttpFault fault;
            std::string error;
            if (!parseHttpFault(argv[i + 1], argv[i + 2], argv[i + 3], fault, error)) return usage(error.c_str());
            options.faults.push_back(fault);
            i += 3;
        } else if (a == "--chunk-size" && value(1)) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != 0 || n < 1 || n > (1L << 24)) return usage("a chunk size is a number from 1 to 16777216");
            options.chunkSize = static_cast<size_t>(n);
        } else if (a == "--log" && value(1)) {
            options.logFile = argv[++i];
        } else {
            return usage(("unknown or incomplete option " + a).c_str());
        }
    }
    if (options.folder.empty()) return usage("no folder");
    if (options.ports.empty()) options.ports.push_back(0);

    CHttpFileServer server;
    std::string error;
    if (!server.Start(options, &error)) {
        std::fprintf(stderr, "httpFileServer: %s\n", error.c_str());
        return 1;
    }
    return peerServeUntilStopped(server);
}
