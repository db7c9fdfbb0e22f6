// Prefabs: the "p" lines of a level's "prefabs" block with their options and
// conditions, placement with fresh ids and links kept inside each copy, the
// prefab line list and instance numbers, refused names and missing files,
// the level reader and clear, and the loadPrefab form.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevel.h"
#include "TavoEngine/world/tavoPrefab.h"
#include "tests/support/testPacks.h"
#include "worldTestObjects.h"
#include "tests/support/testGameApp.h"

namespace {

// An object made by the test application for a "WO" block.
class CPrefabObj : public CPhysObj {
public:
    // The record name the application was asked for. The tests read it to tell a Beacon from a
    // Tower, since the C++ type is the same for both.
    std::string record;
    CPrefabObj() : CPhysObj(false) {}
};

// Answers the questions behind the "/if" conditions with fixed values, so the expected counts in
// the condition table hold only while these answers stay as they are. It also builds the placed
// objects and logs the map clears.
class CPrefabTestApp : public CTestGameApp {
public:
    // Two sits right on the edges the table probes: "players> 2" fails while "players>= 2" passes.
    int               players = 2;
    // One entry per ClearMap call, holding its resetName argument, so both the number of clears
    // and the flag can be checked.
    std::vector<bool> clears;
    int      PlayerCount() const override { return players; }
    bool     IsInGame() const override { return true; }
    bool     IsInMatch() const override { return true; }
    bool     MatchesGameMode(int mode) const override { return mode == 0; }   // as the game answers

    // Records the call and clears nothing, so objects already in the world stay there.
    void ClearMap(bool resetName) override { clears.push_back(resetName); }
    // Keeps just the record name and the transform. No id, parent, link or label is set here, so
    // what the tests find in those fields comes from the placing code. The new object is not kept
    // by the application; the fixture destroys it through the world's object list.
    CPhysObj* CreateWorldObject(const char* recordName, const Matrix4& transform, const Vec3&,
                                const std::vector<std::string>&, int, const std::vector<std::string>&,
                                const std::vector<float>&, const std::vector<float>&) override {
        auto* object = new CPrefabObj();
        object->record = recordName;
        object->SetWorldMatrix(transform);
        return object;
    }
};

// One object, turned a quarter about Z by its rows, with an optional line.
constexpr const char* kTower =
    "objects {\n"
    "    WO Tower {\n"
    "        pos 1 0 0\n"
    "        rot_x 0 1 0\n"
    "        rot_y -1 0 0\n"
    "        id 5\n"
    "        #top\n"
    "    }\n"
    "}\n";

// Collects the live test objects in the order of the world's list. The tests index into the
// result, so they depend on that order being the order of placement. Objects already marked dead
// but still listed are left out. The pointers are not owned and are stale after DestroyPlaced.
std::vector<CPrefabObj*> placedObjects() {
    std::vector<CPrefabObj*> out;
    const CObjectList& list = objectList(kListAllObjects);
    for (int i = 0; i < list.Count(); ++i)
        if (auto* o = dynamic_cast<CPrefabObj*>(list.At(i)); o != nullptr && !o->IsDead()) out.push_back(o);
    return out;
}

// The translation sits in elements 12 to 14, after three rows of four elements for the axes.
Vec3 position(const CPhysObj* o) {
    return {o->worldMatrix.m[12], o->worldMatrix.m[13], o->worldMatrix.m[14]};
}

// Mounted packs, the symbol table, the prefab log and the console reports are shared by the whole
// process, so each test starts by resetting them. Without that, instance numbers and report counts
// would depend on which tests ran before.
class PrefabTest : public world_test::WorldTest {
protected:
    std::unique_ptr<CPrefabTestApp> app;

    void SetUp() override {
        WorldTest::SetUp();
        unmountAllPacks();
        setFileEnableTavoFS(true);
        symTableReset();
        prefabResetForTest();
        clearConsoleReports();
        app = std::make_unique<CPrefabTestApp>();
    }
    void TearDown() override {
        // The objects go first, while the application that made them still exists; the base
        // fixture is torn down last.
        DestroyPlaced();
        app.reset();
        prefabResetForTest();
        unmountAllPacks();
        symTableReset();
        WorldTest::TearDown();
    }

