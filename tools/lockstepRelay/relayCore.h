#pragma once
// The lockstep relay's protocol: what a game server does with the packets of
// its clients, without sockets. The socket side (lockstepRelay.h) hands it
// every frame a connection delivers and writes out what it queues; the
// tests and the fuzz target drive it the same way.
//
// Members. The match script names the tickets that may join, each with its
// slot (0-7), name, team and whether it only watches (a spectator). A
// member is one ticket; a connection becomes that member's by a join
// (packet 8: protocol 67564 and the ticket) or a rejoin (packet 28). The
// first frame of every connection is the 40-byte upgrade text, which gets
// no answer. A wrong first frame, a frame below type 8, an unknown ticket
// or a wrong version closes that connection alone, with a log line; any
// other bad packet is dropped, counted in the report, and the connection
// stays.
//
// Matches. A match starts when the host sends 16, when every ticket has
// joined (automatic start, once) or when the owner calls `StartMatch`. The
// start clears the acknowledged sequence A, every slot's latest sequence,
// the sync table, the rejoin state and each member's log and history, then
// sends every member the sync packet 12 [1][0][0][0][0], the
// acknowledgement 13 of sequence 0 (the client zeroes its count of
// unacknowledged packets there), the game data (23) when scripted, and one
// packet 25 holding the script's symbol lines and its load line. The
// member's log restarts behind the acknowledgement 0.
//
// Acknowledgements trail the inputs by one. Each input (29) records its
// slot's latest sequence and sync value; A = the least (latest - 1) over
// the slots that play; once A is 2 or more and has grown, 13 [0][A]
// [highest sequence seen] goes to every member. Two relations of the client
// make this safe:
//   - the frame the client's commands are stamped against moves exactly
//     with the sequence of its inputs (the tick advances, then the input of
//     that tick leaves), so a command for tick t + 21 is made while the
//     client's sequence is t;
//   - every command leaves before the input that follows the tick it was
//     made in, whether it was made inside the tick or by the frame after it.
// (tests/game/online/relayMatchTest.cpp shows both on the client's frame
// driver, so the relay trails by one and no more.)
// The relay forwards each 18 in arrival order to every member but its
// sender, ahead of anything it queues later. An acknowledgement of s needs
// input s + 1 of every playing slot, which each client sends after all its
// commands of tick s; the commands that let a client run to tick s + 21
// are therefore on every stream before the acknowledgement is. (With A =
// the latest sequence, a fast client could reach tick A + 21 before a
// slower client's command stamped for it had arrived.)
//
// Lobby. Every join and leave, and each measured ping before the first match,
// sends every member one packet 11 of lobby lines: first the room's
// settings (the script's symbol lines, e.g. "sym set max_players 4": what a
// joining client's lobby needs before any load), then "sym set P_Name<slot>"
// per player, "varn roomHost", "varn p" per player and "varn roomUpdate".
// `SetRoomSymbol` sets one of those settings, as the backend does when the
// room it serves is created or joined; the load packet of every later match
// carries it too.
//
// Customisation. A player's craft set-up (14: the JSON object the backend
// answered its "configureArmy" with: "Color", "Flair" and "Pets", the last
// two arrays of three) becomes its room texts: "P_Ext<slot>" the colour
// and the three flairs, "P_Pets<slot>" the three pets, each joined by '.'
// (`relayCustomTexts`). Every lobby packet then carries both for each player
// that sent one, ahead of "varn roomUpdate", which reads and clears them:
// the lobby shows every player's colour, flairs and pets. A set-up that is
// not an object or holds none of the three is malformed and changes nothing;
// the latest one counts.
//
// Markers. A slot that leaves (21) or loses its socket and does not rejoin
// within the grace time is dropped: 20 [slot][A + 22] goes to the others
// and the slot stops counting for A. Its connection is closed (a client
// that left waits for that); so is the connection of a member that leaves
// outside a match. A scripted concede sends 26 [slot]
// [A + 22] to everyone. No client can have simulated tick A + 22 (each
// stops at A + 21 until a later acknowledgement, which follows the marker
// on its stream). Here A is the last acknowledgement written.
//
// Desync. The sync values of each sequence are compared once every playing
// slot has sent it; the first mismatch of a match is recorded and every
// member gets "gmsg a <A + 2> Server: Sync error at sequence <s>".
//
// Chat. 17 becomes "gmsg a <A + 2> <name>:<text>" to everyone, or, for a
// text beginning with "!", "gmsg t ..." to the sender's team; 27 "gmsg s".
// The text loses its control characters (so it can neither end the line
// nor start another); "gmsg" shows the rest of its line as it stands and
// never expands it. Names in "sym set" and "varn roomHost" lines are one
// token each (`consoleAppendToken`).
//
// Rejoin. Every member has a log of the packets sent to it since the
// match's acknowledgement 0 (or its join) and a history of the packets it
// sent since the match start. A rejoin (28) reads the client's resend: its
// first packet, input f with f >= 2, says the client was trimmed at
// acknowledgement s = f; anything else means s = 0. The relay answers
// 13 [0][s][...] and every logged packet after its acknowledgement of s
// (for 0 the whole log), in order, including what was queued while the
// member was away; then it drops the first k packets of the resend: for
// s >= 2 those it already had from input s on, for s = 0 the longest run at
// the end of the history that equals the start of the resend. When no
// packet arrives within the settle time the resend counts as empty.
//
// Packets a client may send that the relay does not handle (19, 20, 23,
// 26 among them) are counted in the report and never relayed; an 18
// naming another slot than its sender's is dropped and counted.
//
// Bounds. No client can grow the relay's memory or hold the others:
//   - a connection that has not joined or rejoined within the handshake
//     time is closed, and so is the oldest unfinished one when more than
//     `kRelayMaxHandshakes` wait (a player's upgrade line and join come
//     with its connect, so idle connections never lock a player out);
//   - a join whose ticket is held by a live connection is refused and
//     closed; the seat stays with its connection (a rejoin, which a
//     client makes when it lost its socket, still takes the seat over);
//   - a connection whose output waits unread beyond
//     `kRelayMaxPendingOutput` bytes is closed without it (a member so
//     closed has lost its socket: the grace time applies);
//   - in a match, a playing member that holds the acknowledgement (its
//     latest input is the least) and sends no further input for the
//     silent time (counted from its last input or the acknowledgement's
//     last rise, the later) is dropped as one that left: 20 to the others,
//     and they play on;
//   - each member's log and history keep at most `kRelayMaxRecordPackets`
//     packets and `kRelayMaxRecordBytes` bytes, the oldest going first; a
//     rejoin that would need what went is refused (the slot is dropped
//     after its grace time);
//   - the report keeps at most `kRelayMaxReportEntries` matches and
//     rejoins (the oldest matches go; rejoins beyond are only counted), and
//     `LogLines` the last `kRelayMaxLogLines` lines.
//
// Not thread-safe: the owner serialises every call.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

