/*
 * Plays the game server's part without touching a socket: the caller opens connection ids, passes
 * whole frames to `Receive`, calls `Tick` for the timers and takes the output. A connection goes
 * from the upgrade line through a join or rejoin to a member, the seat of one ticket, which
 * outlives its connections. Each member has two records, `log` (sent to it) and `history`
 * (received from it), from which a rejoin is resent and repeats are recognised. Inputs drive the
 * acknowledgement, the sync comparison and most scripted events. Nothing here locks, so calls must
 * not overlap.
 */
#include "tools/lockstepRelay/relayCore.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoConsole.h"

const char kRelayUpgradeText[] = "GET /tcp HTTP/1.0\r\nContent-Length: 0\r\n\r\n";

namespace {

// The wire sizes of the player command records, types 0..53.
const uint8_t kCommandSizes[54] = {
    4, 20, 16, 4, 4, 4, 4, 4, 4, 4,      // 0-9
    20, 22, 20, 24, 20, 20, 6, 8, 4, 4,  // 10-19
    8, 8, 4, 8, 4, 4, 4, 8, 4, 8,        // 20-29
    4, 4, 16, 6, 6, 4, 4, 4, 4, 4,       // 30-39
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4,        // 40-49
    6, 32, 4, 4,                         // 50-53
};

// Little-endian: the bytes 01 02 00 00 give 513. Each byte is widened before its shift, so a high
// top byte does not run into a sign bit. Callers check the length first.
uint32_t getU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint64_t getU64(const uint8_t* p) { return static_cast<uint64_t>(getU32(p)) | static_cast<uint64_t>(getU32(p + 4)) << 32; }

void putU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putU64(std::string& s, uint64_t v) {
    putU32(s, static_cast<uint32_t>(v));
    putU32(s, static_cast<uint32_t>(v >> 32));
}

std::string packetOf(uint8_t type) { return std::string(1, static_cast<char>(type)); }

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

uint8_t typeOf(const std::string& packet) { return packet.empty() ? 0 : static_cast<uint8_t>(packet[0]); }

// The sequence an acknowledgement or input packet carries (-1 for others).
int64_t ackSequence(const std::string& p) {
    // The sequence stands behind the type byte and one 32-bit word. The wider signed result keeps
    // -1 apart from every 32-bit sequence.
    return typeOf(p) == kRelayAck && p.size() == 13 ? static_cast<int64_t>(getU32(bytesOf(p) + 5)) : -1;
}

int64_t inputSequence(const std::string& p) {
    return typeOf(p) == kRelayInput && p.size() == 13 ? static_cast<int64_t>(getU32(bytesOf(p) + 5)) : -1;
}

// A text up to its first zero, with every control character removed.
std::string cleanText(const uint8_t* p, size_t n) {
    // Bytes from 0x80 up are kept, so UTF-8 names and chat pass through whole.
    std::string out;
    for (size_t i = 0; i < n && p[i] != 0; ++i)
        if (p[i] >= 0x20 && p[i] != 0x7F) out.push_back(static_cast<char>(p[i]));
    return out;
}

std::string cleanText(const std::string& s) { return cleanText(bytesOf(s), s.size()); }

std::string token(const std::string& text) {
    std::string out;
    consoleAppendToken(out, text.data(), text.size());
    return out;
}

// The layout is 13 bytes: type, a zero word, the sequence at 5 and the frame at 9. `ackSequence`
// and `ResendTo` read these offsets back out of the log, so all three must change together.
std::string ackPacket(uint32_t sequence, uint32_t serverFrame) {
    std::string p = packetOf(kRelayAck);
    putU32(p, 0);
    putU32(p, sequence);
    putU32(p, serverFrame);
    return p;
}

// Fifteen bytes in all: type, count, three zero words and the flag that marks a packet as carrying
// a count only.
std::string syncPacket(uint8_t count, bool countOnly) {
    std::string p = packetOf(kRelaySync);
    p.push_back(static_cast<char>(count));
    putU32(p, 0);
    putU32(p, 0);
    putU32(p, 0);
    p.push_back(countOnly ? 1 : 0);
    return p;
}

std::string markerPacket(uint8_t type, int slot, int64_t tick) {
    std::string p = packetOf(type);
    p.push_back(static_cast<char>(slot));
    putU32(p, static_cast<uint32_t>(tick));
    return p;
}

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// --- the script -------------------------------------------------------------

// Blank-separated tokens; a double-quoted group is one token.
std::vector<std::string> scriptTokens(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string t;
        // A quote groups only where a token begins: `a"b c"` gives `a"b` and `c"`. An unclosed
        // quote takes the rest of the line, and "" gives an empty token, so later code must accept
        // empty ones.
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            t = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') t.push_back(line[i++]);
        }
        out.push_back(t);
    }
    return out;
}

// The text behind the first `count` tokens of a line, blanks trimmed.
std::string restAfter(const std::string& line, int count) {
    size_t i = 0;
    for (int n = 0; n < count; ++n) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Unlike the tokens, this rest keeps its quotes and inner blanks as written, which the console
    // lines in a script need.
    return line.substr(i);
}

bool number(const std::string& text, long long low, long long high, long long& out) {
    // Twenty characters hold the longest 64-bit number. The character test keeps out the blanks
    // and '+' that the library call would accept; a stray minus, as in "1-2", stops the conversion
    // early and fails at the end test.
    if (text.empty() || text.size() > 20) return false;
    for (char c : text)
        if ((c < '0' || c > '9') && c != '-') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long u = text[0] == '-' ? 0 : std::strtoull(text.c_str(), &end, 10);
    long long v = 0;
    if (text[0] == '-') {
        v = std::strtoll(text.c_str(), &end, 10);
    } else {
        // Refused before the cast, which could otherwise turn a very large number into a negative
        // one that passes a low bound.
        if (u > static_cast<unsigned long long>(LLONG_MAX)) return false;
        v = static_cast<long long>(u);
    }
    if (errno != 0 || end == nullptr || *end != 0 || v < low || v > high) return false;
    out = v;
    return true;
}

// Takes the full unsigned 64-bit range, which `number` does not. `out` may be written even when
// the text overflows, so callers must go by the result.
bool ticketNumber(const std::string& text, uint64_t& out) {
    if (text.empty() || text.size() > 20) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtoull(text.c_str(), &end, 10);
    return errno == 0 && end != nullptr && *end == 0;
}

// One part of a room text: the characters that can neither split it nor
// end its token.
std::string customPart(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        // A dot is among the characters dropped, because the parts are joined with dots: "a.b c"
        // becomes "abc". A text with no allowed character gives an empty part, which still keeps
        // its place between the dots.
        if (ok && out.size() < kRelayCustomPart) out.push_back(c);
    }
    return out;
}

}  // namespace

// Builds the two room texts from the setup's top-level keys; one known key is enough. With the
// colour "red", the flairs "a" and "b" and no pets, `ext` is "red.a.b." and `pets` is "..". When
// the result is false neither output has been touched.
bool relayCustomTexts(const std::string& setup, std::string& ext, std::string& pets) {
    constexpr int kPairs = 32;
    if (!jsonTablesReady()) jsonInitTables();
    size_t first = setup.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || setup[first] != '{') return false;
    const char* base = setup.data() + first;
    JsonToken top[2 * kPairs];
    const int count = jsonTokenize(base, setup.size() - first, top, 2 * kPairs);
    if (count <= 0) return false;
    std::string color, flairs[3], petNames[3];
    bool found = false;
    // The first three scalar elements of an array token.
    auto three = [base](const JsonToken& array, std::string (&out)[3]) {
        // Element positions count from the array's own start, so their text is read from the same
        // shifted base. An element that is itself an object or array leaves its place empty and
        // does not move the others.
        JsonToken elements[3];
        const int n = jsonTokenize(base + array.start, static_cast<size_t>(array.length), elements, 3);
        for (int i = 0; i < n; ++i)
            if (elements[i].type == kJsonString || elements[i].type == kJsonPrimitive)
                out[i] = customPart(jsonTokenText(base + array.start, elements[i]));
    };
    // Tokens are taken in pairs, key then value; a last key without a value is passed over.
    for (int i = 0; i + 1 < count; i += 2) {
        const JsonToken& key = top[i];
        const JsonToken& value = top[i + 1];
        if (key.type != kJsonString) continue;
        if (jsonKeyIs(base, key, "Color", true) && value.type != kJsonObject && value.type != kJsonArray) {
            color = customPart(jsonTokenText(base, value));
            found = true;
        } else if (jsonKeyIs(base, key, "Flair", true) && value.type == kJsonArray) {
            three(value, flairs);
            found = true;
        } else if (jsonKeyIs(base, key, "Pets", true) && value.type == kJsonArray) {
            three(value, petNames);
            found = true;
        }
    }
    if (!found) return false;
    ext = color + "." + flairs[0] + "." + flairs[1] + "." + flairs[2];
    pets = petNames[0] + "." + petNames[1] + "." + petNames[2];
    return true;
}

