// Navigation meshes, collision meshes, height sample maps and level files
// (with their imports, prefabs and everything a level line may load).

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoCollisionMesh.h"
#include "TavoEngine/world/tavoLevel.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoNav.h"
#include "TavoEngine/world/tavoNavMeshFile.h"
#include "TavoEngine/world/tavoPrefab.h"
#include "TavoEngine/world/tavoSampleMap.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

// --- Navigation meshes -------------------------------------------------------

// An input beginning with a zero byte describes a mesh file whose grids are
// given plainly: the 40-byte file header, then per tile its 56-byte layer
// header followed by width x height x 3 bytes of grids (heights, areas,
// connections; missing bytes read as 0). The tiles are deflated here, so
// the fuzzer reaches the grids without having to forge zlib streams; the
// tile count is the number of tiles given. Any other input is the mesh
// file itself.
std::vector<uint8_t> meshFileFromGrids(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    if (size < 1 + kNavMeshFileHeaderSize) return out;
    const uint8_t* p = data + 1;
    const uint8_t* end = data + size;
    out.assign(p, p + kNavMeshFileHeaderSize);
    p += kNavMeshFileHeaderSize;
    uint32_t tiles = 0;
    while (end - p >= static_cast<long>(kNavTileLayerHeaderSize) && tiles < 64) {
        CNavTileLayerHeader h;
        decodeNavTileLayerHeader(p, h);
        const uint8_t* header = p;
        p += kNavTileLayerHeaderSize;
        const size_t gridBytes = static_cast<size_t>(h.width) * h.height * 3;
        std::vector<uint8_t> grids(gridBytes, 0);
        const size_t given = std::min<size_t>(gridBytes, static_cast<size_t>(end - p));
        if (given) std::memcpy(grids.data(), p, given);
        p += given;
        uLongf packedSize = compressBound(static_cast<uLong>(grids.size()));
        std::vector<uint8_t> packed(packedSize);
        if (compress2(packed.data(), &packedSize, grids.data(), static_cast<uLong>(grids.size()), 1) != Z_OK)
            break;
        packed.resize(packedSize);
        const uint32_t tileSize = static_cast<uint32_t>(kNavTileLayerHeaderSize + packed.size());
        uint8_t sizeBytes[4];
        writeLE32(sizeBytes, tileSize);
        out.insert(out.end(), sizeBytes, sizeBytes + 4);
        out.insert(out.end(), header, header + kNavTileLayerHeaderSize);
        out.insert(out.end(), packed.begin(), packed.end());
        ++tiles;
    }
    writeLE32(out.data() + 8, tiles);
    return out;
}

Vec3 pointFrom(fuzz::CInputCursor& c, float scale) {
    const auto coordinate = [&] { return (static_cast<float>(c.U8()) - 128.0f) * scale; };
    const float x = coordinate();
    const float y = coordinate();
    return {x, y, coordinate()};
}

// --- Levels ------------------------------------------------------------------

// What a level needs around it, made once: the game's record database (the
// process's application places the engine's objects). Physics is left
// out: every level clear builds both physics worlds afresh, which costs
// far more than reading a level, so objects are placed without bodies
// (the collision-mesh target builds the physics library's shapes).
struct LevelWorld {
    std::unique_ptr<CRecord> records;

    LevelWorld() {
        recordSetBaseFolder("data/gameScripts");
        records = std::make_unique<CRecord>();
        records->ExecLine("exec rdb_VarnData.txt");
        records->BuildQuickRecordLookup("WorldObject", "Name");
        setWorldObjectRecords(records.get());
        navInit();
    }
};

LevelWorld& levelWorld() {
    static LevelWorld* world = new LevelWorld();   // lives until the process ends
    return *world;
}

void clearPlacedLevel() {
    clearLevel(true);
    for (int i = 0; i < 8 && pendingDeleteCount() > 0; ++i) deleteAllPending();
    clearObjectIds();
    levelRecordsResetForTest();
    prefabResetForTest();
    stateControllerCacheClear();
    clearCollisionMeshCache();
}

}  // namespace

