/*
 * Loads grids of 16-bit ground samples from files and answers height queries on them.
 * loadSampleMap turns a name into a path, opens the file and passes its bytes to decodeSampleMap,
 * which yields a complete map or a reason for refusal; only complete maps join g_maps.
 * sampleMapHeightAt walks that list in load order, and sampleMapSegmentHit steers its search by
 * repeated height queries. encodeSampleMap writes the byte layout that the decoder reads, so the
 * two must change together.
 */
#include "TavoEngine/world/tavoSampleMap.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"

namespace {

// Each map has its own allocation, so a pointer from sampleMapAt survives later loads that grow
// the vector, but not clearSampleMaps.
std::vector<std::unique_ptr<CSampleMap>> g_maps;
// Emptied at the start of each load, so it describes the latest load alone; clearing the maps
// leaves it.
std::string                              g_lastError;

constexpr float kQuantMargin = 1.5f;       // kept between the extremes and the quantised range
constexpr float kQuantLevels = 65536.0f;

// Finite: not an infinity and not a NaN (exponent bits not all set).
bool isFinite(float f) {
    return (floatBits(f) & 0x7F800000u) != 0x7F800000u;
}

// Shifts put the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void putU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putI32(std::vector<uint8_t>& out, int32_t v)  { putU32(out, static_cast<uint32_t>(v)); }
void putF32(std::vector<uint8_t>& out, float v)    { putU32(out, floatBits(v)); }
void putVec3(std::vector<uint8_t>& out, const Vec3& v) {
    putF32(out, v.x);
    putF32(out, v.y);
    putF32(out, v.z);
}

bool fail(std::string& error, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The result is false in every case, so a caller can set the message and leave with one return
// statement. Messages are cut at 255 characters.
bool fail(std::string& error, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    error = text;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// One map

bool CSampleMap::HeightAt(const Vec3& point, float& out) const {
    Vec3 p = point;
    if (angle != 0.0f)
        p = vec3TransformPoint(point, rotationBack);
    // A NaN coordinate gets past this test, because comparisons with NaN are false; the negated
    // tests below refuse it. For other points this keeps fc and fr from being negative, as the
    // unsigned conversion needs.
    if (p.x < origin.x || p.y < origin.y)
        return false;

    // Cell coordinates; the comparisons are made before the conversion to
    // integers, so a NaN or a far-off point never reaches a conversion that
    // does not fit, and they hold exactly when trunc(c) < width - 1.
    const float fc = (p.x - origin.x) * invCellSize;
    const float fr = (p.y - origin.y) * invCellSize;
    // Subtracting in double keeps a width of 0 from wrapping round to a huge unsigned limit. A map
    // one sample wide has the limit 0 and so never answers.
    if (!(static_cast<double>(fc) < static_cast<double>(width) - 1.0) ||
        !(static_cast<double>(fr) < static_cast<double>(height) - 1.0))
        return false;
    const uint32_t col = static_cast<uint32_t>(fc);
    const uint32_t row = static_cast<uint32_t>(fr);

    // The fraction is measured from the cell's own corner. With origin 0, cell size 2 and x = 5,
    // fc is 2.5, col is 2, cx is 4 and tx is 0.5.
    const float cx = origin.x + cellSize * static_cast<float>(col);
    const float cy = origin.y + cellSize * static_cast<float>(row);
    const float tx = (p.x - cx) * invCellSize;
    const float ty = (p.y - cy) * invCellSize;

    const float h00 = SampleHeight(col, row);
    const float h10 = SampleHeight(col + 1, row);
    const float h01 = SampleHeight(col, row + 1);
    const float h11 = SampleHeight(col + 1, row + 1);
    // Blends along y on both sides of the cell, then across x. For h00 = 0, h10 = 10, h01 = 20,
    // h11 = 30, tx = 0.25 and ty = 0.5 the sides give 10 and 20, and the result is 12.5. This is
    // the one write to out, so a failed lookup leaves the caller's value alone.
    out = tx * (h10 * (1.0f - ty) + h11 * ty) + (1.0f - tx) * (h00 * (1.0f - ty) + h01 * ty);
    return true;
}

// ---------------------------------------------------------------------------
// Encoding and decoding

void quantizeSampleHeights(const float* heights, size_t count, float& offset, float& step,
                           uint16_t* values) {
    // Without samples there is no first height to read; values is left untouched.
    if (count == 0) {
        offset = 0.0f;
        step = 1.0f;
        return;
    }
    float lo = heights[0];
    float hi = heights[0];
    for (size_t i = 1; i < count; ++i) {
        if (heights[i] < lo) lo = heights[i];
        if (heights[i] > hi) hi = heights[i];
    }
    // Heights from 0 to 10 give offset -1.5 and step 13 / 65536. Height 0 then becomes 7561 and
    // height 10 becomes 57974, both well inside the 16-bit range.
    offset = lo - kQuantMargin;
    step = ((hi + kQuantMargin) - offset) / kQuantLevels;
    for (size_t i = 0; i < count; ++i) {
        // Kept inside 16 bits: with large heights the margins vanish in
        // rounding and the top sample would land on 65536 (and wrap to 0).
        float q = (heights[i] - offset) / step;
        // Written as a negation so that NaN also becomes 0. That happens on flat, very high
        // ground: if every height is 1e9, the margin is lost in rounding, step is 0 and q is 0 /
        // 0. Value 0 then decodes to the offset, which is exactly 1e9.
        if (!(q > 0.0f))
            q = 0.0f;
        if (q > 65535.0f)
            q = 65535.0f;
        values[i] = static_cast<uint16_t>(q);
    }
}

// All checks come before the first byte is written, so a refusal leaves out empty.
bool encodeSampleMap(const CSampleMapFile& f, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    if (f.fileVersion != 1 && f.fileVersion != 2)
        return fail(error, "file version %d is not 1 or 2", f.fileVersion);
    if (f.headerVersion != 1 && f.headerVersion != 2)
        return fail(error, "header version %d is not 1 or 2", f.headerVersion);
    if (f.name.size() > 0xFFFF)
        return fail(error, "name of %zu bytes is longer than 65535", f.name.size());
    if (f.width < 0 || f.height < 0)
        return fail(error, "width x height %d x %d is negative", f.width, f.height);
    // The product is taken in 64 bits because 70000 x 70000 already exceeds 32 bits. The negative
    // sizes refused above would turn huge in this cast.
    const uint64_t count = static_cast<uint64_t>(f.width) * static_cast<uint64_t>(f.height);
    // The file version decides which vector is counted and written; the other one is ignored.
    const size_t given = f.fileVersion == 1 ? f.heights.size() : f.samples.size();
    if (given != count)
        return fail(error, "%zu samples given for width x height %d x %d", given, f.width, f.height);

    putI32(out, f.fileVersion);
    putI32(out, f.headerVersion);
    putU16(out, static_cast<uint16_t>(f.name.size()));
    out.insert(out.end(), f.name.begin(), f.name.end());
    putVec3(out, f.origin);
    putVec3(out, f.corner);
    if (f.headerVersion > 1)
        putF32(out, f.angle);
    putF32(out, f.cellSize);
    for (float v : f.extra)
        putF32(out, v);
    putI32(out, f.width);
    putI32(out, f.height);
    if (f.fileVersion == 1) {
        for (float h : f.heights)
            putF32(out, h);
    } else {
        putF32(out, f.heightOffset);
        putF32(out, f.heightStep);
        for (uint16_t s : f.samples)
            putU16(out, s);
    }
    return true;
}

namespace {

// A sample's height is value x step + offset for values 0 to 65535, and a
// lookup blends four of them. The heights at both ends of that range bound
// every other one; they must be finite with room to spare for the blend's
// rounding, or a lookup could answer infinity or NaN.
bool sampleHeightsAreFinite(float offset, float step) {
    // The step may be negative, in which case top is the lowest height; hence both ends are tested
    // against both limits.
    const float span = 65535.0f * step;
    const float top = span + offset;
    const float limit = std::numeric_limits<float>::max() / 4.0f;
    return isFinite(offset) && isFinite(step) && isFinite(span) && isFinite(top) &&
           offset <= limit && offset >= -limit && top <= limit && top >= -limit;
}

}  // namespace

// Fills a local map and moves it to out as the last step, so a refused file leaves out as it was.
bool decodeSampleMap(const uint8_t* data, size_t size, CSampleMap& out, std::string& error) {
    CMemReader r(data, size, false);
    int32_t fileVersion = 0;
    int32_t headerVersion = 0;
    if (!r.ReadInt(fileVersion).ReadInt(headerVersion).Ok())
        return fail(error, "file of %zu bytes ends inside the versions", size);
    if (fileVersion != 1 && fileVersion != 2)
        return fail(error, "unknown file version %d", fileVersion);
    if (headerVersion != 1 && headerVersion != 2)
        return fail(error, "unknown header version %d", headerVersion);

    CSampleMap map;
    if (!r.ReadShortString(map.name))
        return fail(error, "name runs past the end of the file");
    float origin[3], corner[3];
    r.ReadVec3(origin);
    r.ReadVec3(corner);
    // For header version 1 the angle stays 0, and HeightAt then skips the turn.
    if (headerVersion > 1)
        r.ReadFloat(map.angle);
    r.ReadFloat(map.cellSize);
    r.ReadFloats(map.extra, 3);
    int32_t width = 0;
    int32_t height = 0;
    r.ReadInt(width).ReadInt(height);
    if (!r.Ok())
        return fail(error, "file ends inside the header");
    map.origin = {origin[0], origin[1], origin[2]};
    map.corner = {corner[0], corner[1], corner[2]};

    // The origin's z, the second corner and the extra values play no part in HeightAt, so they are
    // not tested.
    if (!isFinite(origin[0]) || !isFinite(origin[1]) || !isFinite(map.angle))
        return fail(error, "origin or rotation angle is not a finite number");
    if (!isFinite(map.cellSize) || !(map.cellSize > 0.0f))
        return fail(error, "cell size %g is not a positive number", static_cast<double>(map.cellSize));
    if (width <= 0 || height <= 0)
        return fail(error, "width x height %d x %d has no samples", width, height);

    // Offset and step stand before the samples and must be read first, so that Remaining() below
    // counts sample bytes alone.
    if (fileVersion >= 2) {
        r.ReadFloat(map.heightOffset);
        r.ReadFloat(map.heightStep);
        if (!r.Ok())
            return fail(error, "file ends inside the height offset and step");
        if (!isFinite(map.heightOffset) || !isFinite(map.heightStep))
            return fail(error, "height offset or step is not a finite number");
        if (!sampleHeightsAreFinite(map.heightOffset, map.heightStep))
            return fail(error, "height offset %g and step %g give heights beyond the float range",
                        static_cast<double>(map.heightOffset), static_cast<double>(map.heightStep));
    }
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint64_t bytes = count * (fileVersion >= 2 ? 2u : 4u);
    // A 3 x 2 map needs 12 bytes in version 2 and 24 in version 1. Testing this before the resize
    // keeps a wrong size in the header from requesting memory out of proportion to the file. Even
    // the largest sizes times 4 fit in 64 bits.
    if (bytes != r.Remaining())
        return fail(error, "width x height %d x %d needs %llu bytes of samples, the file has %zu",
                    width, height, static_cast<unsigned long long>(bytes), r.Remaining());

    map.width = static_cast<uint32_t>(width);
    map.height = static_cast<uint32_t>(height);
    map.samples.resize(static_cast<size_t>(count));
    if (fileVersion >= 2) {
        if (!r.ReadShorts(map.samples.data(), static_cast<long>(count)))
            return fail(error, "samples run past the end of the file");
    } else {
        std::vector<float> heights(static_cast<size_t>(count));
        if (!r.ReadFloats(heights.data(), static_cast<long>(count)))
            return fail(error, "samples run past the end of the file");
        // Must precede the quantising, where a single infinity would spoil the offset or step for
        // the whole map.
        for (size_t i = 0; i < heights.size(); ++i)
            if (!isFinite(heights[i]))
                return fail(error, "sample %zu is not a finite number", i);
        quantizeSampleHeights(heights.data(), heights.size(), map.heightOffset, map.heightStep,
                              map.samples.data());
        // Finite heights can still lie too far apart: -3e38 and 3e38 make the step overflow to
        // infinity, which is refused here.
        if (!sampleHeightsAreFinite(map.heightOffset, map.heightStep))
            return fail(error, "sample heights span more than the float range");
    }

    // Derived once from the checked cell size and angle; code that changes either must renew these
    // too.
    map.invCellSize = 1.0f / map.cellSize;
    map.rotation = matRotationZ(map.angle);
    map.rotationBack = matRotationZ(-map.angle);
    out = std::move(map);
    return true;
}

// ---------------------------------------------------------------------------
// The level's list

bool sampleMapPath(const char* name, std::string& path) {
    // The name "ridge" gives "data/obj/sampleMaps/ridge.dat", while "ridge.bin" keeps its ending.
    // On false the path is left empty.
    path.clear();
    if (name == nullptr || name[0] == '\0' || !isSafeMemberPath(name))
        return false;
    path = kSampleMapFolder;
    path += name;
    if (std::strchr(name, '.') == nullptr)
        path += ".dat";
    return true;
}

// Names are not compared with the loaded ones, so loading a name twice adds a second entry behind
// the first.
bool loadSampleMap(const char* name) {
    g_lastError.clear();
    std::string path;
    if (!sampleMapPath(name, path))
        return false;
    CMemReader reader;
    if (!fileOpen(path.c_str(), reader, kFileNoCache))
        return false;                                  // a missing map is not an error

    auto map = std::make_unique<CSampleMap>();
    std::string error;
    if (!decodeSampleMap(reader.Data(), reader.Size(), *map, error)) {
        g_lastError = "sampleMap: " + path + ": " + error;
        std::fprintf(stderr, "%s\n", g_lastError.c_str());
        return false;
    }
    g_maps.push_back(std::move(map));
    return true;
}

bool sampleMapHeightAt(const Vec3& point, float& height) {
    for (const auto& map : g_maps)
        if (map->HeightAt(point, height))
            return true;
    return false;
}

// With start z 10, end z 0 and flat ground at 3, the passes test z 5, 2.5, 3.75, 3.125, 2.8125 and
// 2.96875; the sixth is within the tolerance and becomes the point. On false, point is not
// written.
bool sampleMapSegmentHit(const Vec3& start, const Vec3& end, Vec3& point) {
    const Vec3 d = end - start;
    float t = 0.5f;
    float step = 0.25f;
    for (int pass = 0; pass < kSampleMapSearchPasses; ++pass) {
        const Vec3 p = start + d * t;
        float h = 0.0f;
        if (!sampleMapHeightAt(p, h))
            return false;       // t and step stay: every later pass would ask the same point
        if (mAbs(h - p.z) < kSampleMapHitTolerance) {
            point = p;
            return true;
        }
        if (p.z > h)
            t += step;
        else
            t -= step;
        step *= 0.5f;
    }
    return false;
}

void clearSampleMaps() {
    g_maps.clear();
}

int sampleMapCount() {
    return static_cast<int>(g_maps.size());
}

// The list keeps ownership; callers must not delete the map.
const CSampleMap* sampleMapAt(int index) {
    if (index < 0 || index >= static_cast<int>(g_maps.size()))
        return nullptr;
    return g_maps[static_cast<size_t>(index)].get();
}

const std::string& lastSampleMapError() {
    return g_lastError;
}
