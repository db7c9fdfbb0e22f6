/*
 * Loads the current map's navigation meshes and answers direct queries on them. `navLoadMeshes`
 * finds the files and has `loadMesh` turn each one into a slot holding a navigation mesh and its
 * tile cache, unless `meshesAsLoaded` shows that the slots in memory can stay. All queries share
 * one query object, which `navQueryFor` points at the wanted mesh. Anything that clears or reuses
 * the meshes goes through `forgetMeshUse`, so that no request, agent obstacle or query keeps
 * referring to the previous use. Shared state sits in `navModule()`, whose lock guards changes to
 * the slot list and the obstacle calls.
 */
#include "TavoEngine/world/tavoNav.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <DetourAlloc.h>
#include <RecastAlloc.h>

#include "TavoEngine/core/tavoAlloc.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/world/tavoNavAgents.h"
#include "TavoEngine/world/tavoNavRequests.h"

namespace {

// --- Allocation hooks ----------------------------------------------------------------
// Installed before anything can allocate through the libraries (a static
// initialiser), so every block they free came from the same allocator.

void* navAllocate(size_t size, dtAllocHint) { return allocate(size); }
void* recastAllocate(size_t size, rcAllocHint) { return allocate(size); }
void  navRelease(void* block) { release(block); }

void installAllocationHooks() {
    dtAllocSetCustom(navAllocate, navRelease);
    rcAllocSetCustom(recastAllocate, navRelease);
}

// The comma expression runs the installation for its side effect during static initialisation; the
// value itself is just true.
const bool gHooksInstalled = (installAllocationHooks(), true);

bool gInitialised = false;

void reportLoadError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void reportLoadError(const char* format, ...) {
    // `vsnprintf` cuts a message at 767 characters and still terminates it, so a long path or
    // reason shortens the text but cannot overrun the buffer.
    char text[768];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    navModule().lastError = text;
    std::fprintf(stderr, "tavoNav: %s\n", text);
}

// Starts again from a default filter, so a repeated `navInit` leaves no earlier costs behind. A
// polygon passes when it has an included flag and no excluded one; exclusion therefore wins over
// the 0xFFFF include mask.
void setFilter(dtQueryFilter& f, bool softCostly, bool hardCostly, unsigned short exclude) {
    f = dtQueryFilter();
    f.setIncludeFlags(0xFFFF);
    f.setExcludeFlags(exclude);
    if (softCostly)
        f.setAreaCost(kNavAreaSoftObstacle, kNavObstacleAreaCost);
    if (hardCostly)
        f.setAreaCost(kNavAreaHardObstacle, kNavObstacleAreaCost);
}

// "data/navData/<map><n>.nmesh"; false when it does not fit a path.
bool meshPath(const std::string& map, int n, char* out, size_t size) {
    const int written = std::snprintf(out, size, "data/navData/%s%d.nmesh", map.c_str(), n);
    // `snprintf` returns the length it wanted, without the terminator. A result equal to `size`
    // already means the last character was cut, hence the strict comparison.
    return written > 0 && static_cast<size_t>(written) < size;
}

// Fills the slot step by step and returns at the first failure with `slot` half built. The caller
// must then discard the slot, whose destructor frees whatever was reached.
bool loadMesh(int n, const char* path, CNavMeshSlot& slot, std::string& error) {
    if (!loadNavMeshSettings(n, slot.settings, error))
        return false;
    CMemReader reader;
    if (!fileOpen(path, reader, kFileNoCache)) {
        error = std::string(path) + " cannot be read";
        return false;
    }
    CNavMeshFile file;
    std::string why;
    // The streams are inflated and checked once, with the settings below.
    if (!decodeNavMeshFile(reader.Data(), reader.Size(), file, why, false)) {
        error = std::string(path) + ": " + why;
        return false;
    }
    // Kept for the whole life of the slot: `meshesAsLoaded` compares these bytes with the file at
    // the next load. They have to be copied before the reader is reset.
    slot.fileBytes.assign(reader.Data(), reader.Data() + reader.Size());
    reader.Reset();
    // Every layer is checked before the tile cache sees any of them: its
    // builders trust their input.
    const CNavMeshSettings& s = slot.settings;
    const std::vector<int> firstCopies = navLayerFirstCopies(file);
    if (!checkNavMeshFileForSettings(file, s, why, &firstCopies)) {
        error = std::string(path) + ": " + why;
        return false;
    }

    // `init` with these parameters only makes an empty mesh with room for the tiles. The polygons
    // arrive later, one `BuildTile` call per present layer.
    slot.mesh = dtAllocNavMesh();
    if (!slot.mesh) {
        error = std::string(path) + ": out of memory";
        return false;
    }
    dtNavMeshParams meshParams;
    for (int i = 0; i < 3; ++i)
        meshParams.orig[i] = file.origin[i];
    meshParams.tileWidth  = file.tileWidth;
    meshParams.tileHeight = file.tileHeight;
    meshParams.maxTiles   = file.maxTiles;
    meshParams.maxPolys   = file.maxPolys;
    if (dtStatusFailed(slot.mesh->init(&meshParams))) {
        error = std::string(path) + ": the navigation mesh refuses its parameters";
        return false;
    }

    dtTileCacheParams cacheParams{};
    for (int i = 0; i < 3; ++i)
        cacheParams.orig[i] = file.origin[i];
    cacheParams.cs                     = s.cellSize;
    cacheParams.ch                     = s.cellHeight;
    cacheParams.width                  = s.tileSizeInVoxels;
    cacheParams.height                 = s.tileSizeInVoxels;
    cacheParams.walkableHeight         = s.agentHeight;
    cacheParams.walkableRadius         = s.agentRadius;
    cacheParams.walkableClimb          = s.agentMaxClimb;
    cacheParams.maxSimplificationError = kNavMaxSimplificationError;
    // Sized from all tile entries, absent ones included: a file with 100 entries gives 200.
    cacheParams.maxTiles               = 2 * static_cast<int>(file.tiles.size());
    cacheParams.maxObstacles           = kNavMaxObstacles;
    if (dtStatusFailed(slot.tileCache.Init(cacheParams))) {
        error = std::string(path) + ": the tile cache refuses its parameters";
        return false;
    }

    // A layer that later tiles repeat keeps its polygons for them.
    std::vector<bool> repeated(file.tiles.size(), false);
    // `firstCopies[i]` is the index of the earliest tile with the same layer, which is i itself
    // for a first copy. With {0, 1, 0}, tile 2 points back at tile 0, so only `repeated[0]`
    // becomes true.
    for (size_t i = 0; i < file.tiles.size(); ++i)
        if (firstCopies[i] >= 0 && static_cast<size_t>(firstCopies[i]) != i)
            repeated[static_cast<size_t>(firstCopies[i])] = true;
    std::vector<CNavKeptPolys> kept(file.tiles.size());

    char text[128];
    for (size_t i = 0; i < file.tiles.size(); ++i) {
        const CNavTileLayer& layer = file.tiles[i];
        if (!layer.present)
            continue;
        int blockSize = 0;
        uint8_t* block = navTileLayerToLibraryBlock(layer, &blockSize);
        if (!block) {
            std::snprintf(text, sizeof(text), ": tile %zu: out of memory", i);
            error = path + std::string(text);
            return false;
        }
        dtCompressedTileRef ref = 0;
        if (dtStatusFailed(slot.tileCache.AddTile(block, blockSize, &ref))) {
            std::snprintf(text, sizeof(text), ": tile %zu refused by the tile cache", i);
            error = path + std::string(text);
            return false;
        }
        // Its layer was checked against these settings above.
        const int first = firstCopies[i];
        // Tiles sharing a layer get the same `kept` entry, that of their first copy. With {0, 1,
        // 0}, tiles 0 and 2 both receive `&kept[0]`, while tile 1 gets null because nothing
        // repeats it. Tiles run in ascending order, so the first copy is built before its repeats.
        CNavKeptPolys* keep = static_cast<size_t>(first) != i || repeated[i] ? &kept[static_cast<size_t>(first)]
                                                                             : nullptr;
        if (dtStatusFailed(slot.tileCache.BuildTile(ref, slot.mesh, true, keep))) {
            std::snprintf(text, sizeof(text), ": tile %zu does not build (damaged layer data)", i);
            error = path + std::string(text);
            return false;
        }
    }
    return true;
}

// The floats are compared exactly on purpose: the same settings text reads back to the same
// values, and any difference must lead to a rebuild. A NaN equals nothing, so it also forces one.
bool sameSettings(const CNavMeshSettings& a, const CNavMeshSettings& b) {
    return a.tileSizeInVoxels == b.tileSizeInVoxels && a.cellSize == b.cellSize &&
           a.cellHeight == b.cellHeight && a.walkableSlopeAngle == b.walkableSlopeAngle &&
           a.agentHeight == b.agentHeight && a.agentMaxClimb == b.agentMaxClimb &&
           a.agentRadius == b.agentRadius;
}

// Whether loading the map's meshes from these files would give the meshes
// in memory: the same map, every one of them loaded from the same bytes
// and settings, and none changed since.
bool meshesAsLoaded(const std::string& map, int count, const char (*paths)[kFilePathMax]) {
    CNavModule& m = navModule();
    // `loadedMap` is empty after a load that stopped early, so a partial set of meshes is never
    // taken for a complete one. The count test catches a map that has gained or lost a mesh file.
    if (m.loadedMap.empty() || m.loadedMap != map || static_cast<int>(m.meshes.size()) != count)
        return false;
    for (int n = 0; n < count; ++n) {
        const CNavMeshSlot& slot = *m.meshes[static_cast<size_t>(n)];
        if (!slot.mesh || !slot.tileCache.AsLoaded())
            return false;
        CNavMeshSettings settings;
        std::string error;
        if (!loadNavMeshSettings(n, settings, error) || !sameSettings(settings, slot.settings))
            return false;
        CMemReader reader;
        // Sizes are compared first, so `memcmp` never reads past the stored bytes. It is skipped
        // for an empty file, where either pointer may be null.
        if (!fileOpen(paths[n], reader, kFileNoCache) || reader.Size() != slot.fileBytes.size() ||
            (reader.Size() != 0 && std::memcmp(reader.Data(), slot.fileBytes.data(), reader.Size()) != 0))
            return false;
    }
    return true;
}

// What the level clear does besides freeing the meshes.
void forgetMeshUse() {
    CNavModule& m = navModule();
    navRequestQueue().Reset();
    navAgentsMeshesCleared();
    std::lock_guard<std::mutex> hold(m.lock);
    m.agentQueryMesh = -1;
}

}  // namespace