// Zero stands for an unknown type, and `MemberPacket` refuses such a command as malformed.
size_t relayCommandSize(uint8_t type) { return type < sizeof(kCommandSizes) ? kCommandSizes[type] : 0; }

// A packet of 300 bytes gets the prefix 2C 01. The length has 16 bits, so a packet must not exceed
// 65535 bytes.
std::string relayFrame(const std::string& packet) {
    std::string out;
    out.push_back(static_cast<char>(packet.size() & 0xFF));
    out.push_back(static_cast<char>((packet.size() >> 8) & 0xFF));
    return out + packet;
}

// Returns how many bytes the whole frames took; the caller removes those and keeps the rest. From
// 02 00 41 42 05 00 43 it cuts "AB" and returns 4, since the second frame still lacks four bytes.
// A length of zero gives an empty frame.
size_t relayCutFrames(const std::string& bytes, std::vector<std::string>& frames) {
    size_t at = 0;
    while (bytes.size() - at >= 2) {
        const size_t n = static_cast<uint8_t>(bytes[at]) | static_cast<size_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
        if (bytes.size() - at - 2 < n) break;
        frames.push_back(bytes.substr(at + 2, n));
        at += 2 + n;
    }
    return at;
}

bool parseRelayScript(const std::string& text, const std::string& folder, SRelayScript& out, std::string& error) {
    // Starts from defaults, so nothing of an earlier script remains. After a failure `out` holds
    // the lines read up to then and should not be used.
    out = SRelayScript();
    size_t at = 0;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (at < text.size()) {
        size_t eol = text.find('\n', at);
        // A last line without a newline counts too: `at` then moves one past the end and the loop
        // stops.
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(at, eol - at);
        at = eol + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> t = scriptTokens(line);
        if (t.empty() || t[0][0] == '#') continue;
        const std::string& word = t[0];
        long long v = 0;
        // "[match <n>]" at the end of an event line.
        auto eventTail = [&](size_t from, SRelayEvent& e) {
            // `from` is the first token behind the event's own ones. Nothing there leaves
            // `e.match` as it was; anything but a whole "match <n>" is an error.
            if (t.size() == from) return true;
            if (t.size() == from + 2 && t[from] == "match" && number(t[from + 1], 1, 1 << 30, v)) {
                e.match = static_cast<int>(v);
                return true;
            }
            return false;
        };
        auto slotOf = [&](const std::string& s, bool any, int& slot) {
            // The star gives -1, which the event code reads as every member. Callers allow it only
            // for events that can be aimed at all.
            if (any && s == "*") {
                slot = -1;
                return true;
            }
            if (!number(s, 0, kRelayMaxSlots - 1, v)) return false;
            slot = static_cast<int>(v);
            return true;
        };
        if (word == "ticket") {
            SRelayTicket ticket;
            if (t.size() < 4 || !ticketNumber(t[1], ticket.ticket)) return fail("ticket <number> <slot> <name>");
            if (!number(t[2], 0, kRelayMaxSlots - 1, v)) return fail("a slot is 0-7");
            ticket.slot = static_cast<int>(v);
            ticket.name = t[3];
            if (ticket.name.empty()) return fail("a ticket needs a name");
            for (size_t i = 4; i < t.size(); ++i) {
                if (t[i] == "spectator") {
                    ticket.spectator = true;
                } else if (t[i] == "team" && i + 1 < t.size() && number(t[i + 1], 0, 255, v)) {
                    ticket.team = static_cast<int>(v);
                    ++i;
                } else {
                    return fail("unknown ticket option " + t[i]);
                }
            }
            for (const SRelayTicket& other : out.tickets) {
                if (other.ticket == ticket.ticket) return fail("a ticket is named twice");
                // Events, markers and sync values name a player by slot alone, so two players may
                // not share one. A spectator may carry a player's slot number, because lookups by
                // slot pass over spectators.
                if (!other.spectator && !ticket.spectator && other.slot == ticket.slot)
                    return fail("two players share slot " + std::to_string(ticket.slot));
            }
            out.tickets.push_back(ticket);
        } else if (word == "host" && t.size() == 2 && number(t[1], 0, kRelayMaxSlots - 1, v)) {
            out.hostSlot = static_cast<int>(v);
        } else if (word == "symbols" && t.size() >= 2) {
            out.symbolLines.push_back(cleanText(restAfter(line, 1)));
        } else if (word == "load" && t.size() >= 2) {
            out.loadLine = cleanText(restAfter(line, 1));
        } else if (word == "autostart" && t.size() == 2 && (t[1] == "on" || t[1] == "off")) {
            out.autoStart = t[1] == "on";
        } else if (word == "gamedata" && t.size() == 2) {
            // A relative path counts from the script's own folder, not from where the program was
            // started.
            const std::string path = t[1][0] == '/' || folder.empty() ? t[1] : folder + "/" + t[1];
            std::ifstream in(path, std::ios::binary);
            if (!in) return fail("cannot read the game data " + path);
            out.gameData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // With its type byte, 0xFFFE bytes make 0xFFFF, the longest packet the frame length
            // can express.
            if (out.gameData.size() > 0xFFFE) return fail("the game data is longer than a packet holds");
            out.hasGameData = true;
        } else if ((word == "grace" || word == "ping" || word == "settle" || word == "ackdelay" ||
                    word == "handshake" || word == "silent") &&
                   t.size() == 2 && number(t[1], 0, 3600000, v)) {
            // All six settings share one range, up to an hour. Zero turns off pings, the
            // acknowledgement delay, the handshake limit and the silence limit; for grace and
            // settle it means that the next `Tick` decides at once.
            int& field = word == "grace" ? out.graceMs : word == "ping" ? out.pingMs
                       : word == "settle" ? out.settleMs : word == "ackdelay" ? out.ackDelayMs
                       : word == "handshake" ? out.handshakeMs : out.silentMs;
            field = static_cast<int>(v);
        } else if ((word == "drop" || word == "concede") && t.size() >= 3) {
            SRelayEvent e;
            e.kind = word == "drop" ? RelayEvent::dropSlot : RelayEvent::concede;
            if (!slotOf(t[1], false, e.slot) || !number(t[2], 0, UINT32_MAX, v) || !eventTail(3, e))
                return fail(word + " <slot> <sequence> [match <n>]");
            e.at = static_cast<uint32_t>(v);
            out.events.push_back(e);
        } else if (word == "fault" && t.size() >= 3) {
            SRelayEvent e;
            const std::string& kind = t[1];
            if (kind == "refuseRejoin") {
                e.kind = RelayEvent::refuseRejoin;
                if (t.size() != 3 || !slotOf(t[2], false, e.slot)) return fail("fault refuseRejoin <slot>");
            } else if (kind == "line") {
                e.kind = RelayEvent::serverLine;
                if (t.size() < 5 || !slotOf(t[2], true, e.slot) || !number(t[3], 0, UINT32_MAX, v))
                    return fail("fault line <slot|*> <sequence> <text>");
                e.at = static_cast<uint32_t>(v);
                // Skips "fault", "line", the slot and the sequence; what follows is the text as
                // typed.
                e.text = cleanText(restAfter(line, 4));
            } else {
                const bool sync = kind == "countOnlySync";
                if (kind == "dropSocket") e.kind = RelayEvent::dropSocket;
                else if (kind == "dropSocketAfter") e.kind = RelayEvent::dropSocketAfter;
                else if (kind == "suspend") e.kind = RelayEvent::suspend;
                else if (sync) e.kind = RelayEvent::countOnlySync;
                else return fail("unknown fault " + kind);
                // Suspend and count-only sync send a packet, so they may go to everyone. The
                // socket faults need one slot to act on.
                const bool any = kind == "suspend" || sync;
                if (t.size() < 4 || !slotOf(t[2], any, e.slot) || !number(t[3], 0, UINT32_MAX, v))
                    return fail("fault " + kind + " <slot> <sequence>");
                e.at = static_cast<uint32_t>(v);
                size_t tail = 4;
                // The count moves the optional tail back by one: in "fault countOnlySync * 40 3
                // match 2" the tail starts at token 5.
                if (sync) {
                    if (t.size() < 5 || !number(t[4], 0, 255, v)) return fail("fault countOnlySync needs a count");
                    e.value = static_cast<int>(v);
                    tail = 5;
                }
                if (!eventTail(tail, e)) return fail("unexpected text after the fault");
            }
            out.events.push_back(e);
        } else {
            return fail("cannot read \"" + line + "\"");
        }
    }
    return true;
}

