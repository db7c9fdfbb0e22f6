// The game data load: the game's packs beside the base pack and their
// order, "autoexec.txt" and the main menu, the record database loaded once
// per process while everything else loads again on every run, the
// catalogues, and the shipped packs themselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoTextPages.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "game/frontend/collection.h"
#include "game/frontend/progression.h"
#include "game/frontend/social.h"
#include "game/match/gameApp.h"
#include "game/online/lobby.h"
#include "game/online/backendConnection.h"
#include "game/online/rooms.h"
#include "game/units/unitTypeInfo.h"
#include "game/ai/aiInfo.h"
#include "game/units/projEffects.h"
#include "game/units/unlockCatalogue.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"

namespace {

namespace fs = std::filesystem;
using test_packs::Members;

// Runs the whole data load against real pack files and then looks at the tables it leaves behind.
// A test either writes small packs into a scratch folder or points the settings at the packs of
// the build. It then loads the settings, which mounts the base pack, and calls GetVersionString
// and LoadData on an application. Records, symbols, menus, catalogues and queued console lines are
// process-wide, so the fixture clears them before and after each test. A new kind of global state
// filled by the load needs its own line in reset().
class GameDataLoad : public testing::Test {
protected:
    void SetUp() override {
        // Clearing here as well as in TearDown keeps a test independent of whatever ran earlier in
        // the same process.
        reset();
    }
    void TearDown() override {
        reset();
        // The first data step of a load starts physics, so each test shuts it down again and the
        // next one can see it start.
        physShutdown();
    }

    static void reset() {
        unmountAllPacks();
        clearMenuCmdScripts();
        // Lines still queued from an earlier load would otherwise show up among the pending lines
        // that a test counts from the end.
        script_test::drainPending();
        symTableReset();
        // The record database loads once per process, so without this a later test would keep the
        // first test's records and never read its own packs.
        gameDataResetForTest();
        recordScriptReset();
        roomsResetForTest();
        backendResetForTest();
        projEffectsResetForTest();
        unitTypeTableResetForTest();
        unlockCatalogueResetForTest();
        progressionResetForTest();
        socialResetForTest();
        clearMenuList();
        menuRecordsResetForTest();
        menuServicesResetForTest();
        // Drops the lobby id that the first test sets to 4242, because a load queues a join line
        // for it.
        setLobbyToJoin(0);
        // The shipped-packs test expects a report count of 0, so reports from earlier tests must
        // not linger.
        clearConsoleReports();
        textPagesResetForTest();
    }

    // Writes the packs into a scratch folder and mounts the base pack the
    // way the settings' load does; the game data load finds the others
    // beside it.
    void preparePacks(const Members& base, const Members& game, const Members& privatePack = {}) {
        folder_ = test_packs::scratchFolder();
        test_packs::writePack(fs::path(folder_) / "varnBase.tpk", test_packs::packSources(base));
        // An empty member list writes no file at all, which is how a test gets a missing pack
        // rather than an empty one.
        if (!game.empty())
            test_packs::writePack(fs::path(folder_) / "varn.tpk", test_packs::packSources(game));
        if (!privatePack.empty())
            test_packs::writePack(fs::path(folder_) / "varnPrivate.tpk", test_packs::packSources(privatePack));
        // The packs must be on disk by now: Load mounts the base pack from this folder, and
        // LoadData later looks for the others there.
        settings_.SetBaseFolder(folder_);
        settings_.Load();
    }

