#include "TavoEngine/util/tavoSymbol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "tests/support/testEngineServices.h"
#include "tests/support/testPacks.h"

namespace {

const char* const kMissing = "<missing>";

std::string valueOf(const char* name) {
    std::string v;
    return symGet(name, v) ? v : kMissing;
}

class SymbolTest : public ::testing::Test {
protected:
    void SetUp() override {
        symTableReset();
        localizationResetForTest();
        localizationTable().language = 0;
        clearConsoleReports();
        std::string pattern = ::testing::TempDir() + "symstoreXXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        folder = pattern;
        kvStoreSetFolder(folder.c_str());
    }
    void TearDown() override {
        kvStoreSetFolder(nullptr);
        symTableReset();
    }
    // A new run of the program: an empty table and the store read afresh.
    void restartProgram() {
        symTableReset();
        kvStoreSetFolder(folder.c_str());
    }
    std::string folder;
};

TEST_F(SymbolTest, TruthOfValues) {
    symSet("empty", "");
    symSet("one", "1");
    symSet("zero", "0");
    symSet("half", "0.5");
    symSet("word", "false");   // only a leading '0' is false
    symSet("neg", "-1");
    struct {
        const char* name;
        bool        truth;
    } cases[] = {
        {"missing", true}, {"empty", true}, {"one", true}, {"zero", false},
        {"half", false},   {"word", true},  {"neg", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(symIsTrue(c.name), c.truth);
        EXPECT_EQ(symIsTrueHash(nameHash(c.name)), c.truth);
    }
    EXPECT_FALSE(symExists("missing"));   // reading never creates
}

TEST_F(SymbolTest, NumbersReadFromValues) {
    struct {
        const char* value;   // null: the symbol is missing
        int         asInt;
        float       asFloat;
    } cases[] = {
        {nullptr, 0, 0.0f},
        {"12abc", 12, 12.0f},
        {"-7", -7, -7.0f},
        {"  42", 42, 42.0f},
        {"2.75x", 2, 2.75f},
        {"abc", 0, 0.0f},
        {"99999999999", 2147483647, 99999999999.0f},
        // Only the first 31 characters count as an integer.
        {"0000000000000000000000000000000123", 0, 123.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(missing)");
        symTableReset();
        if (c.value) symSet("n", c.value);
        EXPECT_EQ(symGetInt("n"), c.asInt);
        EXPECT_FLOAT_EQ(symGetFloat("n"), c.asFloat);
    }
}

TEST_F(SymbolTest, WritesAndReads) {
    // Values move between the inline and the long form both ways.
    const std::string long31(31, 'L');
    symSet("v", long31.c_str());
    EXPECT_EQ(valueOf("v"), long31);
    symSet("v", "x");
    EXPECT_EQ(valueOf("v"), "x");
    symSetN("v", "abcdef", 3);
    EXPECT_EQ(valueOf("v"), "abc");

    symSetInt("i", -12);
    symSetBool("b", false);
    symSetFloat("f", 1.5f);
    EXPECT_EQ(valueOf("i"), "-12");
    EXPECT_EQ(valueOf("b"), "0");
    EXPECT_EQ(valueOf("f"), "1.500000");

    // Names are case-sensitive.
    symSet("Foo", "upper");
    EXPECT_EQ(valueOf("foo"), kMissing);

    symSetIfAbsent("Foo", "other");
    symSetIfAbsent("fresh", "new");
    EXPECT_EQ(valueOf("Foo"), "upper");
    EXPECT_EQ(valueOf("fresh"), "new");

    // By hash: only existing symbols are written.
    EXPECT_FALSE(symSetHash(nameHash("nothere"), "x"));
    EXPECT_FALSE(symExists("nothere"));
    EXPECT_TRUE(symSetIntHash(nameHash("Foo"), 9));
    EXPECT_EQ(valueOf("Foo"), "9");

    // Buffers: made empty first, values cut to fit.
    char buf[4] = "zzz";
    EXPECT_FALSE(symGetBuf("nothere", buf, sizeof buf));
    EXPECT_STREQ(buf, "");
    symSet("w", "hello");
    EXPECT_TRUE(symGetBuf("w", buf, sizeof buf));
    EXPECT_STREQ(buf, "hel");
    std::string out = "kept";
    EXPECT_FALSE(symGet("", out));
    EXPECT_EQ(out, "kept");

    // Names of 40 characters or more still work; their hash tells them apart.
    const std::string longA = std::string(45, 'n') + "A", longB = std::string(45, 'n') + "B";
    symSet(longA.c_str(), "a");
    symSet(longB.c_str(), "b");
    EXPECT_EQ(valueOf(longA.c_str()), "a");
    EXPECT_EQ(valueOf(longB.c_str()), "b");

    setPlatformSymbols();
    EXPECT_EQ(valueOf("C_BINDING"), "0");
    EXPECT_EQ(valueOf("_platform_"), "pc");
}

// Every copy into a caller's buffer stays within the size it is given and
// is terminated there, also for a value exactly the size and for a size of
// one.
// Indexed publishers name their symbol as snprintf(format, index) would:
// the plain "%d" is put together without it, so its text is checked against
// snprintf's, with signs, the extremes, a name cut at the buffer's end and
// formats that still go through snprintf.
TEST_F(SymbolTest, IndexedNamesAreTheFormattedOnes) {
    const std::string longPrefix(58, 'L');
    const std::string cutFormat = longPrefix + "%dTail";
    const std::string longSuffix = "Q%d" + std::string(70, 'S');
    struct Case {
        const char* format;
        int         index;
    };
    const Case cases[] = {{"P_Name%d", 0},       {"P_Name%d", 7},          {"Ally%dMode", 12},
                          {"%d", -3},            {"R%d_Max", 2147483647},  {"R%d_Max", -2147483647 - 1},
                          {cutFormat.c_str(), 12345}, {cutFormat.c_str(), -1}, {longSuffix.c_str(), 5},
                          {"Pct%%%d", 4},        {"W%03d", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        symTableReset();
        char expected[64];
        std::snprintf(expected, sizeof expected, c.format, c.index);
        symSetIndexedInt(c.format, c.index, 41);
        symSetIndexedFloat(c.format, c.index, 0.5f);
        EXPECT_EQ(valueOf(expected), "0.500000");
        symSetIndexed(c.format, c.index, "text");
        EXPECT_EQ(valueOf(expected), "text");
    }
}

TEST_F(SymbolTest, CopiesIntoBuffersStayWithinTheSize) {
    symSet("v", "hello");
    struct Case { const char* what; int service; size_t size; bool found; const char* expected; };
    enum { kByName, kByHash, kWide };
    const Case cases[] = {
        {"by name, room to spare",   kByName, 8, true,  "hello"},
        {"by name, value of size",   kByName, 5, true,  "hell"},
        {"by name, size one",        kByName, 1, true,  ""},
        {"by name, missing",         kByName, 4, false, ""},
        {"by hash, room to spare",   kByHash, 8, true,  "hello"},
        {"by hash, value of size",   kByHash, 5, true,  "hell"},
        {"by hash, size one",        kByHash, 1, true,  ""},
        {"wide, room to spare",      kWide,   8, true,  "hello"},
        {"wide, value of size",      kWide,   5, true,  "hell"},
        {"wide, size one",           kWide,   1, true,  ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        bool found = true;
        if (c.service == kByName)
            found = symGetBuf(c.found ? "v" : "absent", buffer, c.size);
        else if (c.service == kByHash)
            found = symGetBufHash(nameHash("v"), buffer, c.size);
        else
            wideToAscii7(buffer, u"hello", c.size);
        EXPECT_EQ(found, c.found);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer";
    }
}

TEST_F(SymbolTest, Expansion) {
    struct Case {
        const char* what;
        const char* input;
        bool        trim;
        const char* expected;
        bool        replaced;
    } cases[] = {
        {"pairs, value ends in _", "@a@@b@", false, "b_42", true},
        {"pairs, trailing _ trimmed", "@a@@b@", true, "b42", true},
        {"whole-text $", "$a", false, "b_", true},
        {"$ of a missing symbol", "$missing", false, "$missing", false},
        {"$ value holding a reference", "$ref", false, "<42>", true},
        {"missing name in pair", "x@missing@y", false, "xy", true},
        {"& pairs", "&b& and &a&", false, "42 and b_", true},
        {"a lone @ stays", "mail@host", false, "mail@host", false},
        {"values expand in turn", "@ref@", false, "<42>", true},
        {"nothing to do", "plain", false, "plain", false},
        {"empty", "", false, "", false},
        {"secret masked", "pw=@OstrelPassword@", false, "pw=********", true},
        {"secret masked, $", "$OstrelPassword", false, "********", true},
    };
    symSet("a", "b_");
    symSet("b", "42");
    symSet("ref", "<@b@>");
    symSet("OstrelPassword", "hunter2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string s = c.input;
        EXPECT_EQ(symExpand(s, c.trim), c.replaced);
        EXPECT_EQ(s, c.expected);
    }
}

// Values that bring back their own reference end after a bounded number of
// replacements instead of looping or growing for ever.
TEST_F(SymbolTest, SelfReferenceEnds) {
    symSet("self", "@self@");
    symSet("ping", "@pong@");
    symSet("pong", "@ping@");
    symSet("grow", "x@grow@@grow@");
    symSet("amp", "&amp&");
    for (const char* input : {"@self@", "@ping@", "@grow@", "&amp&", "$self"}) {
        SCOPED_TRACE(input);
        std::string s = input;
        EXPECT_TRUE(symExpand(s, false));
        EXPECT_LE(s.size(), kSymExpandMaxLength);
    }
    // A reference after the self-referencing one is never reached, but the
    // text stays whole.
    std::string s = "@self@ tail";
    symExpand(s, false);
    EXPECT_EQ(s, "@self@ tail");
}

TEST_F(SymbolTest, OverlongReferenceNamesAreLeftAlone) {
    const std::string name(300, 'q');
    symSet(name.c_str(), "never");
    symSet("b", "42");
    std::string s = "@" + name + "@ @b@";
    EXPECT_TRUE(symExpand(s, false));
    EXPECT_EQ(s, "@" + name + "@ 42");
}

TEST_F(SymbolTest, WideExpansion) {
    symSet("n", "12345");
    symSet("small", "999");
    symSet("neg", "-4000");
    symSet("t", "text");
    symSet("self", "@self@");
    symSet("OstrelPassword", "hunter2");
    setLocalizedString("Hello", u"Hallo");
    struct Case {
        const char*    what;
        std::u16string input;
        std::u16string expected;
        bool           replaced;
    } cases[] = {
        {"grouped number", u"@n@ pts", u"12,345 pts", true},
        {"bar pair with blanks", u"| n |", u"12,345", true},
        {"small numbers stay", u"@small@", u"999", true},
        {"negative number", u"@neg@", u"-4,000", true},
        {"text value", u"[@t@]", u"[text]", true},
        {"missing symbol", u"a@none@b", u"ab", true},
        {"double slash kept", u"a//b", u"a//b", false},
        {"localised key", u"say /Hello/!", u"say Hallo!", true},
        {"key with blanks", u"/ Hello /", u"Hallo", true},
        {"unknown key", u"1/2/3", u"1/2/3", false},
        {"self reference once", u"@self@", u"@self@", true},
        {"secret masked", u"@OstrelPassword@", u"********", true},
        {"wide name narrowed to 7 bits", u"@\u0174@", u"text", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string s = c.input;
        EXPECT_EQ(symExpandWide(s), c.replaced);
        EXPECT_TRUE(s == c.expected);
    }
    localizationTable().language = 1;
    std::u16string s = u"@n@";
    symExpandWide(s);
    EXPECT_TRUE(s == u"12.345");

    char narrow[4];
    wideToAscii7(narrow, u"\u00c1bcd", sizeof narrow);
    EXPECT_STREQ(narrow, "Abc");
}

TEST_F(SymbolTest, PrintMasksSecrets) {
    symSet("OstrelPassword", "hunter2");
    symSet("Score", "10");
    setConsoleDebugLog(false);
    symPrint("ostrel");
    EXPECT_EQ(lastConsoleReport(), "Sym: OstrelPassword = ********");
    symPrint(nullptr);
    EXPECT_EQ(consoleReportCount(), 3);
    EXPECT_EQ(lastConsoleReport(), "Sym: Score = 10");
    symPrint("sc?re");
    EXPECT_EQ(lastConsoleReport(), "Sym: Score = 10");
}

// Recording writes the journalled values; playback sets them and keeps the
// old ones, which the end of the match puts back.
TEST_F(SymbolTest, JournalRoundTripThroughItsStream) {
    CTestSymbolJournal                  stream;
    CInstalledForTest<ISymbolJournal>   installed(installSymbolJournal, &stream);
    symSet("mode", "ctf");
    symSet("laps", "3");
    symSet("OstrelPassword", "hunter2");
    EXPECT_TRUE(symJournalAdd(nameHash("mode")));
    EXPECT_TRUE(symJournalAdd(nameHash("laps")));
    EXPECT_TRUE(symJournalAdd(nameHash("laps")));   // once is enough
    EXPECT_TRUE(symJournalAdd(nameHash("absent")));
    EXPECT_FALSE(symJournalAdd(nameHash("OstrelPassword")));

    symJournalSerialize();   // neither recording nor playing: nothing
    EXPECT_EQ(stream.blocks, 0);

    stream.recording = true;
    symJournalSerialize();
    EXPECT_EQ(stream.blocks, 1);
    EXPECT_FALSE(stream.inBlock) << "the block is closed again";
    EXPECT_EQ(stream.bytes.find("hunter2"), std::string::npos) << "a secret is never journalled";

    stream.recording = false;
    stream.playing   = true;
    symSet("mode", "ffa");
    symSet("laps", "9");
    symJournalSerialize();
    EXPECT_EQ(valueOf("mode"), "ctf");
    EXPECT_EQ(valueOf("laps"), "3");
    EXPECT_EQ(valueOf("absent"), kMissing);   // recorded as "", but playback never creates
    EXPECT_EQ(stream.readAt, stream.bytes.size());

    symRestoreJournal();
    EXPECT_EQ(valueOf("mode"), "ffa");
    EXPECT_EQ(valueOf("laps"), "9");
}

// A journal block as a hostile replay may hold it, ready to be played (cut
// after the first hash when `cut`).
CTestSymbolJournal writeJournal(std::initializer_list<std::pair<const char*, const char*>> entries, bool cut) {
    CTestSymbolJournal recorded;
    recorded.recording = true;
    uint8_t count[2] = {static_cast<uint8_t>(entries.size()), 0};
    recorded.Serialize(count, 2);
    for (const auto& e : entries) {
        uint32_t h = nameHash(e.first);
        uint8_t hb[4] = {static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h >> 16),
                         static_cast<uint8_t>(h >> 24)};
        recorded.Serialize(hb, 4);
        if (cut) break;
        std::string v = e.second;
        recorded.SerializeString(v);
    }
    CTestSymbolJournal playback;
    playback.playing = true;
    playback.bytes   = recorded.bytes;
    return playback;
}

// A replay is outside data: one that names a secret never sets it, and one
// that ends early stops the journal quietly.
TEST_F(SymbolTest, JournalPlaybackIgnoresSecretsAndShortStreams) {
    symSet("OstrelPassword", "hunter2");
    symSet("mode", "ffa");
    ASSERT_TRUE(symJournalAdd(nameHash("mode")));

    CTestSymbolJournal stream = writeJournal({{"OstrelPassword", "evil"}, {"mode", "ctf"}}, false);
    {
        CInstalledForTest<ISymbolJournal> installed(installSymbolJournal, &stream);
        symJournalSerialize();
    }
    EXPECT_EQ(valueOf("OstrelPassword"), "hunter2");
    EXPECT_EQ(valueOf("mode"), "ctf");
    symRestoreJournal();
    EXPECT_EQ(valueOf("mode"), "ffa");

    stream = writeJournal({{"mode", "ctf"}}, true);
    {
        CInstalledForTest<ISymbolJournal> installed(installSymbolJournal, &stream);
        symJournalSerialize();
    }
    EXPECT_EQ(valueOf("mode"), "ffa");
    EXPECT_FALSE(stream.inBlock);
}

// A replay sets only what this client's own journal list names, and that
// list never takes a secret or a setting kept in the settings store (not
// even one that becomes a stored setting after it was listed).
TEST_F(SymbolTest, JournalPlaybackSetsOnlyWhatTheLocalListNames) {
    symSet("mode", "ffa");
    symSet("other", "mine");
    symSet("SoundVol", "80");
    symSet("Late", "x");
    EXPECT_TRUE(symJournalAdd(nameHash("mode")));
    EXPECT_FALSE(symJournalAdd(nameHash("SoundVol")));
    EXPECT_TRUE(symJournalAdd(nameHash("Late")));
    EXPECT_TRUE(addRegSym("Late"));

    CTestSymbolJournal stream =
        writeJournal({{"mode", "ctf"}, {"other", "theirs"}, {"SoundVol", "0"}, {"Late", "y"}}, false);
    {
        CInstalledForTest<ISymbolJournal> installed(installSymbolJournal, &stream);
        symJournalSerialize();
    }
    EXPECT_EQ(valueOf("mode"), "ctf");
    EXPECT_EQ(valueOf("other"), "mine") << "not on the local list";
    EXPECT_EQ(valueOf("SoundVol"), "80") << "a stored setting";
    EXPECT_EQ(valueOf("Late"), "x") << "a stored setting since";
    symRestoreJournal();
    EXPECT_EQ(valueOf("mode"), "ffa");

    // Recording leaves the stored setting out as well: one entry.
    CTestSymbolJournal recorded;
    recorded.recording = true;
    {
        CInstalledForTest<ISymbolJournal> installed(installSymbolJournal, &recorded);
        symJournalSerialize();
    }
    ASSERT_GE(recorded.bytes.size(), 2u);
    EXPECT_EQ(static_cast<uint8_t>(recorded.bytes[0]) | (static_cast<uint8_t>(recorded.bytes[1]) << 8), 1);
}

TEST_F(SymbolTest, PersistedSymbolsRoundTripThroughTheStore) {
    symSet("SoundVol", "80");
    symSet("Language", std::string(70, 'x').c_str());   // stored cut to 63
    symSet("MusicVol", "");                            // empty: loads as nothing
    symSet("Custom", "on");
    symSet("NotListed", "1");
    EXPECT_TRUE(addRegSym("Custom"));
    EXPECT_FALSE(addRegSym("Custom"));
    EXPECT_TRUE(symIsPersisted("Custom"));
    regSyncSettings(true, nullptr);

    restartProgram();
    symSet("MusicVol", "55");
    EXPECT_TRUE(addRegSym("Custom"));
    regSyncSettings(false, nullptr);
    EXPECT_EQ(valueOf("SoundVol"), "80");
    EXPECT_EQ(valueOf("Language"), std::string(63, 'x'));
    EXPECT_EQ(valueOf("MusicVol"), "55");
    EXPECT_EQ(valueOf("Custom"), "on");
    EXPECT_EQ(valueOf("NotListed"), kMissing);

    // A pattern saves only the matching names.
    symSet("SoundVol", "10");
    symSet("MenuVol", "20");
    regSyncSettings(true, "Sound*");
    restartProgram();
    regSyncSettings(false, nullptr);
    EXPECT_EQ(valueOf("SoundVol"), "10");
    EXPECT_EQ(valueOf("MenuVol"), kMissing);
}

// Secrets and the values other modules own never become persisted symbols,
// so the password never reaches the store and the stored ticket never
// reaches a symbol.
TEST_F(SymbolTest, SecretsAndReservedNamesAreNeverPersisted) {
    symSet("OstrelPassword", "hunter2");
    symSet("****", "hunter3");
    for (const char* name : {"OstrelPassword", "****", "auth", "AUTH", "email", "Exe", "winpos", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(addRegSym(name));
    }
    registryWrite(kRegistryKey, "auth", "ticket-123", 0);
    regSyncSettings(true, nullptr);
    regSyncSettings(false, nullptr);
    EXPECT_EQ(valueOf("auth"), kMissing);
    const std::string file = test_packs::readTextFile(kvStore().FilePath());
    EXPECT_EQ(file.find("hunter"), std::string::npos);
    EXPECT_NE(file.find("ticket-123"), std::string::npos);   // left as it was

    EXPECT_FALSE(regQuery("auth", "leak"));
    EXPECT_EQ(valueOf("leak"), kMissing);
    EXPECT_FALSE(regQuery("OstrelPassword", "leak"));
    EXPECT_EQ(valueOf("leak"), kMissing);
}

TEST_F(SymbolTest, RegQuery) {
    registryWrite(kRegistryKey, "SoundVol", "70", 0);
    symSet("SoundVol", "40");
    symSet("Other", "x");
    struct Case {
        const char* name;
        bool        answer;
        const char* dest;
    } cases[] = {
        {"SoundVol", true, "70"},   // stored value wins
        {"soundvol", true, "70"},   // listed names compare without case
        {"MusicVol", false, kMissing},
        {"Other", false, "x"},      // not listed: the symbol's own value
        {"Nothing", false, kMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        symTableReset();
        symSet("SoundVol", "40");
        symSet("Other", "x");
        EXPECT_EQ(regQuery(c.name, "dest"), c.answer);
        EXPECT_EQ(valueOf("dest"), c.dest);
    }
    // No stored value: falls back to the symbol.
    kvStore().Delete(kRegistryKey, "SoundVol");
    EXPECT_FALSE(regQuery("SoundVol", "dest2"));
    EXPECT_EQ(valueOf("dest2"), "40");
}

// A damaged store loads nothing, and the settings can be saved again.
TEST_F(SymbolTest, DamagedStoreLoadsNothing) {
    test_packs::writeTextFile(folder + "/settings.kv", "garbage\x01\x02 not a settings file\n");
    restartProgram();
    regSyncSettings(false, nullptr);
    EXPECT_EQ(valueOf("SoundVol"), kMissing);
    EXPECT_NE(kvStore().LastError(), "");

    symSet("SoundVol", "33");
    regSyncSettings(true, nullptr);
    restartProgram();
    regSyncSettings(false, nullptr);
    EXPECT_EQ(valueOf("SoundVol"), "33");
}

}  // namespace
