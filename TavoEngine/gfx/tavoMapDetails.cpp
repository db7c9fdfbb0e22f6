/*
 * Sorts detail instances into a flat grid of cells, each with one sphere that grows to cover its
 * instances, and tests those spheres against the view. Build fills the grid and tells the caller
 * each instance's cell, MarkVisible turns the cells in view into bits, and Release empties the
 * grid. Rejecting one cell rules out all its instances at once.
 */
#include "TavoEngine/gfx/tavoMapDetails.h"

#include <algorithm>

#include "TavoEngine/gfx/tavoView.h"

namespace {

// Keeps the box from having no width when all instances share an x or y, which would make the cell
// size zero.
constexpr float kBoxMargin = 0.01f;

CMapDetails g_mapDetails;

int heldCount(int n) {
    return std::min(std::max(n, 1), kMapDetailMaxSide);
}

// The integer part of offset / size, held to 0 .. count - 1 (also for NaN).
int heldIndex(float offset, float size, int count) {
    const float at = offset / size;
    // Written so that NaN, as from 0 / 0, fails the comparison. Both range checks come before the
    // cast because converting an out-of-range float to int is undefined.
    if (!(at >= 0.0f)) return 0;
    if (at >= static_cast<float>(count)) return count - 1;
    return std::min(static_cast<int>(at), count - 1);
}

}  // namespace

void CMapDetails::Build(const std::vector<Vec4>& instances, int columns, int rows,
                        std::vector<uint8_t>& cellOfInstance) {
    Release();
    cellOfInstance.clear();
    if (instances.empty()) return;
    columns = heldCount(columns);
    rows    = heldCount(rows);

    Vec3 lo = {instances[0].x, instances[0].y, instances[0].z};
    Vec3 hi = lo;
    for (const Vec4& s : instances) {
        lo = {std::min(lo.x, s.x), std::min(lo.y, s.y), std::min(lo.z, s.z)};
        hi = {std::max(hi.x, s.x), std::max(hi.y, s.y), std::max(hi.z, s.z)};
    }
    lo = lo - Vec3{kBoxMargin, kBoxMargin, kBoxMargin};
    hi = hi + Vec3{kBoxMargin, kBoxMargin, kBoxMargin};

    cellCount = columns * rows;
    const float cellWidth = (hi.x - lo.x) / static_cast<float>(columns);
    const float cellDepth = (hi.y - lo.y) / static_cast<float>(rows);
    const float midZ = (lo.z + hi.z) * 0.5f;
    cells.resize(static_cast<size_t>(cellCount));
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            cells[static_cast<size_t>(row * columns + column)] = {
                lo.x + (static_cast<float>(column) + 0.5f) * cellWidth,
                lo.y + (static_cast<float>(row) + 0.5f) * cellDepth, midZ, kNoSphereRadius};

    cellOfInstance.reserve(instances.size());
    for (const Vec4& s : instances) {
        const int column = heldIndex(s.x - lo.x, cellWidth, columns);
        const int row    = heldIndex(s.y - lo.y, cellDepth, rows);
        const int index  = row * columns + column;
        cellOfInstance.push_back(static_cast<uint8_t>(index));
        Vec4& cell = cells[static_cast<size_t>(index)];
        // A centre 3 away with radius 2 needs a reach of 5. The sphere covers whole instances, so
        // it may extend beyond the cell's own box.
        const float reach = vec3Length(Vec3{s.x - cell.x, s.y - cell.y, s.z - cell.z}) + s.w;
        cell.w = std::max(cell.w, reach);
    }
}

void CMapDetails::MarkVisible(const CFrustum& frustum, uint8_t* bits) const {
    for (int i = 0; i < cellCount; ++i) {
        const Vec4& cell = cells[static_cast<size_t>(i)];
        if (cell.w < 0.0f) continue;   // no instance in it
        // Cell 19 is bit 3 of byte 2. The array needs one byte per eight cells, 32 for a full
        // grid, and must be zeroed beforehand to show this call's result alone.
        if (frustum.TestSphere({cell.x, cell.y, cell.z}, cell.w)) bits[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    }
}

void CMapDetails::Release() {
    cellCount = 0;
    cells.clear();
}

CMapDetails& mapDetails() {
    return g_mapDetails;
}

void mapDetailsResetForTest() {
    g_mapDetails = CMapDetails();
}
