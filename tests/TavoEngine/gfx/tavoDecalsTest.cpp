// Decals: the types file, spawning and its refusals, placement on a known
// ground (flat, with holes and off-limits patches), the per-frame placement
// budget, fading, the batches drawn, and the "decals" command.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoSession.h"
#include "tests/support/decalFixtures.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/testPacks.h"

namespace {

using decal_test::block;
using decal_test::ground;
using decal_test::live;
using decal_test::loadTypes;
using decal_test::Patch;
using decal_test::type;

// Seconds per update where a test does not depend on exact ages. It is a tenth of the one-second
// default lifespan, so decals outlive a few updates.
constexpr float kFrame = 0.1f;

// Decal types, live decals, session flags and console reports are state shared by the whole
// process, so each test starts and ends with a reset. A test then loads types from text, spawns
// decals, calls updateDecals to have them placed or dropped, and looks at the type's instances and
// drawList.
class Decals : public testing::Test {
protected:
    void SetUp() override {
        reset();
        // The material has to be mounted before a test loads its types, because a type whose
        // material is not found is not kept.
        test_packs::mountMembers({decal_test::kMaterialMember}, "decals");
        decal_test::useFakeGround();
    }
    void TearDown() override {
        // The types refer to materials, so they go before the material cache is cleared, and the
        // packs are unmounted last.
        reset();
        clearMaterialCache();
        unmountAllPacks();
    }
    // Static and free of mounts. Tests that reset the decals again inside a loop and then place
    // some call useFakeGround again after it.
    static void reset() {
        decalsResetForTest();
        setSessionFlags(0);
        clearConsoleReports();
    }
    // Returns whether the spawn was accepted. Names are hashed without case, so "blast" finds a
    // type written "Blast". spawnDecalTimed, used directly in other tests, takes the orientation
    // from the caller as well.
    static bool spawnAt(const char* name, const Vec3& at) {
        return spawnDecal(nameHashNoCase(name), at);
    }
};

// A placed object as a line's target.
struct CPlaced : public CPhysObj {
    CPlaced() : CPhysObj(false) {}
};

// ------------------------------------------------------------------ loading

TEST_F(Decals, KeysDefaultsAndSymbols) {
    // "Blast" sets nearly every key, while "Plain" gives only material, dim and maxcount and so
    // shows the defaults. $alias leads to $life, whose first value 12 holds, so "lifespan $alias
    // 2" reads as 12 and 2, and "size 4 $life" as 4 and 12.
    loadTypes("symbol $life 12\n"
              "symbol $life 99\n"                 // the first one wins
              "symbol $alias $life\n"             // a symbol's value through another
              "symbol $no false\n"
              "decal Blast {\n"
              "  material mat_TestDecal\n"
              "  dim 3 4\n"
              "  maxcount 5\n"
              "  lifespan $alias 2\n"
              "  size 4 $life\n"
              "  sizeY 2 1\n"
              "  orientation 45 90\n"
              "  zoffset 0.25\n"
              "  rayextents 10 -5\n"
              "  color 0.5 0.25 1 0.75\n"
              "  alpha linearFadeOutAt 3\n"
              "  vertintersect $no\n"
              "  excludeArchtype OffLimits\n"
              "  excludeArchtype lava\n"          // no such kind: ignored
              "  permanent true\n"
              "  segRayDbg 1\n"
              "  gfxQuality 1\n"
              "}\n"
              "decal Plain {\n"
              "  material mat_TestDecal\n"
              "  dim 2 2\n"
              "  maxcount 1\n"
              "}\n");
    const CDecalType* t = type("blast");
    ASSERT_NE(t, nullptr) << "names are looked up without case";
    EXPECT_EQ(t->name, "Blast");
    EXPECT_EQ(t->nameHash, nameHashNoCase("blast"));
    EXPECT_NE(t->material, nullptr);
    EXPECT_EQ(t->dimX, 3);
    EXPECT_EQ(t->dimY, 4);
    EXPECT_EQ(t->vertsPerDecal, 12);
    // Two triangles for each cell between the points: 2 x (3 - 1) x (4 - 1) = 12, equal to the 12
    // points only by chance of this grid.
    EXPECT_EQ(t->trisPerDecal, 12);
    EXPECT_EQ(t->maxCount, 5);
    EXPECT_EQ(t->lifespanBase, 12.0f);
    EXPECT_EQ(t->lifespanVar, 2.0f);
    EXPECT_EQ(t->sizeBase, 4.0f);
    EXPECT_EQ(t->sizeVar, 12.0f);
    EXPECT_EQ(t->sizeYBase, 2.0f);
    EXPECT_EQ(t->orientationVar, 90.0f);
    EXPECT_EQ(t->zOffset, 0.25f);
    EXPECT_EQ(t->rayTop, 10.0f);
    EXPECT_EQ(t->rayBottom, -5.0f);
    EXPECT_EQ(t->color.y, 0.25f);
    EXPECT_EQ(t->color.w, 0.75f);
    EXPECT_EQ(t->alphaMode, kDecalAlphaLinearFadeOutAt);
    EXPECT_EQ(t->fadeTime1, 3.0f);
    EXPECT_FALSE(t->vertIntersect);
    EXPECT_TRUE(t->excluded[kDecalSurfaceOffLimits]);
    EXPECT_FALSE(t->excluded[kDecalSurfaceGrass]);
    EXPECT_EQ(t->gfxQuality, 1);
    // One entry per grid point, with the column changing fastest. Index 1 is column 1 of 0..2, so
    // x is 1/2; index 11 is the last point of the last row, so y is 1.
    ASSERT_EQ(t->gridUV.size(), 12u);
    EXPECT_EQ(t->gridUV[1].x, 0.5f) << "columns inside rows";
    EXPECT_EQ(t->gridUV[11].y, 1.0f);

    // None of these values is written in the block of "Plain"; each is what a type gets when the
    // key is absent.
    const CDecalType* p = type("plain");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->lifespanBase, 1.0f);
    EXPECT_EQ(p->sizeBase, 1.0f);
    EXPECT_EQ(p->zOffset, 0.1f);
    EXPECT_EQ(p->rayTop, 30.0f);
    EXPECT_EQ(p->rayBottom, -30.0f);
    EXPECT_EQ(p->alphaMode, kDecalAlphaLinearFadeOut);
    EXPECT_TRUE(p->vertIntersect);
    EXPECT_EQ(p->gfxQuality, 2);
}