std::vector<std::string> SRelayReport::Lines() const {
    std::vector<std::string> lines;
    for (const SRelayMatchReport& m : matches) {
        const std::string head = "match " + std::to_string(m.match) + " ";
        for (const auto& c : m.compared)
            lines.push_back(head + "slot " + std::to_string(c.first) + " compared " + std::to_string(c.second));
        if (m.mismatch) {
            std::string line = head + "mismatch at " + std::to_string(m.mismatchSequence);
            for (const auto& v : m.mismatchValues)
                line += " slot " + std::to_string(v.first) + " " + std::to_string(v.second);
            lines.push_back(line);
        } else {
            lines.push_back(head + "no mismatch");
        }
        lines.push_back(head + "forwarded " + std::to_string(m.forwarded));
        for (const SRelayResult& r : m.results)
            lines.push_back(head + "result slot " + std::to_string(r.slot) + " frame " + std::to_string(r.frame) +
                            " team " + std::to_string(r.team));
        // Agreement is reported only if a result came in; without one there is nothing to agree
        // on.
        if (!m.results.empty()) lines.push_back(head + (m.resultsAgree ? "results agree" : "results differ"));
    }
    for (const SRelayRejoin& r : rejoins) {
        std::string line = "rejoin match " + std::to_string(r.match) + " slot " + std::to_string(r.slot) + " s " +
                           std::to_string(r.s) + " k " + std::to_string(r.k) + " types";
        for (uint8_t type : r.types) line += " " + std::to_string(type);
        if (r.resendDiffered) line += " (the resend differed from what was received)";
        lines.push_back(line);
    }
    for (const auto& u : unhandled)
        lines.push_back("unhandled type " + std::to_string(u.first) + " " + std::to_string(u.second));
    for (const auto& u : malformed)
        lines.push_back("malformed type " + std::to_string(u.first) + " " + std::to_string(u.second));
    if (wrongSlotCommands > 0) lines.push_back("commands naming another slot " + std::to_string(wrongSlotCommands));
    if (rejoinsUnlisted > 0) lines.push_back("rejoins not listed " + std::to_string(rejoinsUnlisted));
    return lines;
}

// --- the core -----------------------------------------------------------------

void CRelayCore::SRecord::Push(const std::string& packet) {
    packets.push_back(packet);
    bytes += packet.size();
    // `bytes` is kept as the sum of the stored sizes. Over either bound the oldest packets go, and
    // `cut` records that the beginning is lost, which stops `ResendTo` from offering a resend from
    // the start. A packet larger than the byte bound would itself be removed.
    while (packets.size() > kRelayMaxRecordPackets || bytes > kRelayMaxRecordBytes) {
        bytes -= packets.front().size();
        packets.pop_front();
        cut = true;
    }
}

void CRelayCore::SRecord::DropFront(size_t n) {
    for (size_t i = 0; i < n && !packets.empty(); ++i) {
        bytes -= packets.front().size();
        packets.pop_front();
    }
    // The front now lies where the client trimmed its own record too, so the record counts as
    // complete again, unlike after a cut in `Push`.
    cut = false;
}

void CRelayCore::SRecord::Clear() {
    packets.clear();
    bytes = 0;
    cut = false;
}

CRelayCore::CRelayCore(const SRelayScript& script, Clock clock) : script_(script), clock_(std::move(clock)) {
    if (!clock_) clock_ = steadyMs;
    // One member per ticket, in script order. `members_` does not change its size after this, so
    // indexes kept in connections and references to members stay valid.
    for (const SRelayTicket& t : script_.tickets) {
        SMember m;
        m.ticket = t;
        // Without a team in the script, even slots form team 0 and odd slots team 1.
        m.team = t.team >= 0 ? t.team : t.slot & 1;
        members_.push_back(m);
    }
    nextPing_ = clock_() + script_.pingMs;
}

CRelayCore::SConnection* CRelayCore::Find(int id) {
    auto it = connections_.find(id);
    return it == connections_.end() ? nullptr : &it->second;
}

const CRelayCore::SConnection* CRelayCore::Find(int id) const {
    auto it = connections_.find(id);
    return it == connections_.end() ? nullptr : &it->second;
}

int CRelayCore::MemberOfTicket(uint64_t ticket) const {
    for (size_t i = 0; i < members_.size(); ++i)
        if (members_[i].ticket.ticket == ticket) return static_cast<int>(i);
    return -1;
}

// Passes over spectators, whose slot number may equal a player's: a scripted drop or a sync value
// must land on the player.
CRelayCore::SMember* CRelayCore::MemberOfSlot(int slot) {
    for (SMember& m : members_)
        if (!m.ticket.spectator && m.ticket.slot == slot) return &m;
    return nullptr;
}

void CRelayCore::Log(const std::string& line) {
    log_.push_back(line);
    // Memory keeps only the newest lines, while the sink is given each line as it is logged.
    if (log_.size() > kRelayMaxLogLines) log_.pop_front();
    if (logSink_) logSink_(line);
}

int CRelayCore::Open() {
    SConnection c;
    c.id = nextId_++;
    c.openedAt = clock_();
    connections_[c.id] = c;
    // Beyond the bound the oldest connection that has not joined goes (the
    // map runs in the order of the ids, which is the order of opening).
    int waiting = 0;
    // The first match is the oldest, and the connection just opened is counted as well. The loop
    // only looks; the close comes after it and marks the entry, which stays until the caller
    // reports `Closed`.
    SConnection* oldest = nullptr;
    for (auto& entry : connections_) {
        SConnection& x = entry.second;
        if (x.close || (x.state != ConnState::upgrade && x.state != ConnState::join)) continue;
        ++waiting;
        if (oldest == nullptr) oldest = &x;
    }
    if (waiting > kRelayMaxHandshakes && oldest != nullptr)
        CloseConnection(*oldest, true, "more than " + std::to_string(kRelayMaxHandshakes) + " connections have not joined");
    return c.id;
}

std::vector<int> CRelayCore::Connections() const {
    std::vector<int> ids;
    for (const auto& c : connections_) ids.push_back(c.first);
    return ids;
}

std::string CRelayCore::TakeOutput(int connection) {
    SConnection* c = Find(connection);
    if (c == nullptr) return std::string();
    std::string out;
    // The swap hands the bytes over and leaves the buffer empty, so no output is taken twice.
    out.swap(c->out);
    return out;
}

void CRelayCore::OutputWaiting(int connection, size_t waiting) {
    SConnection* c = Find(connection);
    // The bound covers the bytes the caller still holds plus those queued here. `Send` passes 0,
    // which limits what can pile up here between two takes.
    if (c == nullptr || c->close || waiting + c->out.size() <= kRelayMaxPendingOutput) return;
    CloseConnection(*c, true, "it reads nothing: " + std::to_string(waiting + c->out.size()) + " bytes wait");
}

bool CRelayCore::WantsClose(int connection) const {
    const SConnection* c = Find(connection);
    return c != nullptr && c->close;
}

bool CRelayCore::CloseDiscards(int connection) const {
    const SConnection* c = Find(connection);
    return c != nullptr && c->discard;
}

