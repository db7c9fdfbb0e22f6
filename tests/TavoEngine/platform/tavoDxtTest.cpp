// S3TC blocks decoded on the CPU, for contexts without S3TC.

#include "TavoEngine/platform/tavoDxt.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using renderer::TextureFormat;
using Pixel = std::array<int, 4>;

Pixel at(const std::vector<uint8_t>& out, uint32_t width, uint32_t x, uint32_t y) {
    const uint8_t* p = &out[(y * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Colour indices of pixels 0..3 (first row) = 0, 1, 2, 3; the rest 0.
constexpr uint8_t kRow0 = 0 | (1 << 2) | (2 << 4) | (3 << 6);

TEST(Dxt, BlocksDecodeToTheirPalettes) {
    struct Case {
        const char*          name;
        TextureFormat        format;
        std::vector<uint8_t> block;
        Pixel                pixels[4];   // the first row
    } cases[] = {
        {"DXT1 four colours (red above blue)", TextureFormat::dxt1,
         {0x00, 0xF8, 0x1F, 0x00, kRow0, 0, 0, 0},
         {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
        {"DXT1 three colours and transparent black (blue not above red)", TextureFormat::dxt1,
         {0x1F, 0x00, 0x00, 0xF8, kRow0, 0, 0, 0},
         {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
        {"DXT3 explicit alpha, low nibble first", TextureFormat::dxt3,
         {0x8F, 0x30, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0},
         {{0, 255, 0, 255}, {0, 255, 0, 136}, {0, 255, 0, 0}, {0, 255, 0, 51}}},
        {"DXT5 eight alphas (first above second)", TextureFormat::dxt5,
         // alpha indices 0, 1, 2, 7 in the first 12 bits: 0 | 1<<3 | 2<<6 | 7<<9
         {255, 0, 0x88, 0x0E, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         {{255, 255, 255, 255}, {255, 255, 255, 0}, {255, 255, 255, 218}, {255, 255, 255, 36}}},
        {"DXT5 six alphas with 0 and 255 (first not above second)", TextureFormat::dxt5,
         // alpha indices 6, 7, 2, 5: 6 | 7<<3 | 2<<6 | 5<<9
         {0, 255, 0xBE, 0x0A, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         {{255, 255, 255, 0}, {255, 255, 255, 255}, {255, 255, 255, 51}, {255, 255, 255, 204}}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        renderer::decodeDxtSurface(c.format, c.block.data(), 4, 4, out);
        ASSERT_EQ(out.size(), 64u) << c.name;
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(at(out, 4, x, 0), c.pixels[x]) << c.name << ", pixel " << x;
        // Elsewhere colour index 0 (alphas differ per pixel in DXT3/5).
        const Pixel rest = at(out, 4, 0, 3);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(rest[k], c.pixels[0][k]) << c.name << ": index 0 elsewhere";
    }
}

// A 6 x 2 surface: two blocks side by side, each cut to its first two rows
// and the second to its first two columns.
TEST(Dxt, PartialBlocksAreCutToTheSurface) {
    const uint8_t blocks[16] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0,     // red
                                0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};    // blue
    std::vector<uint8_t> out;
    renderer::decodeDxtSurface(TextureFormat::dxt1, blocks, 6, 2, out);
    ASSERT_EQ(out.size(), 6u * 2 * 4);
    EXPECT_EQ(at(out, 6, 3, 1), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(out, 6, 4, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(at(out, 6, 5, 1), (Pixel{0, 0, 255, 255}));
}

}  // namespace
