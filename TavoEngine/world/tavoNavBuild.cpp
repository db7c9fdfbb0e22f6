/*
 * Turns triangles given in game coordinates into a navigation mesh file of compressed tile-cache
 * layers, and wraps that in a command-line tool. Geometry comes from the helpers that append
 * ground and boxes or from OBJ text. navBuildMesh validates it, converts it to navigation order,
 * derives one voxel configuration and a tile grid, then has buildTileLayers voxelise each grid
 * position and append its height layers to the output. The tool reads the settings first, then the
 * geometry, and writes the encoded result last. Failures travel upwards as false plus an error
 * string, to which callers may add context.
 */
#include "TavoEngine/world/tavoNavBuild.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoNav.h"
#include "TavoEngine/world/tavoNavObstacles.h"

namespace {

// Recast's per-tile pieces, freed whatever happens.
struct CRecastTile {
    // The stages fill these in order: solid spans, the open space above them, the layers cut from
    // that space. They start null so the destructor also copes with a partly failed allocation. An
    // instance must not be copied, since both copies would free the same pieces.
    rcHeightfield*         solid = nullptr;
    rcCompactHeightfield*  chf   = nullptr;
    rcHeightfieldLayerSet* lset  = nullptr;
    ~CRecastTile() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeHeightfieldLayerSet(lset);
    }
};

// Smallest number of bits that can number n things: 1 gives 0, 4 gives 2, 5 gives 3. The shift
// stays in range because navBuildMesh passes at most 2^22.
int referenceBits(int n) {
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    return bits;
}

// Appends one entry to out per height layer of grid position (tx, ty). The whole triangle list is
// passed for every tile, and rasterising clips it to the tile's box. On failure, layers already
// appended stay in out, so the caller has to discard them.
bool buildTileLayers(rcContext& ctx, const rcConfig& base, int tx, int ty, const float* verts, int nverts,
                     const int* tris, const unsigned char* areas, int ntris,
                     std::vector<CNavTileLayer>& out, std::string& error) {
    rcConfig cfg = base;
    const float tileSpan = static_cast<float>(cfg.tileSize) * cfg.cs;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // The box is the tile plus a border on each side, so that erosion near a seam sees the
    // neighbour's geometry and not an artificial edge. With 48 cells of 0.25 and a border of 6
    // cells, tile 1 runs from 10.5 to 25.5 past the origin, which is 60 cells, matching cfg.width.
    // The vertical bounds stay those of the whole geometry.
    cfg.bmin[0] = base.bmin[0] + static_cast<float>(tx) * tileSpan - border;
    cfg.bmin[2] = base.bmin[2] + static_cast<float>(ty) * tileSpan - border;
    cfg.bmax[0] = base.bmin[0] + static_cast<float>(tx + 1) * tileSpan + border;
    cfg.bmax[2] = base.bmin[2] + static_cast<float>(ty + 1) * tileSpan + border;

    CRecastTile t;
    t.solid = rcAllocHeightfield();
    t.chf = rcAllocCompactHeightfield();
    t.lset = rcAllocHeightfieldLayerSet();
    if (!t.solid || !t.chf || !t.lset) {
        error = "out of memory";
        return false;
    }
    if (!rcCreateHeightfield(&ctx, *t.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) ||
        !rcRasterizeTriangles(&ctx, verts, nverts, tris, areas, ntris, *t.solid, cfg.walkableClimb)) {
        error = "rasterising the geometry failed";
        return false;
    }
    // The low-obstacle filter can make spans walkable again, so it must run before the ledge
    // filter or it would undo that one's work. All three change the solid spans and so come before
    // the compact field is built from them.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *t.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *t.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *t.solid);
    // Each step needs the result of the one before, and the chain stops at the first failure.
    // Erosion pulls walkable cells back from walls by the agent's radius, so a path may treat the
    // agent as a point. Passing the border size makes the layers cover the tile alone.
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *t.solid, *t.chf) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *t.chf) ||
        !rcBuildHeightfieldLayers(&ctx, *t.chf, cfg.borderSize, cfg.walkableHeight, *t.lset)) {
        error = "building the tile's height layers failed";
        return false;
    }

    // A tile with no layers is no error: it adds nothing and still succeeds. Only navBuildMesh
    // decides whether the mesh as a whole is empty.
    for (int i = 0; i < t.lset->nlayers; ++i) {
        const rcHeightfieldLayer& layer = t.lset->layers[i];
        dtTileCacheLayerHeader header;
        // Zeroes the padding as well, because the library copies the header into the block as raw
        // bytes.
        std::memset(&header, 0, sizeof(header));
        header.magic   = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx      = tx;
        header.ty      = ty;
        header.tlayer  = i;
        dtVcopy(header.bmin, layer.bmin);
        dtVcopy(header.bmax, layer.bmax);
        // These fit in a byte because navBuildMesh refuses tiles wider than 255 cells, border
        // included.
        header.width  = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx   = static_cast<unsigned char>(layer.minx);
        header.maxx   = static_cast<unsigned char>(layer.maxx);
        header.miny   = static_cast<unsigned char>(layer.miny);
        header.maxy   = static_cast<unsigned char>(layer.maxy);
        header.hmin   = static_cast<unsigned short>(layer.hmin);
        header.hmax   = static_cast<unsigned short>(layer.hmax);

        unsigned char* data = nullptr;
        int dataSize = 0;
        if (dtStatusFailed(dtBuildTileCacheLayer(&navCompressor(), &header, layer.heights, layer.areas,
                                                 layer.cons, &data, &dataSize))) {
            error = "compressing a layer failed";
            return false;
        }
        CNavTileLayer tileLayer;
        const bool ok = navTileLayerFromLibraryBlock(data, dataSize, tileLayer);
        // Freed with the library's own allocator, and before ok is looked at, so that both
        // outcomes release the block.
        dtFree(data);
        if (!ok) {
            error = "a layer came out empty";
            return false;
        }
        out.push_back(std::move(tileLayer));
    }
    return true;
}

}  // namespace

