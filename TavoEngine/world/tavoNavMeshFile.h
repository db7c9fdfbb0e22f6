#pragma once
// Navigation mesh files (".nmesh") and navigation settings files: the two
// formats a map's navigation is loaded from, each with its reader and writer
// side by side.
//
// A map has one mesh file per kind of walker, "data/navData/<map><n>.nmesh"
// (n = 0, 1, ...), and mesh n is read with the settings file
// "data/gameScripts/NavMesh<n>.txt". All coordinates in both files are in
// navigation order (a game point (x, y, z) is stored as (y, z, x); y is up).
//
// Mesh file, every value little-endian, encoded and decoded field by field:
//
//   offset  width  field
//   0       4      magic 0x4D534554
//   4       4      version (2)
//   8       4      tile count (1 .. kNavMaxFileTiles)
//   12      12     mesh origin (3 floats)
//   24      4      tile width (float, world units)
//   28      4      tile height (float, world units)
//   32      4      maximum tiles of the navigation mesh (int, 1 .. 65536)
//   36      4      maximum polygons per tile (int, >= 1; the two together
//                  leave at least 10 bits of a polygon reference for the
//                  salt)
//   40      ..     per tile: a data size (uint32; 0 = no tile), then that
//                  many bytes of one compressed tile-cache layer
//
// A compressed tile-cache layer:
//
//   0       4      magic 0x44544C52 ('DTLR')
//   4       4      layer version (1)
//   8       12     tile x, tile y, layer index (ints)
//   20      12     layer bounds minimum (3 floats)
//   32      12     layer bounds maximum (3 floats)
//   44      4      lowest and highest cell height (2 x uint16)
//   48      2      grid width and height in cells (2 x uint8, each >= 1)
//   50      4      usable sub-rectangle: min x, max x, min y, max y (uint8)
//   54      2      zero padding
//   56      ..     one zlib stream (at least one byte) of the three grids of
//                  width x height bytes each: heights, areas, connections
//
// The last tile ends the file. Mesh files come with maps from patches, so
// the reader trusts nothing: the tile count is checked against the bytes
// present before anything is sized from it, every tile's size against the
// bytes left, every layer header's fields against each other, every
// layer's stream must inflate to exactly its three grids, and the file is
// refused whole, with a message naming the first broken rule.
//
// The layers are then checked against the settings the mesh is loaded
// with (`checkNavMeshFileForSettings`) before the tile cache sees any of
// them, because its builders trust their input completely: the tiles are
// the settings' size; a layer's grid is one tile of tileSizeInVoxels x
// tileSizeInVoxels cells, its bounds lie on its tile of the mesh's grid and
// span its height range; and its grids are what the builder makes
// (`checkNavTileLayerGrids`): more than one cell; each cell is empty (area 0, no connections)
// or ground (area 63) inside the usable sub-rectangle, no higher than the
// height range; a connection (bits 0-3, directions -x, +y, +x, -y) joins
// two ground cells of the layer both ways and is never also a portal
// (bits 4-7); the layer has ground; and its regions stay within the limits
// of the tile cache's region builder (tavoNavObstacles.h).
//
// Settings file: script lines of exactly two tokens, key and value. Keys:
// "tileSizeInVoxels" (int), "cellSize", "cellHeight", "walkableSlopeAngle",
// "agentHeight", "agentMaxClimb", "agentRadius" (floats). Unknown keys are
// skipped; a line of another token count, a value that is not a number, a
// missing key or a value out of range refuses the file.
//
// No state; any thread (the settings reader runs the script reader, so it
// is main-thread only when reading from packs).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CScriptFile;
struct dtTileCacheLayerHeader;

constexpr uint32_t kNavMeshFileMagic      = 0x4D534554u;
constexpr int32_t  kNavMeshFileVersion    = 2;
constexpr size_t   kNavMeshFileHeaderSize = 40;
constexpr int32_t  kNavMaxFileTiles       = 1 << 21;     // twice this is the tile cache's addressable limit
constexpr int32_t  kNavMaxMeshTiles       = 1 << 16;
constexpr uint32_t kNavTileLayerMagic     = 0x44544C52u; // 'DTLR'
constexpr int32_t  kNavTileLayerVersion   = 1;
constexpr size_t   kNavTileLayerHeaderSize = 56;

// Settings of one mesh kind.
struct CNavMeshSettings {
    int   tileSizeInVoxels   = 0;
    float cellSize           = 0.0f;
    float cellHeight         = 0.0f;
    float walkableSlopeAngle = 0.0f;    // degrees
    float agentHeight        = 0.0f;
    float agentMaxClimb      = 0.0f;
    float agentRadius        = 0.0f;
};