constexpr int      kRelayProtocolVersion = 67564;
constexpr int      kRelayCommandLead     = 20;
constexpr int      kRelayMarkerLead      = kRelayCommandLead + 2;   // A + 22
constexpr int      kRelayMaxSlots        = 8;
constexpr size_t   kRelayUpgradeLength   = 40;
constexpr size_t   kRelayJoinLength      = 128;
constexpr size_t   kRelayRejoinLength    = 9;
constexpr size_t   kRelayChatLength      = 141;
constexpr size_t   kRelaySpectatorChatLength = 145;
constexpr size_t   kRelayMaxSyncEntries  = 8192;
constexpr int      kRelayMaxHandshakes   = 32;          // connections that have not joined yet
constexpr size_t   kRelayMaxPendingOutput = 2 << 20;    // bytes written to a connection, not yet read
constexpr size_t   kRelayMaxRecordPackets = 4096;       // a member's log or history
constexpr size_t   kRelayMaxRecordBytes  = 1 << 20;
constexpr size_t   kRelayMaxReportEntries = 1024;
constexpr size_t   kRelayMaxLogLines     = 10000;

extern const char kRelayUpgradeText[];   // "GET /tcp HTTP/1.0\r\nContent-Length: 0\r\n\r\n"

// The packet types of the game-server protocol.
enum : uint8_t {
    kRelayJoin = 8, kRelayPing = 9, kRelayTimeProbe = 10, kRelayServerLine = 11, kRelaySync = 12,
    kRelayAck = 13, kRelayArmyAnswer = 14, kRelayPlayerSlot = 15, kRelayStart = 16, kRelayChat = 17,
    kRelayCommand = 18, kRelayDropMarker = 20, kRelayLeave = 21, kRelayMatchOver = 22, kRelayGameData = 23,
    kRelaySuspend = 24, kRelayServerText = 25, kRelayConcedeMarker = 26, kRelaySpectatorChat = 27,
    kRelayRejoin = 28, kRelayInput = 29,
};

