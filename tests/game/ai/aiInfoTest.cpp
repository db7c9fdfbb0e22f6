// The computer player's tuning record: its start values, loading a settings
// file, and the settings files the game ships.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoProperty.h"
#include "TavoEngine/files/tavoFile.h"
#include "game/ai/aiInfo.h"
#include "tests/support/testPacks.h"

namespace {

// Checks the tuning record mostly through the property table it registers, where a value is found
// by its name hash and read as text. The first case compares a newly built record with a list of
// stated values. The later ones mount settings text as pack members and load it, either through
// the record's own Load or through loadPropertyFile when the table's loaded flags are needed.
// Mounted packs are shared state, so the fixture unmounts them before and after each test, which
// is also why the missing-file case finds nothing.
class AIInfo : public testing::Test {
protected:
    void SetUp() override    { unmountAllPacks(); }
    void TearDown() override { unmountAllPacks(); }
};

// Every property, by its name hash, as text, so start values and loaded
// values can be compared whatever the property's type.
std::map<uint32_t, std::string> valuesByName(CVarnAIInfo& info) {
    CPropertyTable table;
    CKeywordTable keywords;
    info.RegisterProperties(table, keywords);
    std::map<uint32_t, std::string> values;
    for (const CPropertyDesc& desc : table) {
        std::string text;
        // As<T>() has to be asked for the type the descriptor names. A type without a case becomes
        // "type N", which is neither a stated value nor a zero, so the start-value test fails on
        // it instead of passing over it.
        switch (desc.type) {
        case kPropFloat:      text = std::to_string(desc.As<float>()); break;
        case kPropInt:        text = std::to_string(desc.As<int32_t>()); break;
        case kPropBool:       text = desc.As<bool>() ? "true" : "false"; break;
        case kPropString:     text = desc.As<std::string>(); break;
        case kPropStringList:
            // Each item is followed by ";", so Infantry and Tank give "Infantry;Tank;". An empty
            // list gives empty text, which the start-value test accepts as unset, while a list
            // holding one empty string gives ";".
            for (const std::string& s : desc.As<std::vector<std::string>>())
                text += s + ";";
            break;
        default:              text = "type " + std::to_string(desc.type); break;
        }
        // Two properties with the same hash would share one entry here, and the map would come out
        // smaller than the table; the count check in the start-value test would show that.
        values[desc.nameHash] = text;
    }
    destroyPropertyTable(table);
    return values;
}

TEST_F(AIInfo, StartsWithItsStatedValuesAndZeroForEverythingElse) {
    // The numbers go through the same std::to_string overloads as valuesByName, because the
    // comparison is on text: the float 1.0f is "1.000000" on both sides, while the integer chance
    // is plain "45".
    const std::map<std::string, std::string> stated = {
        {"BehaviorRecheckPeriod", std::to_string(1.0f)},
        {"VarnEngageEnemyRecheckTimer", std::to_string(0.5f)},
        {"VarnEngageEnemyChance", "45"},
        {"FortifyMemoryDuration", std::to_string(60.0f)},
        {"EngageVarnDirectly_IgnoreIfRechargeDistSq", std::to_string(100.0f)},
        {"EngageVarnDirectly_AimingRadius", std::to_string(2.0f)},
        {"EngageUnitDirectly_DoFlightRangeSq", std::to_string(289.0f)},
        {"EngageUnitDirectly_DoLandFromFlightRangeSq", std::to_string(9.0f)},
        {"EngageUnitDirectly_UnitFitnessWeightMult", std::to_string(200.0f)},
        {"EngageUnitDirectly_StrafeSinPeriod", std::to_string(3.0f)},
        {"EngageUnitDirectly_StrafeSinMagnitude", std::to_string(2.5f)},
        {"EngageUnitDirectly_StrafeSinMagnitude_GndCloseToFort", std::to_string(1.0f)},
        {"EngageUnitDirectly_NearMyFortRange", std::to_string(40.0f)},
        {"EngageUnitDirectly_MeleeDistance", std::to_string(4.5f)},
        {"EngageUnitDirectly_DamageToFortFitnessMultiplier", std::to_string(2.5f)},
        {"EngageUnitDirectly_AimingRadius", std::to_string(2.0f)},
    };
    std::map<uint32_t, std::string> expected;
    for (const auto& entry : stated)
        expected[nameHash(entry.first.c_str())] = entry.second;

    // Fill the memory with garbage first: a field without a start value
    // would show it.
    alignas(CVarnAIInfo) unsigned char storage[sizeof(CVarnAIInfo)];
    std::memset(storage, 0x5a, sizeof(storage));
    CVarnAIInfo* info = new (storage) CVarnAIInfo();
    const std::map<uint32_t, std::string> values = valuesByName(*info);
    // This count is exact, so adding or removing a registered property means changing it here.
    // With 16 stated values, the other 81 must start at zero, false or empty.
    EXPECT_EQ(values.size(), 97u);
    int checked = 0;
    for (const auto& [hash, text] : values) {
        const auto found = expected.find(hash);
        if (found != expected.end()) {
            EXPECT_EQ(text, found->second) << "property hash " << hash;
            ++checked;
        } else {
            // Both spellings of zero are needed, since a float gives "0.000000" and an integer
            // gives "0".
            EXPECT_TRUE(text == std::to_string(0.0f) || text == "0" || text == "false" || text.empty())
                << "property hash " << hash << " starts at " << text;
        }
    }
    // The loop walks the registered properties, so a stated name that matches none of them is
    // never visited. Only the total reveals it: 15 checked against 16 stated.
    EXPECT_EQ(checked, static_cast<int>(stated.size())) << "a stated property is not registered";
    EXPECT_EQ(info->varnGndGunRangeSq, 0.0f);
    EXPECT_EQ(info->varnAirGunRangeSq, 0.0f);
    EXPECT_TRUE(info->fileName.empty());
    EXPECT_EQ(info->GetKind(), -2);
    EXPECT_STREQ(info->GetTypeName(), "_VarnAIInfo_");
    // Placement new has no matching delete, so the destructor is called by hand to release what
    // the string and list members own. The storage itself is a local array.
    info->~CVarnAIInfo();
}

TEST_F(AIInfo, LoadReadsTheFileUnderGameScriptsAndSquaresTheGunRanges) {
    // The member carries the full path while Load below is given only "AI/test.txt", so the test
    // also covers the "data/gameScripts/" prefix that Load adds.
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{"data/gameScripts/AI/test.txt",
        "// names ignore case; unknown ones are skipped\n"
        "aipilot = Ace\n"
        "AIArmy = Infantry, Tank, Bike\n"
        "AIQuorvel = Chopper\n"
        "VARNGNDGUNRANGE = 12.5\n"
        "VarnAirGunRange = 20\n"
        "NoSuchSetting = 7\n"
        "VarnEngageEnemyChance = 33.9\n"
        "Refuel_IsUrgentBehavior = true\n"
        "SecureOutpost_AdditionalFundsRequirement = 250\n"
        "Refuel_FuelCapacityThreshhold = 0.25\n"}}));
    CVarnAIInfo info;
    EXPECT_TRUE(info.Load("AI/test.txt"));
    EXPECT_EQ(info.fileName, "AI/test.txt");
    EXPECT_EQ(info.aiPilot, "Ace");
    EXPECT_EQ(info.aiArmy, (std::vector<std::string>{"Infantry", "Tank", "Bike"}));
    EXPECT_EQ(info.aiQuorvel, (std::vector<std::string>{"Chopper"}));
    EXPECT_FLOAT_EQ(info.varnGndGunRange, 12.5f);
    // The file sets only the plain ranges; Load derives the squares from them: 12.5 * 12.5 =
    // 156.25 and 20 * 20 = 400.
    EXPECT_FLOAT_EQ(info.varnGndGunRangeSq, 156.25f);
    EXPECT_FLOAT_EQ(info.varnAirGunRangeSq, 400.0f);
    // The text 33.9 is cut, not rounded, which would have given 34.
    EXPECT_EQ(info.varnEngageEnemyChance, 33);            // an integer
    EXPECT_TRUE(info.refuelIsUrgentBehavior);
    EXPECT_EQ(info.secureOutpostAdditionalFundsRequirement, 250);
    EXPECT_FLOAT_EQ(info.refuelFuelCapacityThreshhold, 0.25f);
    EXPECT_FLOAT_EQ(info.behaviorRecheckPeriod, 1.0f);     // not in the file: kept
}

