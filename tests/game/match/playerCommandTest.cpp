// Player command records: the descriptor table and the wire form of every
// type, the 24-bit tick, the builders, the type classes, queue cuts, and
// the way a command travels through the local message loop to the
// addressed player's queue and into the replay stream, with malformed
// messages dropped.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "game/online/netClient.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/match/playerCommandQueue.h"
#include "game/match/replayStream.h"
#include "game/player/player.h"
#include "game/player/playerNet.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The table as the command types are documented: fields and encoded size.
struct STypeRow {
    // The command type number, which is also the first byte of an encoded record.
    uint32_t type;
    // The bit set of kCmdField flags. The round-trip test compares it with the descriptor and uses
    // it to decide which fields must survive encoding.
    uint16_t flags;
    // Bytes of the whole record: the four-byte head (type and 24-bit tick) plus what the flags
    // add.
    size_t   size;
};

// Sizes follow from the flags: 4 bytes of head, then 12 for 0x001, 4 each for 0x004, 0x008, 0x010
// and 0x040, 2 for 0x020 and 28 for 0x180. Type 11 with 0x025 is 4 + 12 + 4 + 2 = 22. Rows are
// written out by hand instead of being computed, so a change to a descriptor or to the encoder
// shows up as a mismatch here.
const STypeRow kTypeRows[kPlayerCommandTypeCount] = {
    {0, 0x000, 4},   {1, 0x005, 20},  {2, 0x001, 16},  {3, 0x000, 4},   {4, 0x000, 4},   {5, 0x000, 4},
    {6, 0x000, 4},   {7, 0x000, 4},   {8, 0x000, 4},   {9, 0x000, 4},   {10, 0x005, 20}, {11, 0x025, 22},
    {12, 0x005, 20}, {13, 0x00D, 24}, {14, 0x005, 20}, {15, 0x011, 20}, {16, 0x020, 6},  {17, 0x010, 8},
    {18, 0x000, 4},  {19, 0x000, 4},  {20, 0x010, 8},  {21, 0x010, 8},  {22, 0x000, 4},  {23, 0x010, 8},
    {24, 0x000, 4},  {25, 0x000, 4},  {26, 0x000, 4},  {27, 0x040, 8},  {28, 0x000, 4},  {29, 0x040, 8},
    {30, 0x000, 4},  {31, 0x000, 4},  {32, 0x001, 16}, {33, 0x020, 6},  {34, 0x020, 6},  {35, 0x000, 4},
    {36, 0x000, 4},  {37, 0x000, 4},  {38, 0x000, 4},  {39, 0x000, 4},  {40, 0x000, 4},  {41, 0x000, 4},
    {42, 0x000, 4},  {43, 0x000, 4},  {44, 0x000, 4},  {45, 0x000, 4},  {46, 0x000, 4},  {47, 0x000, 4},
    {48, 0x000, 4},  {49, 0x000, 4},  {50, 0x020, 6},  {51, 0x180, 32}, {52, 0x000, 4},  {53, 0x000, 4},
};

// A record with every field set to something recognisable.
CPlayerCommand filledCommand(uint32_t type) {
    CPlayerCommand c;
    c.type      = type;
    // Fits in 24 bits, so it comes back unchanged; larger ticks are covered by a test of their
    // own.
    c.execTick  = 0x00ABCDEFu;
    c.pos       = {1.25f, -2.5f, 1000.75f};
    c.value     = 0.5f;
    c.value2    = -1.57f;
    c.arg       = 0x89ABCDEFu;
    // Negative on purpose: the object field takes two bytes on the wire, and the sign has to
    // survive that.
    c.objectId  = -2;
    c.stickX    = -32767;
    c.stickY    = 32767;
    // Runs from 0xF000 to 0xFBBB, so the values differ from one another and have their top bit
    // set; a swapped index or a sign extension would show.
    for (int i = 0; i < 12; ++i)
        c.SetBlockU16(i, static_cast<uint16_t>(0xF000 + 0x111 * i));
    // Uses the top byte as well, because the issue tick travels with all 32 bits, unlike the
    // execution tick.
    c.issueTick = 0x01020304u;
    return c;
}

