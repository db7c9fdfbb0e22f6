#pragma once
// Immediate drawing: beams between two world points. (The screen position
// of a world point, `worldToScreen`, belongs to the view, tavoView.h.)
//
//   drawBeam(material, start, end, segments, colour, half width, u0, u1)
//       a camera-facing strip of `segments` pieces (2 x segments + 2
//       vertices) from start to end, u0 along one edge and u1 along the
//       other (weapon beams, tethers, heal beams)
//
// Beams are presentation only and change nothing in the simulation.
//
// This is the immediate-drawing stand-in until the renderer is built:
// nothing is drawn; each beam asked for is kept in `beamLog` (at most
// `kBeamLogLimit`, the oldest gives way).
//
// Main thread only.

#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CMaterial;

constexpr int kBeamLogLimit = 1024;

void drawBeam(CMaterial* material, const Vec3& start, const Vec3& end, int segments, const Vec4& colour,
              float halfWidth, float u0, float u1);

// Draws the UI quads batched so far (a material change flushes first).
void flushQuads();

struct CBeamRecord {
    const CMaterial* material  = nullptr;
    Vec3             start     = {0.0f, 0.0f, 0.0f};
    Vec3             end       = {0.0f, 0.0f, 0.0f};
    int              segments  = 0;
    Vec4             colour    = {1.0f, 1.0f, 1.0f, 1.0f};
    float            halfWidth = 0.0f;
    float            u0        = 0.0f;
    float            u1        = 0.0f;
};
struct CBeamLog {
    long                     drawn = 0;
    std::vector<CBeamRecord> latest;     // oldest first
};
const CBeamLog& beamLog();
void            beamLogResetForTest();
