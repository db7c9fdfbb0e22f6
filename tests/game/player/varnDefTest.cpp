// Craft definitions: the fields with their types and defaults, loading a
// craft file with its server overrides, the level lookups, the divisors
// that must never reach 0, refused names and the game's own craft.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "game/player/varnDef.h"
#include "tests/game/player/varnDefGolden.h"
#include "tests/support/testPacks.h"

namespace {

namespace fs = std::filesystem;
using test_packs::Members;

// --- golden defaults -------------------------------------------------------------

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The numbers of a default such as "(0, -0.6, 0)"; none for "none".
std::vector<float> numbersOf(const std::string& text) {
    std::vector<float> out;
    if (text == "none") return out;
    const char* p = text.c_str();
    while (*p) {
        if (*p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
            char* end = nullptr;
            out.push_back(std::strtof(p, &end));
            p = end;
        } else {
            ++p;
        }
    }
    return out;
}

// Checks the bound value of desc against the listed default; "" when it
// matches, else what differs.
std::string compareDefault(const CPropertyDesc& desc, const varn_golden::Field& field) {
    const std::string d = field.defaultText;
    const bool none = d == "none";
    auto mismatch = [&](const std::string& got) { return std::string("holds ") + got + ", listed " + d; };
    switch (desc.type) {
    case kPropInt:
    case kPropTicks: {
        const int32_t want = none ? 0 : std::atoi(d.c_str());
        const int32_t got = desc.As<int32_t>();
        return got == want ? "" : mismatch(std::to_string(got));
    }
    case kPropFloat: {
        const float want = none ? 0.0f : std::strtof(d.c_str(), nullptr);
        const float got = desc.As<float>();
        return got == want ? "" : mismatch(std::to_string(got));
    }
    case kPropString: {
        std::string want = (none || d == "empty") ? "" : d;
        if (want.size() >= 2 && want.front() == '"' && want.back() == '"')
            want = want.substr(1, want.size() - 2);
        const std::string& got = desc.As<std::string>();
        return got == want ? "" : mismatch("\"" + got + "\"");
    }
    case kPropHash:
    case kPropHashNoCase: {
        if (!none && d != "0") return "a hash default other than 0: " + d;
        const uint32_t got = desc.As<uint32_t>();
        return got == 0 ? "" : mismatch(std::to_string(got));
    }
    case kPropVec3: {
        std::vector<float> want = numbersOf(d);
        if (none) want.assign(3, 0.0f);
        const Vec3& v = desc.As<Vec3>();
        const std::vector<float> got = {v.x, v.y, v.z};
        return got == want ? "" : mismatch("(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " +
                                           std::to_string(v.z) + ")");
    }
    case kPropColor: {
        std::vector<float> want = numbersOf(d);
        if (none) want.assign(4, 0.0f);
        const Color& c = desc.As<Color>();
        const std::vector<float> got = {c.r, c.g, c.b, c.a};
        return got == want ? "" : mismatch("another vector4");
    }
    case kPropBool:
        if (!none) return "a bool default other than none: " + d;
        return desc.As<bool>() ? mismatch("true") : "";
    case kPropStringList:
        if (d != "empty") return "a list default other than empty: " + d;
        return desc.As<std::vector<std::string>>().empty() ? "" : mismatch("entries");
    case kPropHashList:
        if (d != "empty") return "a list default other than empty: " + d;
        return desc.As<std::vector<uint32_t>>().empty() ? "" : mismatch("entries");
    case kPropFloatList:
        if (d != "empty") return "a list default other than empty: " + d;
        return desc.As<std::vector<float>>().empty() ? "" : mismatch("entries");
    case kPropIntList:
        if (d != "empty") return "a list default other than empty: " + d;
        return desc.As<std::vector<int32_t>>().empty() ? "" : mismatch("entries");
    default:
        return "unexpected type " + std::to_string(desc.type);
    }
}

TEST(VarnDefFields, EveryFieldHasItsKeyTypeAndDefaultInOrder) {
    CVarnDef def;
    CPropertyTable table;
    CKeywordTable keywords;
    def.RegisterFields(table, keywords);

    constexpr size_t kListed = sizeof(varn_golden::kFields) / sizeof(varn_golden::kFields[0]);
    ASSERT_EQ(kListed, static_cast<size_t>(kVarnDefFieldCount));
    ASSERT_EQ(table.size(), kListed);
    ASSERT_EQ(keywords.Count(), static_cast<int32_t>(kListed));

    const char* begin = reinterpret_cast<const char*>(&def);
    const char* end = begin + sizeof(def);
    std::vector<const void*> seen;
    for (size_t i = 0; i < kListed; ++i) {
        const varn_golden::Field& field = varn_golden::kFields[i];
        const CPropertyDesc& desc = table[i];
        SCOPED_TRACE(field.key);
        EXPECT_EQ(desc.nameHash, nameHash(field.key));
        EXPECT_EQ(desc.type, field.type);
        // Keys match in any case.
        for (const std::string& spelling : {std::string(field.key), upper(field.key), lower(field.key)})
            EXPECT_EQ(keywords.FindName(spelling.c_str()).value, static_cast<int32_t>(i)) << spelling;
        // Bound to a member of this record, each to its own.
        const char* at = static_cast<const char*>(desc.variable);
        EXPECT_TRUE(at >= begin && at < end);
        for (const void* other : seen)
            EXPECT_NE(other, desc.variable);
        seen.push_back(desc.variable);
        EXPECT_EQ(compareDefault(desc, field), "");
    }
    destroyPropertyTable(table);
}

TEST(VarnDefFields, NamedDefaults) {
    const CVarnDef def;
    EXPECT_EQ(def.StartingCredits, 10000);
    EXPECT_EQ(def.StartingCreditsCTF, 0);
    EXPECT_EQ(def.CreditsCap, 100000);
    EXPECT_EQ(def.LeaveSpecialModeWaitStateTimer, 0.2f);
    EXPECT_EQ(def.AbilityGuardianUpgradeSlot, 4);
    EXPECT_EQ(def.AbilityActiveSecondarySlot, -1);
    EXPECT_EQ(def.AbilityPassive2Slot, -1);
    EXPECT_EQ(def.GndMesh, "QuorvelFighterRobot.amf");
    EXPECT_EQ(def.Engine1ThrustPosOffset.y, -0.6f);
    EXPECT_EQ(def.AnalogInputThreshholds_Turn.z, 32768.0f);
    EXPECT_TRUE(def.BaseName.empty());
    EXPECT_TRUE(def.Name().empty());
}

// --- loading ---------------------------------------------------------------------

class VarnDefLoad : public testing::Test {
protected:
    void SetUp() override {
        unmountAllPacks();
        setFileEnableTavoFS(true);
        gameDataClear();
        clearConsoleReports();
    }
    void TearDown() override {
        unmountAllPacks();
        gameDataClear();
    }