CNavMeshSlot::~CNavMeshSlot() {
    // Released explicitly because the members' own destructors run only after this body, when the
    // mesh is already gone. `mesh` is null if loading failed before it was allocated.
    tileCache.Release();
    if (mesh)
        dtFreeNavMesh(mesh);
}

// The static is built at the first call, so the module can be used whatever order the program's
// static initialisers run in.
CNavModule& navModule() {
    static CNavModule module;
    return module;
}

void navInit() {
    // Sets the same functions as the static initialiser, so blocks allocated earlier still return
    // to the allocator they came from.
    installAllocationHooks();
    CNavModule& m = navModule();
    if (!m.agentQuery)
        m.agentQuery = dtAllocNavMeshQuery();
    m.agentQueryMesh = -1;
    setFilter(m.pointFilter, true, true, 0);
    setFilter(m.moveFilterA, false, true, kNavPolyFlagHardObstacle);
    setFilter(m.moveFilterB, true, true, kNavPolyFlagHardObstacle);
    setFilter(m.pathFilterA, true, true, 0);
    setFilter(m.pathFilterB, false, true, 0);
    m.pathPolys.assign(kNavMaxPathPolys, 0);
    // Three floats per point, so 2048 points take 6144 floats. Both buffers are sized once here
    // and `navPathLength` writes into them without growing them.
    m.straightPath.assign(3 * kNavMaxStraightPath, 0.0f);
    const bool queueReady = navRequestQueue().Init();
    navRequestQueue().Reset();
    const bool agentsReady = navAgentsInit();
    // If any part failed, this stays false: `navQueryFor` then returns null, and the next
    // `navLoadMeshes` runs the initialisation again.
    gInitialised = m.agentQuery != nullptr && queueReady && agentsReady;
}

