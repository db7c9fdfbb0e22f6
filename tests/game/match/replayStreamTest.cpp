// Replay stream: recording and playing back through the file and the memory
// copy, the byte layout, the scramble, file numbering and damaged replays.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <cmath>
#include <limits>

#include <zlib.h>

#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/mapLoad.h"
#include "game/match/playerCommand.h"
#include "game/match/replayStream.h"
#include "TavoEngine/net/tavoGameData.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testPacks.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// zlib's compressed form of no data at all (default level).
const std::string kZlibNothing("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);

// zlib's form of a text, made here with zlib itself.
std::string zlibOf(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(text.data()),
                        static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    out.resize(size);
    return out;
}

// Builds replay bytes by hand, independently of the stream's writer.
struct ReplayBytes {
    std::string bytes;
    bool        scramble = false;
    uint8_t     counter  = 0;
    uint32_t    version  = kReplayVersion;
    void Byte(uint8_t b) {
        if (scramble) b = static_cast<uint8_t>(b ^ counter++);
        bytes.push_back(static_cast<char>(b));
    }
    void U16(uint16_t v) { Byte(v & 0xFF); Byte(v >> 8); }
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(v >> (8 * i))); }
    void Scramble(bool on, uint8_t start) { scramble = on; counter = start; }
    void Text(const std::string& text) { for (char c : text) Byte(static_cast<uint8_t>(c)); }
    // The check record (252) and the end record (253) earlier builds wrote,
    // with the values they held.
    void EarlierCheck() { Byte(kReplayEarlierCheck); U32(0x1234ABCDu); }
    void EarlierEnd(uint32_t ticks) { Byte(kReplayEarlierEnd); U32(ticks); U32(0x89ABCDEFu); }
    // Header with the given name, flags and pre-game seconds, block A with
    // the given raw length and compressed bytes (by default zlib's form of
    // no data), and an empty journal.
    void Header(const char* name, uint32_t flags, float pre, uint32_t magic = kReplayMagic,
                const std::string& packed = kZlibNothing, uint16_t raw = 0) {
        Byte(0);
        U32(version);
        U32(magic);
        Scramble(true, kReplayScrambleGameData);
        U16(raw);
        U16(static_cast<uint16_t>(packed.size()));
        for (char c : packed) Byte(static_cast<uint8_t>(c));
        Scramble(true, kReplayScrambleMap);
        char buffer[kReplayNameBuffer] = {};
        std::snprintf(buffer, sizeof(buffer), "%s", name);
        for (char c : buffer) Byte(static_cast<uint8_t>(c));
        U32(flags);
        uint32_t bits = 0;
        std::memcpy(&bits, &pre, 4);
        U32(bits);
        Scramble(true, kReplayScrambleSymbols);
        U16(0);
        Scramble(false, 0);
    }
};

// One recorded record as the reader reports it, with its tick.
struct Seen {
    int         tick;
    std::string what;
    bool operator==(const Seen& o) const { return tick == o.tick && what == o.what; }
};

std::vector<Seen> readAllTicks(int maxTicks = 100) {
    std::vector<Seen> seen;
    int tick = 0;
    CReplayTickHandler handler;
    handler.command = [&](const uint8_t* m, size_t n) { seen.push_back({tick, "cmd:" + std::string(reinterpret_cast<const char*>(m), n)}); };
    handler.marker  = [&](uint8_t kind, int slot, int32_t t) {
        seen.push_back({tick, "mark:" + std::to_string(kind) + ":" + std::to_string(slot) + ":" + std::to_string(t)});
    };
    handler.chat = [&](int ch, int32_t sender, const char* text) {
        seen.push_back({tick, "chat:" + std::to_string(ch) + ":" + std::to_string(sender) + ":" + text});
    };
    while (tick < maxTicks && replayReadTick(handler)) ++tick;
    return seen;
}

uint8_t firstCommandType() {
    for (uint8_t t = 0; t <= 53; ++t)
        if (playerCommandWireSize(t) >= 5) return t;
    return 0;
}

std::string commandMessage(uint8_t slot, uint8_t salt) {
    const uint8_t type = firstCommandType();
    const size_t size = playerCommandWireSize(type);
    std::string m;
    m.push_back(18);
    m.push_back(static_cast<char>(slot));
    m.push_back(static_cast<char>(type));
    for (size_t i = 1; i < size; ++i) m.push_back(static_cast<char>(salt + i));
    return m;
}