    // Mounts craft files given by their names under "data/gameScripts/".
    void mount(const Members& files) {
        Members members;
        for (const auto& f : files)
            members.push_back({std::string(kVarnDefFolder) + f.first, f.second});
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(members));
    }
    void overrides(const std::string& text) {
        ASSERT_TRUE(gameDataParseText(text.c_str(), text.size()));
    }
};

struct LoadCase {
    const char*                           name;
    const char*                           text;   // of "Varns/Test.txt"
    std::function<void(const CVarnDef&)>  check;
};

const LoadCase kLoadCases[] = {
    {"keys in any case",
     "hullmaxstrength = 300\nAIRPROJDPS = 40\nStartingcredits = 5\n",
     [](const CVarnDef& d) {
         EXPECT_EQ(d.HullMaxStrength, 300.0f);
         EXPECT_EQ(d.AirProjDPS, 40.0f);
         EXPECT_EQ(d.StartingCredits, 5);
     }},
    {"a rejected if block up to and including its closing line",
     "if android {\nHullMaxStrength = 1\nRadarRange = 5 }\nRespawnTimer = 3\n",
     [](const CVarnDef& d) {
         EXPECT_EQ(d.HullMaxStrength, 200.0f);
         EXPECT_EQ(d.RadarRange, 50.0f);
         EXPECT_EQ(d.RespawnTimer, 3.0f);
     }},
    {"an accepted if block, its closing line still no key line",
     "if pc {\nCommandPoints = 70\nRadarRange = 5 }\n",
     [](const CVarnDef& d) {
         EXPECT_EQ(d.CommandPoints, 70.0f);
         EXPECT_EQ(d.RadarRange, 50.0f);
     }},
    {"a vector3 of three unquoted numbers takes the first",
     "AirProjFirePoint1 = 0, 0.5, 0\n",
     [](const CVarnDef& d) {
         EXPECT_EQ(d.AirProjFirePoint1.x, 0.0f);
         EXPECT_EQ(d.AirProjFirePoint1.y, 0.0f);
         EXPECT_EQ(d.AirProjFirePoint1.z, 0.0f);
     }},
    {"a vector3 of three quoted numbers",
     "AirProjFirePoint1 = \"0, 0.5, 0\"\nAirProjFirePoint2 = \"1 2 3\"\n",
     [](const CVarnDef& d) {
         EXPECT_EQ(d.AirProjFirePoint1.y, 0.5f);
         EXPECT_EQ(d.AirProjFirePoint1.z, 0.0f);
         EXPECT_EQ(d.AirProjFirePoint2.z, 3.0f);
     }},
    {"a vector3 of one number sets all three",
     "VehicleScale = 2\n",
     [](const CVarnDef& d) {
         EXPECT_EQ(d.VehicleScale.x, 2.0f);
         EXPECT_EQ(d.VehicleScale.y, 2.0f);
         EXPECT_EQ(d.VehicleScale.z, 2.0f);
     }},
    {"a vector4 of two numbers leaves all four at 0",
     "ShipForwardThrustSettings = \"40 20\"\nRobotForwardThrustSettings = \"1 2 3 4\"\n",
     [](const CVarnDef& d) {
         const Color& s = d.ShipForwardThrustSettings;
         EXPECT_TRUE(s.r == 0.0f && s.g == 0.0f && s.b == 0.0f && s.a == 0.0f);
         EXPECT_EQ(d.RobotForwardThrustSettings.a, 4.0f);
     }},
    {"a list restarted by a later line",
     "LvlHullStrengthMult = 1.0, 1.1, 1.2\nLvlFuelMult = 1.0, 1.1, 1.2\nLvlHullStrengthMult = 2\n",
     [](const CVarnDef& d) {
         EXPECT_EQ(d.LvlHullStrengthMult, std::vector<float>({2.0f}));
         EXPECT_EQ(d.LvlFuelMult, std::vector<float>({1.0f, 1.1f, 1.2f}));
     }},
    {"a tick count stores seconds times 60",
     "HealReduceOnSelfDmgTime = 1.5\nHealReduceOnTgtDmgTime = 0.99\n",
     [](const CVarnDef& d) {
         EXPECT_EQ(d.HealReduceOnSelfDmgTime, 90);
         EXPECT_EQ(d.HealReduceOnTgtDmgTime, 59);
     }},
    {"a scalar takes only its first value",
     "StartingCredits = 5, 6\nBaseName = Test Other\n",
     [](const CVarnDef& d) {
         EXPECT_EQ(d.StartingCredits, 5);
         EXPECT_EQ(d.BaseName, "Test");
     }},
    {"hashes, folded hashes, bools and lists of each kind",
     "TransportBoneLatch = Latch\nGndProjShotsImpactGroundDecal = Scorch\nAiming360 = True\n"
     "Abilities = Sword, Missiles\nRechargeBones = a b\nAbilitiesMaxLvl = 3, 2\n",
     [](const CVarnDef& d) {
         EXPECT_EQ(d.TransportBoneLatch, nameHash("Latch"));
         EXPECT_EQ(d.GndProjShotsImpactGroundDecal, nameHashNoCase("scorch"));
         EXPECT_TRUE(d.Aiming360);
         EXPECT_EQ(d.Abilities, std::vector<std::string>({"Sword", "Missiles"}));
         EXPECT_EQ(d.RechargeBones, std::vector<uint32_t>({nameHash("a"), nameHash("b")}));
         EXPECT_EQ(d.AbilitiesMaxLvl, std::vector<int32_t>({3, 2}));
     }},
    {"unknown keys and lone tokens change nothing else",
     "NoSuchKey = 5\nHullMaxStrength\nRadarRange = 7\n",
     [](const CVarnDef& d) {
         EXPECT_EQ(d.HullMaxStrength, 200.0f);
         EXPECT_EQ(d.RadarRange, 7.0f);
     }},
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class VarnDefLoadCases : public VarnDefLoad, public testing::WithParamInterface<LoadCase> {};

TEST_P(VarnDefLoadCases, ReadsTheFile) {
    ASSERT_NO_FATAL_FAILURE(mount({{"Varns/Test.txt", GetParam().text}}));
    CVarnDef def;
    ASSERT_TRUE(def.Load("Varns/Test.txt"));
    EXPECT_EQ(def.Name(), "Varns/Test.txt");
    GetParam().check(def);
}

INSTANTIATE_TEST_SUITE_P(Cases, VarnDefLoadCases, testing::ValuesIn(kLoadCases),
                         [](const testing::TestParamInfo<LoadCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST_F(VarnDefLoad, IncludesAreReadBesideTheIncludingFile) {
    ASSERT_NO_FATAL_FAILURE(mount({
        {"Varns/Test.txt", "RadarRange = 1\n#include Parts/Guns.txt\nAirProjDPS = 3\n"},
        {"Varns/Parts/Guns.txt", "AirProjDPS = 2\nGndProjDPS = 9\n"},
    }));
    CVarnDef def;
    ASSERT_TRUE(def.Load("Varns/Test.txt"));
    EXPECT_EQ(def.RadarRange, 1.0f);
    EXPECT_EQ(def.GndProjDPS, 9.0f);
    EXPECT_EQ(def.AirProjDPS, 3.0f);   // the including file's later line wins
}

TEST_F(VarnDefLoad, AnIncludeCycleEnds) {
    ASSERT_NO_FATAL_FAILURE(mount({
        {"Varns/Test.txt", "#include Loop.txt\nRadarRange = 4\n"},
        {"Varns/Loop.txt", "#include Loop.txt\n#include Loop.txt\nGndProjDPS = 9\n"},
    }));
    CVarnDef def;
    ASSERT_TRUE(def.Load("Varns/Test.txt"));
    EXPECT_EQ(def.GndProjDPS, 9.0f);
    EXPECT_EQ(def.RadarRange, 4.0f);
}

TEST_F(VarnDefLoad, ASecondCraftKeepsWhatItDoesNotName) {
    ASSERT_NO_FATAL_FAILURE(mount({
        {"Varns/A.txt", "BaseName = A\nAbilities = Sword, Missiles, Lifter, Guns, Armor\nRadarRange = 5\n"},
        {"Varns/B.txt", "BaseName = B\nRadarRange = 6\n"},
    }));
    CVarnDef def;
    ASSERT_TRUE(def.Load("Varns/A.txt"));
    ASSERT_TRUE(def.Load("Varns/B.txt"));
    EXPECT_EQ(def.BaseName, "B");
    EXPECT_EQ(def.RadarRange, 6.0f);
    EXPECT_EQ(def.Abilities.size(), 5u);
    EXPECT_EQ(def.Abilities[0], "Sword");
    EXPECT_EQ(def.Name(), "Varns/B.txt");
}

TEST_F(VarnDefLoad, AMissingFileChangesNothingAndTakesNoOverrides) {
    ASSERT_NO_FATAL_FAILURE(mount({{"Varns/A.txt", "BaseName = A\nRadarRange = 5\n"}}));
    ASSERT_NO_FATAL_FAILURE(overrides("Quorvel,RadarRange\nA,9\n"));
    CVarnDef def;
    ASSERT_TRUE(def.Load("Varns/A.txt"));
    EXPECT_EQ(def.RadarRange, 9.0f);
    def.RadarRange = 5.0f;
    EXPECT_FALSE(def.Load("Varns/Missing.txt"));
    EXPECT_EQ(def.BaseName, "A");
    EXPECT_EQ(def.RadarRange, 5.0f);
}

TEST_F(VarnDefLoad, OverridesReplaceFieldsOfTheirOwnRowOnly) {
    ASSERT_NO_FATAL_FAILURE(mount({{"Varns/A.txt",
        "BaseName = CraftA\nRadarRange = 5\nHullMaxStrength = 250\nAbilities = Sword, Missiles\n"
        "CommandPoints = 40\n"}}));
    ASSERT_NO_FATAL_FAILURE(overrides(
        "Quorvel,HullMaxStrength,Abilities,RadarRange,CommandPoints,VehicleScale\n"
        "CraftA,350,Blink,,,\"1 2 3\"\n"
        "CraftB,1,Guns,1,1,1\n"));
    CVarnDef def;
    ASSERT_TRUE(def.Load("Varns/A.txt"));
    EXPECT_EQ(def.HullMaxStrength, 350.0f);                                // replaced
    EXPECT_EQ(def.Abilities, std::vector<std::string>({"Blink"}));        // a list holds the one value
    EXPECT_EQ(def.RadarRange, 5.0f);                                       // an empty text is not applied
    EXPECT_EQ(def.CommandPoints, 40.0f);
    EXPECT_EQ(def.VehicleScale.z, 3.0f);                                   // one value token, whole
}

TEST_F(VarnDefLoad, OverridesFindTheRowByTheBaseNameAsRead) {
    // The file names no BaseName: the record keeps the previous one, and the
    // overrides are looked up under it.
    ASSERT_NO_FATAL_FAILURE(mount({{"Varns/A.txt", "RadarRange = 5\n"}}));
    ASSERT_NO_FATAL_FAILURE(overrides("Quorvel,RadarRange\nOld,8\n"));
    CVarnDef def;
    def.BaseName = "Old";
    ASSERT_TRUE(def.Load("Varns/A.txt"));
    EXPECT_EQ(def.RadarRange, 8.0f);
}

// --- names from peers -------------------------------------------------------------

TEST_F(VarnDefLoad, UnsafeNamesLoadNothing) {
    ASSERT_NO_FATAL_FAILURE(mount({
        {"Varns/Good.txt", "BaseName = Good\nRadarRange = 5\n"},
        {"Varns/Bad.txt", "BaseName = Bad\nRadarRange = 6\n"},
    }));
    CVarnDef def;
    ASSERT_TRUE(def.Load("Varns/Good.txt"));
    const char* refused[] = {
        "",
        "/data/gameScripts/Varns/Bad.txt",
        "\\Varns\\Bad.txt",
        "Varns/x/../Bad.txt",
        "../gameScripts/Varns/Bad.txt",
        "Varns/Bad.txt\n",
        "Varns/\x01" "Bad.txt",
        "C:Varns/Bad.txt",
    };
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        clearConsoleReports();
        EXPECT_FALSE(def.Load(name));
        EXPECT_NE(lastConsoleReport().find("craft definition refused"), std::string::npos);
        EXPECT_EQ(def.Name(), "Varns/Good.txt");
        EXPECT_EQ(def.BaseName, "Good");
        EXPECT_EQ(def.RadarRange, 5.0f);
    }
    EXPECT_FALSE(def.Load(nullptr));
    EXPECT_TRUE(def.Load("Varns/Bad.txt"));
    EXPECT_EQ(def.RadarRange, 6.0f);
}

// --- divisors ----------------------------------------------------------------------

struct DivisorCase {
    const char* name;
    const char* file;
    const char* overrides;   // "" for none
};

const DivisorCase kDivisorCases[] = {
    {"omitted by the file", "BaseName = D\n", ""},
    {"set to 0 by the file",
     "BaseName = D\nCameraTransitionTimeToAir = 0\nCameraTransitionTimeToGnd = -1\n"
     "TransportLinearDampCalcNominalHP = 0\nHealBeamEnergyUseNominalHP = -3\nHealAreaEnergyUseNominalHP = 0\n"
     "AirProjFireRate = 0\nGndProjFireRate = -2\nRespawnAnimSpeed = 0\nLvlRespawnTimeMult = 1, 0, -1\n",
     ""},
    {"set to 0 by the overrides",
     "BaseName = D\nCameraTransitionTimeToAir = 1\nCameraTransitionTimeToGnd = 1\n"
     "TransportLinearDampCalcNominalHP = 1\nHealBeamEnergyUseNominalHP = 1\nHealAreaEnergyUseNominalHP = 1\n"
     "AirProjFireRate = 5\nGndProjFireRate = 5\nRespawnAnimSpeed = 2\nLvlRespawnTimeMult = 1, 2\n",
     "Quorvel,CameraTransitionTimeToAir,CameraTransitionTimeToGnd,TransportLinearDampCalcNominalHP,"
     "HealBeamEnergyUseNominalHP,HealAreaEnergyUseNominalHP,AirProjFireRate,GndProjFireRate,"
     "RespawnAnimSpeed,LvlRespawnTimeMult\n"
     "D,0,-1,0,0,0,0,-0.5,0,0\n"},
    {"not a number",
     "BaseName = D\nCameraTransitionTimeToAir = nan\nCameraTransitionTimeToGnd = -inf\n"
     "AirProjFireRate = nan\nGndProjFireRate = inf\nRespawnAnimSpeed = x\nLvlRespawnTimeMult = nan\n",
     ""},
};

void PrintTo(const DivisorCase& c, std::ostream* os) { *os << c.name; }

class VarnDefDivisors : public VarnDefLoad, public testing::WithParamInterface<DivisorCase> {};

TEST_P(VarnDefDivisors, ReadSafeValues) {
    ASSERT_NO_FATAL_FAILURE(mount({{"Varns/D.txt", GetParam().file}}));
    if (GetParam().overrides[0] != '\0') {
        ASSERT_NO_FATAL_FAILURE(overrides(GetParam().overrides));
    }
    CVarnDef def;
    ASSERT_TRUE(def.Load("Varns/D.txt"));

    struct Expect { const char* what; float accessor; float raw; float want; };
    const Expect expected[] = {
        {"CameraTransitionTimeToAir", def.SafeCameraTransitionTimeToAir(), def.CameraTransitionTimeToAir, 1.0f},
        {"CameraTransitionTimeToGnd", def.SafeCameraTransitionTimeToGnd(), def.CameraTransitionTimeToGnd, 1.0f},
        {"TransportLinearDampCalcNominalHP", def.SafeTransportLinearDampCalcNominalHP(),
         def.TransportLinearDampCalcNominalHP, 1.0f},
        {"HealBeamEnergyUseNominalHP", def.SafeHealBeamEnergyUseNominalHP(), def.HealBeamEnergyUseNominalHP, 1.0f},
        {"HealAreaEnergyUseNominalHP", def.SafeHealAreaEnergyUseNominalHP(), def.HealAreaEnergyUseNominalHP, 1.0f},
        {"AirProjFireRate", def.SafeAirProjFireRate(), def.AirProjFireRate, 10.0f},
        {"GndProjFireRate", def.SafeGndProjFireRate(), def.GndProjFireRate, 10.0f},
        {"RespawnAnimSpeed", def.SafeRespawnAnimSpeed(), def.RespawnAnimSpeed, 1.0f},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(e.accessor, e.want) << e.what;
        EXPECT_EQ(e.raw, e.want) << e.what;
    }
    for (int level = 1; level <= 4; ++level) {
        const float mult = def.SafeLvlRespawnTimeMult(level);
        EXPECT_TRUE(mult > 0.0f && std::isfinite(mult)) << "level " << level << ": " << mult;
    }
    for (float entry : def.LvlRespawnTimeMult)
        EXPECT_TRUE(entry > 0.0f && std::isfinite(entry)) << entry;
}

INSTANTIATE_TEST_SUITE_P(Cases, VarnDefDivisors, testing::ValuesIn(kDivisorCases),
                         [](const testing::TestParamInfo<DivisorCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(VarnDefDivisorAccessors, AFreshRecordIsSafeAndGoodValuesPassThrough) {
    CVarnDef def;
    EXPECT_EQ(def.SafeCameraTransitionTimeToAir(), 1.0f);
    EXPECT_EQ(def.SafeHealAreaEnergyUseNominalHP(), 1.0f);
    EXPECT_EQ(def.SafeLvlRespawnTimeMult(3), 1.0f);
    def.CameraTransitionTimeToAir = 0.25f;
    def.AirProjFireRate = 4.0f;
    def.LvlRespawnTimeMult = {1.0f, 0.5f};
    EXPECT_EQ(def.SafeCameraTransitionTimeToAir(), 0.25f);
    EXPECT_EQ(def.SafeAirProjFireRate(), 4.0f);
    EXPECT_EQ(def.SafeLvlRespawnTimeMult(9), 0.5f);
}

// --- level tables and ability scalars ----------------------------------------------

TEST(VarnDefLevels, LevelTablesAndScalarsClampToTheirLastEntry) {
    const std::vector<float> table = {1.0f, 2.0f, 3.0f};
    const std::vector<int32_t> ints = {1, 2, 3};
    struct Case { const char* name; int level; float value; int32_t intValue; float scalar; };
    const Case cases[] = {
        {"level 1 reads the first entry",   1,  1.0f, 1, 2.0f},
        {"level 2",                         2,  2.0f, 2, 3.0f},
        {"level 9 reads the last entry",    9,  3.0f, 3, 3.0f},
        {"level 0 reads the first entry",   0,  1.0f, 1, 1.0f},
        {"a negative level",               -5,  1.0f, 1, 1.0f},
        {"the lowest int",                 std::numeric_limits<int>::min(), 1.0f, 1, 1.0f},
        {"the highest int",                std::numeric_limits<int>::max(), 3.0f, 3, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(varnLevelValue(table, c.level), c.value);
        EXPECT_EQ(varnLevelValueInt(ints, c.level), c.intValue);
        EXPECT_EQ(varnAbilityScalar(table, c.level), c.scalar);   // slot level 0 reads entry 0
    }
    EXPECT_EQ(varnLevelValue({}, 3), 1.0f);
    EXPECT_EQ(varnLevelValueInt({}, 3), 0);
    EXPECT_EQ(varnAbilityScalar({}, 2), 1.0f);
}

// --- the game's own craft ----------------------------------------------------------

// The craft files of the source tree, as members under their data paths.
Members sourceCraftFiles() {
    Members members;
    const fs::path root = fs::path(QUORVEL_SOURCE_DIR);
    const fs::path folder = root / "data/gameScripts/Varns";
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            members.push_back({fs::relative(entry.path(), root).generic_string(),
                               test_packs::readTextFile(entry.path())});
    return members;
}

// The first token of every key line of a craft file (not "#include", not
// the lines of an "if" block's opening and closing).
std::vector<std::string> keysOf(const std::string& text) {
    std::vector<std::string> keys;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t comment = line.find("//");
        if (comment != std::string::npos) line.resize(comment);
        std::vector<std::string> tokens;
        std::string token;
        bool quoted = false;
        for (char c : line + " ") {
            if (c == '"') { quoted = !quoted; continue; }
            if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == ',' || c == '=')) {
                if (!token.empty()) tokens.push_back(token);
                token.clear();
            } else {
                token += c;
            }
        }
        if (tokens.size() < 2) continue;
        if (lower(tokens[0]) == "#include" || lower(tokens[0]) == "if" || tokens.back()[0] == '}') continue;
        keys.push_back(tokens[0]);
    }
    return keys;
}

TEST_F(VarnDefLoad, TheGameCraftNamesOnlyKnownKeysAndEveryKeyWithoutDefault) {
    const Members files = sourceCraftFiles();
    ASSERT_FALSE(files.empty());
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(files));

    CVarnDef def;
    CPropertyTable table;
    CKeywordTable keywords;
    def.RegisterFields(table, keywords);
    ASSERT_TRUE(loadPropertyFile("data/gameScripts/Varns/FighterA.txt", table, kFileNoCache, keywords));
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();

    std::vector<std::string> unknown;
    for (const auto& f : files)
        for (const std::string& key : keysOf(f.second))
            if (keywords.FindName(key.c_str()).index >= keywords.Count())
                unknown.push_back(f.first + ": " + key);
    EXPECT_EQ(unknown, std::vector<std::string>());

    std::vector<std::string> leftOut;
    for (size_t i = 0; i < table.size(); ++i)
        if (std::strcmp(varn_golden::kFields[i].defaultText, "none") == 0 && !table[i].loaded)
            leftOut.push_back(varn_golden::kFields[i].key);
    EXPECT_EQ(leftOut, std::vector<std::string>());
    destroyPropertyTable(table);
}

TEST_F(VarnDefLoad, TheGameCraftLoadsFromTheGamePack) {
    const fs::path pack = fs::path(QUORVEL_BINARY_DIR) / "varn.tpk";
    ASSERT_TRUE(fs::exists(pack)) << "varn.tpk is missing: build the pack targets first";
    ASSERT_TRUE(mountPack(pack.c_str())) << lastFileError();

    CVarnDef def;
    ASSERT_TRUE(def.Load("Varns/FighterA.txt"));
    EXPECT_EQ(def.BaseName, "FighterA");
    // Five ability slots with their maximum levels, a point order for the
    // computer players, and a table entry for each of the 15 levels.
    ASSERT_EQ(def.Abilities.size(), 5u);
    ASSERT_EQ(def.AbilitiesMaxLvl.size(), 5u);
    EXPECT_FALSE(def.AbilityAIUpgradeOrder.empty());
    for (int32_t slot : def.AbilityAIUpgradeOrder)
        EXPECT_TRUE(slot >= 0 && slot < 5) << slot;
    for (const std::vector<float>* table : {&def.LvlDamageMult, &def.LvlDamageMultSpecial, &def.LvlHullStrengthMult,
                                            &def.LvlFuelMult, &def.LvlRespawnTimeMult, &def.LvlCarryMult,
                                            &def.LvlHealMult})
        EXPECT_EQ(table->size(), 15u);
    EXPECT_EQ(def.LvlGuardians.size(), 15u);
    // The thrust curves and collision shapes are there; the included file
    // gave its sounds; the platform block for phones was skipped.
    EXPECT_GT(def.ShipForwardThrustSettings.r, 0.0f);
    EXPECT_GT(def.RobotForwardThrustSettings.r, 0.0f);
    EXPECT_FALSE(def.AirCollisionDef.empty());
    EXPECT_FALSE(def.RobotCollisionDef.empty());
    EXPECT_FALSE(def.FootstepLeftSounds.empty());
    EXPECT_EQ(def.HoverParticles_Dirt, "Hover_Dirt");
    EXPECT_GT(def.TransportMaxUnitCount, 0);
    EXPECT_GT(def.TransportHPCapacity, 0.0f);
}

}  // namespace