    static void DestroyPlaced() {
        // placedObjects returns its own vector, so destroying objects in this loop cannot upset
        // the iteration, whatever happens to the world's list.
        for (CPrefabObj* o : placedObjects()) destroyPlacedObject(o);
        world_test::resetWorld();
    }

    // Reads one "prefabs" block from text.
    static void ReadBlock(const std::string& members) {
        // The closing brace is appended directly, so members must end in a newline or the brace
        // would join the last "p" line.
        const std::string text = "prefabs {\n" + members + "}\n";
        CScriptFile file;
        file.OpenBuffer(text.data(), static_cast<int>(text.size()));
        // The block reader is called with the "prefabs {" line already current. A failed ASSERT
        // leaves only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(file.NextLine());
        ASSERT_TRUE(readPrefabsBlock(file));
    }
};

// ---------------------------------------------------------------------------
// "p" lines

TEST_F(PrefabTest, PrefabLineFormsAndConditions) {
    // Mounted once for the whole table; the resets between cases leave the pack in place.
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{"data/prefabs/tower.pfb", kTower}}));
    struct Case {
        const char* name;
        const char* line;
        const char* symbol;      // set to "1" first, or null
        // Read together with recorded: 0 placed and 1 recorded means a condition failed, while 0
        // and 0 means the line was ignored or refused, or its file did not open.
        int         placed;      // objects
        int         recorded;    // prefab lines
        const char* report;      // part of the last report, "" for none
    };
    // Conditions must all hold: with two players "players> 1" passes, "players< 2" fails, and
    // nothing is placed. A failure also stops the reading, so the unknown "weather" after
    // "players> 5" gives no report. Options count only after all eight leading tokens: "p
    // tower.pfb 1 2 3 /if storyMode" has seven, so its condition is not looked at and the tower is
    // placed.
    const Case cases[] = {
        {"five tokens", "p tower.pfb 1 2 3", nullptr, 1, 1, ""},
        {"four tokens: ignored", "p tower.pfb 1 2", nullptr, 0, 0, ""},
        {"with a rotation", "p tower.pfb 1 2 3 0 0 90 /euler", nullptr, 1, 1, ""},
        {"players> 2 with two players", "p tower.pfb 1 2 3 0 0 0 /if players> 2", nullptr, 0, 1, ""},
        {"players>= 2", "p tower.pfb 1 2 3 0 0 0 /if players>= 2", nullptr, 1, 1, ""},
        {"players< 3", "p tower.pfb 1 2 3 0 0 0 /if players< 3", nullptr, 1, 1, ""},
        {"players<= 1", "p tower.pfb 1 2 3 0 0 0 /if players<= 1", nullptr, 0, 1, ""},
        {"players= 2", "p tower.pfb 1 2 3 0 0 0 /if players= 2", nullptr, 1, 1, ""},
        {"storyMode never", "p tower.pfb 1 2 3 0 0 0 /if storyMode", nullptr, 0, 1, ""},
        {"notStoryMode always", "p tower.pfb 1 2 3 0 0 0 /if notStoryMode /euler", nullptr, 1, 1, ""},
        {"sym missing", "p tower.pfb 1 2 3 0 0 0 /if sym PrefabFlag", nullptr, 0, 1, ""},
        {"sym set", "p tower.pfb 1 2 3 0 0 0 /if sym PrefabFlag", "PrefabFlag", 1, 1, ""},
        {"!sym missing", "p tower.pfb 1 2 3 0 0 0 /if !sym PrefabFlag", nullptr, 0, 1, ""},
        {"!sym set", "p tower.pfb 1 2 3 0 0 0 /if !sym PrefabFlag", "PrefabFlag", 0, 1, ""},
        {"gameMode 0", "p tower.pfb 1 2 3 0 0 0 /if gameMode 0", nullptr, 1, 1, ""},
        {"gameMode 3", "p tower.pfb 1 2 3 0 0 0 /if gameMode 3", nullptr, 0, 1, ""},
        {"netgame false offline", "p tower.pfb 1 2 3 0 0 0 /if netgame f", nullptr, 1, 1, ""},
        {"netgame true offline", "p tower.pfb 1 2 3 0 0 0 /if netgame t", nullptr, 0, 1, ""},
        {"an unknown condition passes", "p tower.pfb 1 2 3 0 0 0 /if weather rainy", nullptr, 1, 1,
         "unknown prefab condition"},
        {"a condition without its argument passes", "p tower.pfb 1 2 3 0 0 0 /if players>", nullptr, 1, 1,
         "without its argument"},
        {"a lone /if passes", "p tower.pfb 1 2 3 0 0 0 /if", nullptr, 1, 1, "without a word"},
        {"a failed condition reads no further", "p tower.pfb 1 2 3 0 0 0 /if players> 5 /if weather x", nullptr, 0,
         1, ""},
        {"two conditions", "p tower.pfb 1 2 3 0 0 0 /if players> 1 /if players< 2", nullptr, 0, 1, ""},
        {"options need all 8 tokens first", "p tower.pfb 1 2 3 /if storyMode", nullptr, 1, 1, ""},
        {"other tokens are skipped", "p tower.pfb 1 2 3 0 0 0 junk /if players> 5", nullptr, 0, 1, ""},
        {"missing file", "p missing.pfb 1 2 3", nullptr, 0, 0,
         "** failed to open prefab file data/prefabs/missing.pfb ** "},
        {"outside the prefab folder", "p ../levels/x.lvl 1 2 3", nullptr, 0, 0, "failed to open prefab file"},
        {"absolute", "p /data/prefabs/tower.pfb 1 2 3", nullptr, 0, 0, "failed to open prefab file"},
        {"control character", "p tower\x01.pfb 1 2 3", nullptr, 0, 0, "failed to open prefab file"},
        {"not a p line", "q tower.pfb 1 2 3", nullptr, 0, 0, "expecting prefab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Recorded lines and symbols would otherwise pile up: a PrefabFlag set for one case would
        // still be set in the next.
        prefabResetForTest();
        symTableReset();
        if (c.symbol != nullptr) symSet(c.symbol, "1");
        // Cleared after the setup steps, so that the reports counted below come from reading the
        // block.
        clearConsoleReports();
        ASSERT_NO_FATAL_FAILURE(ReadBlock(std::string("    ") + c.line + "\n"));
        EXPECT_EQ(static_cast<int>(placedObjects().size()), c.placed);
        EXPECT_EQ(static_cast<int>(prefabLines().size()), c.recorded);
        // An empty text is found in every string, so the cases that expect silence need their own
        // check on the report count.
        if (c.report[0] == '\0')
            EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        else
            EXPECT_NE(lastConsoleReport().find(c.report), std::string::npos) << lastConsoleReport();
        // The next case counts live objects from zero. If an ASSERT leaves the loop early,
        // TearDown does this instead.
        DestroyPlaced();
    }
}

