/*
 * Builds 2-D quads, rectangles, colour grids and camera-facing beams as vertices and submits them
 * through transient buffers. Menu and HUD quads gather in one shared batch, which flushQuads draws
 * with the current material into the view of the current layer. The single draws submit at once
 * without entering the batch; the rectangle and the grid empty it first so that earlier quads keep
 * their place in the submission order. Binding a material can itself flush the batch, so a draw
 * that binds does so before it sets its own buffers.
 */
#include "TavoEngine/gfx/tavoImmediateDraw.h"

#include <algorithm>
#include <cstring>

#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/platform/tavoRenderer.h"

namespace {

constexpr float kWideAspect = 1.7777777f;    // 16:9, the aspect turned quads are laid out for
constexpr int   kSceneBeamView = 6;
constexpr const char* kRectMaterial = "defaultMaterial2DNoTexBlendStd";

// The size is a multiple of 4 and quads go in whole, so the count lands exactly on 4096 after 1024
// quads. Testing for a full batch after each quad is therefore enough to keep the next slot inside
// the array.
struct CQuadBatch {
    CUiVertex vertices[kQuadBatchVertices];
    int       count = 0;                     // always a multiple of 4
    int       layer = 0;
};
CQuadBatch g_batch;

uint32_t pack(float r, float g, float b, float a) {
    return colorToPackedABGRClamped(Color{r, g, b, a});
}

int layerView(int layer) {
    return layer == 1 ? kView2DTop : kView2D;
}

// The four corners of a quad in the batch's order with their texture
// coordinates: (one x, two y) top-left, (one x, one y) bottom-left,
// (two x, one y) bottom-right, (two x, two y) top-right.
void quadVertices(CUiVertex* out, float x1, float y1, float x2, float y2, float z, uint32_t rgba, const Vec4& uv) {
    out[0] = CUiVertex{x1, y2, z, rgba, uv.x, uv.y};
    out[1] = CUiVertex{x1, y1, z, rgba, uv.x, uv.w};
    out[2] = CUiVertex{x2, y1, z, rgba, uv.z, uv.w};
    out[3] = CUiVertex{x2, y2, z, rgba, uv.z, uv.y};
}

// Room for four more vertices; a full batch is drawn first.
CUiVertex* nextQuad() {
    CUiVertex* slot = &g_batch.vertices[g_batch.count];
    g_batch.count += 4;
    return slot;
}

void flushWhenFull() {
    if (g_batch.count >= kQuadBatchVertices) flushQuads();
}

// One quad submitted at once to view.
void submitQuad(int view, float x1, float y1, float x2, float y2, float z, const Vec4& colour) {
    renderer::TransientVertexBuffer tvb;
    renderer::TransientIndexBuffer  tib;
    if (!allocTransientBuffers(getUiVertexLayout(), 4, 6, &tvb, &tib)) return;
    quadVertices(reinterpret_cast<CUiVertex*>(tvb.data), x1, y1, x2, y2, z,
                 pack(colour.x, colour.y, colour.z, colour.w), Vec4{0.0f, 0.0f, 1.0f, 1.0f});
    writeQuadIndices(reinterpret_cast<uint16_t*>(tib.data), 1);
    renderer::setVertexBuffer(&tvb);
    renderer::setIndexBuffer(&tib);
    renderer::submit(view);
}

// Gives the factor for the vertical offsets of turned quads: 1920 x 1080 gives about 1, 1280 x
// 1024 gives 1.25 / 1.78, about 0.70. Without a screen size it gives 1, which avoids a division by
// zero.
float screenAspectTo16x9() {
    int width = 0, height = 0;
    getScreenSize(width, height);
    if (width <= 0 || height <= 0) return 1.0f;
    return (static_cast<float>(width) / static_cast<float>(height)) / kWideAspect;
}

}  // namespace

// ------------------------------------------------------------------ the quad batch

int getDraw2DLayer() {
    return g_batch.layer;
}

// The layer is read at the flush and not stored per quad, so quads already waiting go to the new
// layer's view. Flush before switching when they belong to the old one.
void setDraw2DLayer(int layer) {
    if (layer == 0 || layer == 1) g_batch.layer = layer;
}

void addQuad(const Vec3& one, const Vec3& two, const Vec3& rgb, float alpha, const Vec4& uv) {
    quadVertices(nextQuad(), one.x, one.y, two.x, two.y, one.z, pack(rgb.x, rgb.y, rgb.z, alpha), uv);
    flushWhenFull();
}

