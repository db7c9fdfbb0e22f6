// The lockstep relay, served in this thread and spoken to by scripted
// clients byte by byte (tests/support/relayClient.h): the relaying and the
// acknowledgements that trail it, a match's start, desync reports, drops and
// concedes, chat, the room's settings in the lobby, pings, rejoins with the
// s and k they are read at, two matches on one connection, the fault hooks,
// bad input, and the program with its report.
#include "tools/lockstepRelay/lockstepRelay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/peerHarness.h"
#include "tests/support/relayClient.h"

namespace {

namespace fs = std::filesystem;
using namespace relay_client;
using Packets = std::vector<std::string>;

// Drives a lockstep relay with scripted clients and compares, packet by packet, what each client
// gets and what the relay reports. A test builds an SRelayScript, starts a Relay fixture with it,
// lets clients join and send, pumps the relay and then reads; a read after a send without a pump
// between them sees nothing new. The fixture's clock moves only when a test sets now, so time
// limits are tested to the millisecond. runWithDrops plays matches with lost sockets for the
// rejoin test, and the last test starts the relay as a program and waits in real time.
constexpr uint64_t kAnn = 0x100000065ull;   // a ticket with a high word
constexpr uint64_t kBob = 102;
constexpr uint64_t kCat = 103;
constexpr uint64_t kEve = 104;              // watches

// The symbol lines and the load line of script(), joined by line ends, as the relay sends them at
// a start. A change to either in script() has to be made here too.
const char kLoadText[] = "sym set max_players 2\nsym set net_players 1\nloadmap maps/arena.lvl";

// Tickets are pushed in the order in which JoinAll lets them join, so a test can count on
// clients[0] being Ann and clients[1] Bob. Eve comes last: she is clients[2] beside two players
// and clients[3] when Cat plays too.
SRelayScript script(bool spectator = false, bool third = false) {
    SRelayScript s;
    s.tickets.push_back({kAnn, 0, "Ann", false, -1});
    s.tickets.push_back({kBob, 1, "Bob", false, -1});
    if (third) s.tickets.push_back({kCat, 2, "Cat", false, -1});
    if (spectator) s.tickets.push_back({kEve, 0, "Eve", true, -1});
    s.symbolLines = {"sym set max_players 2", "sym set net_players 1"};
    s.loadLine = "loadmap maps/arena.lvl";
    // Without this the relay's own pings would turn up among the packets, and the tests that
    // compare a whole read with one expected packet would fail when they move the clock.
    s.pingMs = 0;
    return s;
}

size_t count(const Packets& packets, uint8_t type) {
    return static_cast<size_t>(std::count_if(packets.begin(), packets.end(),
                                             [type](const std::string& p) { return typeOf(p) == type; }));
}

Packets ofType(const Packets& packets, uint8_t type) {
    Packets out;
    for (const std::string& p : packets)
        if (typeOf(p) == type) out.push_back(p);
    return out;
}

std::string text(const std::string& packet) { return packet.substr(1); }

// One relay on a manual clock, served from the test's thread, and its
// clients.
class Relay {
public:
    explicit Relay(const SRelayScript& s) {
        SLockstepRelayOptions options;
        // The clock reads now through this, so a Relay must stay where it was built: a copy or a
        // move would leave the relay reading the old object.
        options.clock = [this] { return now; };
        std::string error;
        EXPECT_TRUE(relay.Start(s, options, &error)) << error;
    }

    void Pump() {
        // The relay works only inside Serve, so bytes a client has sent lie in its socket until
        // this runs. Several rounds leave room for work that takes more than one, such as
        // accepting a connection and then reading its first frames.
        for (int i = 0; i < 3; ++i) relay.Serve(1);
    }

    CRelayClient& Client() {
        clients.emplace_back();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a reference.
        EXPECT_TRUE(clients.back().Connect(relay.Ports().at(0)));
        return clients.back();
    }

    CRelayClient& Join(uint64_t ticket, bool spectator = false) {
        CRelayClient& c = Client();
        c.Join(ticket, spectator);
        return c;
    }

    Packets Read(CRelayClient& c) {
        Pump();
        return c.Read(20);
    }

    // Everyone of the script joins (the match starts by itself); their
    // packets up to the load line are read, and each starts recording as
    // the game does at its map load.
    void JoinAll(const SRelayScript& s) {
        for (const SRelayTicket& t : s.tickets) Join(t.ticket, t.spectator);
        Pump();
        for (CRelayClient& c : clients) {
            c.Read(20);
            // Set after the read, so the record begins with the first packet of the match. A
            // rejoin's k is a count of packets in this record and would be off by anything
            // recorded earlier.
            c.recording = true;
        }
    }

    // One tick of a client: its input, then the commands made in it.
    void Tick(CRelayClient& c, int slot, uint32_t sequence, int32_t sync = 0, bool withCommand = false, char fill = 0) {
        // The input goes first and the command made in the same tick follows it, the order the
        // relay's acknowledgements allow for. A command is meant for a later tick: with the lead
        // of 20, one made in tick 5 carries 26.
        c.Send(input(sequence, sync, c.acknowledged));
        if (withCommand) c.Send(command(slot, 31, sequence + kRelayCommandLead + 1, fill));
    }