// --- Geometry ----------------------------------------------------------------------------

void navGeometryAddGround(CNavGeometry& g, float minX, float minY, float maxX, float maxY, float z) {
    // Indices are offset by the vertices already present, so calls can add to the same geometry
    // repeatedly. With min below max the two triangles run counter-clockwise seen from +z. Winding
    // matters, as Recast marks a triangle walkable by the direction of its normal.
    const int32_t base = static_cast<int32_t>(g.vertices.size());
    g.vertices.push_back({minX, minY, z});
    g.vertices.push_back({maxX, minY, z});
    g.vertices.push_back({maxX, maxY, z});
    g.vertices.push_back({minX, maxY, z});
    for (int32_t i : {0, 1, 2, 0, 2, 3})
        g.triangles.push_back(base + i);
}

// Adds 8 vertices and 12 triangles. lo must be below hi on each axis, since swapping one axis
// turns the faces inside out. Corner 5 (binary 101), for example, is hi.x, lo.y, hi.z.
void navGeometryAddBox(CNavGeometry& g, const Vec3& lo, const Vec3& hi) {
    const int32_t base = static_cast<int32_t>(g.vertices.size());
    // Corner i has x from bit 0, y from bit 1 and z from bit 2.
    for (int i = 0; i < 8; ++i)
        g.vertices.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    // Each face counter-clockwise seen from outside.
    static const int32_t kFaces[6][4] = {
        {4, 5, 7, 6}, {0, 2, 3, 1},    // top, bottom
        {1, 3, 7, 5}, {0, 4, 6, 2},    // +x, -x
        {2, 6, 7, 3}, {0, 1, 5, 4},    // +y, -y
    };
    for (const auto& f : kFaces)
        for (int32_t i : {f[0], f[1], f[2], f[0], f[2], f[3]})
            g.triangles.push_back(base + i);
}

