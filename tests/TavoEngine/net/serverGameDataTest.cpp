// Server game data: the tables and tuning pairs a text gives, the record
// readers' order (override, variant record, own field, default), damaged
// texts read within their bounds; the tuning record, the kept text, the
// backend answer's digest and follow-up, and the game object's notice.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testGameApp.h"
#include "tests/support/tuningKeyWords.h"

namespace {

// Fixture for the tables and the record readers. It builds a small record tree by running template
// lines, and each test then parses its own text over it. The parsed tables are shared state
// reached through free functions, so they are reset before and after each test; otherwise one
// test's cells would override the records of the next.
class ServerGameData : public testing::Test {
protected:
    CRecord  root;
    CRecord* tank   = nullptr;
    CRecord* heavy  = nullptr;   // a variant of the tank
    CRecord* scout  = nullptr;

    // The lines run in order: the template declares the properties first, and each "set" goes to
    // the record added last. HeavyTank and Scout set only their name and HitPoints, and no record
    // sets Speed. Several cases below need those gaps, so filling them in changes what the cases
    // show.
    void SetUp() override {
        serverGameDataResetForTest();
        for (const char* line :
             {"template WorldObject", "property Name flag keyfield", "property HitPoints type float",
              "property Cost type int", "property Armored type bool", "property Speed type float",
              "add WorldObject", "set Name Tank", "set HitPoints 100", "set Cost 40", "set Armored t",
              "add WorldObject", "set Name HeavyTank", "set HitPoints 150",
              "add WorldObject", "set Name Scout", "set HitPoints 20"})
            ASSERT_TRUE(root.ExecLine(line)) << line;
        // Index 0 is the template itself, which is also a child of the root, so the added records
        // start at 1. The pointers belong to the root and are good only while it stands.
        tank  = root.children[1];
        heavy = root.children[2];
        scout = root.children[3];
    }
    void TearDown() override { serverGameDataResetForTest(); }

