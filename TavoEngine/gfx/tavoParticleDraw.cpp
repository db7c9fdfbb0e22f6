/*
 * Turns the live slots of one emitter into vertices and indices and submits them.
 * collectDrawIndices must run first in a frame, because the counting, building and drawing steps
 * all work from the list it leaves in the emitter. drawParticleEmitter then sizes the geometry,
 * allocates transient buffers for that size and lets the quad or trail builder fill them. Both
 * builders write four vertices and six indices per quad, so their output has to agree with
 * particleGeometrySize.
 */
#include "TavoEngine/gfx/tavoParticleDraw.h"

#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/platform/tavoRenderer.h"

namespace {

constexpr float kHalfRoot2 = 0.70710677f;

struct Basis {
    Vec3 r, f, u;
};

// Ground-flat wins over upright when both flags are set, and the camera basis is the fallback. The
// turned variant is the flat one rotated 45 degrees about Z, so its right axis (1, 0) becomes
// (0.707, -0.707).
Basis chooseBasis(const CParticleEmitter& e) {
    const CViewInfo& view = getView();
    if ((e.flags & kPfxFlatOnGround) != 0) {
        if ((e.flags & kPfxFlatTurned) != 0)
            return {{kHalfRoot2, -kHalfRoot2, 0.0f}, {0.0f, 0.0f, 1.0f}, {kHalfRoot2, kHalfRoot2, 0.0f}};
        return {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
    }
    if ((e.flags & kPfxUprightBillboard) != 0)
        return {view.right[kGroundBasis], view.forward[kGroundBasis], view.up[kGroundBasis]};
    return {view.right[kCameraBasis], view.forward[kCameraBasis], view.up[kCameraBasis]};
}

// Particle colours keep alpha in the low byte while the vertex wants red there, so the four bytes
// are reversed: 0xFF804020 becomes 0x204080FF.
uint32_t vertexColor(uint32_t packed) {
    return __builtin_bswap32(packed);
}

void put(CUiVertex& v, const Vec3& p, uint32_t c, float u, float tv) {
    v.x    = p.x;
    v.y    = p.y;
    v.z    = p.z;
    v.rgba = c;
    v.u    = u;
    v.v    = tv;
}

uint32_t pointCount(const CParticleEmitter& e) {
    return static_cast<uint32_t>(e.drawIndices.size());
}

bool isTrail(const CParticleEmitter& e) {
    return (e.flags & kPfxTrail) != 0;
}

void buildQuads(const CParticleEmitter& e, CUiVertex* out, uint16_t* idx) {
    const CParticleEmitterDef& d = *e.def;
    const Basis b                = chooseBasis(e);
    const Vec3  viewForward      = getView().forward[kCameraBasis];
    uint32_t    i                = 0;
    for (uint16_t slot : e.drawIndices) {
        const Particle& p = e.particles[slot];
        const uint32_t c  = vertexColor(p.color);
        Vec3 s, a;
        // The cross product is not normalised, so the side axis shortens as the velocity turns
        // towards the view direction and vanishes when the two are parallel.
        if ((e.flags & kPfxVelocityAligned) != 0) {
            const Vec3 dir = vec3Normalized(p.vel);
            a = dir;
            s = vec3Cross(dir, viewForward);
        } else if (p.rotation != 0.0f) {
            s = vec3RotateAxis(b.r, b.f, p.rotation);
            a = vec3Cross(b.f, s);
        } else {
            s = b.r;
            a = b.u;
        }
        // Sizes act as half extents here, since the corners lie at pos plus or minus the whole
        // axis: with a unit axis, a sizeX of 2 gives a quad 4 units wide. buildTrail halves sizeX
        // instead.
        s *= p.sizeX;
        a *= p.sizeY;

        float uMin = 0.0f, vMin = 0.0f, uMax = 1.0f, vMax = 1.0f;
        // A cycle time of 0 shows the whole texture, a negative one holds the start frame and a
        // positive one plays the sheet by age. With 8 frames in 4 columns, a cycle of 2 and an age
        // of 1.25, f is 5: column 1, row 1.
        if (d.frameCycleTime != 0.0f) {
            uint32_t f = p.StartFrame();
            if (d.frameCycleTime > 0.0f) {
                f = static_cast<uint32_t>((p.lifespan - p.lifeLeft) / d.frameCycleTime * d.frameCountF);
                if ((e.flags & kPfxRandomStartFrame) != 0) f += p.StartFrame();
            }
            // The remainder loops the animation and brings a start offset back into range: with 8
            // frames, 5 + 7 = 12 becomes 4. frameCount must not be 0.
            f %= static_cast<uint32_t>(d.frameCount);
            uMin = static_cast<float>(f % static_cast<uint32_t>(d.framesX)) * d.invFramesX;
            vMin = static_cast<float>(f / static_cast<uint32_t>(d.framesX)) * d.invFramesY;
            uMax = uMin + d.invFramesX;
            vMax = vMin + d.invFramesY;
        }

        CUiVertex* v = out + 4 * i;
        put(v[0], p.pos + s + a, c, uMax, vMin);
        put(v[1], p.pos - s + a, c, uMin, vMin);
        put(v[2], p.pos - s - a, c, uMin, vMax);
        put(v[3], p.pos + s - a, c, uMax, vMax);
        // Indices are 16 bits wide, so base fits up to i = 16383, where the last corner is 65532 +
        // 3 = 65535.
        const uint16_t base = static_cast<uint16_t>(4 * i);
        uint16_t*      q    = idx + 6 * i;
        q[0] = base;
        q[1] = static_cast<uint16_t>(base + 1);
        q[2] = static_cast<uint16_t>(base + 2);
        q[3] = base;
        q[4] = static_cast<uint16_t>(base + 2);
        q[5] = static_cast<uint16_t>(base + 3);
        ++i;
    }
}

void buildTrail(const CParticleEmitter& e, CUiVertex* out, uint16_t* idx) {
    const Vec3 f = chooseBasis(e).f;
    const uint32_t n = pointCount(e);
    Vec3 prevSide = {0.0f, 0.0f, 0.0f};
    for (uint32_t k = 1; k < n; ++k) {
        const Particle& cur  = e.particles[e.drawIndices[k]];
        const Particle& prev = e.particles[e.drawIndices[k - 1]];
        const Vec3 side      = vec3Normalized(vec3Cross(f, cur.pos - prev.pos));
        const Vec3 ec        = side * (cur.sizeX * 0.5f);
        // The older end reuses the side vector of the segment before, so both segments put the
        // shared point's edge vertices in the same place and the ribbon has no gap at a bend. The
        // first segment has no predecessor and uses its own.
        const Vec3 ep        = (k >= 2 ? prevSide : side) * (prev.sizeX * 0.5f);
        prevSide             = side;
        const uint32_t i     = k - 1;
        const uint32_t cc    = vertexColor(cur.color);
        const uint32_t pc    = vertexColor(prev.color);
        CUiVertex* v = out + 4 * i;
        // Trail points carry their V texture coordinate in spin, where Emit stores it.
        put(v[0], cur.pos + ec, cc, 1.0f, cur.spin);
        put(v[1], cur.pos - ec, cc, 0.0f, cur.spin);
        put(v[2], prev.pos + ep, pc, 1.0f, prev.spin);
        put(v[3], prev.pos - ep, pc, 0.0f, prev.spin);
        const uint16_t base = static_cast<uint16_t>(4 * i);
        uint16_t*      q    = idx + 6 * i;
        q[0] = base;
        q[1] = static_cast<uint16_t>(base + 1);
        q[2] = static_cast<uint16_t>(base + 2);
        q[3] = static_cast<uint16_t>(base + 1);
        q[4] = static_cast<uint16_t>(base + 3);
        q[5] = static_cast<uint16_t>(base + 2);
    }
}

}  // namespace

bool collectDrawIndices(CParticleEmitter& e) {
    e.drawIndices.clear();
    if (!isTrail(e)) {
        const uint32_t n = e.highWater < e.capacity ? e.highWater : e.capacity;
        for (uint32_t i = 0; i < n; ++i)
            if (e.particles[i].Alive()) e.drawIndices.push_back(static_cast<uint16_t>(i));
    } else {
        for (uint32_t k = 0; k < e.capacity; ++k) {
            // ringIndex is the slot Emit fills next, hence the oldest: with capacity 4 and
            // ringIndex 2 the order is 2, 3, 0, 1.
            const uint32_t slot = (e.ringIndex + k) % e.capacity;
            if (e.particles[slot].Alive()) e.drawIndices.push_back(static_cast<uint16_t>(slot));
        }
    }
    return !e.drawIndices.empty();
}

void particleGeometrySize(const CParticleEmitter& e, uint32_t& vertexCount, uint32_t& indexCount) {
    uint32_t quads = pointCount(e);
    // The test keeps an empty trail from wrapping 0 - 1 round to a huge unsigned count. Five
    // points give 4 segments, so 16 vertices and 24 indices.
    if (isTrail(e)) quads = quads >= 2 ? quads - 1 : 0;
    vertexCount = quads * 4;
    indexCount  = quads * 6;
}

void buildParticleGeometry(const CParticleEmitter& e, CUiVertex* vertices, uint16_t* indices) {
    if (isTrail(e))
        buildTrail(e, vertices, indices);
    else
        buildQuads(e, vertices, indices);
}

bool drawParticleEmitter(CParticleEmitter& e) {
    if (e.drawIndices.empty()) return false;
    uint32_t vertexCount = 0, indexCount = 0;
    particleGeometrySize(e, vertexCount, indexCount);
    // A trail with a single live point gets this far with a non-empty list but no segment to
    // build.
    if (vertexCount == 0) return true;
    renderer::TransientVertexBuffer tvb;
    renderer::TransientIndexBuffer  tib;
    if (!allocTransientBuffers(getUiVertexLayout(), vertexCount, indexCount, &tvb, &tib)) return true;
    buildParticleGeometry(e, reinterpret_cast<CUiVertex*>(tvb.data), reinterpret_cast<uint16_t*>(tib.data));
    if (e.material != nullptr) e.material->Bind();
    renderer::setIndexBuffer(&tib);
    renderer::setVertexBuffer(&tvb);
    renderer::setTransform(&e.drawTransform);
    renderer::submit(kParticleDrawView);
    return true;
}
