/*
 * Turns mesh files into bytes and back, checks them against a mesh kind's settings, and converts
 * single layers to and from the tile cache's memory blocks. Encoding and decoding share the
 * parameter, header, stream and duplicate checks, so a file that encodes also decodes. Rules that
 * depend on the settings, such as where a layer lies or whether its cells connect properly, are
 * left to checkNavMeshFileForSettings, which inflates the layers and looks at each cell. The
 * settings reader and writer share one table of key names. Nothing is kept between calls; a failed
 * check returns false with the reason in the error string.
 */
#include "TavoEngine/world/tavoNavMeshFile.h"

#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <tuple>
#include <unordered_map>

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourTileCacheBuilder.h>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoNavObstacles.h"

// The library's layer block starts with its header record padded to four
// bytes; the file's layer header has the same size so a block is the file's
// bytes re-encoded field by field.
static_assert(sizeof(int) == 4 && sizeof(float) == 4, "32-bit ints and floats");

namespace {

// --- Little-endian fields -----------------------------------------------------

void putU16(uint8_t* p, uint16_t v) {
    // Bytes are stored one at a time, so the file is the same on any host byte order and p needs
    // no alignment: 0x1234 is stored as 34 12.
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void putU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
// The cast keeps the two's complement pattern, so -1 is stored as FF FF FF FF and getI32 gives it
// back.
void putI32(uint8_t* p, int32_t v) { putU32(p, static_cast<uint32_t>(v)); }
void putF32(uint8_t* p, float v) {
    // The bits are copied rather than the value converted, so getF32 returns exactly the float
    // that was written. A pointer cast instead would break the aliasing rules.
    uint32_t u;
    std::memcpy(&u, &v, 4);
    putU32(p, u);
}
uint16_t getU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t getU32(const uint8_t* p) {
    // Each byte is widened before its shift; a plain uint8_t promotes to a signed int, which a top
    // byte of 128 or more shifted by 24 would overflow.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t getI32(const uint8_t* p) { return static_cast<int32_t>(getU32(p)); }
float getF32(const uint8_t* p) {
    const uint32_t u = getU32(p);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

// The attribute lets the compiler check the arguments against the format, as it does for printf.
void setError(std::string& error, const char* format, ...) __attribute__((format(printf, 2, 3)));
void setError(std::string& error, const char* format, ...) {
    // Text past 511 characters is cut off. Formatting into a local buffer first also means that an
    // argument may point into the old error string.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    error = text;
}

// Bits a count of n items takes in a reference (the library's rule).
unsigned referenceBits(int32_t n) {
    // Counts doublings until the capacity reaches n: 1 item takes 0 bits, 1000 and 1024 take 10,
    // 1025 takes 11. n must not be negative, since as an unsigned value it would exceed any power
    // of two the loop reaches; checkMeshParameters refuses counts below 1 before it calls this.
    unsigned bits = 0;
    uint64_t capacity = 1;
    while (capacity < static_cast<uint64_t>(n)) {
        capacity <<= 1;
        ++bits;
    }
    return bits;
}

// Checks the file-wide values for both the encoder and the decoder. The counts are tested on their
// own before their bits are added up, because referenceBits relies on that.
bool checkMeshParameters(const CNavMeshFile& f, std::string& error) {
    for (float v : f.origin)
        if (!std::isfinite(v)) {
            setError(error, "mesh origin is not a number");
            return false;
        }
    // Infinity would pass the comparison with zero, so finiteness is tested separately.
    if (!std::isfinite(f.tileWidth) || !std::isfinite(f.tileHeight) ||
        !(f.tileWidth > 0.0f) || !(f.tileHeight > 0.0f)) {
        setError(error, "tile size %g x %g is not positive", f.tileWidth, f.tileHeight);
        return false;
    }
    if (f.maxTiles < 1 || f.maxTiles > kNavMaxMeshTiles) {
        setError(error, "maximum tiles %d out of range 1..%d", f.maxTiles, kNavMaxMeshTiles);
        return false;
    }
    if (f.maxPolys < 1) {
        setError(error, "maximum polygons %d out of range", f.maxPolys);
        return false;
    }
    // A polygon reference is 32 bits: salt, tile index and polygon index.
    // The library needs at least 10 of them for the salt.
    if (referenceBits(f.maxTiles) + referenceBits(f.maxPolys) > 22) {
        // The two counts share 22 bits: if the tiles take 10, the polygons may take 12, so
        // maxPolys may go up to 4096.
        setError(error, "maximum tiles %d and polygons %d do not fit a polygon reference",
                 f.maxTiles, f.maxPolys);
        return false;
    }
    return true;
}

bool checkTileCount(size_t count, std::string& error) {
    // The count is compared as a size_t, before the encoder narrows it to the file's 32-bit field.
    if (count < 1 || count > static_cast<size_t>(kNavMaxFileTiles)) {
        setError(error, "tile count %zu out of range 1..%d", count, kNavMaxFileTiles);
        return false;
    }
    return true;
}

using TileKey = std::tuple<int32_t, int32_t, int32_t>;

// A layer's stream must give exactly its three grids: the library sizes
// the grids from the header and reads them whole.
bool checkLayerStream(const CNavTileLayer& t, std::vector<uint8_t>& scratch) {
    // One byte per cell for each of the heights, areas and connections, so a 64 x 64 layer needs
    // 12288 bytes. The caller passes the same buffer for layer after layer to save allocations.
    scratch.resize(3u * t.header.width * t.header.height);
    return inflateExact(t.stream.data(), t.stream.size(), scratch.data(), scratch.size());
}

}  // namespace

// --- Layer headers ---------------------------------------------------------------

void encodeNavTileLayerHeader(const CNavTileLayerHeader& h, uint8_t out[kNavTileLayerHeaderSize]) {
    // Fields go to fixed offsets instead of copying the struct, so the file does not depend on how
    // the compiler lays it out. decodeNavTileLayerHeader must use the same offsets.
    putU32(out + 0, h.magic);
    putI32(out + 4, h.version);
    putI32(out + 8, h.tx);
    putI32(out + 12, h.ty);
    putI32(out + 16, h.tlayer);
    // One loop fills two separate runs: bmin at offsets 20, 24 and 28, bmax at 32, 36 and 40.
    for (int i = 0; i < 3; ++i) {
        putF32(out + 20 + 4 * i, h.bmin[i]);
        putF32(out + 32 + 4 * i, h.bmax[i]);
    }
    putU16(out + 44, h.hmin);
    putU16(out + 46, h.hmax);
    out[48] = h.width;
    out[49] = h.height;
    out[50] = h.minx;
    out[51] = h.maxx;
    out[52] = h.miny;
    out[53] = h.maxy;
    // Padding up to the four-byte boundary. It is written as zero so that equal headers give equal
    // bytes; the decoder does not read it.
    out[54] = 0;
    out[55] = 0;
}

// Reads the fields as they stand and judges nothing; decodeNavMeshFile calls
// checkNavTileLayerHeader right after it, before it uses any of them.
void decodeNavTileLayerHeader(const uint8_t in[kNavTileLayerHeaderSize], CNavTileLayerHeader& h) {
    h.magic   = getU32(in + 0);
    h.version = getI32(in + 4);
    h.tx      = getI32(in + 8);
    h.ty      = getI32(in + 12);
    h.tlayer  = getI32(in + 16);
    for (int i = 0; i < 3; ++i) {
        h.bmin[i] = getF32(in + 20 + 4 * i);
        h.bmax[i] = getF32(in + 32 + 4 * i);
    }
    h.hmin   = getU16(in + 44);
    h.hmax   = getU16(in + 46);
    h.width  = in[48];
    h.height = in[49];
    h.minx   = in[50];
    h.maxx   = in[51];
    h.miny   = in[52];
    h.maxy   = in[53];
}

// Covers what can be judged from the header alone. Whether the layer suits its tile and the
// settings is checked later, by checkNavMeshFileForSettings.
bool checkNavTileLayerHeader(const CNavTileLayerHeader& h, std::string& error) {
    if (h.magic != kNavTileLayerMagic) {
        setError(error, "layer magic 0x%08X is not 0x%08X", h.magic, kNavTileLayerMagic);
        return false;
    }
    if (h.version != kNavTileLayerVersion) {
        setError(error, "layer version %d is not %d", h.version, kNavTileLayerVersion);
        return false;
    }
    if (h.tlayer < 0 || h.tlayer > 255) {
        setError(error, "layer index %d out of range 0..255", h.tlayer);
        return false;
    }
    // A minimum equal to its maximum is allowed, so a perfectly flat layer passes.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(h.bmin[i]) || !std::isfinite(h.bmax[i]) || h.bmin[i] > h.bmax[i]) {
            setError(error, "layer bounds are not a box");
            return false;
        }
    if (h.width < 1 || h.height < 1) {
        setError(error, "layer grid %d x %d is empty", h.width, h.height);
        return false;
    }
    // The usable area includes both of its ends, so in a grid 64 cells wide maxx may be at most
    // 63. The lower ends need no test against zero because the fields are unsigned.
    if (h.minx > h.maxx || h.maxx >= h.width || h.miny > h.maxy || h.maxy >= h.height) {
        setError(error, "usable area %d..%d x %d..%d lies outside the %d x %d grid",
                 h.minx, h.maxx, h.miny, h.maxy, h.width, h.height);
        return false;
    }
    if (h.hmin > h.hmax) {
        setError(error, "height range %d..%d is reversed", h.hmin, h.hmax);
        return false;
    }
    return true;
}

// --- Mesh files -------------------------------------------------------------------

bool encodeNavMeshFile(const CNavMeshFile& file, std::vector<uint8_t>& out, std::string& error) {
    // Works in two passes: the first checks every tile and adds up the size, the second writes
    // into a buffer allocated once. Because nothing is written before all checks have passed, out
    // stays empty on failure.
    out.clear();
    if (!checkTileCount(file.tiles.size(), error) || !checkMeshParameters(file, error))
        return false;
    size_t total = kNavMeshFileHeaderSize;
    std::set<TileKey> seen;
    std::vector<uint8_t> scratch;
    for (size_t i = 0; i < file.tiles.size(); ++i) {
        const CNavTileLayer& t = file.tiles[i];
        // An absent tile still costs its size field, so it is counted before the tile is skipped.
        total += 4;
        if (!t.present)
            continue;
        std::string why;
        if (!checkNavTileLayerHeader(t.header, why)) {
            setError(error, "tile %zu: %s", i, why.c_str());
            return false;
        }
        // The size field holds header and stream together in 32 bits, so the stream may use just
        // what the header leaves. An empty stream is refused because the decoder refuses a tile
        // that has no bytes after its header.
        if (t.stream.empty() || t.stream.size() > UINT32_MAX - kNavTileLayerHeaderSize) {
            setError(error, "tile %zu: stream of %zu bytes", i, t.stream.size());
            return false;
        }
        if (!checkLayerStream(t, scratch)) {
            setError(error, "tile %zu: the stream does not inflate to the layer's grids", i);
            return false;
        }
        // insert reports false when the same tile position and layer index came before. Absent
        // tiles never get here, so there may be any number of them up to the tile limit.
        if (!seen.insert(TileKey(t.header.tx, t.header.ty, t.header.tlayer)).second) {
            setError(error, "tile %zu: a second layer %d of tile (%d, %d)", i,
                     t.header.tlayer, t.header.tx, t.header.ty);
            return false;
        }
        total += kNavTileLayerHeaderSize + t.stream.size();
    }

    out.resize(total);
    // From here on nothing is checked: p moves by exactly the amounts added to total above, so the
    // two passes must be changed together.
    uint8_t* p = out.data();
    putU32(p + 0, kNavMeshFileMagic);
    putI32(p + 4, kNavMeshFileVersion);
    putI32(p + 8, static_cast<int32_t>(file.tiles.size()));
    for (int i = 0; i < 3; ++i)
        putF32(p + 12 + 4 * i, file.origin[i]);
    putF32(p + 24, file.tileWidth);
    putF32(p + 28, file.tileHeight);
    putI32(p + 32, file.maxTiles);
    putI32(p + 36, file.maxPolys);
    p += kNavMeshFileHeaderSize;
    for (const CNavTileLayer& t : file.tiles) {
        // A size of zero keeps the absent tile's place, so the tiles after it keep their index
        // when the file is read.
        if (!t.present) {
            putU32(p, 0);
            p += 4;
            continue;
        }
        // The stored size covers the header and the stream but not its own four bytes, hence the
        // extra 4 when p moves on.
        putU32(p, static_cast<uint32_t>(kNavTileLayerHeaderSize + t.stream.size()));
        encodeNavTileLayerHeader(t.header, p + 4);
        std::memcpy(p + 4 + kNavTileLayerHeaderSize, t.stream.data(), t.stream.size());
        p += 4 + kNavTileLayerHeaderSize + t.stream.size();
    }
    return true;
}

bool decodeNavMeshFile(const uint8_t* data, size_t size, CNavMeshFile& out, std::string& error,
                       bool checkStreams) {
    // out is emptied at once and filled only after the last check, so a caller never sees a
    // half-read file.
    out = CNavMeshFile();
    if (!data || size < kNavMeshFileHeaderSize) {
        setError(error, "%zu bytes, shorter than the %zu-byte header", size, kNavMeshFileHeaderSize);
        return false;
    }
    const uint32_t magic = getU32(data);
    if (magic != kNavMeshFileMagic) {
        setError(error, "magic 0x%08X is not 0x%08X", magic, kNavMeshFileMagic);
        return false;
    }
    const int32_t version = getI32(data + 4);
    if (version != kNavMeshFileVersion) {
        setError(error, "version %d is not %d", version, kNavMeshFileVersion);
        return false;
    }
    // Every tile takes at least its 4-byte size, so the count is checked
    // against the bytes present before anything is sized from it.
    const int32_t tileCount = getI32(data + 8);
    // Cannot wrap, as the size was found to be at least the header's above.
    const size_t tileBytes = size - kNavMeshFileHeaderSize;
    if (tileCount < 1 || tileCount > kNavMaxFileTiles ||
        static_cast<size_t>(tileCount) > tileBytes / 4) {
        setError(error, "tile count %d out of range (1..%d, and %zu bytes of tiles)", tileCount,
                 kNavMaxFileTiles, tileBytes);
        return false;
    }
    // Everything is gathered in a local file, and out receives it in one move at the end.
    CNavMeshFile f;
    for (int i = 0; i < 3; ++i)
        f.origin[i] = getF32(data + 12 + 4 * i);
    f.tileWidth  = getF32(data + 24);
    f.tileHeight = getF32(data + 28);
    f.maxTiles   = getI32(data + 32);
    f.maxPolys   = getI32(data + 36);
    if (!checkMeshParameters(f, error))
        return false;

    f.tiles.resize(static_cast<size_t>(tileCount));
    std::set<TileKey> seen;
    std::vector<uint8_t> scratch;
    size_t at = kNavMeshFileHeaderSize;
    for (int32_t i = 0; i < tileCount; ++i) {
        // The checks in this loop keep at no larger than size, so the subtraction cannot wrap.
        if (size - at < 4) {
            setError(error, "tile %d: data size missing (file ends)", i);
            return false;
        }
        const uint32_t tileSize = getU32(data + at);
        at += 4;
        CNavTileLayer& t = f.tiles[static_cast<size_t>(i)];
        // The encoder's mark for an absent tile. No header follows, so the next size field comes
        // directly after this one.
        if (tileSize == 0) {
            t.present = false;
            continue;
        }
        // Compared with the bytes left rather than by adding to at, so a huge claimed size cannot
        // overflow the sum.
        if (tileSize > size - at) {
            setError(error, "tile %d claims %u bytes, %zu left", i, tileSize, size - at);
            return false;
        }
        // A size equal to the header's is refused too: it would leave an empty stream, which the
        // encoder does not write either.
        if (tileSize <= kNavTileLayerHeaderSize) {
            setError(error, "tile %d: %u bytes, too short for a layer", i, tileSize);
            return false;
        }
        decodeNavTileLayerHeader(data + at, t.header);
        std::string why;
        if (!checkNavTileLayerHeader(t.header, why)) {
            setError(error, "tile %d: %s", i, why.c_str());
            return false;
        }
        if (!seen.insert(TileKey(t.header.tx, t.header.ty, t.header.tlayer)).second) {
            setError(error, "tile %d: a second layer %d of tile (%d, %d)", i, t.header.tlayer,
                     t.header.tx, t.header.ty);
            return false;
        }
        // The stream is copied, so the decoded file does not depend on data staying alive.
        t.stream.assign(data + at + kNavTileLayerHeaderSize, data + at + tileSize);
        // Inflating each stream is the costly part, and checkStreams lets a caller leave it out.
        // checkNavMeshFileForSettings inflates the layers itself, apart from repeats it has
        // already covered.
        if (checkStreams && !checkLayerStream(t, scratch)) {
            setError(error, "tile %d: the stream does not inflate to the %d x %d layer's grids", i,
                     t.header.width, t.header.height);
            return false;
        }
        at += tileSize;
    }
    // The tiles must use up the input exactly; leftover bytes mean that the count or the sizes do
    // not describe this data.
    if (at != size) {
        setError(error, "%zu bytes after the last tile", size - at);
        return false;
    }
    out = std::move(f);
    return true;
}

// --- Layers against the settings ---------------------------------------------------

bool checkNavTileLayerGrids(const CNavTileLayerHeader& h, const uint8_t* grids, int climbCells,
                            std::string& error) {
    // Directions 0 to 3 step to x - 1, y + 1, x + 1 and y - 1. Opposites are two apart, which the
    // check for a link back relies on.
    static const int kDx[4] = {-1, 0, 1, 0};
    static const int kDy[4] = {0, 1, 0, -1};
    const int w = h.width;
    const int rows = h.height;
    const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(rows);
    // The grids follow one another, each a byte per cell and row by row. The caller must supply
    // all three at the size the header gives, since the indexing below trusts it.
    const uint8_t* heights = grids;
    const uint8_t* areas = grids + cells;
    const uint8_t* cons = grids + 2 * cells;
    const int heightRange = static_cast<int>(h.hmax) - static_cast<int>(h.hmin);
    if (cells < 2) {
        setError(error, "a layer of one cell");
        return false;
    }
    bool anyGround = false;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < w; ++x) {
            const int i = x + y * w;
            // An empty cell must have no connections at all, portals included.
            if (areas[i] == kNavAreaNull) {
                if (cons[i] != 0) {
                    setError(error, "cell (%d, %d) is empty but has connections 0x%02X", x, y, cons[i]);
                    return false;
                }
                continue;
            }
            if (areas[i] != kNavAreaWalkable) {
                setError(error, "cell (%d, %d) has area %d, neither ground (%d) nor empty", x, y, areas[i],
                         kNavAreaWalkable);
                return false;
            }
            anyGround = true;
            if (x < h.minx || x > h.maxx || y < h.miny || y > h.maxy) {
                setError(error, "ground cell (%d, %d) lies outside the usable area %d..%d x %d..%d", x, y,
                         h.minx, h.maxx, h.miny, h.maxy);
                return false;
            }
            // Heights count from hmin, not from zero: with a range of 100..120 a cell may hold at
            // most 20.
            if (heights[i] > heightRange) {
                setError(error, "cell (%d, %d) stands %d high, above the height range %d..%d", x, y,
                         heights[i], h.hmin, h.hmax);
                return false;
            }
            // The low four bits are links to neighbours in this layer, the high four are portals
            // to other tiles, one bit per direction. For example, 0x21 is a link in direction 0
            // and a portal in direction 1.
            const int links = cons[i] & 0x0F;
            const int portals = cons[i] >> 4;
            // Both halves use the same bit order, so a common bit means one direction is marked as
            // both: 0x11 is refused, 0x21 is not.
            if (links & portals) {
                setError(error, "cell (%d, %d) has a connection that is also a portal (0x%02X)", x, y, cons[i]);
                return false;
            }
            for (int dir = 0; dir < 4; ++dir) {
                if (!(links & (1 << dir)))
                    continue;
                const int nx = x + kDx[dir];
                const int ny = y + kDy[dir];
                // Must come before the neighbour is looked up: at x = 0 a link in direction 0
                // would otherwise read the last cell of the row before, or a byte ahead of the
                // grid.
                if (nx < 0 || ny < 0 || nx >= w || ny >= rows) {
                    setError(error, "cell (%d, %d) connects in direction %d out of the %d x %d layer", x, y,
                             dir, w, rows);
                    return false;
                }
                const int n = nx + ny * w;
                // The neighbour must be ground and have the opposite bit set. A link from (3, 4)
                // in direction 1 leads to (3, 5), which needs bit 3; for direction 3, (3 + 2) & 3
                // gives 1.
                if (areas[n] == kNavAreaNull || !(cons[n] & (1 << ((dir + 2) & 3)))) {
                    setError(error, "cell (%d, %d) connects to (%d, %d), which does not connect back", x, y,
                             nx, ny);
                    return false;
                }
            }
        }
    }
    if (!anyGround) {
        setError(error, "the layer has no ground");
        return false;
    }
    // The one check here that uses climbCells: whether the regions fit depends on how far the
    // agent can climb, so it cannot be made from the file alone.
    if (!navLayerRegionsFit(w, rows, heights, areas, climbCells)) {
        setError(error, "the layer splits into more regions, or regions with more neighbours, than the "
                        "tile builder holds (%d, %d)", kNavMaxLayerRegions, kNavMaxRegionNeighbours);
        return false;
    }
    return true;
}