    // A failed ASSERT leaves only this helper, not the test that called it, so a refused text is
    // reported here and the test then runs on with the earlier tables.
    static void Parse(const std::string& text) {
        ASSERT_TRUE(gameDataParseText(text.data(), text.size()));
    }
};

uint32_t h(const char* name) {
    return nameHash(name);
}

TEST_F(ServerGameData, EmptyTablesGiveTheRecordsValueThenTheDefault) {
    struct Case {
        const char* name;
        CRecord*    record;
        const char* key;
        float       expected;    // the default is -1
    };
    CRecord* none = nullptr;
    const Case cases[] = {
        {"own float", tank, "HitPoints", 100.0f},
        {"own int read as float", tank, "Cost", 40.0f},
        {"no such field", tank, "Range", -1.0f},
        {"no record", none, "HitPoints", -1.0f},
    };
    for (const Case& c : cases) {
        // The readers write only when they find something, so a -1 that is still there afterwards
        // shows that neither an override nor a field was found. It is set anew for each case so
        // that no earlier result can pass for this one.
        float value = -1.0f;
        gameDataRecordFloat(value, h(c.key), kGameDataUnits, c.record, nullptr);
        EXPECT_EQ(value, c.expected) << c.name;
    }
    int cost = -1;
    EXPECT_TRUE(gameDataRecordInt(cost, h("Cost"), kGameDataUnits, tank, nullptr));
    EXPECT_EQ(cost, 40);
    bool armored = false;
    EXPECT_TRUE(gameDataRecordBool(armored, h("Armored"), kGameDataUnits, tank, heavy));
    EXPECT_TRUE(armored);
    float scaled = 2.0f;
    EXPECT_FALSE(gameDataRecordScale(scaled, h("Range"), kGameDataUnits, tank, nullptr));
    EXPECT_EQ(scaled, 2.0f);                                 // times 1
    // The text reader looks only at the parsed overrides. The tank has a HitPoints field of 100,
    // yet with empty tables the answer is null, where the float reader falls back to the field.
    EXPECT_EQ(gameDataRecordText(kGameDataUnits, tank, h("HitPoints")), nullptr);
    float tuning = 7.0f;
    EXPECT_FALSE(gameDataFloat(tuning, h("Anything")));
    EXPECT_EQ(tuning, 7.0f);
}

TEST_F(ServerGameData, AParsedCellOverridesTheRecordAndAVariantRowFillsIn) {
    // Commas and blanks both separate cells. In the comma form an empty cell keeps its place: the
    // Tank row has 120 for HitPoints, nothing for Cost and 3.5 for Speed. Lines starting with an
    // underscore are tuning pairs, looked up later without the underscore. The second Tank row
    // belongs to Structures and must not leak into Units.
    Parse("// balance\n"
          "Ignored,before,any,section\n"
          "Units, HitPoints, Cost, Speed\n"
          "Tank, 120, , 3.5\n"
          "HeavyTank, 180, 90, 2.0, extra\n"
          "_MatchSeconds 900\n"
          "_MatchSeconds 60\n"
          "_Ratio 0.25\n"
          "Structures HitPoints\n"
          "Tank 999\n");
    struct Case {
        const char* name;
        CRecord*    record;
        CRecord*    variant;
        const char* key;
        float       expected;    // the default is -1
    };
    // Each case stops at a different step of the lookup. The tank with HeavyTank as variant gives
    // 120, not 180, since its own cell comes first. The scout has no row, so with the same variant
    // its Cost is 90 from HeavyTank's row; without a variant its HitPoints is 20 from its own
    // field.
    const Case cases[] = {
        {"the record's own cell", tank, nullptr, "HitPoints", 120.0f},
        {"an empty cell is no override", tank, nullptr, "Cost", 40.0f},
        {"the record's cell before the variant's", tank, heavy, "HitPoints", 120.0f},
        {"the variant's row when the record has none", scout, heavy, "Cost", 90.0f},
        {"no row and no variant: the record's value", scout, nullptr, "HitPoints", 20.0f},
        {"a cell where the record has no field", tank, nullptr, "Speed", 3.5f},
        {"another record's own cell", heavy, nullptr, "HitPoints", 180.0f},
        {"the row-name column is never looked up", tank, nullptr, "Units", -1.0f},
    };
    for (const Case& c : cases) {
        float value = -1.0f;
        gameDataRecordFloat(value, h(c.key), kGameDataUnits, c.record, c.variant);
        EXPECT_EQ(value, c.expected) << c.name;
    }
    // The scale reader multiplies the value it is handed by what it finds: 2 times the Speed cell
    // of 3.5 is 7. The scout has no row, so its own HitPoints of 20 is the factor and the result
    // is 40.
    float scale = 2.0f;
    EXPECT_TRUE(gameDataRecordScale(scale, h("Speed"), kGameDataUnits, tank, nullptr));
    EXPECT_EQ(scale, 7.0f);
    scale = 2.0f;
    EXPECT_TRUE(gameDataRecordScale(scale, h("HitPoints"), kGameDataUnits, scout, nullptr));
    EXPECT_EQ(scale, 40.0f);                                 // the record's own value

    int cost = 0;
    EXPECT_TRUE(gameDataRecordInt(cost, h("Cost"), kGameDataUnits, heavy, nullptr));
    EXPECT_EQ(cost, 90);
    EXPECT_STREQ(gameDataRecordText(kGameDataStructures, tank, h("HitPoints")), "999");
    // The override text comes back as it was written, "2.0" and not a number printed again. An
    // unknown row and a table number of 7 both give null.
    EXPECT_STREQ(gameDataOverrideText(kGameDataUnits, h("HeavyTank"), h("Speed")), "2.0");
    EXPECT_EQ(gameDataOverrideText(kGameDataUnits, h("Nobody"), h("Speed")), nullptr);
    EXPECT_EQ(gameDataOverrideText(7, h("Tank"), h("Speed")), nullptr);

    // The extra cell is kept, and no lookup reaches it.
    EXPECT_EQ(gameDataTable(kGameDataUnits).rows[1].size(), 5u);
    // Only Tank and HeavyTank count as rows of Units. The line before the first section, the
    // underscore pairs and the Tank row under Structures add nothing here.
    EXPECT_EQ(gameDataTable(kGameDataUnits).rows.size(), 2u);

    float seconds = 0.0f;
    EXPECT_TRUE(gameDataFloat(seconds, h("MatchSeconds")));
    EXPECT_EQ(seconds, 900.0f);                              // the first pair wins
    // Pairs keep their text, and each reader converts it on its own, so the same "900" serves as a
    // float and as a 64-bit integer.
    int64_t wide = 0;
    EXPECT_TRUE(gameDataInt64(wide, h("MatchSeconds")));
    EXPECT_EQ(wide, 900);
    float ratio = 0.0f;
    EXPECT_TRUE(gameDataFloat(ratio, h("Ratio")));
    EXPECT_EQ(ratio, 0.25f);
}

// A record's row follows its key field as it is now: a record renamed
// between reads (or given its key field only later) reads the new row.
TEST_F(ServerGameData, TheRowFollowsTheKeyFieldsCurrentText) {
    Parse("Units, HitPoints\n"
          "Tank, 120\n"
          "Scout, 25\n");
    float value = -1.0f;
    ASSERT_TRUE(gameDataRecordFloat(value, h("HitPoints"), kGameDataUnits, tank, nullptr));
    EXPECT_EQ(value, 120.0f);
    // The rename happens after a first successful read on purpose: a row remembered from that read
    // would still give 120 here instead of Scout's 25.
    ASSERT_TRUE(tank->SetProperty("Name", "Scout"));
    ASSERT_TRUE(gameDataRecordFloat(value, h("HitPoints"), kGameDataUnits, tank, nullptr));
    EXPECT_EQ(value, 25.0f);
    // No row is called Nobody, so the reader must drop to the field's 100. A result of 25 would
    // mean the previous row was still in use.
    ASSERT_TRUE(tank->SetProperty("Name", "Nobody"));
    ASSERT_TRUE(gameDataRecordFloat(value, h("HitPoints"), kGameDataUnits, tank, nullptr));
    EXPECT_EQ(value, 100.0f);                                // no row: its own field

    // Without a key field the row is the key of the last index built.
    CRecord bare;
    // This record has no template and no name field, so the test puts the row's hash in place by
    // hand.
    bare.lookupKey = h("Tank");
    EXPECT_STREQ(gameDataRecordText(kGameDataUnits, &bare, h("HitPoints")), "120");
}

TEST_F(ServerGameData, ExtensionSectionsAddColumnsToNamedRows) {
    // Section names match in any case, and a name followed by an underscore and a suffix extends
    // the table of that name. The empty name between Armor and Lift makes no column, so Hawk's 3
    // and 4 go to Armor and Lift. The sections of different tables may alternate, as Units between
    // the two Quorvel parts shows.
    Parse("QUORVEL, Speed\n"
          "Hawk, 10\n"
          "units HitPoints\n"
          "Tank 130\n"
          "Quorvel_More, Armor, , Lift\n"
          "Hawk, 3, 4\n"
          "Owl, 5\n"
          "units_2 Cost\n"
          "Tank 55 66\n");
    const CGameDataTable& crafts = gameDataTable(kGameDataQuorvel);
    // The four columns are the row name, Speed, Armor and Lift. The count is asserted because the
    // next two checks index up to 3.
    ASSERT_EQ(crafts.columns.size(), 4u);
    EXPECT_EQ(crafts.columns[2], h("Armor"));
    EXPECT_EQ(crafts.columns[3], h("Lift"));
    struct Case {
        const char* name;
        const char* row;
        const char* key;
        const char* expected;    // null: no override
    };
    const Case cases[] = {
        {"column mode cell", "Hawk", "Speed", "10"},
        {"extension cell of an existing row", "Hawk", "Armor", "3"},
        {"second extension cell", "Hawk", "Lift", "4"},
        {"a new row has its earlier cells empty", "Owl", "Speed", nullptr},
        {"and the cells it was given", "Owl", "Armor", "5"},
        {"cells it was not given", "Owl", "Lift", nullptr},
    };
    for (const Case& c : cases) {
        const char* text = gameDataOverrideText(kGameDataQuorvel, h(c.row), h(c.key));
        if (c.expected == nullptr)
            EXPECT_EQ(text, nullptr) << c.name;
        else
            EXPECT_STREQ(text, c.expected) << c.name;
    }
    // Cells beyond the column count are dropped in extension mode.
    EXPECT_STREQ(gameDataRecordText(kGameDataUnits, tank, h("Cost")), "55");
    // The row holds Tank, 130 and 55, and the 66 is gone. This differs from a plain section, where
    // a surplus cell stays in the row although no lookup finds it.
    EXPECT_EQ(gameDataTable(kGameDataUnits).rows[0].size(), 3u);

    // Every parse replaces everything.
    Parse("Pilots Skill\nAce 9\n");
    EXPECT_TRUE(gameDataTable(kGameDataQuorvel).rows.empty());
    EXPECT_EQ(gameDataTable(kGameDataPilots).rows.size(), 1u);
    gameDataClear();
    EXPECT_TRUE(gameDataTable(kGameDataPilots).rows.empty());
}

TEST_F(ServerGameData, TheServerMessageGivesItsTextBehindTheTypeByte) {
    // The type byte is put in front only to be skipped again: the function takes the pointer
    // behind it and a length one shorter. Passing the whole message would make that byte part of
    // the first section name.
    const std::string message = std::string(1, static_cast<char>(kNetMsgGameData)) + "Units Cost\nScout 7\n";
    ASSERT_TRUE(gameDataFromServerMessage(reinterpret_cast<const uint8_t*>(message.data()) + 1,
                                          message.size() - 1));
    int cost = 0;
    EXPECT_TRUE(gameDataRecordInt(cost, h("Cost"), kGameDataUnits, scout, nullptr));
    EXPECT_EQ(cost, 7);
    // A null pointer with a length above zero is refused before the tables are touched, so the
    // scout's row from the message is still there.
    EXPECT_FALSE(gameDataParseText(nullptr, 10));
    EXPECT_EQ(gameDataTable(kGameDataUnits).rows.size(), 1u);   // a refused text changes nothing
}

TEST_F(ServerGameData, DamagedTextsAreReadWithinTheirBoundsAndTheirLimits) {
    // The seed is fixed, so a failing round can be run again with the same bytes.
    std::mt19937 random(7031);
    const char alphabet[] = "UnitsStructuresQuorvel_,, []\n\n_x 0123456789.\t\"\\";
    // Every third round uses arbitrary bytes, starting with round 0. The others draw from letters,
    // separators, underscores, quotes and line ends, which split into many short lines and cells
    // and so reach further into the parser than noise does.
    for (int round = 0; round < 400; ++round) {
        const size_t length = random() % 2048;
        std::unique_ptr<char[]> text(new char[length == 0 ? 1 : length]);   // exactly the bytes given
        for (size_t i = 0; i < length; ++i)
            text[i] = round % 3 == 0 ? static_cast<char>(random() & 0xFF)
                                     : alphabet[random() % (sizeof(alphabet) - 1)];
        // Even a damaged text is accepted, as only its length or a null pointer leads to a refusal
        // in these tests; broken lines must simply do no harm.
        ASSERT_TRUE(gameDataParseText(text.get(), length));
        // Whatever the text was, each row needs its key in the parallel list, since a lookup finds
        // the row by the index of its key, and the column count must keep to its limit.
        for (int t = 0; t < kGameDataTableCount; ++t) {
            const CGameDataTable& table = gameDataTable(t);
            ASSERT_EQ(table.rows.size(), table.rowKeys.size());
            ASSERT_LE(table.columns.size(), static_cast<size_t>(kGameDataMaxColumns));
        }
        // The value is not checked, as it depends on the random text. The call is there to walk
        // the lookup over whatever tables the damaged text left behind.
        float value = 0.0f;
        gameDataRecordFloat(value, h("HitPoints"), kGameDataUnits, tank, heavy);
    }

    // Rows beyond the limit are dropped.
    std::string many = "Units Cost\n";
    // The names all differ, so each line asks for a row of its own, ten more than fit. The whole
    // text must stay within kGameDataMaxText, or it would be refused before the row limit is
    // reached.
    for (int i = 0; i < kGameDataMaxRows + 10; ++i)
        many += "r" + std::to_string(i) + " 1\n";
    Parse(many);
    EXPECT_EQ(gameDataTable(kGameDataUnits).rows.size(), static_cast<size_t>(kGameDataMaxRows));

    // Padding cannot grow the tables beyond their cell budget.
    std::string wide = "Items";
    for (int i = 0; i < 120; ++i)
        wide += " c" + std::to_string(i);
    wide += "\n";
    // With the first 120 names this asks for 1200 further columns in all, of which the table takes
    // no more than kGameDataMaxColumns.
    for (int section = 0; section < 9; ++section) {
        wide += "Items_" + std::to_string(section);
        for (int i = 0; i < 120; ++i)
            wide += " s" + std::to_string(section) + "_" + std::to_string(i);
        wide += "\n";
    }
    wide += "Items_last x\n";
    // A new row under an extension section gets empty cells for the earlier columns, as Owl did
    // above, so a line of a few bytes can cost a row as wide as the table. The cell budget must
    // therefore stop the rows before the row limit does, which is why the row count is expected to
    // be strictly smaller.
    for (int i = 0; i < kGameDataMaxRows; ++i)
        wide += "n" + std::to_string(i) + " 1\n";
    Parse(wide);
    size_t cells = 0;
    for (int t = 0; t < kGameDataTableCount; ++t)
        for (const auto& row : gameDataTable(t).rows)
            cells += row.size();
    EXPECT_LE(cells, kGameDataMaxCells);
    EXPECT_LT(gameDataTable(kGameDataItems).rows.size(), static_cast<size_t>(kGameDataMaxRows));
}

// ---------------------------------------------------------------------------
// The tuning record, the kept text and the backend's answer

using tuning_words::rowLine;

// Counts the game object's game-data notices.
class CNoticeApp : public CTestGameApp {
public:
    void OnGameDataUpdated() override { ++notices; }
    int  notices = 0;
};

// Fixture for what a parse does beyond the tables. An answer from the backend can also queue
// console lines and set a symbol, so the pending queue and the symbol table are emptied along with
// the game data.
class ServerTuning : public testing::Test {
protected:
    // One test calls this again between its cases, so it has to give a fresh state at any point
    // and not just at the start.
    void SetUp() override {
        serverGameDataResetForTest();
        script_test::drainPending();
        symTableReset();
        clearConsoleReports();
    }
    void TearDown() override {
        serverGameDataResetForTest();
        script_test::drainPending();
        symTableReset();
    }
    // It returns the result instead of asserting it, because some tests here expect a text to be
    // refused.
    static bool Parse(const std::string& text) { return gameDataParseText(text.data(), text.size()); }
};

TEST_F(ServerTuning, EveryRowHoldsItsDefaultBeforeAnyParse) {
    struct Case {
        const char* name;
        ETuningRow  row;
        double      expected;
    };
    const Case cases[] = {
        {"meter start", kTuningMeterStart, 5.0},          {"meter end", kTuningMeterEnd, 900.0},
        {"red ping", kTuningPingRed, 1500},               {"orange ping", kTuningPingOrange, 250},
        {"yellow ping", kTuningPingYellow, 180},          {"meter drains below", kTuningMeterDrainBelow, 280},
        {"meter twice", kTuningMeterTwice, 450},          {"meter thrice", kTuningMeterThrice, 850},
        {"meter four times", kTuningMeterFourTimes, 1200}, {"meter limit", kTuningMeterLimit, 6},
        {"meter drain", kTuningMeterDrain, 2},            {"record total", kTuningRecordTotal, 20.0},
        {"lag 1", kTuningLagAhead1, 15},                  {"divisor 1", kTuningLagDivisor1, 10},
        {"lag 2", kTuningLagAhead2, 9},                   {"divisor 2", kTuningLagDivisor2, 20},
        {"lead 3", kTuningLagBehind3, -10},               {"divisor 3", kTuningLagDivisor3, 10},
        {"lead 4", kTuningLagBehind4, -5},                {"divisor 4", kTuningLagDivisor4, 20},
        {"slow limit", kTuningSlowLimit, 120},            {"score decrement", kTuningScoreDecrement, 4},
        {"budget divisor", kTuningBudgetDivisor, 30},     {"score step limit", kTuningScoreStepLimit, 12},
        {"upsell level", kTuningUpsellMinLevel, 5},       {"upsell chance", kTuningUpsellChance, 100},
        {"buffer from start", kTuningSpecBufferStart, 15}, {"buffer joined", kTuningSpecBufferJoined, 1},
        {"buffer resumed", kTuningSpecBufferResumed, 6},  {"row 30", kTuningRow30, 1},
        {"row 31", kTuningRow31, 1},
    };
    // A tuning row added without a case in this list makes the counts differ and fails here.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(kTuningRowCount));
    const CServerTuning& t = serverTuning();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's declared type picks the reader to compare with. The expected value is a double
        // so that one list can hold both kinds.
        if (kServerTuningRows[c.row].type == ETuningType::float32)
            EXPECT_EQ(t.Float(c.row), static_cast<float>(c.expected));
        else
            EXPECT_EQ(t.Int64(c.row), static_cast<int64_t>(c.expected));
    }
    // A parse without tuning pairs leaves every row at its default.
    ASSERT_TRUE(Parse("Units Cost\nScout 7\n"));
    // The float reader works on integer rows too, so a single check covers all rows this time.
    for (const Case& c : cases)
        EXPECT_EQ(t.Float(c.row), static_cast<float>(c.expected)) << c.name;
}

