/*
 * Checks what level files turn into once read: editor layers, particle groups, force boxes, patrol
 * nodes, detail groups and area masks, along with their limits, console reports and clearing.
 * Tests either mount the fixture folder as a pack and send a whole level through the dispatcher,
 * or offer a short text to one section reader, and then look at the lists the readers filled.
 * Those lists are shared by the whole process, so the fixture resets them before and after a test.
 * Tests that look at detail objects build a CDetailApp before the level is read, since the
 * templates are created through the application during reading. Its templates log their draws, and
 * the render tests compare that log.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/gfx/tavoFrameRenderer.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMapDetails.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoEditorLayers.h"
#include "TavoEngine/world/tavoLevel.h"
#include "TavoEngine/world/tavoLevelObjects.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoSession.h"
#include "tests/support/testPacks.h"
#include "worldTestObjects.h"
#include "tests/support/testGameApp.h"
#include "tests/support/particleFixtures.h"

namespace {

// The template object of a detail group: a fixed local sphere, and every
// draw logged with its position and its "nsc" flag.
struct DrawCall {
    // The x translation of the instance's transform, which is enough to tell the fixture's
    // instances apart: 10, 20 and 30.
    float x;
    bool  noShadow;
    // Lets EXPECT_EQ compare whole logs, so the order and number of draws count as well as their
    // content.
    bool operator==(const DrawCall& o) const { return x == o.x && noShadow == o.noShadow; }
};
// One log shared by all templates, because they are made inside the level code, where a test
// cannot hand them a place to write. Clear it right before the drawing to be checked.
std::vector<DrawCall>& drawLog() {
    static std::vector<DrawCall> calls;
    return calls;
}

class CDetailTemplate : public CPhysObj {
public:
    CDetailTemplate() : CPhysObj(false) {}
    // The centre is off the origin on purpose: a scaled instance must then move its sphere as well
    // as grow it, which DetailsGroupInstancesByTeamAndRecord checks.
    void GetLocalBoundingSphere(Vec4* out) override { *out = {1.0f, 0.0f, 0.0f, 2.0f}; }
    bool Render(const Matrix4* transform) override {
        // Element 12 holds the x translation. The flag is read at the moment of drawing because
        // instances of a group share one template, so the detail pass has to set it for each
        // instance before it calls Render.
        drawLog().push_back({transform->m[12], (configFlags & kObjCfgNoShadowCast) != 0});
        return true;
    }
};

// An application whose create-by-class operation makes detail templates
// and records what it was asked.
class CDetailApp : public CTestGameApp {
public:
    std::vector<std::string> created;   // "<class> <record> <scale x> <config line>"

    CPhysObj* CreateObjectByClassName(const char* className, const CRecord* record, const Vec3& scale,
                                      const std::vector<std::string>& configLines) override {
        // A record without a Name property is logged as "?" rather than failing here. The record
        // itself must not be null.
        const CBaseType* name = record->FindPropertyByName("Name");
        // std::to_string prints six decimals, so a scale of 3 appears as "3.000000" in the
        // expected strings. Only the x scale and the first configuration line are logged.
        created.push_back(std::string(className) + " " + (name != nullptr ? name->ToString() : "?") + " " +
                          std::to_string(scale.x) + " " +
                          (configLines.empty() ? "" : configLines[0]));
        return new CDetailTemplate();
    }
};

// Every file below tests/fixtures/world/levelObjects, as (member path, text).
test_packs::Members fixtureMembers() {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(QUORVEL_FIXTURE_DIR) / "world" / "levelObjects";
    test_packs::Members members;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // The recursive walk also yields directories, which have no text to pack.
        if (!entry.is_regular_file()) continue;
        // Binary mode keeps the bytes as they are on disk, with no line end translation.
        std::ifstream in(entry.path(), std::ios::binary);
        // The path is taken relative to the root and written with forward slashes on every
        // platform, so a file directly in the root gets its bare name, as in "levelObjects.lvl".
        // The walk has no fixed order, so no test may rely on the order of the members.
        members.push_back({fs::relative(entry.path(), root).generic_string(),
                           std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    return members;
}

// Gives a test empty level lists and one WorldObject record named Rock, with scale 3 and detail
// quality 1. The detail tests count on these values.
class LevelObjectsTest : public world_test::WorldTest {
protected:
    // Owned here, while the world code is given only the raw pointer. The pointer has to be
    // withdrawn before this is released.
    std::unique_ptr<CRecord> records;

    void SetUp() override {
        WorldTest::SetUp();
        reset();
        records = std::make_unique<CRecord>();
        // The order matters: the template and its properties come first, then "add" makes a
        // record, and the "set" lines fill that record.
        const char* lines[] = {
            "template WorldObject",
            "property Name type string, flag keyfield",
            "property SpecialType type string",
            "property RenderScale type vector3, default 1",
            "property DetailQuality type int, default 0",
            "add WorldObject",
            "set Name Rock",
            "set SpecialType Scenery",
            "set RenderScale \"3 3 3\"",
            "set DetailQuality 1",
        };
        for (const char* line : lines) ASSERT_TRUE(records->ExecLine(line)) << line;
        // Built after the record has been added and named, so that Rock can be found by its name.
        records->BuildQuickRecordLookup("WorldObject", "Name");
        setWorldObjectRecords(records.get());
    }

    // The level objects are reset while the records still exist, then the world loses its pointer,
    // and only then are the records freed. Freeing them earlier would leave the world with a
    // dangling pointer.
    void TearDown() override {
        reset();
        setWorldObjectRecords(nullptr);
        world_test::resetWorld();
        records.reset();
        recordScriptReset();
        WorldTest::TearDown();
    }

    // Runs at both ends of a test, so a test neither inherits state nor leaves any behind, even
    // when it stops early on a failed assertion.
    static void reset() {
        levelObjectsResetForTest();
        useTestParticleRecords();
        mapDetailsResetForTest();
        forceBoxRecord(0) = ForceBox();
        forceBoxRecord(1) = ForceBox();
        // Also undoes the skipping flag that one of the particle tests sets.
        setSessionFlags(0);
        unmountAllPacks();
        setFileEnableTavoFS(true);
        // Comes after the other resets, so that anything they might report is not counted by the
        // test.
        clearConsoleReports();
        drawLog().clear();
    }

    // Reads the fixture level through the level dispatcher.
    static void readFixtureLevel() {
        test_packs::mountMembers(fixtureMembers());
        // The dispatcher needs both lists to fill; these tests do not look at them.
        LevelObjectList signals, children;
        ASSERT_TRUE(readLevelByName("levelObjects.lvl", signals, children));
    }

    // Offers the first line of the text to one reader (which reads the rest
    // of its block itself); the reader's answer.
    static bool offer(LevelSectionReader reader, const std::string& text) {
        CScriptFile file;
        file.OpenBuffer(text.data(), static_cast<int>(text.size()));
        // Text without any line gives the same answer as a line the reader does not claim.
        if (!file.NextLine()) return false;
        return reader(file);
    }
};

// ---------------------------------------------------------------- the fixture level

TEST_F(LevelObjectsTest, FixtureLevelFillsEveryKind) {
    // Must exist before the level is read, since reading creates the detail templates.
    CDetailApp app;
    ASSERT_NO_FATAL_FAILURE(readFixtureLevel());

    EXPECT_STREQ(editorLayerName(1), "Roads");
    EXPECT_EQ(levelParticleLines().size(), 2u);
    EXPECT_TRUE(forceBoxRecord(0).enabled);
    EXPECT_TRUE(forceBoxRecord(1).enabled);
    EXPECT_EQ(forceBoxLines().size(), 2u);
    EXPECT_EQ(patrolSetCount(), 3);
    EXPECT_EQ(levelDetails().size(), 3u);
    ASSERT_EQ(areaMasks().size(), 1u);
    // More lines than masks: a line is remembered even when it yields no mask.
    EXPECT_EQ(areaMaskLines().size(), 2u);
}

TEST_F(LevelObjectsTest, LevelClearEmptiesTheLevelObjects) {
    CDetailApp app;
    ASSERT_NO_FATAL_FAILURE(readFixtureLevel());
    // Fetched before the clear, which empties the list it comes from.
    CPhysObj* detailTemplate = levelDetails()[0].object;
    ASSERT_NE(detailTemplate, nullptr);
    // The template is one of the level's placed objects, but the object
    // sweep leaves it to the details.
    EXPECT_NE(detailTemplate->flags & kObjKeepOnClear, 0u);
    // Values a cleared session does not have, so the checks below can see that clearLevel reached
    // the session too.
    sessionRecord().currentMin = {5.0f, 5.0f, 5.0f};
    matchTime = 30.0f;

    clearLevel(false);
    EXPECT_EQ(sessionRecord().currentMin.x, FLT_MIN);   // the session's part of the clear
    EXPECT_EQ(matchTime, 0.0f);
    EXPECT_TRUE(levelParticleLines().empty());
    EXPECT_TRUE(levelParticleGroups().empty());
    EXPECT_EQ(patrolSetCount(), 0);
    EXPECT_TRUE(levelDetails().empty());
    EXPECT_TRUE(areaMasks().empty());
    EXPECT_TRUE(areaMaskLines().empty());
    EXPECT_EQ(mapDetails().cellCount, 0) << "the map details go with the level";
    EXPECT_STREQ(editorLayerName(1), "Roads");       // layers outlive the level
}

// ---------------------------------------------------------------- editor layers

TEST_F(LevelObjectsTest, EditorLayers) {
    ASSERT_NO_FATAL_FAILURE(readFixtureLevel());
    EXPECT_STREQ(editorLayerName(0), "default");
    EXPECT_TRUE(editorLayerVisible(1));
    EXPECT_TRUE(editorLayerPickable(1));
    // A pair that does not fit at the end of the line is not read.
    EXPECT_STREQ(editorLayerName(2), "Water");
    EXPECT_FALSE(editorLayerVisible(2));
    EXPECT_STREQ(editorLayerName(3), "");
    EXPECT_EQ(editorLayerIndex("Roads"), 1);
    // A name that is not found gives 0, which is also the index of the "default" layer, so callers
    // cannot tell the two apart by the result.
    EXPECT_EQ(editorLayerIndex("roads"), 0);          // exact names only
    EXPECT_EQ(editorLayerIndex("Beyond"), 0);
    EXPECT_EQ(editorLayerIndex("Below"), 0);

    // The "{" must stand on the keyword line.
    EXPECT_FALSE(offer(readEditorLayers, "editorLayers\n{\nlayer 4 name Late\n}\n"));
    EXPECT_FALSE(offer(readEditorLayers, "editorLayers{\n"));   // one token: not a block of this reader
}

// ---------------------------------------------------------------- particles

TEST_F(LevelObjectsTest, ParticlesAreSpawnedPlacedAndRecorded) {
    ASSERT_NO_FATAL_FAILURE(readFixtureLevel());
    // The lines are written anew from the parsed values, not copied: coordinates get six decimals
    // and the names are joined with ", ".
    EXPECT_EQ(levelParticleLines(), (std::vector<std::string>{"PARTICLES 1.000000 2.000000 3.000000 fx_Smoke, fx_Spark",
                                                              "PARTICLES 4.000000 5.000000 6.000000 fx_Fire"}));
    const std::vector<CEmitterList>& groups = levelParticleGroups();
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(groups[0].size(), 2u);
    ASSERT_EQ(groups[1].size(), 1u);
    EXPECT_EQ(particleEmitterName(groups[0][0]), "fx_Smoke");
    EXPECT_EQ(particleEmitterName(groups[0][1]), "fx_Spark");
    EXPECT_EQ(particleEmitterName(groups[1][0]), "fx_Fire");
    // Looks at the second emitter of the group, to show that the line's position goes to more than
    // the first one.
    EXPECT_EQ(groups[0][1]->position.z, 3.0f);
    EXPECT_EQ(groups[1][0]->position.x, 4.0f);

    // At the clear every group finishes; the particle system frees them.
    clearLevelParticles();
    // A step of zero time is enough for the particle system to let go of the finished emitters.
    updateParticleEmitters(0.0f);
    EXPECT_EQ(liveSpawnedEmitters(), 0);
}

TEST_F(LevelObjectsTest, ParticlesWhileNothingIsDrawnKeepAnEmptyGroup) {
    setSessionFlags(kSessionSkipping);
    EXPECT_TRUE(offer(readParticles, "PARTICLES 0 0 0 fx_Smoke"));
    ASSERT_EQ(levelParticleGroups().size(), 1u);
    // The empty group keeps groups and lines paired: one line, one group, even if nothing was
    // spawned.
    EXPECT_TRUE(levelParticleGroups()[0].empty());
    EXPECT_EQ(levelParticleLines().size(), 1u);
    // A position without an emitter name is not claimed.
    EXPECT_FALSE(offer(readParticles, "PARTICLES 0 0 0"));
}

// ---------------------------------------------------------------- force boxes

TEST_F(LevelObjectsTest, ForceBoxLines) {
    // Tokens count from 0 with the keyword, so in "forcebox2 1 2 3 4 5 NR" the NR is token 6 and
    // stops the box following the camera, while an extra "x" pushes it to 7, where it is ignored.
    // The last row is too short: it switches box 0 off but does not store 7 8 9 10, so the values
    // of the first row are expected again.
    struct Case {
        const char* name;
        const char* line;
        int         box;
        bool        enabled;
        bool        follows;
        float       minX, maxX, minY, maxY, strength;
    };
    // One run in this order: each line sees what the earlier ones left.
    const Case cases[] = {
        {"box 1 follows the camera", "FORCEBOX -10 10 -20 20 6", 0, true, true, -10, 10, -20, 20, 6},
        {"box 2 without rotation", "forcebox2 1 2 3 4 5 NR", 1, true, false, 1, 2, 3, 4, 5},
        {"NR is token 6 only", "FORCEBOX2 1 2 3 4 5 x NR", 1, true, true, 1, 2, 3, 4, 5},
        {"five tokens disable the box", "FORCEBOX 7 8 9 10", 0, false, true, -10, 10, -20, 20, 6},
    };
    // Collects the offered lines to show that they are kept word for word and in order, including
    // the one that only disables a box.
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(offer(readForceBox, c.line));
        lines.push_back(c.line);
        const ForceBox& box = forceBoxRecord(c.box);
        EXPECT_EQ(box.enabled != 0, c.enabled);
        EXPECT_EQ(box.followsCamera != 0, c.follows);
        EXPECT_EQ(box.minX, c.minX);
        EXPECT_EQ(box.maxX, c.maxX);
        EXPECT_EQ(box.minY, c.minY);
        EXPECT_EQ(box.maxY, c.maxY);
        EXPECT_EQ(box.strength, c.strength);
    }
    EXPECT_EQ(forceBoxLines(), lines);
    EXPECT_FALSE(offer(readForceBox, "FORCEBOX3 1 2 3 4 5"));
    clearForceBoxLines();
    EXPECT_TRUE(forceBoxLines().empty());
}

TEST_F(LevelObjectsTest, TheFirstBoxsRotateFlagOutlivesTheMap) {
    levelObjectsResetForTest();
    // Follows one flag through a chain of lines, so the rows cannot be reordered. Only the first
    // box's lines touch it: without NR they set it, even when too short to define a box, and NR in
    // either case clears it.
    struct Step {
        const char* name;
        const char* line;      // null: the level clear's share
        bool        rotates;
    };
    // One run in this order.
    const Step steps[] = {
        {"set by a FORCEBOX line", "FORCEBOX 0 1 0 1 2", true},
        {"cleared by a seventh token NR", "FORCEBOX 0 1 0 1 2 nr", false},
        {"the second box leaves it", "FORCEBOX2 0 1 0 1 2", false},
        {"set again, even by a short line", "FORCEBOX 0 1", true},
        {"kept into the next map", nullptr, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.line != nullptr) {
            EXPECT_TRUE(offer(readForceBox, s.line));
        } else {
            // Both halves of what a level clear does to force boxes, the boxes and their
            // remembered lines. Neither may touch the rotate flag.
            physClearForceBoxes();
            clearForceBoxLines();
        }
        EXPECT_EQ(levelForceBoxRotates(), s.rotates);
    }
}

// ---------------------------------------------------------------- patrol nodes

TEST_F(LevelObjectsTest, PatrolNodeGrowsSetsAndNodes) {
    ASSERT_NO_FATAL_FAILURE(readFixtureLevel());
    // Set 2 node 1 made sets 0 to 2 and nodes 0 and 1 of set 2; the block
    // with set -1 was refused and read to its end.
    ASSERT_EQ(patrolSetCount(), 3);
    EXPECT_EQ(patrolNodeCount(0), 0);
    EXPECT_EQ(patrolNodeCount(1), 0);
    ASSERT_EQ(patrolNodeCount(2), 2);
    // Node 0 was never written in the level. It exists only because node 1 needed a place after
    // it, and holds the default id and position.
    EXPECT_EQ(patrolNode(2, 0).id, -1);
    EXPECT_TRUE(vec3IsZero(patrolNode(2, 0).position));
    EXPECT_EQ(patrolNode(2, 1).id, 7);
    EXPECT_EQ(patrolNode(2, 1).position.z, 3.0f);
    EXPECT_EQ(patrolNode(2, 5).id, -1);               // outside the lists: a default node
    // A negative set is answered with 0 nodes, so a caller can loop over the count without
    // checking the set first.
    EXPECT_EQ(patrolNodeCount(-1), 0);
}

TEST_F(LevelObjectsTest, PatrolNodeIndicesOutsideTheLimitsAreRefused) {
    // The limits are 256 sets and 1024 nodes in a set, so 256 and 1024 are the first indices
    // refused. The last row does not fit in a 32-bit integer and must be refused too, not wrapped
    // into range.
    const char* lines[] = {
        "PATROLNODE -1 0 {\npos 1 1 1\n}\n",
        "PATROLNODE 0 -3 {\npos 1 1 1\n}\n",
        "PATROLNODE 256 0 {\n}\n",
        "PATROLNODE 0 1024 {\n}\n",
        "PATROLNODE 99999999999 0 {\n}\n",
    };
    for (const char* text : lines) {
        SCOPED_TRACE(text);
        clearConsoleReports();
        // A refused block is still claimed, because the reader has recognised it and reads it to
        // its end. Its lines would otherwise be offered as level lines of their own.
        EXPECT_TRUE(offer(readPatrolNode, text));
        EXPECT_EQ(patrolSetCount(), 0);
        // One report for the whole block, not one for each line in it.
        EXPECT_EQ(consoleReportCount(), 1);
    }
    // The largest indices are still accepted.
    EXPECT_TRUE(offer(readPatrolNode, "PATROLNODE 255 1023 {\n}\n"));
    // Writing node 1023 grows the set to 1024 nodes.
    EXPECT_EQ(patrolNodeCount(255), 1024);
    // Not a block, or too short: not claimed.
    EXPECT_FALSE(offer(readPatrolNode, "PATROLNODE 1 2\n"));
    EXPECT_FALSE(offer(readPatrolNode, "PATROLNODE 1 {\n}\n"));
}

TEST_F(LevelObjectsTest, NearestPatrolNode) {
    // Start values no search can produce. With no nodes at all the search returns false and must
    // leave the outputs as they were.
    int set = -5, index = -5;
    EXPECT_FALSE(nearestPatrolNode({0.0f, 0.0f, 0.0f}, set, index));
    EXPECT_EQ(set, -5);

    const std::string level =
        "PATROLNODE 0 0 {\npos 10 0 0\n}\n"
        "PATROLNODE 0 1 {\npos 0 3 0\n}\n"
        "PATROLNODE 0 2 {\npos 3 0 0\n}\n"
        "PATROLNODE 1 0 {\npos -3 0 0\n}\n"
        "PATROLNODE 1 1 {\npos 20 20 4\n}\n";
    // One reader call consumes a whole block up to its "}", so the loop's next line is again a
    // PATROLNODE keyword.
    CScriptFile file;
    file.OpenBuffer(level.data(), static_cast<int>(level.size()));
    while (file.NextLine()) ASSERT_TRUE(readPatrolNode(file));

    // From the origin, nodes (0, 1), (0, 2) and (1, 0) are all 3 away and node (0, 0) is 10 away,
    // so the first of the equals wins. Raising the point to z = 9 keeps the tie, with a squared
    // distance of 90 for the three. From x = -2 node (1, 0) is only 1 away and wins although its
    // set comes later.
    struct Case {
        const char* name;
        Vec3        at;
        int         set, index;
    };
    const Case cases[] = {
        {"equal distance in one set: the lower index", {0.0f, 0.0f, 0.0f}, 0, 1},
        {"equal distance in two sets: the lower set", {0.0f, 0.0f, 9.0f}, 0, 1},
        {"nearest in the later set", {-2.0f, 0.0f, 0.0f}, 1, 0},
        {"height counts", {20.0f, 20.0f, 0.0f}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(nearestPatrolNode(c.at, set, index));
        EXPECT_EQ(set, c.set);
        EXPECT_EQ(index, c.index);
    }
}

// ---------------------------------------------------------------- details

TEST_F(LevelObjectsTest, DetailsGroupInstancesByTeamAndRecord) {
    CDetailApp app;
    ASSERT_NO_FATAL_FAILURE(readFixtureLevel());

    // One template per (team, record name ignoring case); the record's
    // class, scale and the team's configuration line.
    EXPECT_EQ(app.created, (std::vector<std::string>{"Scenery Rock 3.000000 . team 1",
                                                     "Scenery Rock 3.000000 . team 2"}));
    const std::vector<CLevelDetail>& groups = levelDetails();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].team, 1);
    EXPECT_EQ(groups[0].quality, 1);
    EXPECT_EQ(groups[0].sphere.w, 2.0f);
    ASSERT_EQ(groups[0].instances.size(), 2u);     // the 14-token line added nothing
    EXPECT_EQ(groups[1].team, 2);
    EXPECT_EQ(groups[1].instances.size(), 1u);
    // A record that does not exist keeps its instances without template.
    EXPECT_EQ(groups[2].recordName, "Missing");
    // The group without a record explains why three groups led to only two create calls.
    EXPECT_EQ(groups[2].object, nullptr);
    EXPECT_EQ(groups[2].sphere.w, kNoDetailSphere);
    EXPECT_EQ(groups[2].instances.size(), 1u);

    // Instance spheres: the local centre (1, 0, 0) placed by the transform,
    // the radius times the longest row. The second instance is scaled by 2.
    const CLevelDetailInstance& plain  = groups[0].instances[0];
    const CLevelDetailInstance& scaled = groups[0].instances[1];
    // 10 from the position plus the local centre's 1.
    EXPECT_EQ(plain.sphere.x, 11.0f);
    EXPECT_EQ(plain.sphere.w, 2.0f);
    EXPECT_EQ(plain.shadow, 1);
    // The scale applies to the centre too: 20 + 2 * 1 = 22. The radius becomes 2 * 2 = 4.
    EXPECT_EQ(scaled.sphere.x, 22.0f);
    EXPECT_EQ(scaled.sphere.w, 4.0f);
    EXPECT_EQ(scaled.shadow, 0);
    EXPECT_EQ(scaled.transform.m[0], 2.0f);
    EXPECT_EQ(scaled.transform.m[12], 20.0f);
    // A detail line carries twelve numbers, three rows and a position, so the last column of the
    // matrix is not in the file and has to be filled in by the reader.
    EXPECT_EQ(scaled.transform.m[15], 1.0f);

    // The map details were built 16 x 16 from every instance sphere: the
    // four instances lie in occupied cells.
    EXPECT_EQ(mapDetails().cellCount, 256);
    for (const CLevelDetail& group : groups)
        for (const CLevelDetailInstance& instance : group.instances) {
            // Checked fatally before the value is used as an index into the cells.
            ASSERT_GE(instance.cell, 0);
            ASSERT_LT(instance.cell, 256);
            // A cell's radius must be at least that of any instance in it, or the cell would not
            // enclose what it holds.
            EXPECT_GE(mapDetails().cells[static_cast<size_t>(instance.cell)].w, instance.sphere.w);
        }
}

TEST_F(LevelObjectsTest, DetailReports) {
    // A full line has 15 tokens: the "d", the record name, the team and twelve numbers. One fewer
    // drops the instance without a report, while an unknown option is reported but the instance
    // stays.
    struct Case {
        const char* name;
        const char* member;
        int         instances;
        const char* report;        // part of the last report, "" for none
    };
    const Case cases[] = {
        {"a plain line", "d Rock 1 1 0 0 0 1 0 0 0 1 0 0 0", 1, ""},
        {"fourteen tokens are skipped silently", "d Rock 1 1 0 0 0 1 0 0 0 1 0 0", 0, ""},
        {"unknown option", "d Rock 1 1 0 0 0 1 0 0 0 1 0 0 0 /shiny", 1, "unknown setting on detail"},
        {"other member line", "rock 1 2", 0, "expecting detail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        levelObjectsResetForTest();
        clearConsoleReports();
        // The block is claimed in every case, whatever its member lines contain.
        EXPECT_TRUE(offer(readDetails, std::string("details {\n") + c.member + "\n}\n"));
        int count = 0;
        // Summed over the groups, so the result does not depend on whether an instance was given a
        // group of its own.
        for (const CLevelDetail& group : levelDetails()) count += static_cast<int>(group.instances.size());
        EXPECT_EQ(count, c.instances);
        if (c.report[0] == '\0') {
            EXPECT_EQ(consoleReportCount(), 0);
        } else {
            EXPECT_NE(lastConsoleReport().find(c.report), std::string::npos) << lastConsoleReport();
        }
    }
}

TEST_F(LevelObjectsTest, DetailPassDrawsByQualityWithoutShadowWhereAsked) {
    CDetailApp app;
    ASSERT_NO_FATAL_FAILURE(readFixtureLevel());
    // Rock has quality 1, so its groups are drawn while the graphics level's value is at most 1.
    // Three draws are expected from four instances: 10 and 20 from the first group and 30 from the
    // second, while the group for the missing record has no template to draw. Only the instance at
    // 20 was read without shadow.
    struct Case {
        const char*           name;
        int                   level;
        std::vector<DrawCall> drawn;
    };
    const Case cases[] = {
        {"level 0 draws every template's instances", 0, {{10.0f, false}, {20.0f, true}, {30.0f, false}}},
        {"level 1 still draws quality 1", 1, {{10.0f, false}, {20.0f, true}, {30.0f, false}}},
        {"level 2 is above the groups' quality", 2, {}},
        {"the unused quality row counts as 0", 3, {{10.0f, false}, {20.0f, true}, {30.0f, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log adds up, so without this a case would also see the draws of the cases before it.
        drawLog().clear();
        resetGraphics(1280, 720, c.level, 0);
        drawLevelDetails();
        EXPECT_EQ(drawLog(), c.drawn);
    }
    resetGraphicsForTest();
    renderer::shutdown();
}

// Only instances in the view's frustum are drawn: the view looks along +x
// from x = 15, so the instance at x = 10 is behind it.
TEST_F(LevelObjectsTest, TheDetailPassDrawsWhatTheViewSees) {
    CDetailApp app;
    ASSERT_NO_FATAL_FAILURE(readFixtureLevel());
    CGameCameraPose camera;
    // The instance at x = 10 has its sphere centre at 11 and a radius of 2, so it ends at 13,
    // fully behind the camera. At 15 the camera is still clear of the next sphere, which spans 18
    // to 26.
    camera.position  = {15.0f, 0.0f, 0.0f};
    camera.lookAt    = {16.0f, 0.0f, 0.0f};
    camera.direction = {1.0f, 0.0f, 0.0f};
    camera.fov       = 60.0f;
    setViewParameters(60.0f, 0.2f, 1000.0f);
    setupCameraFromRecord(camera);
    drawLog().clear();
    drawLevelDetails();
    // The view is shared state as well and is not part of the fixture's own reset, so the test
    // puts it back itself.
    viewResetForTest();
    const std::vector<DrawCall> expected = {{20.0f, true}, {30.0f, false}};
    EXPECT_EQ(drawLog(), expected);
}

TEST_F(LevelObjectsTest, TheScenePassDrawsTheDetailsOnce) {
    // The templates are left out of the object walk (kept on clear) and
    // drawn per instance by the level's detail pass within the same scene
    // pass. The frame's view sees all three instances from afar.
    CDetailApp app;
    ASSERT_NO_FATAL_FAILURE(readFixtureLevel());
    setViewParameters(60.0f, 0.2f, 1000.0f);
    // Stands 200 units off to the side and looks at x = 20, the middle of the instances at 10, 20
    // and 30, so that the frustum hides none of them.
    setDefaultViewPos({20.0f, -200.0f, 0.0f});
    setDefaultLookPos({20.0f, 0.0f, 0.0f});
    drawLog().clear();
    // Runs a complete frame instead of the detail pass alone. A template that the object walk drew
    // as well would add an entry to the log and fail the comparison.
    renderFrame();
    viewResetForTest();
    const std::vector<DrawCall> expected = {{10.0f, false}, {20.0f, true}, {30.0f, false}};
    EXPECT_EQ(drawLog(), expected);
}

// ---------------------------------------------------------------- area masks

TEST_F(LevelObjectsTest, AreaMasks) {
    struct Point {
        float x, y;
    };
    // Shapes are given as points followed by a reference point R that picks the side. In the first
    // Plane2D row the line runs through (0, 0) and (0, 1) and R is (5, 0), so x > 0 is inside. The
    // plane pair bounds only x, between 0 and 10, which is why (5, 100) is inside. The layer name
    // ignores case, and as values "t", "1" and "2" mean true, "f" and "0" false.
    struct Case {
        const char*        name;
        const char*        line;
        bool               kept;
        bool               value;
        std::vector<Point> inside;
        std::vector<Point> outside;
    };
    const Case cases[] = {
        {"All", "AREAMASK RFL All t", true, true, {{0, 0}, {-1e6f, 3}}, {}},
        {"Plane2D: the side of R", "AREAMASK RFL Plane2D f 0 0 0 1 5 0", true, false, {{1, 0}, {0.5f, -9}},
         {{-1, 0}, {0, 5}}},
        {"Plane2D flipped by R", "AREAMASK RFL Plane2D 1 0 0 0 1 -5 0", true, true, {{-1, 0}}, {{1, 0}}},
        {"InnerPlanePair2D: between two lines", "AREAMASK RFL InnerPlanePair2D 0 0 0 0 1 10 0 10 1 5 0", true,
         false, {{5, 100}, {9.9f, 0}}, {{-1, 0}, {11, 0}, {10, 3}}},
        {"Quad2D: inside all four sides", "AREAMASK rfl Quad2D 2 0 0 10 0 10 10 0 10 5 5", true, true,
         {{5, 5}, {0.1f, 9.9f}}, {{11, 5}, {5, -1}, {0, 5}}},
        {"another layer is not kept", "AREAMASK Paint All t", false, false, {}, {}},
        {"too few points", "AREAMASK RFL Quad2D t 0 0 10 0 10 10 0 10 5", false, false, {}, {}},
        {"unknown shape", "AREAMASK RFL Circle t 0 0 4", false, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAreaMasks();
        EXPECT_TRUE(offer(readAreaMask, c.line));
        // The line is kept even when no mask comes of it, as for another layer, an unknown shape
        // or missing points.
        EXPECT_EQ(areaMaskLines(), std::vector<std::string>{c.line});
        ASSERT_EQ(areaMasks().size(), c.kept ? 1u : 0u);
        // Without a mask there is no element 0 to look at below.
        if (!c.kept) continue;
        const CAreaMask& mask = areaMasks()[0];
        EXPECT_EQ(mask.value, c.value);
        for (const Point& p : c.inside) EXPECT_TRUE(mask.Contains(p.x, p.y)) << p.x << " " << p.y;
        // Some of these points lie exactly on an edge, such as (0, 5) for the quad: the edge
        // itself counts as outside.
        for (const Point& p : c.outside) EXPECT_FALSE(mask.Contains(p.x, p.y)) << p.x << " " << p.y;
    }
    // Claimed whatever the count; a line of fewer than 4 tokens keeps nothing.
    clearAreaMasks();
    EXPECT_TRUE(offer(readAreaMask, "AREAMASK RFL All"));
    EXPECT_TRUE(areaMaskLines().empty());
}

// ---------------------------------------------------------------- limits

TEST_F(LevelObjectsTest, ListsAreCapped) {
    std::string level;
    // Three lines more than the list can take.
    for (int i = 0; i < kMaxLevelObjectLines + 3; ++i) level += "AREAMASK RFL All t\n";
    CScriptFile file;
    file.OpenBuffer(level.data(), static_cast<int>(level.size()));
    clearConsoleReports();
    while (file.NextLine()) ASSERT_TRUE(readAreaMask(file));
    EXPECT_EQ(areaMaskLines().size(), static_cast<size_t>(kMaxLevelObjectLines));
    // Masks stop at the same count as the lines, so a line that was turned away adds no mask
    // either.
    EXPECT_EQ(areaMasks().size(), static_cast<size_t>(kMaxLevelObjectLines));
    // One report for each of the three surplus lines, although both lists are full. The loop above
    // also shows that these lines are still claimed.
    EXPECT_EQ(consoleReportCount(), 3);
}

}  // namespace