class ReplayStreamTest : public ::testing::Test {
protected:
    // Replay files live beside the program's folder: each test gives the
    // program a folder of its own in its scratch folder, so parallel tests
    // never see each other's files.
    void SetUp() override {
        replayClose();
        symJournalClear();
        sessionResetForTest();
        clearReplayCommandCounters();
        serverGameDataResetForTest();
        script_test::drainPending();
        root_ = test_packs::scratchFolder();
        std::filesystem::create_directories(root_ / "prog");
        osSetProgramFolder((root_ / "prog").c_str());
        osSetUserDataFolder((root_ / "user").c_str());
    }
    void TearDown() override {
        replayClose();
        clearReplayCommandCounters();
        serverGameDataResetForTest();
        script_test::drainPending();
        osSetProgramFolder(nullptr);
        osSetUserDataFolder(nullptr);
    }
    std::filesystem::path root_;

    // Records a small match: header, then three ticks of records.
    std::vector<Seen> RecordMatch(const char* mapName, uint32_t flags, float pre) {
        char name[kReplayNameBuffer] = {};
        std::snprintf(name, sizeof(name), "%s", mapName);
        EXPECT_TRUE(replayBegin(flags, false, name, sizeof(name), pre, ""));
        std::vector<Seen> expected;
        const std::string c0 = commandMessage(1, 10), c1 = commandMessage(3, 40);
        replayWrite(c0.data(), c0.size());
        expected.push_back({0, "cmd:" + c0});
        replayWriteTickEnd();
        replayWriteTickEnd();   // an empty tick
        replayWrite(c1.data(), c1.size());
        expected.push_back({2, "cmd:" + c1});
        const uint8_t drop[6] = {20, 2, 0x2C, 0x01, 0, 0};   // slot 2 at tick 300
        replayWrite(drop, sizeof(drop));
        expected.push_back({2, "mark:20:2:300"});
        replayRecordChat(1, 0, "hi");
        expected.push_back({2, "chat:1:0:hi"});
        replayRecordChat(2, 7, "gg");
        expected.push_back({2, "chat:2:7:gg"});
        replayRecordChat(5, 7, "team only");   // channels 4..8 are never recorded
        replayWriteTickEnd();
        return expected;
    }
};

TEST_F(ReplayStreamTest, HeaderLayoutAndScrambleMatchHandBuiltBytes) {
    sessionRecord().replayNumber = 1;
    RecordMatch("arena.lvl", 0x10, 5.0f);
    ReplayBytes want;
    want.Header("arena.lvl", 0x10, 5.0f);
    const std::string& got = replayLastGameBytes();
    ASSERT_GE(got.size(), want.bytes.size());
    EXPECT_EQ(got.substr(0, want.bytes.size()), want.bytes);
    // Spot checks: magic little-endian, first scrambled byte, counter wrap.
    EXPECT_EQ(got.substr(5, 4), std::string("\x26\x59\x41\x31", 4));
    EXPECT_EQ(static_cast<uint8_t>(got[9]), kReplayScrambleGameData);
    // The file holds exactly what the memory copy holds.
    replayClose();
    EXPECT_EQ(readFile(replayRecordPath(1, "") + ".replay"), got);
}

TEST_F(ReplayStreamTest, TickEndAloneWritesOneZeroByte) {
    sessionRecord().replayNumber = 1;
    char name[kReplayNameBuffer] = "arena";
    uint32_t flags = 0;
    float pre = 0;
    ASSERT_TRUE(replayBegin(flags, false, name, sizeof(name), pre, ""));
    const size_t before = replayLastGameBytes().size();
    replayWriteTickEnd();
    EXPECT_EQ(replayLastGameBytes().substr(before), std::string(1, '\0'));
}