void navShutdown() {
    navClear();
    CNavModule& m = navModule();
    if (m.agentQuery)
        dtFreeNavMeshQuery(m.agentQuery);
    // Nulling the pointer makes a second shutdown harmless and lets a later `navInit` allocate a
    // new query.
    m.agentQuery = nullptr;
    m.agentQueryMesh = -1;
    navRequestQueue().Release();
    navAgentsShutdown();
    gInitialised = false;
}

void navClear() {
    // Must come before the lock is taken here: it locks the same mutex, which is not recursive,
    // and would deadlock inside the guard.
    forgetMeshUse();
    CNavModule& m = navModule();
    std::lock_guard<std::mutex> hold(m.lock);
    m.meshes.clear();
    m.loadedMap.clear();
}

bool navLoadMeshes(const char* mapName) {
    if (!gInitialised)
        navInit();
    CNavModule& m = navModule();
    const std::string map = mapName ? std::string(mapName) : getCurrentMapName();

    // Files are counted up to the first one missing; the agents keep
    // obstacles for two meshes, so no more than two are loaded.
    char paths[kNavMaxMeshes][kFilePathMax];
    int count = 0;
    // The order of the tests matters: the count is checked before `paths[count]` is written, and
    // the path is written before the packs are asked for it. If files 0 and 2 exist but 1 does
    // not, the count is 1 and file 2 is ignored.
    while (!map.empty() && count < kNavMaxMeshes && meshPath(map, count, paths[count], kFilePathMax) &&
           fileExistsInPacks(paths[count]))
        ++count;
    if (count > 0 && meshesAsLoaded(map, count, paths)) {
        forgetMeshUse();
        m.lastError.clear();
        return true;
    }

    navClear();
    m.lastError.clear();
    // The error text was just cleared, so false with an empty `navLastError` means the map has no
    // mesh files, while a failed load leaves a message.
    if (count == 0)
        return false;

    for (int n = 0; n < count; ++n) {
        auto slot = std::make_unique<CNavMeshSlot>();
        std::string error;
        if (!loadMesh(n, paths[n], *slot, error)) {
            reportLoadError("%s", error.c_str());
            return false;
        }
        // The slow loading is done before the lock is taken; only adding the finished slot to the
        // list happens under it.
        std::lock_guard<std::mutex> hold(m.lock);
        m.meshes.push_back(std::move(slot));
        ++m.meshesBuilt;
    }
    // Set only once every mesh has loaded. After an early return it stays empty from `navClear`,
    // which makes the next load start over.
    m.loadedMap = map;
    return true;
}

