// Level files: the dispatcher, imports and the level clear; level records,
// cameras and placed world objects; the map commands; and the shipped map.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoLevel.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoMapCommands.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/world/tavoWorldObject.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/decalFixtures.h"
#include "tests/support/modelFixtures.h"
#include "worldTestObjects.h"
#include "tests/support/testGameApp.h"
#include "tests/support/particleFixtures.h"

namespace {

// Every file below a folder, as (member path relative to it, text).
script_test::Members filesBelow(const std::filesystem::path& root, const std::string& prefix = "") {
    namespace fs = std::filesystem;
    // A root folder that does not exist makes the iterator below throw, which fails the test at
    // once instead of mounting nothing.
    script_test::Members members;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        // Binary mode hands over the bytes as they stand on disk, so line ends are not translated
        // on platforms that would do so in text mode.
        std::ifstream in(entry.path(), std::ios::binary);
        // Member paths use forward slashes on each platform, as in "data/levels/deep0.lvl". The
        // prefix puts back what the walk leaves out: ShippedMapLoads walks the data folder itself,
        // so "levels/x.lvl" needs "data/" in front.
        members.push_back({prefix + fs::relative(entry.path(), root).generic_string(),
                           std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    return members;
}

// The application of these tests: the engine's default object creation,
// and a record of the map requests and notifications it was given.
class CLevelTestApp : public CTestGameApp {
public:
    std::vector<std::string> loads;          // map names of LoadMapWithOptions
    std::vector<std::string> loadLines;      // the argument lines given with them
    std::vector<bool>        clears;         // ClearMap's flag
    // Counts calls of the hook, not files read: the fixture level with its import must bring this
    // to 1.
    int                      startsDone = 0;
    // Counts requests, not objects. It goes up before the base class is asked, so a record that
    // does not exist is counted too.
    int                      creations  = 0;
    // Only writes down the request and loads nothing, so the tests of the loadmap command need no
    // map files. Both vectors grow together, one entry per call.
    void LoadMapWithOptions(const char* mapName, const CConsoleArgs& args) override {
        loads.push_back(mapName);
        loadLines.push_back(args.GetLine());
    }
    // Clears nothing; it keeps the flag, so a test can tell "clearmap" (true) from "clearmap
    // noname" (false).
    void ClearMap(bool resetName) override { clears.push_back(resetName); }
    void LevelReaderHook() override { ++startsDone; }
    // The arguments go on unchanged to the engine's own creation, so tests that mount the fixture
    // get real objects in the world lists.
    CPhysObj* CreateWorldObject(const char* recordName, const Matrix4& transform, const Vec3& scale,
                                const std::vector<std::string>& configLines, int team,
                                const std::vector<std::string>& animNames, const std::vector<float>& animRates,
                                const std::vector<float>& animStarts) override {
        ++creations;
        return CGameAppBase::CreateWorldObject(recordName, transform, scale, configLines, team, animNames,
                                               animRates, animStarts);
    }
};

// Lines a probe reader registered at a late order was offered.
std::vector<std::string>& probeLines() {
    // A function-local static is reachable from the plain function probeReader, which has no
    // object to hold state. It outlives a test, so SetUp and the case loop of DispatchRules both
    // clear it.
    static std::vector<std::string> lines;
    return lines;
}

// Returning false leaves the line unclaimed, so the dispatcher offers it to the readers after this
// one. That is how "CAMERAS {" can be seen here and still open a camera block.
bool probeReader(CScriptFile& file) {
    probeLines().push_back(file.args.GetLine());
    return false;
}

// Destroys every placed object, so no test finds another's objects by name.
void destroyAllObjects() {
    // Placed objects may stand in either list, so both are walked. Objects already marked dead are
    // passed over, which keeps one that was destroyed earlier from being destroyed again.
    for (EObjectList which : {kListAllObjects, kListAllObjects2}) {
        CObjectList& list = objectList(which);
        for (int i = 0; i < list.Count(); ++i)
            if (!list.At(i)->IsDead()) destroyPlacedObject(list.At(i));
    }
    // Comes after the destruction, when no live object is left in the two lists to depend on the
    // world state being reset.
    world_test::resetWorld();
}

// Gives the tests a clean world, an application and the two lists the level reader fills. Level
// records, symbols, mounted packs and console reports are global, so they are reset in SetUp and
// most of them again in TearDown, to keep one test's state out of the next.
class LevelTest : public world_test::WorldTest {
protected:
    // Owns the record database. setWorldObjectRecords gets only the raw pointer, so that pointer
    // has to be withdrawn before this is reset.
    std::unique_ptr<CRecord>       records;
    std::unique_ptr<CLevelTestApp> app;
    // Objects that carry signal links, in reading order. The reader only collects them; their
    // target ids become object pointers in resolveLevelObjectLinks.
    LevelObjectList                signals;
    // Objects that name children by id, collected and resolved in the same way as signals. Parents
    // are listed here, not the children.
    LevelObjectList                children;

    void SetUp() override {
        WorldTest::SetUp();
        // Leftover objects go first, before the packs, symbols and level lists they may have been
        // made from are reset.
        destroyAllObjects();
        unmountAllPacks();
        setFileEnableTavoFS(true);
        script_test::drainPending();
        symTableReset();
        clearConsoleReports();
        mapMenuStateReset();
        mapCommandsResetForTest();
        levelRecordsResetForTest();
        clearLevelLists();
        probeLines().clear();
        // Created last, when the global state is already reset, so its counters start at zero and
        // record only what the test itself causes.
        app = std::make_unique<CLevelTestApp>();
    }

    void TearDown() override {
        // Objects are destroyed while the application and the records still exist, because both
        // took part in making them.
        destroyAllObjects();
        // Withdraws the pointer before records.reset() below frees the database; otherwise the
        // engine would be left with a dangling one.
        setWorldObjectRecords(nullptr);
        app.reset();
        script_test::drainPending();
        records.reset();
        recordScriptReset();
        levelRecordsResetForTest();
        clearLevelLists();
        mapMenuStateReset();
        unmountAllPacks();
        symTableReset();
        WorldTest::TearDown();
    }

    // Mounts the fixture folder of the level tests and loads its records.
    void MountFixture() {
        // A fatal assertion inside a helper only returns from that helper. The wrapper turns it
        // into a failure here too, so records are not loaded from a folder that was not mounted;
        // the tests wrap MountFixture for the same reason.
        ASSERT_NO_FATAL_FAILURE(
            script_test::mountScripts(filesBelow(std::filesystem::path(QUORVEL_FIXTURE_DIR) / "world" / "levels")));
        LoadRecords("exec rdb_levelTest.txt");
    }

    // The order matters: the base folder is set before the script runs, the name lookup is built
    // from records that are already loaded, and only the finished database is handed to the
    // engine.
    void LoadRecords(const char* line) {
        recordSetBaseFolder("data/gameScripts");
        records = std::make_unique<CRecord>();
        ASSERT_TRUE(records->ExecLine(line));
        records->BuildQuickRecordLookup("WorldObject", "Name");
        setWorldObjectRecords(records.get());
    }

    // Reads level text from memory through the dispatcher.
    void ReadText(const std::string& text) {
        // The file reads from the caller's string, which lives until this returns. Links are not
        // resolved here, unlike in Load, so tests using this see target and child ids as they were
        // written.
        CScriptFile file;
        file.OpenBuffer(text.data(), static_cast<int>(text.size()));
        readLevelFile(file, signals, children);
    }

    // Links are resolved in a second pass after the whole file and its imports, because an id may
    // refer to an object that stands later. The pass runs even if the file did not open; the
    // result tells only about the opening.
    bool Load(const char* name) {
        const bool opened = readLevelByName(name, signals, children);
        resolveLevelObjectLinks(signals, children);
        return opened;
    }
};

// Teams in reading order. Test files give their LEVELSTART lines different teams, so this list
// shows which lines were read and in what sequence.
std::vector<int> startTeams() {
    std::vector<int> teams;
    for (const CLevelStart& s : levelStarts()) teams.push_back(s.team);
    return teams;
}

std::vector<std::string> locationNames() {
    std::vector<std::string> names;
    for (const CGameLocation& g : gameLocations()) names.push_back(g.name);
    return names;
}

std::vector<std::string> cameraNames() {
    std::vector<std::string> names;
    for (const CLevelCamera& c : levelCameras()) names.push_back(c.name);
    return names;
}

// The translation stands in elements 12 to 14, after the three rotation rows that begin at
// elements 0, 4 and 8.
Vec3 positionOf(const CPhysObj* object) {
    return {object->worldMatrix.m[12], object->worldMatrix.m[13], object->worldMatrix.m[14]};
}

// The value is copied once, so a call passed in runs a single time although three components are
// compared. The tolerance is absolute, so use it only where 1e-6 is small against the expected
// numbers. Braces with commas must sit inside parentheses, such as those of a call, or the
// preprocessor splits them into separate arguments.
#define EXPECT_VEC3(v, ex, ey, ez)      \
    do {                                \
        const Vec3 v_ = (v);            \
        EXPECT_NEAR(v_.x, ex, 1e-6f);   \
        EXPECT_NEAR(v_.y, ey, 1e-6f);   \
        EXPECT_NEAR(v_.z, ez, 1e-6f);   \
    } while (0)

// ---------------------------------------------------------------------------
// The fixture level and its import

TEST_F(LevelTest, FixtureAndImportLoadInPlace) {
    ASSERT_NO_FATAL_FAILURE(MountFixture());
    ASSERT_TRUE(Load("fixture.lvl"));

    // The import's records stand between the main file's two halves.
    EXPECT_EQ(startTeams(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(locationNames(), (std::vector<std::string>{"MainBefore", "Imported", "MainAfter"}));
    EXPECT_EQ(cameraNames(), (std::vector<std::string>{"MainBefore", "Imported", "MainAfter"}));
    ASSERT_EQ(rallyPoints().size(), 1u);
    // The lock flag and radius are checked on the one rally point read from both files together.
    EXPECT_EQ(rallyPoints()[0].importLock, 1);
    EXPECT_FLOAT_EQ(rallyPoints()[0].radius, 7.0f);
    EXPECT_EQ(levelImportNames(), (std::vector<std::string>{"fixtureImport.lvl"}));
    // The chain holds the files being read at the moment, not those read so far, so it is empty
    // again once loading returns. levelImportNames is the lasting list.
    EXPECT_TRUE(levelImportChain().empty());
    EXPECT_EQ(app->startsDone, 1);

    EXPECT_FLOAT_EQ(levelViewSettings().fogColor.x, 1.0f);
    // Fog colours are written as 0 to 255 and stored as fractions: a component of 51 becomes 51 /
    // 255 = 0.2.
    EXPECT_FLOAT_EQ(levelViewSettings().fogColor.z, 51.0f / 255.0f);
    EXPECT_VEC3(physLevelGravity(), 0.0f, 0.0f, -9.5f);

    // Objects: placed, named, with their ids; the record that does not exist
    // makes no object.
    EXPECT_EQ(app->creations, 6);
    CPhysObj* hub = findWorldObject("Hub");
    CPhysObj* spoke = findWorldObject("Spoke");
    CPhysObj* late = findWorldObject("Late");
    ASSERT_NE(hub, nullptr);
    ASSERT_NE(spoke, nullptr);
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(hub->IsModelObject());
    EXPECT_VEC3(positionOf(hub), 1.0f, 2.0f, 3.0f);
    EXPECT_VEC3(positionOf(spoke), 4.0f, 5.0f, 6.0f);
    EXPECT_EQ(objectById(5), hub);
    EXPECT_EQ(objectById(20), spoke);
    EXPECT_EQ(objectById(30), late);
    EXPECT_EQ(objectById(40), nullptr);

    // Links resolved after the whole file: the main file's child is in the
    // import, the import's signal target stands later in the main file.
    ASSERT_EQ(hub->children.size(), 1u);
    EXPECT_EQ(hub->children[0], spoke);
    EXPECT_EQ(spoke->parent, hub);
    ASSERT_EQ(spoke->signalLinks.size(), 1u);
    EXPECT_EQ(spoke->signalLinks[0].target, late);
    EXPECT_EQ(spoke->signalLinks[0].line, "sym set Touched 1");
    // The lists hold the owners of links, not their targets: Spoke sends the signal and Hub has
    // the child, so Late appears in neither.
    EXPECT_EQ(signals, (LevelObjectList{spoke}));
    EXPECT_EQ(children, (LevelObjectList{hub}));
}

TEST_F(LevelTest, IdsAreCutTo16BitsAndIdsAbove4095GiveNone) {
    ASSERT_NO_FATAL_FAILURE(MountFixture());
    ASSERT_TRUE(Load("fixture.lvl"));
    CPhysObj* wide = findWorldObject("Wide");        // id 70000 -> 4464, above 4095
    CPhysObj* wrapped = findWorldObject("Wrapped");  // id 65539 -> 3
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(wrapped, nullptr);
    // The id is cut first and checked afterwards: 70000 - 65536 = 4464, which is above 4095. The
    // object is still made and can be found by name, but no id leads to it.
    EXPECT_EQ(wide->objectId, kObjectIdNone);
    EXPECT_EQ(objectById(4464), nullptr);
    // The same cut gives 65539 - 65536 = 3, which is in range, so this object takes id 3 although
    // the file never wrote it.
    EXPECT_EQ(wrapped->objectId, 3);
    EXPECT_EQ(objectById(3), wrapped);

    // A placement records the file's id as it was stored: 4464.
    std::map<uint16_t, uint16_t> idMap;
    CLevelPlacement placement;
    placement.idMap = &idMap;
    const std::string text = "objects {\nWO Prop {\nid 70000\n}\n}\n";
    CScriptFile file;
    file.OpenBuffer(text.data(), static_cast<int>(text.size()));
    // readObjectsBlock expects the file to stand on the "objects {" line already. The dispatcher
    // normally sees to that; a direct call has to read the line first.
    ASSERT_TRUE(file.NextLine());
    ASSERT_TRUE(readObjectsBlock(file, signals, children, &placement));
    ASSERT_EQ(idMap.size(), 1u);
    EXPECT_EQ(idMap.begin()->first, 4464);
    // The second value is the id given to the new object. A placement hands out an id of its own,
    // so an id that gives none in a plain load still yields a valid one here.
    EXPECT_NE(idMap.begin()->second, kObjectIdNone);
}

// ---------------------------------------------------------------------------
// Imports

TEST_F(LevelTest, ImportChainRules) {
    struct Case {
        const char*      name;
        const char*      file;
        std::vector<int> teams;        // level starts read
        int              failures;     // imports reported as failed
    } cases[] = {
        {"a file importing itself is read once", "self.lvl", {0}, 1},
        {"a cycle through another file stops at the file on the chain", "cycleA.lvl", {0, 1}, 1},
        {"one file imported twice in a row is read twice", "twice.lvl", {5, 5}, 0},
    };
    ASSERT_NO_FATAL_FAILURE(MountFixture());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Level lists and reports pile up across loads, so both are emptied for each case;
        // otherwise the teams and the failure count would include the earlier files.
        clearLevelLists();
        clearConsoleReports();
        ASSERT_TRUE(Load(c.file));
        // Only files still open on the chain are refused. In cycleA.lvl the start of team 0 is
        // read, the second file adds team 1, and its import of the first file fails once. In
        // twice.lvl the first import has ended before the second begins, so both succeed and give
        // 5, 5.
        EXPECT_EQ(startTeams(), c.teams);
        EXPECT_EQ(consoleReportCount(), c.failures);
        if (c.failures > 0) {
            // rfind with position 0 can match only at the beginning, so this tests for a prefix
            // and leaves the file name open.
            EXPECT_EQ(lastConsoleReport().rfind("** failed to open import map file ", 0), 0u);
        }
        // A refused import must leave the chain balanced too, or later imports would be turned
        // away as cycles.
        EXPECT_TRUE(levelImportChain().empty());
    }
}

TEST_F(LevelTest, ImportsThatAreRefusedOrMissingAreReportedAndSkipped) {
    // The report shows "data/levels/" followed by the name exactly as written, which is why a
    // leading slash comes out doubled. In the last case the octal escape ends after three digits,
    // so the name holds one control character followed by "af".
    struct Case {
        const char* line;
        const char* report;
    } cases[] = {
        {"IMPORT nothere.lvl", "** failed to open import map file data/levels/nothere.lvl ** "},
        {"IMPORT ../fixture.lvl", "** failed to open import map file data/levels/../fixture.lvl ** "},
        {"IMPORT /levels/leaf.lvl", "** failed to open import map file data/levels//levels/leaf.lvl ** "},
        {"IMPORT \"le\001af.lvl\"", "** failed to open import map file data/levels/le\001af.lvl ** "},
    };
    ASSERT_NO_FATAL_FAILURE(MountFixture());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        clearLevelLists();
        clearConsoleReports();
        // The level start after the import is a marker: team 9 appears only if the reader went on
        // past the failed line.
        ReadText(std::string(c.line) + "\nLEVELSTART 9 0 0 0\n");
        EXPECT_EQ(lastConsoleReport(), c.report);
        EXPECT_EQ(startTeams(), (std::vector<int>{9}));   // reading went on
    }
}

TEST_F(LevelTest, ImportChainDepthIsBounded) {
    script_test::Members members;
    // Four files more than the limit are mounted, each importing the next, so the chain ends at
    // the limit and not because a file is absent.
    for (int i = 0; i < kMaxLevelImportDepth + 4; ++i)
        members.push_back({"data/levels/deep" + std::to_string(i) + ".lvl",
                           "LEVELSTART " + std::to_string(i) + " 0 0 0\nIMPORT deep" + std::to_string(i + 1) + ".lvl\n"});
    ASSERT_NO_FATAL_FAILURE(script_test::mountScripts(members));
    ASSERT_TRUE(Load("deep0.lvl"));
    // The file loaded by name counts towards the depth. With a limit of 16, deep0 to deep15 are
    // read, one start each, and deep16 is the first one refused.
    EXPECT_EQ(static_cast<int>(levelStarts().size()), kMaxLevelImportDepth);
    // The file number is written out here, so a change of kMaxLevelImportDepth needs this text
    // changed as well.
    EXPECT_EQ(lastConsoleReport(), "** failed to open import map file data/levels/deep16.lvl ** ");
}

// ---------------------------------------------------------------------------
// The dispatcher

TEST_F(LevelTest, DispatchRules) {
    // Each case is a level text, a check of what was stored, and the exact lines that no reader
    // ahead of the probe claimed.
    struct Case {
        const char*                                  name;
        const char*                                  text;
        std::function<void()>                        check;
        std::vector<std::string>                     probed;   // lines the late reader saw
    } cases[] = {
        {"a brace on the next line opens no block",
         "cameras\n{\n/name Lost /pos 1 2 3\n}\ngamelocations\n{\ngl 0 1 2 3 4 Lost\n}\n",
         [] {
             // Without the brace on its own line the keyword is not taken as a block. The lines
             // that follow are then offered one by one as top-level lines, and nothing claims
             // them.
             EXPECT_TRUE(levelCameras().empty());
             EXPECT_TRUE(gameLocations().empty());
         },
         {"cameras", "{", "/name Lost /pos 1 2 3", "}", "gamelocations", "{", "gl 0 1 2 3 4 Lost", "}"}},
        {"keywords in any case",
         "levelStart 3 1 2 3\nCAMERAS {\n/NAME Shout\n}\nrallypoint 1 0 0 0 2\n",
         [] {
             // The level start and the rally point are claimed before the probe's turn, so they
             // are missing from its list. The line inside the camera block is missing as well,
             // because the block's reader consumes it.
             EXPECT_EQ(startTeams(), (std::vector<int>{3}));
             EXPECT_EQ(cameraNames(), (std::vector<std::string>{"Shout"}));
             EXPECT_EQ(rallyPoints().size(), 1u);
         },
         {"CAMERAS {"}},                                    // the cameras reader comes after the probe
        {"gravity needs exactly four tokens and is never passed on",
         "PHYSICS_GRAVITY 1 x 3\nPHYSICS_GRAVITY 5 6\nPHYSICS_GRAVITY 5 6 7 8\n",
         [] { EXPECT_VEC3(physLevelGravity(), 1.0f, 0.0f, 3.0f); },   // a malformed number reads as 0
         {}},
        {"short lines are not claimed",
         "LEVELSTART 1 2 3\nRALLYPOINT 1 2 3 4\nIMPORT\nFOGARGS 1\n",
         [] {
             EXPECT_TRUE(levelStarts().empty());
             EXPECT_TRUE(rallyPoints().empty());
             EXPECT_TRUE(levelImportNames().empty());
             // A FOGARGS line with one number changes nothing, so the value from the reset at the
             // start of the case remains.
             EXPECT_FLOAT_EQ(levelViewSettings().fogArgs[0], 10.0f);
         },
         {"LEVELSTART 1 2 3", "RALLYPOINT 1 2 3 4", "IMPORT", "FOGARGS 1"}},
        {"a file ending inside a block ends the block",
         "gamelocations {\ngl 0 1 2 3 4 Open\n",
         [] { EXPECT_EQ(locationNames(), (std::vector<std::string>{"Open"})); },
         {}},
    };
    // The probe borrows the slot of the area mask section, so the reader registered there is kept
    // to be put back afterwards.
    const LevelSectionReader areaMasks = levelSectionReader(kLevelSectionAreaMask);
    registerLevelSection(kLevelSectionAreaMask, probeReader);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        levelRecordsResetForTest();
        clearLevelLists();
        // Starting from zero shows that only the four-token gravity line took effect. The lines
        // with three and five tokens change nothing, yet they do not reach the probe either.
        physSetLevelGravity({0.0f, 0.0f, 0.0f});
        probeLines().clear();
        clearConsoleReports();
        ReadText(c.text);
        c.check();
        EXPECT_EQ(probeLines(), c.probed);
        EXPECT_EQ(consoleReportCount(), 0);   // unclaimed lines are ignored without a report
    }
    // Must be put back by hand: levelRecordsResetForTest runs in each case above and leaves the
    // probe registered, so later tests would otherwise read levels with it in place.
    registerLevelSection(kLevelSectionAreaMask, areaMasks);
}

// ---------------------------------------------------------------------------
// Records and cameras

TEST_F(LevelTest, ViewAndFogLines) {
    // The extents belong to the session, so they are brought to their reset values before the
    // lines below set x and y.
    resetSessionExtents();
    // The last line repeats CAMERAEXTMIN with a single number. It is too short to count, so the
    // minimum stays at -5, -6.
    ReadText("LEVELCAMERA_ZROT 90\nCAMERAEXTMIN -5 -6\nCAMERAEXTMAX 7 8\nCANVASCOLOR 0.5 1 2 3\n"
             "FOGCOLOR 255 0 0 127.5\nFOGARGS 3 4\nCAMERAEXTMIN 1\n");
    // One LEVELCAMERA_ZROT line turns the camera of more than one slot; a low and a high slot are
    // sampled.
    for (int slot : {0, 7}) {
        EXPECT_FLOAT_EQ(levelCameraYaw(slot), 90.0f);
        const Matrix4& r = levelCameraRotation(slot);
        const Matrix4& inv = levelCameraInverseRotation(slot);
        EXPECT_VEC3(vec3TransformVector({1, 0, 0}, r), 0.0f, 1.0f, 0.0f);   // +X turns toward +Y
        EXPECT_VEC3(vec3TransformVector({0, 1, 0}, inv), 1.0f, 0.0f, 0.0f);
    }
    const CSessionRecord& s = sessionRecord();
    // The lines give only x and y and set the current and the target extents alike. The expected z
    // is taken from the other of the two, so the check asks that they agree without naming the
    // value.
    EXPECT_VEC3(s.currentMin, -5.0f, -6.0f, s.targetMin.z);
    EXPECT_VEC3(s.targetMin, -5.0f, -6.0f, s.currentMin.z);
    EXPECT_GT(s.currentMin.z, 0.0f);                       // the smallest positive float, not the most negative
    EXPECT_VEC3(s.targetMax, 7.0f, 8.0f, s.currentMax.z);
    const CLevelViewSettings& v = levelViewSettings();
    // Canvas colours are stored as written, without the division by 255 that fog colours get: 3
    // stays 3.
    EXPECT_FLOAT_EQ(v.canvasColor.w, 3.0f);
    EXPECT_FLOAT_EQ(v.fogColor.x, 1.0f);
    // The fourth fog component is scaled like the others: 127.5 / 255 = 0.5.
    EXPECT_FLOAT_EQ(v.fogColor.w, 0.5f);
    EXPECT_FLOAT_EQ(v.fogArgs[1], 4.0f);

    clearLevelLists();                                     // rotation and extents reset, colours kept
    EXPECT_FLOAT_EQ(levelCameraYaw(0), 0.0f);
    // Element 1 holds the sine of the turn, which was 1 at 90 degrees, so 0 here shows that the
    // matrix was reset along with the angle.
    EXPECT_FLOAT_EQ(levelCameraRotation(3).m[1], 0.0f);
    EXPECT_FLOAT_EQ(levelViewSettings().fogColor.x, 1.0f);
}

// A quarter-turned level camera maps the stick onto the field's axes exactly:
// a stick turned there and back, or a direction turned into the stick and
// out again, loses nothing, so a turned level plays as an unturned one.
TEST_F(LevelTest, QuarterTurnsOfTheLevelCameraAreExact) {
    // These cases are compared with EXPECT_EQ, not a tolerance. The float cosine of a rounded
    // quarter turn is about -4e-8 rather than 0, and such a remainder would fail here. Angles
    // outside one turn count as well: -450 is -90 after adding 360, the same direction as 270.
    const struct {
        const char* line;
        Vec3        xTurnsTo;
    } cases[] = {
        {"LEVELCAMERA_ZROT 90\n", {0, 1, 0}},
        {"LEVELCAMERA_ZROT -90\n", {0, -1, 0}},
        {"LEVELCAMERA_ZROT 180\n", {-1, 0, 0}},
        {"LEVELCAMERA_ZROT 270\n", {0, -1, 0}},
        {"LEVELCAMERA_ZROT -450\n", {0, -1, 0}},
    };
    for (const auto& c : cases) {
        clearLevelLists();
        ReadText(c.line);
        const Vec3 turned = vec3TransformVector({1, 0, 0}, levelCameraRotation(0));
        EXPECT_EQ(turned.x, c.xTurnsTo.x) << c.line;
        EXPECT_EQ(turned.y, c.xTurnsTo.y) << c.line;
        // Both components are non-zero and differ, so a swapped axis or a lost sign shows. At 90
        // degrees the stick (0.3, -0.7) becomes (0.7, 0.3), and the inverse must bring back the
        // very same floats.
        const Vec3 stick = {0.3f, -0.7f, 0.0f};
        const Vec3 back  = vec3TransformVector(vec3TransformVector(stick, levelCameraRotation(0)),
                                               levelCameraInverseRotation(0));
        EXPECT_EQ(back.x, stick.x) << c.line;
        EXPECT_EQ(back.y, stick.y) << c.line;
    }
    clearLevelLists();
    ReadText("LEVELCAMERA_ZROT 45\n");                     // other angles turn as ever
    const Vec3 diagonal = vec3TransformVector({1, 0, 0}, levelCameraRotation(0));
    EXPECT_NEAR(diagonal.x, 0.70710678f, 1e-6f);
    EXPECT_NEAR(diagonal.y, 0.70710678f, 1e-6f);
    clearLevelLists();
}

TEST_F(LevelTest, LevelStartOptions) {
    symSet("On", "1");
    symSet("Off", "0");
    // The expected flags show that "!sym" is not the plain opposite of "sym": a symbol that is not
    // set disables the start in both forms. An unknown condition word, or "/if sym" with no name
    // after it, disables nothing.
    struct Case {
        const char* line;
        uint8_t     disabled;
        uint8_t     importLock;
    } cases[] = {
        {"LEVELSTART 0 1 2 3", 0, 0},
        {"LEVELSTART 0 1 2 3 importLock", 0, 1},
        {"LEVELSTART 0 1 2 3 /if sym On", 0, 0},
        {"LEVELSTART 0 1 2 3 /if sym Off", 1, 0},
        {"LEVELSTART 0 1 2 3 /if sym Unset", 1, 0},
        {"LEVELSTART 0 1 2 3 /if !sym Off", 0, 0},
        {"LEVELSTART 0 1 2 3 /if !sym On", 1, 0},
        {"LEVELSTART 0 1 2 3 /if !sym Unset", 1, 0},
        {"LEVELSTART 0 1 2 3 /if other On importLock", 0, 1},
        {"LEVELSTART 0 1 2 3 /if sym", 0, 0},
        {"LEVELSTART 0 1 2 3 /if sym importLock", 1, 0},   // "importLock" is the symbol's name here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        clearLevelLists();
        ReadText(c.line);
        // A disabled start is still stored, with its position, and only marked. Code that walks
        // levelStarts has to look at the flag.
        ASSERT_EQ(levelStarts().size(), 1u);
        EXPECT_EQ(levelStarts()[0].disabled, c.disabled);
        EXPECT_EQ(levelStarts()[0].importLock, c.importLock);
        EXPECT_VEC3(levelStarts()[0].position, 1.0f, 2.0f, 3.0f);
    }
}

TEST_F(LevelTest, GameLocationLines) {
    // The fields are team, x, y, z and radius, then an optional name and an optional importLock.
    // The line for team 4 has no radius and is dropped silently, while the one starting with "loc"
    // is reported.
    ReadText("gamelocations {\n"
             "gl 1 2 3 4 5\n"
             "gl 2 0 0 0 1 importLock\n"
             "gl 3 0 0 0 1 Gate importLock\n"
             "gl 4 0 0 0\n"
             "loc 5 0 0 0 1 Stray\n"
             "}\n");
    ASSERT_EQ(gameLocations().size(), 3u);
    const CGameLocation& plain = gameLocations()[0];
    EXPECT_EQ(plain.name, "");
    EXPECT_EQ(plain.team, 1);
    EXPECT_VEC3(plain.position, 2.0f, 3.0f, 4.0f);
    EXPECT_FLOAT_EQ(plain.radius, 5.0f);
    // The first word after the radius is taken as the name, whatever it is, and importLock is
    // looked for there too. A lone "importLock" therefore serves as both.
    EXPECT_EQ(gameLocations()[1].name, "importLock");
    EXPECT_EQ(gameLocations()[1].importLock, 1);
    // The hash ignores case, unlike the stored name, which keeps the spelling of the file.
    EXPECT_EQ(gameLocations()[1].nameHash, nameHashNoCase("importLock"));
    EXPECT_EQ(gameLocations()[2].name, "Gate");
    EXPECT_EQ(gameLocations()[2].importLock, 1);
    EXPECT_EQ(consoleReportCount(), 1);                    // only the stray line
}

TEST_F(LevelTest, CamerasAndTheirLookups) {
    ReadText("cameras {\n"
             "/name Same /pos 1 2 3 /at 1 2 3\n"
             "/name Look /pos 0 0 0 /at 0 3 4 /fov 45 /shadowOrtho 12 /offset 1 1 1\n"
             "/name Same /pos 9 9 9 /bogus /fov\n"
             "}\n");
    ASSERT_EQ(levelCameras().size(), 3u);
    const CLevelCamera& same = levelCameras()[0];
    // Position and target coincide here, so there is no direction to normalise; it has to stay
    // zero instead of turning into a division by zero.
    EXPECT_VEC3(same.direction, 0.0f, 0.0f, 0.0f);
    EXPECT_VEC3(same.up, 0.0f, 0.0f, 1.0f);
    // 60 is the default angle, used because this line has no /fov.
    EXPECT_FLOAT_EQ(same.fov, 60.0f);
    const CLevelCamera& look = levelCameras()[1];
    // The offset moves position and target alike, so it does not turn the camera: the target (0,
    // 3, 4) becomes (1, 4, 5), and the direction is still (0, 3, 4) / 5 = (0, 0.6, 0.8).
    EXPECT_VEC3(look.position, 1.0f, 1.0f, 1.0f);
    EXPECT_VEC3(look.lookAt, 1.0f, 4.0f, 5.0f);
    EXPECT_VEC3(look.direction, 0.0f, 0.6f, 0.8f);
    EXPECT_FLOAT_EQ(look.fov, 45.0f);
    EXPECT_FLOAT_EQ(look.shadowOrtho, 12.0f);
    EXPECT_EQ(consoleReportCount(), 2);                    // "/bogus" and the "/fov" without a value

    // Two cameras are called "Same", at 0 and 2; the lookup returns the first. It compares whole
    // names and minds the case, as the next two lines show.
    EXPECT_EQ(findLevelCamera("Same"), 0);
    EXPECT_EQ(findLevelCamera("same"), -1);
    EXPECT_EQ(findLevelCamera("Sam"), -1);

    // The level clear keeps cameras: a later level's camera of the same name
    // stands behind the earlier one.
    clearLevel(true);
    ReadText("cameras {\n/name Look /pos 5 5 5\n}\n");
    // The new camera stands at index 3, but the search from the front finds the one from before
    // the clear at index 1.
    EXPECT_EQ(findLevelCamera("Look"), 1);
    EXPECT_EQ(levelCameras().size(), 4u);

    // The options begin at argument 3, after "camera", "update" and the name, hence the 3 in the
    // call below.
    CConsoleArgs update("camera update Look /pos 0 0 0 /at 0 0 -2");
    EXPECT_TRUE(updateLevelCamera("Look", update, 3));
    // The update changes the camera the lookup finds, index 1, and works out its direction anew:
    // from the origin to (0, 0, -2) gives (0, 0, -1).
    EXPECT_VEC3(levelCameraAt(1).direction, 0.0f, 0.0f, -1.0f);
    EXPECT_FALSE(updateLevelCamera("Nobody", update, 3));

    // The blend is shared by the whole game, so it is reset before use.
    CCameraBlend& blend = gameCameraBlend();
    blend.Reset();
    blend.BlendTo("Look", 2.0f);
    blend.BlendTo("Nobody", 0.5f);
    // A new blend starts from the target of the one before, here "Look" at 1. An unknown name is
    // not refused: the target becomes -1 and the rate is still taken over.
    EXPECT_EQ(blend.from, 1);
    EXPECT_EQ(blend.to, -1);
    EXPECT_FLOAT_EQ(blend.rate, 0.5f);
}

// ---------------------------------------------------------------------------
// Placed world objects

TEST_F(LevelTest, WorldObjectBlockLines) {
    ASSERT_NO_FATAL_FAILURE(MountFixture());
    ReadText("objects {\n"
             "WO Prop 1 {\n"
             "pos 1 2\n"                                   // too few numbers: reported, origin kept
             "rot_x 0 1 0\nrot_y -1 0 0\n"
             "scl 2 2 2\n"
             ". team 4\n"
             ". nsc\n"
             ".\n"
             "id 7 8\n"                                    // wrong count: reported
             "label Mover\n"
             "editlayer 3\n"
             "importLock\n"
             "anim Spin 2 0.5 Bob Sway 3\n"
             "signal 123 to 9 bogus x cmd \"sym set A 1\"\n"
             "children 9 10\n"
             "}\n"
             "stray line\n"
             "WO Prop\n"                                   // no "{": not a block
             "}\n");
    CPhysObj* mover = findWorldObject("Mover");
    ASSERT_NE(mover, nullptr);
    EXPECT_VEC3(positionOf(mover), 0.0f, 0.0f, 0.0f);
    // The y of "rot_x 0 1 0" lands in element 1 and the x of "rot_y -1 0 0" in element 4; there is
    // no conversion to angles in between.
    EXPECT_FLOAT_EQ(mover->worldMatrix.m[1], 1.0f);        // rotation rows as given
    EXPECT_FLOAT_EQ(mover->worldMatrix.m[4], -1.0f);
    EXPECT_FLOAT_EQ(mover->worldMatrix.m[15], 1.0f);
    EXPECT_EQ(mover->team, 4);
    EXPECT_EQ(mover->editLayer, 3);
    EXPECT_EQ(mover->flags & 0x30000u, 0x30000u);
    EXPECT_EQ(mover->flags & 0x80000000u, 0u);             // level objects have instance 0
    Vec3 scale;
    mover->GetRenderScale(&scale);
    EXPECT_VEC3(scale, 2.0f, 2.0f, 2.0f);
    EXPECT_EQ(mover->configFlags & kObjCfgNoShadowCast, kObjCfgNoShadowCast);
    ASSERT_EQ(mover->signalLinks.size(), 1u);
    // The unknown word pair "bogus x" costs one report but does not stop the line, so the command
    // after it is still stored.
    EXPECT_EQ(mover->signalLinks[0].signalHash, 123u);
    EXPECT_EQ(mover->signalLinks[0].targetId, 9);
    EXPECT_EQ(mover->signalLinks[0].line, "sym set A 1");
    // Children are kept as plain ids at this stage. Nothing with id 9 or 10 has to exist, because
    // ReadText does not resolve links.
    EXPECT_EQ(mover->childIds, (std::vector<uint16_t>{9, 10}));
    EXPECT_EQ(signals, (LevelObjectList{mover}));
    EXPECT_EQ(children, (LevelObjectList{mover}));
    // "pos 1 2", "id 7 8", "bogus" on the signal line, "stray line", "WO Prop".
    EXPECT_EQ(consoleReportCount(), 5);
}

TEST_F(LevelTest, WorldObjectAnimationsReachTheFactory) {
    // Stands in for the object factory and keeps the animation arguments of its last call, so the
    // parsing can be checked without an object or its records.
    struct CAnimApp : CLevelTestApp {
        std::vector<std::string> names;
        std::vector<float>       rates, starts;
        CPhysObj* CreateWorldObject(const char*, const Matrix4&, const Vec3&, const std::vector<std::string>&,
                                    int, const std::vector<std::string>& animNames,
                                    const std::vector<float>& animRates,
                                    const std::vector<float>& animStarts) override {
            names = animNames;
            rates = animRates;
            starts = animStarts;
            return nullptr;                                // a failed creation is silent
        }
    };
    // The fixture's application goes first, so that only one exists while the text is read.
    // TearDown resets the empty pointer again, which does nothing.
    app.reset();
    CAnimApp animApp;
    ReadText("objects {\nWO Prop {\nanim Spin 2 0.5 Bob Sway 3\nid 4\n}\n}\n");
    // The three lists run in parallel, one entry per animation. Up to two numbers after a name are
    // its rate and its start; missing ones become 1 and 0, as for "Bob".
    EXPECT_EQ(animApp.names, (std::vector<std::string>{"Spin", "Bob", "Sway"}));
    EXPECT_EQ(animApp.rates, (std::vector<float>{2.0f, 1.0f, 3.0f}));
    EXPECT_EQ(animApp.starts, (std::vector<float>{0.5f, 0.0f, 0.0f}));
    // The factory returned nothing, so the id given in the block must not have been taken either.
    EXPECT_EQ(objectById(4), nullptr);
    EXPECT_EQ(consoleReportCount(), 0);
}

TEST_F(LevelTest, PrefabPlacementOfAnObjectsBlock) {
    ASSERT_NO_FATAL_FAILURE(MountFixture());
    // The table replaces a whole line by its key. "$where" turns into a pos line that is then
    // parsed as if it had stood in the text.
    const std::map<std::string, std::string> table = {{"$where", "pos 1 1 1"}, {"#sel", "selok"}};
    std::map<uint16_t, uint16_t> idMap;
    std::vector<CPhysObj*> created;
    const Vec3 offset = {10.0f, 20.0f, 30.0f};
    // The placement only points at the offset, map, table and list above, so they must live until
    // the block has been read.
    CLevelPlacement placement;
    placement.offset = &offset;
    placement.idMap = &idMap;
    placement.instance = 2;
    placement.substitutions = &table;
    placement.created = &created;

    const std::string text = "objects {\n"
                             "WO Prop {\n$where\n#sel\n#gone\n$gone\nid 12\n}\n"
                             "WO Marker {\nselok\n}\n"
                             "}\n";
    CScriptFile file;
    file.OpenBuffer(text.data(), static_cast<int>(text.size()));
    ASSERT_TRUE(file.NextLine());
    ASSERT_TRUE(readObjectsBlock(file, signals, children, &placement));

    ASSERT_EQ(created.size(), 2u);
    // The offset is added to the position from the substituted line: 1 + 10, 1 + 20, 1 + 30. The
    // second object has no pos line and so lands on the offset itself.
    EXPECT_VEC3(positionOf(created[0]), 11.0f, 21.0f, 31.0f);
    EXPECT_VEC3(positionOf(created[1]), 10.0f, 20.0f, 30.0f);
    // Placing with instance 2 sets the top flag bit, which stays clear on objects of a plain level
    // load.
    EXPECT_EQ(created[0]->flags & 0x80000000u, 0x80000000u);
    ASSERT_EQ(idMap.count(12), 1u);
    // Inside a placement the file's id 12 is only a key; the object bears the id the map gives for
    // it. Placing a block again can therefore yield different ids for the same text.
    EXPECT_EQ(created[0]->objectId, idMap[12]);
    // A block without an id line gets no id, in a placement as well.
    EXPECT_EQ(created[1]->objectId, kObjectIdNone);
    EXPECT_EQ(consoleReportCount(), 1);                    // "$gone" unfound; "#gone" skipped silently
}

// ---------------------------------------------------------------------------
// The level clear

TEST_F(LevelTest, ClearLeavesNewMapAndEmptyListsButCameras) {
    ASSERT_NO_FATAL_FAILURE(MountFixture());
    setCurrentMapName("fixture.lvl");
    setPlayerStart(1, {1.0f, 2.0f, 3.0f});
    ASSERT_TRUE(Load("fixture.lvl"));
    // No smart pointer owns this object. It stands in the object list, where destroyAllObjects
    // finds it during TearDown.
    auto* kept = new world_test::CTestObj("kept");
    // The flag spares the object from the clear, which is why exactly one entry is left in the
    // list below.
    kept->flags |= kObjKeepOnClear;
    const int keptCount = 1;

    clearLevel(true);
    EXPECT_EQ(getCurrentMapName(), "newmap.lvl");
    EXPECT_TRUE(levelStarts().empty());
    EXPECT_TRUE(rallyPoints().empty());
    EXPECT_TRUE(gameLocations().empty());
    EXPECT_TRUE(levelImportNames().empty());
    EXPECT_EQ(levelCameras().size(), 3u);
    EXPECT_FALSE(playerStart(1).set);
    // Clearing gives the ids back as well; if it did not, they would run out after enough maps.
    EXPECT_EQ(objectIdsInUse(), 0);
    EXPECT_EQ(objectList(kListAllObjects).Count(), keptCount);
    EXPECT_EQ(findWorldObject("Hub"), nullptr);
    EXPECT_EQ(objectList(kListAllObjects).At(0), kept);

    setCurrentMapName("fixture.lvl");
    // With false the map name is kept, as when a map is about to be loaded under it.
    clearLevel(false);
    EXPECT_EQ(getCurrentMapName(), "fixture.lvl");
}

TEST_F(LevelTest, ClearRunsTheLevelExitLinesAndRegisteredSteps) {
    // The hooks below capture nothing, so the string has to be static for them to reach it. A
    // static keeps its content between runs of the test, hence the clear on the next line.
    static std::string order;
    order.clear();
    const ELevelClearStep steps[] = {kLevelClearParticles, kLevelClearPatrolNodes, kLevelClearRendering};
    std::vector<LevelClearHook> saved;
    // Hooks are registered globally, so the ones in place are kept and put back once the clear has
    // run, before the results are checked.
    for (ELevelClearStep step : steps) saved.push_back(levelClearHook(step));
    registerLevelClearHook(kLevelClearParticles, [] { order += "P"; });
    registerLevelClearHook(kLevelClearPatrolNodes, [] { order += "N"; });
    registerLevelClearHook(kLevelClearRendering, [] { order += "R"; });
    ReadText("CONSOLE_EXIT sym set LeftLevel 1\n");
    clearLevel(false);
    // Runs the console lines that are pending, so that the level's exit line has taken effect
    // before its symbol is read.
    consoleRunPending(0.0f);
    for (size_t i = 0; i < saved.size(); ++i) registerLevelClearHook(steps[i], saved[i]);
    // Each hook ran exactly once, in the sequence the clear itself lays down.
    EXPECT_EQ(order, "PNR");
    EXPECT_EQ(script_test::sym("LeftLevel"), "1");
}

// The rendering side and the local player's pad: what one map left in the
// world is gone before the next, and the keyboard and the first pad drive
// the local player again.
TEST_F(LevelTest, ClearTakesTheMapsLooksAwayAndGivesThePadBackToTheLocalPlayer) {
    script_test::mountScripts({{"data/meshes/square1m.amf", model_test::amf("box - 0.5 0.5 0.01 radius 1\n")},
                               {"data/materials/mat_SelectRingDrop.mtl", "new $fn\n"},
                               decal_test::kMaterialMember});
    decalsResetForTest();
    decal_test::loadTypes(decal_test::block("mark", ""));
    useTestParticleRecords();
    // Declared before the emitter lists, so it is destroyed after them and the held emitter's
    // owner outlives the list.
    CBaseObject holder;
    CEmitterList freeStanding, held;
    // Two names in one string make two emitters without an owner. With the one held by the object
    // below, that gives the three counted before the clear.
    spawnParticleEmitters(freeStanding, "fx_Smoke fx_Fire", nullptr, 0, nullptr);
    spawnParticleEmitters(held, "fx_Trail", &holder, 0, nullptr);
    ASSERT_TRUE(spawnDecal(nameHashNoCase("mark"), {1.0f, 2.0f, 0.0f}));
    ASSERT_TRUE(spawnProp("square1m.amf", "mat_SelectRingDrop", matIdentity(), 2.0f));
    // A missing mesh gives no prop at all, so the count of live props stays at 1.
    EXPECT_FALSE(spawnProp("missing.amf", "mat_SelectRingDrop", matIdentity(), 2.0f));
    ASSERT_TRUE(addCameraShake({0.0f, 0.0f, 0.0f}, 10.0f, 2.0f, 1.0f));
    addRumble(1.0f, 0.5f, 1.0f);
    setPlayerInputPaused(3, true);
    // The keyboard is left on slot 0 while the local player is number 2. The clear has to move it
    // to slot 2 and give that player the first pad.
    setNetLocalPlayerIndex(2);
    setKeySlot(0);
    ASSERT_EQ(liveSpawnedEmitters(), 3);
    ASSERT_EQ(liveProps().size(), 1u);

    clearLevel(false);

    EXPECT_EQ(liveSpawnedEmitters(), 0) << "every emitter goes, with an owner or not";
    EXPECT_EQ(decal_test::live("mark"), 0u);
    EXPECT_NE(findDecalType(nameHashNoCase("mark")), nullptr) << "the types stay";
    EXPECT_TRUE(liveProps().empty());
    EXPECT_TRUE(cameraShakes().empty());
    EXPECT_TRUE(rumbles().empty());
    EXPECT_FALSE(isPlayerInputPaused(3));
    EXPECT_EQ(getKeySlot(), 2);
    EXPECT_EQ(padUserIndex(2), 0);

    // The particle records, decals, input state, local player index and the model and material
    // caches are global and are not named in LevelTest's TearDown, so they are put back here.
    useTestParticleRecords();
    decalsResetForTest();
    inputStateReset();
    setNetLocalPlayerIndex(0);
    modelCacheResetForTest();
    clearMaterialCache();
}

// ---------------------------------------------------------------------------
// Map commands and player starts

TEST_F(LevelTest, LoadMapAndClearMapCommands) {
    setCurrentMapName("Current.lvl");
    // The expected list is cumulative, so a step that must load nothing repeats the list of the
    // step before it.
    struct Step {
        const char*              line;
        std::vector<std::string> loads;      // all loads so far
    } steps[] = {
        {"loadmap reload", {}},                                         // nothing remembered yet
        {"loadmap", {"Current.lvl"}},
        {"loadmap Duel.lvl nowait", {"Current.lvl", "Duel.lvl"}},
        {"loadmap ../secret.lvl", {"Current.lvl", "Duel.lvl"}},         // refused
        {"loadmap /etc/x.lvl", {"Current.lvl", "Duel.lvl"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.line);
        // A refused name still counts as a handled command: the call succeeds and only the list of
        // loads shows that nothing was started.
        ASSERT_TRUE(consoleExecute(s.line));
        EXPECT_EQ(app->loads, s.loads);
    }
    EXPECT_EQ(app->loadLines.back(), "loadmap Duel.lvl nowait");
    // The refused lines came later but are not remembered, so a reload goes back to the last
    // accepted map.
    EXPECT_EQ(lastLoadMapLine(), "loadmap Duel.lvl nowait");

    // Empties the queue first, so the two lines counted below can only come from the reload.
    script_test::drainPending();
    ASSERT_TRUE(consoleExecute("loadmap reload"));
    const auto pending = script_test::pendingLines();
    // Reload does not load at once. It queues two console lines, first the one that leaves the
    // lobby and then the remembered command with its options.
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].text, "steam leavelobby");
    EXPECT_EQ(pending[1].text, "loadmap Duel.lvl nowait");

    ASSERT_TRUE(consoleExecute("clearmap"));
    ASSERT_TRUE(consoleExecute("clearmap noname"));
    EXPECT_EQ(app->clears, (std::vector<bool>{true, false}));
}

TEST_F(LevelTest, RandomMapNames) {
    const std::vector<std::string> random = {"Duel.lvl", "Nesthorn.lvl", "Sandrim.lvl", "Simple.lvl",
                                             "Thar.lvl", "TwinPeaks.lvl", "Chasm.lvl", "Vale.lvl"};
    const std::vector<std::string> survival = {"Survival.lvl", "Spiral.lvl", "LastStand.lvl"};
    // The choice is random, so repeated draws only make a wrong name likely to show up. They do
    // not prove that each map in the list can be drawn.
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(consoleExecute("loadmap Random.lvl"));
        EXPECT_NE(std::find(random.begin(), random.end(), app->loads.back()), random.end()) << app->loads.back();
    }
    // The symbol switches the draw to the other list of maps; the command itself stays the same.
    symSet("LaunchGameMode", "Survival");
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(consoleExecute("loadmap Random.lvl"));
        EXPECT_NE(std::find(survival.begin(), survival.end(), app->loads.back()), survival.end())
            << app->loads.back();
    }
    // The line is remembered as typed, not with the map that was drawn, so a reload draws again.
    EXPECT_EQ(lastLoadMapLine(), "loadmap Random.lvl");
}