// Each row loads its text and looks for type "t". A block that is incomplete, malformed or never
// closed yields no type at all, whereas a bad line inside a good block is skipped and the earlier
// value stays: "dim 3 3 3" leaves the grid 2 wide.
TEST_F(Decals, WhichBlocksMakeATypeAndWhichLinesCount) {
    const struct {
        const char* name;
        std::string text;
        bool        kept;
        // Compared only for rows that are kept; the zeros of the others are never looked at. An
        // alpha mode that is unknown or lacks its time leaves the default, 1.
        int         dimX, maxCount, alphaMode;
    } kCases[] = {
        {"complete", block("t", ""), true, 2, 16, 1},
        {"no material", "decal t {\n dim 2 2\n maxcount 1\n}\n", false, 0, 0, 0},
        {"unknown material", "decal t {\n material nothing\n dim 2 2\n maxcount 1\n}\n", false, 0, 0, 0},
        {"grid of one column", "decal t {\n material mat_TestDecal\n dim 1 4\n maxcount 1\n}\n", false, 0, 0, 0},
        {"no count", "decal t {\n material mat_TestDecal\n dim 2 2\n maxcount 0\n}\n", false, 0, 0, 0},
        {"never closed", "decal t {\n material mat_TestDecal\n dim 2 2\n maxcount 1\n", false, 0, 0, 0},
        {"block line with a fourth word", "decal t x {\n material mat_TestDecal\n dim 2 2\n maxcount 1\n}\n",
         false, 0, 0, 0},
        {"wrong counts ignored", block("t", " dim 3 3 3\n maxcount 4 4\n"), true, 2, 16, 1},
        {"keys in any case", "DECAL t {\n MATERIAL mat_TestDecal\n Dim 3 2\n MaxCount 2\n}\n", true, 3, 2, 1},
        {"alpha none", block("t", " alpha None\n"), true, 2, 16, 0},
        {"alpha fade-out-at without its time", block("t", " alpha linearFadeOutAt\n"), true, 2, 16, 1},
        {"alpha in-then-out", block("t", " alpha linearFadeInThenOut 1 2\n"), true, 2, 16, 3},
        {"alpha unknown", block("t", " alpha sparkle\n"), true, 2, 16, 1},
        {"first of a name wins", block("t", "", 7) + block("T", "", 9), true, 2, 7, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Needed before every row: the first type of a name wins, so the "t" of an earlier row
        // would hide the new one.
        decalsResetForTest();
        loadTypes(c.text);
        const CDecalType* t = type("t");
        ASSERT_EQ(t != nullptr, c.kept);
        // Nothing further to compare for a type that was rightly not kept.
        if (t == nullptr) continue;
        EXPECT_EQ(t->dimX, c.dimX);
        EXPECT_EQ(t->maxCount, c.maxCount);
        EXPECT_EQ(t->alphaMode, c.alphaMode);
    }
}

// A grid side costs a ray per point and placement, so it is held to 32; a
// type's live decals must fit its one 16-bit batch, so maxcount is lowered
// to fit. Both with a parser report.
TEST_F(Decals, GridsAndCountsAreHeldToWhatOneBatchCanDraw) {
    // A batch can address 65,536 points, the number of values a 16-bit index has. 25 points a
    // decal gives 65,536 / 25 = 2621.44, cut to 2621; 4 points gives 16,384; 256 points fits
    // exactly 256 times, so only a count of 257 is lowered.
    const struct {
        const char* name;
        const char* dim;
        int         maxCount;
        // The values after lowering. Sides are compared apart, so "33 2" must become 32 x 2 and
        // leave the second side alone.
        int         dimX, dimY, keptCount;
        bool        reported;
    } kCases[] = {
        {"3,000 of 25 points", "5 5", 3000, 5, 5, 2621, true},
        {"exactly 65,536 points", "16 16", 256, 16, 16, 256, false},
        {"one point over", "16 16", 257, 16, 16, 256, true},
        {"a side of 33", "33 2", 1, 32, 2, 1, true},
        {"a side of a million", "4 1000000", 1, 4, 32, 1, true},
        {"a huge count", "2 2", 2147483647, 2, 2, 16384, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        decalsResetForTest();
        // Cleared for each row, since the report check must not count a message from the row
        // before.
        clearConsoleReports();
        loadTypes(std::string("decal t {\n material mat_TestDecal\n dim ") + c.dim + "\n maxcount " +
                  std::to_string(c.maxCount) + "\n}\n");
        const CDecalType* t = type("t");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->dimX, c.dimX);
        EXPECT_EQ(t->dimY, c.dimY);
        EXPECT_EQ(t->maxCount, c.keptCount);
        // The texture coordinates follow the lowered grid: the 33 x 2 row has 32 x 2 = 64 of them,
        // not 66.
        EXPECT_EQ(t->gridUV.size(), static_cast<size_t>(c.dimX * c.dimY));
        // Checked in both directions: a type that just fits must load silently, and one that was
        // lowered must say so.
        EXPECT_EQ(consoleReportCount() > 0, c.reported) << lastConsoleReport();
        if (c.reported) {
            EXPECT_NE(lastConsoleReport().find("Parser Error: decal t"), std::string::npos);
        }
    }
}

// With no types file mounted the load leaves loaded false, which keeps a later call free to try
// again. Once a load has succeeded, further calls change nothing.
TEST_F(Decals, TheFileIsReadOnceAndAMissingOneLoadsNothing) {
    loadDecalTypes();
    EXPECT_FALSE(decalManager().loaded);
    EXPECT_TRUE(decalManager().types.empty());

    // The manager is not reset here, so this also shows that the failed attempt above does not
    // block the next one.
    test_packs::mountMembers({decal_test::kMaterialMember, {kDecalTypesFile, block("fromFile", "")}}, "decalFile");
    loadDecalTypes();
    EXPECT_TRUE(decalManager().loaded);
    EXPECT_NE(type("fromFile"), nullptr);
    // Empties the types by hand but leaves loaded set. A call that read the file again would bring
    // "fromFile" back.
    decalManager().types.clear();
    loadDecalTypes();
    EXPECT_TRUE(decalManager().types.empty()) << "read once";
}

// ---------------------------------------------------------------- spawning

TEST_F(Decals, SpawnsAreRefusedWhenTheyMayNotShow) {
    // Every row tries both ways of spawning, so an accepted row leaves two live decals and a
    // refused one none.
    const struct {
        const char* name;
        uint32_t    sessionFlags;
        bool        enabled;
        const char* type;
        bool        accepted;
    } kCases[] = {
        {"a known type", 0, true, "t", true},
        {"no drawing", kSessionNoDraw, true, "t", false},
        {"frames being skipped", kSessionSkipping, true, "t", false},
        {"other session flags", 0x01 | 0x02, true, "t", true},
        {"decals switched off", 0, false, "t", false},
        {"an unknown type", 0, true, "other", false},
    };
    loadTypes(block("t", ""));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Removes the decals but not the types, so the one load above serves all rows.
        clearDecals();
        setSessionFlags(c.sessionFlags);
        setDecalsEnabled(c.enabled);
        EXPECT_EQ(spawnAt(c.type, {0.0f, 0.0f, 0.0f}), c.accepted);
        EXPECT_EQ(spawnDecalTimed(nameHashNoCase(c.type), {0.0f, 0.0f, 0.0f}, 30.0f), c.accepted);
        // Counts "t" even in the row that names "other", so a spawn of an unknown name must not
        // land in a known type either.
        EXPECT_EQ(live("t"), c.accepted ? 2u : 0u);
    }
    // The last row left drawing allowed and decals enabled, so only the hash can be the reason for
    // this refusal.
    EXPECT_FALSE(spawnDecal(0, {0.0f, 0.0f, 0.0f})) << "hash 0 names nothing";
}

