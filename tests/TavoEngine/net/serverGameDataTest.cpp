// Server game data: the tables and tuning pairs a text gives, the record
// readers' order (override, variant record, own field, default), and
// damaged texts read within their bounds.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/recorddb/tavoRecord.h"

namespace {

class ServerGameData : public testing::Test {
protected:
    CRecord  root;
    CRecord* tank   = nullptr;
    CRecord* heavy  = nullptr;   // a variant of the tank
    CRecord* scout  = nullptr;

    void SetUp() override {
        gameDataClear();
        for (const char* line :
             {"template WorldObject", "property Name flag keyfield", "property HitPoints type float",
              "property Cost type int", "property Armored type bool", "property Speed type float",
              "add WorldObject", "set Name Tank", "set HitPoints 100", "set Cost 40", "set Armored t",
              "add WorldObject", "set Name HeavyTank", "set HitPoints 150",
              "add WorldObject", "set Name Scout", "set HitPoints 20"})
            ASSERT_TRUE(root.ExecLine(line)) << line;
        tank  = root.children[1];
        heavy = root.children[2];
        scout = root.children[3];
    }
    void TearDown() override { gameDataClear(); }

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
    EXPECT_EQ(gameDataRecordText(kGameDataUnits, tank, h("HitPoints")), nullptr);
    float tuning = 7.0f;
    EXPECT_FALSE(gameDataFloat(tuning, h("Anything")));
    EXPECT_EQ(tuning, 7.0f);
}

TEST_F(ServerGameData, AParsedCellOverridesTheRecordAndAVariantRowFillsIn) {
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
    EXPECT_STREQ(gameDataOverrideText(kGameDataUnits, h("HeavyTank"), h("Speed")), "2.0");
    EXPECT_EQ(gameDataOverrideText(kGameDataUnits, h("Nobody"), h("Speed")), nullptr);
    EXPECT_EQ(gameDataOverrideText(7, h("Tank"), h("Speed")), nullptr);

    // The extra cell is kept, and no lookup reaches it.
    EXPECT_EQ(gameDataTable(kGameDataUnits).rows[1].size(), 5u);
    EXPECT_EQ(gameDataTable(kGameDataUnits).rows.size(), 2u);

    float seconds = 0.0f;
    EXPECT_TRUE(gameDataFloat(seconds, h("MatchSeconds")));
    EXPECT_EQ(seconds, 900.0f);                              // the first pair wins
    int64_t wide = 0;
    EXPECT_TRUE(gameDataInt64(wide, h("MatchSeconds")));
    EXPECT_EQ(wide, 900);
    float ratio = 0.0f;
    EXPECT_TRUE(gameDataFloat(ratio, h("Ratio")));
    EXPECT_EQ(ratio, 0.25f);
}

TEST_F(ServerGameData, ExtensionSectionsAddColumnsToNamedRows) {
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
    EXPECT_EQ(gameDataTable(kGameDataUnits).rows[0].size(), 3u);

    // Every parse replaces everything.
    Parse("Pilots Skill\nAce 9\n");
    EXPECT_TRUE(gameDataTable(kGameDataQuorvel).rows.empty());
    EXPECT_EQ(gameDataTable(kGameDataPilots).rows.size(), 1u);
    gameDataClear();
    EXPECT_TRUE(gameDataTable(kGameDataPilots).rows.empty());
}

TEST_F(ServerGameData, TheServerMessageGivesItsTextBehindTheTypeByte) {
    const std::string message = std::string(1, static_cast<char>(kNetMsgGameData)) + "Units Cost\nScout 7\n";
    ASSERT_TRUE(gameDataFromServerMessage(reinterpret_cast<const uint8_t*>(message.data()) + 1,
                                          message.size() - 1));
    int cost = 0;
    EXPECT_TRUE(gameDataRecordInt(cost, h("Cost"), kGameDataUnits, scout, nullptr));
    EXPECT_EQ(cost, 7);
    EXPECT_FALSE(gameDataParseText(nullptr, 10));
    EXPECT_EQ(gameDataTable(kGameDataUnits).rows.size(), 1u);   // a refused text changes nothing
}

TEST_F(ServerGameData, DamagedTextsAreReadWithinTheirBoundsAndTheirLimits) {
    std::mt19937 random(7031);
    const char alphabet[] = "UnitsStructuresQuorvel_,, []\n\n_x 0123456789.\t\"\\";
    for (int round = 0; round < 400; ++round) {
        const size_t length = random() % 2048;
        std::unique_ptr<char[]> text(new char[length == 0 ? 1 : length]);   // exactly the bytes given
        for (size_t i = 0; i < length; ++i)
            text[i] = round % 3 == 0 ? static_cast<char>(random() & 0xFF)
                                     : alphabet[random() % (sizeof(alphabet) - 1)];
        ASSERT_TRUE(gameDataParseText(text.get(), length));
        for (int t = 0; t < kGameDataTableCount; ++t) {
            const CGameDataTable& table = gameDataTable(t);
            ASSERT_EQ(table.rows.size(), table.rowKeys.size());
            ASSERT_LE(table.columns.size(), static_cast<size_t>(kGameDataMaxColumns));
        }
        float value = 0.0f;
        gameDataRecordFloat(value, h("HitPoints"), kGameDataUnits, tank, heavy);
    }

    // Rows beyond the limit are dropped.
    std::string many = "Units Cost\n";
    for (int i = 0; i < kGameDataMaxRows + 10; ++i)
        many += "r" + std::to_string(i) + " 1\n";
    Parse(many);
    EXPECT_EQ(gameDataTable(kGameDataUnits).rows.size(), static_cast<size_t>(kGameDataMaxRows));

    // Padding cannot grow the tables beyond their cell budget.
    std::string wide = "Items";
    for (int i = 0; i < 120; ++i)
        wide += " c" + std::to_string(i);
    wide += "\n";
    for (int section = 0; section < 9; ++section) {
        wide += "Items_" + std::to_string(section);
        for (int i = 0; i < 120; ++i)
            wide += " s" + std::to_string(section) + "_" + std::to_string(i);
        wide += "\n";
    }
    wide += "Items_last x\n";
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

}  // namespace
