// The lockstep relay, as a program.
//
//   lockstepRelay --script <file> [--port <n>]... [--address 127.0.0.1|::1]
//                 [--log <file>]
//
// Serves the game-server protocol on every port given (port 0, the default,
// lets the system choose) and prints one line "listening <port>" per port
// on standard output once all of them listen. The script (relayCore.h)
// names the tickets, the host, the load packet's lines and the scripted
// drops, concedes and faults. Runs until SIGTERM or SIGINT, then prints its
// report on standard output, one line per fact, and exits 0. Exit code 2:
// bad arguments or an unreadable script; 1: a port could not be bound.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/httpFileServer/peerStart.h"
#include "tools/lockstepRelay/lockstepRelay.h"

namespace {

int usage(const std::string& why) {
    std::fprintf(stderr, "lockstepRelay: %s\n", why.c_str());
    std::fprintf(stderr, "usage: lockstepRelay --script <file> [--port <n>]... [--address <a>] [--log <file>]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    SLockstepRelayOptions options;
    options.ports.clear();
    std::string scriptPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--script" && value) {
            scriptPath = argv[++i];
        } else if (a == "--address" && value) {
            options.address = argv[++i];
        } else if (a == "--port" && value) {
            char* end = nullptr;
            const long port = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != 0 || port < 0 || port > 65535)
                return usage("a port is a number from 0 to 65535");
            options.ports.push_back(static_cast<uint16_t>(port));
        } else if (a == "--log" && value) {
            options.logFile = argv[++i];
        } else {
            return usage("unknown or incomplete option " + a);
        }
    }
    if (scriptPath.empty()) return usage("no script");
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) return usage("cannot read the script " + scriptPath);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t slash = scriptPath.rfind('/');
    SRelayScript script;
    std::string error;
    if (!parseRelayScript(text, slash == std::string::npos ? "." : scriptPath.substr(0, slash), script, error))
        return usage(scriptPath + ": " + error);
    if (options.ports.empty()) options.ports.push_back(0);

    CLockstepRelay relay;
    if (!relay.Start(script, options, &error)) {
        std::fprintf(stderr, "lockstepRelay: %s\n", error.c_str());
        return 1;
    }
    const int code = peerServeUntilStopped(relay);
    for (const std::string& line : relay.Report().Lines()) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return code;
}