// Scales the two corners first, hands an unturned quad to addQuad, and otherwise writes four
// vertices into the batch and turns them in place. An unturned quad takes its depth from corner
// one, a turned one from the midpoint of both corners.
void addQuadTransformed(const Vec3& one, const Vec3& two, const Vec3& rgb, float alpha, const Vec4& uv,
                        float angleDegrees, float scaleX, float scaleY, float pivotU, float pivotV) {
    // Taken before scaling, so the turn is about the middle of the unscaled quad. With pivot 0 and
    // scale 2, corners at x 0 and 100 become 0 and 200, while the turn stays about x = 50.
    const Vec3 centre = (one + two) * 0.5f;
    Vec3 a = one, b = two;
    if (scaleX != 1.0f || scaleY != 1.0f) {
        const float px = pivotU == 0.5f ? centre.x : one.x + (two.x - one.x) * pivotU;
        const float py = pivotV == 0.5f ? centre.y : one.y + (two.y - one.y) * pivotV;
        a.x = px + (a.x - px) * scaleX;
        b.x = px + (b.x - px) * scaleX;
        a.y = py + (a.y - py) * scaleY;
        b.y = py + (b.y - py) * scaleY;
    }
    if (angleDegrees == 0.0f) {
        addQuad(a, b, rgb, alpha, uv);
        return;
    }
    const float radians = angleDegrees * kPi / 180.0f;
    const float c = mCos(radians), s = mSin(radians);
    const float e = screenAspectTo16x9();
    CUiVertex* v = nextQuad();
    quadVertices(v, a.x, a.y, b.x, b.y, centre.z, pack(rgb.x, rgb.y, rgb.z, alpha), uv);
    for (int i = 0; i < 4; ++i) {
        const float dx = v[i].x - centre.x;
        const float dy = v[i].y - centre.y;
        // With the aspect factor at 1, a corner 10 to the right of the centre turned by 90 degrees
        // ends 10 above it: positive angles turn counter-clockwise, since y runs upwards.
        v[i].x = centre.x + (c * dx - s * e * dy);
        v[i].y = centre.y + (s * dx + c * e * dy);
    }
    flushWhenFull();
}

void flushQuads() {
    const int count = g_batch.count;
    g_batch.count = 0;               // also when the draw cannot be had: those quads are lost
    if (count == 0) return;
    renderer::TransientVertexBuffer tvb;
    renderer::TransientIndexBuffer  tib;
    if (!allocTransientBuffers(getUiVertexLayout(), static_cast<uint32_t>(count), static_cast<uint32_t>(count / 4 * 6),
                               &tvb, &tib))
        return;
    // This material is already the current one, so Bind does not flush again; it puts back
    // textures, program and state that other draws may have changed. With no current material the
    // quads use whatever is bound.
    if (CMaterial* material = currentImmediateMaterial()) material->Bind();
    std::memcpy(tvb.data, g_batch.vertices, static_cast<size_t>(count) * sizeof(CUiVertex));
    writeQuadIndices(reinterpret_cast<uint16_t*>(tib.data), static_cast<uint32_t>(count / 4));
    renderer::setVertexBuffer(&tvb);
    renderer::setIndexBuffer(&tib);
    renderer::submit(layerView(g_batch.layer));
}

int quadBatchVertexCount() {
    return g_batch.count;
}

void quadBatchResetForTest() {
    g_batch.count = 0;
    g_batch.layer = 0;
}

// ------------------------------------------------------------------ single draws

void drawQuad2D(const Vec3& one, const Vec3& two, const Vec4& colour) {
    submitQuad(kView2D, one.x, one.y, two.x, two.y, one.z, colour);
}

// The early flush is needed because Bind flushes only on a change of material: quads batched under
// the rectangle's own material would otherwise be drawn after it. That material stays current
// afterwards, so quads added later use it until another is bound.
void drawRect2D(float x1, float y1, float x2, float y2, const Vec4& colour, int layer) {
    flushQuads();
    int width = 0, height = 0;
    getScreenSize(width, height);
    const float h = static_cast<float>(height);
    if (CMaterial* material = getNamedMaterial(kRectMaterial)) material->Bind();
    // On a screen 1080 high, y 100 and 300 from the top become 980 and 780 from the bottom. A
    // layer other than 1 goes to view 20.
    submitQuad(layerView(layer), x1, h - y1, x2, h - y2, 0.0f, colour);
}