namespace {

// Whether a float read from a layer lies where the mesh's grid puts it:
// within half a cell, or the rounding of large coordinates.
bool near(double value, double expected, double cell) {
    // The rounding allowance grows with the expected coordinate: for a cell of 0.3 and an expected
    // value of 100, the value may be off by 0.15 + 0.001. A NaN fails the comparison and so is not
    // near.
    const double magnitude = expected < 0 ? -expected : expected;
    const double diff = value - expected;
    return (diff < 0 ? -diff : diff) <= 0.5 * cell + 1.0e-5 * magnitude;
}

}  // namespace

namespace {

// The same grids in the same frame: all but where the layer lies.
bool sameLayerContent(const CNavTileLayer& a, const CNavTileLayer& b) {
    const CNavTileLayerHeader& x = a.header;
    const CNavTileLayerHeader& y = b.header;
    // The cheap header fields come first, so the streams are compared only when the rest agrees.
    // Position, layer index and bounds are left out on purpose, as they differ between repeats.
    return x.magic == y.magic && x.version == y.version && x.hmin == y.hmin && x.hmax == y.hmax &&
           x.width == y.width && x.height == y.height && x.minx == y.minx && x.maxx == y.maxx &&
           x.miny == y.miny && x.maxy == y.maxy && a.stream == b.stream;
}

}  // namespace