// Marks the connection and detaches its member; the entry itself is removed in `Closed`, so loops
// over `connections_` may call this. The member is detached only while it still points at this
// connection, or a late close of an old one would unseat its successor. A member that is joined
// and not dropped starts its grace time here, so callers that end a membership must clear `joined`
// first.
void CRelayCore::CloseConnection(SConnection& c, bool discard, const std::string& why) {
    if (!c.close) Log("connection " + std::to_string(c.id) + " closed: " + why);
    c.close = true;
    c.discard = discard;
    if (discard) c.out.clear();
    if (c.member >= 0 && members_[c.member].connection == c.id) {
        SMember& m = members_[c.member];
        m.connection = -1;
        m.live = false;
        if (m.joined && !m.dropped) m.lostAt = clock_();
    }
}

void CRelayCore::Closed(int connection) {
    SConnection* c = Find(connection);
    if (c == nullptr) return;
    if (!c->close) CloseConnection(*c, true, "the socket closed");
    // The entry ends here; a pointer from `Find` for this id must not be used afterwards.
    connections_.erase(connection);
}

// --- sending ------------------------------------------------------------------

void CRelayCore::Send(int member, const std::string& packet, bool logged) {
    SMember& m = members_[member];
    // Logged before the test for a live connection: what is sent while a member is away reaches it
    // through the resend after its rejoin.
    if (logged) m.log.Push(packet);
    if (!m.live || m.connection < 0) return;
    SConnection* c = Find(m.connection);
    if (c == nullptr) return;
    c->out += relayFrame(packet);
    // This may mark the connection closed and empty its output, so a caller cannot take it as open
    // after a `Send`.
    OutputWaiting(c->id, 0);
}

void CRelayCore::SendAll(const std::string& packet, int except) {
    // `except` is an index into `members_`, not a slot. Members whose connection is lost are
    // included, so that `Send` records the packet for them.
    for (size_t i = 0; i < members_.size(); ++i)
        if (static_cast<int>(i) != except && members_[i].joined && !members_[i].dropped)
            Send(static_cast<int>(i), packet);
}

void CRelayCore::SendLobby() {
    const SMember* host = MemberOfSlot(script_.hostSlot);
    // Without a joined host the ping is given as -1.
    const int hostPing = host != nullptr && host->joined ? host->ping : -1;
    std::string text;
    std::vector<const SMember*> players;
    for (const SMember& m : members_)
        if (m.joined && !m.dropped && !m.ticket.spectator) players.push_back(&m);
    // The lines go out by slot, whereas `members_` keeps the order of the script.
    std::sort(players.begin(), players.end(),
              [](const SMember* a, const SMember* b) { return a->ticket.slot < b->ticket.slot; });
    for (const std::string& line : script_.symbolLines) text += line + "\n";
    for (const SMember* m : players) {
        const std::string slot = std::to_string(m->ticket.slot);
        text += "sym set P_Name" + slot + " " + token(m->ticket.name) + "\n";
        // Even a setup with empty parts gives "...", so an empty text means that no readable setup
        // has arrived yet.
        if (m->ext.empty()) continue;
        text += "sym set P_Ext" + slot + " " + m->ext + "\n";
        text += "sym set P_Pets" + slot + " " + m->pets + "\n";
    }
    if (host != nullptr) text += "varn roomHost " + token(host->ticket.name) + "\n";
    for (const SMember* m : players)
        text += "varn p " + std::to_string(m->ticket.slot) + " " + std::to_string(m->ping) + " " +
                std::to_string(hostPing) + "\n";
    text += "varn roomUpdate";
    SendAll(packetOf(kRelayServerLine) + text);
}

void CRelayCore::SendServerLine(int slot, const std::string& text) {
    const std::string packet = packetOf(kRelayServerText) + text;
    // A negative slot addresses every member; otherwise only the player of that slot gets the
    // text, and a spectator with the same number does not.
    if (slot < 0) {
        SendAll(packet);
        return;
    }
    for (size_t i = 0; i < members_.size(); ++i)
        if (members_[i].ticket.slot == slot && !members_[i].ticket.spectator && members_[i].joined)
            Send(static_cast<int>(i), packet);
}

bool CRelayCore::SetRoomSymbol(const std::string& name, const std::string& value) {
    // Both go into a console line as they stand: one plain token each.
    auto plain = [](const std::string& text, bool word) {
        // The strict character set matters because the value becomes part of a console line: a
        // blank, quote, semicolon or newline could add words or commands of its own.
        if (text.empty() || text.size() > 63) return false;
        for (const char c : text) {
            const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                            (!word && (c == '-' || c == '.'));
            if (!ok) return false;
        }
        return true;
    };
    if (!plain(name, true) || !plain(value, false)) return false;
    // The blank at the end is part of the search text, so setting "Map" does not replace a line
    // for "MapSize". A repeated setting is changed in place and keeps its position among the
    // lines.
    const std::string head = "sym set " + name + " ";
    const std::string line = head + value;
    auto same = std::find_if(script_.symbolLines.begin(), script_.symbolLines.end(),
                             [&head](const std::string& l) { return l.compare(0, head.size(), head) == 0; });
    if (same != script_.symbolLines.end()) *same = line;
    else script_.symbolLines.push_back(line);
    Log("the room's setting: " + line);
    // Before the first match the lobby learns of it at once. Later the line waits in `symbolLines`
    // and goes out with the next match's load text.
    if (match_ == 0) SendLobby();
    return true;
}

// --- receiving ----------------------------------------------------------------

void CRelayCore::Receive(int connection, const uint8_t* frame, size_t length) {
    SConnection* found = Find(connection);
    // Frames that were still on their way when the connection was marked closed are ignored.
    if (found == nullptr || found->close) return;
    SConnection& c = *found;
    if (c.state == ConnState::upgrade) {
        if (length == kRelayUpgradeLength && std::memcmp(frame, kRelayUpgradeText, length) == 0)
            c.state = ConnState::join;
        else
            CloseConnection(c, false, "the first frame is not the upgrade line");
        return;
    }
    if (length == 0 || frame[0] < kRelayJoin) {
        CloseConnection(c, false, "a malformed frame");
        return;
    }
    const std::string packet(reinterpret_cast<const char*>(frame), length);
    switch (c.state) {
    case ConnState::join:
        if (frame[0] == kRelayJoin) Join(c, frame, length);
        else if (frame[0] == kRelayRejoin) Rejoin(c, frame, length);
        else CloseConnection(c, false, "no join after the upgrade line");
        return;
    case ConnState::rejoinWait: {
        // The first packet of the resend tells where the client's record
        // starts: an input f >= 2 means it was trimmed at acknowledgement f.
        const int64_t f = inputSequence(packet);
        // Any other first packet, or an input 0 or 1, means a resend from the start. The packet is
        // handed on, since it is itself part of the resend and must be matched or handled.
        ResendTo(c, members_[c.member], f >= 2 ? static_cast<uint32_t>(f) : 0, &packet);
        return;
    }
    case ConnState::rejoinMatch:
        c.held.push_back(packet);
        DecideSuffix(c, false);
        return;
    default:
        Packet(c, packet);
        return;
    }
}

void CRelayCore::Join(SConnection& c, const uint8_t* p, size_t n) {
    // The exact length is tested first, because the ticket at 1 and the version at 9 are then read
    // without further checks.
    if (n != kRelayJoinLength) {
        CloseConnection(c, false, "a join of " + std::to_string(n) + " bytes");
        return;
    }
    if (getU32(p + 9) != static_cast<uint32_t>(kRelayProtocolVersion)) {
        CloseConnection(c, false, "protocol version " + std::to_string(getU32(p + 9)));
        return;
    }
    const int index = MemberOfTicket(getU64(p + 1));
    if (index < 0) {
        CloseConnection(c, false, "an unknown ticket");
        return;
    }
    SMember& m = members_[index];
    // The seat stays with a connection that holds it: only a rejoin, which
    // a client makes once it lost its socket, takes it over.
    if (m.connection >= 0 && m.connection != c.id) {
        const SConnection* holder = Find(m.connection);
        // Holding a seat counts only while the connection is not marked for closing, so a client
        // can join again before its old entry has been removed.
        if (holder != nullptr && !holder->close) {
            CloseConnection(c, false, "a join with the ticket of slot " + std::to_string(m.ticket.slot) +
                                          ", which connection " + std::to_string(holder->id) + " holds");
            return;
        }
    }
    // A player who joins afresh in the middle of a match has left it.
    if (match_ > 0 && m.playing && !m.dropped && m.joined) Drop(m, "joined again");
    if (m.connection >= 0 && m.connection != c.id)
        if (SConnection* old = Find(m.connection)) CloseConnection(*old, true, "its member joined again");
    m.connection = c.id;
    m.live = true;
    m.joined = true;
    m.dropped = false;
    // Someone who joins during a match does not play in it: neither the acknowledgement nor the
    // comparison waits for them until `StartMatch` sets this again.
    m.playing = false;
    m.lostAt = -1;
    // Both records start anew with a join, so a later rejoin is matched only against what this
    // client has sent since.
    m.log.Clear();
    m.history.Clear();
    c.member = index;
    c.state = ConnState::member;
    Log("slot " + std::to_string(m.ticket.slot) + " (" + m.ticket.name + ") joined" +
        (m.ticket.spectator ? " to watch" : ""));
    std::string slot = packetOf(kRelayPlayerSlot);
    slot.push_back(static_cast<char>(m.ticket.slot));
    slot.push_back(1);
    Send(index, slot);
    SendLobby();
    // Waits for every ticket, spectators included. The flag limits this to one automatic start, so
    // members who leave and join again do not set off another match.
    if (script_.autoStart && !autoStarted_ &&
        std::all_of(members_.begin(), members_.end(), [](const SMember& x) { return x.joined; })) {
        autoStarted_ = true;
        StartMatch();
    }
}