// The placement moves the file's objects by its position; its rotation is
// handed on but turns no object.
TEST_F(PrefabTest, PlacementOffsetsAndNeverTurns) {
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{"data/prefabs/tower.pfb", kTower}}));
    // The file puts the tower at (1, 0, 0). Had the 90 degrees about Z been applied, that offset
    // would become (0, 1, 0) and the tower would stand at (10, 21, 30); the plain sum is (11, 20,
    // 30).
    ASSERT_NO_FATAL_FAILURE(ReadBlock("p tower.pfb 10 20 30 0 0 90 /euler /s #top \"label TopTower\"\n"));
    const std::vector<CPrefabObj*> placed = placedObjects();
    ASSERT_EQ(placed.size(), 1u);
    const Vec3 p = position(placed[0]);
    EXPECT_FLOAT_EQ(p.x, 11.0f);
    EXPECT_FLOAT_EQ(p.y, 20.0f);
    EXPECT_FLOAT_EQ(p.z, 30.0f);
    // The first two rows are the file's rot_x and rot_y. The third, 0 0 1, is not in the text and
    // equals their cross product.
    const float rows[] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0};   // as the file gives them
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(placed[0]->worldMatrix.m[i], rows[i]) << i;
    // The /s option replaces the file's "#top" line with the quoted text, which gives the object
    // its label. Without /s the "#top" line stays and causes no report, as the condition table
    // shows.
    EXPECT_EQ(findWorldObject("TopTower"), placed[0]) << "the /s line was substituted";
    EXPECT_EQ(placed[0]->record, "Tower");

    ASSERT_EQ(prefabLog().requests.size(), 1u);
    const CPrefabRequest& r = prefabLog().requests[0];
    EXPECT_TRUE(r.found);
    EXPECT_TRUE(r.euler);
    EXPECT_FLOAT_EQ(r.rotation.z, 90.0f);
    // Numbering starts at 1 after prefabResetForTest.
    EXPECT_EQ(r.instance, 1);
    EXPECT_EQ(r.objects, 1);
    ASSERT_EQ(prefabLines().size(), 1u);
    // The recorded line is the source text with its quotes kept and a tab in front, although the
    // block text here had no indent.
    EXPECT_EQ(prefabLines()[0], "\tp tower.pfb 10 20 30 0 0 90 /euler /s #top \"label TopTower\"");
}

