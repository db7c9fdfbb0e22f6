#include "TavoEngine/world/tavoNavObstacles.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <zlib.h>

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>

#include "TavoEngine/core/tavoAlloc.h"

// --- Compressor, allocator, polygon flags ------------------------------------------

int CNavZlibCompressor::maxCompressedSize(const int bufferSize) {
    if (bufferSize < 0)
        return 0;
    return static_cast<int>(compressBound(static_cast<uLong>(bufferSize)));
}

dtStatus CNavZlibCompressor::compress(const unsigned char* buffer, const int bufferSize,
                                      unsigned char* compressed, const int maxCompressedSize,
                                      int* compressedSize) {
    if (bufferSize < 0 || maxCompressedSize < 0)
        return DT_FAILURE | DT_INVALID_PARAM;
    uLongf written = static_cast<uLongf>(maxCompressedSize);
    if (::compress(compressed, &written, buffer, static_cast<uLong>(bufferSize)) != Z_OK)
        return DT_FAILURE;
    *compressedSize = static_cast<int>(written);
    return DT_SUCCESS;
}

// Plain one-call inflate into at most maxBufferSize bytes (the library
// offers room for more than a layer's three grids). Whether a stream gives
// exactly its layer's grids is checked when a mesh file is read.
dtStatus CNavZlibCompressor::decompress(const unsigned char* compressed, const int compressedSize,
                                        unsigned char* buffer, const int maxBufferSize,
                                        int* bufferSize) {
    if (compressedSize <= 0 || maxBufferSize < 0)
        return DT_FAILURE | DT_INVALID_PARAM;
    uLongf written = static_cast<uLongf>(maxBufferSize);
    if (::uncompress(buffer, &written, compressed, static_cast<uLong>(compressedSize)) != Z_OK)
        return DT_FAILURE;
    *bufferSize = static_cast<int>(written);
    return DT_SUCCESS;
}

CNavZlibCompressor& navCompressor() {
    static CNavZlibCompressor compressor;
    return compressor;
}

// The library's polygon-mesh step, removing a vertex, copies the vertex
// after the last one down as well: it reads one vertex (three 16-bit values)
// past the end of its vertex array whenever no vertex was shared. The read
// value is never used, so every block gets that much room to spare.
constexpr size_t kNavTileAllocSlack = 16;

void* CNavTileAlloc::alloc(const size_t size) {
    return size > SIZE_MAX - kNavTileAllocSlack ? nullptr : allocate(size + kNavTileAllocSlack);
}
void  CNavTileAlloc::free(void* ptr) { release(ptr); }

void CNavMeshProcess::process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
                              unsigned short* polyFlags) {
    for (int i = 0; i < params->polyCount; ++i)
        polyFlags[i] = polyAreas[i] == kNavAreaHardObstacle ? kNavPolyFlagHardObstacle : kNavPolyFlagWalk;
}

// --- Region limits ---------------------------------------------------------------------

int navClimbCells(float walkableClimb, float cellHeight) {
    const float cells = walkableClimb / cellHeight;
    if (!(cells >= 0.0f))
        return 0;
    return cells < 255.0f ? static_cast<int>(cells) : 255;
}