void CRelayCore::Rejoin(SConnection& c, const uint8_t* p, size_t n) {
    if (n != kRelayRejoinLength) {
        CloseConnection(c, false, "a rejoin of " + std::to_string(n) + " bytes");
        return;
    }
    const int index = MemberOfTicket(getU64(p + 1));
    if (index < 0) {
        CloseConnection(c, false, "a rejoin with an unknown ticket");
        return;
    }
    SMember& m = members_[index];
    // The refusal comes before the seat is touched: the member keeps its grace time, and as the
    // event is used up, its next attempt can succeed.
    for (SRelayEvent& e : script_.events) {
        if (e.done || e.kind != RelayEvent::refuseRejoin || e.slot != m.ticket.slot) continue;
        e.done = true;
        CloseConnection(c, false, "the rejoin of slot " + std::to_string(m.ticket.slot) + " is refused (fault)");
        return;
    }
    if (!m.joined || m.dropped) {
        CloseConnection(c, false, "slot " + std::to_string(m.ticket.slot) + " has no place to rejoin");
        return;
    }
    if (m.connection >= 0 && m.connection != c.id)
        if (SConnection* old = Find(m.connection)) CloseConnection(*old, true, "its member rejoined");
    m.connection = c.id;
    m.live = false;   // nothing goes out before the resend
    m.lostAt = -1;
    // The silence limit starts over, so the time spent away is not held against the player.
    m.progressAt = clock_();
    c.member = index;
    c.state = ConnState::rejoinWait;
    c.rejoinSince = clock_();
    SRelayRejoin r;
    r.match = match_;
    r.slot = m.ticket.slot;
    r.name = m.ticket.name;
    // The connection keeps an index into the list, which only grows. Past the bound its facts go
    // to one shared spare entry, so `RejoinReport` still has something to return and only the
    // count shows in the report.
    if (report_.rejoins.size() < kRelayMaxReportEntries) {
        report_.rejoins.push_back(r);
        c.rejoinReport = static_cast<int>(report_.rejoins.size()) - 1;
    } else {
        ++report_.rejoinsUnlisted;
        unlistedRejoin_ = r;
        c.rejoinReport = -1;
    }
    Log("slot " + std::to_string(m.ticket.slot) + " (" + m.ticket.name + ") rejoins");
}

void CRelayCore::ResendTo(SConnection& c, SMember& m, uint32_t s, const std::string* first) {
    // Where the log goes on: behind our acknowledgement of s (s >= 2), or
    // from its start; and, for s >= 2, input s in the history.
    size_t from = 0;
    size_t inputAt = 0;
    uint32_t serverFrame = 0;
    if (s >= 2) {
        bool found = false;
        // Searched from the newest back, so that the latest packet with this sequence is taken.
        // The countdown also copes with an empty log.
        for (size_t i = m.log.size(); i-- > 0;)
            if (ackSequence(m.log[i]) == s) {
                from = i + 1;
                serverFrame = getU32(bytesOf(m.log[i]) + 9);
                found = true;
                break;
            }
        bool input = false;
        for (size_t i = m.history.size(); i-- > 0;)
            if (inputSequence(m.history[i]) == s) {
                inputAt = i;
                input = true;
                break;
            }
        // Both places are needed: the acknowledgement tells where sending goes on, the input tells
        // which packets to expect again. With only one of them the resend is read from the start.
        if (!found || !input) {
            Log("slot " + std::to_string(m.ticket.slot) + " resends from sequence " + std::to_string(s) +
                ", which this match never acknowledged to it: read as a resend from 0");
            s = 0;
            from = 0;
            serverFrame = 0;
        }
    }
    // From the start the whole record is needed; a player's, once cut, no
    // longer holds it. (A spectator sends nothing to be matched, and its
    // client finds its place by the acknowledgements in what is resent.)
    if (s == 0 && !m.ticket.spectator && (m.log.cut || m.history.cut)) {
        CloseConnection(c, true, "slot " + std::to_string(m.ticket.slot) +
                                     " rejoins from the start, which its record no longer holds");
        return;
    }
    // The resend opens with the acknowledgement it starts from. For a log of ack 5, A, ack 7, B
    // and `s` = 5, the client gets ack 5, A, ack 7, B.
    c.out += relayFrame(ackPacket(s, serverFrame));
    // Written to the output directly and not through `Send`, which would append these packets to
    // the log a second time.
    for (size_t i = from; i < m.log.size(); ++i) c.out += relayFrame(m.log[i]);
    // From here new packets go straight out; set any earlier, they could overtake the older ones.
    m.live = true;
    SRelayRejoin& r = RejoinReport(c);
    r.s = s;
    if (s >= 2) {
        c.state = ConnState::member;
        // With six packets in the history and input `s` at index 4, the next two packets are
        // expected to be repeats. `Packet` compares them from `skipAt` on.
        c.skip = static_cast<int>(m.history.size() - inputAt);
        c.skipAt = inputAt;
        r.k = c.skip;
        if (first != nullptr) Packet(c, *first);
        return;
    }
    c.state = ConnState::rejoinMatch;
    // Every run at the end of the history is a candidate until a held
    // packet differs from it.
    const size_t h = m.history.size();
    c.runs.resize(h);
    // Longest first: three packets give the runs 3, 2 and 1. `DecideSuffix` relies on this order
    // to prefer the longest match.
    for (size_t i = 0; i < h; ++i) c.runs[i] = h - i;
    c.runsChecked = 0;
    if (first != nullptr) c.held.push_back(*first);
    // Without a first packet the settle time has already run out, so the decision is made at once.
    DecideSuffix(c, first == nullptr);
}

void CRelayCore::DecideSuffix(SConnection& c, bool final) {
    // Finds how many held packets repeat the end of the history. For the history A B A and a held
    // A, the runs 3 and 1 both fit, so it waits. If D follows, run 3 fails because B was expected,
    // run 1 remains, and D is handled as new. Two equal packets make this ambiguity possible,
    // which is why the first fit is not simply taken.
    SMember& m = members_[c.member];
    const size_t h = m.history.size();
    const size_t r = c.held.size();
    // Each held packet is checked once against the runs still alive.
    for (; c.runsChecked < r; ++c.runsChecked) {
        const size_t j = c.runsChecked;
        c.runs.erase(std::remove_if(c.runs.begin(), c.runs.end(),
                                    [&](size_t run) { return j < run && c.held[j] != m.history[h - run + j]; }),
                     c.runs.end());
    }
    size_t k = 0;
    for (const size_t run : c.runs) {
        if (r >= run) {
            k = run;
            break;
        }
        // A longer run that still fits blocks a shorter one until more packets come. In the final
        // call it is passed over and the longest run already complete wins, or none.
        if (!final) return;   // the resend may still confirm this run
    }
    c.runs.clear();
    c.runsChecked = 0;
    SRelayRejoin& report = RejoinReport(c);
    report.k = static_cast<int>(k);
    for (size_t i = 0; i < k; ++i) report.types.push_back(typeOf(c.held[i]));
    // Copied out, because handling these packets can change the connection they were held in.
    std::vector<std::string> rest(c.held.begin() + static_cast<std::ptrdiff_t>(k), c.held.end());
    c.held.clear();
    c.state = ConnState::member;
    const int id = c.id;
    for (const std::string& packet : rest) {
        // Looked up again for each packet: the one before may have closed the connection, and what
        // follows must then not be handled.
        SConnection* now = Find(id);
        if (now == nullptr || now->close) return;
        MemberPacket(*now, members_[now->member], packet);
    }
}

