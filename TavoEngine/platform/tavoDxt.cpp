// DXT1/3/5 blocks to RGBA8 pixels (see tavoDxt.h).

#include "TavoEngine/platform/tavoDxt.h"

#include <cstring>

namespace renderer {
namespace {

// Scales each channel to 0..255, rounding down: a five-bit 16 becomes 16 * 255 / 31 = 131.
void rgb565(uint16_t c, uint8_t out[4]) {
    out[0] = static_cast<uint8_t>(((c >> 11) & 31) * 255 / 31);
    out[1] = static_cast<uint8_t>(((c >> 5) & 63) * 255 / 63);
    out[2] = static_cast<uint8_t>((c & 31) * 255 / 31);
    out[3] = 255;
}

// The four colours of a colour block; DXT1 blocks with c0 <= c1 have three
// and transparent black.
void colourBlock(const uint8_t* b, bool dxt1, uint8_t out[16][4]) {
    // Both colours are stored low byte first. They are compared as raw 16-bit values, so their
    // order in the block selects the palette mode.
    const uint16_t c0 = static_cast<uint16_t>(b[0] | (b[1] << 8));
    const uint16_t c1 = static_cast<uint16_t>(b[2] | (b[3] << 8));
    uint8_t pal[4][4];
    rgb565(c0, pal[0]);
    rgb565(c1, pal[1]);
    for (int k = 0; k < 3; ++k) {
        if (!dxt1 || c0 > c1) {
            pal[2][k] = static_cast<uint8_t>((2 * pal[0][k] + pal[1][k]) / 3);
            pal[3][k] = static_cast<uint8_t>((pal[0][k] + 2 * pal[1][k]) / 3);
        } else {
            pal[2][k] = static_cast<uint8_t>((pal[0][k] + pal[1][k]) / 2);
            pal[3][k] = 0;
        }
    }
    pal[2][3] = 255;
    pal[3][3] = (!dxt1 || c0 > c1) ? 255 : 0;
    const uint32_t bits = static_cast<uint32_t>(b[4]) | (static_cast<uint32_t>(b[5]) << 8) |
                          (static_cast<uint32_t>(b[6]) << 16) | (static_cast<uint32_t>(b[7]) << 24);
    // Two bits per pixel, lowest first: a first index byte of 0xE4 gives pixels 0 to 3 the palette
    // entries 0, 1, 2 and 3.
    for (int i = 0; i < 16; ++i) std::memcpy(out[i], pal[(bits >> (2 * i)) & 3], 4);
}

}  // namespace

// A format other than dxt1 and dxt3 is decoded as DXT5. A zero width or height gives an empty
// result.
void decodeDxtSurface(TextureFormat format, const uint8_t* src, uint32_t width, uint32_t height, std::vector<uint8_t>& out) {
    out.assign(static_cast<size_t>(width) * height * 4, 0);
    // Rounds up so that a partial block counts: a width of 5 needs 2 blocks.
    const uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    const size_t blockSize = format == TextureFormat::dxt1 ? 8 : 16;
    for (uint32_t by = 0; by < bh; ++by) {
        for (uint32_t bx = 0; bx < bw; ++bx) {
            const uint8_t* b = src + (static_cast<size_t>(by) * bw + bx) * blockSize;
            uint8_t px[16][4];
            if (format == TextureFormat::dxt1) {
                colourBlock(b, true, px);
            } else {
                // The first 8 bytes hold alpha and the colours follow. The alpha of 255 set by
                // colourBlock is replaced below.
                colourBlock(b + 8, false, px);
                if (format == TextureFormat::dxt3) {
                    // Four bits per pixel, low half of each byte first; times 17 maps 0..15 onto
                    // 0..255 exactly.
                    for (int i = 0; i < 16; ++i) px[i][3] = static_cast<uint8_t>(((b[i / 2] >> (4 * (i & 1))) & 15) * 17);
                } else {
                    uint8_t a[8];
                    a[0] = b[0];
                    a[1] = b[1];
                    // The order of the endpoints selects six blended values, or four plus fixed 0
                    // and 255. With 70 and 0, a[2] is 6 * 70 / 7 = 60.
                    if (a[0] > a[1]) {
                        for (int k = 1; k < 7; ++k) a[k + 1] = static_cast<uint8_t>(((7 - k) * a[0] + k * a[1]) / 7);
                    } else {
                        for (int k = 1; k < 5; ++k) a[k + 1] = static_cast<uint8_t>(((5 - k) * a[0] + k * a[1]) / 5);
                        a[6] = 0;
                        a[7] = 255;
                    }
                    uint64_t bits = 0;
                    // Gathers 48 bits, because three-bit indices cross byte borders.
                    for (int k = 0; k < 6; ++k) bits |= static_cast<uint64_t>(b[2 + k]) << (8 * k);
                    for (int i = 0; i < 16; ++i) px[i][3] = a[(bits >> (3 * i)) & 7];
                }
            }
            for (int i = 0; i < 16; ++i) {
                const uint32_t x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
                // Edge blocks reach past the surface; without this check their pixels would land
                // in the next row or beyond the buffer.
                if (x < width && y < height) std::memcpy(&out[(static_cast<size_t>(y) * width + x) * 4], px[i], 4);
            }
        }
    }
}

}  // namespace renderer