// The game's own prefab, placed twice: every copy has fresh ids, its own
// instance number, and links that stay inside the copy.
TEST_F(PrefabTest, TwoPlacementsOfOnePrefab) {
    // Taken from the source tree, so a change to the objects or links of this prefab changes the
    // counts and positions expected below.
    const std::string text = test_packs::sourceText("data/prefabs/CrateStack.pfb");
    ASSERT_FALSE(text.empty());
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{"data/prefabs/CrateStack.pfb", text}}));
    ASSERT_NO_FATAL_FAILURE(ReadBlock("p CrateStack.pfb 0 0 0\n"
                                      "p CrateStack.pfb 10 0 0 0 0 45 /s #top \"label TopB\"\n"));
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    const std::vector<CPrefabObj*> placed = placedObjects();
    // Two copies of three objects each.
    ASSERT_EQ(placed.size(), 6u);

    std::vector<uint16_t> ids;
    for (const CPrefabObj* o : placed) {
        EXPECT_NE(o->objectId, kObjectIdNone);
        // Compares each id with those of all earlier objects, across both copies, so an id reused
        // by the second copy is caught.
        for (uint16_t id : ids) EXPECT_NE(o->objectId, id);
        ids.push_back(o->objectId);
    }
    for (int copy = 0; copy < 2; ++copy) {
        SCOPED_TRACE(copy);
        // Each copy fills three neighbouring slots in file order: beacon, lower, top. The top of
        // the second copy is therefore placed[5].
        CPrefabObj* beacon = placed[3 * copy];
        CPrefabObj* lower  = placed[3 * copy + 1];
        CPrefabObj* top    = placed[3 * copy + 2];
        EXPECT_EQ(beacon->record, "Beacon");
        EXPECT_FLOAT_EQ(position(beacon).x, 10.0f * copy);
        // Pointers are compared, so a child or link that led into the other copy would fail even
        // though its record name is the same.
        EXPECT_EQ(beacon->children, (std::vector<CBaseObject*>{lower, top}));
        EXPECT_EQ(lower->parent, beacon);
        ASSERT_EQ(lower->signalLinks.size(), 1u);
        EXPECT_EQ(lower->signalLinks[0].target, beacon);
        // A resolved link holds the object pointer, and its id field is 0.
        EXPECT_EQ(lower->signalLinks[0].targetId, 0);
        // The second copy asks for 45 degrees; if that were applied, this element would be about
        // 0.707 in size instead of 0.
        EXPECT_FLOAT_EQ(beacon->worldMatrix.m[1], 0.0f) << "not turned";
    }
    EXPECT_EQ(findWorldObject("TopB"), placed[5]);
    ASSERT_EQ(prefabLog().requests.size(), 2u);
    EXPECT_EQ(prefabLog().requests[0].instance, 1);
    EXPECT_EQ(prefabLog().requests[1].instance, 2);
}

// A missing file places nothing and is not recorded, so the next placement
// takes the instance number it would have had.
TEST_F(PrefabTest, MissingFileIsNotRecorded) {
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{"data/prefabs/tower.pfb", kTower}}));
    ASSERT_NO_FATAL_FAILURE(ReadBlock("p missing.pfb 0 0 0\n"
                                      "p tower.pfb 0 0 0 0 0 0 /if storyMode\n"
                                      "p tower.pfb 0 0 0\n"));
    EXPECT_EQ(prefabLines(), (std::vector<std::string>{"\tp tower.pfb 0 0 0 0 0 0 /if storyMode",
                                                       "\tp tower.pfb 0 0 0"}));
    ASSERT_EQ(prefabLog().requests.size(), 2u);
    EXPECT_FALSE(prefabLog().requests[0].found);
    EXPECT_EQ(prefabLog().requests[1].instance, 2);
}