void drawColourGrid(CMaterial* material, const Vec3& one, const Vec3& two, int columns, int rows, uint32_t rgb,
                    const uint8_t* alphas) {
    flushQuads();
    if (columns < 2 || rows < 2 || alphas == nullptr) return;
    // Multiplied in 64 bits so that large counts cannot overflow and slip under the limit. Within
    // it the cell product fits an int and the last vertex index is at most 65535.
    const int64_t vertexCount = int64_t(columns) * int64_t(rows);
    if (vertexCount > kMaxGridVertices) return;
    const uint32_t cells = static_cast<uint32_t>((columns - 1) * (rows - 1));
    renderer::TransientVertexBuffer tvb;
    renderer::TransientIndexBuffer  tib;
    if (!allocTransientBuffers(getUiVertexLayout(), static_cast<uint32_t>(vertexCount), cells * 6, &tvb, &tib))
        return;
    if (material != nullptr) material->Bind();

    CUiVertex* v = reinterpret_cast<CUiVertex*>(tvb.data);
    const float stepX = (two.x - one.x) / static_cast<float>(columns - 1);
    const float stepY = (two.y - one.y) / static_cast<float>(rows - 1);
    const uint32_t colour = rgb & 0x00FFFFFFu;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int i = r * columns + c;
            v[i] = CUiVertex{one.x + static_cast<float>(c) * stepX, one.y + static_cast<float>(r) * stepY, one.z,
                             colour | (uint32_t(alphas[i]) << 24),
                             static_cast<float>(c) / static_cast<float>(columns - 1),
                             static_cast<float>(r) / static_cast<float>(rows - 1)};
        }
    }
    uint16_t* index = reinterpret_cast<uint16_t*>(tib.data);
    uint32_t cell = 0;
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c, ++cell) {
            // In a 3 x 3 grid the first cell has corners 0, 1, 3 and 4 and is cut from 1 to 3, the
            // second is cut from 1 to 5. The counter runs on across rows, so with an even number
            // of columns the cut also alternates down a column.
            const uint16_t a = static_cast<uint16_t>(r * columns + c);
            const uint16_t b = static_cast<uint16_t>(a + 1);
            const uint16_t below = static_cast<uint16_t>(a + columns);
            const uint16_t across = static_cast<uint16_t>(below + 1);
            const uint16_t tri[6] = {a, b, below, b, across, below};
            const uint16_t alt[6] = {a, b, across, a, across, below};
            std::memcpy(index, cell % 2 == 0 ? tri : alt, sizeof tri);
            index += 6;
        }
    }
    renderer::setVertexBuffer(&tvb);
    renderer::setIndexBuffer(&tib);
    renderer::submit(kView2D);
}

void drawBeam(CMaterial* material, const Vec3& start, const Vec3& end, int segments, const Vec4& colour,
              float halfWidth, float u0, float u1) {
    if (segments < 1 || segments > kMaxBeamSegments) return;
    const uint32_t vertexCount = 2 * static_cast<uint32_t>(segments) + 2;
    renderer::TransientVertexBuffer tvb;
    renderer::TransientIndexBuffer  tib;
    if (!allocTransientBuffers(getMeshVertexLayout(), vertexCount, 6 * static_cast<uint32_t>(segments), &tvb, &tib))
        return;

    // The side of the beam faces the eye; coinciding ends (or an eye on the
    // line) leave it zero, and the strip shrinks to a line or a point.
    const Vec3 along = vec3Normalized(start - end);
    const Vec3 toEye = vec3Normalized(getView().eye - (start + end) * 0.5f);
    // The cross product of two unit vectors is as long as the sine of their angle, so the strip
    // has its full width only when seen square on; at 30 degrees to the line of sight it is half
    // as wide.
    const Vec3 side = vec3Cross(toEye, along) * halfWidth;
    const uint32_t rgba = pack(colour.x, colour.y, colour.z, colour.w);

    CMeshVertex* v = reinterpret_cast<CMeshVertex*>(tvb.data);
    const Vec3 span = end - start;
    for (int k = 0; k <= segments; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(segments);
        const Vec3 p = start + span * t;
        const Vec3 left = p - side, right = p + side;
        v[2 * k]     = CMeshVertex{left.x, left.y, left.z, 0.0f, 0.0f, 0.0f, rgba, u0, t};
        v[2 * k + 1] = CMeshVertex{right.x, right.y, right.z, 0.0f, 0.0f, 0.0f, rgba, u1, t};
    }
    uint16_t* index = reinterpret_cast<uint16_t*>(tib.data);
    for (int k = 0; k < segments; ++k) {
        // Neighbouring segments share a vertex pair: segment 0 uses vertices 0 to 3 as 0, 2, 1 and
        // 2, 3, 1, and segment 1 starts at vertex 2.
        const uint16_t a = static_cast<uint16_t>(2 * k), b = static_cast<uint16_t>(a + 1);
        const uint16_t a2 = static_cast<uint16_t>(a + 2), b2 = static_cast<uint16_t>(a + 3);
        const uint16_t tri[6] = {a, a2, b, a2, b2, b};
        std::memcpy(index, tri, sizeof tri);
        index += 6;
    }
    if (material != nullptr) material->Bind();
    renderer::setVertexBuffer(&tvb);
    renderer::setIndexBuffer(&tib);
    renderer::submit(kSceneBeamView);
}
