#pragma once
// DDS files: the reader that turns one into the render layer's texture
// description, and the writer that makes them, side by side.
//
// A file is the four bytes "DDS ", a 124-byte header (with a 32-byte pixel
// format inside it), then the surfaces face-major exactly as the layer
// wants them (tavoRenderer.h): for each face, its levels from the largest
// down, rows top-down, little-endian throughout. Understood:
//   - 2-D textures and cube maps holding all six faces (+X, -X, +Y, -Y,
//     +Z, -Z), with or without a mip chain;
//   - uncompressed 32-bit pixels whose channel masks are R, G, B, A in byte
//     order (RGBA8) or B, G, R, A (BGRA8);
//   - the block formats "DXT1", "DXT3" and "DXT5".
// Anything else (volume textures, partial cube maps, the extended "DX10"
// header, other pixel layouts) is refused with a message naming it.
//
// The reader trusts nothing: the header and pixel-format sizes, the
// dimensions (1..16384), the level count, the pitch or linear size when the
// header claims one, and the bytes every face and level take must agree
// with the bytes given, to the last byte; the first disagreement refuses
// the whole file. A description it gives always passes
// `renderer::validateTextureDesc`.
//
// The writer makes files from RGBA8 pixels: RGBA8 as they are, or DXT1 and
// DXT5 compressed with stb_dxt; each lower level is the 2 x 2 box average
// of the one above. `encodeDds` writes any description as it is.
//
// Free functions on caller memory; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoRenderer.h"

constexpr uint32_t kDdsMagic      = 0x20534444;   // "DDS "
constexpr uint32_t kDdsHeaderSize = 124;          // the header after the magic
constexpr uint32_t kDdsFileHeader = 4 + kDdsHeaderSize;
constexpr uint32_t kDdsPixelFormatSize = 32;

// The header's field offsets (from the start of the file) and flags.
constexpr uint32_t kDdsOffSize        = 4;
constexpr uint32_t kDdsOffFlags       = 8;
constexpr uint32_t kDdsOffHeight      = 12;
constexpr uint32_t kDdsOffWidth       = 16;
constexpr uint32_t kDdsOffPitch       = 20;
constexpr uint32_t kDdsOffDepth       = 24;
constexpr uint32_t kDdsOffMipCount    = 28;
constexpr uint32_t kDdsOffPfSize      = 76;
constexpr uint32_t kDdsOffPfFlags     = 80;
constexpr uint32_t kDdsOffPfFourCc    = 84;
constexpr uint32_t kDdsOffPfBits      = 88;
constexpr uint32_t kDdsOffPfMasks     = 92;   // R, G, B, A: four u32
constexpr uint32_t kDdsOffCaps        = 108;
constexpr uint32_t kDdsOffCaps2       = 112;

constexpr uint32_t kDdsdCaps        = 0x1;
constexpr uint32_t kDdsdHeight      = 0x2;
constexpr uint32_t kDdsdWidth       = 0x4;
constexpr uint32_t kDdsdPitch       = 0x8;
constexpr uint32_t kDdsdPixelFormat = 0x1000;
constexpr uint32_t kDdsdMipMapCount = 0x20000;
constexpr uint32_t kDdsdLinearSize  = 0x80000;
constexpr uint32_t kDdsdDepth       = 0x800000;

constexpr uint32_t kDdpfAlphaPixels = 0x1;
constexpr uint32_t kDdpfFourCc      = 0x4;
constexpr uint32_t kDdpfRgb         = 0x40;

constexpr uint32_t kDdsCapsComplex  = 0x8;
constexpr uint32_t kDdsCapsTexture  = 0x1000;
constexpr uint32_t kDdsCapsMipMap   = 0x400000;
constexpr uint32_t kDdsCaps2Cube    = 0x200;
constexpr uint32_t kDdsCaps2AllFaces = 0xFC00;   // +X -X +Y -Y +Z -Z
constexpr uint32_t kDdsCaps2Volume  = 0x200000;

// false (error says why, desc is left empty) when the bytes are not a DDS
// file this reader takes. The surfaces point into data, which must outlive
// the description.
bool readDds(const uint8_t* data, size_t size, renderer::CTextureDesc& desc, std::string& error);

// The file for a description that passes validateTextureDesc, in its own
// format; false (error says why) otherwise.
bool encodeDds(const renderer::CTextureDesc& desc, std::vector<uint8_t>& out, std::string& error);

// Pixels to write: RGBA8, rows top-down, width x height x 4 bytes per face
// (one face, or six for a cube map in the order above).
struct CDdsSource {
    uint32_t                          width  = 0;
    uint32_t                          height = 0;
    bool                              cube   = false;
    std::vector<std::vector<uint8_t>> faces;
};

// format: rgba8, dxt1 or dxt5. mips: the full chain down to 1 x 1, else the
// top level only. false (error says why) for a source or format it cannot
// write.
bool writeDds(const CDdsSource& source, renderer::TextureFormat format, bool mips, std::vector<uint8_t>& out,
              std::string& error);

// The next level of an RGBA8 surface: max(1, width / 2) x max(1, height / 2),
// each pixel the rounded average of the 2 x 2 pixels above it (a side of
// one pixel pairs that pixel with itself).
std::vector<uint8_t> ddsHalveRgba8(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height);
