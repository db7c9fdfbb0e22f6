#pragma once
// The navigation tile cache and its painted obstacles.
//
// A navigation mesh is kept twice: as compressed tile-cache layers (the
// voxel grids of each tile, as read from the ".nmesh" file) and as the
// polygon tiles the queries walk. `CNavTileCache` owns the layers (in the
// navigation library's tile cache, which stores and finds them) and rebuilds
// polygon tiles from them into a navigation mesh it is given.
//
// Obstacles. Idle units put cylinder obstacles into the meshes so that
// other units steer around them. An obstacle here does not cut a hole: it
// paints its area code into the walkable cells under the cylinder, and the
// query filters then make those polygons costly (and the move filters keep
// out of area 4). Because the library's tile cache can only cut, this class
// keeps its own obstacle list and rebuilds the touched tiles itself with the
// library's public layer functions:
//   decompress the layer, paint every live obstacle touching the tile
//   (area 3 obstacles first, then area 4, each in slot order, so area 4
//   wins where they overlap; a cell that was not walkable stays so), build
//   regions, contours and the polygon mesh, set polygon flags (area 4 gives
//   kNavPolyFlagHardObstacle, any other area kNavPolyFlagWalk), and replace
//   the polygon tile in the navigation mesh.
// Adding and removing obstacles only queues a request (at most 64 between
// two updates; a full queue or no free slot of `maxObstacles` fails and the
// caller tries again later). `Update` applies every queued request and
// rebuilds every tile they touch, so after it the mesh shows exactly the
// live obstacles. Obstacle references carry a 16-bit salt (never 0) above
// the slot index, so a stale reference is ignored.
//
// The layer compressor is zlib (compress to write, uncompress to read);
// memory comes from the engine allocator.
//
// Coordinates are in navigation order (y up). Main thread; the module's
// navigation lock is held around `Update` (tavoNav.h).

#include <cstdint>
#include <vector>

#include <DetourStatus.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

class dtNavMesh;

// Area codes and polygon flags of navigation polygons.
constexpr uint8_t  kNavAreaNull              = 0;
constexpr uint8_t  kNavAreaSoftObstacle      = 3;    // costly for some filters
constexpr uint8_t  kNavAreaHardObstacle      = 4;    // costly for all, closed to the move filters
constexpr uint8_t  kNavAreaWalkable          = 63;   // what the mesh builder gives walkable ground
constexpr uint16_t kNavPolyFlagWalk          = 0x01;
constexpr uint16_t kNavPolyFlagHardObstacle  = 0x02;

constexpr int      kNavMaxObstacleRequests   = 64;
constexpr int      kNavMaxTouchedTiles       = 16;
constexpr float    kNavMaxSimplificationError = 1.3f;

// Limits of the library's layer region builder. It splits a layer into
// monotone regions with one byte per id, keeps at most 16 neighbours per
// region in a fixed array that it fills without a bound check, and its
// contour tracer reads the ids 0xF8 and up as portal codes, so a layer
// must give fewer than 0xF8 regions before merging.
constexpr int      kNavMaxLayerRegions       = 0xF8;
constexpr int      kNavMaxRegionNeighbours   = 16;

// The walkable climb in height cells, as the layer tools take it
// (truncated; climbs past any byte height count as 255).
int                navClimbCells(float walkableClimb, float cellHeight);

// Runs the library's region partition of a layer's grids (width x height
// cells, row by row) without building anything: false when the builder
// would overrun one of its limits above. Every tile build asks this first.
bool               navLayerRegionsFit(int width, int height, const uint8_t* heights, const uint8_t* areas,
                                      int climbCells);

// zlib under the library's layer compression.
struct CNavZlibCompressor : public dtTileCacheCompressor {
    int      maxCompressedSize(const int bufferSize) override;
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override;
    dtStatus decompress(const unsigned char* compressed, const int compressedSize,
                        unsigned char* buffer, const int maxBufferSize, int* bufferSize) override;
};
CNavZlibCompressor& navCompressor();

// The engine allocator under the library's layer building.
struct CNavTileAlloc : public dtTileCacheAlloc {
    void* alloc(const size_t size) override;
    void  free(void* ptr) override;
};

// Polygon flags from areas, as tiles are built.
struct CNavMeshProcess : public dtTileCacheMeshProcess {
    void process(struct dtNavMeshCreateParams* params, unsigned char* polyAreas,
                 unsigned short* polyFlags) override;
};

enum ENavObstacleState : uint8_t {
    kNavObstacleEmpty,
    kNavObstacleProcessing,    // added, tiles not yet rebuilt
    kNavObstacleProcessed,     // painted into its tiles
    kNavObstacleRemoving,      // removed, tiles not yet rebuilt
};

struct CNavObstacle {
    float               pos[3]   = {0, 0, 0};   // bottom centre
    float               radius   = 0.0f;
    float               height   = 0.0f;
    uint16_t            salt     = 1;
    uint8_t             state    = kNavObstacleEmpty;
    uint8_t             area     = kNavAreaHardObstacle;
    uint8_t             ntouched = 0;
    dtCompressedTileRef touched[kNavMaxTouchedTiles] = {};
};

