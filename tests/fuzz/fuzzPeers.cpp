// The loopback peers' readers of what clients send them: the HTTP file
// server's request reader and the lockstep relay's packet handling.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/fuzzReaders.h"
#include "tools/httpFileServer/httpRequest.h"
#include "tools/lockstepRelay/relayCore.h"

namespace {

// A path the file server would open: relative, no empty, "." or ".."
// segment, no control character or backslash.
bool staysInside(const std::string& path) {
    if (path.empty() || path[0] == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        start = end + 1;
    }
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\') return false;
    return true;
}

}  // namespace

// The bytes as one connection's input: every request in them read in turn,
// as the server does, with its limits kept and its paths inside the folder.
bool fuzzHttpRequest(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    SHttpLimits limits;
    limits.maxHead = 2048;   // small limits, so the fuzzer reaches them
    limits.maxHeaders = 16;
    limits.maxBody = 4096;
    size_t at = 0;
    for (int n = 0; n < 64 && at < size; ++n) {
        SHttpRequest request;
        std::string error;
        const HttpParse r = parseHttpRequest(bytes + at, size - at, request, error, limits);
        if (r == HttpParse::malformed) return !error.empty();
        if (r == HttpParse::incomplete) return true;
        if (request.size == 0 || request.size > size - at || request.body.size() > limits.maxBody ||
            request.headers.size() > limits.maxHeaders || request.method.empty() || request.target.empty())
            return false;
        std::string path;
        if (httpTargetPath(request.target, path, error) && !staysInside(path)) return false;
        std::string value;
        if (httpFormField(request.body, "time", value) && value.size() > request.body.size()) return false;
        at += request.size;
    }
    return true;
}

// --- the lockstep relay -------------------------------------------------------

namespace {

// The room's one setting in the script below.
const char kRoomSetting[] = "sym set max_players 2";

// A line a client's packets may make the relay send: its own chat and lobby
// lines (the room's setting among them), each on one line of printable
// text.
bool relayLineOk(const std::string& line) {
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return line.rfind("gmsg ", 0) == 0 || line.rfind("sym set P_Name", 0) == 0 || line.rfind("varn ", 0) == 0 ||
           line == kRoomSetting;
}

// What the relay wrote to one connection: whole frames of packets a game
// server sends, each of its length.
bool relayOutputOk(const std::string& out) {
    std::vector<std::string> packets;
    if (relayCutFrames(out, packets) != out.size()) return false;
    for (const std::string& p : packets) {
        const size_t n = p.size();
        if (n == 0) return false;
        const uint8_t type = static_cast<uint8_t>(p[0]);
        switch (type) {
        case kRelayPing:       if (n != 10) return false; break;
        case kRelayTimeProbe:  if (n != 5) return false; break;
        case kRelaySync:       if (n != 15) return false; break;
        case kRelayAck:        if (n != 13) return false; break;
        case kRelayPlayerSlot: if (n != 3 || static_cast<uint8_t>(p[1]) >= kRelayMaxSlots) return false; break;
        case kRelayCommand:
            if (n < 3 || relayCommandSize(static_cast<uint8_t>(p[2])) + 2 != n) return false;
            break;
        case kRelayDropMarker:
        case kRelayConcedeMarker:
            if (n != 6 || static_cast<uint8_t>(p[1]) >= kRelayMaxSlots) return false;
            break;
        case kRelayServerLine: {
            size_t from = 1;
            for (;;) {
                const size_t eol = p.find('\n', from);
                if (!relayLineOk(p.substr(from, eol == std::string::npos ? std::string::npos : eol - from))) return false;
                if (eol == std::string::npos) break;
                from = eol + 1;
            }
            break;
        }
        case kRelayGameData:
        case kRelaySuspend:
        case kRelayServerText:
            break;
        default:
            return false;   // nothing a client sends is relayed but its commands
        }
    }
    return true;
}

}  // namespace

// The bytes as what four connections send the relay, in records:
// [control][length][frame bytes]. The control byte's low two bits pick the
// connection (the first three have joined as two players and a spectator);
// 0x80 moves the clock on 300 ms and runs the relay's timers; 0x40 loses
// that connection's socket and opens a fresh one in its place, which must
// send the upgrade line and a join or rejoin first. Every connection's
// output must be whole frames of server packets of their lengths, and its
// lines printable, one command each. At the end, with every timer run out
// (handshakes, silent players, grace times), no connection is left that
// holds no seat: at most one for each ticket.
bool fuzzRelayPacket(const uint8_t* data, size_t size) {
    SRelayScript script;
    script.tickets.push_back({101, 0, "Ann", false, -1});
    script.tickets.push_back({102, 1, "Bob", false, -1});
    script.tickets.push_back({103, 0, "Eve", true, -1});
    script.symbolLines = {kRoomSetting};
    script.loadLine = "loadmap maps/arena.lvl";
    script.pingMs = 1000;
    script.graceMs = 900;
    script.settleMs = 300;
    script.handshakeMs = 1200;
    script.silentMs = 1800;
    script.events.push_back(relayEvent(RelayEvent::dropSocket, 1, 6));
    script.events.push_back(relayEvent(RelayEvent::concede, 0, 9));
    int64_t now = 0;
    CRelayCore relay(script, [&now] { return now; });
    const std::string upgrade(kRelayUpgradeText, kRelayUpgradeLength);
    auto joinFrame = [](uint64_t ticket) {
        std::string p(kRelayJoinLength, '\0');
        p[0] = static_cast<char>(kRelayJoin);
        p[1] = static_cast<char>(ticket);
        p[9] = static_cast<char>(kRelayProtocolVersion & 0xFF);
        p[10] = static_cast<char>((kRelayProtocolVersion >> 8) & 0xFF);
        p[11] = static_cast<char>((kRelayProtocolVersion >> 16) & 0xFF);
        return p;
    };
    int ids[4];
    for (int i = 0; i < 4; ++i) {
        ids[i] = relay.Open();
        relay.Receive(ids[i], reinterpret_cast<const uint8_t*>(upgrade.data()), upgrade.size());
        if (i < 3) {
            const std::string j = joinFrame(101 + static_cast<uint64_t>(i));
            relay.Receive(ids[i], reinterpret_cast<const uint8_t*>(j.data()), j.size());
        }
    }
    bool ok = true;
    auto drain = [&] {
        for (int id : relay.Connections()) {
            ok = ok && relayOutputOk(relay.TakeOutput(id));
            if (relay.WantsClose(id)) relay.Closed(id);
        }
    };
    drain();
    size_t at = 0;
    while (at + 2 <= size && ok) {
        const uint8_t control = data[at];
        const size_t n = std::min<size_t>(data[at + 1], size - at - 2);
        const int which = control & 3;
        if (control & 0x80) {
            now += 300;
            relay.Tick();
        }
        if (control & 0x40) {
            relay.Closed(ids[which]);
            ids[which] = relay.Open();
        }
        relay.Receive(ids[which], data + at + 2, n);
        at += 2 + n;
        drain();
    }
    now += 10000;
    relay.Tick();
    drain();
    relay.Report().Lines();
    return ok && relay.Connections().size() <= script.tickets.size();
}