    // Declared before the relay because its clock reads it: members are built in this order and
    // destroyed in reverse, so now is there for as long as the relay.
    int64_t                  now = 0;
    CLockstepRelay           relay;
    // A deque, since tests keep references to earlier clients while Client() adds more;
    // emplace_back on a vector could move the elements and leave those references dangling.
    std::deque<CRelayClient> clients;
};

// ---------------------------------------------------------------------------

TEST(LockstepRelay, RelaysAndAcknowledges) {
    struct Case {
        const char*                  name;
        // Each case is a function of its own, so a failed ASSERT leaves only that case and the
        // loop goes on with the next.
        std::function<void()>        run;
    };
    const Case cases[] = {
        {"ACommandReachesEveryoneButItsSender",
         [] {
             const SRelayScript s = script(true);
             Relay r(s);
             r.JoinAll(s);
             CRelayClient &ann = r.clients[0], &bob = r.clients[1], &eve = r.clients[2];
             const std::string c = command(0, 31, 25);
             ann.Send(c);
             r.Pump();
             // No input was sent, so no acknowledgement is on its way and the read must hold the
             // command alone, byte for byte as Ann sent it.
             EXPECT_EQ(bob.Read(20), Packets{c});
             EXPECT_EQ(eve.Read(20), Packets{c});
             EXPECT_EQ(count(ann.Read(20), kRelayCommand), 0u);
             EXPECT_EQ(r.relay.Report().matches.at(0).forwarded, 1);
         }},
        {"WithLatestSequences7And9TheAcknowledgementIs6ToBoth",
         [] {
             const SRelayScript s = script(true);
             Relay r(s);
             r.JoinAll(s);
             for (uint32_t t = 1; t <= 9; ++t) {
                 // Ann stops at 7 while Bob goes on to 9. The relay acknowledges one less than the
                 // least of the players' latest inputs, 7 - 1 = 6; Eve sends no input and so
                 // doesn't hold it back.
                 if (t <= 7) r.Tick(r.clients[0], 0, t);
                 r.Tick(r.clients[1], 1, t);
             }
             r.Pump();
             for (CRelayClient& c : r.clients) {
                 const Packets acks = ofType(c.Read(20), kRelayAck);
                 ASSERT_FALSE(acks.empty());
                 EXPECT_EQ(sequenceOf(acks.back()), 6u);
                 // A lower bound only: the relay may read the two sockets in either order, so
                 // Bob's latest may be 7, 8 or 9 when the acknowledgement of 6 leaves.
                 EXPECT_GE(u32At(acks.back(), 9), 7u) << "the highest sequence seen";
                 for (size_t i = 0; i < acks.size(); ++i) {
                     EXPECT_GE(sequenceOf(acks[i]), 2u);
                     if (i > 0) {
                         EXPECT_GT(sequenceOf(acks[i]), sequenceOf(acks[i - 1]));
                     }
                 }
             }
         }},
        {"NoAcknowledgementOfSLeavesBeforeTheCommandOfTickS",
         [] {
             const SRelayScript s = script();
             Relay r(s);
             r.JoinAll(s);
             CRelayClient &ann = r.clients[0], &bob = r.clients[1];
             for (uint32_t t = 1; t <= 12; ++t) r.Tick(bob, 1, t);
             for (uint32_t t = 1; t <= 5; ++t) r.Tick(ann, 0, t);
             r.Pump();
             const std::string late = command(0, 31, 5 + kRelayCommandLead + 1);
             ann.Send(late);   // made in tick 5, a moment after input 5
             r.Pump();
             // Input 6 makes 5 the acknowledgement and input 7 makes it 6. Ann's late command was
             // sent before input 6 on the same connection, so the relay has read and forwarded it
             // by then; this is why the acknowledgement stays one behind.
             r.Tick(ann, 0, 6);
             r.Tick(ann, 0, 7);
             const Packets got = r.Read(bob);
             const auto command = std::find(got.begin(), got.end(), late);
             const auto ackOf5 = std::find_if(got.begin(), got.end(), [](const std::string& p) {
                 return typeOf(p) == kRelayAck && sequenceOf(p) >= 5;
             });
             ASSERT_NE(command, got.end());
             ASSERT_NE(ackOf5, got.end()) << "the acknowledgement of 5 comes after input 6";
             EXPECT_LT(command - got.begin(), ackOf5 - got.begin());
         }},
        {"AfterTheZeroNoAcknowledgementBelowTwo",
         [] {
             const SRelayScript s = script();
             Relay r(s);
             r.JoinAll(s);
             // Two inputs from each would make the acknowledgement 1, which isn't sent. The zero
             // went out at the start, and the next one after it is 2, when both have sent input 3.
             for (uint32_t t = 1; t <= 2; ++t)
                 for (int i = 0; i < 2; ++i) r.Tick(r.clients[i], i, t);
             EXPECT_EQ(count(r.Read(r.clients[0]), kRelayAck), 0u);
             for (int i = 0; i < 2; ++i) r.Tick(r.clients[i], i, 3);
             const Packets acks = ofType(r.Read(r.clients[0]), kRelayAck);
             ASSERT_EQ(acks.size(), 1u);
             EXPECT_EQ(sequenceOf(acks[0]), 2u);
         }},
        {"AStartSendsSyncAckZeroGameDataThenTheLoadLine",
         [] {
             SRelayScript s = script();
             s.hasGameData = true;
             s.gameData = "_HudPing,1\n";
             Relay r(s);
             // JoinAll would read the start away, so the clients join by hand and the last four
             // packets of each are compared. What comes before them belongs to the lobby.
             for (const SRelayTicket& t : s.tickets) r.Join(t.ticket);
             r.Pump();
             for (size_t i = 0; i < 2; ++i) {
                 const Packets got = r.clients[i].Read(20);
                 ASSERT_GE(got.size(), 4u);
                 const Packets start(got.end() - 4, got.end());
                 EXPECT_EQ(start[0], bytes({12, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
                 EXPECT_EQ(start[1], bytes({13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
                 EXPECT_EQ(start[2], "\x17" + s.gameData);
                 EXPECT_EQ(start[3], std::string("\x19") + kLoadText);
             }
         }},
        {"AMismatchIsReportedWithItsSequenceAndReachesBoth",
         [] {
             const SRelayScript s = script();
             Relay r(s);
             r.JoinAll(s);
             for (uint32_t t = 1; t <= 4; ++t) r.Tick(r.clients[0], 0, t, 7);
             // Bob's sync value differs in tick 3 alone. The report must keep the sequence and
             // both values of that tick and still count four compared values for each slot, and
             // one server line goes out, though tick 4 agrees again.
             for (uint32_t t = 1; t <= 4; ++t) r.Tick(r.clients[1], 1, t, t == 3 ? 8 : 7);
             r.Pump();
             const SRelayMatchReport m = r.relay.Report().matches.at(0);
             EXPECT_TRUE(m.mismatch);
             EXPECT_EQ(m.mismatchSequence, 3u);
             EXPECT_EQ(m.mismatchValues, (std::map<int, int32_t>{{0, 7}, {1, 8}}));
             EXPECT_EQ(m.compared, (std::map<int, int>{{0, 4}, {1, 4}}));
             for (CRelayClient& c : r.clients) {
                 const Packets lines = ofType(c.Read(20), kRelayServerLine);
                 ASSERT_EQ(lines.size(), 1u);
                 EXPECT_EQ(text(lines[0]), "gmsg a 2 Server: Sync error at sequence 3");
             }
         }},
        {"ALeavingSlotIsDroppedAtAPlus22",
         [] {
             const SRelayScript s = script(true);
             Relay r(s);
             r.JoinAll(s);
             for (uint32_t t = 1; t <= 6; ++t)
                 for (int i = 0; i < 2; ++i) r.Tick(r.clients[i], i, t);
             r.Pump();
             r.clients[0].Read(20);
             r.clients[2].Read(20);
             r.clients[1].Send(bytes({kRelayLeave}));
             r.Pump();
             // Both players are at 6, so A is 5 and the marker's tick, low byte first, is 5 + 22 =
             // 27. That lies past A + 21, the furthest tick the clients in runWithDrops send on an
             // acknowledgement of A, so a client that keeps to this hasn't played it yet.
             const std::string marker = bytes({20, 1, 27, 0, 0, 0});   // A = 5
             EXPECT_EQ(r.clients[0].Read(20), Packets{marker});
             EXPECT_EQ(r.clients[2].Read(20), Packets{marker});
             // With Bob's slot gone Ann's input 8 is the least, which gives 7. If the slot still
             // counted, its last input 6 would keep the acknowledgement at 5.
             r.Tick(r.clients[0], 0, 7);
             r.Tick(r.clients[0], 0, 8);
             const Packets acks = ofType(r.Read(r.clients[0]), kRelayAck);
             ASSERT_FALSE(acks.empty()) << "the slot left counts no more";
             EXPECT_EQ(sequenceOf(acks.back()), 7u);
         }},
        {"AConcedeSendsItsMarkerAtAPlus22ToEveryone",
         [] {
             SRelayScript s = script();
             // The event is due at sequence 6, where the acknowledgement becomes 5, so the
             // marker's tick is again 5 + 22 = 27. The acknowledgement has to come out ahead of
             // the marker.
             s.events.push_back(relayEvent(RelayEvent::concede, 1, 6));
             Relay r(s);
             r.JoinAll(s);
             for (uint32_t t = 1; t <= 6; ++t) r.Tick(r.clients[0], 0, t);
             for (uint32_t t = 1; t <= 6; ++t) r.Tick(r.clients[1], 1, t);
             r.Pump();
             for (CRelayClient& c : r.clients) {
                 const Packets got = c.Read(20);
                 ASSERT_FALSE(got.empty());
                 EXPECT_EQ(got.back(), bytes({26, 1, 27, 0, 0, 0}));   // behind the acknowledgement of 5
                 EXPECT_EQ(sequenceOf(got[got.size() - 2]), 5u);
             }
         }},
        {"AFreshJoinOnceTheSeatsSocketIsGoneDropsTheSeatItHad",
         [] {
             const SRelayScript s = script();
             Relay r(s);
             r.JoinAll(s);
             for (uint32_t t = 1; t <= 6; ++t)
                 for (int i = 0; i < 2; ++i) r.Tick(r.clients[i], i, t);
             r.Pump();
             r.clients[1].Read(20);
             // The socket goes without a leave packet, so the slot is still held for a rejoin. The
             // fresh join that follows gives that up: Bob gets the drop marker and Ann the answer
             // of a first join.
             r.clients[0].Drop();
             r.Pump();
             CRelayClient& again = r.Join(kAnn);
             EXPECT_EQ(r.Read(r.clients[1]).front(), bytes({20, 0, 27, 0, 0, 0}));
             const Packets got = again.Read(20);
             ASSERT_FALSE(got.empty());
             EXPECT_EQ(got[0], bytes({15, 0, 1}));
         }},
        {"ASetUpThatIsNoObjectIsCountedNotRelayedAndTheConnectionStays",
         [] {
             const SRelayScript s = script();
             Relay r(s);
             r.JoinAll(s);
             // The type byte stands in a literal of its own, because the a of army is a hex digit
             // and would be read into the escape. The type is 14 in decimal, the key in the
             // malformed counts.
             r.clients[0].Send(std::string("\x0e") + "army=1");
             EXPECT_TRUE(r.Read(r.clients[1]).empty());
             EXPECT_EQ(r.relay.Report().malformed.at(14), 1);
             const std::string c = command(0, 31, 30);
             r.clients[0].Send(c);
             EXPECT_EQ(r.Read(r.clients[1]), Packets{c});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

// A join with a ticket whose seat a live connection holds is refused and
// the seat stays where it is: the match goes on, nobody is told of a drop.
// A rejoin still takes the seat over (a client rejoins once it lost its
// socket, which the relay may not have seen yet).
TEST(LockstepRelay, ATicketInUseIsRefusedToAJoinButNotToARejoin) {
    struct Case {
        const char* name;
        bool        rejoin;
    };
    const Case cases[] = {{"AJoin", false}, {"ARejoin", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SRelayScript s = script();
        Relay r(s);
        r.JoinAll(s);
        CRelayClient &ann = r.clients[0], &bob = r.clients[1];
        for (uint32_t t = 1; t <= 6; ++t)
            for (int i = 0; i < 2; ++i) r.Tick(r.clients[static_cast<size_t>(i)], i, t);
        r.Pump();
        ann.Read(20);
        bob.Read(20);
        CRelayClient& second = r.Client();
        if (c.rejoin) {
            // Ann's record, as her client holds it, on a second socket.
            second.record = ann.record;
            second.acknowledged = ann.acknowledged;
            second.unacknowledged = ann.unacknowledged;
            ASSERT_TRUE(second.Rejoin(r.relay.Ports().at(0), kAnn));
        } else {
            second.Join(kAnn);
        }
        // The relay has to see the rejoin while the clock is still 0; only then does the jump to
        // 1000 count as time since it.
        r.Pump();
        r.now = 1000;   // the rejoin's settle time
        r.Pump();
        second.Read(20);
        ann.Read(20);
        EXPECT_EQ(second.Closed(), !c.rejoin);
        EXPECT_EQ(ann.Closed(), c.rejoin) << "the seat's connection";
        EXPECT_EQ(count(bob.Read(20), kRelayDropMarker), 0u);
        EXPECT_EQ(r.relay.Report().rejoins.size(), c.rejoin ? 1u : 0u);
        // Whoever holds the seat plays on.
        CRelayClient& seat = c.rejoin ? second : ann;
        // Both send input 7, so the acknowledgement reaches 6 only if the socket that holds the
        // seat is really the one the relay takes Ann's input from.
        r.Tick(seat, 0, 7);
        r.Tick(bob, 1, 7);
        r.Pump();
        const Packets acks = ofType(bob.Read(20), kRelayAck);
        ASSERT_FALSE(acks.empty());
        EXPECT_EQ(sequenceOf(acks.back()), 6u);
    }
}

// A playing member that holds the match (its latest input is the least)
// and sends no further input for the silent time is dropped as one that
// left: 20 at A + 22 to the others, its socket closed, and the others play
// on. Bob, ahead and waiting for Ann, is never the one dropped.
TEST(LockstepRelay, APlayerWhoHoldsTheMatchWithoutInputIsDropped) {
    struct Case {
        const char* name;
        std::string annSends;     // after her input 6
        int64_t     inputAt;      // when she sends input 7 (-1: never)
    };
    const std::string army = framed(std::string("\x0e") + "army=1");
    // The middle rows show that neither half an input frame nor whole frames of other kinds count
    // as input. In the last row input 7 at 900 starts the 1000 ms anew, so the drop comes at 1900.
    const Case cases[] = {
        {"Silent", "", -1},
        {"HalfAFrame", framed(input(7, 0, 0)).substr(0, 6), -1},
        {"FramesThatAreNoInput", army + army + framed(chat("still here")), -1},
        {"AnInputPutsTheTimeBack", "", 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SRelayScript s = script();
        s.silentMs = 1000;
        Relay r(s);
        r.JoinAll(s);
        CRelayClient &ann = r.clients[0], &bob = r.clients[1];
        for (uint32_t t = 1; t <= 6; ++t)
            for (int i = 0; i < 2; ++i) r.Tick(r.clients[static_cast<size_t>(i)], i, t);
        for (uint32_t t = 7; t <= 27; ++t) r.Tick(bob, 1, t);
        ann.SendRaw(c.annSends);
        r.Pump();
        ann.Read(20);
        bob.Read(20);
        if (c.inputAt >= 0) {
            r.now = c.inputAt;
            r.Tick(ann, 0, 7);
            r.Pump();
            ann.Read(20);
            bob.Read(20);
        }
        const int64_t dropAt = (c.inputAt >= 0 ? c.inputAt : 0) + s.silentMs;
        r.now = dropAt - 1;
        EXPECT_EQ(count(r.Read(bob), kRelayDropMarker), 0u) << "not before the silent time";
        r.now = dropAt;
        // A is one less than Ann's last input: 6 - 1 = 5 puts the marker at 27, and after input 7
        // it is 6 and 28.
        const int a = c.inputAt >= 0 ? 6 : 5;
        const Packets got = r.Read(bob);
        ASSERT_FALSE(got.empty());
        // The marker has to be first. Without Ann the acknowledgement can move on to Bob's own
        // inputs, and those acknowledgements may come only behind it.
        EXPECT_EQ(got[0], bytes({20, 0, a + 22, 0, 0, 0}));
        EXPECT_EQ(count(got, kRelayDropMarker), 1u);
        ann.Read(20);
        EXPECT_TRUE(ann.Closed());
        // Bob alone now: his next input is acknowledged up to it.
        r.Tick(bob, 1, 28);
        const Packets acks = ofType(r.Read(bob), kRelayAck);
        ASSERT_FALSE(acks.empty());
        EXPECT_EQ(sequenceOf(acks.back()), 27u);
    }
}

// A connection that has not joined within the handshake time is closed;
// beyond kRelayMaxHandshakes waiting ones the oldest goes, so a player
// joins however many idle connections there are.
TEST(LockstepRelay, UnfinishedHandshakesAreClosedAndBounded) {
    const std::string upgrade = framed(std::string(kRelayUpgradeText, kRelayUpgradeLength));
    struct Case {
        const char* name;
        std::string sends;
    };
    // None of the rows gets as far as a join, so all of them must be closed at 3000, whatever was
    // sent.
    const Case cases[] = {
        {"Nothing", ""},
        {"HalfTheUpgradeLine", upgrade.substr(0, 20)},
        {"TheUpgradeLineOnly", upgrade},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SRelayScript s = script();
        s.handshakeMs = 3000;
        Relay r(s);
        CRelayClient& idle = r.Client();
        idle.SendRaw(c.sends);
        r.Pump();
        r.now = 2999;
        r.Read(idle);
        EXPECT_FALSE(idle.Closed());
        r.now = 3000;
        r.Read(idle);
        EXPECT_TRUE(idle.Closed());
        EXPECT_EQ(r.relay.Connections(), 0u);
    }
    {
        SCOPED_TRACE("more idle connections than the bound");
        SRelayScript s = script();
        s.handshakeMs = 3000;
        Relay r(s);
        // Eight more than the bound. The clients stay in the fixture and keep their sockets open,
        // so it is the relay that must close the surplus.
        for (int i = 0; i < kRelayMaxHandshakes + 8; ++i) r.Client();
        r.Pump();
        EXPECT_LE(r.relay.Connections(), static_cast<size_t>(kRelayMaxHandshakes));
        CRelayClient& ann = r.Join(kAnn);
        const Packets got = r.Read(ann);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0], bytes({15, 0, 1}));
        // A joined member no longer counts among the waiting handshakes, hence one more than the
        // bound.
        EXPECT_LE(r.relay.Connections(), static_cast<size_t>(kRelayMaxHandshakes) + 1);
        r.now = 3000;
        r.Pump();
        EXPECT_EQ(r.relay.Connections(), 1u) << "Ann's alone";
    }
}

// A client that sends and never reads: its own pings come back to it until
// the unread output passes the bound, then its connection is closed (a
// player has lost its socket: after the grace time the others are told).
TEST(LockstepRelay, AClientThatReadsNothingIsClosedAtTheOutputBound) {
    SRelayScript s = script();
    s.graceMs = 1000;
    Relay r(s);
    r.JoinAll(s);
    CRelayClient &ann = r.clients[0], &bob = r.clients[1];
    std::string flood;
    for (int i = 0; i < 4000; ++i) flood += framed(ping(0, static_cast<uint64_t>(i)));
    size_t sent = 0;
    // The same 4000 pings are sent again and again until the relay gives up. The limit of 2000
    // rounds ends the loop if it never does, and the ASSERT below then fails with the number of
    // bytes sent.
    for (int i = 0; i < 2000 && !ann.Closed(); ++i) {
        ann.SendRaw(flood);
        sent += flood.size();
        r.Pump();
        bob.Read(0);
    }
    ASSERT_TRUE(ann.Closed()) << sent << " bytes sent";
    const std::vector<std::string> log = r.relay.LogLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("reads nothing") != std::string::npos; }));
    // The clock stood at 0 through the whole flood, so Ann's grace time of 1000 ends here.
    r.now = 1000;
    EXPECT_EQ(count(r.Read(bob), kRelayDropMarker), 1u);
}

// A member's log and history keep the bounded tail. A rejoin from the
// match's start needs all of a player's record: once it was cut the
// rejoin is refused, and the slot is dropped after its grace time.
TEST(LockstepRelay, ARejoinThatNeedsWhatTheBoundCutIsRefused) {
    SRelayScript s = script();
    s.graceMs = 1000;
    s.settleMs = 100;
    Relay r(s);
    r.JoinAll(s);
    CRelayClient &ann = r.clients[0], &bob = r.clients[1];
    // One input from each gives no acknowledgement yet, so Ann's rejoin must start from the
    // beginning of the match, which is the part the pings below push out of the relay's log.
    r.Tick(ann, 0, 1);
    r.Tick(bob, 1, 1);
    for (size_t i = 0; i < kRelayMaxRecordPackets + 10; ++i) {
        ann.Send(ping(0, i));
        // Pumped and read now and then, so neither the socket buffers nor Ann's unread echoes fill
        // up; the output bound could otherwise close her connection before the record is cut.
        if (i % 1000 == 0) {
            r.Pump();
            ann.Read(0);
        }
    }
    r.Pump();
    ann.Read(20);
    bob.Read(20);
    ann.Drop();
    r.Pump();
    CRelayClient again;
    again.record = ann.record;
    ASSERT_TRUE(again.Rejoin(r.relay.Ports().at(0), kAnn));
    r.Pump();
    r.now = 100;
    r.Read(again);
    again.Read(20);
    EXPECT_TRUE(again.Closed());
    // A full grace time after the refusal at 100. No acknowledgement was ever given, so A is 0 and
    // the marker's tick is 22.
    r.now = 1100;
    EXPECT_EQ(r.Read(bob), Packets{bytes({20, 0, 22, 0, 0, 0})});
}

// Each row's frames go out raw, with the upgrade line as a frame like any other, because Join
// would add what some rows leave out. Only the first row stays open; the last two close a
// connection that had already joined.
TEST(LockstepRelay, JoinsAndWhatClosesAConnection) {
    const std::string upgrade(kRelayUpgradeText, kRelayUpgradeLength);
    std::string wrongUpgrade = upgrade;
    wrongUpgrade[5] = 'x';
    struct Case {
        const char* name;
        Packets     frames;
        bool        closed;
        Packets     answer;   // when it stays open
    };
    const Case cases[] = {
        {"AJoinGetsItsSlotAndTheLobby", {upgrade, join(kAnn)}, false,
         {bytes({15, 0, 1}), "\x0bsym set max_players 2\nsym set net_players 1\nsym set P_Name0 \"Ann Lee\"\n"
                             "varn roomHost \"Ann Lee\"\nvarn p 0 -1 -1\nvarn roomUpdate"}},
        {"NoUpgradeLine", {join(kAnn)}, true, {}},
        {"AWrongUpgradeLine", {wrongUpgrade, join(kAnn)}, true, {}},
        {"AnUnknownTicket", {upgrade, join(999)}, true, {}},
        {"AWrongVersion", {upgrade, join(kAnn, false, 67563)}, true, {}},
        {"AShortJoin", {upgrade, join(kAnn).substr(0, 100)}, true, {}},
        {"AnUnknownRejoin", {upgrade, rejoin(999)}, true, {}},
        {"AFrameBelowType8", {upgrade, join(kAnn), bytes({7, 1})}, true, {}},
        {"AnEmptyFrame", {upgrade, join(kAnn), std::string()}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SRelayScript s = script();
        s.tickets[0].name = "Ann Lee";
        Relay r(s);
        CRelayClient& client = r.Client();
        for (const std::string& f : c.frames) client.SendRaw(framed(f));
        Packets got = r.Read(client);
        if (!client.Closed()) {
            const Packets more = client.Read(20);
            got.insert(got.end(), more.begin(), more.end());
        }
        EXPECT_EQ(client.Closed(), c.closed);
        if (!c.closed) {
            // Only one of the script's two tickets has joined, so the match doesn't start and the
            // slot and the lobby are the whole answer.
            EXPECT_EQ(got, c.answer);
        } else {
            EXPECT_FALSE(r.relay.LogLines().empty()) << "a closed connection is logged";
        }
    }
}

// Each bad packet must raise one counter, reach nobody and leave the connection open, which a good
// command sent afterwards proves. A malformed packet is counted under its type, as is one the
// relay knows but doesn't take from this sender.
TEST(LockstepRelay, BadPacketsAreCountedAndTheConnectionStays) {
    struct Case {
        const char* name;
        int         sender;
        std::string packet;
        uint8_t     malformed;    // 0: none
        uint8_t     unhandled;    // 0: none
        bool        wrongSlot;
    };
    const Case cases[] = {
        {"ACommandOfTheWrongLength", 0, command(0, 31, 30) + "x", 18, 0, false},
        {"ACommandOfAnUnknownType", 0, bytes({18, 0, 60, 1, 0, 0}), 18, 0, false},
        {"ACommandNamingAnotherSlot", 0, command(1, 31, 30), 0, 0, true},
        {"AShortInput", 0, input(1, 0, 0).substr(0, 12), 29, 0, false},
        {"AShortChat", 0, chat("hi").substr(0, 10), 17, 0, false},
        {"ADropMarkerFromAClient", 0, bytes({20, 1, 50, 0, 0, 0}), 0, 20, false},
        {"GameDataFromAClient", 0, "\x17_x,1", 0, 23, false},
        {"AConcedeMarkerFromAClient", 0, bytes({26, 1, 50, 0, 0, 0}), 0, 26, false},
        {"AStartFromAnotherThanTheHost", 1, bytes({16}), 0, 16, false},
        {"ASecondJoin", 0, join(kAnn), 0, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SRelayScript s = script();
        Relay r(s);
        r.JoinAll(s);
        CRelayClient& from = r.clients[static_cast<size_t>(c.sender)];
        CRelayClient& other = r.clients[static_cast<size_t>(1 - c.sender)];
        from.Send(c.packet);
        EXPECT_TRUE(r.Read(other).empty()) << "nothing is relayed";
        const SRelayReport report = r.relay.Report();
        EXPECT_EQ(report.malformed.count(c.malformed), c.malformed != 0 ? 1u : 0u);
        EXPECT_EQ(report.unhandled.count(c.unhandled), c.unhandled != 0 ? 1u : 0u);
        EXPECT_EQ(report.wrongSlotCommands, c.wrongSlot ? 1 : 0);
        const std::string good = command(c.sender, 31, 40);
        from.Send(good);
        EXPECT_EQ(r.Read(other), Packets{good}) << "the connection stays";
        EXPECT_FALSE(from.Closed());
    }
}

// Chat leaves the relay as a server line with the sender's name, to the sender as well. A leading
// ! picks the team and is cut off, control characters are removed so the text can't begin a second
// line, and a text with nothing left sends nothing.
TEST(LockstepRelay, ChatBecomesServerLines) {
    struct Case {
        const char* name;
        int         sender;      // 3: the spectator
        std::string packet;
        const char* line;        // nullptr: nobody gets one
        bool        toTeamOnly;  // Ann and Cat (team 0), not Bob nor Eve
    };
    const Case cases[] = {
        {"ToEveryone", 0, chat("hello all"), "gmsg a 2 Ann:hello all", false},
        {"ToTheTeam", 0, chat("!go left"), "gmsg t 2 Ann:go left", true},
        {"ControlCharactersRemoved", 1, chat("a\nexec boot.txt\r\x01"), "gmsg a 2 Bob:aexec boot.txt", false},
        {"FromTheSpectator", 3, spectatorChat(600, "nice"), "gmsg s 2 Eve:nice", false},
        {"Empty", 0, chat(""), nullptr, false},
        {"OnlyTheTeamMark", 0, chat("!"), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SRelayScript s = script(true, true);
        Relay r(s);
        r.JoinAll(s);
        const size_t order[] = {0, 1, 2, 3};   // Ann, Bob, Cat, Eve as joined
        r.clients[static_cast<size_t>(c.sender == 3 ? 3 : c.sender)].Send(c.packet);
        r.Pump();
        for (size_t i : order) {
            const Packets lines = ofType(r.clients[i].Read(20), kRelayServerLine);
            const bool gets = c.line != nullptr && (!c.toTeamOnly || i == 0 || i == 2);
            ASSERT_EQ(lines.size(), gets ? 1u : 0u) << "client " << i;
            if (gets) {
                EXPECT_EQ(text(lines[0]), c.line);
            }
        }
    }
}

// The room's settings as the backend hands them over (the host's size in
// place of the script's, a mode added) go to every member in the lobby
// lines, again at once when one changes there, and into the load; a name
// or value that is not one plain token is refused and changes nothing.
TEST(LockstepRelay, TheRoomsSettingsGoToEveryJoinerAndIntoTheLoad) {
    SRelayScript s = script();
    s.autoStart = false;
    Relay r(s);
    // max_players is already in the script and keeps its first place with the new value; NetMode
    // isn't and goes behind the script's lines.
    ASSERT_TRUE(r.relay.SetRoomSymbol("max_players", "4"));
    ASSERT_TRUE(r.relay.SetRoomSymbol("NetMode", "coop"));
    CRelayClient& ann = r.Join(kAnn);
    Packets lobby = ofType(r.Read(ann), kRelayServerLine);
    ASSERT_EQ(lobby.size(), 1u);
    EXPECT_EQ(text(lobby[0]), "sym set max_players 4\nsym set net_players 1\nsym set NetMode coop\n"
                              "sym set P_Name0 Ann\nvarn roomHost Ann\nvarn p 0 -1 -1\nvarn roomUpdate");
    CRelayClient& bob = r.Join(kBob);
    lobby = ofType(r.Read(bob), kRelayServerLine);
    ASSERT_EQ(lobby.size(), 1u);
    EXPECT_EQ(text(lobby[0]).rfind("sym set max_players 4\nsym set net_players 1\nsym set NetMode coop\n", 0), 0u)
        << text(lobby[0]);
    ann.Read(20);

    ASSERT_TRUE(r.relay.SetRoomSymbol("max_players", "3"));
    for (CRelayClient* c : {&ann, &bob}) {
        lobby = ofType(r.Read(*c), kRelayServerLine);
        ASSERT_EQ(lobby.size(), 1u);
        EXPECT_EQ(text(lobby[0]).rfind("sym set max_players 3\nsym set net_players 1\n", 0), 0u) << text(lobby[0]);
    }

    // Names and values are put into lines of the form sym set name value, so a blank, a line end,
    // a semicolon, a quote or a dollar sign could change what such a line does. An empty name or
    // value is refused as well.
    const struct {
        const char* name;
        const char* symbol;
        const char* value;
    } refused[] = {
        {"a blank in the name", "max players", "4"},       {"a blank in the value", "max_players", "4 5"},
        {"a second line", "max_players", "4\nexit"},       {"a second command", "max_players", "4;exit"},
        {"a quote", "max_players", "\"4\""},               {"an expansion", "max_players", "$P_Name"},
        {"no value", "max_players", ""},                   {"no name", "", "4"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(r.relay.SetRoomSymbol(c.symbol, c.value));
        EXPECT_TRUE(ofType(r.Read(ann), kRelayServerLine).empty());
    }

    ann.Send(bytes({kRelayStart}));
    const Packets load = ofType(r.Read(ann), kRelayServerText);
    ASSERT_EQ(load.size(), 1u);
    EXPECT_EQ(text(load[0]),
              "sym set max_players 3\nsym set net_players 1\nsym set NetMode coop\nloadmap maps/arena.lvl");
}

// A player's craft set-up (what the backend answered its "configureArmy"
// with) becomes its room texts in every lobby packet from then on, ahead of
// the room update; a later set-up replaces it. A spectator's is refused.
TEST(LockstepRelay, SetUpsBecomeTheRoomsCustomisationTexts) {
    SRelayScript s = script(true);
    s.autoStart = false;
    Relay r(s);
    CRelayClient& ann = r.Join(kAnn);
    CRelayClient& bob = r.Join(kBob);
    r.Read(ann);
    r.Read(bob);
    ann.Send(std::string("\x0e") + R"({"Pilot":"Ace","Color":"Red2","Item":"NoItem","Flair":["Horns","",)"
                                   R"("Cape"],"Pets":["Owl","NoPet","NoPet"],"Units":["Tank"]})");
    // The colour and the flair are joined with dots, and so are the pets. The empty second flair
    // keeps its place, which gives the two dots in Horns..Cape; the other keys of the set-up don't
    // appear.
    const char* annTexts = "sym set P_Ext0 Red2.Horns..Cape\nsym set P_Pets0 Owl.NoPet.NoPet\n";
    for (CRelayClient* c : {&ann, &bob}) {
        const Packets lobby = ofType(r.Read(*c), kRelayServerLine);
        ASSERT_EQ(lobby.size(), 1u);
        EXPECT_EQ(text(lobby[0]), std::string("sym set max_players 2\nsym set net_players 1\nsym set P_Name0 Ann\n") +
                                      annTexts + "sym set P_Name1 Bob\nvarn roomHost Ann\nvarn p 0 -1 -1\n"
                                      "varn p 1 -1 -1\nvarn roomUpdate");
    }
    // Every later lobby packet carries it again (the room update empties
    // the texts it read); each part keeps only what cannot split or end it.
    bob.Send(std::string("\x0e") + R"({"color":"Gre.en 1","flair":["a\"b;c","$x","Fl\nair"],"PETS":[7]})");
    const Packets lobby = ofType(r.Read(ann), kRelayServerLine);
    ASSERT_EQ(lobby.size(), 1u);
    EXPECT_NE(text(lobby[0]).find(annTexts), std::string::npos) << text(lobby[0]);
    // Keys match whatever their case. Dots, blanks, quotes, semicolons and dollar signs are taken
    // out of each part, so Gre.en 1 becomes Green1. The backslash of \n goes and the n stays,
    // hence Flnair. PETS has one entry, and the two missing ones are left empty, which gives 7 and
    // two dots.
    EXPECT_NE(text(lobby[0]).find("sym set P_Ext1 Green1.abc.x.Flnair\nsym set P_Pets1 7..\n"), std::string::npos)
        << text(lobby[0]);
    r.Read(bob);

    for (const char* refused : {"{}", "[\"Color\",\"Red\"]", "{\"Color\":", "Red.a.b.c"}) {
        SCOPED_TRACE(refused);
        const int before = r.relay.Report().malformed.count(14) ? r.relay.Report().malformed.at(14) : 0;
        ann.Send(std::string("\x0e") + refused);
        EXPECT_TRUE(ofType(r.Read(bob), kRelayServerLine).empty()) << "nothing changed";
        EXPECT_EQ(r.relay.Report().malformed.at(14), before + 1);
    }
    CRelayClient& eve = r.Join(kEve, true);
    r.Read(eve);
    // Eve's join has sent a lobby packet to Ann; it is read here so that the check below sees only
    // what Eve's set-up causes.
    r.Read(ann);
    eve.Send(std::string("\x0e") + R"({"Color":"Yellow"})");
    EXPECT_TRUE(ofType(r.Read(ann), kRelayServerLine).empty()) << "a spectator has no slot to show";
}

// Only Ann joins, so no match starts and the lobby can show each measurement. Times come from the
// relay's clock: asked at 1000 and answered at 1040 makes 40, the probe answered at 1055 makes 55.
TEST(LockstepRelay, PingsAreEchoedSentAndMeasured) {
    SRelayScript s = script();
    s.pingMs = 1000;
    Relay r(s);
    CRelayClient& ann = r.Join(kAnn);
    r.Read(ann);
    r.now = 1000;
    const Packets got = r.Read(ann);
    const Packets pings = ofType(got, kRelayPing);
    const Packets probes = ofType(got, kRelayTimeProbe);
    ASSERT_EQ(pings.size(), 1u);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(pings[0][1], 1) << "the relay's ping asks for an answer";
    EXPECT_EQ(probes[0].size(), 5u);

    // The answers: measured, not echoed; the lobby shows each.
    r.now = 1040;
    std::string answer = pings[0];
    answer[1] = 0;
    ann.Send(answer);
    Packets lobby = r.Read(ann);
    ASSERT_EQ(lobby.size(), 1u);
    EXPECT_NE(text(lobby[0]).find("varn p 0 40 40\n"), std::string::npos) << text(lobby[0]);
    r.now = 1055;
    std::string probeAnswer = probes[0];
    probeAnswer += bytes({40, 0});
    ann.Send(probeAnswer);
    lobby = r.Read(ann);
    ASSERT_EQ(lobby.size(), 1u);
    EXPECT_NE(text(lobby[0]).find("varn p 0 55 55\n"), std::string::npos) << text(lobby[0]);
    // The probe was answered already, so the same bytes a second time match nothing and cause no
    // lobby packet.
    ann.Send(probeAnswer);
    EXPECT_TRUE(r.Read(ann).empty()) << "an answer to no probe of ours";

    // The client's own ping comes back unchanged.
    const std::string own = ping(0, 0x1122334455667788ull);
    ann.Send(own);
    EXPECT_EQ(r.Read(ann), Packets{own});
}

// A match of two model clients with a lost socket: the relay drops Ann's
// socket at the scripted sequences (its unsent output lost with it), she
// rejoins as the game does, and the match goes on to `last`. Every command
// carries its client and tick, so a duplicate shows.
struct SRejoinRun {
    std::vector<SRelayRejoin> rejoins;
    // s and k worked out from Ann's own side at each loss, to be compared with what the relay
    // reports in rejoins; entry i of all three belongs to the same loss.
    std::vector<uint32_t>     expectedS;
    std::vector<int>          expectedK;
    Packets                   annGot, bobGot;    // the commands each let through
    uint32_t                  annAcknowledged = 0, bobAcknowledged = 0;
    bool                      lostDuringRejoin = false;
};

// Plays startMatches matches and loses Ann's socket in the last of them once for each entry of
// dropAt. The entries must rise and stay within last, as they are worked through in order by
// nextDrop.
SRejoinRun runWithDrops(const std::vector<uint32_t>& dropAt, uint32_t last, int startMatches = 1) {
    SRelayScript s = script();
    s.settleMs = 100;
    Relay r(s);
    r.JoinAll(s);
    CRelayClient &ann = r.clients[0], &bob = r.clients[1];
    SRejoinRun run;
    // Doesn't run for a single match. The number of the match is the fill of its commands, so one
    // that leaks into a later match differs from those expected there.
    for (int m = 1; m < startMatches; ++m) {
        // Earlier matches on the same connections, each with commands.
        for (uint32_t t = 1; t <= 30; ++t) {
            r.Tick(ann, 0, t, 0, t % 5 == 0, static_cast<char>(m));
            r.Tick(bob, 1, t, 0, t % 5 == 0, static_cast<char>(m));
            r.Pump();
            ann.Read(5);
            bob.Read(5);
        }
        ann.Send(bytes({kRelayStart}));
        r.Pump();
        for (CRelayClient* c : {&ann, &bob}) {
            c->Read(20);
            c->record.clear();   // the map load empties the record
        }
    }
    const int match = startMatches;
    const char fill = static_cast<char>(match);
    const size_t annFrom = ann.delivered.size(), bobFrom = bob.delivered.size();
    for (uint32_t at : dropAt) {
        // Added only now, with the number of this match, as the earlier ones run through the same
        // sequences.
        r.relay.AddEvent(relayEvent(RelayEvent::dropSocket, 0, at, match));
    }
    size_t nextDrop = 0;
    uint32_t annNext = 1, bobNext = 1;
    // The round limit ends a match that hangs; the comparisons in the test then fail instead of
    // the loop running for ever.
    for (int round = 0; round < 400 && (annNext <= last || bobNext <= last); ++round) {
        // Each runs ahead as far as its last acknowledgement lets it.
        while (bobNext <= last && bobNext <= bob.acknowledged + kRelayCommandLead + 1) {
            // The last tick allowed is the acknowledgement plus 21, so with none yet inputs 1 to
            // 21 go out in the first round. Bob puts a command in each fourth tick and Ann in each
            // third, which the test repeats in its calls of expectedCommands.
            r.Tick(bob, 1, bobNext, 0, bobNext % 4 == 0, fill);
            ++bobNext;
        }
        while (annNext <= last && annNext <= ann.acknowledged + kRelayCommandLead + 1) {
            r.Tick(ann, 0, annNext, 0, annNext % 3 == 0, fill);
            ++annNext;
        }
        r.Pump();
        ann.Read(5);
        bob.Read(5);
        if (nextDrop < dropAt.size() && ann.Closed()) {
            // What the relay had of her: the record from input s to the input
            // the socket was dropped at.
            // (The command made in that tick left after it and was lost.)
            size_t k = 0;
            // k is the place, counted from 1, of the input with the drop's sequence. For a drop at
            // 12 the record holds inputs 1 to 12 and the commands of ticks 3, 6 and 9 up to there,
            // so k is 15.
            for (size_t i = 0; i < ann.record.size(); ++i)
                if (typeOf(ann.record[i]) == kRelayInput && sequenceOf(ann.record[i]) == dropAt[nextDrop]) k = i + 1;
            // An acknowledgement below 2 counts as none, and the rejoin then starts at 0, the
            // beginning of the match.
            run.expectedS.push_back(ann.acknowledged >= 2 ? ann.acknowledged : 0);
            run.expectedK.push_back(static_cast<int>(k));
            ++nextDrop;
            EXPECT_TRUE(ann.Rejoin(r.relay.Ports().at(0), kAnn));
            r.Pump();
            ann.Read(20);
        }
    }
    r.Pump();
    ann.Read(20);
    bob.Read(20);
    run.rejoins = r.relay.Report().rejoins;
    // Everything delivered since this match started: a command of an
    // earlier match among them would show.
    for (size_t i = annFrom; i < ann.delivered.size(); ++i)
        if (typeOf(ann.delivered[i]) == kRelayCommand) run.annGot.push_back(ann.delivered[i]);
    for (size_t i = bobFrom; i < bob.delivered.size(); ++i)
        if (typeOf(bob.delivered[i]) == kRelayCommand) run.bobGot.push_back(bob.delivered[i]);
    run.annAcknowledged = ann.acknowledged;
    run.bobAcknowledged = bob.acknowledged;
    run.lostDuringRejoin = ann.lostDuringRejoin;
    return run;
}

// Builds what the other side should have got, with the same tick arithmetic as Relay::Tick. For
// last 70 and every 3 that is 23 commands, the first made in tick 3 for tick 24 and the last made
// in 69 for 90.
Packets expectedCommands(int slot, uint32_t last, uint32_t every, char fill) {
    Packets out;
    for (uint32_t t = 1; t <= last; ++t)
        if (t % every == 0) out.push_back(command(slot, 31, t + kRelayCommandLead + 1, fill));
    return out;
}

TEST(LockstepRelay, RejoinResendsFromItsAcknowledgementAndDropsTheDuplicates) {
    struct Case {
        const char*           name;
        std::vector<uint32_t> dropAt;
        int                   matches;
    };
    const Case cases[] = {
        // (Both send their first 21 inputs at once, so a drop below 22 comes
        // before any acknowledgement.)
        {"AfterTheFirstAcknowledgement", {30}, 1},
        {"BeforeTheFirstAcknowledgement", {2}, 1},
        {"ASecondLossAfterTheRejoin", {30, 55}, 1},
        {"ALossBeforeTheFirstThenOneAfterIt", {12, 40}, 1},
        {"BeforeTheFirstAcknowledgementOfASecondMatch", {2}, 2},
        {"AfterTheFirstAcknowledgementOfASecondMatch", {30}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t last = 70;
        const SRejoinRun run = runWithDrops(c.dropAt, last, c.matches);
        ASSERT_EQ(run.rejoins.size(), c.dropAt.size());
        for (size_t i = 0; i < run.rejoins.size(); ++i) {
            EXPECT_EQ(run.rejoins[i].s, run.expectedS[i]) << "rejoin " << i;
            EXPECT_EQ(run.rejoins[i].k, run.expectedK[i]) << "rejoin " << i;
            EXPECT_FALSE(run.rejoins[i].resendDiffered);
            EXPECT_EQ(run.rejoins[i].match, c.matches);
        }
        for (size_t i = 0; i < c.dropAt.size(); ++i) {
            // An input below 22 leaves in the first burst, when s can only be 0; from 22 on Ann
            // needed an acknowledgement to send it.
            if (c.dropAt[i] < 22) {
                EXPECT_EQ(run.rejoins[i].s, 0u) << "rejoin " << i;
            } else {
                EXPECT_GE(run.rejoins[i].s, 2u) << "rejoin " << i;
            }
        }
        EXPECT_FALSE(run.lostDuringRejoin);
        // Each command reached the other once, and none of an earlier match.
        const char fill = static_cast<char>(c.matches);
        // Comparing the whole lists finds a lost, doubled or reordered command, and the fill finds
        // one of an earlier match.
        EXPECT_EQ(run.bobGot, expectedCommands(0, last, 3, fill));
        EXPECT_EQ(run.annGot, expectedCommands(1, last, 4, fill));
        EXPECT_EQ(run.annAcknowledged, last - 1);
        EXPECT_EQ(run.bobAcknowledged, last - 1);
    }
}

// The first match is played with sync value 1 and the second with 2. Were sequences of the first
// still compared or acknowledged in the second, a mismatch would be reported or the first
// acknowledgement would not be 2.
TEST(LockstepRelay, TwoMatchesOnOneConnection) {
    const SRelayScript s = script();
    Relay r(s);
    r.JoinAll(s);
    CRelayClient &ann = r.clients[0], &bob = r.clients[1];
    for (uint32_t t = 1; t <= 30; ++t) {
        r.Tick(ann, 0, t, 1);
        r.Tick(bob, 1, t, 1);
    }
    r.Pump();
    ann.Read(20);
    bob.Read(20);
    ann.Send(bytes({kRelayStart}));
    r.Pump();
    for (CRelayClient* c : {&ann, &bob}) {
        const Packets got = c->Read(20);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0], bytes({12, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(got[1], bytes({13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(got[2], std::string("\x19") + kLoadText);
        c->record.clear();
    }
    // The second match acknowledges from its own inputs: 2 first, not 29.
    Packets acks;
    for (uint32_t t = 1; t <= 25; ++t) {
        r.Tick(ann, 0, t, 2);
        r.Tick(bob, 1, t, 2);
        r.Pump();
        const Packets got = ofType(ann.Read(5), kRelayAck);
        acks.insert(acks.end(), got.begin(), got.end());
    }
    ASSERT_FALSE(acks.empty());
    EXPECT_EQ(sequenceOf(acks.front()), 2u);
    EXPECT_EQ(sequenceOf(acks.back()), 24u);
    const SRelayReport report = r.relay.Report();
    ASSERT_EQ(report.matches.size(), 2u);
    EXPECT_EQ(report.matches[1].compared.at(0), 25);
    EXPECT_FALSE(report.matches[1].mismatch);
}

// Each row puts one event in the script and looks at what inputs 1 to 5 set off. A slot of -1
// sends to both clients, and the value 2 of countOnlySync comes back as the second byte of its
// packet.
TEST(LockstepRelay, FaultHooks) {
    struct Case {
        const char*           name;
        SRelayEvent           event;
        std::vector<Packets>  expected;   // Ann's, Bob's packets after their inputs 1..5 (acks left out)
        bool                  annClosed;
    };
    auto event = [](RelayEvent kind, int slot, uint32_t at, int value = 0, const char* line = "") {
        return relayEvent(kind, slot, at, 0, value, line);
    };
    const Case cases[] = {
        {"SuspendOneSlot", event(RelayEvent::suspend, 0, 3), {{bytes({24})}, {}}, false},
        {"CountOnlySyncToEveryone", event(RelayEvent::countOnlySync, -1, 3, 2),
         {{bytes({12, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})}, {bytes({12, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})}},
         false},
        {"AServerLineForRefusalTests", event(RelayEvent::serverLine, 0, 4, 0, "exec boot.txt"),
         {{"\x19" "exec boot.txt"}, {}}, false},
        {"DropTheSocketAfterPackets", event(RelayEvent::dropSocketAfter, 0, 3), {{}, {}}, true},
        {"DropTheSocketAtASequence", event(RelayEvent::dropSocket, 0, 4), {{}, {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SRelayScript s = script();
        s.events.push_back(c.event);
        Relay r(s);
        r.JoinAll(s);
        for (uint32_t t = 1; t <= 5; ++t)
            for (int i = 0; i < 2; ++i) r.Tick(r.clients[static_cast<size_t>(i)], i, t);
        r.Pump();
        for (size_t i = 0; i < 2; ++i) {
            Packets got = r.clients[i].Read(20);
            // How many acknowledgements arrive depends on how the relay's reads group the inputs,
            // so they are left out of the comparison.
            got.erase(std::remove_if(got.begin(), got.end(), [](const std::string& p) { return typeOf(p) == kRelayAck; }),
                      got.end());
            if (!(i == 0 && c.annClosed)) {
                EXPECT_EQ(got, c.expected[i]) << "client " << i;
            }
        }
        EXPECT_EQ(r.clients[0].Closed(), c.annClosed);
    }
}

TEST(LockstepRelay, RefusedRejoinAndHeldAcknowledgements) {
    {
        SCOPED_TRACE("a refused rejoin closes that connection");
        SRelayScript s = script();
        s.events.push_back(relayEvent(RelayEvent::refuseRejoin, 0));
        Relay r(s);
        r.JoinAll(s);
        r.clients[0].Drop();
        r.Pump();
        CRelayClient& again = r.Client();
        again.SendRaw(framed(std::string(kRelayUpgradeText, kRelayUpgradeLength)));
        again.SendRaw(framed(rejoin(kAnn)));
        r.Read(again);
        EXPECT_TRUE(again.Closed());
        EXPECT_TRUE(r.relay.Report().rejoins.empty());
    }
    {
        SCOPED_TRACE("acknowledgements held back");
        SRelayScript s = script();
        s.ackDelayMs = 100;
        Relay r(s);
        r.JoinAll(s);
        for (uint32_t t = 1; t <= 6; ++t)
            for (int i = 0; i < 2; ++i) r.Tick(r.clients[static_cast<size_t>(i)], i, t);
        // The clock is still 0, so the acknowledgements wait. At 100 a single one leaves, and it
        // is the newest, 6 - 1 = 5, in place of one for each step.
        EXPECT_EQ(count(r.Read(r.clients[0]), kRelayAck), 0u);
        r.now = 100;
        const Packets acks = ofType(r.Read(r.clients[0]), kRelayAck);
        ASSERT_EQ(acks.size(), 1u);
        EXPECT_EQ(sequenceOf(acks[0]), 5u);
    }
    {
        SCOPED_TRACE("a lost slot is dropped after its grace time");
        SRelayScript s = script();
        s.graceMs = 1000;
        Relay r(s);
        r.JoinAll(s);
        for (uint32_t t = 1; t <= 6; ++t)
            for (int i = 0; i < 2; ++i) r.Tick(r.clients[static_cast<size_t>(i)], i, t);
        r.Pump();
        r.clients[1].Read(20);
        r.clients[0].Drop();
        r.Pump();
        r.now = 999;
        EXPECT_TRUE(r.Read(r.clients[1]).empty());
        r.now = 1000;
        EXPECT_EQ(r.Read(r.clients[1]), Packets{bytes({20, 0, 27, 0, 0, 0})});
    }
}

// Both send their result of the match; the relay takes them in without passing them on and
// compares them. With team 1 from both the report line ends in agree, with 1 and 0 in differ.
TEST(LockstepRelay, MatchResultsAreComparedInTheReport) {
    struct Case {
        const char* name;
        int8_t      bobTeam;
        bool        agree;
    };
    const Case cases[] = {{"Agreeing", 1, true}, {"Differing", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SRelayScript s = script();
        Relay r(s);
        r.JoinAll(s);
        r.clients[0].Send(matchOver(900, 1));
        r.clients[1].Send(matchOver(900, c.bobTeam));
        EXPECT_TRUE(r.Read(r.clients[1]).empty()) << "message 22 is not relayed";
        const SRelayMatchReport m = r.relay.Report().matches.at(0);
        ASSERT_EQ(m.results.size(), 2u);
        EXPECT_EQ(m.resultsAgree, c.agree);
        const std::vector<std::string> lines = r.relay.Report().Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("match 1 results ") + (c.agree ? "agree" : "differ")),
                  lines.end());
    }
}

// A refused script must give an error text as well. The first row is parsed once more after the
// loop and its fields checked, so it has to stay the first.
TEST(LockstepRelay, ScriptLines) {
    struct Case {
        const char* name;
        const char* text;
        bool        ok;
    };
    const Case cases[] = {
        {"Everything",
         "# a comment\nticket 4294967397 0 \"Ann Lee\"\nticket 102 1 Bob team 0\nticket 104 0 Eve spectator\n"
         "host 1\nsymbols sym set max_players 2\nload loadmap maps/arena.lvl\nautostart off\ngrace 500\nping 0\n"
         "settle 50\nackdelay 10\nhandshake 3000\nsilent 15000\ndrop 1 30\nconcede 0 40 match 2\nfault dropSocket 0 12\n"
         "fault dropSocketAfter 1 9 match 1\nfault refuseRejoin 0\nfault suspend * 5\nfault countOnlySync 1 6 2\n"
         "fault line * 7 exec boot.txt\n",
         true},
        {"ASlotAbove7", "ticket 1 8 Ann\n", false},
        {"TwoPlayersOnOneSlot", "ticket 1 0 Ann\nticket 2 0 Bob\n", false},
        {"ATicketTwice", "ticket 1 0 Ann\nticket 1 1 Bob\n", false},
        {"ANegativeTicket", "ticket -1 0 Ann\n", false},
        {"AnUnknownFault", "fault explode 0 1\n", false},
        {"AnUnknownWord", "tickets 1 0 Ann\n", false},
        {"AMissingGameDataFile", "gamedata nowhere.txt\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SRelayScript s;
        std::string error;
        EXPECT_EQ(parseRelayScript(c.text, ".", s, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
        }
    }
    SRelayScript s;
    std::string error;
    ASSERT_TRUE(parseRelayScript(cases[0].text, ".", s, error));
    ASSERT_EQ(s.tickets.size(), 3u);
    // 4294967397 is 2^32 + 101, the same as kAnn. Read into 32 bits it would come out as 101.
    EXPECT_EQ(s.tickets[0].ticket, 4294967397ull);
    EXPECT_EQ(s.tickets[0].name, "Ann Lee");
    EXPECT_EQ(s.tickets[1].team, 0);
    EXPECT_TRUE(s.tickets[2].spectator);
    EXPECT_EQ(s.hostSlot, 1);
    EXPECT_EQ(s.symbolLines, std::vector<std::string>{"sym set max_players 2"});
    EXPECT_EQ(s.loadLine, "loadmap maps/arena.lvl");
    EXPECT_FALSE(s.autoStart);
    EXPECT_EQ(s.handshakeMs, 3000);
    EXPECT_EQ(s.silentMs, 15000);
    // One for each of the drop, concede and fault lines, kept in the order of the script: the
    // concede line with match 2 is events[1].
    EXPECT_EQ(s.events.size(), 8u);
    EXPECT_EQ(s.events[1].match, 2);
    EXPECT_EQ(s.events.back().text, "exec boot.txt");
}

TEST(LockstepRelay, TheProgramServesItsScriptAndReportsAtExit) {
    const fs::path scratch = peer_harness::testScratch();
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the program starts.
    std::ofstream(scratch / "data.txt") << "_HudPing,1\n";
    std::ofstream(scratch / "match.txt") << "ticket 101 0 Ann\nticket 102 1 Bob\nping 0\n"
                                            "symbols sym set max_players 2\nload loadmap maps/arena.lvl\n"
                                            "gamedata data.txt\n";
    const fs::path log = scratch / "relay.log";
    peer_harness::CPeerProcess peer;
    std::string error;
    ASSERT_TRUE(peer.Start({peer_harness::builtProgram("lockstepRelay"), "--script", (scratch / "match.txt").string(),
                            "--log", log.string()},
                           1, &error))
        << error;
    CRelayClient ann, bob;
    ASSERT_TRUE(ann.Connect(peer.Ports().at(0)));
    ASSERT_TRUE(bob.Connect(peer.Ports().at(0)));
    ann.Join(101);
    bob.Join(102);
    // The relay runs in another process, so there is nothing to pump. This reads until a packet of
    // the type is there, the connection closes or 100 tries are used up, and returns all it got on
    // the way.
    auto readUntil = [](CRelayClient& c, uint8_t type) {
        Packets all;
        for (int i = 0; i < 100 && count(all, type) == 0 && !c.Closed(); ++i) {
            const Packets got = c.Read(50);
            all.insert(all.end(), got.begin(), got.end());
        }
        return all;
    };
    const Packets start = readUntil(ann, kRelayServerText);
    EXPECT_EQ(count(start, kRelayGameData), 1u);
    readUntil(bob, kRelayServerText);
    for (uint32_t t = 1; t <= 5; ++t) {
        ann.Send(input(t, 3, 0));
        bob.Send(input(t, 3, 0));
    }
    ann.Send(std::string("\x0e") + "army");
    ann.Send(command(0, 31, 26));
    // Ann's packets arrive in the order sent, so once Bob has her command the relay has read her
    // inputs and the bad set-up, and the counts below can't miss them.
    EXPECT_EQ(count(readUntil(bob, kRelayCommand), kRelayCommand), 1u);
    // The report is printed at exit, so the program has to be stopped before its output is read.
    EXPECT_TRUE(peer.Stop(5000, &error)) << error;
    const std::string out = peer.Output();
    // Each text includes the line end, so compared 5 can't be found in compared 50.
    for (const char* line : {"match 1 slot 0 compared 5\n", "match 1 slot 1 compared 5\n", "match 1 no mismatch\n",
                             "match 1 forwarded 1\n", "malformed type 14 1\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    const std::string logged = peer_harness::fileText(log);
    EXPECT_NE(logged.find("slot 0 (Ann) joined"), std::string::npos) << logged;
    EXPECT_NE(logged.find("match 1 starts with 2 players"), std::string::npos) << logged;
}

}  // namespace