// The third argument of block is the type's maxcount, here 3. A full type refuses the new decal
// and does not recycle its oldest; the long lifespan keeps any of them from expiring during the
// test.
TEST_F(Decals, TheCountLimitDropsNewDecalsAndKeepsTheOld) {
    loadTypes(block("t", " lifespan 10 0\n", 3));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(spawnAt("t", {float(i), 0.0f, 0.0f})) << i;
    EXPECT_FALSE(spawnAt("t", {9.0f, 0.0f, 0.0f})) << "a fourth while three live";
    ASSERT_EQ(live("t"), 3u);
    EXPECT_EQ(type("t")->instances[2]->position.x, 2.0f) << "none replaced";

    // A spot freed by a removal takes the next one.
    ground().holes.push_back({-0.6f, -5.0f, 0.4f, 5.0f});   // under the first only
    // Spawning casts no rays, so the hole is noticed only in this update: the first decal is
    // dropped, two remain, and the next spawn fits under the limit of 3 again.
    updateDecals(kFrame);
    ASSERT_EQ(live("t"), 2u);
    EXPECT_TRUE(spawnAt("t", {9.0f, 0.0f, 0.0f}));
}

// Predicts the random values by taking them first, in the order the spawns should take them, and
// then restarting the generator. An additional or reordered draw in the spawn code would shift
// every later value and fail the comparisons.
TEST_F(Decals, DrawnValuesComeFromTheCosmeticGenerator) {
    loadTypes(block("t", " lifespan 10 4\n size 2 1\n orientation 0 360\n") +
              block("square", " size 2 1\n") + block("fixed", " lifespan 10 0\n size 3 0\n sizeY 0 0\n"));
    resetLocalRandomForTest();
    // Three draws for "t": lifespan, X size, orientation, in that order. "square" takes a single
    // one, for its size.
    const float life = mwcRandRange(10.0f, 4.0f);
    const float sizeX = mwcRandRange(2.0f, 1.0f);
    const float turn = mwcRandRange(0.0f, 360.0f);
    const float squareX = mwcRandRange(2.0f, 1.0f);
    // The fifth value, still unused after the three draws of "t" and the one of "square".
    const float next = mwcRandRange(0.0f, 1.0f);
    resetLocalRandomForTest();
    ASSERT_TRUE(spawnAt("t", {1.0f, 2.0f, 3.0f}));
    ASSERT_TRUE(spawnAt("square", {0.0f, 0.0f, 0.0f}));
    // This type gives a spread of 0 for lifespan and size, and the caller supplies the angle 77,
    // so there is nothing left to draw.
    ASSERT_TRUE(spawnDecalTimed(nameHashNoCase("fixed"), {0.0f, 0.0f, 0.0f}, 77.0f));
    const CDecal& d = *type("t")->instances[0];
    EXPECT_EQ(d.lifespan, life);
    EXPECT_EQ(d.lifeLeft, life);
    EXPECT_EQ(d.sizeX, sizeX);
    EXPECT_EQ(d.sizeY, sizeX) << "no Y size: the X one";
    EXPECT_EQ(d.orientation, turn);
    EXPECT_TRUE(d.vertices.empty());
    EXPECT_EQ(type("square")->instances[0]->sizeX, squareX);
    const CDecal& f = *type("fixed")->instances[0];
    EXPECT_EQ(f.lifespan, 10.0f);
    EXPECT_EQ(f.sizeX, 3.0f);
    EXPECT_EQ(f.orientation, 77.0f);
    EXPECT_EQ(mwcRandRange(0.0f, 1.0f), next) << "the fixed type drew nothing";
}

