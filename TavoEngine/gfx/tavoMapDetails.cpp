#include "TavoEngine/gfx/tavoMapDetails.h"

namespace {

CMapDetails g_mapDetails;
int         g_detailLevel = 0;

}  // namespace

void CMapDetails::Build(const std::vector<Vec4>& spheres, std::vector<int>& cells) {
    cells.assign(spheres.size(), 0);
    sphereCount = static_cast<int>(spheres.size());
    cellCount   = spheres.empty() ? 0 : 1;
    visible_    = false;
    ++builds;
}

void CMapDetails::MarkVisible(const CViewInfo&) {
    visible_ = cellCount > 0;
}

bool CMapDetails::IsCellVisible(int cell) const {
    return visible_ && cell >= 0 && cell < cellCount;
}

void CMapDetails::Release() {
    cellCount   = 0;
    sphereCount = 0;
    visible_    = false;
    ++releases;
}

CMapDetails& mapDetails() {
    return g_mapDetails;
}

int gfxDetailLevel() {
    return g_detailLevel >= 0 && g_detailLevel <= 2 ? g_detailLevel : 0;
}

void setGfxDetailLevel(int level) {
    g_detailLevel = level;
}

bool viewSphereInFrustum(const Vec4&) {
    return true;
}

void mapDetailsResetForTest() {
    g_mapDetails  = CMapDetails();
    g_detailLevel = 0;
}