// A 40 by 40 floor split by a wall 1 thick and 3 high that stops at y = 10. The 10 units left open
// up to y = 20 join the two halves, so a path across has to go round the wall's end.
CNavGeometry navSampleGeometry() {
    CNavGeometry g;
    navGeometryAddGround(g, -20.0f, -20.0f, 20.0f, 20.0f, 0.0f);
    navGeometryAddBox(g, Vec3{-0.5f, -20.0f, 0.0f}, Vec3{0.5f, 10.0f, 3.0f});
    return g;
}

// Reads only "v" and "f" lines and skips the rest, such as "vt", "vn" and comments. Coordinates
// are taken as game points, with no axis swap. The result is gathered in a local and moved to out
// at the end, so a parse error leaves out untouched.
bool navParseObjGeometry(const char* text, size_t size, CNavGeometry& out, std::string& error) {
    CNavGeometry g;
    size_t at = 0;
    int lineNumber = 0;
    std::string line;
    while (at < size) {
        size_t end = at;
        while (end < size && text[end] != '\n')
            ++end;
        // The copy gives strtof and strtol a terminator to stop at, which text itself need not
        // have.
        line.assign(text + at, end - at);
        at = end + 1;
        ++lineNumber;
        // With tabs and the carriage return of CRLF files turned into spaces, the code below need
        // only test for a space.
        for (char& c : line)
            if (c == '\t' || c == '\r')
                c = ' ';
        const char* p = line.c_str();
        while (*p == ' ')
            ++p;
        const bool vertex = p[0] == 'v' && p[1] == ' ';
        const bool face = p[0] == 'f' && p[1] == ' ';
        if (!vertex && !face)
            continue;
        p += 2;
        if (vertex) {
            float v[3];
            for (float& c : v) {
                char* next = nullptr;
                c = std::strtof(p, &next);
                // strtof also accepts "nan" and "inf" and returns infinity on overflow, hence the
                // finite test. Anything after the third number is ignored.
                if (next == p || !std::isfinite(c)) {
                    error = "line " + std::to_string(lineNumber) + ": a vertex needs three numbers";
                    return false;
                }
                p = next;
            }
            g.vertices.push_back({v[0], v[1], v[2]});
            continue;
        }
        std::vector<int32_t> corners;
        for (;;) {
            while (*p == ' ')
                ++p;
            if (!*p)
                break;
            char* next = nullptr;
            errno = 0;
            const long index = std::strtol(p, &next, 10);
            const long count = static_cast<long>(g.vertices.size());
            // OBJ indices count from 1, and negative ones count back from the latest vertex. With
            // 8 vertices read so far, 8 and -1 both give 7, -8 gives 0, and 9 is refused. A face
            // can therefore name only vertices that stand above it.
            const long resolved = index > 0 ? index - 1 : count + index;
            if (next == p || errno == ERANGE || index == 0 || resolved < 0 || resolved >= count) {
                error = "line " + std::to_string(lineNumber) + ": a face names a vertex that does not exist";
                return false;
            }
            corners.push_back(static_cast<int32_t>(resolved));
            p = next;
            while (*p && *p != ' ')    // texture and normal indices
                ++p;
        }
        if (corners.size() < 3) {
            error = "line " + std::to_string(lineNumber) + ": a face needs three corners";
            return false;
        }
        // Splits the face into a fan around its first corner, keeping its winding: five corners
        // give (0,1,2), (0,2,3), (0,3,4). This suits convex faces.
        for (size_t i = 1; i + 1 < corners.size(); ++i)
            for (int32_t c : {corners[0], corners[i], corners[i + 1]})
                g.triangles.push_back(c);
    }
    out = std::move(g);
    return true;
}

// --- Building ------------------------------------------------------------------------------