void CRelayCore::Packet(SConnection& c, const std::string& packet) {
    SMember& m = members_[c.member];
    if (c.skip > 0) {
        SRelayRejoin& r = RejoinReport(c);
        // A repeat is neither handled nor recorded again, or its command would be forwarded twice
        // and the history would no longer match what the client sent.
        if (c.skipAt < m.history.size() && m.history[c.skipAt] == packet) {
            r.types.push_back(typeOf(packet));
            --c.skip;
            ++c.skipAt;
            return;
        }
        // Not what we had: the rest of the resend is new to us.
        r.resendDiffered = true;
        // Only the packets that really matched are counted. This one and those behind it go on to
        // `MemberPacket` as new.
        r.k = static_cast<int>(r.types.size());
        c.skip = 0;
    }
    MemberPacket(c, m, packet);
}

void CRelayCore::MemberPacket(SConnection& c, SMember& m, const std::string& packet) {
    const uint8_t* p = bytesOf(packet);
    const size_t n = packet.size();
    const uint8_t type = p[0];
    // Derived from the address, so `m` must be an element of `members_` and not a copy.
    const int index = static_cast<int>(&m - members_.data());
    // Recorded before any check, malformed packets included: a rejoining client resends whatever
    // it sent, and the match needs the same list on this side.
    m.history.Push(packet);
    ++m.packets;
    auto malformed = [&] { ++report_.malformed[type]; };
    auto unhandled = [&] { ++report_.unhandled[type]; };
    const bool inMatch = match_ > 0 && m.playing && !m.dropped;
    switch (type) {
    case kRelayPing:
        if (n != 10 || p[1] != 0) {
            malformed();
            break;
        }
        {
            const uint64_t value = getU64(p + 2);
            auto ours = std::find(c.pings.begin(), c.pings.end(), value);
            // An answer to one of our pings is told from the client's own by its value alone.
            // After a match the value is removed, so a second copy would be echoed like a client's
            // ping.
            if (ours == c.pings.end()) {
                Send(index, packet);   // the client's own ping: its echo
                break;
            }
            // The bits above the lowest 20 are the milliseconds at sending. Sent at 5000 and
            // answered at 5042, the ping is 42.
            m.ping = static_cast<int>(std::min<int64_t>(clock_() - static_cast<int64_t>(value >> 20), INT_MAX));
            c.pings.erase(ours);
            if (match_ == 0) SendLobby();
        }
        break;
    case kRelayArmyAnswer:
        if (m.ticket.spectator || !relayCustomTexts(packet.substr(1), m.ext, m.pets)) {
            malformed();
            break;
        }
        Log("slot " + std::to_string(m.ticket.slot) + " set up: " + m.ext + " " + m.pets);
        if (match_ == 0) SendLobby();
        break;
    case kRelayTimeProbe: {
        if (n != 7) {
            malformed();
            break;
        }
        const uint32_t value = getU32(p + 1);
        auto ours = std::find_if(c.probes.begin(), c.probes.end(),
                                 [value](const std::pair<uint32_t, int64_t>& x) { return x.first == value; });
        // A value not on the list is ignored without being counted, as it may answer a probe that
        // has since been pushed off it.
        if (ours == c.probes.end()) break;
        m.ping = static_cast<int>(std::min<int64_t>(clock_() - ours->second, INT_MAX));
        c.probes.erase(ours);
        if (match_ == 0) SendLobby();
        break;
    }
    case kRelayStart:
        // Only the player in the host's slot may start. A start during a running match begins the
        // next one.
        if (n != 1) malformed();
        else if (!m.ticket.spectator && m.ticket.slot == script_.hostSlot) StartMatch();
        else unhandled();
        break;
    case kRelayChat:
        if (n != kRelayChatLength) malformed();
        else Chat(m, 'a', cleanText(p + 1, n - 1));
        break;
    case kRelaySpectatorChat:
        if (n != kRelaySpectatorChatLength) malformed();
        else Chat(m, 's', cleanText(p + 5, n - 5));
        break;
    case kRelayCommand: {
        // The table's size covers the record from its type byte on; the packet type and the slot
        // come before it. A command of type 1 has 20 bytes, so its packet must have 22. At least
        // three bytes are needed to read the type at all.
        const size_t size = n >= 3 ? relayCommandSize(p[2]) : 0;
        if (size == 0 || n != size + 2) {
            malformed();
            break;
        }
        // The receivers go by the slot inside the packet, so a player may name only their own.
        if (m.ticket.spectator || p[1] != m.ticket.slot) {
            ++report_.wrongSlotCommands;
            Log("slot " + std::to_string(m.ticket.slot) + " sent a command naming slot " + std::to_string(p[1]) +
                ": dropped");
            break;
        }
        if (!inMatch) {
            unhandled();
            break;
        }
        // The sender gets no copy. Members who are away are included, so the command waits in
        // their log.
        for (size_t i = 0; i < members_.size(); ++i)
            if (static_cast<int>(i) != index && members_[i].joined && !members_[i].dropped)
                Send(static_cast<int>(i), packet);
        ++MatchReport().forwarded;
        break;
    }
    case kRelayLeave:
        if (n != 1) {
            malformed();
            break;
        }
        if (inMatch) {
            Drop(m, "left the match");
        } else {
            Log("slot " + std::to_string(m.ticket.slot) + " (" + m.ticket.name + ") left");
            // Cleared before the close, which would otherwise start a grace time for a member who
            // has left on purpose.
            m.joined = false;
            m.live = false;
            // The client waits for its socket to close once it has left.
            CloseConnection(c, false, "its member left");
            SendLobby();
        }
        break;
    case kRelayMatchOver:
        if (n != 6) {
            malformed();
            break;
        }
        if (!inMatch || m.ticket.spectator) {
            unhandled();
            break;
        }
        // Only a player's first result in a match counts; agreement is worked out again with each
        // new one, against the first in the list.
        if (!m.resultSeen) {
            m.resultSeen = true;
            SRelayMatchReport& report = MatchReport();
            SRelayResult r;
            r.slot = m.ticket.slot;
            r.frame = getU32(p + 1);
            r.team = static_cast<int8_t>(p[5]);
            report.results.push_back(r);
            report.resultsAgree = std::all_of(report.results.begin(), report.results.end(), [&](const SRelayResult& x) {
                return x.frame == report.results[0].frame && x.team == report.results[0].team;
            });
        }
        break;
    case kRelayInput:
        if (n != 13) malformed();
        else if (!inMatch || m.ticket.spectator) unhandled();
        else Input(m, p);
        break;
    default:
        unhandled();
        break;
    }
    for (SRelayEvent& e : script_.events) {
        // This fault counts packets of every kind since the match began, while the other events go
        // by the input's sequence in `Input`.
        if (e.done || e.kind != RelayEvent::dropSocketAfter || e.slot != m.ticket.slot || match_ == 0) continue;
        if ((e.match == 0 || e.match == match_) && m.packets >= static_cast<int>(e.at)) Happen(e);
    }
}

// --- the lockstep ---------------------------------------------------------------

int CRelayCore::Playing() const {
    int n = 0;
    for (const SMember& m : members_) n += m.playing && !m.dropped;
    return n;
}

SRelayMatchReport& CRelayCore::MatchReport() {
    // A packet can be counted before any match has begun, so an empty report is made to receive
    // it. The reference holds only until `StartMatch` changes the list.
    if (report_.matches.empty()) {
        SRelayMatchReport r;
        report_.matches.push_back(r);
    }
    return report_.matches.back();
}

SRelayRejoin& CRelayCore::RejoinReport(const SConnection& c) {
    return c.rejoinReport >= 0 ? report_.rejoins[static_cast<size_t>(c.rejoinReport)] : unlistedRejoin_;
}