// Gives for each tile the index of the first tile with the same content: its own if it is the
// first, -1 if it is absent. Tiles A, absent, A, B give 0, -1, 0, 3. An entry never leads to
// another repeat, because only firsts are put into the buckets.
std::vector<int> navLayerFirstCopies(const CNavMeshFile& file) {
    std::vector<int> first(file.tiles.size(), -1);
    // Stream hash -> the first tiles with that hash (more than one only when
    // different layers collide).
    std::unordered_map<uint32_t, std::vector<int>> byHash;
    for (size_t i = 0; i < file.tiles.size(); ++i) {
        const CNavTileLayer& t = file.tiles[i];
        if (!t.present)
            continue;
        const int self = static_cast<int>(i);
        // The hash merely narrows the search; sameLayerContent decides. It covers the stream
        // alone, so layers with equal streams but different header fields also meet in one bucket.
        std::vector<int>& firsts = byHash[nameHashBytes(t.stream.data(), t.stream.size())];
        first[i] = self;
        for (int earlier : firsts) {
            if (sameLayerContent(file.tiles[static_cast<size_t>(earlier)], t)) {
                first[i] = earlier;
                break;
            }
        }
        if (first[i] == self)
            firsts.push_back(self);
    }
    return first;
}

// Runs the cheap checks first: tile size, then each layer's grid size, position and height, and
// only then the inflated cells. firstCopies is the table navLayerFirstCopies makes for this same
// file. It is optional and saves work on repeated layers; a table of the wrong length is ignored.
bool checkNavMeshFileForSettings(const CNavMeshFile& file, const CNavMeshSettings& s, std::string& error,
                                 const std::vector<int>* firstCopies) {
    if (firstCopies && firstCopies->size() != file.tiles.size())
        firstCopies = nullptr;
    // The tile cache finds the tiles an obstacle touches from the settings'
    // tile size, so the mesh must have been built with these settings.
    const float settingsTile = static_cast<float>(s.tileSizeInVoxels) * s.cellSize;
    // The tolerance is a thousandth of the tile: for a tile of 20 units, up to 0.02 either way is
    // accepted as rounding.
    if (std::fabs(file.tileWidth - settingsTile) > 0.001f * settingsTile ||
        std::fabs(file.tileHeight - settingsTile) > 0.001f * settingsTile) {
        setError(error, "tiles of %g x %g, the settings give %g", file.tileWidth, file.tileHeight, settingsTile);
        return false;
    }
    const int climbCells = navClimbCells(s.agentMaxClimb, s.cellHeight);
    const double span = static_cast<double>(s.tileSizeInVoxels) * s.cellSize;
    std::vector<uint8_t> grids;
    for (size_t i = 0; i < file.tiles.size(); ++i) {
        const CNavTileLayer& t = file.tiles[i];
        if (!t.present)
            continue;
        const CNavTileLayerHeader& h = t.header;
        // A layer always spans its whole tile, even where little of it is usable; the smaller area
        // is given by minx..maxx and miny..maxy.
        if (h.width != s.tileSizeInVoxels || h.height != s.tileSizeInVoxels) {
            setError(error, "tile %zu: a layer of %d x %d cells, the settings' tiles have %d x %d", i, h.width,
                     h.height, s.tileSizeInVoxels, s.tileSizeInVoxels);
            return false;
        }
        // The library's coordinates have y up, so ty counts along index 2 and index 1 is the
        // height. With an origin of -100, tiles 20 wide and tx = 3, the layer must start at -40
        // and end at -20.
        const double minX = static_cast<double>(file.origin[0]) + static_cast<double>(h.tx) * file.tileWidth;
        const double minZ = static_cast<double>(file.origin[2]) + static_cast<double>(h.ty) * file.tileHeight;
        if (!near(h.bmin[0], minX, s.cellSize) || !near(h.bmin[2], minZ, s.cellSize) ||
            !near(h.bmax[0], minX + span, s.cellSize) || !near(h.bmax[2], minZ + span, s.cellSize)) {
            setError(error, "tile %zu: the layer's bounds do not lie on its tile (%d, %d)", i, h.tx, h.ty);
            return false;
        }
        // The height is given twice, as bounds and as a range in cells, and the two must agree. A
        // range of 10..30 with cells 0.2 high makes 4 units, give or take half a cell and the
        // rounding of the bounds.
        const double heightSpan = static_cast<double>(h.bmax[1]) - h.bmin[1];
        const double rangeSpan = (static_cast<double>(h.hmax) - h.hmin) * s.cellHeight;
        const double level = std::fabs(static_cast<double>(h.bmin[1])) + std::fabs(static_cast<double>(h.bmax[1]));
        if (std::fabs(heightSpan - rangeSpan) > 0.5 * s.cellHeight + 1.0e-5 * level) {
            setError(error, "tile %zu: the layer's bounds are %g high, its height range %d..%d gives %g", i,
                     heightSpan, h.hmin, h.hmax, rangeSpan);
            return false;
        }
        // A repeat of a layer checked above (it passed, or the check would
        // have ended there) meets the grids' rules as that one did.
        const int first = firstCopies ? (*firstCopies)[i] : static_cast<int>(i);
        // The table is only a hint, so the contents are compared again before the grids are
        // skipped. Position and height were checked above for this tile too, since a repeat has
        // its own. Without a table first equals i, and nothing is skipped.
        if (first >= 0 && static_cast<size_t>(first) < i &&
            sameLayerContent(file.tiles[static_cast<size_t>(first)], t))
            continue;
        grids.resize(3u * h.width * h.height);
        if (!inflateExact(t.stream.data(), t.stream.size(), grids.data(), grids.size())) {
            setError(error, "tile %zu: the stream does not inflate to the %d x %d layer's grids", i, h.width,
                     h.height);
            return false;
        }
        std::string why;
        if (!checkNavTileLayerGrids(h, grids.data(), climbCells, why)) {
            setError(error, "tile %zu: %s", i, why.c_str());
            return false;
        }
    }
    return true;
}

