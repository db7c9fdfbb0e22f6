#pragma once
// Static vertex and index buffers of model meshes.
//
// The model reader hands every mesh's vertex data (with the attribute flags
// of its layout) and every face group's indices to these two calls once at
// load and keeps the 16-bit handles they answer. This is the one place where
// mesh data meets the render layer: while the render-submission layer runs
// (TavoEngine/platform/tavoRenderer.h, started with the renderer) the data
// becomes the layer's static buffers, the vertices with the layout their
// attribute flags name, and the handles are the layer's; a mesh the layer
// refuses gets 0xFFFF and draws nothing. Before the layer runs (tools,
// tests of the readers alone) the calls only hand out handles (1, 2, ...).
// Either way they count what they were given, so tests can see the data
// arrive, and 0xFFFF answers empty data. Buffers live until exit, like the
// models.
//
// Main thread only.

#include <cstddef>
#include <cstdint>

constexpr uint16_t kBufferNone = 0xFFFF;

uint16_t createStaticVertexBuffer(const uint8_t* data, uint32_t vertexCount, uint32_t attributeFlags,
                                  uint32_t stride);
uint16_t createStaticIndexBuffer(const uint16_t* indices, uint32_t count);

namespace renderer { class CVertexLayout; }
// The layer's vertex layout of a model file's attribute flags (attributes
// interleaved in the file's order, none normalised); false for no attribute.
bool     meshVertexLayout(uint32_t attributeFlags, renderer::CVertexLayout& layout);

struct CMeshBufferLog {
    int    vertexBuffers = 0;
    int    indexBuffers  = 0;
    size_t vertexBytes   = 0;
    size_t indices       = 0;
};
const CMeshBufferLog& meshBufferLog();
void   meshBuffersResetForTest();
