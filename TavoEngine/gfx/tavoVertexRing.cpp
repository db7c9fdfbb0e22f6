/*
 * Hands out vertex memory from one large ring and submits the filled batches to the renderer. A
 * batch takes its chunk when constructed, the caller writes vertices and the count, and a submit
 * copies them into transient buffers with 16-bit indices. Chunks are never given back: the cursor
 * returns to the start when the rest is too small, so a batch has to be submitted before later
 * ones reach its memory again.
 */
#include "TavoEngine/gfx/tavoVertexRing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/platform/tavoRenderer.h"

namespace {

// Each chunk carries room to round its start up to the alignment.
constexpr uint64_t kChunkSlack = kFrameVertexRingAlign;

// 16-bit indices reach this many vertices of one draw.
constexpr uint32_t kMaxDrawVertices = 65536;

std::unique_ptr<CFrameVertexRing> g_ring;

// The mask works for a power-of-two alignment; with 16, address 0x1003 becomes 0x1010 and 0x1010
// stays.
uint8_t* alignUp(uint8_t* p) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (a + (kFrameVertexRingAlign - 1)) & ~uintptr_t(kFrameVertexRingAlign - 1);
    return reinterpret_cast<uint8_t*>(aligned);
}

// The vertices a submit may use: the count within the chunk and the reach
// of 16-bit indices; 0 when there is nothing to draw.
uint32_t drawableCount(const CVertexBatch& batch) {
    if (batch.data == nullptr || batch.count <= 0) return 0;
    // A count past the chunk is cut to its capacity, so a submit reads no further than what was
    // taken.
    const int n = std::min(batch.count, batch.capacity);
    return std::min(static_cast<uint32_t>(std::max(n, 0)), kMaxDrawVertices);
}

}  // namespace

CFrameVertexRing::CFrameVertexRing() {
    m_base   = static_cast<uint8_t*>(std::aligned_alloc(kFrameVertexRingAlign, kFrameVertexRingSize));
    m_cursor = m_base;
    m_end    = m_base != nullptr ? m_base + kFrameVertexRingSize : nullptr;
}

CFrameVertexRing::~CFrameVertexRing() {
    std::free(m_base);
}

uint8_t* CFrameVertexRing::Take(uint32_t vertices, uint32_t& capacity) {
    capacity = 0;
    // After a failed allocation a request gets null and capacity 0, which the submits treat as
    // nothing to draw.
    if (m_base == nullptr) return nullptr;
    // Widened to 64 bits first, so a huge vertex count cannot wrap to a small size.
    uint64_t need = uint64_t(vertices) * kUiVertexBytes + kChunkSlack;
    if (need > kFrameVertexRingSize) {
        // More than the ring holds: the whole ring, cut to what fits.
        vertices = static_cast<uint32_t>((kFrameVertexRingSize - kChunkSlack) / kUiVertexBytes);
        need = uint64_t(vertices) * kUiVertexBytes + kChunkSlack;
    }
    if (need > static_cast<uint64_t>(m_end - m_cursor))
        m_cursor = m_base;
    uint8_t* chunk = m_cursor;
    // Rounding up moves the start by less than the slack, so the vertices still end inside this
    // span.
    m_cursor += need;
    capacity = vertices;
    return alignUp(chunk);
}

void createFrameVertexRing() {
    if (!g_ring) g_ring = std::make_unique<CFrameVertexRing>();
}

CFrameVertexRing* getFrameVertexRing() {
    return g_ring.get();
}

CVertexBatch::CVertexBatch(int capacityWanted) {
    createFrameVertexRing();
    uint32_t got = 0;
    data = g_ring->Take(static_cast<uint32_t>(std::max(capacityWanted, 0)), got);
    capacity = static_cast<int>(got);
}

CVertexBatch::~CVertexBatch() = default;

void writeQuadIndices(uint16_t* index, uint32_t quads) {
    for (uint32_t q = 0; q < quads; ++q) {
        // Quad 1 gets 4, 5, 6, 4, 6, 7. Up to 16384 quads fit, the last ending at index 65535.
        const uint16_t first = static_cast<uint16_t>(4 * q);
        index[0] = first;
        index[1] = static_cast<uint16_t>(first + 1);
        index[2] = static_cast<uint16_t>(first + 2);
        index[3] = first;
        index[4] = static_cast<uint16_t>(first + 2);
        index[5] = static_cast<uint16_t>(first + 3);
        index += 6;
    }
}

void CVertexBatch::SubmitQuads(bool overlay) {
    const uint32_t n = drawableCount(*this);
    if (n == 0) return;
    renderer::TransientVertexBuffer tvb;
    renderer::TransientIndexBuffer  tib;
    // Ten vertices make 10 / 4 * 6 = 12 indices: two whole quads, with the last two vertices left
    // undrawn.
    if (!allocTransientBuffers(getUiVertexLayout(), n, n / 4 * 6, &tvb, &tib)) return;
    const uint32_t bytes = std::min(tvb.size, n * kUiVertexBytes);
    std::memcpy(tvb.data, data, bytes);
    uint16_t* index = reinterpret_cast<uint16_t*>(tib.data);
    const uint32_t quads = bytes / (4 * kUiVertexBytes);
    writeQuadIndices(index, quads);
    renderer::setIndexBuffer(&tib);
    renderer::setVertexBuffer(&tvb);
    renderer::submit(overlay ? kViewOverlay3D : kView2D);
}

void CVertexBatch::SubmitList(const Matrix4* matrix) {
    const uint32_t n = drawableCount(*this);
    if (n == 0) return;
    renderer::TransientVertexBuffer tvb;
    renderer::TransientIndexBuffer  tib;
    if (!allocTransientBuffers(getUiVertexLayout(), n, n, &tvb, &tib)) return;
    std::memcpy(tvb.data, data, std::min(tvb.size, n * kUiVertexBytes));
    uint16_t* index = reinterpret_cast<uint16_t*>(tib.data);
    for (uint32_t i = 0; i < n; ++i)
        index[i] = static_cast<uint16_t>(i);
    renderer::setIndexBuffer(&tib);
    renderer::setVertexBuffer(&tvb);
    // A matrix also selects the overlay view; without one the identity is set for the 2-D view.
    const Matrix4 model = matrix != nullptr ? *matrix : matIdentity();
    renderer::setTransform(&model, 1);
    renderer::submit(matrix != nullptr ? kViewOverlay3D : kView2D);
}

CIndexList::~CIndexList() {
    delete[] indices;
}

void CIndexList::Reserve(int wanted) {
    // The first reservation stands: a later call changes nothing, even for a larger size. New
    // indices start at 0.
    if (indices != nullptr || wanted <= 0) return;
    indices = new uint16_t[static_cast<size_t>(wanted)]();
    count = wanted;
}