// --- Library blocks ------------------------------------------------------------------

void navTileLayerHeaderToLibrary(const CNavTileLayerHeader& h, dtTileCacheLayerHeader& out) {
    // Clears the padding between and after the fields as well, since the struct is later copied
    // whole into a block.
    std::memset(&out, 0, sizeof(out));
    out.magic   = static_cast<int>(h.magic);
    out.version = h.version;
    out.tx      = h.tx;
    out.ty      = h.ty;
    out.tlayer  = h.tlayer;
    for (int i = 0; i < 3; ++i) {
        out.bmin[i] = h.bmin[i];
        out.bmax[i] = h.bmax[i];
    }
    out.hmin   = h.hmin;
    out.hmax   = h.hmax;
    out.width  = h.width;
    out.height = h.height;
    out.minx   = h.minx;
    out.maxx   = h.maxx;
    out.miny   = h.miny;
    out.maxy   = h.maxy;
}

// Builds the block the tile cache takes: the padded header, then the compressed stream. The memory
// comes from dtAlloc, so whoever ends up owning it must release it with dtFree. Returns null,
// leaving blockSize untouched, if the block is too large or memory runs out.
uint8_t* navTileLayerToLibraryBlock(const CNavTileLayer& layer, int* blockSize) {
    const size_t headerSize = static_cast<size_t>(dtAlign4(sizeof(dtTileCacheLayerHeader)));
    const size_t total = headerSize + layer.stream.size();
    // The library keeps block sizes in a signed int, so a larger total could not be passed on.
    if (total > static_cast<size_t>(INT32_MAX))
        return nullptr;
    uint8_t* block = static_cast<uint8_t*>(dtAlloc(total, DT_ALLOC_PERM));
    if (!block)
        return nullptr;
    // Covers the padded header size, so any bytes between the header record and the stream are
    // zero rather than whatever the allocation held.
    std::memset(block, 0, headerSize);
    dtTileCacheLayerHeader header;
    navTileLayerHeaderToLibrary(layer.header, header);
    std::memcpy(block, &header, sizeof(header));
    if (!layer.stream.empty())
        std::memcpy(block + headerSize, layer.stream.data(), layer.stream.size());
    *blockSize = static_cast<int>(total);
    return block;
}