// The header of one compressed tile-cache layer, decoded.
struct CNavTileLayerHeader {
    uint32_t magic   = kNavTileLayerMagic;
    int32_t  version = kNavTileLayerVersion;
    int32_t  tx = 0, ty = 0, tlayer = 0;
    float    bmin[3] = {0, 0, 0};
    float    bmax[3] = {0, 0, 0};
    uint16_t hmin = 0, hmax = 0;
    uint8_t  width = 0, height = 0;
    uint8_t  minx = 0, maxx = 0, miny = 0, maxy = 0;
};

// One tile entry of a mesh file.
struct CNavTileLayer {
    bool                 present = true;   // false: a data size of 0
    CNavTileLayerHeader  header;
    std::vector<uint8_t> stream;           // the zlib stream of the grids
};

// A whole mesh file, decoded.
struct CNavMeshFile {
    float    origin[3]  = {0, 0, 0};
    float    tileWidth  = 0.0f;
    float    tileHeight = 0.0f;
    int32_t  maxTiles   = 0;
    int32_t  maxPolys   = 0;
    std::vector<CNavTileLayer> tiles;
};

// --- Mesh files ----------------------------------------------------------------

void     encodeNavTileLayerHeader(const CNavTileLayerHeader& h, uint8_t out[kNavTileLayerHeaderSize]);
void     decodeNavTileLayerHeader(const uint8_t in[kNavTileLayerHeaderSize], CNavTileLayerHeader& h);
// The rules a layer header must meet; false with the reason in error.
bool     checkNavTileLayerHeader(const CNavTileLayerHeader& h, std::string& error);

// The rules of the layers' grids above, on the three grids of one layer
// (heights, areas, connections; width x height bytes each, back to back).
bool     checkNavTileLayerGrids(const CNavTileLayerHeader& h, const uint8_t* grids, int climbCells,
                                std::string& error);
// For each tile of a file, the index of the first tile whose layer holds
// the same grids in the same frame (the same stream bytes and the same
// header but for where it lies: tile coordinates, layer index and bounds);
// its own index when no tile before it does, -1 for an absent tile. Open
// ground repeats the same layer over many tiles.
std::vector<int> navLayerFirstCopies(const CNavMeshFile& file);
// The rules a decoded file meets with the settings it is loaded with.
// firstCopies, when given, is navLayerFirstCopies of the file: a layer that
// repeats one checked before it has its grids' rules taken as met (they
// depend only on what the two share) and is not inflated again.
bool     checkNavMeshFileForSettings(const CNavMeshFile& file, const CNavMeshSettings& settings,
                                     std::string& error, const std::vector<int>* firstCopies = nullptr);

// Writes the file; false (error set) when a tile or the parameters break a
// rule the reader would refuse, so a written file always reads back.
bool     encodeNavMeshFile(const CNavMeshFile& file, std::vector<uint8_t>& out, std::string& error);
// Reads a whole file; on false out is left empty and error says why.
// checkStreams false leaves out the check that each layer's stream inflates
// to exactly its grids, for a caller that inflates every layer next and
// checks the same (checkNavMeshFileForSettings).
bool     decodeNavMeshFile(const uint8_t* data, size_t size, CNavMeshFile& out, std::string& error,
                           bool checkStreams = true);

// The in-memory block the navigation library's tile cache takes for a
// layer (its own header record, padded, then the stream): allocated with
// dtAlloc so the tile cache can free it; null when out of memory.
uint8_t* navTileLayerToLibraryBlock(const CNavTileLayer& layer, int* blockSize);
// A layer from such a block (the library's layer builder makes them).
bool     navTileLayerFromLibraryBlock(const uint8_t* block, int blockSize, CNavTileLayer& out);
void     navTileLayerHeaderToLibrary(const CNavTileLayerHeader& h, dtTileCacheLayerHeader& out);

// --- Settings files -----------------------------------------------------------

// Reads the open script's lines; on false out is untouched and error says
// why (file name and line number included).
bool        readNavMeshSettings(CScriptFile& script, CNavMeshSettings& out, std::string& error);
// Reads "data/gameScripts/NavMesh<index>.txt" from the packs.
bool        loadNavMeshSettings(int index, CNavMeshSettings& out, std::string& error);
bool        checkNavMeshSettings(const CNavMeshSettings& s, std::string& error);
std::string formatNavMeshSettings(const CNavMeshSettings& s);   // every key, one per line
std::string navMeshSettingsPath(int index);
