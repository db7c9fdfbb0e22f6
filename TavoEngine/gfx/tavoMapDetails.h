#pragma once
// The detail visibility set and the graphics detail level.
//
// Level details (world/tavoLevelObjects.h) are drawn in great numbers, so
// the renderer sorts their bounding spheres into cells once per level
// (`CMapDetails::Build`, which gives each sphere its cell) and, for each
// view, marks the cells that can be seen (at most 256). The detail pass then
// draws only instances whose cell is marked and whose sphere lies in the
// view's frustum (`viewSphereInFrustum`), and only groups whose quality is
// at least the graphics detail level (0 to 2; other values count as 0).
// The level clear releases the set.
//
// This is the renderer's stand-in until drawing is built: the set has one
// cell holding every sphere, marked visible for any view, and every sphere
// is in the frustum. Builds and releases are counted so tests see them.
//
// Main thread only.

#include <vector>

#include "TavoEngine/core/tavoMath.h"

struct CViewInfo;

constexpr int kMapDetailMaxCells = 256;

class CMapDetails {
public:
    // Sorts the spheres into cells; cells[i] is the cell of spheres[i].
    void Build(const std::vector<Vec4>& spheres, std::vector<int>& cells);
    void MarkVisible(const CViewInfo& view);
    bool IsCellVisible(int cell) const;
    void Release();

    int  cellCount    = 0;
    int  sphereCount  = 0;
    int  builds       = 0;
    int  releases     = 0;

private:
    bool visible_     = false;
};

CMapDetails& mapDetails();

int  gfxDetailLevel();                        // 0..2
void setGfxDetailLevel(int level);            // values outside 0..2 are kept and read as 0
bool viewSphereInFrustum(const Vec4& sphere);

void mapDetailsResetForTest();