// The reverse of navTileLayerToLibraryBlock. The stream is copied and the block stays the
// caller's. The field values are not checked here, and out is left unchanged when the block is
// refused.
bool navTileLayerFromLibraryBlock(const uint8_t* block, int blockSize, CNavTileLayer& out) {
    const int headerSize = dtAlign4(sizeof(dtTileCacheLayerHeader));
    // A block that ends with its header has no stream, so it is refused just as the file decoder
    // refuses such a tile.
    if (!block || blockSize <= headerSize)
        return false;
    dtTileCacheLayerHeader h;
    // Copied out rather than read through a cast pointer, so the block may have any alignment.
    std::memcpy(&h, block, sizeof(h));
    out.present        = true;
    out.header.magic   = static_cast<uint32_t>(h.magic);
    out.header.version = h.version;
    out.header.tx      = h.tx;
    out.header.ty      = h.ty;
    out.header.tlayer  = h.tlayer;
    for (int i = 0; i < 3; ++i) {
        out.header.bmin[i] = h.bmin[i];
        out.header.bmax[i] = h.bmax[i];
    }
    out.header.hmin   = h.hmin;
    out.header.hmax   = h.hmax;
    out.header.width  = h.width;
    out.header.height = h.height;
    out.header.minx   = h.minx;
    out.header.maxx   = h.maxx;
    out.header.miny   = h.miny;
    out.header.maxy   = h.maxy;
    out.stream.assign(block + headerSize, block + blockSize);
    return true;
}