int navMeshCount() { return static_cast<int>(navModule().meshes.size()); }

// The pointer belongs to the module and dangles after `navClear`, so look it up again rather than
// storing it across loads.
CNavMeshSlot* navMeshSlot(int mesh) {
    CNavModule& m = navModule();
    if (mesh < 0 || mesh >= static_cast<int>(m.meshes.size()))
        return nullptr;
    return m.meshes[static_cast<size_t>(mesh)].get();
}

// There is one query object for all meshes, so a pointer obtained for mesh 0 works on mesh 1 after
// a call for mesh 1. Finish with one mesh before asking for another.
dtNavMeshQuery* navQueryFor(int mesh) {
    CNavMeshSlot* slot = navMeshSlot(mesh);
    if (!slot || !slot->mesh || !gInitialised)
        return nullptr;
    CNavModule& m = navModule();
    if (m.agentQueryMesh != mesh) {
        if (dtStatusFailed(m.agentQuery->init(slot->mesh, kNavQueryNodes))) {
            // A failed `init` may have left the query half switched, so it counts as pointing at
            // no mesh and the next call initialises it again.
            m.agentQueryMesh = -1;
            return nullptr;
        }
        m.agentQueryMesh = mesh;
    }
    return m.agentQuery;
}

const std::string& navLastError() { return navModule().lastError; }

bool navNearestPoint(int mesh, bool useMoveFilterB, const Vec3& point, const Vec3& extent,
                     Vec3& nearest) {
    dtNavMeshQuery* query = navQueryFor(mesh);
    if (!query)
        return false;
    CNavModule& m = navModule();
    float centre[3], halfExtents[3], found[3];
    navFromGame(point, centre);
    // The half sizes change axis order just as the point does: a game extent (1, 2, 3) becomes (2,
    // 3, 1), keeping the game's z size on the library's up axis.
    navFromGame(extent, halfExtents);
    dtPolyRef ref = 0;
    const dtQueryFilter* filter = useMoveFilterB ? &m.moveFilterB : &m.pointFilter;
    // The search also succeeds when no polygon lies in the box, giving a reference of 0, so both
    // have to be tested. `nearest` is left untouched on failure.
    if (dtStatusFailed(query->findNearestPoly(centre, halfExtents, filter, &ref, found)) || !ref)
        return false;
    // A point off the mesh lands on a polygon's edge, where the library's
    // height query refuses; the nearest point already carries its height.
    float height = 0.0f;
    if (dtStatusSucceed(query->getPolyHeight(ref, found, &height)))
        found[1] = height;
    nearest = navToGame(found);
    return true;
}

