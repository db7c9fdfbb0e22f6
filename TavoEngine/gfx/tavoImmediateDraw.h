#pragma once
// Immediate drawing: quads, rectangles, colour grids and beams built on the
// spot each frame and submitted through the renderer's transient buffers.
// (The screen position of a world point and the pick ray under a screen
// point, `worldToScreen` and `screenToWorldRay`, belong to the view,
// tavoView.h.)
//
// The quad batch. Menu images, sprites, glyphs and HUD pieces are collected
// as UI vertices (tavoVertexRing.h `CUiVertex`) into one batch of 4096
// vertices (1024 quads) and drawn together with the current immediate
// material (tavoMaterial.h `currentImmediateMaterial`). The batch is
// flushed when it is full, when a different material is bound (the
// material's Bind flushes first), before a rectangle or a colour grid is
// drawn, and by the menu and HUD drawing when a stage ends. A flush binds
// the current material again, submits the quads (indices b, b+1, b+2, b,
// b+2, b+3 for the quad starting at vertex b) to the view of the current
// 2-D layer (0: view 20, 1: view 21) and empties the batch, also when the
// transient buffers are full this frame (those quads are then lost).
//
// 2-D coordinates: the 2-D views, the batch and `drawQuad2D` count pixels
// from the bottom-left, y upwards; `drawRect2D` from the top-left, y
// downwards (the screen size of tavoView.h turns one into the other).
//
//   addQuad(one, two, rgb, alpha, uv)
//       four vertices at corner one's z: (one x, two y) with (left, top),
//       (one x, one y) with (left, bottom), (two x, one y) with (right,
//       bottom), (two x, two y) with (right, top); uv = (left u, top v,
//       right u, bottom v). Corner one is normally the bottom-left.
//   addQuadTransformed(..., angle, scale x, scale y, pivot u, pivot v)
//       the same quad scaled about the pivot (0.5: the centre; otherwise
//       corner one + (two - one) x pivot), then turned by angle degrees
//       about its centre. Vertical offsets are scaled by the screen's
//       aspect relative to 16:9, so a square stays square on a 16:9
//       screen. Texture coordinates stay those of the unturned corners.
//   drawQuad2D(one, two, colour)
//       one quad at once to view 20 with whatever is bound, texture
//       rectangle (0, 0)-(1, 1)
//   drawRect2D(x1, y1, x2, y2, colour, layer)
//       flushes the batch, then one quad from top-down pixel corners with
//       the material "defaultMaterial2DNoTexBlendStd" to view 20 (layer 0)
//       or 21 (layer 1)
//   drawColourGrid(material, one, two, columns, rows, rgb, alphas)
//       flushes the batch, then a mesh of columns x rows vertices from
//       corner one to corner two (row by row; alpha byte r x columns + c in
//       the high byte, the 24-bit rgb below it) to view 20. Each cell is two
//       triangles; the diagonal alternates from cell to cell in the order
//       the cells are written, the first cell cut from v + 1 to v +
//       columns. Fewer than 2 columns or rows, more than 65536 vertices (16-
//       bit indices) or no alpha bytes draw nothing.
//   drawBeam(material, start, end, segments, colour, half width, u0, u1)
//       a strip of mesh vertices facing the eye of the current view (2 x
//       segments + 2 vertices, 6 x segments indices) to view 6: vertex 2k at
//       P - s with (u0, t), 2k + 1 at P + s with (u1, t), for t = k /
//       segments, P on the line from start to end and s the side of the
//       beam (the view direction x the beam direction, times the half
//       width). Fewer than 1 or more than 32767 segments, or transient
//       buffers that cannot be had, draw nothing; a beam whose ends
//       coincide is a point and shows nothing.
//
// Colours given as floats are kept within 0..1 and packed with red in the
// low byte. Everything here is presentation only and changes nothing in
// the simulation.
//
// Main thread only, during the frame's draw.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

class CMaterial;

constexpr int kQuadBatchVertices = 4096;
constexpr int kMaxBeamSegments   = 32767;       // 2 x segments + 2 vertices within 16-bit indices
constexpr int kMaxGridVertices   = 65536;

// The quad batch.
int   getDraw2DLayer();
void  setDraw2DLayer(int layer);                 // 0 or 1; other values are ignored
void  addQuad(const Vec3& one, const Vec3& two, const Vec3& rgb, float alpha, const Vec4& uv);
void  addQuadTransformed(const Vec3& one, const Vec3& two, const Vec3& rgb, float alpha, const Vec4& uv,
                         float angleDegrees, float scaleX, float scaleY, float pivotU, float pivotV);
void  flushQuads();
int   quadBatchVertexCount();                    // vertices waiting for the next flush
void  quadBatchResetForTest();                   // empties the batch, layer 0

// Single draws.
void  drawQuad2D(const Vec3& one, const Vec3& two, const Vec4& colour);
void  drawRect2D(float x1, float y1, float x2, float y2, const Vec4& colour, int layer);
void  drawColourGrid(CMaterial* material, const Vec3& one, const Vec3& two, int columns, int rows, uint32_t rgb,
                     const uint8_t* alphas);
void  drawBeam(CMaterial* material, const Vec3& start, const Vec3& end, int segments, const Vec4& colour,
               float halfWidth, float u0, float u1);

// One mesh vertex as the mesh layout reads it (beams).
struct CMeshVertex {
    float    x, y, z;
    float    nx, ny, nz;
    uint32_t rgba;        // red in the low byte, alpha in the high byte
    float    u, v;
};
static_assert(sizeof(CMeshVertex) == 36, "mesh vertices are 36 bytes");