// --- Settings files ---------------------------------------------------------------------

namespace {

// The order ties three places together: this list, kSettingNames, and the value array in
// formatNavMeshSettings. A new key needs an entry in each, and a target in readNavMeshSettings.
// kKeyCount also serves as the mark for an unknown key.
enum ESettingKey { kTileSize, kCellSize, kCellHeight, kSlope, kAgentHeight, kMaxClimb, kAgentRadius, kKeyCount };

const char* const kSettingNames[kKeyCount] = {
    "tileSizeInVoxels", "cellSize", "cellHeight", "walkableSlopeAngle",
    "agentHeight", "agentMaxClimb", "agentRadius",
};

// Accepts the text only if all of it is one finite number, so "0.3m" is refused. out keeps its
// value on failure.
bool parseWholeFloat(const char* text, float& out) {
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an old value would
    // look like a failure.
    errno = 0;
    const float v = std::strtof(text, &end);
    // end == text means no digits were found. The finiteness test is needed because strtof accepts
    // "inf" and "nan".
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool parseWholeInt(const char* text, int& out) {
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // long is wider than int on some platforms, so the int range is tested as well as ERANGE.
    // "64.5" fails because parsing stops at the point.
    if (end == text || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

bool checkNavMeshSettings(const CNavMeshSettings& s, std::string& error) {
    // A layer's grid is one tile and must fit a byte, so a tile of more
    // than 255 cells can never be stored; the tile cache's contour tracer
    // walks a one-cell layer for one step only and divides by the nothing
    // it found, so a tile has at least 2 cells a side.
    if (s.tileSizeInVoxels < 2 || s.tileSizeInVoxels > 255) {
        setError(error, "tileSizeInVoxels %d out of range 2..255", s.tileSizeInVoxels);
        return false;
    }
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too. The tests below use the same form.
    if (!(s.cellSize > 0.0f) || !(s.cellHeight > 0.0f)) {
        setError(error, "cell size %g and height %g must be positive", s.cellSize, s.cellHeight);
        return false;
    }
    if (!(s.walkableSlopeAngle >= 0.0f && s.walkableSlopeAngle <= 90.0f)) {
        setError(error, "walkableSlopeAngle %g out of range 0..90", s.walkableSlopeAngle);
        return false;
    }
    // Climb and radius may be zero; the height may not.
    if (!(s.agentHeight > 0.0f) || !(s.agentMaxClimb >= 0.0f) || !(s.agentRadius >= 0.0f)) {
        setError(error, "agent height %g must be positive, climb %g and radius %g not negative",
                 s.agentHeight, s.agentMaxClimb, s.agentRadius);
        return false;
    }
    return true;
}

// Reads into a local copy and hands it over only when every key was found and the values passed,
// so out is unchanged on failure.
bool readNavMeshSettings(CScriptFile& script, CNavMeshSettings& out, std::string& error) {
    CNavMeshSettings s;
    bool found[kKeyCount] = {};
    while (script.NextLine()) {
        const CConsoleArgs& a = script.args;
        // Applies to unknown keys too: they are skipped, but they must still be a key and a value.
        if (a.tokenCount != 2) {
            setError(error, "%s line %d: %d tokens, a setting is a key and a value",
                     script.fileName.c_str(), script.lineNumber, a.tokenCount);
            return false;
        }
        int key = kKeyCount;
        for (int k = 0; k < kKeyCount; ++k)
            if (a.ArgIs(0, kSettingNames[k]))
                key = k;
        if (key == kKeyCount)
            continue;
        // The tile size is the one whole number; the nested choice picks the float field to fill,
        // with the agent radius as the last case.
        const bool ok = key == kTileSize ? parseWholeInt(a.Arg(1), s.tileSizeInVoxels)
                      : parseWholeFloat(a.Arg(1), key == kCellSize     ? s.cellSize
                                                  : key == kCellHeight ? s.cellHeight
                                                  : key == kSlope      ? s.walkableSlopeAngle
                                                  : key == kAgentHeight ? s.agentHeight
                                                  : key == kMaxClimb   ? s.agentMaxClimb
                                                                       : s.agentRadius);
        if (!ok) {
            setError(error, "%s line %d: %s \"%s\" is not a number", script.fileName.c_str(),
                     script.lineNumber, kSettingNames[key], a.Arg(1));
            return false;
        }
        // A key that appears twice is not an error; the later value replaces the earlier one.
        found[key] = true;
    }
    // There are no defaults: each key must be in the file, and the first one missing in the enum's
    // order is reported.
    for (int k = 0; k < kKeyCount; ++k)
        if (!found[k]) {
            setError(error, "%s: %s is missing", script.fileName.c_str(), kSettingNames[k]);
            return false;
        }
    std::string why;
    if (!checkNavMeshSettings(s, why)) {
        setError(error, "%s: %s", script.fileName.c_str(), why.c_str());
        return false;
    }
    out = s;
    return true;
}

std::string navMeshSettingsPath(int index) {
    char path[64];
    std::snprintf(path, sizeof(path), "data/gameScripts/NavMesh%d.txt", index);
    return path;
}

bool loadNavMeshSettings(int index, CNavMeshSettings& out, std::string& error) {
    const std::string path = navMeshSettingsPath(index);
    CScriptFile script;
    if (!script.Open(path.c_str(), kFileNoCache)) {
        setError(error, "%s is missing", path.c_str());
        return false;
    }
    // The file is still open at its start here, and the reader takes it line by line to the end.
    return readNavMeshSettings(script, out, error);
}

// Writes one "key value" line per setting, in the form readNavMeshSettings takes. The values are
// not checked, so settings that break the rules are written as they are and refused when read.
std::string formatNavMeshSettings(const CNavMeshSettings& s) {
    std::string text;
    char line[96];
    std::snprintf(line, sizeof(line), "%s %d\n", kSettingNames[kTileSize], s.tileSizeInVoxels);
    text += line;
    // Must follow the enum from kCellSize on, because the loop finds each value at k - kCellSize:
    // kSlope is 3, so it takes entry 2.
    const float values[] = {s.cellSize, s.cellHeight, s.walkableSlopeAngle,
                            s.agentHeight, s.agentMaxClimb, s.agentRadius};
    for (int k = kCellSize; k < kKeyCount; ++k) {
        // Nine significant digits give the float back exactly.
        std::snprintf(line, sizeof(line), "%s %.9g\n", kSettingNames[k], values[k - kCellSize]);
        text += line;
    }
    return text;
}
