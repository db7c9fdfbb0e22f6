// Mesh files and settings files: write, read back, and refuse damage.

#include "navTestUtil.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include <zlib.h>

#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoNavAgents.h"
#include "TavoEngine/world/tavoNavObstacles.h"

using namespace nav_test;

namespace {

// The headers are compared in encoded form, so what counts is exactly what a file would store:
// struct padding plays no part and floats must match bit for bit.
void expectSameLayer(const CNavTileLayer& a, const CNavTileLayer& b) {
    uint8_t ea[kNavTileLayerHeaderSize], eb[kNavTileLayerHeaderSize];
    encodeNavTileLayerHeader(a.header, ea);
    encodeNavTileLayerHeader(b.header, eb);
    EXPECT_EQ(a.present, b.present);
    EXPECT_EQ(0, std::memcmp(ea, eb, sizeof(ea)));
    EXPECT_EQ(a.stream, b.stream);
}

}  // namespace

// Checks the written bytes at fixed offsets first and the decoder second. A matching mistake in
// writer and reader would survive a plain round trip, but not the literal offsets.
TEST(NavMeshFile, BuiltMeshWritesAndReadsBack) {
    const CNavMeshFile& built = sampleMesh();
    ASSERT_GT(built.tiles.size(), 1u);
    const std::vector<uint8_t>& bytes = sampleMeshBytes();

    // The fixed header, byte for byte.
    const uint8_t head[] = {0x54, 0x45, 0x53, 0x4D, 2, 0, 0, 0};
    // ASSERT stops the test here, because the memcmp below would read past a shorter buffer.
    ASSERT_GT(bytes.size(), kNavMeshFileHeaderSize);
    EXPECT_EQ(0, std::memcmp(bytes.data(), head, sizeof(head)));
    EXPECT_EQ(getLE32(bytes, 8), built.tiles.size());
    EXPECT_EQ(getLE32(bytes, 32), static_cast<uint32_t>(built.maxTiles));
    // The first tile: its size, then the layer magic 'DTLR' little-endian.
    EXPECT_EQ(getLE32(bytes, 40), kNavTileLayerHeaderSize + built.tiles[0].stream.size());
    EXPECT_EQ(getLE32(bytes, 44), kNavTileLayerMagic);

    CNavMeshFile read;
    std::string error;
    ASSERT_TRUE(decodeNavMeshFile(bytes.data(), bytes.size(), read, error)) << error;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(read.origin[i], built.origin[i]);
    // Exact comparison is right for these floats: they travel as raw bits, not as text, so no
    // rounding can enter.
    EXPECT_EQ(read.tileWidth, built.tileWidth);
    EXPECT_EQ(read.tileHeight, built.tileHeight);
    EXPECT_EQ(read.maxTiles, built.maxTiles);
    EXPECT_EQ(read.maxPolys, built.maxPolys);
    // The loop below indexes built.tiles with read's index, so a size mismatch has to end the test
    // here.
    ASSERT_EQ(read.tiles.size(), built.tiles.size());
    for (size_t i = 0; i < read.tiles.size(); ++i)
        expectSameLayer(read.tiles[i], built.tiles[i]);

    // The same geometry builds the same bytes.
    CNavMeshFile again;
    // Comparing whole files makes this a check that the build is repeatable: anything that varies
    // between two runs, such as tile order or uninitialised header bytes, would show up as a
    // difference.
    ASSERT_TRUE(navBuildMesh(navSampleGeometry(), testSettings(), again, error)) << error;
    EXPECT_EQ(encodeMesh(again), bytes);
}

// A slot without a layer is stored as a size field of 0 and keeps its index. The insert moves the
// old tile 1 to index 2, so a reader that dropped the empty slot would fail both the count and the
// comparison of tile 2.
TEST(NavMeshFile, EmptyTileSlotIsKept) {
    CNavMeshFile mesh = sampleMesh();
    mesh.tiles.insert(mesh.tiles.begin() + 1, CNavTileLayer());
    mesh.tiles[1].present = false;
    const std::vector<uint8_t> bytes = encodeMesh(mesh);
    EXPECT_EQ(getLE32(bytes, tileOffset(bytes, 1)), 0u);

    CNavMeshFile read;
    std::string error;
    ASSERT_TRUE(decodeNavMeshFile(bytes.data(), bytes.size(), read, error)) << error;
    ASSERT_EQ(read.tiles.size(), mesh.tiles.size());
    EXPECT_FALSE(read.tiles[1].present);
    expectSameLayer(read.tiles[2], mesh.tiles[2]);
}

