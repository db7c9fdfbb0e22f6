/*
 * Checks that height-map files survive writing and reading, that damaged ones are refused, and
 * that loaded maps give the right ground height for points and segments. The format tests go from
 * a CSampleMapFile through encoded bytes to a CSampleMap, without the shared list of loaded maps.
 * The fixture tests pack encoded maps, load them by name into that list and then query it; the
 * order of loading decides which map answers where several overlap. Because the list and the
 * mounted packs are global, the fixture clears both around each test. Expected heights are worked
 * out by hand from small grids.
 */
#include "TavoEngine/world/tavoSampleMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "TavoEngine/core/tavoMathLib.h"
#include "packedFilesTestUtil.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Uses EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns a
// value. After a failure the caller still gets whatever bytes were written.
Bytes encode(const CSampleMapFile& file) {
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(encodeSampleMap(file, bytes, error)) << error;
    return bytes;
}

// A version-2 map of the given samples, heights = sample * step + offset.
CSampleMapFile quantisedMap(const char* name, Vec3 origin, float cell, int32_t width, int32_t height,
                            float offset, float step, std::vector<uint16_t> samples) {
    // The versions, corner, angle and extra values keep the defaults of CSampleMapFile; tests that
    // need others change them on the returned value.
    CSampleMapFile f;
    f.name = name;
    f.origin = origin;
    f.cellSize = cell;
    f.width = width;
    f.height = height;
    f.heightOffset = offset;
    f.heightStep = step;
    f.samples = std::move(samples);
    return f;
}

// Every sample is 0, so each height is 0 * 1 + ground, exactly the ground value whatever the blend
// between samples.
CSampleMapFile flatMap(const char* name, Vec3 origin, float cell, int32_t width, int32_t height,
                       float ground) {
    return quantisedMap(name, origin, cell, width, height, ground, 1.0f,
                        std::vector<uint16_t>(static_cast<size_t>(width * height), 0));
}

// A version-1 map of float heights.
CSampleMapFile floatMap(const char* name, int32_t width, int32_t height, std::vector<float> heights) {
    // Origin and cell size keep their defaults. The lookups on such a map count on an origin at
    // zero and cells of 1.
    CSampleMapFile f;
    f.fileVersion = 1;
    f.headerVersion = 1;
    f.name = name;
    f.width = width;
    f.height = height;
    f.heights = std::move(heights);
    return f;
}

// 3 x 3, origin (10, 20), cells of 2, heights (col, row):
//   row 0:  1  2  3
//   row 1:  4 11  6
//   row 2:  7  8  9
CSampleMapFile bumpMap() {
    // Samples run row by row, so column c of row r is at index r * 3 + c. The bump at (1, 1) is
    // index 4: 20 * 0.5 + 1 = 11.
    return quantisedMap("bump", {10.0f, 20.0f, 0.0f}, 2.0f, 3, 3, 1.0f, 0.5f,
                        {0, 2, 4, 6, 20, 10, 12, 14, 16});
}

// Joins the folder and the name with no check and no added extension, unlike sampleMapPath, so the
// caller must write ".dat" or another ending itself.
std::string mapPath(const char* file) {
    return std::string(kSampleMapFolder) + file;
}

// For tests that use the shared list of loaded maps. Tests that only encode, decode or build paths
// use plain TEST instead.
class SampleMapTest : public testing::Test {
protected:
    void SetUp() override {
        unmountAllPacks();
        setFileEnableTavoFS(true);
        clearSampleMaps();
    }
    void TearDown() override {
        clearSampleMaps();
        unmountAllPacks();
    }

    // Packs the maps (file name under the sample-map folder, contents) and
    // loads the named ones in order.
    void MountAndLoad(const std::vector<std::pair<const char*, CSampleMapFile>>& maps,
                      const std::vector<const char*>& load) {
        // All maps go into a single mount, and only then are the named ones loaded, in the order
        // of load. That order is what decides overlaps, not the order of maps.
        std::vector<packed_test::Member> members;
        for (const auto& m : maps)
            members.push_back({mapPath(m.first), encode(m.second)});
        packed_test::mountMembers(members);
        for (const char* name : load)
            ASSERT_TRUE(loadSampleMap(name)) << name << ": " << lastSampleMapError();
    }
};