TEST_F(LevelTest, PlayerStarts) {
    // Valid slots run from 0 to 7. Outside that range setting fails, and asking gives a start that
    // is not set.
    EXPECT_FALSE(setPlayerStart(8, {1.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(setPlayerStart(-1, {1.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(playerStart(8).set);
    EXPECT_TRUE(setPlayerStart(7, {1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(playerStart(7).set);
    EXPECT_FLOAT_EQ(playerStart(7).position.z, 3.0f);
    clearPlayerStarts();
    EXPECT_FALSE(playerStart(7).set);
}

// ---------------------------------------------------------------------------
// The shipped map

TEST_F(LevelTest, ShippedMapLoads) {
    const std::filesystem::path data = std::filesystem::path(QUORVEL_SOURCE_DIR) / "data";
    ASSERT_NO_FATAL_FAILURE(script_test::mountScripts(filesBelow(data, "data/")));
    LoadRecords("exec rdb_VarnData.txt");
    // Drops whatever loading the records reported, so the count of zero at the end speaks for the
    // map alone.
    clearConsoleReports();
    ASSERT_TRUE(Load("Simple.lvl"));

    EXPECT_EQ(startTeams(), (std::vector<int>{0, 1}));
    EXPECT_EQ(rallyPoints().size(), 2u);
    EXPECT_EQ(locationNames(), (std::vector<std::string>{"Base0", "Base1", "Centre"}));
    // Only the presence of the camera matters, not its place, so any index from 0 upwards will do.
    EXPECT_GE(findLevelCamera("Overview"), 0);
    EXPECT_EQ(levelImportNames(), (std::vector<std::string>{"SimpleProps.lvl", "SimplePads.lvl"}));
    // Seven props and markers, two fortresses, two outposts, ten pads.
    EXPECT_EQ(app->creations, 21);
    for (const char* label : {"Ground", "CentreBeacon", "CentreCrate", "WallSouth", "WallNorth", "Fortress0",
                              "Fortress1", "OutpostNorth", "OutpostSouth"})
        EXPECT_NE(findWorldObject(label), nullptr) << label;
    CPhysObj* ground = findWorldObject("Ground");
    ASSERT_NE(ground, nullptr);
    EXPECT_FLOAT_EQ(positionOf(ground).z, -1.0f);
    CPhysObj* beacon = findWorldObject("CentreBeacon");
    ASSERT_NE(beacon, nullptr);
    ASSERT_EQ(beacon->children.size(), 1u);
    EXPECT_EQ(beacon->children[0], findWorldObject("CentreCrate"));
    ASSERT_NE(objectById(12), nullptr);
    // Object 12 sends one signal, and its target was resolved from an id to the beacon itself,
    // which shows that the link pass works on the real map too.
    ASSERT_EQ(objectById(12)->AsPhysObj()->signalLinks.size(), 1u);
    EXPECT_EQ(objectById(12)->AsPhysObj()->signalLinks[0].target, beacon);
    EXPECT_VEC3(physLevelGravity(), 0.0f, 0.0f, -10.0f);
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();   // every line of the map is understood
}

}  // namespace