bool fuzzNavMesh(const uint8_t* data, size_t size) {
    navInit();
    const std::vector<uint8_t> file =
        (size > 0 && data[0] == 0) ? meshFileFromGrids(data, size) : std::vector<uint8_t>(data, data + size);
    // Mesh 0 of the map, loaded with the game's settings for mesh 0.
    if (!fuzz::mountMembers({{"data/navData/fuzz.lvl0.nmesh", file}})) return true;
    if (navLoadMeshes("fuzz.lvl")) {
        fuzz::CInputCursor c(data + size - std::min<size_t>(size, 32), std::min<size_t>(size, 32));
        for (int i = 0; i < 4; ++i) {
            const Vec3 a = pointFrom(c, 0.5f);
            const Vec3 b = pointFrom(c, 0.5f);
            Vec3 nearest{};
            navNearestPoint(0, (i & 1) != 0, a, {4.0f, 4.0f, 4.0f}, nearest);
            float length = 0.0f;
            if (navPathLength(0, a, b, length) && !std::isfinite(length)) return false;
            dtObstacleRef ref = 0;
            if (navObstacleAdd(0, a, 1.5f, 2.0f, static_cast<uint8_t>(3 + (i & 1)), ref)) {
                navUpdateTileCaches(1.0f / 60.0f);
                navObstacleRemove(0, ref);
            }
            navUpdateTileCaches(1.0f / 60.0f);
        }
    }
    navClear();
    fuzz::unmountInput();
    return true;
}

bool fuzzCollisionMesh(const uint8_t* data, size_t size) {
    // The decoder's own contract: what it takes, the writer writes back.
    CColFile decoded;
    std::string error;
    if (decodeCollisionMesh(data, size, decoded, error)) {
        std::vector<uint8_t> again;
        if (!encodeCollisionMesh(decoded, again, error)) return false;
        CColFile twice;
        if (!decodeCollisionMesh(again.data(), again.size(), twice, error)) return false;
    }
    // The loader: from a pack, merged, scaled, and the physics library's
    // shape built on it.
    if (!fuzz::mountMembers({{"data/meshes/fuzz.col", std::vector<uint8_t>(data, data + size)}})) return true;
    for (const Vec3& scale : {Vec3{1.0f, 1.0f, 1.0f}, Vec3{2.0f, -1.0f, 0.5f}}) {
        CollisionMeshData* block = nullptr;
        if (getCollisionMeshShape("fuzz.col", scale, &block) != nullptr && block != nullptr) {
            uint32_t vertices = 0, indices = 0;
            collisionMeshVertices(block, vertices);
            const uint16_t* index = collisionMeshIndices(block, indices);
            for (uint32_t i = 0; i < indices; ++i)
                if (index[i] >= vertices) return false;
        }
    }
    clearCollisionMeshCache();
    fuzz::unmountInput();
    return true;
}

bool fuzzSampleMap(const uint8_t* data, size_t size) {
    clearSampleMaps();
    if (!fuzz::mountMembers({{"data/obj/sampleMaps/fuzz.dat", std::vector<uint8_t>(data, data + size)}}))
        return true;
    bool kept = true;
    if (loadSampleMap("fuzz") && sampleMapCount() == 1) {
        const CSampleMap& map = *sampleMapAt(0);
        std::vector<Vec3> points;
        // The middle of the first cells, the far corners, and points from the input.
        for (uint32_t i = 0; i < 4; ++i) {
            const float step = map.cellSize * (static_cast<float>(i) + 0.5f);
            points.push_back({map.origin.x + step, map.origin.y + step, 0.0f});
        }
        const float far = map.cellSize * static_cast<float>(map.width > 1 ? map.width - 1 : 0);
        points.push_back({map.origin.x + far * 0.999f, map.origin.y + far * 0.999f, 0.0f});
        fuzz::CInputCursor c(data + size - std::min<size_t>(size, 24), std::min<size_t>(size, 24));
        for (int i = 0; i < 4; ++i) points.push_back(pointFrom(c, map.cellSize));
        for (const Vec3& p : points) {
            float height = 0.0f;
            if (sampleMapHeightAt(p, height) && !std::isfinite(height)) kept = false;
            Vec3 hit{};
            sampleMapSegmentHit({p.x, p.y, 1000.0f}, {p.x + 1.0f, p.y + 1.0f, -1000.0f}, hit);
        }
    }
    clearSampleMaps();
    fuzz::unmountInput();
    return kept;
}

bool fuzzLevel(const uint8_t* data, size_t size) {
    levelWorld();
    fuzz::resetConsole();
    if (fuzz::mountMembers(fuzz::splitMembers(data, size, "data/levels/fuzz.lvl"))) {
        // As a map load reads it: the current map's meshes first, then the
        // file and its imports, then the links.
        setCurrentMapName("fuzz.lvl");
        LevelObjectList signals, children;
        readLevelByName("fuzz.lvl", signals, children);
        resolveLevelObjectLinks(signals, children);
    }
    clearPlacedLevel();
    setCurrentMapName(nullptr);
    fuzz::resetConsole();
    fuzz::unmountInput();
    return true;
}