// ---------------------------------------------------------------------------
// The file format

TEST(SampleMapFormat, QuantisedFileReadsBackFieldForField) {
    // Fields get differing values, so that two swapped on the way through the file would show up.
    CSampleMapFile f = bumpMap();
    f.name = "ridge north";
    f.corner = {30.0f, 40.0f, 5.0f};
    f.angle = 30.0f;
    f.extra[0] = 0.5f;
    f.extra[1] = -2.0f;
    f.extra[2] = 7.0f;
    // The 24 bytes are origin and corner, the 16 are the cell size and three extra values, the
    // last 8 before offset and step are width and height. With the 11 letters of the name the
    // total is 99 bytes.
    const Bytes bytes = encode(f);
    // 8 + 2 + name + 24 + angle 4 + 16 + 8 + offset/step 8 + 9 samples x 2
    EXPECT_EQ(bytes.size(), 8u + 2u + f.name.size() + 24u + 4u + 16u + 8u + 8u + 18u);

    CSampleMap map;
    std::string error;
    ASSERT_TRUE(decodeSampleMap(bytes.data(), bytes.size(), map, error)) << error;
    EXPECT_EQ(map.name, "ridge north");
    // Exact comparison is right here: the values are stored as floats and come back unchanged.
    EXPECT_EQ(map.origin.x, 10.0f);
    EXPECT_EQ(map.origin.y, 20.0f);
    EXPECT_EQ(map.corner.x, 30.0f);
    EXPECT_EQ(map.corner.z, 5.0f);
    EXPECT_EQ(map.angle, 30.0f);
    EXPECT_EQ(map.cellSize, 2.0f);
    // Not a field of the file but derived on load: 1 / 2 = 0.5.
    EXPECT_EQ(map.invCellSize, 0.5f);
    EXPECT_EQ(map.extra[1], -2.0f);
    EXPECT_EQ(map.width, 3u);
    EXPECT_EQ(map.height, 3u);
    EXPECT_EQ(map.heightOffset, 1.0f);
    EXPECT_EQ(map.heightStep, 0.5f);
    EXPECT_EQ(map.samples, f.samples);
    EXPECT_EQ(map.SampleHeight(1, 1), 11.0f);
    // The arguments are column, then row. Index 2 holds sample 4, and 4 * 0.5 + 1 = 3.
    EXPECT_EQ(map.SampleHeight(2, 0), 3.0f);
}

TEST(SampleMapFormat, HeaderVersionOneHasNoRotationAngle) {
    CSampleMapFile f = bumpMap();
    f.headerVersion = 1;
    f.angle = 45.0f;                                   // not written
    const Bytes bytes = encode(f);
    CSampleMap map;
    std::string error;
    ASSERT_TRUE(decodeSampleMap(bytes.data(), bytes.size(), map, error)) << error;
    // Header version 1 leaves out the four angle bytes. A reader that still expected them would
    // take the cell size for the angle and shift everything after it, which the checks on cell
    // size and samples would reveal.
    EXPECT_EQ(map.angle, 0.0f);
    EXPECT_EQ(map.cellSize, 2.0f);
    EXPECT_EQ(map.samples, f.samples);
}

