/*
 * Checks how the engine settings get their values: built-in defaults first, then the config text
 * read from the base pack that Load mounts, then a fallback for numbers that cannot be used. Most
 * tests write a small pack into a scratch folder, point a CGameSettings at it with SetBaseFolder,
 * call Load and compare the fields. Mounted packs, the file-layer switches and the console reports
 * are shared by the whole process, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "tests/support/testPacks.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, holding the base pack built from the
// given config text (no config member when the text is null).
fs::path writeBasePack(const char* configText, const char* extraPath = nullptr) {
    const fs::path folder = test_packs::scratchFolder("settings");
    std::vector<CPackSource> members;
    if (configText != nullptr)
        members.push_back({kConfigFilePath, test_packs::bytesOf(configText)});
    // This member goes in whatever the config text is, so a pack without a config still holds
    // something and can be mounted.
    members.push_back({extraPath ? extraPath : "data/readme.txt", {'x'}});
    test_packs::writePack(folder / kBasePackName, members);
    return folder;
}

// The values of a freshly built object. They must also survive a Load that fails, which is why
// several tests share this check.
void expectDefaults(const CEngineSettings& s) {
    EXPECT_TRUE(s.fileEnableTavoFS);
    EXPECT_FALSE(s.fileEnableDiskFS);
    EXPECT_FALSE(s.filePreferDiskFS);
    EXPECT_TRUE(s.gfxTextScrollEnabled);
    EXPECT_FLOAT_EQ(s.gfxFOV, 35.0f);
    EXPECT_FLOAT_EQ(s.gfxNearPlane, 0.2f);
    EXPECT_FLOAT_EQ(s.gfxFarPlane, 80.0f);
    EXPECT_FLOAT_EQ(s.editSnapGrid, 0.5f);
    EXPECT_FLOAT_EQ(s.editSnapRotate, 5.0f);
    EXPECT_FLOAT_EQ(s.editScaleScalar.x, 1.0f);
    EXPECT_FLOAT_EQ(s.editScaleScalar.y, 1.0f);
    EXPECT_FLOAT_EQ(s.editScaleScalar.z, 0.1f);
}

class SettingsTest : public testing::Test {
protected:
    void SetUp() override    { Reset(); }
    void TearDown() override { Reset(); }
    // Load hands the pack switches on to the file layer, where they outlive the settings object.
    // Without this, a test that turns one off would stop later tests from mounting or caching
    // their packs.
    static void Reset() {
        unmountAllPacks();
        setFileEnableTavoFS(true);
        setPackCacheEnabled(true);
        clearConsoleReports();
    }
};

TEST_F(SettingsTest, DefaultsAndGlobalInstance) {
    // Needs that no other settings object is alive, since the constructor is what sets the global
    // pointer and the destructor what clears it.
    EXPECT_EQ(getEngineSettings(), nullptr);
    {
        CGameSettings s;
        expectDefaults(s);
        EXPECT_EQ(getEngineSettings(), &s);
        EXPECT_EQ(getGameSettings(), &s);
        EXPECT_STREQ(s.GetTypeName(), "_TavoEngineBase_");
    }
    EXPECT_EQ(getEngineSettings(), nullptr);   // no pointer left to a dead instance
    EXPECT_EQ(getGameSettings(), nullptr);
}

TEST_F(SettingsTest, RegistersTenFlaggedPropertiesInOrder) {
    CGameSettings s;
    CPropertyTable table;
    CKeywordTable keywords;
    // Takes index 0, so the first setting must get index 1 and the i-th expected row is found at i
    // + 1.
    table.emplace_back(kPropInt, nullptr, "AlreadyThere");   // indices continue from the table's size
    s.RegisterProperties(table, keywords);

    struct Expected { const char* name; int32_t type; const void* field; };
    const Expected expected[] = {
        {"File_EnableTavoFS",     kPropBool,  &s.fileEnableTavoFS},
        {"File_EnableDiskFS",     kPropBool,  &s.fileEnableDiskFS},
        {"File_PreferDiskFS",     kPropBool,  &s.filePreferDiskFS},
        {"Gfx_TextScrollEnabled", kPropBool,  &s.gfxTextScrollEnabled},
        {"Gfx_FOV",               kPropFloat, &s.gfxFOV},
        {"Gfx_NearPlane",         kPropFloat, &s.gfxNearPlane},
        {"Gfx_FarPlane",          kPropFloat, &s.gfxFarPlane},
        {"Edit_SnapGrid",         kPropFloat, &s.editSnapGrid},
        {"Edit_SnapRotate",       kPropFloat, &s.editSnapRotate},
        {"Edit_ScaleScalar",      kPropVec3,  &s.editScaleScalar},
    };
    // An assertion that stops the test, because the loop below indexes the table up to 10.
    ASSERT_EQ(table.size(), 11u);
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(expected[i].name);
        const CPropertyDesc& d = table[i + 1];
        EXPECT_EQ(keywords.ValueOfName(expected[i].name), static_cast<int32_t>(i + 1));
        EXPECT_EQ(d.nameHash, nameHash(expected[i].name));
        EXPECT_EQ(d.type, expected[i].type);
        // The descriptor points straight at the field inside s, so the table is of use only as
        // long as s lives.
        EXPECT_EQ(d.variable, expected[i].field);
        // Masks the flags, so a property may carry others beside the setting flag.
        EXPECT_EQ(d.flags & kPropFlagSetting, kPropFlagSetting);
    }
    destroyPropertyTable(table);
}

TEST_F(SettingsTest, LoadMountsBasePackAndReadsConfig) {
    // The text mixes the forms the parser takes: with and without an equals sign, a name in lower
    // case, a whole number for a float, a block for another platform and a name no property has.
    // The block is skipped, so the field of view stays 40 and not 45, and the unknown name does
    // not make Load fail.
    const fs::path folder = writeBasePack(
        "File_EnableDiskFS = 1\n"
        "file_preferdiskfs 1\n"
        "Gfx_TextScrollEnabled = 0\n"
        "Gfx_FOV = 40.0\n"
        "Gfx_NearPlane = 0.5\n"
        "Gfx_FarPlane = 120\n"
        "if android {\n"
        "  Gfx_FOV = 45.0\n"
        "}\n"
        "Edit_SnapGrid = 0.25\n"
        "Edit_SnapRotate = 15\n"
        "Edit_ScaleScalar = 2\n"
        "Unknown_Setting = 7\n");
    CGameSettings s;
    s.SetBaseFolder(folder.string());
    ASSERT_TRUE(s.Load());
    // Stops here when nothing was mounted, since the next line uses the first pack.
    ASSERT_EQ(mountedPackCount(), 1);
    EXPECT_EQ(mountedPack(0)->FileName(), (folder / kBasePackName).string());
    EXPECT_TRUE(s.fileEnableTavoFS);
    EXPECT_TRUE(s.fileEnableDiskFS);
    EXPECT_TRUE(s.filePreferDiskFS);
    EXPECT_FALSE(s.gfxTextScrollEnabled);
    EXPECT_FLOAT_EQ(s.gfxFOV, 40.0f);
    EXPECT_FLOAT_EQ(s.gfxNearPlane, 0.5f);
    EXPECT_FLOAT_EQ(s.gfxFarPlane, 120.0f);
    EXPECT_FLOAT_EQ(s.editSnapGrid, 0.25f);
    EXPECT_FLOAT_EQ(s.editSnapRotate, 15.0f);
    // One number sets all three components of the vector.
    EXPECT_FLOAT_EQ(s.editScaleScalar.x, 2.0f);
    EXPECT_FLOAT_EQ(s.editScaleScalar.y, 2.0f);
    EXPECT_FLOAT_EQ(s.editScaleScalar.z, 2.0f);
}

TEST_F(SettingsTest, TavoFSOffTakesEffectAfterTheBasePackMounted) {
    // The switch sits inside the very pack it turns off, so it can only act once that pack has
    // been mounted and read.
    const fs::path folder = writeBasePack("File_EnableTavoFS = 0\nGfx_FOV = 50\n");
    CGameSettings s;
    s.SetBaseFolder(folder.string());
    ASSERT_TRUE(s.Load());
    EXPECT_FLOAT_EQ(s.gfxFOV, 50.0f);          // read from the pack that was mounted first
    EXPECT_FALSE(s.fileEnableTavoFS);
    EXPECT_FALSE(fileEnableTavoFS());         // handed to the file layer
    EXPECT_EQ(mountedPackCount(), 1);
    // The pack stays mounted, as the count of 1 shows, but lookups in packs no longer find its
    // members.
    EXPECT_FALSE(fileExistsInPacks(kConfigFilePath));
}

TEST_F(SettingsTest, CommandLineSwitchesReachTheFileLayerBeforeTheMount) {
    const fs::path folder = writeBasePack("Gfx_FOV = 50\n");
    {
        CGameSettings s;
        s.SetBaseFolder(folder.string());
        // Set on the object before Load, as a command line would, so Load has to pass it on before
        // it mounts: the missing whole-file copy shows the pack was opened with caching already
        // off.
        s.packCacheEnabled = false;             // "/notpkcache"
        ASSERT_TRUE(s.Load());
        EXPECT_FALSE(packCacheEnabled());
        EXPECT_EQ(mountedPack(0)->WholeFile(), nullptr);   // mounted without the cache
    }
    // Unmounts the first pack, so that the count of zero below speaks only for the second Load.
    unmountAllPacks();
    {
        CGameSettings s;
        s.SetBaseFolder(folder.string());
        s.fileEnableTavoFS = false;
        // With packs switched off beforehand the config is never read, so the 50 in it does not
        // arrive.
        EXPECT_FALSE(s.Load());                  // nothing may mount: defaults stay
        EXPECT_EQ(mountedPackCount(), 0);
        EXPECT_FLOAT_EQ(s.gfxFOV, 35.0f);
    }
}

TEST_F(SettingsTest, MissingConfigOrPackKeepsDefaults) {
    {
        const fs::path folder = writeBasePack(nullptr);
        CGameSettings s;
        s.SetBaseFolder(folder.string());
        // Load reports failure for a missing config although the pack itself was mounted, so false
        // does not mean that nothing was mounted.
        EXPECT_FALSE(s.Load());
        EXPECT_EQ(mountedPackCount(), 1);
        expectDefaults(s);
    }
    unmountAllPacks();
    {
        CGameSettings s;
        s.SetBaseFolder((fs::current_path() / "scratch" / "no-such-folder").string());
        EXPECT_FALSE(s.Load());
        EXPECT_EQ(mountedPackCount(), 0);
        expectDefaults(s);
    }
}

TEST_F(SettingsTest, BasePackPathDefaultsToTheProgramFolder) {
    CGameSettings s;
    const std::string path = s.BasePackPath();
    const std::string self = fs::path(processSelfPath()).parent_path().string();
    EXPECT_EQ(path, (fs::path(self) / kBasePackName).string());
    // The closing slash of the folder is not doubled when the pack name is joined on.
    s.SetBaseFolder("/some/dir/");
    EXPECT_EQ(s.BasePackPath(), "/some/dir/varnBase.tpk");
}

// One config text with the numbers expected after Load, and whether a console report is due.
struct DivisorCase {
    const char* name;
    const char* config;
    float       fov, nearPlane, farPlane, snapGrid, snapRotate;
    bool        reported;
};

// A rejected value goes back to its own default, and the rest keep theirs. A far plane not beyond
// the near plane puts both back: 10 and 5 become 0.2 and 80. Text that is no number falls back
// too, and so does nan, which compares false with everything and so is not above zero.
const DivisorCase kDivisorCases[] = {
    {"zero fov",             "Gfx_FOV = 0\n",                          35, 0.2f, 80, 0.5f, 5, true},
    {"negative near plane",  "Gfx_NearPlane = -1\n",                   35, 0.2f, 80, 0.5f, 5, true},
    {"zero far plane",       "Gfx_FarPlane = 0\n",                     35, 0.2f, 80, 0.5f, 5, true},
    {"zero snap grid",       "Edit_SnapGrid = 0\n",                    35, 0.2f, 80, 0.5f, 5, true},
    {"text snap rotate",     "Edit_SnapRotate = none\n",               35, 0.2f, 80, 0.5f, 5, true},
    {"nan fov",              "Gfx_FOV = nan\n",                        35, 0.2f, 80, 0.5f, 5, true},
    {"far not beyond near",  "Gfx_NearPlane = 10\nGfx_FarPlane = 5\n", 35, 0.2f, 80, 0.5f, 5, true},
    {"good values kept",     "Gfx_NearPlane = 1\nGfx_FarPlane = 2\nEdit_SnapGrid = 0.1\n",
                                                                       35, 1,    2,  0.1f, 5, false},
};

// GoogleTest finds this by its name and prints the case's name in failures instead of the raw
// bytes of the struct.
void PrintTo(const DivisorCase& c, std::ostream* os) { *os << c.name; }

// Builds on SettingsTest, so the shared state is reset around every parameter too.
class SettingsDivisorTest : public SettingsTest,
                            public testing::WithParamInterface<DivisorCase> {};

TEST_P(SettingsDivisorTest, ValuesNotAboveZeroFallBackToDefaults) {
    const DivisorCase& c = GetParam();
    const fs::path folder = writeBasePack(c.config);
    CGameSettings s;
    s.SetBaseFolder(folder.string());
    ASSERT_TRUE(s.Load());
    EXPECT_FLOAT_EQ(s.gfxFOV, c.fov);
    EXPECT_FLOAT_EQ(s.gfxNearPlane, c.nearPlane);
    EXPECT_FLOAT_EQ(s.gfxFarPlane, c.farPlane);
    EXPECT_FLOAT_EQ(s.editSnapGrid, c.snapGrid);
    EXPECT_FLOAT_EQ(s.editSnapRotate, c.snapRotate);
    // The report count starts at zero thanks to the fixture, so any report comes from this Load;
    // its text is shown on failure.
    EXPECT_EQ(consoleReportCount() > 0, c.reported) << lastConsoleReport();
}

INSTANTIATE_TEST_SUITE_P(Divisors, SettingsDivisorTest, testing::ValuesIn(kDivisorCases),
                         [](const testing::TestParamInfo<DivisorCase>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "zero fov" becomes "zero_fov". Case names must stay
                             // distinct after that change.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// The game's own config file, packed as the build packs it.
TEST_F(SettingsTest, ShippedConfigSetsTheDocumentedValues) {
    const std::string text = test_packs::sourceText("data/gameScripts/config.txt");
    // Stops when no text was read, so that an unread file is not mistaken for wrong settings.
    ASSERT_FALSE(text.empty());
    const fs::path folder = writeBasePack(text.c_str());
    CGameSettings s;
    s.SetBaseFolder(folder.string());
    ASSERT_TRUE(s.Load());
    // Nothing in the shipped text may need a fallback or draw any other report.
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    EXPECT_TRUE(s.fileEnableTavoFS);
    EXPECT_TRUE(s.fileEnableDiskFS);
    EXPECT_TRUE(s.filePreferDiskFS);
    EXPECT_TRUE(s.gfxTextScrollEnabled);
    EXPECT_FLOAT_EQ(s.gfxFOV, 35.0f);        // the android block is skipped here
    EXPECT_FLOAT_EQ(s.gfxNearPlane, 0.2f);
    // This and the two disk switches are the values that differ from the defaults, 300 against 80
    // here, so they are what proves the file was applied.
    EXPECT_FLOAT_EQ(s.gfxFarPlane, 300.0f);
    EXPECT_FLOAT_EQ(s.editSnapGrid, 0.5f);
    EXPECT_FLOAT_EQ(s.editSnapRotate, 5.0f);
    EXPECT_FLOAT_EQ(s.editScaleScalar.x, 1.0f);
    EXPECT_FLOAT_EQ(s.editScaleScalar.y, 1.0f);
    EXPECT_FLOAT_EQ(s.editScaleScalar.z, 0.1f);
}

}  // namespace