TEST_F(ReplayStreamTest, PlaybackFeedsSameRecordsAtSameTicks) {
    struct Case { const char* label; bool fromMemory; };
    for (const Case& c : {Case{"file", false}, Case{"memory", true}}) {
        SCOPED_TRACE(c.label);
        sessionRecord().replayNumber = 4;
        const std::vector<Seen> expected = RecordMatch("arena.lvl", 0x10 | 0x08, 7.5f);
        replayClose();

        char name[kReplayNameBuffer] = {};
        std::snprintf(name, sizeof(name), "%s", c.fromMemory ? "replay999_last__" : "replay004");
        uint32_t flags = kSessionNoDraw;
        float pre = 0;
        ASSERT_TRUE(replayBegin(flags, true, name, sizeof(name), pre, ""));
        EXPECT_TRUE(replayHeaderPending());
        EXPECT_STREQ(name, "arena.lvl");
        EXPECT_EQ(flags, 0x10u | 0x08u | kSessionNoDraw);
        EXPECT_EQ(pre, 7.5f);
        EXPECT_EQ(readAllTicks(), expected);
        EXPECT_FALSE(replayIsPlaying());
        std::filesystem::remove_all(replayFolder());
    }
}

TEST_F(ReplayStreamTest, NamesAndSuffix) {
    EXPECT_EQ(replaySuffix(false, 2, true), "");
    EXPECT_EQ(replaySuffix(true, 2, true), "_p2_spec");
    EXPECT_EQ(replaySuffix(true, 0, false), "_p0");
    EXPECT_EQ(replayRecordPath(7, "_p2_spec"), replayFolder() + "replay007_p2_spec");
    EXPECT_EQ(replayRecordPath(1000, ""), replayFolder() + "replay1000");
    struct Number { const char* name; bool numbered; int number; };
    const Number numbers[] = {
        {"replay007", true, 7},          {"replay1000", true, 1000},
        {"replay999_last__", true, 999}, {"replay012_p1_spec", true, 12},
        {"replay1234567890", true, 123456789},   // nine digits count
        {"replay", false, 0},            {"replay_x", false, 0},
        {"arena", false, 0},
    };
    for (const Number& c : numbers) {
        int n = -1;
        EXPECT_EQ(replayNameNumber(c.name, n), c.numbered) << c.name;
        if (c.numbered) {
            EXPECT_EQ(n, c.number) << c.name;
        }
    }
    for (const char* bad : {"", "../x", "replay001/../../etc", "a/b", "a\\b", "replay\x01"})
        EXPECT_FALSE(replayIsSafeName(bad)) << bad;
    EXPECT_TRUE(replayIsSafeName("replay012_p1_spec"));
}

TEST_F(ReplayStreamTest, RecordingSkipsNumbersWhoseFilesExist) {
    writeFile(replayRecordPath(5, "") + ".replay", "keep5");
    writeFile(replayRecordPath(6, "") + ".replay", "keep6");
    sessionRecord().replayNumber = 5;
    RecordMatch("arena", 0, 0);
    replayClose();
    EXPECT_EQ(sessionRecord().replayNumber, 7);
    EXPECT_EQ(readFile(replayRecordPath(5, "") + ".replay"), "keep5");
    EXPECT_EQ(readFile(replayRecordPath(6, "") + ".replay"), "keep6");
    EXPECT_EQ(readFile(replayRecordPath(7, "") + ".replay"), replayLastGameBytes());
}

// What the player is told of a replay of another kind or version goes to
// the game log.
TEST_F(ReplayStreamTest, TheGameLogHearsOfForeignReplays) {
    chatLogResetForTest();
    ReplayBytes wrongMagic;
    wrongMagic.Header("arena", 0, 1.0f, 0x31415927u);
    ReplayBytes older;
    older.version = kReplayVersion - 1;
    older.Header("arena", 0, 1.0f);
    for (const std::string& bytes : {wrongMagic.bytes, older.bytes}) {
        writeFile(replayFolder() + "replay003.replay", bytes);
        char name[kReplayNameBuffer] = "replay003";
        uint32_t flags = 0;
        float pre = 0.0f;
        replayBegin(flags, true, name, sizeof(name), pre, "");
        replayClose();
    }
    char mismatch[96];
    std::snprintf(mismatch, sizeof(mismatch), "Warning: Version Mismatch on Replay Start.  %d != %d",
                  static_cast<int>(kReplayVersion - 1), static_cast<int>(kReplayVersion));
    EXPECT_EQ(chatWindow(kChatWindowGameLog).lines,
              (std::vector<std::string>{"Failed: Incompatible Replay", mismatch}));
    chatLogResetForTest();
}