void CRelayCore::StartMatch() {
    ++match_;
    SRelayMatchReport report;
    report.match = match_;
    // The oldest report makes room, so a long session keeps its latest matches.
    if (report_.matches.size() >= kRelayMaxReportEntries) report_.matches.erase(report_.matches.begin());
    report_.matches.push_back(report);
    ackSent_ = ackWanted_ = 0;
    ackDue_ = -1;
    highest_ = 0;
    sync_.clear();
    const int64_t now = clock_();
    ackRoseAt_ = now;
    for (SMember& m : members_) {
        m.latest = 0;
        m.progressAt = now;
        m.packets = 0;
        // Records cover one match: a rejoin from the start means from the start of this match.
        m.log.Clear();
        m.history.Clear();
        m.resultSeen = false;
        // A player whose connection is lost but whose grace time still runs takes part as well,
        // and the match waits for them.
        m.playing = m.joined && !m.dropped && !m.ticket.spectator;
    }
    for (auto& entry : connections_) {
        SConnection& c = entry.second;
        c.skip = 0;
        c.held.clear();
        c.runs.clear();
        c.runsChecked = 0;
        // The records these rejoins were being matched against are gone, so there is nothing left
        // to compare. They become live members and get the new match like everyone else.
        if (c.state == ConnState::rejoinWait || c.state == ConnState::rejoinMatch) {
            c.state = ConnState::member;
            if (c.member >= 0) members_[c.member].live = true;
        }
    }
    Log("match " + std::to_string(match_) + " starts with " + std::to_string(Playing()) + " players");
    std::string text;
    for (const std::string& line : script_.symbolLines) text += line + "\n";
    text += script_.loadLine;
    for (size_t i = 0; i < members_.size(); ++i) {
        const SMember& m = members_[i];
        if (!m.joined || m.dropped) continue;
        const int index = static_cast<int>(i);
        Send(index, syncPacket(1, false), false);
        // Neither of these two packets is logged. `ResendTo` opens a resend from the start with
        // its own acknowledgement 0, and a logged one would reach the client twice.
        Send(index, ackPacket(0, 0), false);   // the log restarts behind it
        if (script_.hasGameData) Send(index, packetOf(kRelayGameData) + script_.gameData);
        Send(index, packetOf(kRelayServerText) + text);
    }
}

void CRelayCore::Input(SMember& m, const uint8_t* p) {
    const int32_t value = static_cast<int32_t>(getU32(p + 1));
    const uint32_t sequence = getU32(p + 5);
    const uint32_t acknowledged = getU32(p + 9);
    // Only an input beyond the last one counts as progress, so repeating an old sequence does not
    // hold off the silence limit.
    if (sequence > m.latest) m.progressAt = clock_();
    m.latest = sequence;
    highest_ = std::max(highest_, sequence);
    auto entry = sync_.find(sequence);
    // Once the table is full new sequences are not compared, but those already waiting can still
    // be completed and make room.
    if (entry != sync_.end() || sync_.size() < kRelayMaxSyncEntries) {
        sync_[sequence][m.ticket.slot] = value;
        Compare(sequence);
    }
    // Sequences below 2 are not acknowledged by `Acknowledge`, so there is no place in the log to
    // trim to.
    if (acknowledged >= 2) TrimTo(m, acknowledged);
    Acknowledge();
    for (SRelayEvent& e : script_.events) {
        if (e.done || (e.match != 0 && e.match != match_)) continue;
        if (e.kind == RelayEvent::dropSocketAfter || e.kind == RelayEvent::refuseRejoin) continue;
        if (e.slot >= 0 && e.slot != m.ticket.slot) continue;
        // Fires on the first input at or past the mark, so a skipped sequence does not lose the
        // event. With slot -1 the input of any player sets it off.
        if (sequence >= e.at) Happen(e);
    }
}

void CRelayCore::TrimTo(SMember& m, uint32_t acknowledged) {
    // The client was trimmed at this acknowledgement: a later rejoin resends
    // from it or from a later one, never from before.
    for (size_t i = m.log.size(); i-- > 0;)
        if (ackSequence(m.log[i]) == acknowledged) {
            // The acknowledgement itself stays at the front, since `ResendTo` must find it: ack 3,
            // A, ack 5, B trimmed at 5 leaves ack 5, B. The history likewise keeps the input it is
            // trimmed at.
            m.log.DropFront(i);
            break;
        }
    for (size_t i = m.history.size(); i-- > 0;)
        if (inputSequence(m.history[i]) == acknowledged) {
            m.history.DropFront(i);
            break;
        }
}

void CRelayCore::Acknowledge() {
    if (match_ == 0) return;
    int64_t a = INT64_MAX;
    // The slowest player decides: with the latest inputs 10, 8 and 12 the acknowledgement is 7.
    // Dropped members and spectators do not hold it back.
    for (const SMember& m : members_)
        if (m.playing && !m.dropped) a = std::min(a, m.latest - 1);
    // It only moves forward. The largest value means that no player is left to wait for.
    if (a == INT64_MAX || a < 2 || a <= ackWanted_) return;
    ackWanted_ = a;
    ackRoseAt_ = clock_();
    if (script_.ackDelayMs > 0) {
        // The first rise sets the time; rises before it is due only lift `ackWanted_`, so `Tick`
        // sends one acknowledgement for all of them.
        if (ackDue_ < 0) ackDue_ = clock_() + script_.ackDelayMs;
        return;
    }
    WriteAck(a);
}

void CRelayCore::WriteAck(int64_t a) {
    ackSent_ = a;
    SendAll(ackPacket(static_cast<uint32_t>(a), highest_));
}

void CRelayCore::Compare(uint32_t sequence) {
    auto entry = sync_.find(sequence);
    if (entry == sync_.end()) return;
    const std::map<int, int32_t>& values = entry->second;
    // A sequence is compared once each remaining player has given a value. Until then it stays in
    // the table, and `Drop` calls this again when one of those awaited is gone.
    for (const SMember& m : members_)
        if (m.playing && !m.dropped && values.find(m.ticket.slot) == values.end()) return;
    SRelayMatchReport& report = MatchReport();
    bool same = true;
    for (const auto& v : values) {
        const SMember* m = MemberOfSlot(v.first);
        if (m == nullptr || !m->playing || m->dropped) continue;
        ++report.compared[v.first];
        same = same && v.second == values.begin()->second;
    }
    // Only the first mismatch of a match is recorded and announced, as values that have once
    // parted would likely differ from then on.
    if (!same && !report.mismatch) {
        report.mismatch = true;
        report.mismatchSequence = sequence;
        report.mismatchValues = values;
        Log("match " + std::to_string(match_) + ": the sync values differ at sequence " + std::to_string(sequence));
        SendAll(packetOf(kRelayServerLine) + "gmsg a " + std::to_string(ackSent_ + 2) +
                " Server: Sync error at sequence " + std::to_string(sequence));
    }
    // `values` refers into this entry, so it must not be used below.
    sync_.erase(entry);
}

void CRelayCore::Drop(SMember& m, const std::string& why) {
    // A second call does nothing, so a timer and a scripted event may both drop the same member.
    if (m.dropped || !m.joined) return;
    const int index = static_cast<int>(&m - members_.data());
    Log("slot " + std::to_string(m.ticket.slot) + " (" + m.ticket.name + ") dropped: " + why);
    // The marker names a tick ahead of the last acknowledgement, so the others can apply the drop
    // at the same point of the match. It goes out before the flags change, and not to the member
    // dropped.
    if (m.playing && match_ > 0)
        SendAll(markerPacket(kRelayDropMarker, m.ticket.slot, ackSent_ + kRelayMarkerLead), index);
    m.dropped = true;
    // The flags are cleared before the connection is closed, as `CloseConnection` would otherwise
    // start a grace time.
    m.joined = false;
    m.live = false;
    m.lostAt = -1;
    if (m.connection >= 0)
        if (SConnection* c = Find(m.connection)) CloseConnection(*c, false, "its slot was dropped");
    m.connection = -1;
    // The keys are copied first because `Compare` erases entries. Sequences that lacked only this
    // player's value can be finished now.
    std::vector<uint32_t> waiting;
    for (const auto& entry : sync_) waiting.push_back(entry.first);
    for (uint32_t s : waiting) Compare(s);
    // If the dropped player was the slowest, the acknowledgement can rise at once and the others
    // go on.
    Acknowledge();
}