TEST_F(AIInfo, AMissingFileKeepsTheStartValues) {
    CVarnAIInfo info;
    EXPECT_FALSE(info.Load("AI/nothingHere.txt"));
    // The name is recorded even when the load fails, so fileName alone does not tell whether
    // settings were read.
    EXPECT_EQ(info.fileName, "AI/nothingHere.txt");
    CVarnAIInfo fresh;
    EXPECT_EQ(valuesByName(info), valuesByName(fresh));
}

// The shipped settings files name every property correctly (a misspelt
// name would silently leave a zero) and the human-switch style plays more
// defensively than the common one.
TEST_F(AIInfo, TheShippedSettingsFilesSetEveryProperty) {
    const char* files[] = {"aiSettingsCommon.txt", "aiSettingsHumanSwitch.txt"};
    test_packs::Members members;
    for (const char* file : files) {
        const std::string path = std::string("data/gameScripts/AI/") + file;
        const std::string text = test_packs::sourceText(path);
        // Stops on an empty source text, so that a file that could not be read is reported by its
        // path and not later as a load failure.
        ASSERT_FALSE(text.empty()) << path;
        members.emplace_back(path, text);
    }
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(members));

    for (const char* file : files) {
        SCOPED_TRACE(file);
        CVarnAIInfo info;
        CPropertyTable table;
        CKeywordTable keywords;
        keywords.Reserve(256);
        keywords.SetDefaultValue(-1);
        info.RegisterProperties(table, keywords);
        // Goes past Load because the loaded flags sit in the table, which the test must hold
        // itself. loadPropertyFile therefore gets the full path, without the prefix Load would
        // add.
        ASSERT_TRUE(loadPropertyFile((std::string("data/gameScripts/AI/") + file).c_str(), table, 2, keywords));
        // The flag tells a property the file sets to zero from one it leaves out; comparing values
        // could not.
        for (const CPropertyDesc& desc : table)
            EXPECT_TRUE(desc.loaded) << "property hash " << desc.nameHash << " is not set";
        destroyPropertyTable(table);
    }

    CVarnAIInfo common, handedOver;
    ASSERT_TRUE(common.Load("AI/aiSettingsCommon.txt"));
    ASSERT_TRUE(handedOver.Load("AI/aiSettingsHumanSwitch.txt"));
    EXPECT_FALSE(common.aiArmy.empty());
    EXPECT_EQ(common.aiQuorvel, (std::vector<std::string>{"FighterA"}));
    EXPECT_EQ(handedOver.aiArmy, common.aiArmy);
    // The comparisons are strict and relative: the tuning numbers may change freely as long as the
    // two styles stay apart in these directions.
    EXPECT_LT(handedOver.attackEnemyBaseFitnessRatioWeight, common.attackEnemyBaseFitnessRatioWeight);
    EXPECT_GT(handedOver.attackEnemyBaseAdditionalFundsRequirement, common.attackEnemyBaseAdditionalFundsRequirement);
    EXPECT_GT(handedOver.fortifyFitnessWeightMult, common.fortifyFitnessWeightMult);
    EXPECT_GT(common.varnGndGunRangeSq, 0.0f);
}

}  // namespace