// The wire size of a player command record of each type 0..53; 0 for a
// type that has none.
size_t relayCommandSize(uint8_t type);

// A craft set-up's room texts (above). Each part keeps only letters, digits,
// '_' and '-', at most `kRelayCustomPart` of them, so both texts are one
// token that splits at its '.' alone; a missing part is empty. False when
// the text is not a JSON object holding "Color", "Flair" or "Pets" (any
// case); the outputs are then unchanged.
constexpr size_t kRelayCustomPart = 31;
bool relayCustomTexts(const std::string& setup, std::string& ext, std::string& pets);

// Frames as the connection layer writes them: a little-endian 16-bit
// length, then the packet. `relayCutFrames` appends the whole frames at the
// front of `bytes`, in order, and answers how many bytes they took.
std::string relayFrame(const std::string& packet);
size_t      relayCutFrames(const std::string& bytes, std::vector<std::string>& frames);

struct SRelayTicket {
    uint64_t    ticket    = 0;
    int         slot      = 0;       // 0-7
    std::string name;
    bool        spectator = false;
    int         team      = -1;      // -1: slot parity
};

// Scripted happenings. `at` is a sequence: the event happens when the slot
// (any slot for slot -1) sends an input of that sequence or later; for
// `dropSocketAfter` it is the number of packets the slot sent in the
// match. `match` 0: the first match that gets there; else only that one.
// Each happens once.
enum class RelayEvent {
    dropSlot,          // the relay drops the slot from the match (20 to the others), and its socket
    concede,           // 26 [slot][A + 22] to everyone
    dropSocket,        // the slot's socket closes, unsent output lost (the client rejoins)
    dropSocketAfter,   // the same after `at` packets of the slot
    refuseRejoin,      // the slot's next rejoin is closed (`at` unused)
    suspend,           // packet 24 to the slot (-1: everyone)
    countOnlySync,     // 12 [value][0][0][0][1] to the slot (-1: everyone)
    serverLine,        // packet 25 with `text` to the slot (-1: everyone)
};

struct SRelayEvent {
    RelayEvent  kind  = RelayEvent::dropSocket;
    int         slot  = -1;
    uint32_t    at    = 0;
    int         match = 0;
    int         value = 0;
    std::string text;
    bool        done  = false;
};

inline SRelayEvent relayEvent(RelayEvent kind, int slot, uint32_t at = 0, int match = 0, int value = 0,
                              const std::string& text = std::string()) {
    SRelayEvent e;
    e.kind = kind;
    e.slot = slot;
    e.at = at;
    e.match = match;
    e.value = value;
    e.text = text;
    return e;
}

struct SRelayScript {
    std::vector<SRelayTicket> tickets;
    int                       hostSlot    = 0;
    std::vector<std::string>  symbolLines;        // the room's settings: in the lobby lines and ahead of the load line
    std::string               loadLine;           // "loadmap ..."
    bool                      autoStart   = true; // start once every ticket has joined
    bool                      hasGameData = false;
    std::string               gameData;           // message 23's body
    std::vector<SRelayEvent>  events;
    int                       graceMs     = 10000;   // a lost slot's time to rejoin
    int                       pingMs      = 1000;    // the relay's pings and probes (0: none)
    int                       settleMs    = 250;     // a rejoin's wait for the resend
    int                       ackDelayMs  = 0;       // acknowledgements held back this long
    int                       handshakeMs = 5000;    // a new connection's time to join or rejoin
    int                       silentMs    = 20000;   // a player holding the match without input
};

// The script file: one statement a line, '#' starts a comment line.
//   ticket <number> <slot> <name> [spectator] [team <n>]
//   host <slot>
//   symbols <line>          a room setting (e.g. "symbols sym set max_players 2")
//   load <line>             (e.g. "load loadmap maps/arena.lvl")
//   autostart on|off
//   gamedata <file>         (relative to the script's folder)
//   grace|ping|settle|ackdelay|handshake|silent <milliseconds>
//   drop|concede <slot> <sequence> [match <n>]
//   fault dropSocket <slot> <sequence> [match <n>]
//   fault dropSocketAfter <slot> <packets> [match <n>]
//   fault refuseRejoin <slot>
//   fault suspend <slot|*> <sequence> [match <n>]
//   fault countOnlySync <slot|*> <sequence> <count> [match <n>]
//   fault line <slot|*> <sequence> <text>
// Names are one token (quoted when they hold blanks).
bool parseRelayScript(const std::string& text, const std::string& folder, SRelayScript& out, std::string& error);