// The same partition as the library's region step: each row is cut into
// sweeps of cells joined to their -x neighbour; a sweep continues the
// region above it when all its links upward go to that one region and that
// region has no other link down into this row, else it opens a new region.
// Then every link between a cell and the different region above it is
// listed on both regions, skipping a repeat of the last entry.
bool navLayerRegionsFit(int width, int height, const uint8_t* heights, const uint8_t* areas,
                        int climbCells) {
    if (width < 1 || height < 1)
        return true;
    auto joined = [&](int a, int b) {
        if (areas[a] != areas[b])
            return false;
        const int dh = static_cast<int>(heights[a]) - static_cast<int>(heights[b]);
        return (dh < 0 ? -dh : dh) <= climbCells;
    };
    struct Sweep {
        uint16_t count = 0;     // links up to `above`
        uint8_t  above = 0xFF;  // the one region above, 0xFF when none or several
        uint8_t  id = 0;
    };
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> regs(cells, 0xFF);
    std::vector<Sweep> sweeps(static_cast<size_t>(width));
    uint8_t linksDown[256];
    int regions = 0;
    for (int y = 0; y < height; ++y) {
        std::memset(linksDown, 0, sizeof(linksDown));
        int sweepCount = 0;
        for (int x = 0; x < width; ++x) {
            const int i = x + y * width;
            if (areas[i] == kNavAreaNull)
                continue;
            int sid = 0xFF;
            if (x > 0 && joined(i, i - 1) && regs[i - 1] != 0xFF)
                sid = regs[i - 1];
            if (sid == 0xFF) {
                sid = sweepCount++;
                sweeps[sid] = Sweep();
            }
            if (y > 0 && joined(i, i - width)) {
                const uint8_t up = regs[i - width];
                if (up != 0xFF) {
                    Sweep& s = sweeps[sid];
                    if (s.count == 0)
                        s.above = up;
                    if (s.above == up) {
                        ++s.count;
                        ++linksDown[up];
                    } else {
                        s.above = 0xFF;
                    }
                }
            }
            regs[i] = static_cast<uint8_t>(sid);
        }
        for (int k = 0; k < sweepCount; ++k) {
            Sweep& s = sweeps[k];
            if (s.above != 0xFF && linksDown[s.above] == s.count) {
                s.id = s.above;
            } else {
                if (regions >= kNavMaxLayerRegions)
                    return false;
                s.id = static_cast<uint8_t>(regions++);
            }
        }
        for (int x = 0; x < width; ++x) {
            uint8_t& r = regs[x + y * width];
            if (r != 0xFF)
                r = sweeps[r].id;
        }
    }

    std::vector<uint8_t> neighbours(static_cast<size_t>(regions), 0);
    std::vector<uint8_t> lastNeighbour(static_cast<size_t>(regions), 0xFF);
    auto addNeighbour = [&](uint8_t region, uint8_t other) {
        if (neighbours[region] > 0 && lastNeighbour[region] == other)
            return true;
        if (neighbours[region] >= kNavMaxRegionNeighbours)
            return false;
        ++neighbours[region];
        lastNeighbour[region] = other;
        return true;
    };
    for (int y = 1; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int i = x + y * width;
            const uint8_t r = regs[i];
            if (r == 0xFF || !joined(i, i - width))
                continue;
            const uint8_t up = regs[i - width];
            if (up != 0xFF && up != r && (!addNeighbour(r, up) || !addNeighbour(up, r)))
                return false;
        }
    }
    return true;
}

// --- Tile cache -----------------------------------------------------------------------

namespace {

// The pieces of one tile build, freed whatever happens.
struct CTileBuild {
    dtTileCacheAlloc*       alloc;
    dtTileCacheLayer*       layer = nullptr;
    dtTileCacheContourSet*  lcset = nullptr;
    dtTileCachePolyMesh*    lmesh = nullptr;
    explicit CTileBuild(dtTileCacheAlloc* a) : alloc(a) {}
    ~CTileBuild() {
        dtFreeTileCacheLayer(alloc, layer);
        dtFreeTileCacheContourSet(alloc, lcset);
        dtFreeTileCachePolyMesh(alloc, lmesh);
    }
};

bool contains(const dtCompressedTileRef* refs, int count, dtCompressedTileRef ref) {
    for (int i = 0; i < count; ++i)
        if (refs[i] == ref)
            return true;
    return false;
}

constexpr uint32_t kSlotBits = 16;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;

}  // namespace

dtStatus CNavTileCache::Init(const dtTileCacheParams& params) {
    Release();
    if (params.maxObstacles < 1 || params.maxObstacles > static_cast<int>(kSlotMask))
        return DT_FAILURE | DT_INVALID_PARAM;
    tiles_ = dtAllocTileCache();
    if (!tiles_)
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    // The library keeps a list of cut-out obstacles of its own that is
    // never used here; it gets one slot.
    dtTileCacheParams libraryParams = params;
    libraryParams.maxObstacles = 1;
    const dtStatus status = tiles_->init(&libraryParams, &alloc_, &navCompressor(), &process_);
    if (dtStatusFailed(status)) {
        Release();
        return status;
    }
    params_ = params;
    obstacles_.assign(static_cast<size_t>(params.maxObstacles), CNavObstacle());
    return DT_SUCCESS;
}

void CNavTileCache::Release() {
    if (tiles_)
        dtFreeTileCache(tiles_);
    tiles_ = nullptr;
    params_ = dtTileCacheParams{};
    obstacles_.clear();
    requestCount_ = 0;
    rebuild_.clear();
    edited_ = false;
    settle_ = false;
}

