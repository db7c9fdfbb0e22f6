#pragma once
// Static vertex and index buffers of model meshes.
//
// The model reader hands every mesh's vertex data (with the attribute flags
// of its layout) and every face group's indices to these two calls once at
// load and keeps the 16-bit handles they answer. This is the one place where
// mesh data meets the render layer; until the render layer's submission
// calls exist the stand-in only hands out handles (1, 2, ... ; 0xFFFF when
// given nothing) and counts what it was given, so tests can see the data
// arrive. Buffers live until exit, like the models.
//
// Main thread only.

#include <cstddef>
#include <cstdint>

constexpr uint16_t kBufferNone = 0xFFFF;

uint16_t createStaticVertexBuffer(const uint8_t* data, uint32_t vertexCount, uint32_t attributeFlags,
                                  uint32_t stride);
uint16_t createStaticIndexBuffer(const uint16_t* indices, uint32_t count);

struct CMeshBufferLog {
    int    vertexBuffers = 0;
    int    indexBuffers  = 0;
    size_t vertexBytes   = 0;
    size_t indices       = 0;
};
const CMeshBufferLog& meshBufferLog();
void   meshBuffersResetForTest();