bool navBuildMesh(const CNavGeometry& geometry, const CNavMeshSettings& s, CNavMeshFile& out,
                  std::string& error) {
    // Reset first, so that out is an empty mesh after any failure. The settings check has to
    // precede the divisions by cell and tile size below.
    out = CNavMeshFile();
    if (!checkNavMeshSettings(s, error))
        return false;
    const size_t nverts = geometry.vertices.size();
    const size_t ntris = geometry.triangles.size() / 3;
    // The vertex limit keeps 3 * nverts within the int that Recast uses for counts and indices.
    if (ntris == 0 || geometry.triangles.size() % 3 != 0 || nverts > INT32_MAX / 3 || ntris > INT32_MAX) {
        error = "the geometry has no whole triangles";
        return false;
    }
    std::vector<float> verts(3 * nverts);
    for (size_t i = 0; i < nverts; ++i) {
        const Vec3& v = geometry.vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            error = "vertex " + std::to_string(i) + " is not a number";
            return false;
        }
        navFromGame(v, &verts[3 * i]);
    }
    // Recast looks vertices up by these indices without checking them.
    for (int32_t index : geometry.triangles)
        if (index < 0 || static_cast<size_t>(index) >= nverts) {
            error = "a triangle names vertex " + std::to_string(index) + " of " + std::to_string(nverts);
            return false;
        }

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs                     = s.cellSize;
    cfg.ch                     = s.cellHeight;
    cfg.walkableSlopeAngle     = s.walkableSlopeAngle;
    // Height and radius round up and climb rounds down, so the voxel agent is never smaller or
    // more agile than the real one. A height of 1.7 in cells of 0.2 gives 9, a climb of 0.5 gives
    // 2, and a radius of 0.6 in cells of 0.25 gives 3.
    cfg.walkableHeight         = static_cast<int>(mCeil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb          = static_cast<int>(mFloor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius         = static_cast<int>(mCeil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen             = static_cast<int>(12.0f / s.cellSize);
    cfg.maxSimplificationError = kNavMaxSimplificationError;
    cfg.maxVertsPerPoly        = DT_VERTS_PER_POLYGON;
    cfg.tileSize               = s.tileSizeInVoxels;
    // Must exceed the erosion radius, so that what erosion does at the rim of the box stays inside
    // the border. A radius of 3 gives a border of 6.
    cfg.borderSize             = cfg.walkableRadius + 3;
    cfg.width                  = cfg.tileSize + 2 * cfg.borderSize;
    cfg.height                 = cfg.width;
    // Layer sizes are stored in single bytes. With a border of 6, a tile of 243 cells just passes
    // and 244 is refused.
    if (cfg.width > 255) {
        error = "tiles of " + std::to_string(cfg.tileSize) + " cells with a border of " +
                std::to_string(cfg.borderSize) + " exceed 255 cells";
        return false;
    }
    // Every vertex counts towards the bounds, even one no triangle uses, so a stray vertex
    // enlarges the tile grid.
    rcCalcBounds(verts.data(), static_cast<int>(nverts), cfg.bmin, cfg.bmax);
    int gridWidth = 0, gridHeight = 0;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &gridWidth, &gridHeight);
    // Rounds up, so the last tile may reach past the geometry: 160 cells in tiles of 48 give 4.
    const int tilesX = (gridWidth + cfg.tileSize - 1) / cfg.tileSize;
    const int tilesY = (gridHeight + cfg.tileSize - 1) / cfg.tileSize;
    // Multiplied in 64 bits to avoid overflow. The limit also keeps the tile count times four,
    // used next, within an int.
    if (tilesX < 1 || tilesY < 1 || static_cast<int64_t>(tilesX) * tilesY > (1 << 20)) {
        error = "the geometry spans " + std::to_string(tilesX) + " x " + std::to_string(tilesY) + " tiles";
        return false;
    }

    // Polygon references: up to 14 bits of tile index (four layers per tile
    // position expected), the rest of 22 bits for polygons.
    const int tileBits = std::min(referenceBits(tilesX * tilesY * 4), 14);
    // A grid of 4 x 4 gives 64 expected layers, so 6 tile bits: 64 tiles of up to 65536 polygons.
    // At the cap of 14 bits it is 16384 tiles of 256. In a 32-bit reference the remaining 10 bits
    // are Detour's salt, which exposes references to a replaced tile.
    out.maxTiles = 1 << tileBits;
    out.maxPolys = 1 << (22 - tileBits);
    for (int i = 0; i < 3; ++i)
        out.origin[i] = cfg.bmin[i];
    out.tileWidth  = static_cast<float>(cfg.tileSize) * cfg.cs;
    out.tileHeight = out.tileWidth;

    // Must start at zero, the unwalkable area, because marking writes only the triangles that are
    // flat enough. It is done once and shared by all tiles.
    std::vector<unsigned char> areas(ntris, 0);
    rcContext ctx(false);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), static_cast<int>(nverts),
                            geometry.triangles.data(), static_cast<int>(ntris), areas.data());
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx)
            if (!buildTileLayers(ctx, cfg, tx, ty, verts.data(), static_cast<int>(nverts),
                                 geometry.triangles.data(), areas.data(), static_cast<int>(ntris),
                                 out.tiles, error)) {
                error = "tile (" + std::to_string(tx) + ", " + std::to_string(ty) + "): " + error;
                out = CNavMeshFile();
                return false;
            }
    // Reached when every surface is too steep, too low or eroded away.
    if (out.tiles.empty()) {
        error = "the geometry has no walkable ground";
        out = CNavMeshFile();
        return false;
    }
    return true;
}