TEST(SampleMapFormat, FloatSamplesAreQuantisedOnLoad) {
    const Bytes bytes = encode(floatMap("v1", 2, 2, {10.0f, 20.0f, 30.0f, 40.0f}));
    CSampleMap map;
    std::string error;
    ASSERT_TRUE(decodeSampleMap(bytes.data(), bytes.size(), map, error)) << error;
    // A margin of 1.5 is kept on both sides: the offset is 10 - 1.5 = 8.5, the top 40 + 1.5 =
    // 41.5, and the span of 33 is divided into 65536 steps. Rounding to a sample may then cost up
    // to one step, which is the tolerance used below.
    EXPECT_FLOAT_EQ(map.heightOffset, 8.5f);
    EXPECT_FLOAT_EQ(map.heightStep, 33.0f / 65536.0f);
    const float stored[4] = {10.0f, 20.0f, 30.0f, 40.0f};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(map.SampleHeight(i % 2, i / 2), stored[i], map.heightStep) << "sample " << i;
}

TEST(SampleMapFormat, QuantisingKeepsTheHighestSampleInSixteenBits) {
    // At this size the 1.5 margins vanish in rounding: the top sample lands
    // on 65536, which must not wrap to the bottom.
    const float heights[2] = {1.0e8f, 2.0e8f};
    uint16_t values[2] = {0, 0};
    float offset = 0.0f, step = 0.0f;
    quantizeSampleHeights(heights, 2, offset, step, values);
    EXPECT_EQ(values[0], 0u);
    EXPECT_EQ(values[1], 65535u);
    // The step is 1e8 / 65536, about 1526. With the top sample held at 65535 the height comes back
    // as about 199998474, roughly one step below the true 2e8.
    EXPECT_NEAR(values[1] * step + offset, 2.0e8f, 2.0f * step) << "one step, plus rounding at this size";
}