bool navPathLength(int mesh, const Vec3& from, const Vec3& to, float& length) {
    dtNavMeshQuery* query = navQueryFor(mesh);
    if (!query)
        return false;
    CNavModule& m = navModule();
    // All three sizes are equal, so no change of axis order is needed.
    const float halfExtents[3] = {4.0f, 4.0f, 4.0f};
    float start[3], end[3], startPoint[3], endPoint[3];
    navFromGame(from, start);
    navFromGame(to, end);
    dtPolyRef startRef = 0, endRef = 0;
    if (dtStatusFailed(query->findNearestPoly(start, halfExtents, &m.pointFilter, &startRef, startPoint)) ||
        dtStatusFailed(query->findNearestPoly(end, halfExtents, &m.pointFilter, &endRef, endPoint)) ||
        !startRef || !endRef)
        return false;

    int polyCount = 0;
    // The search runs between the points snapped to the mesh, so the result leaves out the
    // distance from `from` and `to` to those points.
    dtStatus status = query->findPath(startRef, endRef, startPoint, endPoint, &m.pointFilter,
                                      m.pathPolys.data(), &polyCount, kNavMaxPathPolys);
    // A partial path counts as a success in the library, but it ends at the polygon closest to the
    // goal. Its length would make an unreachable target look near, so it is refused.
    if (dtStatusFailed(status) || dtStatusDetail(status, DT_PARTIAL_RESULT) ||
        dtStatusDetail(status, DT_BUFFER_TOO_SMALL) || polyCount < 1)
        return false;

    int pointCount = 0;
    status = query->findStraightPath(startPoint, endPoint, m.pathPolys.data(), polyCount,
                                     m.straightPath.data(), nullptr, nullptr, &pointCount,
                                     kNavMaxStraightPath);
    if (dtStatusFailed(status) || dtStatusDetail(status, DT_BUFFER_TOO_SMALL))
        return false;

    float total = 0.0f;
    const float* p = m.straightPath.data();
    // Adds the distance from each point to the one before, height included; `p[3 * i - 3]` is the
    // previous point's first coordinate. Points (0,0,0), (3,0,4), (3,0,10) give 5 + 6 = 11, and a
    // single point gives 0.
    for (int i = 1; i < pointCount; ++i) {
        const float dx = p[3 * i + 0] - p[3 * i - 3];
        const float dy = p[3 * i + 1] - p[3 * i - 2];
        const float dz = p[3 * i + 2] - p[3 * i - 1];
        total += mSqrt(dx * dx + dy * dy + dz * dz);
    }
    length = total;
    return true;
}

bool navObstacleAdd(int mesh, const Vec3& base, float radius, float height, uint8_t area,
                    dtObstacleRef& ref) {
    // Cleared first, so a caller that gets false never holds an old reference.
    ref = 0;
    CNavMeshSlot* slot = navMeshSlot(mesh);
    if (!slot)
        return false;
    float pos[3];
    navFromGame(base, pos);
    std::lock_guard<std::mutex> hold(navModule().lock);
    return dtStatusSucceed(slot->tileCache.AddObstacle(pos, radius, height, area, &ref));
}

// False can mean that the mesh is gone or that the tile cache refused. A caller that wants to
// retry tells them apart with `navMeshSlot`, as the agents' `removeObstacle` does.
bool navObstacleRemove(int mesh, dtObstacleRef ref) {
    CNavMeshSlot* slot = navMeshSlot(mesh);
    if (!slot)
        return false;
    std::lock_guard<std::mutex> hold(navModule().lock);
    return dtStatusSucceed(slot->tileCache.RemoveObstacle(ref));
}

// `navUpdate` calls this before the path searches advance, so those searches see this tick's
// obstacle changes. Rebuilt tiles give their polygons new references, so references kept from
// earlier ticks have to be checked again before use.
void navUpdateTileCaches(float dt) {
    CNavModule& m = navModule();
    std::lock_guard<std::mutex> hold(m.lock);
    for (auto& slot : m.meshes)
        slot->tileCache.Update(dt, slot->mesh);
}