// --- The tool ----------------------------------------------------------------------------------

namespace {

// Replaces the contents of out. A short read means either the end or an error, and ferror tells
// them apart.
bool readDiskFile(const char* path, std::vector<char>& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    out.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The result of fclose counts too, since buffered bytes may fail to reach the disk only then. It
// stands first in the return so that the file is closed even after a failed write.
bool writeDiskFile(const char* path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

// Returns 0 on success, 1 when a step fails and 2 on wrong usage. Both forms take three arguments
// with the output last, and "--sample" moves the settings path along by one.
int runNavMeshBuildTool(int argc, char** argv, FILE* out, FILE* err) {
    const bool sample = argc == 4 && std::strcmp(argv[1], "--sample") == 0;
    if (argc != 4) {
        std::fprintf(err,
                     "usage: navmeshBuild <settings.txt> <geometry.obj> <output.nmesh>\n"
                     "       navmeshBuild --sample <settings.txt> <output.nmesh>\n");
        return 2;
    }
    const char* settingsPath = sample ? argv[2] : argv[1];
    const char* outputPath = argv[3];

    std::vector<char> text;
    if (!readDiskFile(settingsPath, text)) {
        std::fprintf(err, "navmeshBuild: cannot read %s\n", settingsPath);
        return 1;
    }
    CNavMeshSettings settings;
    std::string error;
    {
        // The inner block ends the script's life before text is refilled with the OBJ file.
        CScriptFile script;
        script.OpenBuffer(text.data(), static_cast<int>(text.size()));
        script.fileName = settingsPath;
        if (!readNavMeshSettings(script, settings, error)) {
            std::fprintf(err, "navmeshBuild: %s\n", error.c_str());
            return 1;
        }
    }

    CNavGeometry geometry;
    if (sample) {
        geometry = navSampleGeometry();
    } else {
        if (!readDiskFile(argv[2], text)) {
            std::fprintf(err, "navmeshBuild: cannot read %s\n", argv[2]);
            return 1;
        }
        if (!navParseObjGeometry(text.data(), text.size(), geometry, error)) {
            std::fprintf(err, "navmeshBuild: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
    }

    CNavMeshFile mesh;
    std::vector<uint8_t> bytes;
    if (!navBuildMesh(geometry, settings, mesh, error) || !encodeNavMeshFile(mesh, bytes, error)) {
        std::fprintf(err, "navmeshBuild: %s\n", error.c_str());
        return 1;
    }
    // The output is opened only once the mesh is built and encoded, so a failure before this
    // leaves an existing file as it was.
    if (!writeDiskFile(outputPath, bytes)) {
        std::fprintf(err, "navmeshBuild: cannot write %s\n", outputPath);
        return 1;
    }
    // The tile figure counts layers, so a grid position with two walkable levels counts twice.
    std::fprintf(out, "%s: %zu tiles, %zu bytes\n", outputPath, mesh.tiles.size(), bytes.size());
    return 0;
}
