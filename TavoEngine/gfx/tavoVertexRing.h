#pragma once
// The frame vertex ring and the vertex batches that draw from it.
//
// Text and debug drawing build their vertices on the CPU every frame. They
// do not allocate: each batch takes a chunk of one ring of 1,966,080 bytes
// (128-byte aligned), fills it with UI vertices (24 bytes, tavoGraphics.h
// `getUiVertexLayout`) and submits them through the renderer's transient
// buffers, as quads or as a plain list.
//
// Taking a chunk of n vertices needs n x 24 + 128 bytes; when that does not
// fit between the cursor and the end, the cursor goes back to the base.
// The chunk starts at the cursor, the cursor moves on by the need, and the
// batch's data is the chunk start rounded up to a multiple of 128. A
// request larger than the whole ring gets the whole ring (from the base)
// and its capacity is cut to what fits in it. Chunks are never given back:
// a chunk is valid until the ring comes round to it again, so one frame's
// batches must stay below the ring's size in total.
//
//   CVertexBatch(capacity)   a chunk for up to capacity vertices, count 0
//   SubmitQuads(overlay)     count vertices as quads (4 each, indices
//                            4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3) to view 8
//                            when overlay, else view 20
//   SubmitList(matrix)       count vertices as a list (indices 0..count-1)
//                            with the matrix as model transform (none: the
//                            identity), to view 8 with a matrix, else 20
//
// Nothing is submitted when count is 0 or the renderer's transient buffers
// are full this frame. A count above the capacity is read as the capacity
// (the chunk holds no more). The caller binds the material first; a submit
// sets only the buffers, the transform and the view.
//
// `createFrameVertexRing` makes the ring at start-up (once; later calls do
// nothing); a batch made before it creates it. The ring lives for the
// process.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

// One UI vertex as the UI layout reads it.
struct CUiVertex {
    float    x, y, z;
    uint32_t rgba;        // red in the low byte, alpha in the high byte
    float    u, v;
};
static_assert(sizeof(CUiVertex) == 24, "UI vertices are 24 bytes");

constexpr uint32_t kFrameVertexRingSize  = 1966080;
constexpr uint32_t kFrameVertexRingAlign = 128;
constexpr uint32_t kUiVertexBytes        = sizeof(CUiVertex);

class CFrameVertexRing {
public:
    CFrameVertexRing();
    ~CFrameVertexRing();
    CFrameVertexRing(const CFrameVertexRing&) = delete;
    CFrameVertexRing& operator=(const CFrameVertexRing&) = delete;

    // A chunk for up to `vertices` vertices (aligned); `capacity` gets the
    // vertices it holds: the request, or less when the ring is smaller.
    uint8_t*       Take(uint32_t vertices, uint32_t& capacity);

    const uint8_t* Base() const   { return m_base; }
    const uint8_t* Cursor() const { return m_cursor; }
    const uint8_t* End() const    { return m_end; }
    uint32_t       Size() const   { return kFrameVertexRingSize; }

private:
    uint8_t* m_base   = nullptr;
    uint8_t* m_cursor = nullptr;
    uint8_t* m_end    = nullptr;
};

void              createFrameVertexRing();
CFrameVertexRing* getFrameVertexRing();              // none before createFrameVertexRing

// Six indices per quad of four vertices: 4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3.
void              writeQuadIndices(uint16_t* index, uint32_t quads);

class CVertexBatch {
public:
    explicit CVertexBatch(int capacity);
    virtual ~CVertexBatch();                         // the chunk stays in the ring

    CUiVertex* Vertices() { return reinterpret_cast<CUiVertex*>(data); }
    void       SubmitQuads(bool overlay);
    void       SubmitList(const Matrix4* matrix);

    uint8_t* data     = nullptr;   // 128-byte aligned
    int      capacity = 0;         // vertices
    int      count    = 0;         // vertices written by the owner
};

// A 16-bit index array allocated once.
class CIndexList {
public:
    CIndexList() = default;
    ~CIndexList();
    CIndexList(const CIndexList&) = delete;
    CIndexList& operator=(const CIndexList&) = delete;

    void Reserve(int count);                         // the first call only; later calls keep the array

    int       count   = 0;
    uint16_t* indices = nullptr;
};