dtStatus CNavTileCache::AddTile(uint8_t* block, int blockSize, dtCompressedTileRef* ref) {
    if (!tiles_) {
        dtFree(block);
        return DT_FAILURE | DT_INVALID_PARAM;
    }
    const dtStatus status = tiles_->addTile(block, blockSize, DT_COMPRESSEDTILE_FREE_DATA, ref);
    if (dtStatusFailed(status))
        dtFree(block);
    return status;
}

CNavKeptPolys::~CNavKeptPolys() {
    if (mesh_)
        dtFreeTileCachePolyMesh(alloc_, mesh_);
}

bool CNavTileCache::Painted(dtCompressedTileRef ref) const {
    for (const CNavObstacle& ob : obstacles_)
        if ((ob.state == kNavObstacleProcessing || ob.state == kNavObstacleProcessed) &&
            contains(ob.touched, ob.ntouched, ref))
            return true;
    return false;
}

bool CNavTileCache::PaintObstacles(dtCompressedTileRef ref, dtTileCacheLayer& layer, const float* orig) {
    bool any = false;
    const size_t cells = static_cast<size_t>(layer.header->width) * layer.header->height;
    for (uint8_t area : {kNavAreaSoftObstacle, kNavAreaHardObstacle}) {
        for (const CNavObstacle& ob : obstacles_) {
            if (ob.state != kNavObstacleProcessing && ob.state != kNavObstacleProcessed)
                continue;
            if (ob.area != area || !contains(ob.touched, ob.ntouched, ref))
                continue;
            if (!any) {
                areasBefore_.assign(layer.areas, layer.areas + cells);
                any = true;
            }
            dtMarkCylinderArea(layer, orig, params_.cs, params_.ch, ob.pos, ob.radius, ob.height, area);
        }
    }
    // The marking step writes every cell of the cylinder whose height lies
    // in range, empty cells included; painting must never make ground.
    if (any)
        for (size_t i = 0; i < cells; ++i)
            if (areasBefore_[i] == kNavAreaNull)
                layer.areas[i] = kNavAreaNull;
    return any;
}

dtStatus CNavTileCache::BuildTile(dtCompressedTileRef ref, dtNavMesh* navMesh, bool layerChecked,
                                  CNavKeptPolys* keep) {
    if (!tiles_ || !navMesh)
        return DT_FAILURE | DT_INVALID_PARAM;
    const dtCompressedTile* tile = tiles_->getTileByRef(ref);
    if (!tile || !tile->header)
        return DT_FAILURE | DT_INVALID_PARAM;
    const dtTileCacheLayerHeader& header = *tile->header;
    // Anything but the loader's first build replaces a tile (new salt).
    if (!layerChecked)
        edited_ = true;

    // The polygons are in the layer's own cells, so a layer of the same
    // grids gives the same ones wherever it lies.
    if (keep && keep->Filled()) {
        if (keep->owner_ == this && !Painted(ref))
            return PlacePolys(header, *keep->mesh_, navMesh);
        keep = nullptr;
    }

    CTileBuild bc(&alloc_);
    const int walkableClimbVx = navClimbCells(params_.walkableClimb, params_.ch);
    dtStatus status = dtDecompressTileCacheLayer(&alloc_, &navCompressor(), tile->data,
                                                 tile->dataSize, &bc.layer);
    if (dtStatusFailed(status))
        return status;
    const bool painted = PaintObstacles(ref, *bc.layer, header.bmin);
    // Painted areas change the regions, so the limits are checked on what
    // is about to be built, not only when the mesh file was read.
    if ((painted || !layerChecked) &&
        !navLayerRegionsFit(header.width, header.height, bc.layer->heights, bc.layer->areas, walkableClimbVx))
        return DT_FAILURE | DT_BUFFER_TOO_SMALL;

    status = dtBuildTileCacheRegions(&alloc_, *bc.layer, walkableClimbVx);
    if (dtStatusFailed(status))
        return status;
    bc.lcset = dtAllocTileCacheContourSet(&alloc_);
    if (!bc.lcset)
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    status = dtBuildTileCacheContours(&alloc_, *bc.layer, walkableClimbVx,
                                      params_.maxSimplificationError, *bc.lcset);
    if (dtStatusFailed(status))
        return status;
    bc.lmesh = dtAllocTileCachePolyMesh(&alloc_);
    if (!bc.lmesh)
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    status = dtBuildTileCachePolyMesh(&alloc_, *bc.lcset, *bc.lmesh);
    if (dtStatusFailed(status))
        return status;
    status = PlacePolys(header, *bc.lmesh, navMesh);
    if (keep && !painted && dtStatusSucceed(status)) {
        keep->owner_ = this;
        keep->alloc_ = &alloc_;
        keep->mesh_ = bc.lmesh;
        bc.lmesh = nullptr;
    }
    return status;
}