TEST_F(ServerTuning, APairSetsItsRowInTheRowsTypeAndGuardedRowsKeepTheirDefault) {
    struct Case {
        const char* name;
        ETuningRow  row;
        const char* text;
        float       asFloat;
        int64_t     asInt64;
    };
    // A float row read as an integer loses its fraction, so 120.5 gives 120. Text that is no
    // number counts as 0, and only a guarded row then returns to its default: "soon" leaves the
    // meter start at 0, while "x" leaves divisor 4 at 20. Divisors refuse 0 and -1; buffering
    // refuses -3 but takes 0. An integer too large for 32 bits stops at 2147483647.
    const Case cases[] = {
        {"float row", kTuningMeterEnd, "120.5", 120.5f, 120},
        {"float row, not a number", kTuningMeterStart, "soon", 0.0f, 0},
        {"int row", kTuningPingRed, "900", 900.0f, 900},
        {"int row, negative", kTuningLagBehind3, "-12", -12.0f, -12},   // sign-extended
        {"int row, beyond 32 bits", kTuningSlowLimit, "99999999999", 2147483647.0f, 2147483647},
        {"int64 divisor", kTuningLagDivisor2, "40", 40.0f, 40},
        {"divisor 0 is the default", kTuningLagDivisor1, "0", 10.0f, 10},
        {"divisor -1 is the default", kTuningLagDivisor3, "-1", 10.0f, 10},
        {"divisor not a number is the default", kTuningLagDivisor4, "x", 20.0f, 20},
        {"budget divisor 0 is the default", kTuningBudgetDivisor, "0", 30.0f, 30},
        {"budget divisor -1 is the default", kTuningBudgetDivisor, "-1", 30.0f, 30},
        {"buffering below 0 is the default", kTuningSpecBufferResumed, "-3", 6.0f, 6},
        {"buffering of 0 is taken", kTuningSpecBufferStart, "0", 0.0f, 0},
        {"a row without a reader", kTuningRow31, "0", 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = rowLine(c.row, c.text);
        // The line is an underscore, the key's word, a blank and the value. An underscore followed
        // directly by the blank means that no word is known for this key, and the parse would then
        // test nothing.
        ASSERT_NE(line.substr(0, 2), "_ ") << "no word for the key";
        ASSERT_TRUE(Parse(line));
        EXPECT_EQ(serverTuning().Float(c.row), c.asFloat);
        EXPECT_EQ(serverTuning().Int64(c.row), c.asInt64);
    }
    // The pair itself reads sign-extended as 64 bits, whatever its row makes of it.
    ASSERT_TRUE(Parse(rowLine(kTuningLagDivisor1, "-7")));
    // The guard applies to the tuning record only. The pair list still holds the -7 of the text,
    // so code that reads the pair by its key must be ready for values the record would turn down.
    int64_t raw = 0;
    EXPECT_TRUE(gameDataInt64(raw, kServerTuningRows[kTuningLagDivisor1].key));
    EXPECT_EQ(raw, -7);
    int rowThirty = 0;
    ASSERT_TRUE(Parse(rowLine(kTuningRow30, "3")));
    EXPECT_TRUE(gameDataInt(rowThirty, kServerTuningRows[kTuningRow30].key));
    EXPECT_EQ(rowThirty, 3);
}

TEST_F(ServerTuning, TheFirstPairWinsAndEveryParseStartsFromTheDefaults) {
    ASSERT_TRUE(Parse(rowLine(kTuningPingYellow, "100") + rowLine(kTuningPingYellow, "200")));
    EXPECT_EQ(serverTuning().Int(kTuningPingYellow), 100);
    // This text names only the orange row, so yellow must go from 100 back to 180 and not keep the
    // value of the earlier text.
    ASSERT_TRUE(Parse(rowLine(kTuningPingOrange, "300")));
    EXPECT_EQ(serverTuning().Int(kTuningPingYellow), 180) << "the next parse starts from the default";
    EXPECT_EQ(serverTuning().Int(kTuningPingOrange), 300);
    gameDataClear();
    EXPECT_EQ(serverTuning().Int(kTuningPingOrange), 300) << "clearing keeps the record until the next parse";
    EXPECT_TRUE(gameDataPairs().empty());
}

TEST_F(ServerTuning, EveryParseKeepsItsTextAndNotifiesTheGameOnce) {
    // Creating the object is enough for the notices to reach it; nothing else in the test connects
    // it.
    CNoticeApp app;
    // An empty text is a parse like the others and notifies as well. The last text needs its
    // explicit length of 3, since a string made from the bare literal would end at the zero byte
    // and not show that the kept text goes by length.
    const std::string texts[] = {"Units Cost\nScout 7\n", "", "_x 1\n", std::string("a\0b", 3)};
    int notices = 0;
    for (const std::string& text : texts) {
        ASSERT_TRUE(Parse(text));
        EXPECT_EQ(app.notices, ++notices) << text;
        EXPECT_EQ(gameDataKeptText(), text);
    }
    // The same text again is parsed again.
    ASSERT_TRUE(Parse(texts[0]));
    EXPECT_EQ(app.notices, ++notices);
    EXPECT_EQ(gameDataTable(kGameDataUnits).rows.size(), 1u);
}

TEST_F(ServerTuning, ATextLongerThanAReplayHoldsIsRefusedAndChangesNothing) {
    CNoticeApp app;
    // The kept text fills a table row and a tuning row, so a refusal that came too late would show
    // in either of them, in the stored text or in the notice count.
    const std::string kept = "Units Cost\nScout 7\n" + rowLine(kTuningPingRed, "700");
    ASSERT_TRUE(Parse(kept));
    const int notices = app.notices;
    clearConsoleReports();

    struct Case {
        const char* name;
        size_t      length;
        bool        taken;
    };
    // The accepted length has to come last. It replaces the tables and the kept text, and the
    // checks for the refused lengths compare with what was there before.
    const Case cases[] = {
        {"70,000 bytes", 70000, false},
        {"one byte over", kGameDataMaxText + 1, false},
        {"exactly the limit", kGameDataMaxText, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is valid and only padded with line ends, so its length is the sole reason to
        // refuse it. Were it taken, the row would be Tank and the red ping 100 instead of Scout
        // and 700.
        std::string text = "Units Cost\nTank 1\n" + rowLine(kTuningPingRed, "100");
        text.resize(c.length, '\n');
        const bool taken = Parse(text);
        EXPECT_EQ(taken, c.taken);
        if (taken)
            continue;
        EXPECT_EQ(gameDataKeptText(), kept);
        EXPECT_EQ(serverTuning().Int(kTuningPingRed), 700);
        ASSERT_EQ(gameDataTable(kGameDataUnits).rows.size(), 1u);
        EXPECT_EQ(gameDataTable(kGameDataUnits).rows[0][0], "Scout");
        EXPECT_EQ(app.notices, notices);
        EXPECT_NE(lastConsoleReport().find("refused"), std::string::npos) << lastConsoleReport();
    }
    // The message of the game server is refused the same way.
    ASSERT_TRUE(Parse(kept));
    const std::string big(70000, 'x');
    EXPECT_FALSE(gameDataFromServerMessage(reinterpret_cast<const uint8_t*>(big.data()), big.size()));
    EXPECT_EQ(gameDataKeptText(), kept);
}

TEST_F(ServerTuning, TheServersMessageIsReadWithinItsLength) {
    // The bytes behind the message belong to something else.
    const std::string buffer = "Units Cost\nScout 7\nTank 9\n";
    // The message is the first 19 of 26 bytes, with no zero byte at its end. Reading past the
    // length would add Tank as a second row.
    const size_t length = std::string("Units Cost\nScout 7\n").size();
    ASSERT_TRUE(gameDataFromServerMessage(reinterpret_cast<const uint8_t*>(buffer.data()), length));
    EXPECT_EQ(gameDataTable(kGameDataUnits).rows.size(), 1u);
    EXPECT_EQ(gameDataKeptText(), buffer.substr(0, length));
    // With length 0 a null pointer is valid and empties the tables; with any length claimed, as
    // the 5 below, it is refused.
    EXPECT_TRUE(gameDataFromServerMessage(nullptr, 0)) << "an empty message is empty game data";
    EXPECT_TRUE(gameDataTable(kGameDataUnits).rows.empty());
    EXPECT_FALSE(gameDataFromServerMessage(nullptr, 5));
}

TEST_F(ServerTuning, TheBackendsAnswerSetsTheDigestAndQueuesTheFollowUp) {
    using script_test::Pending;
    using script_test::pendingLines;
    struct Case {
        const char*              name;
        const char*              followUp;
        std::string              answer;
        std::vector<std::string> queued;
        const char*              got;      // "_GotGameData_"
        const char*              digest;
    };
    // MD5("_a 1\n") and MD5("Units Cost\n"), from md5sum.
    const Case cases[] = {
        {"empty answer with a follow-up", "MP_GameDataReady", "", {"menucmd MP_GameDataReady"}, "<missing>", ""},
        {"empty answer without one", "", "", {}, "<missing>", ""},
        {"an answer", "", "_a 1\n", {}, "1", "e8176f0587994d8bc0a9d4f66600edf2"},
        {"an answer and a follow-up", "Next", "Units Cost\n", {"menucmd Next"}, "1",
         "73d891e91f6cf6024fbaafad98405891"},
        {"an answer too long", "Next", std::string(70000, '_'), {"menucmd Next"}, "<missing>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Queue, symbol and digest would otherwise carry over from the case before, and a
        // "<missing>" could not be told from a leftover "1".
        SetUp();
        // The follow-up must be set before the answer arrives, because handling the answer is what
        // queues it.
        gameDataSetFollowUp(c.followUp);
        gameDataOnAnswer(c.answer.data(), c.answer.size());
        std::vector<Pending> expected;
        for (const std::string& line : c.queued)
            expected.push_back({line, 0.0f, ConsoleOrigin::local});
        EXPECT_EQ(pendingLines(), expected);
        EXPECT_EQ(script_test::sym("_GotGameData_"), c.got);
        EXPECT_EQ(gameDataDigest(), c.digest);
    }
}

TEST_F(ServerTuning, AnEmptyAnswerKeepsTheDataAndOtherTextsForgetTheDigest) {
    const std::string answer = "Units Cost\nScout 7\n";
    gameDataOnAnswer(answer.data(), answer.size());
    const std::string digest = gameDataDigest();
    ASSERT_EQ(digest.size(), 32u);
    // An empty answer from the backend means nothing has changed, unlike an empty message from the
    // game server, which clears the tables.
    gameDataOnAnswer("", 0);
    EXPECT_EQ(gameDataDigest(), digest) << "the digest was current";
    EXPECT_EQ(gameDataTable(kGameDataUnits).rows.size(), 1u);

    // The same text from the match's server keeps it; another one does not:
    // the tables no longer hold what the backend sent.
    ASSERT_TRUE(gameDataFromServerMessage(reinterpret_cast<const uint8_t*>(answer.data()), answer.size()));
    EXPECT_EQ(gameDataDigest(), digest);
    ASSERT_TRUE(Parse("Units Cost\nTank 1\n"));
    EXPECT_EQ(gameDataDigest(), "");
}

}  // namespace