TEST_F(PrefabTest, FilePaths) {
    struct Case {
        const char* name;
        const char* path;        // "" for refused
    };
    // With the 13 characters of "data/prefabs/" in front this makes 313, more than kPrefabPathMax.
    // An overlong path is cut to the limit and still accepted, not refused.
    const std::string longName(300, 'a');
    const Case cases[] = {
        {"tower.pfb", "data/prefabs/tower.pfb"},
        {"sub/tower.pfb", "data/prefabs/sub/tower.pfb"},
        {"", ""},
        {"../levels/x.lvl", ""},
        {"sub/../../x", ""},
        {"/abs.pfb", ""},
        {"\\abs.pfb", ""},
        {"tab\there", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts non-empty so that a refused name is seen to clear the output.
        std::string path = "x";
        EXPECT_EQ(prefabFilePath(c.name, path), c.path[0] != '\0');
        EXPECT_EQ(path, c.path);
    }
    std::string path;
    EXPECT_FALSE(prefabFilePath(nullptr, path));
    ASSERT_TRUE(prefabFilePath(longName.c_str(), path));
    EXPECT_EQ(path.size(), static_cast<size_t>(kPrefabPathMax));
}

// ---------------------------------------------------------------------------
// The level reader, the level clear and the loadPrefab form

TEST_F(PrefabTest, LevelReaderAndClear) {
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{"data/prefabs/tower.pfb", kTower}}));
    const std::string level = "prefabs {\n    p tower.pfb 1 2 3\n    p tower.pfb 4 5 6\n}\n";
    CScriptFile file;
    file.OpenBuffer(level.data(), static_cast<int>(level.size()));
    std::vector<CPhysObj*> signals, children;
    // Unlike ReadBlock, the file is handed over before its first line is read; the level reader
    // finds the "prefabs" heading itself.
    readLevelFile(file, signals, children);
    EXPECT_EQ(placedObjects().size(), 2u);
    EXPECT_EQ(prefabLines().size(), 2u);
    clearLevelLists();
    EXPECT_TRUE(prefabLines().empty());
}

// Shared storage, because probeLight has no parameter through which to pass a list. It outlives a
// test, so the test clears it before use.
std::vector<std::string>& lightLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Returns false without reading on when the line is not its own. Otherwise it reads up to the
// closing brace, or the end of the file, so that the lines inside the block are not left for the
// caller.
bool probeLight(CScriptFile& file) {
    if (!file.args.ArgIs(0, "DIR_LIGHT")) return false;
    lightLines().push_back(file.args.GetLine());
    while (file.NextLine())
        if (file.args.EndsWithCloseBrace()) break;
    return true;
}

TEST_F(PrefabTest, LoadPrefabForm) {
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(
        {{"data/prefabs/lit.pfb", std::string("DIR_LIGHT {\ndir 0 0 -1\n}\nSOMETHING else\n") + kTower}}));
    // The section table outlives this test, so the old reader is saved here and put back right
    // after the command, before any ASSERT below can leave the test.
    const LevelSectionReader saved = levelSectionReader(kLevelSectionDirLight);
    registerLevelSection(kLevelSectionDirLight, probeLight);
    lightLines().clear();

    EXPECT_TRUE(consoleExecute("loadPrefab lit.pfb"));
    registerLevelSection(kLevelSectionDirLight, saved);

    EXPECT_EQ(app->clears, (std::vector<bool>{false})) << "the map is cleared first, keeping its name";
    const std::vector<CPrefabObj*> placed = placedObjects();
    ASSERT_EQ(placed.size(), 1u);
    // No position is given, so the tower stays at the x of 1 that its file states.
    EXPECT_FLOAT_EQ(position(placed[0]).x, 1.0f);
    EXPECT_NE(placed[0]->objectId, kObjectIdNone);
    EXPECT_TRUE(prefabLines().empty());
    ASSERT_EQ(prefabLog().requests.size(), 1u);
    // A prefab loaded by this form is not a line of the level: nothing is recorded, and its
    // instance is 0 where "p" lines count from 1.
    EXPECT_EQ(prefabLog().requests[0].instance, 0);
    EXPECT_FALSE(prefabLog().requests[0].hasPosition);
    EXPECT_EQ(lightLines(), (std::vector<std::string>{"DIR_LIGHT {"}));
    // The "SOMETHING else" line in the file is passed over without a report.
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

}  // namespace