dtStatus CNavTileCache::PlacePolys(const dtTileCacheLayerHeader& header, dtTileCachePolyMesh& polys,
                                   dtNavMesh* navMesh) {
    const dtTileRef old = navMesh->getTileRefAt(header.tx, header.ty, header.tlayer);
    // A polygon reference has room for maxPolys polygons of a tile; more
    // would spill into the tile bits and name polygons that do not exist.
    if (polys.npolys > navMesh->getParams()->maxPolys)
        return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    if (polys.npolys == 0) {
        if (old)
            navMesh->removeTile(old, nullptr, nullptr);
        return DT_SUCCESS;
    }

    dtNavMeshCreateParams params;
    std::memset(&params, 0, sizeof(params));
    params.verts          = polys.verts;
    params.vertCount      = polys.nverts;
    params.polys          = polys.polys;
    params.polyAreas      = polys.areas;
    params.polyFlags      = polys.flags;
    params.polyCount      = polys.npolys;
    params.nvp            = DT_VERTS_PER_POLYGON;
    params.walkableHeight = params_.walkableHeight;
    params.walkableRadius = params_.walkableRadius;
    params.walkableClimb  = params_.walkableClimb;
    params.tileX          = header.tx;
    params.tileY          = header.ty;
    params.tileLayer      = header.tlayer;
    params.cs             = params_.cs;
    params.ch             = params_.ch;
    params.buildBvTree    = false;
    dtVcopy(params.bmin, header.bmin);
    dtVcopy(params.bmax, header.bmax);
    process_.process(&params, polys.areas, polys.flags);

    unsigned char* navData = nullptr;
    int navDataSize = 0;
    if (!dtCreateNavMeshData(&params, &navData, &navDataSize))
        return DT_FAILURE;
    if (old)
        navMesh->removeTile(old, nullptr, nullptr);
    const dtStatus status = navMesh->addTile(navData, navDataSize, DT_TILE_FREE_DATA, 0, nullptr);
    if (dtStatusFailed(status)) {
        dtFree(navData);
        return status;
    }
    return DT_SUCCESS;
}

dtStatus CNavTileCache::BuildAllTiles(dtNavMesh* navMesh) {
    if (!tiles_)
        return DT_FAILURE | DT_INVALID_PARAM;
    for (int i = 0; i < tiles_->getTileCount(); ++i) {
        const dtCompressedTile* tile = tiles_->getTile(i);
        if (!tile->header)
            continue;
        const dtStatus status = BuildTile(tiles_->getTileRef(tile), navMesh);
        if (dtStatusFailed(status))
            return status;
    }
    return DT_SUCCESS;
}

CNavObstacle* CNavTileCache::Lookup(dtObstacleRef ref) {
    const uint32_t slot = ref & kSlotMask;
    if (ref == 0 || slot >= obstacles_.size())
        return nullptr;
    CNavObstacle& ob = obstacles_[slot];
    return ob.salt == (ref >> kSlotBits) ? &ob : nullptr;
}

const CNavObstacle* CNavTileCache::ObstacleByRef(dtObstacleRef ref) const {
    const CNavObstacle* ob = const_cast<CNavTileCache*>(this)->Lookup(ref);
    return ob && ob->state != kNavObstacleEmpty ? ob : nullptr;
}

int CNavTileCache::LiveObstacles() const {
    int n = 0;
    for (const CNavObstacle& ob : obstacles_)
        n += ob.state != kNavObstacleEmpty;
    return n;
}

