#pragma once
// Height sample maps: ground heights without a physics query.
//
// A height sample map is a regular grid of ground heights over a rectangle
// of the level, stored in a binary file under "data/obj/sampleMaps/". A
// level names its maps with "WORLDSAMPLEMAP" lines; the loaded maps then
// answer "how high is the ground here" for the camera, the craft, units and
// mouse picking, and a segment search finds where a line of sight meets the
// ground.
//
// Grid. The map covers the rectangle from its origin (x, y) in steps of the
// cell size; sample (col, row) lies at origin + cellSize * (col, row), and
// its height is value * heightStep + heightOffset (values are unsigned
// 16-bit, stored row by row: index col + row * width). A map may be turned
// about the world's Z axis by its rotation angle (degrees): a point is
// turned by minus the angle about the world origin before the lookup.
//
// Lookup rules (one map):
//   - below the origin's x or y: no answer;
//   - col = trunc((x - origin.x) / cellSize), row likewise; only cells whose
//     far corners are samples answer (col < width - 1, row < height - 1), so
//     the last column and row are reached only as far corners;
//   - bilinear blend of the cell's four corner heights.
// The maps are asked in load order and the first that answers wins.
//
// Segment search (start above the ground, end below): 32 halving passes
// along the segment from its middle; a pass that lands within 0.05 of the
// ground ends the search with that point. Passes where no map answers leave
// the search where it was.
//
// File (little-endian, written and read byte by byte below):
//   int32   file version     1: float samples, 2: quantised samples
//   int32   header version   1, or 2 with a rotation angle
//   uint16  name length, then that many bytes of name (no terminator)
//   3 x f32 origin; 3 x f32 second corner
//   f32     rotation angle (degrees; header version 2 only)
//   f32     cell size; 3 x f32 further values (kept, unused)
//   int32   width, int32 height (samples)
//   version 1: width x height f32 heights
//   version 2: f32 height offset, f32 height step, width x height uint16
// Float samples are quantised on load: offset = min - 1.5, step =
// (max + 1.5 - offset) / 65536, value = trunc((h - offset) / step).
//
// Files come from packs built elsewhere, so the reader checks everything:
// known versions, the name inside the data, a finite positive cell size,
// positive width and height whose sample block is exactly the rest of the
// file, finite heights, and an offset and step (read, or made by the
// quantising) under which every height a sample can stand for, from value 0
// to 65535, is finite with room for the lookup's blend (a quarter of the
// float range). The first broken rule refuses the whole file with a
// message naming the rule ("sampleMap: <file>: ..."), written to stderr and
// kept in `lastSampleMapError`; nothing of the file is kept.
//
// The list is the level's (cleared with the level). It runs in the
// simulation: every float operation goes through the engine maths module.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

constexpr const char* kSampleMapFolder       = "data/obj/sampleMaps/";
constexpr const char* kSampleMapNoName       = "[no_name]";
constexpr int         kSampleMapSearchPasses = 32;
constexpr float       kSampleMapHitTolerance = 0.05f;

// One loaded map.
struct CSampleMap {
    std::string           name          = kSampleMapNoName;
    Vec3                  origin        = {0.0f, 0.0f, 0.0f};   // x, y: the grid's lower corner
    Vec3                  corner        = {0.0f, 0.0f, 0.0f};   // second corner: kept, unused
    float                 angle         = 0.0f;                  // degrees about Z
    float                 cellSize      = 1.0f;                  // world units per cell
    float                 extra[3]      = {0.0f, 0.0f, 0.0f};    // kept, unused
    float                 invCellSize   = 1.0f;
    Matrix4               rotation      = matIdentity();         // about Z by the angle
    Matrix4               rotationBack  = matIdentity();         // about Z by minus the angle
    uint32_t              width         = 0;                     // samples per row
    uint32_t              height        = 0;                     // rows
    float                 heightOffset  = 0.0f;
    float                 heightStep    = 1.0f;
    std::vector<uint16_t> samples;                               // width x height, row by row

    float SampleHeight(uint32_t col, uint32_t row) const {
        return static_cast<float>(samples[col + row * width]) * heightStep + heightOffset;
    }
    // The ground height at a point of this map; false when it does not cover it.
    bool  HeightAt(const Vec3& point, float& out) const;
};

// The file's contents as the writer takes them (and the reader sees them
// before quantising).
struct CSampleMapFile {
    int32_t               fileVersion   = 2;
    int32_t               headerVersion = 2;
    std::string           name;
    Vec3                  origin        = {0.0f, 0.0f, 0.0f};
    Vec3                  corner        = {0.0f, 0.0f, 0.0f};
    float                 angle         = 0.0f;                  // written for header version 2
    float                 cellSize      = 1.0f;
    float                 extra[3]      = {0.0f, 0.0f, 0.0f};
    int32_t               width         = 0;
    int32_t               height        = 0;
    std::vector<float>    heights;                               // file version 1
    float                 heightOffset  = 0.0f;                  // file version 2
    float                 heightStep    = 1.0f;
    std::vector<uint16_t> samples;                               // file version 2
};

// Encoding and decoding. The writer refuses (false, error set) what no
// reader would take back: unknown versions, a name over 65535 bytes, or a
// sample count that is not width x height. The decoder applies every rule
// above and builds the map (quantised, rotation matrices set).
bool        encodeSampleMap(const CSampleMapFile& file, std::vector<uint8_t>& out, std::string& error);
bool        decodeSampleMap(const uint8_t* data, size_t size, CSampleMap& out, std::string& error);

// Quantises float heights as version-1 files are (offset, step and values).
void        quantizeSampleHeights(const float* heights, size_t count, float& offset, float& step,
                                  uint16_t* values);

// The path of a map's file: the folder, the name, and ".dat" when the name
// has no '.'. False when the name is empty or unsafe (absolute, "..",
// control characters).
bool        sampleMapPath(const char* name, std::string& path);

// The level's list.
bool        loadSampleMap(const char* name);     // false: missing (silently) or refused (message)
bool        sampleMapHeightAt(const Vec3& point, float& height);
bool        sampleMapSegmentHit(const Vec3& start, const Vec3& end, Vec3& point);
void        clearSampleMaps();
int         sampleMapCount();
const CSampleMap* sampleMapAt(int index);        // load order; null out of range

const std::string& lastSampleMapError();         // "" when the last load was not refused