TEST_F(ReplayStreamTest, DamagedReplaysAreRefusedAndLeaveTheNameAlone) {
    ReplayBytes good;
    good.Header("arena", 0, 1.0f);
    ReplayBytes wrongMagic;
    wrongMagic.Header("arena", 0, 1.0f, 0x31415927u);
    // The pre-game time becomes a tick count: anything but a finite time
    // within a day either way is refused before it is used.
    auto withPreGame = [](float seconds) {
        ReplayBytes r;
        r.Header("arena", 0, seconds);
        return r.bytes;
    };
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { const char* label; std::string bytes; const char* why; };
    const Case cases[] = {
        {"empty", "", "cut short"},
        {"only net byte", good.bytes.substr(0, 1), "cut short"},
        {"wrong magic", wrongMagic.bytes, "Incompatible Replay"},
        {"cut in block A", good.bytes.substr(0, 11), "cut short"},
        {"cut in map name", good.bytes.substr(0, 100), "cut short"},
        {"cut in journal", good.bytes.substr(0, good.bytes.size() - 1), "cut short"},
        {"pre-game NaN", withPreGame(std::nanf("")), "pre-game time"},
        {"pre-game infinite", withPreGame(inf), "pre-game time"},
        {"pre-game -infinite", withPreGame(-inf), "pre-game time"},
        {"pre-game beyond a day", withPreGame(86401.0f), "pre-game time"},
        {"pre-game huge", withPreGame(3.0e38f), "pre-game time"},
        {"pre-game hugely negative", withPreGame(-3.0e9f), "pre-game time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(replayFolder() + "replay003.replay", c.bytes);
        char name[kReplayNameBuffer] = "replay003";
        uint32_t flags = 0;
        float pre = 2.0f;
        EXPECT_FALSE(replayBegin(flags, true, name, sizeof(name), pre, ""));
        EXPECT_STREQ(name, "replay003");
        EXPECT_EQ(pre, 2.0f);
        EXPECT_FALSE(replayIsPlaying());
        EXPECT_NE(replayFailure().find(c.why), std::string::npos) << replayFailure();
    }
    char missing[kReplayNameBuffer] = "replay044";
    uint32_t flags = 0;
    float pre = 0;
    EXPECT_FALSE(replayBegin(flags, true, missing, sizeof(missing), pre, ""));
    EXPECT_EQ(replayFailure(), "cannot open " + replayFolder() + "replay044.replay");
    char unsafe[kReplayNameBuffer] = "replay003/../../x";
    EXPECT_FALSE(replayBegin(flags, true, unsafe, sizeof(unsafe), pre, ""));

    // The limits themselves are times a recorder can be given.
    for (const float seconds : {86400.0f, -86400.0f, 0.0f}) {
        writeFile(replayFolder() + "replay003.replay", withPreGame(seconds));
        char name[kReplayNameBuffer] = "replay003";
        EXPECT_TRUE(replayBegin(flags, true, name, sizeof(name), pre, "")) << seconds;
        EXPECT_EQ(pre, seconds);
        EXPECT_FALSE(replayFailed());
    }
}

// A replay written by hand as the format lays it out plays whole: game data
// bytes behind a raw length of 0 are read and discarded, every kind of
// record reaches the handler in its tick, and the last tick's closing byte
// ends it.
TEST_F(ReplayStreamTest, AHandWrittenReplayPlaysWhole) {
    ReplayBytes r;
    r.Header("arena", 0, 0, kReplayMagic, "xyz");
    const std::string cmd = commandMessage(1, 3);
    r.Text(cmd);
    r.Byte(0);
    r.Byte(0);   // an empty tick
    r.Byte(26); r.Byte(4); r.U32(12);
    r.Byte(20); r.Byte(2); r.U32(0xFFFFFFFFu);
    r.Byte(250); r.Byte(1); r.Byte(2); r.Text("gg");
    r.Byte(251); r.Byte(2); r.U32(7); r.Byte(3); r.Text("yes");
    r.Byte(0);
    writeFile(replayFolder() + "replay009.replay", r.bytes);
    char name[kReplayNameBuffer] = "replay009";
    uint32_t flags = 0;
    float pre = 0;
    ASSERT_TRUE(replayBegin(flags, true, name, sizeof(name), pre, ""));
    const std::vector<Seen> expected = {{0, "cmd:" + cmd}, {2, "mark:26:4:12"}, {2, "mark:20:2:-1"},
                                        {2, "chat:1:0:gg"}, {2, "chat:2:7:yes"}};
    EXPECT_EQ(readAllTicks(), expected);
    EXPECT_FALSE(replayIsReading());
    EXPECT_FALSE(replayFailed()) << replayFailure();
    EXPECT_EQ(replayTicks(), 3);
}

// A replay whose data does not hold together stops there as damaged,
// saying why and at which tick; the records before the damage were played.
// Recordings of earlier builds, with their check and end records, play.
TEST_F(ReplayStreamTest, DamageStopsThePlaybackAndSaysWhereAndWhy) {
    const std::string cmd = commandMessage(1, 3);
    // Two ticks with a command each; `extra` adds to a tick behind its
    // command.
    auto build = [&](const std::function<void(ReplayBytes&, int)>& extra) {
        ReplayBytes r;
        r.Header("arena", 0, 0);
        for (int tick = 0; tick < 2; ++tick) {
            r.Text(cmd);
            extra(r, tick);
            r.Byte(0);
        }
        return r.bytes;
    };
    auto inLastTick = [&](const std::function<void(ReplayBytes&)>& add) {
        return build([&](ReplayBytes& r, int tick) { if (tick == 1) add(r); });
    };
    auto withoutLastByte = [](std::string bytes) {
        bytes.pop_back();
        return bytes;
    };
    const std::string whole = build([](ReplayBytes&, int) {});
    ReplayBytes headerOnly;
    headerOnly.Header("arena", 0, 0);
    const size_t records = headerOnly.bytes.size();

    struct Case {
        const char* label;
        std::string bytes;
        const char* why;    // "" when it plays whole
        int         tick;   // the tick it stopped at
        size_t      seen;   // records played
    };
    const Case cases[] = {
        {"whole", whole, "", 2, 2},
        {"no ticks", headerOnly.bytes, "", 0, 0},
        {"cut inside a record", whole.substr(0, records + cmd.size() + 3), "the data is cut short", 1, 1},
        {"cut inside a marker", inLastTick([](ReplayBytes& r) { r.Byte(26); r.Byte(1); r.Byte(9); }),
         "the data is cut short", 1, 2},
        {"cut before the last tick's closing byte", withoutLastByte(whole), "ends before the end of the recording",
         1, 2},
        {"an unknown record", inLastTick([](ReplayBytes& r) { r.Byte(99); }), "an unknown record 99", 1, 2},
        {"a command of unknown type", inLastTick([](ReplayBytes& r) { r.Byte(18); r.Byte(0); r.Byte(54); }),
         "a command of unknown type 54", 1, 2},
        {"an earlier build's check and end records",
         inLastTick([](ReplayBytes& r) { r.EarlierCheck(); r.EarlierEnd(1); }), "", 2, 2},
        {"an earlier build's end record without the closing byte",
         withoutLastByte(inLastTick([](ReplayBytes& r) { r.EarlierEnd(1); })), "", 1, 2},
        {"an earlier build's check record cut short",
         withoutLastByte(withoutLastByte(inLastTick([](ReplayBytes& r) { r.EarlierCheck(); }))),
         "the data is cut short", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(replayFolder() + "replay012.replay", c.bytes);
        char name[kReplayNameBuffer] = "replay012";
        uint32_t flags = 0;
        float pre = 0;
        ASSERT_TRUE(replayBegin(flags, true, name, sizeof(name), pre, ""));
        EXPECT_EQ(readAllTicks().size(), c.seen);
        EXPECT_FALSE(replayIsReading()) << "closed";
        EXPECT_EQ(replayDamaged(), *c.why != 0);
        if (*c.why != 0) {
            EXPECT_NE(replayFailure().find(c.why), std::string::npos) << replayFailure();
        } else {
            EXPECT_EQ(replayFailure(), "");
        }
        EXPECT_EQ(replayTicks(), c.tick);
    }
}

// The recorder writes the format and nothing else: the header, each tick's
// records and its closing byte. Records that come after the last tick's
// end are closed as a tick of their own when the recording closes.
TEST_F(ReplayStreamTest, TheRecorderWritesTheFormatByteForByte) {
    sessionRecord().replayNumber = 30;
    RecordMatch("arena.lvl", 0x10, 5.0f);
    ReplayBytes want;
    want.Header("arena.lvl", 0x10, 5.0f);
    want.Text(commandMessage(1, 10));
    want.Byte(0);
    want.Byte(0);
    want.Text(commandMessage(3, 40));
    want.Byte(20); want.Byte(2); want.U32(300);
    want.Byte(250); want.Byte(1); want.Byte(2); want.Text("hi");
    want.Byte(251); want.Byte(2); want.U32(7); want.Byte(2); want.Text("gg");
    want.Byte(0);
    replayClose();
    EXPECT_EQ(replayLastGameBytes(), want.bytes);
    EXPECT_EQ(readFile(replayRecordPath(30, "") + ".replay"), want.bytes);

    sessionRecord().replayNumber = 31;
    RecordMatch("arena.lvl", 0x10, 5.0f);
    const std::string late = commandMessage(2, 70);
    replayWrite(late.data(), late.size());
    replayClose();
    want.Text(late);
    want.Byte(0);
    EXPECT_EQ(readFile(replayRecordPath(31, "") + ".replay"), want.bytes);
}

// Block A carries the server game data's kept text in zlib's compressed
// form, empty data too (8 bytes); replays written with no bytes at all
// still play, and data that does not unpack to its raw length, or is cut
// short, refuses the replay whole. Playback parses the recorded text, and
// a replay without game data empties the tables.
TEST_F(ReplayStreamTest, BlockAHoldsTheGameDataCompressed) {
    const auto parse = [](const std::string& text) { return gameDataParseText(text.data(), text.size()); };
    // Recording: the bytes after the version and magic, unscrambled.
    struct Written { const char* label; std::string data; };
    for (const Written& w : {Written{"no game data", ""}, Written{"game data", "Units Cost\nScout 7\n_x 4\n"}}) {
        SCOPED_TRACE(w.label);
        ASSERT_TRUE(parse(w.data));
        sessionRecord().replayNumber = 20;
        char name[kReplayNameBuffer] = "arena";
        uint32_t flags = 0;
        float pre = 0;
        ASSERT_TRUE(replayBegin(flags, false, name, sizeof(name), pre, ""));
        const std::string packed = zlibOf(w.data);
        std::string block = replayLastGameBytes().substr(9, 4 + packed.size());
        uint8_t counter = kReplayScrambleGameData;
        for (char& c : block) c = static_cast<char>(c ^ counter++);
        std::string want;
        want.push_back(static_cast<char>(w.data.size() & 0xFF));
        want.push_back(static_cast<char>(w.data.size() >> 8));
        want.push_back(static_cast<char>(packed.size() & 0xFF));
        want.push_back(static_cast<char>(packed.size() >> 8));
        EXPECT_EQ(block, want + packed);
        if (w.data.empty()) {
            EXPECT_EQ(packed, kZlibNothing);
        }
        replayClose();

        // Played back, the recorded text replaces the current game data.
        ASSERT_TRUE(parse("Structures Armor\nWall 3\n"));
        char play[kReplayNameBuffer] = "replay999_last__";
        ASSERT_TRUE(replayBegin(flags, true, play, sizeof(play), pre, ""));
        EXPECT_EQ(gameDataKeptText(), w.data);
        EXPECT_TRUE(gameDataTable(kGameDataStructures).rows.empty());
        EXPECT_EQ(gameDataTable(kGameDataUnits).rows.size(), w.data.empty() ? 0u : 1u);
        replayClose();
        std::filesystem::remove_all(replayFolder());
    }

    // Reading hand-built blocks: what the tables hold afterwards (the rows
    // of table 3), or the current data when the replay is refused.
    const std::string current = "Units Cost\nTank 1\nScout 1\n";
    const std::string text = "Units Cost\nScout 7\n";
    std::string trailing = zlibOf(text) + "x";
    std::string shortened = zlibOf(text);
    shortened.pop_back();
    struct Read { const char* label; uint16_t raw; std::string packed; bool plays; size_t rows; };
    const Read cases[] = {
        {"zlib's form of nothing", 0, kZlibNothing, true, 0},
        {"written before: no bytes", 0, "", true, 0},
        {"raw length 0: bytes skipped", 0, "not zlib", true, 0},
        {"game data", static_cast<uint16_t>(text.size()), zlibOf(text), true, 1},
        {"unpacks shorter", static_cast<uint16_t>(text.size() + 1), zlibOf(text), false, 2},
        {"unpacks longer", static_cast<uint16_t>(text.size() - 1), zlibOf(text), false, 2},
        {"not zlib", 4, "abcdefgh", false, 2},
        {"cut stream", static_cast<uint16_t>(text.size()), shortened, false, 2},
        {"bytes after the stream", static_cast<uint16_t>(text.size()), trailing, false, 2},
    };
    for (const Read& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(parse(current));
        ReplayBytes r;
        r.Header("arena", 0, 0, kReplayMagic, c.packed, c.raw);
        r.Byte(0);
        writeFile(replayFolder() + "replay021.replay", r.bytes);
        char name[kReplayNameBuffer] = "replay021";
        uint32_t flags = 0;
        float pre = 0;
        EXPECT_EQ(replayBegin(flags, true, name, sizeof(name), pre, ""), c.plays);
        EXPECT_EQ(replayIsPlaying(), c.plays);
        if (!c.plays) {
            EXPECT_EQ(replayFailure(), "the replay's game data is damaged");
        }
        EXPECT_EQ(gameDataTable(kGameDataUnits).rows.size(), c.rows);
        replayClose();
    }

    // A compressed length that runs past the end of the file.
    ASSERT_TRUE(parse(current));
    ReplayBytes cut;
    cut.Byte(0);
    cut.U32(kReplayVersion);
    cut.U32(kReplayMagic);
    cut.Scramble(true, kReplayScrambleGameData);
    cut.U16(static_cast<uint16_t>(text.size()));
    cut.U16(400);
    for (char c : zlibOf(text)) cut.Byte(static_cast<uint8_t>(c));
    writeFile(replayFolder() + "replay022.replay", cut.bytes);
    char name[kReplayNameBuffer] = "replay022";
    uint32_t flags = 0;
    float pre = 0;
    EXPECT_FALSE(replayBegin(flags, true, name, sizeof(name), pre, ""));
    EXPECT_FALSE(replayIsPlaying());
    EXPECT_FALSE(replayFailure().empty());
    EXPECT_EQ(gameDataKeptText(), current) << "the refused replay changed the game data";
    replayClose();
}

// Past replay 999 (also right after playing the last game, which is
// number 999) the numbering goes on with more digits, and a name with more
// digits plays back by its whole number.
TEST_F(ReplayStreamTest, NumberingGoesOnPast999) {
    writeFile(replayRecordPath(999, "") + ".replay", "keep");
    sessionRecord().replayNumber = 998;
    char name[kMapNameBufferSize] = "arena";
    uint32_t flags = 0;
    float pre = 0;
    startMapSession(name, flags, pre);   // the session start counts 999 first
    ASSERT_TRUE(replayIsRecording());
    EXPECT_EQ(sessionRecord().replayNumber, 1000);
    EXPECT_EQ(replayFilePath(), replayFolder() + "replay1000.replay");
    replayWriteTickEnd();

    // "/replay last" plays the memory copy as number 999; the next map
    // records a file all the same.
    char last[kMapNameBufferSize] = "replay999_last__";
    startMapSession(last, flags, pre);
    ASSERT_TRUE(replayIsPlaying());
    EXPECT_EQ(sessionRecord().replayNumber, 999);
    char again[kMapNameBufferSize] = "arena";
    startMapSession(again, flags, pre);
    EXPECT_EQ(replayFilePath(), replayFolder() + "replay1001.replay");
    replayClose();

    char play[kMapNameBufferSize] = "replay1000";
    startMapSession(play, flags, pre);
    EXPECT_TRUE(replayIsPlaying());
    EXPECT_STREQ(play, "arena");
    EXPECT_EQ(sessionRecord().replayNumber, 1000);
    EXPECT_TRUE(script_test::pendingLines().empty()) << "no complaint while files are written";
}

// When no replay file can be created the game is still recorded in memory,
// and the player is told.
TEST_F(ReplayStreamTest, ARecordingWithoutAFileSaysSo) {
    for (const std::filesystem::path& blocked : {root_ / ".debug", root_ / "user"})
        writeFile(blocked.string(), "in the way");
    char name[kMapNameBufferSize] = "arena";
    uint32_t flags = 0;
    float pre = 0;
    startMapSession(name, flags, pre);
    EXPECT_TRUE(replayIsRecording());
    EXPECT_EQ(replayFilePath(), "");
    EXPECT_TRUE(replayHasLastGame());
    const std::vector<script_test::Pending> pending = script_test::pendingLines();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].text, kReplayNotSavedLine);
}

