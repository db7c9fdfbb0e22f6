// Mesh files and settings files: write, read back, and refuse damage.

#include "navTestUtil.h"

#include <cmath>
#include <functional>
#include <limits>

#include "TavoEngine/util/tavoScriptFile.h"

using namespace nav_test;

namespace {

void expectSameLayer(const CNavTileLayer& a, const CNavTileLayer& b) {
    uint8_t ea[kNavTileLayerHeaderSize], eb[kNavTileLayerHeaderSize];
    encodeNavTileLayerHeader(a.header, ea);
    encodeNavTileLayerHeader(b.header, eb);
    EXPECT_EQ(a.present, b.present);
    EXPECT_EQ(0, std::memcmp(ea, eb, sizeof(ea)));
    EXPECT_EQ(a.stream, b.stream);
}

}  // namespace

TEST(NavMeshFile, BuiltMeshWritesAndReadsBack) {
    const CNavMeshFile& built = sampleMesh();
    ASSERT_GT(built.tiles.size(), 1u);
    const std::vector<uint8_t>& bytes = sampleMeshBytes();

    // The fixed header, byte for byte.
    const uint8_t head[] = {0x54, 0x45, 0x53, 0x4D, 2, 0, 0, 0};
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
    EXPECT_EQ(read.tileWidth, built.tileWidth);
    EXPECT_EQ(read.tileHeight, built.tileHeight);
    EXPECT_EQ(read.maxTiles, built.maxTiles);
    EXPECT_EQ(read.maxPolys, built.maxPolys);
    ASSERT_EQ(read.tiles.size(), built.tiles.size());
    for (size_t i = 0; i < read.tiles.size(); ++i)
        expectSameLayer(read.tiles[i], built.tiles[i]);

    // The same geometry builds the same bytes.
    CNavMeshFile again;
    ASSERT_TRUE(navBuildMesh(navSampleGeometry(), testSettings(), again, error)) << error;
    EXPECT_EQ(encodeMesh(again), bytes);
}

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

TEST(NavMeshFile, DamagedFilesAreRefusedWhole) {
    using Damage = std::function<void(std::vector<uint8_t>&)>;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);
    // Header field offsets of the first tile's layer, from its size field.
    constexpr size_t kLayerWidth = 4 + 48, kLayerMaxX = 4 + 51;
    struct Case {
        const char* name;
        Damage      damage;
        const char* message;
    };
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
             const size_t t0 = tileOffset(b, 0) + 4, t1 = tileOffset(b, 1) + 4;
             std::memcpy(&b[t1 + 8], &b[t0 + 8], 12);   // tile x, y and layer of tile 0
         },
         "a second layer"},
        {"bytes after the tiles", [](auto& b) { b.push_back(0); }, "1 bytes after the last tile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = sampleMeshBytes();
        c.damage(bytes);
        CNavMeshFile read;
        read.maxTiles = 7;
        std::string error;
        EXPECT_FALSE(decodeNavMeshFile(bytes.data(), bytes.size(), read, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(read.tiles.empty());
        EXPECT_EQ(read.maxTiles, 0);
    }
}

TEST(NavMeshFile, WriterRefusesWhatTheReaderWould) {
    CNavMeshFile mesh = sampleMesh();
    std::vector<uint8_t> bytes;
    std::string error;

    CNavMeshFile twice = mesh;
    twice.tiles[1].header = twice.tiles[0].header;
    EXPECT_FALSE(encodeNavMeshFile(twice, bytes, error));
    EXPECT_NE(error.find("a second layer"), std::string::npos) << error;

    CNavMeshFile none = mesh;
    none.tiles.clear();
    EXPECT_FALSE(encodeNavMeshFile(none, bytes, error));

    CNavMeshFile noStream = mesh;
    noStream.tiles[0].stream.clear();
    EXPECT_FALSE(encodeNavMeshFile(noStream, bytes, error));
    EXPECT_TRUE(bytes.empty());
}

// --- Settings files -------------------------------------------------------------

namespace {

bool readSettingsText(const std::string& text, CNavMeshSettings& out, std::string& error) {
    CScriptFile script;
    script.OpenBuffer(text.data(), static_cast<int>(text.size()));
    return readNavMeshSettings(script, out, error);
}

}  // namespace

TEST(NavMeshSettings, FormattedSettingsReadBack) {
    CNavMeshSettings s = testSettings();
    s.cellSize = 0.3f;          // not exact in decimal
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
        {"tile too large", good + "tileSizeInVoxels 256\n", "out of range 1..255"},
        {"negative radius", good + "agentRadius -1\n", "not negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNavMeshSettings read;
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