    std::string   folder_;
    CGameSettings settings_;
    CGameApp      app_;   // a fresh application: its first-time steps are ahead
};

// The contents are chosen so that each check has one source. "sym init" leaves an existing value
// alone, so AutoexecRuns counts loads: 0 then 1 on the first, 1 then 2 on the second. The Crate
// unit type gives no hit points, so 250 can only come from its record. The value map has three
// names but only Default has an effect entry, so an effect count of 3 follows the names and not
// the entries.
const Members kGamePack = {
    {"data/gameScripts/console/autoexec.txt",
     "sym init AutoexecRuns 0\n"
     "sym inc AutoexecRuns\n"
     "sym set MainMenu front.txt\n"},
    {"data/gameScripts/rdb_VarnData.txt",
     "valueMap ProjEffect = None, Default, Missile\n"
     "template WorldObject\n"
     "property Name type string, flag keyfield\n"
     "property HitPoints type float, default 0\n"
     "add WorldObject\n"
     "set Name Crate\n"
     "set HitPoints 250\n"
     "add WorldObject\n"
     "set Name Barrel\n"},
    {"data/gameScripts/varnUnitTypeInfo.txt",
     "unitType Crate {\n"
     "    category Environmental\n"
     "}\n"
     "unitType Dune {\n"
     "}\n"},
    {"data/gameScripts/MenuCmds.txt", "Script FromGamePack {\n\tcmd \"sym set GamePackScript 1\"\n}\n"},
    {"data/gameScripts/ProjectileEffects.txt", "ProjEffect Default {\n\tspin 15\n}\n"},
    {"data/gameScripts/varnUnlockInfo.txt", "unlockType Natasha {\n\tcategory Pilot\n}\n"},
    {"data/gameScripts/rdb_menuData.txt",
     "template MenuObject\n"
     "property Name type string, flag keyfield\n"
     "add MenuObject\n"
     "set Name FrontPanel\n"},
    {"data/menus/front.txt", "MO FrontPanel {\n\tpos 10 20\n}\n"},
};

// Loads twice with the same application. Between the loads it plants stale values, so the checks
// after the second load can tell what was replaced from what was kept.
TEST_F(GameDataLoad, ASecondLoadRunsAutoexecAgainButLoadsTheRecordsOnce) {
    preparePacks({{"data/gameScripts/MenuCmdsBase.txt", "Script OnGameUpdated {\n\tcmd \"sym set Updated 1\"\n}\n"}},
                 kGamePack);
    setLobbyToJoin(4242);
    app_.GetVersionString();
    app_.LoadData();

    CRecord* root = gameDataRoot();
    ASSERT_NE(root, nullptr);
    // Kept for the second load: running the record script again would add its templates and
    // objects to this count.
    const size_t records = root->children.size();
    EXPECT_EQ(recordSelectionRoot(), root);
    EXPECT_NE(root->QuickLookup(nameHash("Crate")), nullptr);
    EXPECT_NE(findWorldObjectRecord("Barrel"), nullptr);
    EXPECT_EQ(script_test::sym("AutoexecRuns"), "1");
    EXPECT_TRUE(isMenuCmdScript("FromGamePack")) << "the game pack's menucmd scripts are read";
    EXPECT_EQ(script_test::sym("Updated"), "1") << "the engine's data step ran";
    EXPECT_TRUE(physIsReady()) << "the first data step starts physics";
    EXPECT_EQ(backendLastDiscardedForTest(), "messages");
    // The name front.txt comes from the "MainMenu" symbol that autoexec sets, so this also shows
    // that autoexec runs before the menu is loaded.
    ASSERT_EQ(menuList().size(), 1u) << "\"MainMenu\" is loaded as a menu";
    EXPECT_EQ(menuList()[0]->menuFileName, "front.txt");
    EXPECT_EQ(menuList()[0]->Name, "FrontPanel");
    // The record comes from rdb_menuData.txt and is matched by the name FrontPanel, so the menu
    // records have to be in place before the menu file is read.
    EXPECT_NE(menuList()[0]->record, nullptr);
    EXPECT_EQ(menuList()[0]->X, 10);
    EXPECT_EQ(menuList()[0]->Y, 20);
    EXPECT_EQ(script_test::sym("_InParty_"), "0") << "no party before the backend names one";
    // The account set-up queues its screens' work and the greeting, the
    // collection screen hides its rows; the lobby named on the command line
    // is joined after them.
    const auto lines = script_test::pendingLines();
    // Must stop the test on failure, since the size is unsigned and size() - 3 would wrap round to
    // a huge index.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back().text, "steam joinlobby 4242");
    EXPECT_EQ(lines[lines.size() - 2].text, "sym initNSet 18 TR_Hidden 1");
    // rfind with position 0 can match only at the start, so this is a prefix test; the text after
    // "Recruit " is left open.
    EXPECT_EQ(lines[lines.size() - 3].text.rfind("gamemsg log Welcome to <Gd>Quorvel</>, <W>Recruit ", 0), 0u)
        << lines[lines.size() - 3].text;
    script_test::drainPending();

    // "Stale" goes into the list in memory, while the symbol holds the stored form with names
    // parted by dots. Setting the symbol last makes "Ann.Bo" the stored value whatever the call
    // before did to it. The second load must drop "Stale" and split the symbol into Ann and Bo.
    socialAddRecentlyMet("Stale", false);
    symSet("RecentlyMet", "Ann.Bo");
    setCollectionCategory(kCollectionBadges);
    app_.LoadData();
    EXPECT_EQ(gameDataRoot(), root) << "no second root record";
    EXPECT_EQ(root->children.size(), records) << "\"exec rdb_VarnData.txt\" did not run again";
    EXPECT_NE(root->QuickLookup(nameHash("Crate")), nullptr);
    EXPECT_EQ(script_test::sym("AutoexecRuns"), "2") << "autoexec runs on every load";

    // Everything but the records is loaded again.
    EXPECT_EQ(unitTypeCount(), 2) << "the second load replaced the unit types";
    ASSERT_NE(unitTypeByName("Crate"), nullptr);
    EXPECT_EQ(unitTypeByName("Crate")->hitPoints, 250.0f) << "the unit types load after the records";
    EXPECT_EQ(unlockCatalogueCount(), 1) << "the second load replaced the unlock records";
    EXPECT_EQ(projEffectCount(), 3) << "the projectile effects load after the records, once per load";
    EXPECT_EQ(projEffectAt(kProjEffectDefault).spin, 15.0f);
    EXPECT_EQ(progressionState().initialisedCount, 2) << "the account set-up runs on every load";
    EXPECT_EQ(localPlayerLevel(), 1) << "offline the experience is 0";
    EXPECT_EQ(collectionCategory(), kCollectionUnits) << "the collection screen starts again on the units";
    EXPECT_EQ(socialRecentlyMet(), (std::vector<std::string>{"Ann", "Bo"})) << "each load reads the stored lists again";
}

// The data load fills the patch-notes page, then the FAQ page, from the
// data tree; the game object hears of each.
TEST_F(GameDataLoad, ThePatchNotesAreReadBeforeTheFaq) {
    // Notes the order of the two callbacks, which the page contents alone could not show.
    class COrderApp : public CGameApp {
    public:
        void OnFaqDownloaded() override        { order.push_back("faq"); }
        void OnPatchNotesDownloaded() override { order.push_back("patchNotes"); }
        std::vector<std::string> order;
    };
    preparePacks({{kFaqFile, "Q\n\nA\n"}, {kPatchNotesFile, "Build 2\n"}}, {});
    COrderApp app;
    CGameAppBase* previous = getGameApp();
    // The application under test has to be the registered game object for the load to reach its
    // callbacks.
    setGameApp(&app);
    app.GetVersionString();
    app.LoadData();
    // Put back before the checks, because app is a local and the global pointer must not outlive
    // it.
    setGameApp(previous);
    EXPECT_EQ(app.order, (std::vector<std::string>{"patchNotes", "faq"}));
    // The blank line between Q and A is kept as an empty entry, while the final newline adds none.
    EXPECT_EQ(faqPage().lines, (std::vector<std::string>{"Q", "", "A"}));
    EXPECT_EQ(patchNotesPage().lines, std::vector<std::string>{"Build 2"});
}

// A path in several packs is read from the pack mounted first: the base
// pack, then "varn.tpk", then "varnPrivate.tpk".
TEST_F(GameDataLoad, ThePacksAreReadInMountOrder) {
    // Each pack's autoexec writes its own label to one symbol, so the symbol names the pack that
    // was read.
    const auto autoexec = [](const char* from) {
        return std::make_pair(std::string("data/gameScripts/console/autoexec.txt"),
                              std::string("sym set AutoexecFrom ") + from + "\n");
    };
    const auto effects = [](int spin) {
        return std::make_pair(std::string("data/gameScripts/ProjectileEffects.txt"),
                              "ProjEffect Default {\n\tspin " + std::to_string(spin) + "\n}\n");
    };
    const auto names = std::make_pair(std::string("data/gameScripts/rdb_VarnData.txt"),
                                      std::string("valueMap ProjEffect = None, Default\n"));
    // The autoexec is in all three packs and tests the base pack against the others. The effects
    // file is only in the game pack, with spin 2, and the private pack, with spin 3, so it tests
    // those two against each other.
    preparePacks({autoexec("base")}, {autoexec("game"), names, effects(2)}, {autoexec("private"), effects(3)});
    app_.GetVersionString();
    app_.LoadData();

    ASSERT_EQ(mountedPackCount(), 3);
    EXPECT_EQ(script_test::sym("AutoexecFrom"), "base");
    EXPECT_EQ(projEffectAt(kProjEffectDefault).spin, 2.0f) << "varn.tpk wins over varnPrivate.tpk";
}

// Without the game packs the load still runs its steps; what is missing is
// skipped.
TEST_F(GameDataLoad, MissingGamePacksAreSkipped) {
    preparePacks({{"data/gameScripts/config.txt", "Gfx_FOV = 40\n"}}, {});
    app_.GetVersionString();
    app_.LoadData();
    EXPECT_EQ(mountedPackCount(), 1);
    // The root record exists even when no record script was found; it just has no children.
    ASSERT_NE(gameDataRoot(), nullptr);
    EXPECT_TRUE(gameDataRoot()->children.empty());
    EXPECT_EQ(projEffectCount(), 0) << "no record scripts: no effect names";
    EXPECT_TRUE(menuList().empty()) << "no \"MainMenu\": no menu is loaded";
    EXPECT_FALSE(unitTypeTableLoaded()) << "no unit type file: an empty table";
}

// The packs the build makes: the game's own records and its autoexec.
TEST_F(GameDataLoad, TheShippedPacksLoadTheGameRecordsAndAutoexec) {
    // These tests read the packs from the build folder instead of the scratch folder, so they
    // depend on the pack target having been built.
    const fs::path binary = QUORVEL_BINARY_DIR;
    ASSERT_TRUE(fs::exists(binary / "varn.tpk")) << "build the pack_varn target first";
    settings_.SetBaseFolder(binary.string());
    settings_.Load();
    app_.GetVersionString();
    app_.LoadData();

    ASSERT_NE(gameDataRoot(), nullptr);
    EXPECT_NE(findWorldObjectRecord("SceneryTemplate"), nullptr);
    EXPECT_EQ(script_test::sym("SYS_GameDataLoaded"), "1");
    EXPECT_EQ(script_test::sym("MainMenu"), "mainMenu.txt");
    EXPECT_EQ(projEffectCount(), 20);
    EXPECT_FALSE(projEffectAt(kProjEffectQuorvelBomb).targetImpactSound.empty());
    EXPECT_NE(unlockByNameAndKind("Natasha", kUnlockPilot), nullptr);
    EXPECT_NE(unlockByNameAndKind("Autopilot", kUnlockAIPilot), nullptr);
    EXPECT_NE(unlockByNameAndKind("FighterA", kUnlockVarn), nullptr);
    // A script error in the shipped data shows up as a console report, and the last one is printed
    // on failure.
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();

    // Every unit type the computer players' army names is in the game's
    // own unit type table.
    CVarnAIInfo ai;
    ASSERT_TRUE(ai.Load("AI/aiSettingsCommon.txt"));
    // Without this check an empty army list would let the loop below pass with nothing tested.
    ASSERT_FALSE(ai.aiArmy.empty());
    for (const std::string& name : ai.aiArmy)
        EXPECT_GE(unitTypeIdByName(name.c_str()), 0) << name;
    // ... and every craft it may fly has its craft unlock.
    ASSERT_FALSE(ai.aiQuorvel.empty());
    for (const std::string& name : ai.aiQuorvel)
        EXPECT_NE(unlockByNameAndKind(name.c_str(), kUnlockVarn), nullptr) << name;
    const char* const required[] = {"Infantry", "Bike", "ArmoredCar", "Tank", "TurretDual", "MissileTank", "EnvObj"};
    for (const char* name : required)
        EXPECT_NE(unitTypeByName(name), nullptr) << name;
    for (int category : {kUnitCategoryMine, kUnitCategoryFlier, kUnitCategoryEnvironmental}) {
        // Made anew for each category, so types found for one cannot hide an empty result for the
        // next.
        std::vector<const CUnitTypeInfo*> types;
        collectUnitTypesOfCategory(category, types);
        EXPECT_FALSE(types.empty()) << "category " << category;
    }
}

TEST_F(GameDataLoad, TheShippedVariantAndCraftsShowTheirFigures) {
    const fs::path binary = QUORVEL_BINARY_DIR;
    ASSERT_TRUE(fs::exists(binary / "varn.tpk")) << "build the pack_varn target first";
    settings_.SetBaseFolder(binary.string());
    settings_.Load();
    app_.GetVersionString();
    app_.LoadData();

    std::u16string wide;
    ASSERT_TRUE(getLocalizedString(nameHash("UMod_BikeRaider"), wide));
    // Narrowing character by character is enough because the expected text is plain ASCII. The
    // names between slashes are still unexpanded in the stored string.
    EXPECT_EQ(std::string(wide.begin(), wide.end()),
              "<BG>-15%</> /UMod_HitPointsMod/\n<Y>+20%</> /UMod_ShotDamageMod/\n<Y>+20%</> /UMod_FireDelayMod/\n"
              "<Y>-20%</> /UMod_SalvageValueMod/\n<BG>+25%</> /UMod_ReloadTimeMod/");

    const CUnlockInfo* fighter = unlockByNameAndKind("FighterA", kUnlockVarn);
    const CUnlockInfo* osprey  = unlockByNameAndKind("OspreyA", kUnlockVarn);
    ASSERT_NE(fighter, nullptr);
    ASSERT_NE(osprey, nullptr);
    EXPECT_EQ(fighter->craftStats.hull, 200);
    EXPECT_FLOAT_EQ(fighter->craftStats.airSpeed, 20.0f);
    EXPECT_EQ(osprey->craftStats.hull, 260) << "its own file, named by exScript";
    EXPECT_FLOAT_EQ(osprey->craftStats.groundSpeed, 10.0f) << "what it does not set comes from FighterA";

    // Downloaded game data overrides craft fields: applying it recomputes.
    const std::string data = "Quorvel,HullMaxStrength\nFighterOsprey,300\n";
    ASSERT_TRUE(gameDataParseText(data.data(), data.size()));
    app_.OnGameDataUpdated();
    // Looked up again by name, so the check does not rely on the earlier pointers still being
    // valid after the update.
    EXPECT_EQ(unlockByNameAndKind("OspreyA", kUnlockVarn)->craftStats.hull, 300);
    EXPECT_EQ(unlockByNameAndKind("FighterA", kUnlockVarn)->craftStats.hull, 200);
    // The parsed table is shared by the whole process, and its 300 must not reach crafts loaded
    // later.
    gameDataClear();
}

}  // namespace
