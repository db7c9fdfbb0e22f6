#include "TavoEngine/gfx/tavoMeshBuffers.h"

namespace {

CMeshBufferLog g_log;
uint16_t       g_next = 1;

uint16_t nextHandle() {
    const uint16_t handle = g_next;
    g_next = g_next >= 0xFFFE ? 1 : static_cast<uint16_t>(g_next + 1);
    return handle;
}

}  // namespace

uint16_t createStaticVertexBuffer(const uint8_t* data, uint32_t vertexCount, uint32_t /*attributeFlags*/,
                                  uint32_t stride) {
    if (data == nullptr || vertexCount == 0 || stride == 0) return kBufferNone;
    ++g_log.vertexBuffers;
    g_log.vertexBytes += static_cast<size_t>(vertexCount) * stride;
    return nextHandle();
}

uint16_t createStaticIndexBuffer(const uint16_t* indices, uint32_t count) {
    if (indices == nullptr || count == 0) return kBufferNone;
    ++g_log.indexBuffers;
    g_log.indices += count;
    return nextHandle();
}

const CMeshBufferLog& meshBufferLog() {
    return g_log;
}

void meshBuffersResetForTest() {
    g_log  = CMeshBufferLog();
    g_next = 1;
}