void CRelayCore::Chat(SMember& m, char type, const std::string& text) {
    std::string body = text;
    // A leading '!' turns chat to all into team chat: "!go" reaches the sender's team as "go". A
    // lone '!' leaves nothing to send.
    if (type == 'a' && !body.empty() && body[0] == '!') {
        type = 't';
        body.erase(0, 1);
    }
    if (body.empty()) return;
    const std::string line = packetOf(kRelayServerLine) + "gmsg " + type + " " +
                             std::to_string(match_ > 0 ? ackSent_ + 2 : 0) + " " + cleanText(m.ticket.name) + ":" +
                             body;
    if (type != 't') {
        SendAll(line);
        return;
    }
    for (size_t i = 0; i < members_.size(); ++i) {
        const SMember& other = members_[i];
        // The sender belongs to the team and sees the line too; spectators are left out even
        // though they also have a team number.
        if (other.joined && !other.dropped && !other.ticket.spectator && other.team == m.team)
            Send(static_cast<int>(i), line);
    }
}

void CRelayCore::Happen(SRelayEvent& e) {
    // Used up even if it finds nobody to act on, so each event happens at most once.
    e.done = true;
    SMember* m = e.slot >= 0 ? MemberOfSlot(e.slot) : nullptr;
    switch (e.kind) {
    case RelayEvent::dropSlot:
        if (m != nullptr) Drop(*m, "scripted");
        break;
    case RelayEvent::concede:
        if (m != nullptr && m->playing && !m->dropped) {
            Log("slot " + std::to_string(e.slot) + " concedes");
            // The one who concedes gets the marker as well and stays in the match, so its inputs
            // are still waited for.
            SendAll(markerPacket(kRelayConcedeMarker, e.slot, ackSent_ + kRelayMarkerLead));
        }
        break;
    // Only the connection ends: the member keeps its seat and can rejoin within the grace time.
    case RelayEvent::dropSocket:
    case RelayEvent::dropSocketAfter:
        if (m != nullptr && m->connection >= 0)
            if (SConnection* c = Find(m->connection)) CloseConnection(*c, true, "fault: its socket is dropped");
        break;
    case RelayEvent::suspend:
    case RelayEvent::countOnlySync:
    case RelayEvent::serverLine: {
        const std::string packet = e.kind == RelayEvent::suspend ? packetOf(kRelaySuspend)
                                 : e.kind == RelayEvent::countOnlySync
                                     ? syncPacket(static_cast<uint8_t>(e.value), true)
                                     : packetOf(kRelayServerText) + e.text;
        if (e.slot < 0) {
            SendAll(packet);
        } else if (m != nullptr && m->joined) {
            Send(static_cast<int>(m - members_.data()), packet);
        }
        break;
    }
    // Nothing to do here, because `Rejoin` looks for this event itself and uses it up.
    case RelayEvent::refuseRejoin:
        break;
    }
}

void CRelayCore::AddEvent(const SRelayEvent& event) { script_.events.push_back(event); }

// --- timers -------------------------------------------------------------------

void CRelayCore::PingRound(int64_t now) {
    for (auto& entry : connections_) {
        SConnection& c = entry.second;
        if (c.close || c.state != ConnState::member || c.member < 0 || !members_[c.member].live) continue;
        // The value carries the time it was sent (in its high bits) and a
        // counter, so that no two are alike.
        const uint64_t value = static_cast<uint64_t>(now) << 20 | (++pingValue_ & 0xFFFFF);
        std::string ping = packetOf(kRelayPing);
        ping.push_back(1);
        putU64(ping, value);
        c.pings.push_back(value);
        // Eight unanswered values are remembered. An answer to an older one is no longer
        // recognised and is echoed as if the client had asked.
        if (c.pings.size() > 8) c.pings.pop_front();
        std::string probe = packetOf(kRelayTimeProbe);
        putU32(probe, ++probeValue_);
        c.probes.emplace_back(probeValue_, now);
        if (c.probes.size() > 8) c.probes.pop_front();
        // `Send` may mark this connection closed but erases nothing, so the loop can go on.
        Send(c.member, ping);
        Send(c.member, probe);
    }
}

void CRelayCore::DropSilent(int64_t now, const std::function<void(int64_t)>& due) {
    if (match_ == 0 || script_.silentMs <= 0) return;
    // Taken once, before anyone is dropped. With the latest inputs 40, 40 and 55, both players at
    // 40 are examined and the one at 55 is not.
    int64_t least = INT64_MAX;
    for (const SMember& m : members_)
        if (m.playing && !m.dropped) least = std::min(least, m.latest);
    // Only a member the acknowledgement waits for: one that is ahead waits
    // itself, and one that is away or rejoining has its own time. The wait
    // counts from its last input or the acknowledgement's last rise,
    // whichever is later (a player who waited on another one that was
    // dropped has its full time from then).
    const int64_t since = ackRoseAt_;
    for (SMember& m : members_) {
        if (!m.playing || m.dropped || m.latest != least || Away(m) || !m.live) continue;
        const int64_t from = std::max(m.progressAt, since);
        // With a limit of 5000, a last input at 1000 and an acknowledgement that rose at 3000, the
        // player is dropped from 8000 on. Until then the deadline is reported, so that `Tick` is
        // called in time.
        if (now - from < script_.silentMs) {
            due(from + script_.silentMs);
            continue;
        }
        Drop(m, "no input for " + std::to_string(now - from) + " ms while the match waited for it");
    }
}

int CRelayCore::Tick() {
    const int64_t now = clock_();
    int64_t next = -1;
    // Keeps the shortest time left among all timers. A deadline already past gives 0, and -1
    // remains when no timer is set.
    auto due = [&](int64_t at) {
        const int64_t left = std::max<int64_t>(0, at - now);
        if (next < 0 || left < next) next = left;
    };
    if (script_.handshakeMs > 0) {
        for (auto& entry : connections_) {
            SConnection& c = entry.second;
            if (c.close || (c.state != ConnState::upgrade && c.state != ConnState::join)) continue;
            if (now - c.openedAt < script_.handshakeMs) due(c.openedAt + script_.handshakeMs);
            else CloseConnection(c, true, "no join within " + std::to_string(script_.handshakeMs) + " ms");
        }
    }
    if (ackDue_ >= 0) {
        if (now >= ackDue_) {
            ackDue_ = -1;
            if (ackWanted_ > ackSent_) WriteAck(ackWanted_);
        } else {
            due(ackDue_);
        }
    }
    for (auto& entry : connections_) {
        SConnection& c = entry.second;
        if (c.close || (c.state != ConnState::rejoinWait && c.state != ConnState::rejoinMatch)) continue;
        if (now - c.rejoinSince < script_.settleMs) {
            due(c.rejoinSince + script_.settleMs);
            continue;
        }
        // The settle time is over. If no packet came, the resend starts from 0; if some came but
        // left several runs open, the held ones decide.
        if (c.state == ConnState::rejoinWait) ResendTo(c, members_[c.member], 0, nullptr);
        else DecideSuffix(c, true);
    }
    for (SMember& m : members_) {
        if (m.lostAt < 0) continue;
        if (now - m.lostAt < script_.graceMs) {
            due(m.lostAt + script_.graceMs);
            continue;
        }
        // Cleared first, so a lost connection is settled once. In a match the player is dropped
        // and the others are told; outside one the member just leaves the lobby.
        m.lostAt = -1;
        if (match_ > 0 && m.playing && !m.dropped) {
            Drop(m, "did not rejoin in time");
        } else if (m.joined) {
            Log("slot " + std::to_string(m.ticket.slot) + " (" + m.ticket.name + ") left the lobby");
            m.joined = false;
            SendLobby();
        }
    }
    // Comes after the rejoins and grace times, which may have made members live or dropped them.
    DropSilent(now, due);
    if (script_.pingMs > 0) {
        if (now >= nextPing_) {
            PingRound(now);
            // Counted from now and not from the time that was due, so a late call does not bring a
            // burst of pings.
            nextPing_ = now + script_.pingMs;
        }
        due(nextPing_);
    }
    return static_cast<int>(std::min<int64_t>(next, INT_MAX));
}
