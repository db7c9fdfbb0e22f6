#pragma once
// Decoding S3TC (DXT1, DXT3, DXT5) surfaces to RGBA8, for an OpenGL context
// that cannot sample them itself. Blocks of 4 x 4 pixels, left to right
// and top to bottom as stored; DXT1 blocks whose first colour is not above
// the second hold three colours and transparent black. Pixels of a partial
// block outside width x height are dropped.
//
// The caller passes exactly textureLevelSize(format, width, height) bytes
// (the layer has checked them). Any thread.

#include <cstdint>
#include <vector>

#include "TavoEngine/platform/tavoRenderer.h"

namespace renderer {

// out: width x height x 4 bytes, rows top-down.
void decodeDxtSurface(TextureFormat format, const uint8_t* blocks, uint32_t width, uint32_t height,
                      std::vector<uint8_t>& out);

}  // namespace renderer