// --------------------------------------------------------------- placement

TEST_F(Decals, PlacementDropsTheGridOnTheGround) {
    // Expected points are in grid order, the column changing fastest. Size 2 puts them 1 to each
    // side of the spot: at (10, 20) the first is (9, 19), at ground height 0 plus the zoffset of
    // 0.1. The spot's own height of 5 does not appear in the result.
    const struct {
        const char*       name;
        const char*       lines;
        Vec3              at;
        float             orientation;
        std::vector<Vec3> vertices;
    } kCases[] = {
        {"vertical rays", " size 2 0\n zoffset 0.1\n", {10.0f, 20.0f, 5.0f}, 0.0f,
         {{9.0f, 19.0f, 0.1f}, {11.0f, 19.0f, 0.1f}, {9.0f, 21.0f, 0.1f}, {11.0f, 21.0f, 0.1f}}},
        {"a separate Y size", " size 2 0\n sizeY 4 0\n zoffset 0\n", {0.0f, 0.0f, 1.0f}, 0.0f,
         {{-1.0f, -2.0f, 0.0f}, {1.0f, -2.0f, 0.0f}, {-1.0f, 2.0f, 0.0f}, {1.0f, 2.0f, 0.0f}}},
        {"turned a quarter", " size 2 0\n zoffset 0\n", {0.0f, 0.0f, 0.0f}, 90.0f,
         {{1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}}},
        // From (0, 0, 30) to each corner 30 below the spot: the hits lie
        // halfway out.
        {"rays from above the centre", " size 4 0\n zoffset 0\n vertintersect false\n", {0.0f, 0.0f, 0.0f}, 0.0f,
         {{-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        decalsResetForTest();
        // Also starts the ray count afresh, which the check for exactly 4 rays relies on.
        decal_test::useFakeGround();
        loadTypes(block("t", c.lines));
        // The timed spawn takes the angle as given. A quarter turn maps (x, y) to (-y, x), so the
        // corner (-1, -1) becomes (1, -1).
        ASSERT_TRUE(spawnDecalTimed(nameHashNoCase("t"), c.at, c.orientation));
        updateDecals(kFrame);
        ASSERT_EQ(live("t"), 1u);
        const CDecal& d = *type("t")->instances[0];
        ASSERT_EQ(d.vertices.size(), c.vertices.size());
        // A tolerance is needed because the sine and cosine of a quarter turn are not exactly 1
        // and 0 in floating point.
        for (size_t i = 0; i < d.vertices.size(); ++i) {
            EXPECT_NEAR(d.vertices[i].x, c.vertices[i].x, 1e-5f) << i;
            EXPECT_NEAR(d.vertices[i].y, c.vertices[i].y, 1e-5f) << i;
            EXPECT_NEAR(d.vertices[i].z, c.vertices[i].z, 1e-5f) << i;
        }
        // One ray for each point of the 2 x 2 grid.
        EXPECT_EQ(ground().rays, 4);
        EXPECT_EQ(type("t")->drawList.size(), 1u);
    }
    EXPECT_EQ(ground().mask, physGroupMaskByName("decalSeg"));
}

// A blast on a cliff edge: one grid ray that misses drops the decal in its
// first placement frame. Marks on a surface kind the type excludes never
// show; other types still land there.
TEST_F(Decals, AMissOrAnExcludedSurfaceDropsTheWholeDecal) {
    // Size 2 puts the corners at -1 and 1 on both axes. The hole from 0.9 to 2 catches only (1,
    // 1), and the off-limits patch from -2 to -0.9 only (-1, -1), so in each of those rows a
    // single corner decides for the whole decal.
    const struct {
        const char* name;
        const char* type;
        Patch       hole, offLimits;
        bool        placed;
    } kCases[] = {
        {"flat ground", "blast", {}, {}, true},
        {"one corner over a hole", "blast", {0.9f, 0.9f, 2.0f, 2.0f}, {}, false},
        {"a hole beside it", "blast", {5.0f, 5.0f, 6.0f, 6.0f}, {}, true},
        {"one corner off limits", "blast", {}, {-2.0f, -2.0f, -0.9f, -0.9f}, false},
        {"off limits, kind not excluded", "track", {}, {-2.0f, -2.0f, 2.0f, 2.0f}, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        decalsResetForTest();
        decal_test::useFakeGround();
        // Assigned and not appended, so each row has only its own hole and patch.
        ground().holes = {c.hole};
        ground().offLimits = {c.offLimits};
        // "track" excludes a kind too, just not the one lying under it, so the row that places it
        // shows that only a matching kind drops a decal.
        loadTypes(block("blast", " size 2 0\n lifespan 5 0\n excludeArchtype offlimits\n") +
                  block("track", " size 2 0\n lifespan 5 0\n excludeArchtype concrete\n"));
        ASSERT_TRUE(spawnAt(c.type, {0.0f, 0.0f, 0.0f}));
        updateDecals(kFrame);
        EXPECT_EQ(live(c.type), c.placed ? 1u : 0u);
        EXPECT_EQ(type(c.type)->drawList.size(), c.placed ? 1u : 0u);
        // Another update must change nothing: a dropped decal does not come back and a placed one
        // stays. The lifespan of 5 rules out age as a cause.
        updateDecals(kFrame);
        EXPECT_EQ(live(c.type), c.placed ? 1u : 0u) << "no second try";
    }
}

// Ten spawned in one frame: four placed that frame, four the next, two the
// one after, and every life counted from the spawn.
TEST_F(Decals, FourPlacementsAFrameAcrossAllTypes) {
    // Two types share the one allowance of four placements a frame, so the test adds up both draw
    // lists.
    loadTypes(block("a", " lifespan 10 0\n") + block("b", " lifespan 10 0\n"));
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(spawnAt("a", {float(i), 0.0f, 0.0f}));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(spawnAt("b", {float(i), 5.0f, 0.0f}));
    // Decals with a placement in the frame or earlier. The fourth frame finds nothing left to
    // place and stays at 10.
    const size_t drawn[] = {4, 8, 10, 10};
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        updateDecals(kFrame);
        EXPECT_EQ(type("a")->drawList.size() + type("b")->drawList.size(), drawn[frame]);
        // Decals still waiting for their turn count as live; being over the budget delays them but
        // does not drop them.
        EXPECT_EQ(live("a") + live("b"), 10u);
        // Waiting decals age like placed ones. After the third frame all ten have 10 - 0.3 = 9.7
        // seconds left, including the two placed only then.
        for (const char* name : {"a", "b"})
            for (const auto& d : type(name)->instances)
                EXPECT_NEAR(d->lifeLeft, 10.0f - kFrame * float(frame + 1), 1e-4f);
    }
    // Ten decals of four points each, cast once in their placement frame.
    EXPECT_EQ(ground().rays, 40) << "placed decals cast no more rays";
}

// The steps 0.25, 0.125 and 0.125 are exact in binary floating point, so the life of 0.5 reaches
// exactly 0 and tests the boundary itself.
TEST_F(Decals, LivesEndAndAPlacedDecalThatLostItsMeshGoes) {
    loadTypes(block("t", " lifespan 0.5 0\n"));
    ASSERT_TRUE(spawnAt("t", {0.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(spawnAt("t", {1.0f, 0.0f, 0.0f}));
    updateDecals(0.25f);
    ASSERT_EQ(type("t")->drawList.size(), 2u);
    // Leaves three vertices where the 2 x 2 grid needs four. This decal still has life left at the
    // next update, so its removal can only come from the mesh.
    type("t")->instances[1]->vertices.pop_back();
    updateDecals(0.125f);
    EXPECT_EQ(live("t"), 1u) << "a mesh of the wrong size is dropped";
    updateDecals(0.125f);
    EXPECT_EQ(live("t"), 0u) << "life spent at exactly 0";

    // A spent life goes before any placement is tried.
    ASSERT_TRUE(spawnAt("t", {0.0f, 0.0f, 0.0f}));
    // The step of 1 second outlasts the lifespan of 0.5, so the new decal is removed in its very
    // first update, and an unchanged count shows that no ray was spent on it.
    const int rays = ground().rays;
    updateDecals(1.0f);
    EXPECT_EQ(live("t"), 0u);
    EXPECT_EQ(ground().rays, rays);
}

// ------------------------------------------------------------------ fading

TEST_F(Decals, FadeFactorsOverALife) {
    struct Point {
        float age, factor;
    };
    // The factor falls in a straight line from the start of the fade to the end of the 10-second
    // life. Out at 4, age 7 gives (10 - 7) / (10 - 4) = 0.5. In over 0.5, age 0.25 gives 0.25 /
    // 0.5 = 0.5; out at 2, age 9.6 gives 0.4 / 8 = 0.05.
    const struct {
        const char*        name;
        const char*        alpha;
        std::vector<Point> points;   // ages reached by frame steps from 0
    } kCases[] = {
        {"none", "none", {{1.0f, 1.0f}, {9.5f, 1.0f}}},
        {"linear", "linearFadeOut", {{0.0f, 1.0f}, {2.5f, 0.75f}, {5.0f, 0.5f}, {9.0f, 0.1f}}},
        {"out at 4", "linearFadeOutAt 4", {{1.0f, 1.0f}, {4.0f, 1.0f}, {7.0f, 0.5f}, {9.4f, 0.1f}}},
        {"in 0.5, out at 2", "linearFadeInThenOut 0.5 2",
         {{0.0f, 0.0f}, {0.25f, 0.5f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {6.0f, 0.5f}, {9.6f, 0.05f}}},
        // A fade that would start at or after the end never does: the
        // decal is gone first.
        {"out at the lifespan", "linearFadeOutAt 10", {{5.0f, 1.0f}, {9.9f, 1.0f}}},
        {"out beyond the lifespan", "linearFadeOutAt 12", {{5.0f, 1.0f}, {9.9f, 1.0f}}},
        {"in-then-out beyond the lifespan", "linearFadeInThenOut 0 15", {{0.0f, 1.0f}, {5.0f, 1.0f}, {9.9f, 1.0f}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        decalsResetForTest();
        decal_test::useFakeGround();
        loadTypes(block("t", std::string(" lifespan 10 0\n alpha ") + c.alpha + "\n"));
        ASSERT_TRUE(spawnAt("t", {0.0f, 0.0f, 0.0f}));
        float age = 0.0f;
        for (const Point& p : c.points) {
            // Ages in a row must not decrease, as time only moves forward. A point at age 0 is
            // read straight after the spawn, before any update.
            if (p.age > age) updateDecals(p.age - age);
            age = p.age;
            ASSERT_EQ(live("t"), 1u) << "age " << p.age;
            const CDecalType& t = *type("t");
            EXPECT_NEAR(t.FadeFactor(*t.instances[0]), p.factor, 1e-4f) << "age " << p.age;
        }
        // The added millisecond makes up for rounding in the summed steps, which could otherwise
        // leave a sliver of life.
        updateDecals(10.0f - age + 1e-3f);
        EXPECT_EQ(live("t"), 0u) << "gone at 10 s";
    }
}

// ----------------------------------------------------------------- drawing

TEST_F(Decals, OneBatchPerTypeOnTheSceneDecalView) {
    drawn_beams::CRecordedFrames frames;
    frames.Start();
    // Materials the null layer draws with, in place of the plain one.
    unmountAllPacks();
    // The fixture's pack also has a mat_TestDecal. A cached copy of it would stand in for the one
    // mounted next.
    clearMaterialCache();
    test_packs::mountMembers(drawn_beams::beamMaterialMembers({"mat_TestDecal", "mat_OtherDecal"}), "decalDraw");
    // "idle" gets no decals and must therefore add no draw. The colour's alpha of 0.3 is set only
    // to show later that it is not used.
    loadTypes(block("a", " lifespan 10 0\n size 2 0\n zoffset 0\n color 1 0.5 0 0.3\n") +
              "decal b {\n material mat_OtherDecal\n dim 3 2\n maxcount 4\n lifespan 10 0\n alpha none\n}\n" +
              block("idle", ""));
    ASSERT_TRUE(spawnAt("a", {0.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(spawnAt("a", {10.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(spawnAt("b", {0.0f, 10.0f, 0.0f}));
    // Places all three decals at once, being within the budget of four, and brings them to a
    // quarter of their 10-second life.
    updateDecals(2.5f);
    // Drawing must come after the update that fills the draw lists and before the frame call whose
    // log is examined.
    drawDecals();
    renderer::frame();

    std::vector<const renderer::CLogDraw*> draws;
    for (const renderer::CLogView& view : renderer::lastFrameLog().views)
        for (const renderer::CLogDraw& draw : view.draws) {
            EXPECT_EQ(view.id, kDecalView);
            draws.push_back(&draw);
        }
    ASSERT_EQ(draws.size(), 2u) << "one per type with decals to draw";

    // Type a (the map's order): two decals of 4 points and 2 triangles.
    const renderer::CLogDraw& a = *draws[type("a")->nameHash < type("b")->nameHash ? 0 : 1];
    // Types are drawn in the order of their name hashes, so the position of each draw is worked
    // out from the hashes and not from the order in the text.
    const renderer::CLogDraw& b = *draws[type("a")->nameHash < type("b")->nameHash ? 1 : 0];
    // Both decals of the type share one vertex buffer, 2 x 4 points, instead of having a draw
    // each.
    ASSERT_EQ(a.transientVertexBytes.size(), 8 * sizeof(CUiVertex));
    std::vector<CUiVertex> v(8);
    std::memcpy(v.data(), a.transientVertexBytes.data(), a.transientVertexBytes.size());
    // Vertices 4 to 7 belong to the second decal, so index 5 is its second point: centre 10 plus
    // half of size 2.
    EXPECT_EQ(v[5].x, 11.0f) << "the second decal's second point";
    EXPECT_EQ(v[5].u, 1.0f);
    EXPECT_EQ(v[5].v, 0.0f);
    EXPECT_EQ(v[6].v, 1.0f);
    // Packed colours keep one byte per channel, so 0.5 comes back as a nearby step and the
    // comparisons allow 0.01. The alpha is (10 - 2.5) / 10 = 0.75; multiplied by the colour's 0.3
    // it would be 0.225.
    const Color colour = colorFromPackedABGR(v[0].rgba);
    EXPECT_NEAR(colour.r, 1.0f, 1e-2f);
    EXPECT_NEAR(colour.g, 0.5f, 1e-2f);
    EXPECT_NEAR(colour.a, 0.75f, 1e-2f) << "the fade, not the colour's alpha";
    // Each grid cell becomes two triangles that share the diagonal from its first to its last
    // point: (0, 3, 2) and (0, 1, 3). The second decal repeats them with 4 added, since its points
    // follow the first one's.
    const std::vector<uint16_t> indices = {0, 3, 2, 0, 1, 3, 4, 7, 6, 4, 5, 7};
    EXPECT_EQ(a.transientIndices, indices);

    // Type b: one decal of 3 x 2 points, 4 triangles, faded by nothing.
    EXPECT_EQ(b.transientVertexBytes.size(), 6 * sizeof(CUiVertex));
    // Rows are three points long, so the first cell has corners 0, 1, 3, 4 and the second 1, 2, 4,
    // 5. Both are split like the cell of type "a".
    const std::vector<uint16_t> bIndices = {0, 4, 3, 0, 1, 4, 1, 5, 4, 1, 2, 5};
    EXPECT_EQ(b.transientIndices, bIndices);
    // Copies only the first vertex; the rest of v still holds points of type "a".
    std::memcpy(v.data(), b.transientVertexBytes.data(), sizeof(CUiVertex));
    EXPECT_NEAR(colorFromPackedABGR(v[0].rgba).a, 1.0f, 1e-2f);
    frames.Stop();
}

// A type spawns up to the quality index its gfxQuality names (0 high, 2
// low): a medium-only type shows at high and medium, not at low.
TEST_F(Decals, HigherQualityTypesAreRefusedAtLowerQualities) {
    // "medium" names quality 1 and is refused at 2. "any" names none and gets the default of 2, so
    // all three settings accept it.
    drawn_beams::CRecordedFrames frames;
    frames.Start();
    loadTypes(block("medium", " gfxQuality 1\n") + block("any", ""));
    for (int quality : {0, 1, 2}) {
        SCOPED_TRACE(quality);
        clearDecals();
        resetGraphics(1280, 720, quality, 0);
        // Asserted first, since the expectations below mean nothing if the requested quality did
        // not take effect.
        ASSERT_EQ(getGraphicsQuality(), quality);
        EXPECT_EQ(spawnAt("medium", {0.0f, 0.0f, 0.0f}), quality <= 1);
        EXPECT_TRUE(spawnAt("any", {0.0f, 0.0f, 0.0f}));
    }
    frames.Stop();
}

// The update in between fills the draw lists, so the clear is tested on decals that are already
// being drawn. The final spawn works without loading anything again, which shows that the types
// were kept.
TEST_F(Decals, TheClearEmptiesEveryTypeAndKeepsTheTypes) {
    loadTypes(block("a", "") + block("b", ""));
    ASSERT_TRUE(spawnAt("a", {0.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(spawnAt("b", {0.0f, 0.0f, 0.0f}));
    updateDecals(kFrame);
    clearDecals();
    EXPECT_EQ(live("a") + live("b"), 0u);
    EXPECT_TRUE(type("a")->drawList.empty());
    EXPECT_TRUE(spawnAt("a", {0.0f, 0.0f, 0.0f}));
}

// ----------------------------------------------------------------- command

TEST_F(Decals, TheGenCommandSpawnsAtItsTargetOrTheOrigin) {
    loadTypes(block("Blast", ""));
    CPlaced placed;
    // Three different coordinates, so an exchanged or dropped axis would show.
    placed.SetWorldMatrix(matTranslation({4.0f, 5.0f, 6.0f}));
    const struct {
        const char* line;
        bool        onTarget;
        size_t      spawned;
        Vec3        at;
    } kCases[] = {
        {"decals gen blast", false, 1, {0.0f, 0.0f, 0.0f}},
        {"decals GEN BLAST", true, 1, {4.0f, 5.0f, 6.0f}},
        {"decals gen", false, 0, {}},
        {"decals gen \"\"", false, 0, {}},
        {"decals gen other", false, 0, {}},
        {"decals spawn blast", false, 0, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        clearDecals();
        // With a target the decal goes to the position in the target's world matrix; with a null
        // target it goes to the origin. Lines with no name, an empty or unknown name, or another
        // verb spawn nothing.
        consoleExecute(c.line, c.onTarget ? &placed : nullptr);
        ASSERT_EQ(live("blast"), c.spawned);
        if (c.spawned == 0) continue;
        // No update has run, so this is the position as spawned, before any placement on the
        // ground.
        const Vec3 p = type("blast")->instances[0]->position;
        EXPECT_EQ(p.x, c.at.x);
        EXPECT_EQ(p.y, c.at.y);
        EXPECT_EQ(p.z, c.at.z);
    }
}

// ------------------------------------------------------------ the game's types

// The shipped file: every type its callers name loads with its material
// and texture, without a parser report; blast marks keep off off-limits
// ground.
TEST(GameDecals, TheShippedTypesLoadFromTheBasePack) {
    // Not a test of the fixture above, so it does its own resetting, mounting and cleaning up. It
    // needs the built base pack in the binary directory and stops at once if that is not there.
    const std::filesystem::path pack = std::filesystem::path(QUORVEL_BINARY_DIR) / "varnBase.tpk";
    ASSERT_TRUE(std::filesystem::exists(pack)) << pack;
    decalsResetForTest();
    unmountAllPacks();
    setFileEnableTavoFS(true);
    ASSERT_TRUE(mountPack(pack.c_str())) << lastFileError();
    drawn_beams::CRecordedFrames frames;
    frames.Start();
    // Cleared right before the load, so that the count of 0 below speaks for the types file alone.
    clearConsoleReports();
    loadDecalTypes();
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    ASSERT_TRUE(decalManager().loaded);
    const struct {
        const char* name;
        bool        offLimitsExcluded;
    } kTypes[] = {
        {"ScorchBlast", true},  {"ScorchBig", true},    {"ScorchPumpkin", true}, {"unitDestruction", true},
        {"ScorchSmall", false}, {"tankTreads", false}, {"craftFootprint", false},
    };
    for (const auto& c : kTypes) {
        SCOPED_TRACE(c.name);
        const CDecalType* t = type(c.name);
        ASSERT_NE(t, nullptr);
        // Asserted step by step, because each following line goes through the pointer checked
        // here.
        ASSERT_NE(t->material, nullptr);
        ASSERT_NE(t->material->core, nullptr);
        EXPECT_EQ(t->material->core->name, "decal.mtc");
        EXPECT_NE(t->material->textures[kSlotColor], nullptr);
        // Compared both ways: the small scorch, the treads and the footprint must still be allowed
        // on off-limits ground.
        EXPECT_EQ(t->excluded[kDecalSurfaceOffLimits], c.offLimitsExcluded);
        // Multiplied in 64 bits, so that a huge maxcount cannot overflow and slip under the limit.
        EXPECT_LE(int64_t(t->maxCount) * t->vertsPerDecal, kDecalMaxBatchVerts);
    }
    EXPECT_EQ(type("ScorchBlast")->lifespanBase, 20.0f) << "through its file symbol";
    // Takes things down in the reverse of their use: the types that refer to materials first, then
    // the recorder, the caches and finally the pack.
    decalsResetForTest();
    frames.Stop();
    clearTextureCache();
    forgetShaders();
    unmountAllPacks();
}

}  // namespace