// Each case breaks one thing in a good file and expects the matching message, which shows that the
// intended check refused it and not some later one.
TEST(NavMeshFile, DamagedFilesAreRefusedWhole) {
    using Damage = std::function<void(std::vector<uint8_t>&)>;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t nanBits;
    // Copying the bits gives the integer that putLE32 needs; a cast would convert the value
    // instead, which is undefined for NaN.
    std::memcpy(&nanBits, &nan, 4);
    // Header field offsets of the first tile's layer, from its size field.
    constexpr size_t kLayerWidth = 4 + 48, kLayerMaxX = 4 + 51;
    // One way to damage the sample file, and a piece of text that the resulting error must
    // contain.
    struct Case {
        const char* name;
        Damage      damage;
        const char* message;
    };
    // Fields are hit by offset: version at 4, tile count at 8, tile width at 24, tile height at
    // 28, maximum tiles at 32, and the first tile's size at 40. The expected numbers follow from
    // the edit. Flipping bit 0 of the first byte turns 0x54 into 0x55, so the little-endian magic
    // reads 0x4D534555; a count of 0xFFFFFFFF is reported as signed -1; a size of 0x10000000 is
    // 268435456 bytes.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "shorter than the 40-byte header"},
        {"header cut", [](auto& b) { b.resize(39); }, "shorter than the 40-byte header"},
        {"magic", [](auto& b) { b[0] ^= 1; }, "magic 0x4D534555"},
        {"version", [](auto& b) { putLE32(b, 4, 1); }, "version 1 is not 2"},
        {"no tiles", [](auto& b) { putLE32(b, 8, 0); }, "tile count 0 out of range"},
        {"negative count", [](auto& b) { putLE32(b, 8, 0xFFFFFFFFu); }, "tile count -1 out of range"},
        {"count beyond the bytes", [](auto& b) { putLE32(b, 8, static_cast<uint32_t>(b.size())); },
         "out of range"},
        {"huge count", [](auto& b) { putLE32(b, 8, 0x7FFFFFFFu); }, "out of range"},
        {"tile width NaN", [nanBits](auto& b) { putLE32(b, 24, nanBits); }, "is not positive"},
        {"tile height 0", [](auto& b) { putLE32(b, 28, 0); }, "is not positive"},
        {"max tiles 0", [](auto& b) { putLE32(b, 32, 0); }, "maximum tiles 0 out of range"},
        {"max tiles huge", [](auto& b) { putLE32(b, 32, 1u << 20); }, "out of range 1..65536"},
        {"references overflow", [](auto& b) { putLE32(b, 36, 1u << 20); }, "do not fit a polygon reference"},
        {"tile past the end", [](auto& b) { putLE32(b, tileOffset(b, 0), 0x10000000u); },
         "tile 0 claims 268435456 bytes"},
        {"file cut short", [](auto& b) { b.pop_back(); }, "bytes,"},
        {"tile too short", [](auto& b) { putLE32(b, tileOffset(b, 0), 56); }, "tile 0: 56 bytes, too short"},
        {"layer magic", [](auto& b) { b[tileOffset(b, 1) + 4] ^= 0x40; }, "tile 1: layer magic"},
        {"layer grid empty", [](auto& b) { b[tileOffset(b, 0) + kLayerWidth] = 0; }, "is empty"},
        {"usable area outside", [](auto& b) { b[tileOffset(b, 0) + kLayerMaxX] = 255; }, "lies outside"},
        {"layer stream damaged", [](auto& b) { b[tileOffset(b, 0) + 4 + kNavTileLayerHeaderSize + 3] ^= 0xFF; },
         "tile 0: the stream does not inflate"},
        {"layer grid larger than its stream", [](auto& b) { b[tileOffset(b, 1) + kLayerWidth] += 1; },
         "tile 1: the stream does not inflate"},
        {"layer twice",
         [](auto& b) {
             // Adding 4 steps over the size field to the layer header. The 12 bytes copied from
             // header offset 8 are three 4-byte fields, so tile 1 takes over tile 0's place but
             // keeps its own grid size and stream.
             const size_t t0 = tileOffset(b, 0) + 4, t1 = tileOffset(b, 1) + 4;
             std::memcpy(&b[t1 + 8], &b[t0 + 8], 12);   // tile x, y and layer of tile 0
         },
         "a second layer"},
        {"bytes after the tiles", [](auto& b) { b.push_back(0); }, "1 bytes after the last tile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so damage does not add up from one case to the next.
        std::vector<uint8_t> bytes = sampleMeshBytes();
        c.damage(bytes);
        CNavMeshFile read;
        // A marker value: the 0 expected below shows that a refused file resets the output, and
        // does not just leave it as the caller passed it in.
        read.maxTiles = 7;
        std::string error;
        EXPECT_FALSE(decodeNavMeshFile(bytes.data(), bytes.size(), read, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(read.tiles.empty());
        EXPECT_EQ(read.maxTiles, 0);
    }
}

// The writer has to apply the reader's rules, otherwise it could produce a file that
// decodeNavMeshFile then refuses. The cases are a repeated tile position, a mesh without tiles and
// a layer without a stream.
TEST(NavMeshFile, WriterRefusesWhatTheReaderWould) {
    CNavMeshFile mesh = sampleMesh();
    std::vector<uint8_t> bytes;
    std::string error;

    CNavMeshFile twice = mesh;
    // Copying the whole header also copies the tile position, so two layers now claim the same
    // place.
    twice.tiles[1].header = twice.tiles[0].header;
    EXPECT_FALSE(encodeNavMeshFile(twice, bytes, error));
    EXPECT_NE(error.find("a second layer"), std::string::npos) << error;

    CNavMeshFile none = mesh;
    none.tiles.clear();
    EXPECT_FALSE(encodeNavMeshFile(none, bytes, error));

    CNavMeshFile noStream = mesh;
    noStream.tiles[0].stream.clear();
    EXPECT_FALSE(encodeNavMeshFile(noStream, bytes, error));
    // The same buffer went through the three refused calls, so none of them may leave partial
    // output behind.
    EXPECT_TRUE(bytes.empty());
}

// --- Settings files -------------------------------------------------------------

namespace {

// Parses settings from memory through the script reader, so the tests need neither a pack nor a
// file on disk.
bool readSettingsText(const std::string& text, CNavMeshSettings& out, std::string& error) {
    CScriptFile script;
    script.OpenBuffer(text.data(), static_cast<int>(text.size()));
    return readNavMeshSettings(script, out, error);
}

}  // namespace

TEST(NavMeshSettings, FormattedSettingsReadBack) {
    CNavMeshSettings s = testSettings();
    // The exact comparison below holds only if the formatter prints enough digits. Nine
    // significant digits are enough to bring back any 32-bit float; 0.3f printed with fewer may
    // still survive, but other values would not.
    s.cellSize = 0.3f;          // not exact in decimal
    // Zero is a legal climb, unlike a zero cell size, which LinesAndValues expects to be refused.
    s.agentMaxClimb = 0.0f;
    CNavMeshSettings read;
    std::string error;
    ASSERT_TRUE(readSettingsText(formatNavMeshSettings(s), read, error)) << error;
    EXPECT_EQ(read.tileSizeInVoxels, s.tileSizeInVoxels);
    EXPECT_EQ(read.cellSize, s.cellSize);
    EXPECT_EQ(read.cellHeight, s.cellHeight);
    EXPECT_EQ(read.walkableSlopeAngle, s.walkableSlopeAngle);
    EXPECT_EQ(read.agentHeight, s.agentHeight);
    EXPECT_EQ(read.agentMaxClimb, s.agentMaxClimb);
    EXPECT_EQ(read.agentRadius, s.agentRadius);
}

TEST(NavMeshSettings, LinesAndValues) {
    const std::string good = formatNavMeshSettings(testSettings());
    struct Case {
        const char* name;
        std::string text;
        const char* message;   // null: accepted
    };
    const Case cases[] = {
        {"comments, blank lines and unknown keys", "// mesh 0\n\n" + good + "agentKind small\n", nullptr},
        {"keys in any case", "TILESIZEINVOXELS 16\n" + good.substr(good.find('\n') + 1), nullptr},
        {"three tokens", good + "agentRadius 0.5 0.6\n", "line 8: 3 tokens"},
        {"a lone key", "cellSize\n" + good, "line 1: 1 tokens"},
        {"not a number", good + "cellHeight tall\n", "cellHeight \"tall\" is not a number"},
        {"number with junk", good + "tileSizeInVoxels 32x\n", "is not a number"},
        {"missing key", good.substr(0, good.rfind("agentRadius")), "agentRadius is missing"},
        {"zero cell size", good + "cellSize 0\n", "must be positive"},
        {"tile too large", good + "tileSizeInVoxels 256\n", "out of range 2..255"},
        {"tile of one cell", good + "tileSizeInVoxels 1\n", "out of range 2..255"},
        {"negative radius", good + "agentRadius -1\n", "not negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNavMeshSettings read;
        // A marker value: a refused text must leave the caller's settings as they were. This
        // differs from decodeNavMeshFile, which resets its output on failure.
        read.agentRadius = 9.0f;
        std::string error;
        const bool ok = readSettingsText(c.text, read, error);
        if (!c.message) {
            EXPECT_TRUE(ok) << error;
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(read.agentRadius, 9.0f);
    }
}

// --- Layers against the settings, through the loader --------------------------------
//
// The tile cache's region, contour and polygon builders trust a layer's
// grids completely (a connection out of the layer is a wild read, a region
// with more than 16 neighbours a write past its array, a one-cell layer
// connected all round a division by zero), so the loader checks every
// layer first and refuses the whole file. Each case is the smallest mesh
// that shows its rule: one tile of a 2 x 2 layer.

namespace {

// Tiles of 2 cells of 1 m, climb 1 cell.
CNavMeshSettings tinySettings(int tileCells = 2) {
    CNavMeshSettings s;
    s.tileSizeInVoxels   = tileCells;
    // With cells of 1 m, cell counts and metres are the same number, so the layer bounds and tile
    // sizes below can be set straight from w, h and tileCells.
    s.cellSize           = 1.0f;
    s.cellHeight         = 1.0f;
    s.walkableSlopeAngle = 45.0f;
    s.agentHeight        = 2.0f;
    s.agentMaxClimb      = 1.0f;
    s.agentRadius        = 0.0f;
    return s;
}

// One layer: w x h cells, all ground at height 0, every neighbour joined
// both ways (directions -x, +y, +x, -y are bits 0 to 3).
struct CTinyLayer {
    CNavTileLayerHeader  header;
    // Three grids of w x h bytes, row by row. In cons the low four bits are connections to
    // neighbours inside the layer and the high four are portals, bit 4 + dir for direction dir.
    std::vector<uint8_t> heights, areas, cons;

    CTinyLayer(int w, int h) {
        header.width = static_cast<uint8_t>(w);
        header.height = static_cast<uint8_t>(h);
        // The usable area is inclusive, so its last cell is w - 1. The vertical bound is left
        // alone here, and cases that raise heights have to set hmax and bmax[1] themselves.
        header.maxx = static_cast<uint8_t>(w - 1);
        header.maxy = static_cast<uint8_t>(h - 1);
        header.bmax[0] = static_cast<float>(w);
        header.bmax[2] = static_cast<float>(h);
        heights.assign(static_cast<size_t>(w * h), 0);
        areas.assign(static_cast<size_t>(w * h), kNavAreaWalkable);
        cons.assign(static_cast<size_t>(w * h), 0);
        // A neighbour is joined where it exists. In a 2 x 2 layer cell (0, 0) gets 2 | 4 = 6, (1,
        // 0) gets 1 | 2 = 3, (0, 1) gets 4 | 8 = 12 and (1, 1) gets 1 | 8 = 9. The 6 is the 0x06
        // in one of the messages below.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                cons[At(x, y)] = static_cast<uint8_t>((x > 0 ? 1 : 0) | (y + 1 < h ? 2 : 0) |
                                                      (x + 1 < w ? 4 : 0) | (y > 0 ? 8 : 0));
    }
    // Uses header.width, so the constructor must set the width before it fills cons.
    size_t At(int x, int y) const { return static_cast<size_t>(x + y * header.width); }

    // Wraps the layer as tile 0 of a one-tile mesh file. The tile size comes from tileCells and
    // not from the layer, which lets a case make the two disagree.
    std::vector<uint8_t> MeshBytes(int tileCells) const {
        // The stream holds heights, then areas, then connections; the random test below packs its
        // grids in the same order.
        std::vector<uint8_t> grids = heights;
        grids.insert(grids.end(), areas.begin(), areas.end());
        grids.insert(grids.end(), cons.begin(), cons.end());
        // compress takes packed as the buffer's capacity and returns the used length in it. That
        // is why the stream is sized to the bound first and cut to the real length afterwards.
        uLongf packed = compressBound(static_cast<uLong>(grids.size()));
        CNavMeshFile mesh;
        mesh.tileWidth = mesh.tileHeight = static_cast<float>(tileCells);
        mesh.maxTiles = 4;
        mesh.maxPolys = 256;
        mesh.tiles.resize(1);
        mesh.tiles[0].header = header;
        mesh.tiles[0].stream.resize(packed);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_EQ(Z_OK, compress(mesh.tiles[0].stream.data(), &packed, grids.data(), grids.size()));
        mesh.tiles[0].stream.resize(packed);
        return encodeMesh(mesh);
    }
};

class NavMeshLayers : public NavTest {};

}  // namespace

TEST_F(NavMeshLayers, InconsistentLayersAreRefusedWhole) {
    struct Case {
        const char*                   name;
        int                           w, h, tileCells;
        std::function<void(CTinyLayer&)> damage;
        const char*                   message;   // null: loads
    };
    // Bits explain most of the cases. At cell (0, 0), 0x10 | 0x80 sets portals for -x and -y,
    // which lead out of the layer and are allowed, while connection bit 1 in the same direction is
    // not. 0x20 is the portal for +y, where that cell already has a connection. Clearing bit 1 at
    // (1, 0) leaves the link from (0, 0) one-sided.
    const Case cases[] = {
        {"sound", 2, 2, 2, [](CTinyLayer&) {}, nullptr},
        {"sound, with portals out of the layer", 2, 2, 2,
         [](CTinyLayer& l) { l.cons[l.At(0, 0)] |= 0x10 | 0x80; }, nullptr},
        {"connection out of the layer", 2, 2, 2, [](CTinyLayer& l) { l.cons[l.At(0, 0)] |= 1; },
         "tile 0: cell (0, 0) connects in direction 0 out of the 2 x 2 layer"},
        {"connection not returned", 2, 2, 2, [](CTinyLayer& l) { l.cons[l.At(1, 0)] &= ~1; },
         "cell (0, 0) connects to (1, 0), which does not connect back"},
        {"connection to an empty cell", 2, 2, 2,
         [](CTinyLayer& l) { l.areas[l.At(1, 0)] = 0; l.cons[l.At(1, 0)] = 0; },
         "cell (0, 0) connects to (1, 0), which does not connect back"},
        {"empty cell with connections", 2, 2, 2, [](CTinyLayer& l) { l.areas[l.At(0, 0)] = 0; },
         "cell (0, 0) is empty but has connections 0x06"},
        {"connection that is also a portal", 2, 2, 2, [](CTinyLayer& l) { l.cons[l.At(0, 0)] |= 0x20; },
         "cell (0, 0) has a connection that is also a portal"},
        {"area the builder never makes", 2, 2, 2, [](CTinyLayer& l) { l.areas[l.At(1, 1)] = 7; },
         "cell (1, 1) has area 7, neither ground (63) nor empty"},
        {"cell above the height range", 2, 2, 2, [](CTinyLayer& l) { l.heights[l.At(1, 0)] = 200; },
         "cell (1, 0) stands 200 high, above the height range 0..0"},
        {"ground outside the usable area", 2, 2, 2, [](CTinyLayer& l) { l.header.maxy = 0; },
         "ground cell (0, 1) lies outside the usable area 0..1 x 0..0"},
        {"no ground", 2, 2, 2,
         [](CTinyLayer& l) {
             l.areas.assign(4, 0);
             l.cons.assign(4, 0);
         },
         "tile 0: the layer has no ground"},
        {"layer larger than the tile", 3, 3, 2, [](CTinyLayer&) {},
         "tile 0: a layer of 3 x 3 cells, the settings' tiles have 2 x 2"},
        {"layer of one cell", 1, 1, 2, [](CTinyLayer&) {},
         "tile 0: a layer of 1 x 1 cells, the settings' tiles have 2 x 2"},
        {"bounds off its tile", 2, 2, 2,
         [](CTinyLayer& l) {
             // Both ends move by 6 m, so the layer keeps its size and only its place is wrong:
             // tile (0, 0) spans 0 to 2 m.
             l.header.bmin[0] += 6.0f;
             l.header.bmax[0] += 6.0f;
         },
         "tile 0: the layer's bounds do not lie on its tile (0, 0)"},
        {"bounds taller than the height range", 2, 2, 2, [](CTinyLayer& l) { l.header.bmax[1] = 40.0f; },
         "tile 0: the layer's bounds are 40 high, its height range 0..0 gives 0"},
        // A first row of 17 cells that each join the row below but not each other
        // (heights 0 and 9 in turn): the lower row's region would get 17
        // neighbours, one more than the region builder's array holds.
        {"region with 17 neighbours", 33, 33, 33,
         [](CTinyLayer& l) {
             // The height range and the vertical bound rise together with the cells, or the height
             // or bounds rule would refuse the layer before the region rule is reached.
             l.header.hmax = 9;
             l.header.bmax[1] = 9.0f;
             // Even x from 0 to 32 gives the 17 cells; each keeps just its +y link to the row
             // below.
             for (int x = 0; x < 33; x += 2)
                 l.cons[l.At(x, 0)] = 0x02;
             // The 16 cells between them stand 9 high without connections. Clearing bit 8 in the
             // cell below removes the other half of the link, which would otherwise be refused as
             // not returned.
             for (int x = 1; x < 33; x += 2) {
                 l.heights[l.At(x, 0)] = 9;
                 l.cons[l.At(x, 0)] = 0;
                 l.cons[l.At(x, 1)] &= ~8;
             }
         },
         "tile 0: the layer splits into more regions, or regions with more neighbours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTinyLayer layer(c.w, c.h);
        c.damage(layer);
        // Packs of the previous case must go first, so that the loader sees just this case's mesh
        // and settings.
        unmountAllPacks();
        mountMembers({{"data/navData/tiny.lvl0.nmesh", layer.MeshBytes(c.tileCells)},
                      {navMeshSettingsPath(0), bytesOf(formatNavMeshSettings(tinySettings(c.tileCells)))}});
        // Keeps what the loader prints about the expected refusals out of the test output. The
        // capture has to end before the checks, so that it does not swallow anything they report.
        testing::internal::CaptureStderr();
        const bool loaded = navLoadMeshes("tiny.lvl");
        testing::internal::GetCapturedStderr();
        if (!c.message) {
            EXPECT_TRUE(loaded) << navLastError();
            EXPECT_EQ(navMeshCount(), 1);
            continue;
        }
        EXPECT_FALSE(loaded);
        // The first two cases do load, so this also shows that a refused load leaves no mesh from
        // an earlier one.
        EXPECT_EQ(navMeshCount(), 0);
        EXPECT_NE(navLastError().find(c.message), std::string::npos) << navLastError();
        // rfind with position 0 can match just at the start, so this is a prefix test: the error
        // must open with the file's path.
        EXPECT_EQ(navLastError().rfind("data/navData/tiny.lvl0.nmesh: ", 0), 0u) << navLastError();
        // An update after a refused load has to cope with there being no mesh.
        navUpdate(1.0f / 60.0f);
    }
}

TEST(NavMeshLayerRules, OneCellLayerIsRefusedWhateverItsSettings) {
    // The contour tracer walks w x h steps, so it leaves a one-cell layer
    // after one edge and divides by zero over the empty outline.
    for (uint8_t cons : {0x00, 0x40, 0x0F}) {
        // The three values are no links, a portal to +x and connections all round. The last also
        // breaks the rule on connections out of the layer, so the exact message below shows that
        // the size is checked first.
        CTinyLayer l(1, 1);
        l.cons[0] = cons;
        const uint8_t grids[3] = {l.heights[0], l.areas[0], l.cons[0]};
        std::string error;
        EXPECT_FALSE(checkNavTileLayerGrids(l.header, grids, 1, error));
        EXPECT_EQ(error, "a layer of one cell");
    }
}

// Layers made at random but meeting every rule build into a mesh, painted
// obstacles included, without a fault (run under a memory checker this is
// the test that the rules are enough for the tile cache's builders).
TEST(NavMeshLayerRules, LayersThatMeetTheRulesBuild) {
    // A fixed seed makes a failure repeatable. mt19937 yields the same sequence with every
    // standard library, while the results of uniform_int_distribution may differ, hence the plain
    // remainder in pick, which gives 0 to n - 1.
    std::mt19937 random(20240611);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    int accepted = 0, built = 0;
    for (int round = 0; round < 600; ++round) {
        // Sides run from 2 to 40 cells; one-cell layers are refused and have their own test.
        const int n = 2 + pick(39);
        const int climb = std::array<int, 4>{0, 1, 2, 4}[pick(4)];
        const int groundPercent = std::array<int, 3>{50, 80, 100}[pick(3)];
        const int linkPercent = std::array<int, 2>{60, 100}[pick(2)];
        const int heightMode = pick(4);
        CTinyLayer l(n, n);
        int top = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const size_t i = l.At(x, y);
                l.areas[i] = pick(100) < groundPercent ? kNavAreaWalkable : 0;
                // Four kinds of terrain: flat, steps of up to 3, steps of up to 20, and stripes of
                // 0 and 9 that shift by one cell every three rows. In the stripes, neighbours
                // along x differ by 9, more than the largest climb of 4.
                l.heights[i] = static_cast<uint8_t>(heightMode == 0   ? 0
                                                    : heightMode == 1 ? pick(4)
                                                    : heightMode == 2 ? pick(21)
                                                                      : ((x + y / 3) % 2) * 9);
                top = std::max(top, static_cast<int>(l.heights[i]));
                // Clears the full connections from the constructor; the links are drawn anew
                // below.
                l.cons[i] = 0;
            }
        static const int kDx[4] = {-1, 0, 1, 0}, kDy[4] = {0, 1, 0, -1};
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const size_t i = l.At(x, y);
                if (!l.areas[i])
                    continue;
                // Visiting +y and +x alone meets each pair of neighbours once, so a single draw
                // decides both halves of the link.
                for (int dir = 1; dir <= 2; ++dir) {   // +y and +x, mirrored onto the neighbour
                    const int nx = x + kDx[dir], ny = y + kDy[dir];
                    // The bounds are tested before At is used on the neighbour. Lower bounds need
                    // no test, since these two directions only add.
                    if (nx >= n || ny >= n || !l.areas[l.At(nx, ny)] || pick(100) >= linkPercent)
                        continue;
                    l.cons[i] |= static_cast<uint8_t>(1 << dir);
                    // (dir + 2) & 3 is the opposite direction: +y (1) gives -y (3), and +x (2)
                    // gives -x (0).
                    l.cons[l.At(nx, ny)] |= static_cast<uint8_t>(1 << ((dir + 2) & 3));
                }
            }
        // Portals go on ground cells, in directions without a connection, with a chance of one in
        // five. A direction thus never has both bits, which the rules forbid.
        for (size_t i = 0; i < l.cons.size(); ++i)
            if (l.areas[i])
                for (int dir = 0; dir < 4; ++dir)
                    if (!(l.cons[i] & (1 << dir)) && pick(5) == 0)
                        l.cons[i] |= static_cast<uint8_t>(0x10 << dir);
        l.header.hmax = static_cast<uint16_t>(top);
        l.header.bmax[1] = static_cast<float>(top);
        std::vector<uint8_t> grids = l.heights;
        grids.insert(grids.end(), l.areas.begin(), l.areas.end());
        grids.insert(grids.end(), l.cons.begin(), l.cons.end());
        std::string why;
        // Random layers can still break a rule, for instance by splitting into too many regions.
        // Those are skipped, and the counts at the end make sure enough remain.
        if (!checkNavTileLayerGrids(l.header, grids.data(), climb, why))
            continue;
        ++accepted;

        dtTileCacheParams cacheParams{};
        cacheParams.cs = cacheParams.ch = 1.0f;
        cacheParams.width = cacheParams.height = n;
        cacheParams.walkableHeight = 2.0f;
        cacheParams.walkableClimb = static_cast<float>(climb);
        cacheParams.maxSimplificationError = kNavMaxSimplificationError;
        cacheParams.maxTiles = 4;
        cacheParams.maxObstacles = 8;
        CNavTileCache cache;
        ASSERT_TRUE(dtStatusSucceed(cache.Init(cacheParams)));
        dtNavMeshParams meshParams{};
        meshParams.tileWidth = meshParams.tileHeight = static_cast<float>(n);
        meshParams.maxTiles = 4;
        // With 32-bit references, 4 tiles take 2 bits and 65536 polygons take 16, which leaves 14
        // for the salt; Detour's init refuses fewer than 10.
        meshParams.maxPolys = 1 << 16;
        dtNavMesh* mesh = dtAllocNavMesh();
        ASSERT_TRUE(mesh && dtStatusSucceed(mesh->init(&meshParams)));
        CNavTileLayer tile;
        tile.header = l.header;
        uLongf packed = compressBound(static_cast<uLong>(grids.size()));
        tile.stream.resize(packed);
        ASSERT_EQ(Z_OK, compress(tile.stream.data(), &packed, grids.data(), grids.size()));
        tile.stream.resize(packed);
        int blockSize = 0;
        dtCompressedTileRef ref = 0;
        uint8_t* block = navTileLayerToLibraryBlock(tile, &blockSize);
        ASSERT_TRUE(dtStatusSucceed(cache.AddTile(block, blockSize, &ref)));
        // A failed build is tolerated and merely not counted, since this test is about faults. The
        // obstacles below are applied either way.
        built += dtStatusSucceed(cache.BuildTile(ref, mesh));
        // Painted obstacles change the areas, and so the regions, of the rebuild.
        for (int k = 0; k < 1 + pick(6); ++k) {
            // The loop's limit is drawn again before each pass, so there are 1 to 6 obstacles,
            // within the 8 the cache was set up for. Positions run from 0 to n inclusive, so
            // obstacles can reach over the layer's edge.
            const float at[3] = {static_cast<float>(pick(n + 1)), 0.0f, static_cast<float>(pick(n + 1))};
            cache.AddObstacle(at, 0.5f + static_cast<float>(pick(3)), 30.0f,
                              pick(2) ? kNavAreaSoftObstacle : kNavAreaHardObstacle, nullptr);
        }
        cache.Update(0.0f, mesh);
        cache.Release();
        dtFreeNavMesh(mesh);
    }
    // Without these floors the test could pass while doing nothing, for example if the check began
    // to refuse nearly every layer. They ask for more than 300 accepted layers and more than 250
    // builds from 600 rounds.
    EXPECT_GT(accepted, 300);
    EXPECT_GT(built, 250);
}