TEST(SampleMapFormat, WriterRefusesWhatNoReaderWouldTakeBack) {
    struct Case {
        const char*                         name;
        // Breaks one thing in a fresh bump map, so each refusal has a single cause.
        std::function<void(CSampleMapFile&)> change;
    };
    // A name of 65536 bytes is one more than the two-byte length field can hold. The last case
    // switches to version 1 while only the 16-bit samples are filled, leaving the float heights
    // empty.
    const Case cases[] = {
        {"sample count is not width x height", [](CSampleMapFile& f) { f.samples.pop_back(); }},
        {"file version 3", [](CSampleMapFile& f) { f.fileVersion = 3; }},
        {"header version 0", [](CSampleMapFile& f) { f.headerVersion = 0; }},
        {"name over 65535 bytes", [](CSampleMapFile& f) { f.name.assign(65536, 'n'); }},
        {"float map without its floats", [](CSampleMapFile& f) { f.fileVersion = 1; }},
    };
    for (const Case& c : cases) {
        CSampleMapFile f = bumpMap();
        c.change(f);
        Bytes bytes;
        std::string error;
        EXPECT_FALSE(encodeSampleMap(f, bytes, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Heights

TEST_F(SampleMapTest, BilinearHeightsAndTheCellsThatAnswer) {
    MountAndLoad({{"bump.dat", bumpMap()}}, {"bump"});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Vec3        point;
        bool        answers;
        float       height;
    };
    // Point (10.5, 21.5) lies 0.25 across and 0.75 down the first cell. Row 0 gives 1.25, row 1
    // gives 5.75, and 1.25 * 0.25 + 5.75 * 0.75 = 4.625. The middle of cell (1, 1) is the mean of
    // 11, 6, 8 and 9, so 8.5. Three samples span two cells, so x answers from 10 up to but not
    // including 14.
    const Case cases[] = {
        {"exactly on the origin: sample (0, 0)", {10.0f, 20.0f, 0.0f}, true, 1.0f},
        {"inside the first cell", {10.5f, 21.5f, 0.0f}, true, 4.625f},
        {"corner of cell (1, 1)", {12.0f, 22.0f, 0.0f}, true, 11.0f},
        {"middle of cell (1, 1)", {13.0f, 23.0f, 0.0f}, true, 8.5f},
        {"just short of the far corner", {13.999f, 23.999f, 0.0f}, true, 9.0f},
        {"height of the point plays no part", {10.0f, 20.0f, -500.0f}, true, 1.0f},
        {"last column of samples", {14.0f, 21.0f, 0.0f}, false, 0.0f},
        {"last row of samples", {11.0f, 24.0f, 0.0f}, false, 0.0f},
        {"below the origin's x", {9.999f, 21.0f, 0.0f}, false, 0.0f},
        {"below the origin's y", {11.0f, 19.999f, 0.0f}, false, 0.0f},
        {"far beyond the grid", {1.0e30f, 21.0f, 0.0f}, false, 0.0f},
        {"not a number", {nan, 21.0f, 0.0f}, false, 0.0f},
    };
    for (const Case& c : cases) {
        float h = -1.0f;
        EXPECT_EQ(sampleMapHeightAt(c.point, h), c.answers) << c.name;
        // The height column means nothing for points outside the map, so it is compared only where
        // an answer is expected.
        if (c.answers) {
            EXPECT_NEAR(h, c.height, 0.01f) << c.name;
        }
    }
}

TEST_F(SampleMapTest, FloatMapOfTwoByTwoAnswersOnlyInsideItsOneCell) {
    MountAndLoad({{"v1.dat", floatMap("v1", 2, 2, {10.0f, 20.0f, 30.0f, 40.0f})}}, {"v1"});
    // The quantising step for heights 10 to 40 with their margins; lookups can be off by as much.
    const float step = 33.0f / 65536.0f;
    float h = 0.0f;
    ASSERT_TRUE(sampleMapHeightAt({0.0f, 0.0f, 0.0f}, h));
    EXPECT_NEAR(h, 10.0f, step);
    ASSERT_TRUE(sampleMapHeightAt({0.5f, 0.5f, 0.0f}, h));
    // The middle of the only cell is the mean of 10, 20, 30 and 40.
    EXPECT_NEAR(h, 25.0f, step);
    EXPECT_FALSE(sampleMapHeightAt({0.5f, 1.0f, 0.0f}, h)) << "the last row gives no answer";
    EXPECT_FALSE(sampleMapHeightAt({1.0f, 0.5f, 0.0f}, h)) << "the last column gives no answer";
}

TEST_F(SampleMapTest, FirstLoadedMapAnswersAndTheNextFillsItsGaps) {
    // With cells of 1, three samples answer for 0 up to 2 and five samples for 0 up to 4. Both
    // maps start at the origin, so the small one lies wholly inside the large one, and the
    // differing heights show which of them answered.
    const CSampleMapFile small = flatMap("small", {0.0f, 0.0f, 0.0f}, 1.0f, 3, 3, 5.0f);
    const CSampleMapFile large = flatMap("large", {0.0f, 0.0f, 0.0f}, 1.0f, 5, 5, 7.0f);
    MountAndLoad({{"small.dat", small}, {"large.dat", large}}, {"small", "large"});
    ASSERT_EQ(sampleMapCount(), 2);
    EXPECT_EQ(sampleMapAt(0)->name, "small");

    float h = 0.0f;
    ASSERT_TRUE(sampleMapHeightAt({0.5f, 0.5f, 0.0f}, h));
    EXPECT_EQ(h, 5.0f) << "overlap: the map loaded first wins";
    ASSERT_TRUE(sampleMapHeightAt({0.5f, 2.5f, 0.0f}, h));
    EXPECT_EQ(h, 7.0f) << "the first map's last row falls through to the next map";
    ASSERT_TRUE(sampleMapHeightAt({3.5f, 3.5f, 0.0f}, h));
    EXPECT_EQ(h, 7.0f);

    clearSampleMaps();
    EXPECT_EQ(sampleMapCount(), 0);
    EXPECT_FALSE(sampleMapHeightAt({0.5f, 0.5f, 0.0f}, h));
    // The pack is still mounted after the list is cleared, so the same files load again. In the
    // reverse order the large map wins the overlap.
    ASSERT_TRUE(loadSampleMap("large"));
    ASSERT_TRUE(loadSampleMap("small"));
    ASSERT_TRUE(sampleMapHeightAt({0.5f, 0.5f, 0.0f}, h));
    EXPECT_EQ(h, 7.0f);
}

TEST_F(SampleMapTest, TurnedMapIsAskedWithThePointTurnedBack) {
    // 2 x 2 with heights 0, 10 (row 0) and 20, 30 (row 1), turned 90 degrees
    // about Z: the map's +X lies along the world's +Y.
    CSampleMapFile f = quantisedMap("turned", {0.0f, 0.0f, 0.0f}, 1.0f, 2, 2, 0.0f, 1.0f, {0, 10, 20, 30});
    // The angle is in degrees, and the map turns about its origin at zero.
    f.angle = 90.0f;
    MountAndLoad({{"turned.dat", f}}, {"turned"});

    float h = 0.0f;
    // World (-0.75, 0.25) turned by -90 degrees is the map's (0.25, 0.75).
    ASSERT_TRUE(sampleMapHeightAt({-0.75f, 0.25f, 0.0f}, h));
    // At column 0.25 and row 0.75, row 0 gives 2.5 and row 1 gives 22.5; 2.5 * 0.25 + 22.5 * 0.75
    // = 17.5.
    EXPECT_NEAR(h, 17.5f, 1e-3f);
    // World (0.25, 0.75) turns to (0.75, -0.25): outside.
    EXPECT_FALSE(sampleMapHeightAt({0.25f, 0.75f, 0.0f}, h));

    const CSampleMap* map = sampleMapAt(0);
    ASSERT_NE(map, nullptr);
    // The stored rotation goes from the map's axes to the world's: (0.25, 0.75) becomes (-0.75,
    // 0.25), the point asked above. HeightAt takes a world point and turns it back itself, so the
    // same 17.5 must come out.
    const Vec3 there = vec3TransformPoint({0.25f, 0.75f, 0.0f}, map->rotation);
    ASSERT_TRUE(map->HeightAt(there, h)) << "the two matrices undo each other";
    EXPECT_NEAR(h, 17.5f, 1e-3f);
}

// ---------------------------------------------------------------------------
// Segment search

TEST_F(SampleMapTest, SegmentSearchFindsTheGround) {
    // The flat map answers for x and y from 0 up to 20. The bump map begins at y = 20, so the two
    // meet without overlapping and the three table cases see only the height of 5.
    MountAndLoad({{"flat.dat", flatMap("flat", {0.0f, 0.0f, 0.0f}, 10.0f, 3, 3, 5.0f)},
                  {"bump.dat", bumpMap()}},
                 {"flat", "bump"});
    struct Case {
        const char* name;
        Vec3        start, end;
    };
    // In the second case the answer is exactly the midpoint, z = 5. The slanting line falls 60
    // over its length and reaches z = 5 after 35 / 60 of it, near x = 10.75, y = 9.25.
    const Case cases[] = {
        {"straight down onto flat ground", {5.0f, 5.0f, 100.0f}, {5.0f, 5.0f, -100.0f}},
        {"ground at the middle of the segment", {5.0f, 5.0f, 10.0f}, {5.0f, 5.0f, 0.0f}},
        {"slanting line of sight", {2.0f, 18.0f, 40.0f}, {17.0f, 3.0f, -20.0f}},
    };
    for (const Case& c : cases) {
        Vec3 hit = {0.0f, 0.0f, 0.0f};
        ASSERT_TRUE(sampleMapSegmentHit(c.start, c.end, hit)) << c.name;
        float ground = 0.0f;
        ASSERT_TRUE(sampleMapHeightAt(hit, ground)) << c.name;
        // The search stops within a tolerance of the ground, so the height of the hit is compared
        // loosely while the ground under it must be 5 almost exactly.
        EXPECT_LT(std::fabs(ground - hit.z), kSampleMapHitTolerance) << c.name;
        EXPECT_NEAR(ground, 5.0f, 1e-4f) << c.name;
        // The point lies on the segment.
        const Vec3 d = c.end - c.start;
        // The place along the segment is worked back from z, which needs a segment that changes
        // height. All three cases do.
        const float t = (hit.z - c.start.z) / d.z;
        EXPECT_NEAR(hit.x, c.start.x + d.x * t, 1e-3f) << c.name;
        EXPECT_NEAR(hit.y, c.start.y + d.y * t, 1e-3f) << c.name;
    }

    // On the bump map (loaded second, answering beyond the flat one) the
    // hit sits on the blended surface.
    Vec3 hit = {0.0f, 0.0f, 0.0f};
    // The line drops from 50 to -50 while the ground below climbs towards the bump. They meet
    // about 0.405 of the way along, near x = 11.81 at a height of about 9.5, so the ground is not
    // level where the hit is found.
    ASSERT_TRUE(sampleMapSegmentHit({11.0f, 21.0f, 50.0f}, {13.0f, 23.0f, -50.0f}, hit));
    float ground = 0.0f;
    ASSERT_TRUE(sampleMapHeightAt(hit, ground));
    EXPECT_LT(std::fabs(ground - hit.z), kSampleMapHitTolerance);
    EXPECT_GT(hit.x, 11.0f);
}

TEST_F(SampleMapTest, SegmentSearchFailsWhenTheGroundIsNeverMet) {
    MountAndLoad({{"flat.dat", flatMap("flat", {0.0f, 0.0f, 0.0f}, 10.0f, 3, 3, 5.0f)}}, {"flat"});
    struct Case {
        const char* name;
        Vec3        start, end;
    };
    // The flat ground is at 5. The first two segments stay wholly on one side of it, and the third
    // has no map beneath it at any point.
    const Case cases[] = {
        {"whole segment above the ground", {5.0f, 5.0f, 100.0f}, {5.0f, 5.0f, 50.0f}},
        {"whole segment below the ground", {5.0f, 5.0f, -50.0f}, {5.0f, 5.0f, -100.0f}},
        {"never over any map", {-50.0f, -50.0f, 10.0f}, {-60.0f, -50.0f, -10.0f}},
    };
    for (const Case& c : cases) {
        // Filled with known values, so that a failed search is seen not to write to the output.
        Vec3 hit = {1.0f, 2.0f, 3.0f};
        EXPECT_FALSE(sampleMapSegmentHit(c.start, c.end, hit)) << c.name;
        EXPECT_EQ(hit.x, 1.0f) << c.name << ": the point is left alone";
    }
    clearSampleMaps();
    Vec3 hit;
    EXPECT_FALSE(sampleMapSegmentHit({5.0f, 5.0f, 100.0f}, {5.0f, 5.0f, -100.0f}, hit)) << "no maps";
}

// ---------------------------------------------------------------------------
// Loading

TEST(SampleMapPath, NamesBecomeFilesUnderTheSampleMapFolder) {
    struct Case {
        const char* name;
        // A null here means the name must be refused; the output text is then not compared.
        const char* path;     // null: refused
    };
    // ".dat" is added only where the name has no extension, so "ridge.map" keeps its own. Names
    // that climb out of the folder, start at the root or hold a control character are refused, as
    // is the empty name.
    const Case cases[] = {
        {"hills", "data/obj/sampleMaps/hills.dat"},
        {"ridge.map", "data/obj/sampleMaps/ridge.map"},
        {"north/hills", "data/obj/sampleMaps/north/hills.dat"},
        {"", nullptr},
        {"../hills", nullptr},
        {"/hills", nullptr},
        {"hi\x01lls", nullptr},
    };
    for (const Case& c : cases) {
        std::string path;
        EXPECT_EQ(sampleMapPath(c.name, path), c.path != nullptr) << c.name;
        if (c.path != nullptr) {
            EXPECT_EQ(path, c.path) << c.name;
        }
    }
    std::string path;
    EXPECT_FALSE(sampleMapPath(nullptr, path));
}

TEST_F(SampleMapTest, MissingFileIsNoMapAndNoMessage) {
    CSampleMapFile ridge = flatMap("ridge", {0.0f, 0.0f, 0.0f}, 1.0f, 2, 2, 1.0f);
    // Loaded with its extension written out. The bare name "ridge" would mean ridge.dat, which is
    // not in the pack.
    MountAndLoad({{"ridge.map", ridge}}, {"ridge.map"});
    EXPECT_EQ(sampleMapCount(), 1);
    EXPECT_FALSE(loadSampleMap("ridge")) << "ridge.dat is not there";
    EXPECT_FALSE(loadSampleMap("nowhere"));
    // The empty error text is how a caller tells an absent file from a damaged one, as both return
    // false.
    EXPECT_EQ(lastSampleMapError(), "");
    EXPECT_EQ(sampleMapCount(), 1);
}

TEST_F(SampleMapTest, DamagedFilesAreRefusedWhole) {
    // Field positions in a file named "base" (4 bytes of name).
    struct Layout {
        // Byte positions from the start of the file, used to overwrite one field at a time.
        size_t angle, cell, width, height, offset, step;
    };
    auto layout = [](int headerVersion) {
        // The 10 bytes are two version numbers of four bytes each and the two-byte name length.
        const size_t afterName = 10 + 4;
        // Only header version 2 has the four angle bytes. It puts the cell size at 42, width at
        // 58, height at 62, offset at 66 and step at 70; header version 1 puts the cell size at
        // 38, so its angle entry has no field behind it.
        const size_t cell = afterName + 24 + (headerVersion > 1 ? 4 : 0);
        return Layout{afterName + 24, cell, cell + 16, cell + 20, cell + 24, cell + 28};
    };
    // Writes the low byte first, the byte order of the file. It overwrites in place and does not
    // grow the buffer, so all four bytes must already exist.
    auto put32 = [](Bytes& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Layout v2 = layout(2);
    // For the float maps, which have no offset and step: their samples begin right after the
    // height, so sample 0 is at v1.height + 4 and sample 1 at v1.height + 8.
    const Layout v1 = layout(1);

    struct Case {
        const char*                name;
        int                        fileVersion;
        std::function<void(Bytes&)> damage;
        // Only a part of the error text; the prefix with the path is checked separately below.
        const char*                message;
    };
    // The version-2 base is 2 x 2 with 8 bytes of samples, so a width of 3 asks for 3 * 2 * 2 =
    // 12. A step of 6.0e33 is finite itself, but 65535 of them make about 3.9e38, past the largest
    // float of about 3.4e38.
    const Case cases[] = {
        {"empty file", 2, [](Bytes& b) { b.clear(); }, "ends inside the versions"},
        {"cut inside the header", 2, [](Bytes& b) { b.resize(30); }, "ends inside the header"},
        {"file version 3", 2, [&](Bytes& b) { put32(b, 0, 3); }, "unknown file version 3"},
        {"header version 0", 2, [&](Bytes& b) { put32(b, 4, 0); }, "unknown header version 0"},
        {"name longer than the file", 2, [](Bytes& b) { b[8] = 0xFF; b[9] = 0xFF; }, "name runs past"},
        {"width larger than the samples", 2, [&](Bytes& b) { put32(b, v2.width, 3); },
         "width x height 3 x 2 needs 12 bytes of samples, the file has 8"},
        {"bytes after the samples", 2, [](Bytes& b) { b.push_back(0); b.push_back(0); }, "the file has 10"},
        {"cut inside the samples", 2, [](Bytes& b) { b.pop_back(); }, "the file has 7"},
        {"huge width x height", 2, [&](Bytes& b) {
             // The product must not be taken in 32 bits: 0x7FFFFFFF squared wraps to 1 there, and
             // a single sample would seem to fit in the file.
             put32(b, v2.width, 0x7FFFFFFF);
             put32(b, v2.height, 0x7FFFFFFF);
         }, "needs"},
        {"zero width", 2, [&](Bytes& b) { put32(b, v2.width, 0); }, "has no samples"},
        {"negative height", 2, [&](Bytes& b) { put32(b, v2.height, static_cast<uint32_t>(-2)); },
         "has no samples"},
        {"zero cell size", 2, [&](Bytes& b) { put32(b, v2.cell, floatBits(0.0f)); }, "cell size"},
        {"negative cell size", 2, [&](Bytes& b) { put32(b, v2.cell, floatBits(-1.0f)); }, "cell size"},
        {"cell size not a number", 2, [&](Bytes& b) { put32(b, v2.cell, floatBits(nan)); }, "cell size"},
        {"angle not a number", 2, [&](Bytes& b) { put32(b, v2.angle, floatBits(nan)); }, "rotation angle"},
        {"infinite height step", 2, [&](Bytes& b) { put32(b, v2.step, floatBits(inf)); },
         "height offset or step"},
        // A step whose 65535 steps overflow: the top samples stood for infinity.
        {"step past the float range", 2, [&](Bytes& b) { put32(b, v2.step, floatBits(6.0e33f)); },
         "give heights beyond the float range"},
        {"offset at the edge of the float range", 2,
         [&](Bytes& b) { put32(b, v2.offset, floatBits(-3.0e38f)); },
         "give heights beyond the float range"},
        {"cut inside offset and step", 2, [&](Bytes& b) { b.resize(v2.offset + 6); },
         "ends inside the height offset"},
        {"float sample not a number", 1, [&](Bytes& b) { put32(b, v1.height + 8, floatBits(nan)); },
         "sample 1 is not a finite number"},
        // Heights from -3e38 to 3e38: the quantising step overflowed and
        // lookups answered NaN.
        {"float heights spanning more than the float range", 1,
         [&](Bytes& b) {
             // Both heights are finite by themselves, but their difference of 6e38 is not a float.
             put32(b, v1.height + 4, floatBits(-3.0e38f));
             put32(b, v1.height + 8, floatBits(3.0e38f));
         },
         "sample heights span more than the float range"},
        {"float map one sample short", 1, [](Bytes& b) { b.resize(b.size() - 4); },
         "needs 16 bytes of samples, the file has 12"},
    };

    std::vector<packed_test::Member> members;
    // The index ties each file to its case: case 3 becomes bad3.dat. All files are built first
    // because they go into one mount.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        Bytes bytes = cases[i].fileVersion == 2
                          ? encode(flatMap("base", {0.0f, 0.0f, 0.0f}, 1.0f, 2, 2, 3.0f))
                          : encode(floatMap("base", 2, 2, {1.0f, 2.0f, 3.0f, 4.0f}));
        cases[i].damage(bytes);
        members.push_back({mapPath(("bad" + std::to_string(i) + ".dat").c_str()), bytes});
    }
    // The same content as the undamaged version-2 base. That it loads shows the refusals of those
    // files come from the damage and not from the base itself.
    members.push_back({mapPath("good.dat"), encode(flatMap("base", {0.0f, 0.0f, 0.0f}, 1.0f, 2, 2, 3.0f))});
    packed_test::mountMembers(members);
    ASSERT_TRUE(loadSampleMap("good")) << "the undamaged file loads: " << lastSampleMapError();

    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const std::string name = "bad" + std::to_string(i);
        EXPECT_FALSE(loadSampleMap(name.c_str())) << cases[i].name;
        const std::string& error = lastSampleMapError();
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the full path of the file.
        EXPECT_EQ(error.rfind("sampleMap: data/obj/sampleMaps/" + name + ".dat: ", 0), 0u)
            << cases[i].name << ": " << error;
        EXPECT_NE(error.find(cases[i].message), std::string::npos) << cases[i].name << ": " << error;
    }
    // The one map left is the good file loaded before the loop.
    EXPECT_EQ(sampleMapCount(), 1) << "nothing of a refused file is kept";
}

}  // namespace