// The four bytes of a float as the wire has them, least significant first: 1.0f is 0x3F800000 and
// gives 00 00 80 3F.
Bytes floatBytes(float v) {
    const uint32_t u = floatBits(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

// Encodes into a buffer sized for the largest record and returns just the bytes the encoder
// reports as written.
Bytes encoded(const CPlayerCommand& c) {
    uint8_t out[kPlayerCommandMaxWire];
    const size_t n = encodePlayerCommand(c, out, sizeof(out));
    return Bytes(out, out + n);
}

// Builds the expected network message: the message number, one byte of slot, then the encoded
// record. A 24-byte type 13 record makes a 26-byte message. The slot is cut to one byte, so 255 is
// the highest a test can name.
Bytes message18(int slot, const CPlayerCommand& c) {
    Bytes m = {kNetMsgPlayerCommand, static_cast<uint8_t>(slot)};
    const Bytes wire = encoded(c);
    m.insert(m.end(), wire.begin(), wire.end());
    return m;
}

// Builds a message 20 or 26: type, slot and a tick of four bytes, least significant first, six
// bytes in all. The tick is not cut to 24 bits as in a command record: 0x01020304 is sent as 04 03
// 02 01.
Bytes marker(uint8_t type, int slot, int32_t tick) {
    const uint32_t u = static_cast<uint32_t>(tick);
    return {type, static_cast<uint8_t>(slot), static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
            static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
}

// What the recording holds after its network-game byte. Ends the
// recording.
Bytes recordedBytes() {
    // A reference into the replay code's own storage, so the bytes are copied out before the
    // recording is closed.
    const std::string& memory = replayLastGameBytes();
    // Skips the leading byte. The empty check matters, since stepping past the beginning of an
    // empty string would be undefined.
    Bytes out(memory.begin() + (memory.empty() ? 0 : 1), memory.end());
    replayClose();
    return out;
}

// The queued types from front to back, so a test can compare order and content in one go.
std::vector<uint32_t> queueTypes(const CPlayerCommandQueue& q) {
    std::vector<uint32_t> types;
    for (int i = 0; i < q.Count(); ++i)
        types.push_back(q.At(i).type);
    return types;
}

// Clock, players, match state, network state and replay are shared by the whole process. The
// fixture therefore resets them both before and after a test, and table-driven tests call reset()
// again between rows so that one row's queue or recording does not reach the next.
class PlayerCommands : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        resetClockForTest();
        destroyAllPlayers();
        matchStateReset();
        netMessagesResetForTest();
        netClient().ResetLogForTest();
        // Offline: the first flag is the connection, the second marks a spectator.
        setNetConnectionState(false, false);
        setNetLocalPlayerIndex(0);
        replayClose();
        clearReplayCommandCounters();
        resetReceivedCommandTick();
    }
    // `count` human players and the message handlers, recording a replay.
    static void startMatch(int count) {
        // Players fill the slots from 0 up, so startMatch(2) makes slots 0 and 1 valid and slot 2
        // the first one without a player.
        for (int i = 0; i < count; ++i)
            createPlayer()->SetExists(true);
        // The handlers take messages 18, 20 and 26 from the message layer to the players' queues,
        // so they are needed before a test delivers anything.
        registerPlayerNetHandlers();
        replayOpen("", false, 0);   // the memory copy only
    }
};

// ---------------------------------------------------------------------------
// Wire form

TEST_F(PlayerCommands, EveryTypeRoundTripsAtItsTableSize) {
    // Takes one fully filled command per type through encoding and decoding. Because the source
    // has no zero fields, a field that a type should not carry but does would be noticed.
    for (const STypeRow& row : kTypeRows) {
        SCOPED_TRACE("type " + std::to_string(row.type));
        const SPlayerCommandDesc* desc = playerCommandDesc(row.type);
        ASSERT_NE(desc, nullptr);
        EXPECT_EQ(desc->flags, row.flags);
        EXPECT_EQ(playerCommandWireSize(row.type), row.size);

        const CPlayerCommand sent = filledCommand(row.type);
        CPlayerCommandWire wire;
        // Encode appends to the buffer, so a fresh one is needed for each type if its length is to
        // equal the record size.
        ASSERT_TRUE(sent.Encode(wire));
        EXPECT_EQ(wire.length, row.size);
        EXPECT_EQ(wire.bytes[0], row.type);

        CPlayerCommand got = filledCommand(0);   // decoding overwrites everything
        ASSERT_TRUE(got.Decode(wire));
        EXPECT_EQ(got.type, row.type);
        EXPECT_EQ(got.execTick, sent.execTick);
        // Flagged fields come back; the others read as zero.
        const bool hasPos = row.flags & kCmdFieldPos;
        // Compared as bits, which demands an exact copy and, for positions not carried, a plain
        // zero: a negative zero would equal 0.0f as a float but fails here.
        EXPECT_EQ(floatBits(got.pos.x), hasPos ? floatBits(sent.pos.x) : 0u);
        EXPECT_EQ(floatBits(got.pos.y), hasPos ? floatBits(sent.pos.y) : 0u);
        EXPECT_EQ(floatBits(got.pos.z), hasPos ? floatBits(sent.pos.z) : 0u);
        EXPECT_EQ(got.value, (row.flags & kCmdFieldValue) ? sent.value : 0.0f);
        EXPECT_EQ(got.value2, (row.flags & kCmdFieldValue2) ? sent.value2 : 0.0f);
        EXPECT_EQ(got.arg, (row.flags & kCmdFieldArg) ? sent.arg : 0u);
        EXPECT_EQ(got.objectId, (row.flags & kCmdFieldObject) ? sent.objectId : 0);
        EXPECT_EQ(got.stickX, (row.flags & kCmdFieldStick) ? sent.stickX : 0);
        EXPECT_EQ(got.stickY, (row.flags & kCmdFieldStick) ? sent.stickY : 0);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(got.BlockU16(i), (row.flags & kCmdFieldBlock) ? sent.BlockU16(i) : 0) << i;
        EXPECT_EQ(got.issueTick, (row.flags & kCmdFieldIssueTick) ? sent.issueTick : 0u);
    }
}

// Pins the byte layout itself. A round trip alone would still pass if the encoder and decoder both
// changed the order of the fields in the same way.
TEST_F(PlayerCommands, Type13IsTwentyFourBytesInFieldOrder) {
    CPlayerCommand c;
    c.type     = kCmdAutoMoveDrop;
    c.execTick = 0x123456;
    c.pos      = {1.0f, 2.0f, 3.0f};
    c.value    = 0.5f;
    c.value2   = 1.57f;
    c.arg      = 99;   // not carried by type 13
    // The head: the type, then tick 0x123456 with its low byte first.
    Bytes want = {13, 0x56, 0x34, 0x12};
    for (float f : {1.0f, 2.0f, 3.0f, 0.5f, 1.57f}) {
        const Bytes b = floatBytes(f);
        want.insert(want.end(), b.begin(), b.end());
    }
    ASSERT_EQ(want.size(), 24u);
    EXPECT_EQ(encoded(c), want);
    // Offset 20 is the head of 4 plus four floats of 4. 1.57f is 0x3FC8F5C3, so its first byte on
    // the wire is C3.
    EXPECT_EQ(want[20], 0xC3);   // 1.57f, least significant byte first
}

TEST_F(PlayerCommands, Type51CarriesTwelveValuesAndItsIssueTick) {
    CPlayerCommand c;
    c.type      = kCmdScoreReport;
    c.execTick  = 7;
    c.pos       = {5.0f, 6.0f, 7.0f};   // not carried
    c.issueTick = 0xA1B2C3D4u;
    // Value i has i in its low byte and i + 1 in its high byte, so the position of a byte tells
    // which it must be. The last one, i = 11, is 0x0C0B.
    for (int i = 0; i < 12; ++i)
        c.SetBlockU16(i, static_cast<uint16_t>(0x0100 * (i + 1) + i));
    const Bytes wire = encoded(c);
    ASSERT_EQ(wire.size(), 32u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(wire[4 + 2 * i], i) << i;
        EXPECT_EQ(wire[5 + 2 * i], i + 1) << i;
    }
    // The issue tick follows the head and the block: 4 + 12 * 2 = 28.
    EXPECT_EQ(Bytes(wire.begin() + 28, wire.end()), (Bytes{0xD4, 0xC3, 0xB2, 0xA1}));

    CPlayerCommand got;
    ASSERT_TRUE(decodePlayerCommand(wire.data(), wire.size(), got));
    // The sender set a position, but this type does not carry one, so the decoder has to write
    // zeros.
    EXPECT_EQ(got.pos.x, 0.0f);
    EXPECT_EQ(got.pos.y, 0.0f);
    EXPECT_EQ(got.pos.z, 0.0f);
    EXPECT_EQ(got.BlockU16(11), 0x0C0B);
    EXPECT_EQ(got.issueTick, 0xA1B2C3D4u);
}

// The tick wraps at 2^24 = 16777216: that value decodes as 0 and 16777216 + 1234 as 1234. Code
// that compares decoded ticks with larger counters has to allow for the lost top byte.
TEST_F(PlayerCommands, ExecTickTravelsAsItsLow24Bits) {
    struct Case {
        uint32_t sent;
        uint32_t decoded;
    } cases[] = {
        {0, 0},
        {16777215, 16777215},
        {16777216, 0},
        {16777216 + 1234, 1234},
        {0xFFFFFFFFu, 0xFFFFFFu},
    };
    for (const Case& tc : cases) {
        CPlayerCommand c;
        c.type     = kCmdFireOn;
        c.execTick = tc.sent;
        const Bytes wire = encoded(c);
        ASSERT_EQ(wire.size(), 4u);
        CPlayerCommand got;
        ASSERT_TRUE(decodePlayerCommand(wire.data(), wire.size(), got));
        EXPECT_EQ(got.execTick, tc.decoded) << tc.sent;
    }
}

// Several records can share one buffer, each starting where the last ended. A record that does not
// fit must leave the buffer as it was, with no partial write.
TEST_F(PlayerCommands, WireBufferAppendsAndRefusesWhatDoesNotFit) {
    CPlayerCommand a = filledCommand(kCmdBuild);           // 8 bytes
    CPlayerCommand b = filledCommand(kCmdDropAt);          // 16 bytes
    CPlayerCommand big = filledCommand(kCmdScoreReport);   // 32 bytes
    CPlayerCommandWire wire;
    ASSERT_TRUE(a.Encode(wire));
    ASSERT_TRUE(b.Encode(wire));
    EXPECT_EQ(wire.length, 24);
    // The second record begins right behind the 8 bytes of the first.
    EXPECT_EQ(wire.bytes[8], kCmdDropAt);
    // A copy of the whole buffer, so the comparison below also covers the bytes beyond the used
    // length.
    const CPlayerCommandWire before = wire;
    // 24 bytes used plus 32 more would need 56.
    EXPECT_FALSE(big.Encode(wire));
    EXPECT_EQ(wire.length, 24);
    EXPECT_EQ(std::memcmp(wire.bytes, before.bytes, sizeof(wire.bytes)), 0);

    CPlayerCommand bad;
    // The first number past the last valid type, which is 53.
    bad.type = kPlayerCommandTypeCount;
    CPlayerCommandWire empty;
    EXPECT_FALSE(bad.Encode(empty));
    EXPECT_EQ(empty.length, 0);
}

TEST_F(PlayerCommands, InitWirePreparesABufferForTheType) {
    CPlayerCommandWire wire;
    // Sets the length and the type byte from the table without a command to encode: 4 + 12 + 4 + 2
    // = 22 for this type.
    ASSERT_TRUE(CPlayerCommand::InitWire(wire, kCmdAutoMovePickUpUnit));
    EXPECT_EQ(wire.length, 22);
    EXPECT_EQ(wire.bytes[0], kCmdAutoMovePickUpUnit);

    CPlayerCommandWire untouched;
    // 54 is the first type without a row and 255 the largest a type byte can hold; both leave the
    // buffer untouched.
    EXPECT_FALSE(CPlayerCommand::InitWire(untouched, 54));
    EXPECT_FALSE(CPlayerCommand::InitWire(untouched, 255));
    EXPECT_EQ(untouched.length, 0);
    EXPECT_EQ(untouched.bytes[0], 0);
}

// A record's length comes from the table only: a type without a row or a
// byte count other than the type's size is refused and nothing is read.
TEST_F(PlayerCommands, MalformedRecordsAreRefused) {
    const Bytes good = encoded(filledCommand(kCmdAutoMoveDrop));   // 24 bytes
    struct Case {
        const char* name;
        Bytes       bytes;
    };
    Bytes shortRecord(good.begin(), good.end() - 1);
    Bytes longRecord = good;
    longRecord.push_back(0);
    // Four bytes, the size of the smallest valid record, so the type is the only reason to refuse
    // it.
    Bytes type54 = {54, 1, 0, 0};
    Bytes type255(32, 0xFF);
    const Case cases[] = {
        {"empty", {}},
        {"one byte short", shortRecord},
        {"one byte long", longRecord},
        {"type 54", type54},
        {"type 255 at the largest size", type255},
    };
    for (const Case& tc : cases) {
        // Filled beforehand so that a refused decode can be seen to have left the old contents
        // alone.
        CPlayerCommand c = filledCommand(kCmdBuild);
        EXPECT_FALSE(decodePlayerCommand(tc.bytes.data(), tc.bytes.size(), c)) << tc.name;
        EXPECT_EQ(c.type, kCmdBuild) << tc.name;
        EXPECT_EQ(c.arg, 0x89ABCDEFu) << tc.name;

        CPlayerCommandWire wire;
        // Set by hand, because Encode would not produce a length that disagrees with the type.
        wire.length = static_cast<uint16_t>(tc.bytes.size());
        if (!tc.bytes.empty())   // an empty case has no data to copy (and may have no pointer)
            std::memcpy(wire.bytes, tc.bytes.data(), std::min(tc.bytes.size(), sizeof(wire.bytes)));
        EXPECT_FALSE(c.Decode(wire)) << tc.name;
        EXPECT_EQ(c.type, kCmdBuild) << tc.name;
    }
    CPlayerCommandWire huge;
    // The claimed length goes far beyond the array, so it has to be refused before any byte is
    // read on the strength of it.
    huge.length = 0xFFFF;
    CPlayerCommand c;
    EXPECT_FALSE(c.Decode(huge));
}

// ---------------------------------------------------------------------------
// Builders, classes, counters

TEST_F(PlayerCommands, BuildersStampTheTicksWithTheCommandDelay) {
    // The builders stamp issueTick with the current step and execTick with that step plus a delay.
    // The delay is 1 offline and kNetCommandLead + 1 in a network session or with simulated
    // latency: at step 500 an offline command executes at 501.
    struct Case {
        const char* name;
        bool        networkSession;
        bool        spLatency;
        uint32_t    delay;
    } cases[] = {
        {"offline", false, false, 1},
        {"network session", true, false, kNetCommandLead + 1},
        {"single-player latency", false, true, kNetCommandLead + 1},
    };
    for (const Case& tc : cases) {
        resetClock(tc.networkSession);
        setSpLatency(tc.spLatency);
        // Set after resetClock, so that the stamps count from exactly 500.
        stepCounter = 500;
        // Starts from a filled command to show that the builder also clears the fields it takes no
        // value for.
        CPlayerCommand c = filledCommand(kCmdBuild);
        c.InitAtValue(kCmdAutoMove, {4.0f, 5.0f, 6.0f}, 0.75f);
        EXPECT_EQ(c.type, kCmdAutoMove) << tc.name;
        EXPECT_EQ(c.issueTick, 500u) << tc.name;
        EXPECT_EQ(c.execTick, 500u + tc.delay) << tc.name;
        EXPECT_EQ(c.pos.y, 5.0f) << tc.name;
        EXPECT_EQ(c.value, 0.75f) << tc.name;
        EXPECT_EQ(c.value2, 0.0f) << tc.name;
        EXPECT_EQ(c.arg, 0u) << tc.name;
        EXPECT_EQ(c.objectId, 0) << tc.name;
        EXPECT_EQ(c.stickX, 0) << tc.name;
        EXPECT_EQ(c.stickY, 0) << tc.name;

        // Init takes no position or value, so the ones set by InitAtValue just above must be gone.
        c.Init(kCmdFireOn);
        EXPECT_EQ(c.pos.x, 0.0f) << tc.name;
        EXPECT_EQ(c.value, 0.0f) << tc.name;
        EXPECT_FALSE(c.IsDue()) << tc.name;
        // A command is due from its execution tick onwards: not one step before, but on that step
        // and after it, so a late command still runs.
        stepCounter = c.execTick - 1;
        EXPECT_FALSE(c.IsDue()) << tc.name;
        stepCounter = c.execTick;
        EXPECT_TRUE(c.IsDue()) << tc.name;
        stepCounter = c.execTick + 1;
        EXPECT_TRUE(c.IsDue()) << tc.name;
    }
    // reset() has no call of its own for this switch, so the test turns it off again.
    setSpLatency(false);
}

TEST_F(PlayerCommands, TypeClasses) {
    // Types the second craft does not get. Valid types outside this set are copied to it.
    std::set<uint32_t> notForSecond = {15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26, 35, 51, 52, 53};
    // Types that still count for a player who is out of the match.
    std::set<uint32_t> keptEliminated = {17, 18, 19, 21, 24, 25, 26, 51, 52, 53};
    // Goes three past the last type, 53, so that unknown types are checked against each class as
    // well.
    for (uint32_t type = 0; type <= 56; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        CPlayerCommand c;
        c.type = type;
        const bool valid = type <= 53;
        EXPECT_EQ(c.IsInputEvent(), type >= 27 && type <= 50);
        EXPECT_EQ(c.AlsoForSecondCraft(), valid && notForSecond.count(type) == 0);
        EXPECT_EQ(c.KeptWhenEliminated(), keptEliminated.count(type) == 1);
        EXPECT_EQ(c.IsType51(), type == 51);

        // A cut is a command that makes those queued ahead of it obsolete: type 0 and the
        // auto-move types 10 to 14.
        const bool cut = type == 0 || (type >= 10 && type <= 14);
        // Tried with both starting values, since IsQueueCut writes its argument for a cut only.
        // For other types the caller's value stays, so a caller has to initialise it.
        for (bool preset : {false, true}) {
            bool dropsItself = preset;
            EXPECT_EQ(c.IsQueueCut(dropsItself), cut);
            EXPECT_EQ(dropsItself, cut ? type == 0 : preset);
        }
    }
    CPlayerCommand far;
    far.type = 255;
    EXPECT_FALSE(far.IsInputEvent());
    EXPECT_FALSE(far.AlsoForSecondCraft());
}

TEST_F(PlayerCommands, ReplayCountersCountValidTypesUntilCleared) {
    countReplayCommand(17);
    countReplayCommand(17);
    countReplayCommand(53);
    countReplayCommand(54);    // no row: not counted, nothing written past the table
    countReplayCommand(0xFFFFFFFFu);
    EXPECT_EQ(replayCommandCount(17), 2u);
    EXPECT_EQ(replayCommandCount(53), 1u);
    EXPECT_EQ(replayCommandCount(0), 0u);
    // Reading a type without a row gives 0 and does not reach past the table.
    EXPECT_EQ(replayCommandCount(54), 0u);
    clearReplayCommandCounters();
    EXPECT_EQ(replayCommandCount(17), 0u);
    EXPECT_EQ(replayCommandCount(53), 0u);
}

TEST_F(PlayerCommands, BuildArgumentPacking) {
    // The first part fills the low 16 bits, the second the next 8 and the third the top 8: 0x1234,
    // 0x56 and 0x78 give 0x78561234.
    EXPECT_EQ(playerCommandBuildArg(0x1234, 0x56, 0x78), 0x78561234u);
    EXPECT_EQ(playerCommandBuildArg(0x11234, 0x156, 0x178), 0x78561234u);   // each part keeps its bits
}

// ---------------------------------------------------------------------------
// Queue cuts

TEST_F(PlayerCommands, QueueCuts) {
    struct Entry {
        uint32_t type;
        uint32_t execTick;
    };
    struct Case {
        const char*           name;
        std::vector<Entry>    queue;
        // The expected return value: whether a due cut was found.
        bool                  cut;
        // The types still queued afterwards, front to back.
        std::vector<uint32_t> left;
    } cases[] = {
        {"type 0 due drops older not-due commands and itself",
         {{17, 12}, {37, 12}, {0, 10}, {27, 11}}, true, {27}},
        {"due type 10 drops what is ahead and stays",
         {{17, 5}, {10, 9}, {37, 10}}, true, {10, 37}},
        {"each auto-move type cuts", {{37, 1}, {14, 10}}, true, {14}},
        {"the last due cut wins",
         {{37, 1}, {10, 2}, {38, 3}, {0, 4}, {39, 5}}, true, {39}},
        {"a later cut that is not due does not hide an earlier due one",
         {{37, 1}, {11, 5}, {38, 6}, {12, 20}}, true, {11, 38, 12}},
        {"a cut not yet due changes nothing", {{17, 5}, {0, 11}}, false, {17, 0}},
        {"no cut", {{17, 1}, {37, 2}}, false, {17, 37}},
        {"empty queue", {}, false, {}},
    };
    for (const Case& tc : cases) {
        // With the step at 10, entries with an execTick up to 10 are due and those from 11 on are
        // not.
        stepCounter = 10;
        CPlayerCommandQueue q;
        for (const Entry& e : tc.queue) {
            CPlayerCommand c;
            c.type = e.type;
            c.execTick = e.execTick;
            q.Append(c);
        }
        // The last due cut counts, and everything ahead of it goes, due or not. In the queue 37,
        // 10, 38, 0, 39 with all due, type 0 is the last cut; it removes the four entries up to
        // and including itself and leaves 39. An auto-move cut stays in the queue, as it is still
        // to be executed.
        EXPECT_EQ(q.ApplyQueueCut(), tc.cut) << tc.name;
        EXPECT_EQ(queueTypes(q), tc.left) << tc.name;
    }
}

// ---------------------------------------------------------------------------
// Messages 18, 20, 26 and the local message loop

TEST_F(PlayerCommands, SentCommandReachesTheAddressedPlayerAndTheReplay) {
    startMatch(3);
    // A slot other than 0, so that delivery to the addressed player can be told from delivery to
    // the first.
    setNetLocalPlayerIndex(1);
    stepCounter = 40;
    CPlayer* sender = playerAt(1);
    CPlayerCommand c;
    c.InitAtValue(kCmdAutoMoveDrop, {1.0f, 2.0f, 3.0f}, 0.5f);
    c.value2 = 1.57f;
    sender->SubmitCommand(c);

    // Nothing is queued until the loop delivers it.
    EXPECT_TRUE(sender->commandQueue.Empty());
    EXPECT_EQ(netLocalMessagesPending(), 1);
    EXPECT_TRUE(netConnectionSentMessages().empty());   // offline: no connection

    // Delivers the pending local message, which queues the command and records it.
    netUpdate(0, false);
    EXPECT_EQ(netLocalMessagesPending(), 0);
    EXPECT_TRUE(playerAt(0)->commandQueue.Empty());
    EXPECT_TRUE(playerAt(2)->commandQueue.Empty());
    ASSERT_EQ(sender->commandQueue.Count(), 1);
    const CPlayerCommand& got = sender->commandQueue.At(0);
    EXPECT_EQ(got.type, kCmdAutoMoveDrop);
    // Issued at step 40 offline, so one tick later.
    EXPECT_EQ(got.execTick, 41u);
    EXPECT_EQ(got.pos.z, 3.0f);
    EXPECT_EQ(got.value, 0.5f);
    EXPECT_EQ(got.value2, 1.57f);
    EXPECT_EQ(highestReceivedCommandTick(), 41u);

    // The recording holds the message as sent, slot included: 2 bytes of header and a 24-byte
    // record.
    const Bytes message = message18(1, c);
    EXPECT_EQ(message.size(), 26u);
    EXPECT_EQ(recordedBytes(), message);
}

TEST_F(PlayerCommands, OnlineTheCommandAlsoGoesOnTheConnection) {
    startMatch(2);
    setNetConnectionState(true, false);
    CPlayerCommand c;
    c.Init(kCmdBuild);
    c.arg = playerCommandBuildArg(3, 1, 0);
    playerAt(0)->SubmitCommand(c);
    // The connection gets the message at submission, before the local loop has run.
    ASSERT_EQ(netConnectionSentMessages().size(), 1u);
    EXPECT_EQ(netConnectionSentMessages()[0], message18(0, c));
    netUpdate(0, false);
    ASSERT_EQ(playerAt(0)->commandQueue.Count(), 1);   // once, through the local loop
    EXPECT_EQ(playerAt(0)->commandQueue.At(0).arg, c.arg);
}

TEST_F(PlayerCommands, ComputerPlayerCommandsAreQueuedDirectly) {
    startMatch(2);
    // Turns slot 1 into a computer player. Its commands skip the message loop and the replay and
    // are in its queue as soon as they are submitted.
    playerAt(1)->SetupAI({0.0f, 0.0f, 0.0f}, nullptr, nullptr, false);
    CPlayerCommand c;
    c.InitAtValue(kCmdAiMoveToward, {9.0f, 8.0f, 7.0f}, 4.0f);
    playerAt(1)->SubmitCommand(c);
    ASSERT_EQ(playerAt(1)->commandQueue.Count(), 1);
    EXPECT_EQ(playerAt(1)->commandQueue.At(0).value, 4.0f);
    EXPECT_EQ(netLocalMessagesPending(), 0);
    // Running the loop must not add the command a second time.
    netUpdate(0, false);
    EXPECT_EQ(playerAt(1)->commandQueue.Count(), 1);
    EXPECT_TRUE(recordedBytes().empty());
}

// Whoever only watches must not steer or report scores, but other commands still go out. Whether a
// command was sent is read from the count of pending local messages, so the loop is not run here.
TEST_F(PlayerCommands, WatchingClientsSendNoControlEventsOrScoreReports) {
    struct Case {
        const char* name;
        bool        spectating;
        bool        replayPlaying;
        uint32_t    type;
        bool        sent;
    } cases[] = {
        {"player: control event", false, false, kCmdFireOn, true},
        {"player: score report", false, false, kCmdScoreReport, true},
        {"spectator: control event", true, false, kCmdMoveStick, false},
        {"spectator: last control event", true, false, kCmdHoverTarget, false},
        {"spectator: score report", true, false, kCmdScoreReport, false},
        {"spectator: other command", true, false, kCmdTaunt, true},
        {"replay: control event", false, true, kCmdAimStickRelease, false},
        {"replay: other command", false, true, kCmdConcede, true},
    };
    for (const Case& tc : cases) {
        reset();
        startMatch(1);
        // Playback needs a recording to open, so a small one is written and closed first, then
        // opened again for playing.
        if (tc.replayPlaying) {
            const uint8_t bytes[2] = {0, 0};
            replayWrite(bytes, sizeof(bytes));
            replayClose();
            replayOpen("replay999_last__", true, 0);
            ASSERT_TRUE(replayIsPlaying()) << tc.name;
        }
        // A spectator is connected and watching, so both flags follow the one column.
        setNetConnectionState(tc.spectating, tc.spectating);
        CPlayerCommand c;
        c.Init(tc.type);
        playerAt(0)->SubmitCommand(c);
        EXPECT_EQ(netLocalMessagesPending(), tc.sent ? 1 : 0) << tc.name;
    }
}

TEST_F(PlayerCommands, SecondCraftGetsDrivingCommandsAtTheNextTick) {
    startMatch(1);
    CVarnTitan second(playerAt(0), true);
    playerAt(0)->secondCraft = &second;
    // The network clock gives the two queues different ticks: the second craft runs the command at
    // 201, while the main one waits for 200 + kNetCommandLead + 1.
    resetClock(true);
    stepCounter = 200;
    CPlayerCommand move;
    move.InitAtValue(kCmdAutoMove, {1.0f, 1.0f, 0.0f}, 1.0f);
    CPlayerCommand build;
    build.Init(kCmdBuild);
    playerAt(0)->SubmitCommand(move);
    playerAt(0)->SubmitCommand(build);
    // Filled during submission, before the loop runs. Only the move is there, because building is
    // not for the second craft.
    ASSERT_EQ(playerAt(0)->commandQueue2.Count(), 1);
    EXPECT_EQ(playerAt(0)->commandQueue2.At(0).type, kCmdAutoMove);
    EXPECT_EQ(playerAt(0)->commandQueue2.At(0).execTick, 201u);
    netUpdate(0, false);
    ASSERT_EQ(playerAt(0)->commandQueue.Count(), 2);
    EXPECT_EQ(playerAt(0)->commandQueue.At(0).execTick, 200u + kNetCommandLead + 1);
    // The second craft lives on this test's stack, so the player must let go of it before the
    // fixture destroys the players.
    playerAt(0)->secondCraft = nullptr;
}

// Bytes from another machine: only whole messages naming a player and a
// known command type are queued and recorded.
TEST_F(PlayerCommands, MalformedMessagesAreDropped) {
    const Bytes good = message18(1, filledCommand(kCmdAutoMoveDrop));   // 26 bytes
    Bytes shortMsg(good.begin(), good.end() - 1);
    Bytes longMsg = good;
    longMsg.push_back(0);
    Bytes type54 = {18, 0, 54, 1, 0, 0};
    // Two bytes of header and 32 of record, the largest record size, so that the length alone
    // looks plausible.
    Bytes type255(34, 0xFF);
    type255[0] = 18;
    type255[1] = 0;
    // With two players, slot 2 is the first one without a player.
    Bytes slot2 = message18(2, filledCommand(kCmdFireOn));
    Bytes slot255 = message18(255, filledCommand(kCmdFireOn));
    Bytes short20 = marker(20, 0, 50);
    short20.pop_back();
    Bytes long26 = marker(26, 0, 50);
    long26.push_back(0);
    // A message that is not whole is neither queued nor recorded; a whole
    // one for a slot without a player is recorded as received and queued
    // nowhere.
    struct Case {
        const char* name;
        Bytes       bytes;
        // Whether the message still reaches the replay although no player gets it.
        bool        recorded;
    };
    const Case cases[] = {
        {"18 without slot or type", {18}, false},
        {"18 without type", {18, 0}, false},
        {"18 one byte short", shortMsg, false},
        {"18 one byte long", longMsg, false},
        {"18 type 54", type54, false},
        {"18 type 255", type255, false},
        {"18 slot past the players", slot2, true},
        {"18 slot 255", slot255, true},
        {"20 short", short20, false},
        {"20 slot past the players", marker(20, 2, 50), true},
        {"26 long", long26, false},
        {"26 slot 200", marker(26, 200, 50), true},
    };
    for (const Case& tc : cases) {
        reset();
        startMatch(2);
        // Sending accepts even malformed bytes; they are sorted out on delivery, which is why
        // netUpdate follows.
        ASSERT_TRUE(netSendMessage(tc.bytes.data(), tc.bytes.size())) << tc.name;
        netUpdate(0, false);
        EXPECT_TRUE(playerAt(0)->commandQueue.Empty()) << tc.name;
        EXPECT_TRUE(playerAt(1)->commandQueue.Empty()) << tc.name;
        // A message that is queued for nobody must not raise the highest received tick either.
        EXPECT_EQ(highestReceivedCommandTick(), 0u) << tc.name;
        EXPECT_EQ(recordedBytes(), tc.recorded ? tc.bytes : Bytes()) << tc.name;
    }
    // The same harness accepts the well-formed message.
    reset();
    startMatch(2);
    // Calls the handler directly, without the loop; queueing and recording both happen in there.
    onNetPlayerCommand(good.data(), good.size());
    EXPECT_EQ(playerAt(1)->commandQueue.Count(), 1);
    EXPECT_EQ(recordedBytes(), good);
}

TEST_F(PlayerCommands, DroppedAndConcedeMessagesQueueMarkers) {
    struct Case {
        const char* name;
        uint8_t     message;
        bool        matchIsOver;
        uint32_t    queuedType;   // none when the match is over
    } cases[] = {
        {"20 queues player dropped", 20, false, kCmdPlayerDropped},
        {"26 queues concede", 26, false, kCmdConcede},
        {"20 after the match", 20, true, 0},
        {"26 after the match", 26, true, 0},
    };
    for (const Case& tc : cases) {
        reset();
        startMatch(3);
        matchOver = tc.matchIsOver;
        // The tick uses its top byte, which a marker keeps; a command record would lose it.
        const Bytes m = marker(tc.message, 2, 0x01020304);
        // Hands the message straight to its handler as a received one, without going through the
        // local loop.
        ASSERT_TRUE(netDispatchMessage(m.data(), m.size())) << tc.name;
        // After the match no marker is queued, yet the message is still recorded, as checked below
        // for all rows.
        if (tc.matchIsOver) {
            EXPECT_TRUE(playerAt(2)->commandQueue.Empty()) << tc.name;
        } else {
            ASSERT_EQ(playerAt(2)->commandQueue.Count(), 1) << tc.name;
            EXPECT_EQ(playerAt(2)->commandQueue.At(0).type, tc.queuedType) << tc.name;
            EXPECT_EQ(playerAt(2)->commandQueue.At(0).execTick, 0x01020304u) << tc.name;
        }
        EXPECT_TRUE(playerAt(0)->commandQueue.Empty()) << tc.name;
        // Received messages are recorded as they arrive.
        EXPECT_EQ(recordedBytes(), m) << tc.name;
    }
    EXPECT_FALSE(queueMarker26(3, 5));
    EXPECT_FALSE(queueMarker52(-1, 5));
}

// Messages for slots without a player are in the replay as they came, and
// playing them back queues nothing for anyone, as live intake does.
TEST_F(PlayerCommands, RecordsForASlotWithoutAPlayerPlayBackWithoutEffect) {
    startMatch(2);
    CPlayerCommand c;
    c.type = kCmdFireOn;
    c.execTick = 7;
    // Slots 5, 7 and 4 have no player in a match of two; only the message for slot 1 has someone
    // to go to. It comes last, so the records before it must be read past correctly for it to
    // arrive.
    const Bytes toNobody = message18(5, c);
    const Bytes toOne = message18(1, c);
    const Bytes dropped = marker(20, 7, 9);
    const Bytes conceded = marker(26, 4, 9);
    for (const Bytes* m : {&toNobody, &dropped, &conceded, &toOne})
        ASSERT_TRUE(netDispatchMessage(m->data(), m->size()));
    // Ends the tick in the recording, since playback reads a tick at a time.
    replayWriteTickEnd();
    EXPECT_EQ(playerAt(1)->commandQueue.Count(), 1);
    replayClose();

    // New players start with empty queues, so what is found in them later came from the replay and
    // not from the live messages above.
    destroyAllPlayers();
    for (int i = 0; i < 2; ++i)
        createPlayer()->SetExists(true);
    replayOpen("replay999_last__", true, 0);
    ASSERT_TRUE(replayIsPlaying());
    EXPECT_FALSE(replayReadTickToPlayers()) << "its only tick: the replay is over";
    EXPECT_EQ(playerCount(), 2) << "no player is made for a record";
    EXPECT_TRUE(playerAt(0)->commandQueue.Empty());
    ASSERT_EQ(playerAt(1)->commandQueue.Count(), 1);
    EXPECT_EQ(playerAt(1)->commandQueue.At(0).type, static_cast<uint32_t>(kCmdFireOn));
    // The counter goes by records read, not by commands queued, so the one for the empty slot 5
    // counts as well.
    EXPECT_EQ(replayCommandCount(kCmdFireOn), 2u) << "both records were read";
}

TEST_F(PlayerCommands, HighestReceivedTickKeepsTheLargest) {
    startMatch(2);
    for (uint32_t tick : {30u, 90u, 60u}) {
        CPlayerCommand c;
        // Tick 30 goes to slot 0, and 90 and 60 go to slot 1 by the integer division below.
        c.type = kCmdFireOn;
        c.execTick = tick;
        const Bytes m = message18(static_cast<int>(tick / 60), c);
        onNetPlayerCommand(m.data(), m.size());
    }
    // The 60 arriving after the 90 does not lower it, and the value is shared by all players
    // rather than kept per slot.
    EXPECT_EQ(highestReceivedCommandTick(), 90u);
    EXPECT_EQ(playerAt(0)->commandQueue.Count(), 1);
    EXPECT_EQ(playerAt(1)->commandQueue.Count(), 2);
}

}  // namespace