// What the relay saw, for its report.
struct SRelayResult {
    int      slot  = 0;
    uint32_t frame = 0;
    int      team  = 0;
};

struct SRelayMatchReport {
    int                           match = 0;
    std::map<int, int>            compared;          // slot: sequences compared
    bool                          mismatch = false;
    uint32_t                      mismatchSequence = 0;
    std::map<int, int32_t>        mismatchValues;    // slot: its sync value there
    int                           forwarded = 0;     // packets 18 forwarded (each once, whatever the fan-out)
    std::vector<SRelayResult>     results;           // message 22 of each slot
    bool                          resultsAgree = true;
};

struct SRelayRejoin {
    int                  match = 0;   // 0: before the first match
    int                  slot  = 0;
    std::string          name;
    uint32_t             s     = 0;
    int                  k     = 0;
    std::vector<uint8_t> types;       // the types of the k packets dropped, in order
    bool                 resendDiffered = false;   // a packet of the resend did not equal the history
};

struct SRelayReport {
    std::vector<SRelayMatchReport> matches;
    std::vector<SRelayRejoin>      rejoins;
    std::map<int, int>             unhandled;      // packet type: count
    std::map<int, int>             malformed;      // packet type: count of wrong lengths or fields
    int                            wrongSlotCommands = 0;   // 18 naming another slot
    int                            rejoinsUnlisted = 0;     // beyond the report's bound

    // One line per fact, in the order above.
    std::vector<std::string> Lines() const;
};

class CRelayCore {
public:
    using Clock = std::function<int64_t()>;   // milliseconds

    explicit CRelayCore(const SRelayScript& script, Clock clock = Clock());

    // Connections of the socket side, by the id `Open` gives.
    int  Open();
    void Receive(int connection, const uint8_t* frame, size_t length);
    // Timers: pings and probes, grace times, rejoin settles, held
    // acknowledgements. Answers how many milliseconds may pass before the
    // next call is due (-1: none is).
    int  Tick();

    // What the socket side does next for a connection: the framed bytes to
    // write (it takes them), and whether to close it (`Closed` once done).
    std::string TakeOutput(int connection);
    // The socket side still holds `waiting` bytes of this connection's
    // output: beyond the bound the connection is closed, the rest dropped.
    void        OutputWaiting(int connection, size_t waiting);
    bool        WantsClose(int connection) const;
    bool        CloseDiscards(int connection) const;   // close without writing what is left
    void        Closed(int connection);            // closed by us, or its socket closed or failed
    std::vector<int> Connections() const;

    // The owner's controls.
    void StartMatch();
    void AddEvent(const SRelayEvent& event);
    void SendServerLine(int slot, const std::string& text);   // packet 25; -1: everyone
    // "sym set <name> <value>" among the room's settings, in place of the
    // line that set it before (a new one goes last); before the first match
    // the lobby goes out again. A name or value that is not one token is
    // refused (false).
    bool SetRoomSymbol(const std::string& name, const std::string& value);

    const SRelayReport&             Report() const { return report_; }
    std::vector<std::string>        LogLines() const { return std::vector<std::string>(log_.begin(), log_.end()); }
    void SetLogSink(std::function<void(const std::string&)> sink) { logSink_ = std::move(sink); }
    int  Match() const { return match_; }
    int64_t Acknowledged() const { return ackSent_; }

private:
    // Packets kept for a rejoin, oldest first. Beyond the record bounds the
    // oldest go and the record is cut until a trim passes the cut.
    struct SRecord {
        std::deque<std::string> packets;
        size_t                  bytes = 0;
        bool                    cut   = false;

        size_t             size() const { return packets.size(); }
        const std::string& operator[](size_t i) const { return packets[i]; }
        void               Push(const std::string& packet);
        void               DropFront(size_t n);   // a trim: what went is no longer needed
        void               Clear();
    };

