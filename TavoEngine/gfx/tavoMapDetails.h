#pragma once
// Map details: the grid of bounding spheres that the level's detail
// instances (world/tavoLevelObjects.h) are sorted into, so that the detail
// pass tests a few hundred cells against the view instead of every
// instance.
//
// `Build` (instance spheres, columns, rows, out cell per instance):
//   1. the old cells go; with no instance the set stays empty;
//   2. the box of all instance centres, widened by 0.01 on every side;
//   3. columns x rows cells (each count held to 1..16, so a cell index
//      fits its byte), each spanning its column and row and the box's
//      whole height, its sphere centred on that cell box, radius -1;
//   4. each instance in order: column = integer part of (x - min x) / cell
//      width, row likewise with y and the cell depth (both held to the
//      grid, so an instance on the far edge belongs to the last row or
//      column); its cell = row x columns + column; the cell's radius grows
//      to cover the instance's sphere (distance between the centres + the
//      instance's radius).
// Cells that hold no instance keep radius -1 and are never visible.
//
// `MarkVisible` (frustum, bits): sets bit i (byte i / 8, bit i mod 8) of
// the caller's array for each cell i whose sphere the frustum's
// `TestSphere` accepts; bits are only set, never cleared.
//
// The level's one set (`mapDetails`) lives with the level: the details
// block builds it 16 x 16, the detail pass marks it each frame, the level
// clear releases it.
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CFrustum;

constexpr int kMapDetailMaxSide  = 16;
constexpr int kMapDetailMaxCells = kMapDetailMaxSide * kMapDetailMaxSide;
constexpr int kMapDetailBitBytes = kMapDetailMaxCells / 8;

class CMapDetails {
public:
    void Build(const std::vector<Vec4>& instances, int columns, int rows, std::vector<uint8_t>& cellOfInstance);
    void MarkVisible(const CFrustum& frustum, uint8_t* bits) const;
    void Release();

    int               cellCount = 0;
    std::vector<Vec4> cells;          // centre x, y, z and radius (-1: empty)
};

// Bit i of a MarkVisible array.
inline bool mapDetailCellMarked(const uint8_t* bits, int cell) {
    return cell >= 0 && cell < kMapDetailMaxCells && (bits[cell / 8] & (1u << (cell % 8))) != 0;
}

CMapDetails& mapDetails();
void         mapDetailsResetForTest();