// The last tick read ends the replay: the stream closes (clearing the
// unpaced and undrawn session flags) and the reader says it is over. Every
// command record read counts in its type's counter.
TEST_F(ReplayStreamTest, TheLastTickEndsTheReplayAndCommandsAreCounted) {
    sessionRecord().replayNumber = 4;
    const std::vector<Seen> expected = RecordMatch("arena.lvl", 0, 0.0f);
    replayClose();
    char name[kReplayNameBuffer] = "replay004";
    uint32_t flags = kSessionNoWait | kSessionNoDraw;
    float pre = 0;
    ASSERT_TRUE(replayBegin(flags, true, name, sizeof(name), pre, ""));
    ASSERT_EQ(getSessionFlags() & (kSessionNoWait | kSessionNoDraw), kSessionNoWait | kSessionNoDraw);

    std::vector<bool> goesOn;
    CReplayTickHandler handler;
    for (int tick = 0; tick < 3; ++tick) goesOn.push_back(replayReadTick(handler));
    EXPECT_EQ(goesOn, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(replayIsReading()) << "closed after its last tick";
    EXPECT_EQ(getSessionFlags() & (kSessionNoWait | kSessionNoDraw), 0u);
    EXPECT_FALSE(replayFailed());
    EXPECT_EQ(replayCommandCount(firstCommandType()), 2u);

    // A recording of an earlier build whose last tick has no closing byte
    // behind its end record ends the same way.
    ReplayBytes r;
    r.Header("arena", kSessionNoWait, 0);
    r.Text(commandMessage(1, 3));
    r.EarlierEnd(0);
    writeFile(replayFolder() + "replay005.replay", r.bytes);
    char open[kReplayNameBuffer] = "replay005";
    ASSERT_TRUE(replayBegin(flags, true, open, sizeof(open), pre, ""));
    EXPECT_FALSE(replayReadTick(handler));
    EXPECT_FALSE(replayIsReading());
    EXPECT_EQ(getSessionFlags() & kSessionNoWait, 0u);
    EXPECT_FALSE(replayFailed());
    EXPECT_EQ(replayCommandCount(firstCommandType()), 3u);
}

TEST_F(ReplayStreamTest, MapSessionRecordsThenPlaysByName) {
    sessionRecord().replayNumber = 10;
    char name[kMapNameBufferSize] = "arena";
    uint32_t flags = 0x10;
    float pre = 3.0f;
    startMapSession(name, flags, pre);
    ASSERT_TRUE(replayIsRecording());
    const int recorded = sessionRecord().replayNumber;
    EXPECT_EQ(recorded, 11);
    replayWriteTickEnd();

    char noRecord[kMapNameBufferSize] = "session";
    uint32_t f2 = 0;
    startMapSession(noRecord, f2, pre);
    EXPECT_FALSE(replayIsRecording());
    EXPECT_FALSE(replayIsPlaying());

    char play[kMapNameBufferSize] = {};
    std::snprintf(play, sizeof(play), "replay%03d", recorded);
    uint32_t f3 = 0;
    float p3 = 0;
    startMapSession(play, f3, p3);
    EXPECT_TRUE(replayIsPlaying());
    EXPECT_STREQ(play, "arena");
    EXPECT_EQ(f3, 0x10u);
    EXPECT_EQ(p3, 3.0f);
    EXPECT_EQ(sessionRecord().replayNumber, recorded);
}

}  // namespace
