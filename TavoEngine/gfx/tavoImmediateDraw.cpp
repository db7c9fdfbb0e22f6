#include "TavoEngine/gfx/tavoImmediateDraw.h"

namespace {

CBeamLog g_beams;

}  // namespace

void drawBeam(CMaterial* material, const Vec3& start, const Vec3& end, int segments, const Vec4& colour,
              float halfWidth, float u0, float u1) {
    if (segments < 1) return;
    ++g_beams.drawn;
    if (static_cast<int>(g_beams.latest.size()) >= kBeamLogLimit) g_beams.latest.erase(g_beams.latest.begin());
    g_beams.latest.push_back({material, start, end, segments, colour, halfWidth, u0, u1});
}

const CBeamLog& beamLog() {
    return g_beams;
}

void beamLogResetForTest() {
    g_beams = CBeamLog();
}
