/*
 * Turns mesh data into 16-bit buffer handles. Both create calls first refuse empty input, then add
 * to one shared log, and only then ask whether the render layer runs: without it a local counter
 * supplies the handle, with it the data goes through the layer's copy into a new static buffer.
 * Because counting comes first, the log also includes data that the layer checks turn down.
 */
#include "TavoEngine/gfx/tavoMeshBuffers.h"

#include "TavoEngine/platform/tavoRenderer.h"

namespace {

CMeshBufferLog g_log;
uint16_t       g_next = 1;

// 0xFFFE is the last number before the counter returns to 1, so neither 0 nor kBufferNone (0xFFFF)
// is handed out. After a wrap, numbers repeat.
uint16_t nextHandle() {
    const uint16_t handle = g_next;
    g_next = g_next >= 0xFFFE ? 1 : static_cast<uint16_t>(g_next + 1);
    return handle;
}

// The attribute flags in the order their data is interleaved.
struct FlagAttribute {
    uint32_t             flag;
    renderer::Attrib     attrib;
    uint8_t              num;
    renderer::AttribType type;
};
// The table order is the interleaving order, not the order of the flag values: 0x800 sits between
// 0x4 and 0x8. Flags 0x80B give position, normal, indices and texCoord0, 12 + 12 + 4 + 8 = 36
// bytes per vertex.
constexpr FlagAttribute kFlagAttributes[] = {
    {0x1, renderer::Attrib::position, 3, renderer::AttribType::float32},
    {0x2, renderer::Attrib::normal, 3, renderer::AttribType::float32},
    {0x4, renderer::Attrib::color0, 4, renderer::AttribType::uint8},
    {0x800, renderer::Attrib::indices, 4, renderer::AttribType::uint8},
    {0x8, renderer::Attrib::texCoord0, 2, renderer::AttribType::float32},
    {0x10, renderer::Attrib::texCoord1, 3, renderer::AttribType::float32},
    {0x20, renderer::Attrib::texCoord2, 3, renderer::AttribType::float32},
    {0x40, renderer::Attrib::texCoord3, 3, renderer::AttribType::float32},
    {0x80, renderer::Attrib::texCoord4, 4, renderer::AttribType::float32},
    {0x100, renderer::Attrib::texCoord5, 4, renderer::AttribType::float32},
    {0x200, renderer::Attrib::texCoord6, 3, renderer::AttribType::float32},
    {0x400, renderer::Attrib::texCoord7, 3, renderer::AttribType::float32},
};

}  // namespace

bool meshVertexLayout(uint32_t attributeFlags, renderer::CVertexLayout& layout) {
    layout.Begin();
    for (const FlagAttribute& a : kFlagAttributes)
        if ((attributeFlags & a.flag) != 0) layout.Add(a.attrib, a.num, a.type);
    layout.End();
    return layout.Valid();
}

uint16_t createStaticVertexBuffer(const uint8_t* data, uint32_t vertexCount, uint32_t attributeFlags,
                                  uint32_t stride) {
    if (data == nullptr || vertexCount == 0 || stride == 0) return kBufferNone;
    // Widened before multiplying, so a product above 32 bits is caught by the UINT32_MAX test
    // below instead of wrapping to a small size.
    const uint64_t bytes = static_cast<uint64_t>(vertexCount) * stride;
    ++g_log.vertexBuffers;
    g_log.vertexBytes += static_cast<size_t>(bytes);
    if (!renderer::isInitialized()) return nextHandle();
    renderer::CVertexLayout layout;
    // The caller's stride must equal the one computed from the flags; otherwise each vertex after
    // the first would be read at a wrong offset.
    if (!meshVertexLayout(attributeFlags, layout) || layout.Stride() != stride || bytes > UINT32_MAX)
        return kBufferNone;
    const renderer::Memory* mem = renderer::copy(data, static_cast<uint32_t>(bytes));
    if (mem == nullptr) return kBufferNone;
    return renderer::createVertexBuffer(mem, layout).idx;
}

uint16_t createStaticIndexBuffer(const uint16_t* indices, uint32_t count) {
    if (indices == nullptr || count == 0) return kBufferNone;
    ++g_log.indexBuffers;
    g_log.indices += count;
    if (!renderer::isInitialized()) return nextHandle();
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(uint16_t);
    if (bytes > UINT32_MAX) return kBufferNone;
    const renderer::Memory* mem = renderer::copy(indices, static_cast<uint32_t>(bytes));
    if (mem == nullptr) return kBufferNone;
    return renderer::createIndexBuffer(mem).idx;
}

const CMeshBufferLog& meshBufferLog() {
    return g_log;
}

void meshBuffersResetForTest() {
    g_log  = CMeshBufferLog();
    g_next = 1;
}