class CNavTileCache;

// The polygon layer of one tile build, kept for the tiles of the same grids
// (a mesh file's repeated layers, navLayerFirstCopies in tavoNavMeshFile.h)
// so that they are placed without building it again. Belongs to the cache
// that filled it and must not outlive it.
class CNavKeptPolys {
public:
                CNavKeptPolys() = default;
                ~CNavKeptPolys();
                CNavKeptPolys(const CNavKeptPolys&) = delete;
    CNavKeptPolys& operator=(const CNavKeptPolys&) = delete;
    bool        Filled() const                   { return mesh_ != nullptr; }

private:
    friend class CNavTileCache;
    const CNavTileCache*   owner_ = nullptr;
    dtTileCacheAlloc*      alloc_ = nullptr;
    dtTileCachePolyMesh*   mesh_ = nullptr;
};

class CNavTileCache {
public:
                CNavTileCache() = default;
                ~CNavTileCache()                 { Release(); }
                CNavTileCache(const CNavTileCache&) = delete;
    CNavTileCache& operator=(const CNavTileCache&) = delete;

    dtStatus    Init(const dtTileCacheParams& params);
    void        Release();
    bool        IsReady() const                  { return tiles_ != nullptr; }
    const dtTileCacheParams& Params() const      { return params_; }
    const dtTileCache* Tiles() const             { return tiles_; }

    // Takes over a block made with navTileLayerToLibraryBlock (tavoNavMeshFile.h),
    // also when it fails (the block is then freed).
    dtStatus    AddTile(uint8_t* block, int blockSize, dtCompressedTileRef* ref);
    // (Re)builds one polygon tile, or every stored tile, into navMesh.
    // layerChecked: the tile's layer passed checkNavTileLayerGrids with
    // this cache's settings (the mesh loader's first build); unless an
    // obstacle is painted into it the region limits need no second check.
    // keep: an empty one takes the polygon layer this build makes; a filled
    // one (from this cache, a layer of the same grids) is placed at this
    // tile as it stands, unless an obstacle is painted into the tile, which
    // then builds as without it.
    dtStatus    BuildTile(dtCompressedTileRef ref, dtNavMesh* navMesh, bool layerChecked = false,
                          CNavKeptPolys* keep = nullptr);
    dtStatus    BuildAllTiles(dtNavMesh* navMesh);

    // Cylinder obstacle standing on pos; area is kNavAreaSoftObstacle or
    // kNavAreaHardObstacle. Fails (nothing queued) with DT_BUFFER_TOO_SMALL
    // when 64 requests wait, DT_OUT_OF_MEMORY when every slot is taken,
    // DT_INVALID_PARAM for another area or a shape that is not finite and
    // positive.
    dtStatus    AddObstacle(const float pos[3], float radius, float height, uint8_t area,
                            dtObstacleRef* ref);
    // 0 and stale references succeed and do nothing.
    dtStatus    RemoveObstacle(dtObstacleRef ref);
    // Applies the queued requests and rebuilds the tiles they touch. dt is
    // not used (all work is done in one call); upToDate is always true after.
    dtStatus    Update(float dt, dtNavMesh* navMesh, bool* upToDate = nullptr);

    const CNavObstacle* ObstacleByRef(dtObstacleRef ref) const;
    int         LiveObstacles() const;          // slots not empty
    int         PendingRequests() const          { return requestCount_; }
    // Nothing has changed the cache or the mesh it builds into since its
    // tiles were added and first built: no obstacle was ever added, no
    // tile rebuilt, no request waits. Such a cache and its mesh are what
    // loading the same layers again would give.
    bool        AsLoaded() const                 { return !edited_ && requestCount_ == 0; }

private:
    struct Request {
        bool          add;
        dtObstacleRef ref;
    };

    CNavObstacle* Lookup(dtObstacleRef ref);
    void        QueueTile(dtCompressedTileRef ref);
    bool        PaintObstacles(dtCompressedTileRef ref, dtTileCacheLayer& layer, const float* orig);
    bool        Painted(dtCompressedTileRef ref) const;
    dtStatus    PlacePolys(const dtTileCacheLayerHeader& header, dtTileCachePolyMesh& polys,
                           dtNavMesh* navMesh);

    dtTileCache*                     tiles_ = nullptr;
    dtTileCacheParams                params_{};
    CNavTileAlloc                    alloc_;
    CNavMeshProcess                  process_;
    std::vector<CNavObstacle>        obstacles_;
    Request                          requests_[kNavMaxObstacleRequests] = {};
    int                              requestCount_ = 0;
    std::vector<dtCompressedTileRef> rebuild_;         // tiles to rebuild in this update, first-queued first
    std::vector<uint8_t>             areasBefore_;     // scratch of PaintObstacles
    bool                             edited_ = false;  // see AsLoaded
    bool                             settle_ = false;  // an obstacle is being added or removed (Update)
};