    enum class ConnState { upgrade, join, member, rejoinWait, rejoinMatch };
    struct SConnection {
        int                      id = 0;
        ConnState                state = ConnState::upgrade;
        int                      member = -1;
        bool                     close = false;
        bool                     discard = false;
        std::string              out;
        int64_t                  openedAt = 0;
        int64_t                  rejoinSince = 0;
        std::vector<std::string> held;      // resend packets waiting for the rejoin's decision
        std::vector<size_t>      runs;      // the history runs the held packets still match, longest first
        size_t                   runsChecked = 0;   // the held packets the runs were checked against
        int                      skip = 0;  // resend packets still to drop (s >= 2)
        size_t                   skipAt = 0;   // their place in the member's history
        int                      rejoinReport = -1;
        std::deque<uint64_t>     pings;     // our ping values not yet answered
        std::deque<std::pair<uint32_t, int64_t>> probes;
    };
    struct SMember {
        SRelayTicket             ticket;
        int                      team = 0;
        int                      connection = -1;   // -1: none
        bool                     live = false;      // output goes out (not only into the log)
        bool                     joined = false;
        bool                     playing = false;   // in the current match
        bool                     dropped = false;
        int64_t                  lostAt = -1;       // away since (-1: not away)
        bool                     refuseRejoin = false;
        int64_t                  latest = 0;        // the latest input sequence
        int64_t                  progressAt = 0;    // when it last rose (or the match started)
        int                      packets = 0;       // sent in this match
        int                      ping = -1;         // measured, milliseconds
        SRecord                  log;               // sent since the acknowledgement 0 / the join
        SRecord                  history;           // received since the match start
        bool                     resultSeen = false;
        std::string              ext;               // "P_Ext<slot>" (empty: no set-up came)
        std::string              pets;              // "P_Pets<slot>"
    };

    SConnection* Find(int id);
    const SConnection* Find(int id) const;
    SMember*     MemberOfSlot(int slot);
    int          MemberOfTicket(uint64_t ticket) const;
    void Log(const std::string& line);
    void CloseConnection(SConnection& c, bool discard, const std::string& why);

    void Send(int member, const std::string& packet, bool logged = true);
    void SendAll(const std::string& packet, int except = -1);
    void SendLobby();
    void Packet(SConnection& c, const std::string& packet);
    void MemberPacket(SConnection& c, SMember& m, const std::string& packet);
    void Join(SConnection& c, const uint8_t* p, size_t n);
    void Rejoin(SConnection& c, const uint8_t* p, size_t n);
    void ResendTo(SConnection& c, SMember& m, uint32_t s, const std::string* first);
    void DecideSuffix(SConnection& c, bool final);
    void Input(SMember& m, const uint8_t* p);
    void Acknowledge();
    void WriteAck(int64_t a);
    void Compare(uint32_t sequence);
    void Drop(SMember& m, const std::string& why);
    void Chat(SMember& m, char type, const std::string& text);
    void Happen(SRelayEvent& e);
    void PingRound(int64_t now);
    void TrimTo(SMember& m, uint32_t acknowledged);
    void DropSilent(int64_t now, const std::function<void(int64_t)>& due);
    int  Playing() const;
    SRelayMatchReport& MatchReport();
    SRelayRejoin&      RejoinReport(const SConnection& c);
    bool Away(const SMember& m) const { return m.lostAt >= 0; }

    SRelayScript             script_;
    Clock                    clock_;
    std::vector<SMember>     members_;
    std::map<int, SConnection> connections_;
    int                      nextId_   = 1;
    int                      match_    = 0;
    bool                     autoStarted_ = false;
    int64_t                  ackSent_  = 0;      // the last acknowledgement written
    int64_t                  ackWanted_ = 0;     // the last computed (held back with a delay)
    int64_t                  ackDue_   = -1;
    int64_t                  ackRoseAt_ = 0;     // when the last computed acknowledgement rose (or the match started)
    uint32_t                 highest_  = 0;
    std::map<uint32_t, std::map<int, int32_t>> sync_;   // sequence: slot: value
    int64_t                  nextPing_ = 0;
    uint64_t                 pingValue_ = 0;
    uint32_t                 probeValue_ = 0;
    SRelayReport             report_;
    SRelayRejoin             unlistedRejoin_;   // the report of a rejoin beyond the bound
    std::deque<std::string>  log_;
    std::function<void(const std::string&)> logSink_;
};