dtStatus CNavTileCache::AddObstacle(const float pos[3], float radius, float height, uint8_t area,
                                    dtObstacleRef* ref) {
    if (ref)
        *ref = 0;
    if (!tiles_)
        return DT_FAILURE | DT_INVALID_PARAM;
    if (area != kNavAreaSoftObstacle && area != kNavAreaHardObstacle)
        return DT_FAILURE | DT_INVALID_PARAM;
    // Bounded shapes only: the tile look-up walks the tile grid under the
    // cylinder, so a huge or non-finite one would walk without end.
    const float tileSpan = params_.cs * static_cast<float>(params_.width > params_.height ? params_.width
                                                                                         : params_.height);
    if (!std::isfinite(pos[0]) || !std::isfinite(pos[1]) || !std::isfinite(pos[2]) ||
        !(radius > 0.0f) || !(height > 0.0f) || !(radius <= 64.0f * tileSpan) ||
        !(height <= 1.0e6f))
        return DT_FAILURE | DT_INVALID_PARAM;
    if (requestCount_ >= kNavMaxObstacleRequests)
        return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    size_t slot = 0;
    while (slot < obstacles_.size() && obstacles_[slot].state != kNavObstacleEmpty)
        ++slot;
    if (slot == obstacles_.size())
        return DT_FAILURE | DT_OUT_OF_MEMORY;

    CNavObstacle& ob = obstacles_[slot];
    const uint16_t salt = ob.salt;
    ob = CNavObstacle();
    ob.salt = salt;
    ob.state = kNavObstacleProcessing;
    settle_ = true;
    dtVcopy(ob.pos, pos);
    ob.radius = radius;
    ob.height = height;
    ob.area = area;
    edited_ = true;
    const dtObstacleRef r = (static_cast<uint32_t>(salt) << kSlotBits) | static_cast<uint32_t>(slot);
    requests_[requestCount_++] = {true, r};
    if (ref)
        *ref = r;
    return DT_SUCCESS;
}

dtStatus CNavTileCache::RemoveObstacle(dtObstacleRef ref) {
    if (!ref)
        return DT_SUCCESS;
    if (requestCount_ >= kNavMaxObstacleRequests)
        return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    requests_[requestCount_++] = {false, ref};
    return DT_SUCCESS;
}

void CNavTileCache::QueueTile(dtCompressedTileRef ref) {
    for (dtCompressedTileRef queued : rebuild_)
        if (queued == ref)
            return;
    rebuild_.push_back(ref);
}

dtStatus CNavTileCache::Update(float /*dt*/, dtNavMesh* navMesh, bool* upToDate) {
    if (upToDate)
        *upToDate = true;
    if (!tiles_ || !navMesh)
        return DT_FAILURE | DT_INVALID_PARAM;

    // Requests in the order they were made: each marks the tiles under its
    // cylinder for rebuilding.
    for (int i = 0; i < requestCount_; ++i) {
        CNavObstacle* ob = Lookup(requests_[i].ref);
        if (!ob || ob->state == kNavObstacleEmpty)
            continue;
        if (requests_[i].add) {
            const float bmin[3] = {ob->pos[0] - ob->radius, ob->pos[1], ob->pos[2] - ob->radius};
            const float bmax[3] = {ob->pos[0] + ob->radius, ob->pos[1] + ob->height, ob->pos[2] + ob->radius};
            int count = 0;
            tiles_->queryTiles(bmin, bmax, ob->touched, &count, kNavMaxTouchedTiles);
            ob->ntouched = static_cast<uint8_t>(count);
        } else {
            ob->state = kNavObstacleRemoving;
            settle_ = true;
        }
        for (int t = 0; t < ob->ntouched; ++t)
            QueueTile(ob->touched[t]);
    }
    requestCount_ = 0;

    dtStatus result = DT_SUCCESS;
    for (dtCompressedTileRef ref : rebuild_) {
        const dtStatus status = BuildTile(ref, navMesh);
        if (dtStatusFailed(status))
            result = status;
    }
    rebuild_.clear();

    // Most updates add and remove nothing: the walk over every slot is
    // needed only when one did.
    if (!settle_)
        return result;
    settle_ = false;
    for (CNavObstacle& ob : obstacles_) {
        if (ob.state == kNavObstacleProcessing) {
            ob.state = kNavObstacleProcessed;
        } else if (ob.state == kNavObstacleRemoving) {
            ob.state = kNavObstacleEmpty;
            ob.salt = static_cast<uint16_t>(ob.salt + 1);
            if (ob.salt == 0)
                ob.salt = 1;
        }
    }
    return result;
}
