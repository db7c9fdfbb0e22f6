// DDS files: written, read back and compared; damaged files refused whole.

#include "TavoEngine/gfx/tavoDds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoDxt.h"

namespace {

using renderer::CTextureDesc;
using renderer::TextureFormat;

// Writes v into the four bytes from offset, lowest byte first whatever the machine's own order, so
// 0x32495441 lands as the bytes 'A', 'T', 'I', '2'. The vector must already reach offset + 4: the
// call overwrites and never grows it.
void put32(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// width x height RGBA8 in quadrants: red top-left and bottom-right,
// translucent blue in the others, so a flipped or shifted read shows; face
// f mixes 40 x f into the other of red and blue, so faces differ. Two
// colours and their averages lie on one line, which the block formats keep
// close at every level.
std::vector<uint8_t> pattern(uint32_t width, uint32_t height, uint32_t face = 0) {
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * 4);
    // Face 5, the last of a cube, gives 200. An index above 6 would no longer fit the byte.
    const uint8_t mix = static_cast<uint8_t>(40 * face);
    // Held to at least 1 because both are divisors below, and half of a side of 1 is 0.
    const uint32_t cw = std::max(1u, width / 2), ch = std::max(1u, height / 2);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* px = &p[(static_cast<size_t>(y) * width + x) * 4];
            // The parity of the quadrant's column plus its row. In an 8 x 8 image, pixel (5, 2)
            // gives 1 + 0, blue, and (5, 6) gives 1 + 1, red.
            const bool red = ((x / cw) + (y / ch)) % 2 == 0;
            px[0] = red ? 255 : mix;
            px[1] = 60;
            px[2] = red ? mix : 255;
            px[3] = red ? 255 : 128;
        }
    return p;
}

// Copies a surface's size bytes into a vector, so that == compares contents and length together.
std::vector<uint8_t> surfaceBytes(const renderer::CTextureSurface& s) {
    return std::vector<uint8_t>(s.data, s.data + s.size);
}

// Largest per-channel difference between two RGBA8 images.
int maxDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // One more than two bytes can ever differ by, so images of unequal size fail whatever
    // tolerance the caller allows.
    if (a.size() != b.size()) return 256;
    int worst = 0;
    // Both bytes are promoted to int before the subtraction, so 10 - 250 is -240 and counts as 240
    // instead of wrapping.
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

// Each case passes through writeDds, readDds and encodeDds, and then every surface is compared
// with an image computed here from the source. The expected mip levels come from ddsHalveRgba8,
// which has its own test with hand-worked numbers at the end of the file.
TEST(Dds, WrittenFilesReadBackAsWritten) {
    struct Case {
        const char*   name;
        TextureFormat format;
        uint32_t      width, height;
        bool          mips, cube;
        // A chain goes on until both sides are 1, the shorter one waiting at 1: 16 x 4, 8 x 2, 4 x
        // 1, 2 x 1, 1 x 1 makes 5.
        uint32_t      levels;
    } cases[] = {
        {"RGBA8 without mips", TextureFormat::rgba8, 8, 4, false, false, 1},
        {"RGBA8 with mips, not square", TextureFormat::rgba8, 16, 4, true, false, 5},
        {"DXT1 with mips", TextureFormat::dxt1, 16, 16, true, false, 5},
        {"DXT5 with mips", TextureFormat::dxt5, 8, 16, true, false, 5},
        {"DXT1 of partial blocks", TextureFormat::dxt1, 6, 10, false, false, 1},
        {"DXT5 cube map with mips", TextureFormat::dxt5, 8, 8, true, true, 4},
        {"RGBA8 cube map", TextureFormat::rgba8, 4, 4, false, true, 1},
    };
    // An ASSERT leaves the whole test, later cases included, so it guards results the following
    // lines depend on. An EXPECT lets the case run on and report more.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDdsSource source;
        source.width = c.width;
        source.height = c.height;
        source.cube = c.cube;
        // A cube takes six images, each with its own face number mixed in, so two faces swapped in
        // the file would not compare equal.
        for (int f = 0; f < (c.cube ? 6 : 1); ++f)
            source.faces.push_back(pattern(c.width, c.height, static_cast<uint32_t>(f)));
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(writeDds(source, c.format, c.mips, file, error)) << error;

        CTextureDesc desc;
        ASSERT_TRUE(readDds(file.data(), file.size(), desc, error)) << error;
        EXPECT_EQ(desc.format, c.format);
        EXPECT_EQ(desc.width, c.width);
        EXPECT_EQ(desc.height, c.height);
        EXPECT_EQ(desc.cube, c.cube);
        // Asserted together with the surface count, because the loops below index desc.surfaces by
        // c.levels and would otherwise run past its end.
        ASSERT_EQ(desc.mipCount, c.levels);
        ASSERT_EQ(desc.surfaces.size(), (c.cube ? 6u : 1u) * c.levels);
        EXPECT_TRUE(renderer::validateTextureDesc(desc, error)) << error;

        // Written again from the description, the file is the same bytes.
        std::vector<uint8_t> again;
        ASSERT_TRUE(encodeDds(desc, again, error)) << error;
        EXPECT_EQ(again, file);

        // Every face and level holds its own image, in order: level l of
        // face f is the source halved l times (the block formats within
        // their loss).
        for (uint32_t f = 0; f < (c.cube ? 6u : 1u); ++f) {
            // Carried from level to level: each pass halves the image the previous pass left, with
            // w and h as its size.
            std::vector<uint8_t> expect = source.faces[f];
            uint32_t w = c.width, h = c.height;
            for (uint32_t l = 0; l < c.levels; ++l) {
                if (l > 0) {
                    // Halving needs the size of the level above, so w and h shrink only after the
                    // call.
                    expect = ddsHalveRgba8(expect, w, h);
                    w = std::max(1u, w / 2);
                    h = std::max(1u, h / 2);
                }
                // Surfaces are ordered by face, with all levels of a face together. With 4 levels,
                // level 1 of face 2 is surface 2 x 4 + 1 = 9.
                const std::vector<uint8_t> got = surfaceBytes(desc.surfaces[f * c.levels + l]);
                // RGBA8 is stored without loss, so its bytes must be equal and no tolerance
                // applies.
                if (c.format == TextureFormat::rgba8) {
                    EXPECT_EQ(got, expect) << "face " << f << " level " << l;
                    continue;
                }
                std::vector<uint8_t> decoded;
                // w and h are the level's true size even where it is smaller than a 4 x 4 block.
                // The decoded image must have exactly as many bytes as expect, or maxDiff returns
                // 256.
                renderer::decodeDxtSurface(c.format, got.data(), w, h, decoded);
                // The pattern's alpha of 128 cannot be expected back here. The change stays in
                // expect for the next level, which does no harm: four values of 255 average to
                // 255.
                if (c.format == TextureFormat::dxt1)   // opaque: four colours, no transparency
                    for (size_t i = 3; i < expect.size(); i += 4) expect[i] = 255;
                EXPECT_LE(maxDiff(decoded, expect), 8) << "face " << f << " level " << l;
            }
        }
    }
}

// The masks decide only which format is reported. The pixel bytes must come back as 10, 20, 30, 40
// under both accepted layouts, so the reader may not reorder channels.
TEST(Dds, ChannelMasksChooseTheLayout) {
    // One RGBA8 pixel file, its masks rewritten.
    CDdsSource source{1, 1, false, {{10, 20, 30, 40}}};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(writeDds(source, TextureFormat::rgba8, false, file, error)) << error;
    struct Case {
        const char* name;
        uint32_t    r, g, b, a;
        bool        ok;
        // Compared only when ok is true; the refused rows hold rgba8 just to fill the column.
        TextureFormat format;
    } cases[] = {
        {"R G B A in byte order", 0xFF, 0xFF00, 0xFF0000, 0xFF000000, true, TextureFormat::rgba8},
        {"B G R A in byte order", 0xFF0000, 0xFF00, 0xFF, 0xFF000000, true, TextureFormat::bgra8},
        {"no alpha channel", 0xFF0000, 0xFF00, 0xFF, 0, false, TextureFormat::rgba8},
        {"alpha first", 0xFF00, 0xFF0000, 0xFF000000, 0xFF, false, TextureFormat::rgba8},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = file;
        // Four 32-bit masks in a row, for red, green, blue and alpha. The file's words are
        // little-endian, so mask 0xFF selects a pixel's first byte and 0xFF0000 its third.
        put32(bytes, kDdsOffPfMasks, c.r);
        put32(bytes, kDdsOffPfMasks + 4, c.g);
        put32(bytes, kDdsOffPfMasks + 8, c.b);
        put32(bytes, kDdsOffPfMasks + 12, c.a);
        CTextureDesc desc;
        EXPECT_EQ(readDds(bytes.data(), bytes.size(), desc, error), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(desc.format, c.format) << c.name;
            EXPECT_EQ(surfaceBytes(desc.surfaces[0]), (std::vector<uint8_t>{10, 20, 30, 40})) << c.name;
        } else {
            EXPECT_NE(error.find("not supported"), std::string::npos) << c.name << ": " << error;
        }
    }
}

// Damaged files, each a sound file with one thing changed, refused whole
// with a message saying what disagrees.
TEST(Dds, DamagedFilesAreRefusedWhole) {
    CDdsSource source{8, 8, false, {pattern(8, 8)}};
    std::vector<uint8_t> dxt, cube;
    std::string error;
    ASSERT_TRUE(writeDds(source, TextureFormat::dxt5, true, dxt, error)) << error;   // 4 levels, 64+16+16+16
    // Six faces of 4 x 4 x 4 = 64 bytes make 384 after the header, so cutting 64 bytes takes away
    // exactly one face and leaves 320.
    CDdsSource cubeSource{4, 4, true, std::vector<std::vector<uint8_t>>(6, pattern(4, 4))};
    ASSERT_TRUE(writeDds(cubeSource, TextureFormat::rgba8, false, cube, error)) << error;

    using Edit = std::function<void(std::vector<uint8_t>&)>;
    struct Case {
        const char*                 name;
        // The sound file the edit starts from: a DXT5 mip chain or an RGBA8 cube map. The loop
        // copies it before editing, so no case sees another's damage.
        const std::vector<uint8_t>* base;
        Edit                        edit;
        const char*                 message;   // a part of the error
    } cases[] = {
        {"empty", &dxt, [](std::vector<uint8_t>& b) { b.clear(); }, "shorter than its 128-byte header"},
        {"short header", &dxt, [](std::vector<uint8_t>& b) { b.resize(100); }, "shorter than its 128-byte header"},
        {"wrong magic", &dxt, [](std::vector<uint8_t>& b) { b[3] = 'X'; }, "not a DDS file"},
        {"header size 128", &dxt, [](std::vector<uint8_t>& b) { put32(b, kDdsOffSize, 128); }, "header size 128"},
        {"pixel-format size 0", &dxt, [](std::vector<uint8_t>& b) { put32(b, kDdsOffPfSize, 0); },
         "pixel-format size 0"},
        {"pixel-format size 36", &dxt, [](std::vector<uint8_t>& b) { put32(b, kDdsOffPfSize, 36); },
         "pixel-format size 36"},
        {"zero width", &dxt, [](std::vector<uint8_t>& b) { put32(b, kDdsOffWidth, 0); }, "size 0 x 8 outside"},
        {"zero height", &dxt, [](std::vector<uint8_t>& b) { put32(b, kDdsOffHeight, 0); }, "size 8 x 0 outside"},
        {"width above 16384", &dxt, [](std::vector<uint8_t>& b) { put32(b, kDdsOffWidth, 16385); },
         "size 16385 x 8 outside"},
        {"height of 2^31", &dxt, [](std::vector<uint8_t>& b) { put32(b, kDdsOffHeight, 0x80000000u); },
         "outside 1..16384"},
        {"larger claimed size than the bytes", &dxt, [](std::vector<uint8_t>& b) {
             // 16384 x 16384 in DXT5 is 4096 x 4096 blocks of 16 bytes, which equals 16384 x 16384
             // bytes. The three fields therefore agree with each other, and only the bytes present
             // contradict them.
             put32(b, kDdsOffWidth, 16384);
             put32(b, kDdsOffHeight, 16384);
             put32(b, kDdsOffPitch, 16384u * 16384u);
         }, "the file holds 112"},
        {"mip chain longer than the bytes", &dxt, [](std::vector<uint8_t>& b) { b.resize(b.size() - 16); },
         "4 levels takes 112 bytes after the header, the file holds 96"},
        {"mip count claims one level more than the bytes", &dxt, [](std::vector<uint8_t>& b) {
             // A 16 x 16 DXT5 chain takes 256 + 64 + 16 + 16 + 16 = 368 bytes. Size, linear size
             // and level count all fit that, so the byte count alone is left to object to.
             put32(b, kDdsOffWidth, 16);
             put32(b, kDdsOffHeight, 16);
             put32(b, kDdsOffPitch, 256);
             put32(b, kDdsOffMipCount, 5);
         }, "takes 368 bytes after the header, the file holds 112"},
        {"mip count above the chain's length", &dxt, [](std::vector<uint8_t>& b) { put32(b, kDdsOffMipCount, 5); },
         "level count 5 above the 4"},
        {"bytes beyond the last level", &dxt, [](std::vector<uint8_t>& b) { b.push_back(0); }, "the file holds 113"},
        {"linear size off the first level", &dxt, [](std::vector<uint8_t>& b) { put32(b, kDdsOffPitch, 63); },
         "linear size 63"},
        {"unknown four-character code", &dxt, [](std::vector<uint8_t>& b) { put32(b, kDdsOffPfFourCc, 0x32495441); },
         "\"ATI2\" is not supported"},
        {"extended header", &dxt, [](std::vector<uint8_t>& b) { put32(b, kDdsOffPfFourCc, 0x30315844); },
         "\"DX10\""},
        {"volume texture", &dxt, [](std::vector<uint8_t>& b) { put32(b, kDdsOffCaps2, kDdsCaps2Volume); }, "volume"},
        {"cube face missing from the bytes", &cube, [](std::vector<uint8_t>& b) { b.resize(b.size() - 64); },
         "cube map of 1 level takes 384 bytes after the header, the file holds 320"},
        {"cube map with five faces", &cube,
         [](std::vector<uint8_t>& b) { put32(b, kDdsOffCaps2, kDdsCaps2Cube | (kDdsCaps2AllFaces & ~0x8000u)); },
         "without all six faces"},
        {"cube map not square", &cube, [](std::vector<uint8_t>& b) { put32(b, kDdsOffHeight, 2); }, "not square"},
        {"row pitch off the width", &cube, [](std::vector<uint8_t>& b) { put32(b, kDdsOffPitch, 12); },
         "row pitch 12"},
        {"24-bit pixels", &cube, [](std::vector<uint8_t>& b) { put32(b, kDdsOffPfBits, 24); }, "24 bits"},
        {"neither four-character code nor RGB", &cube, [](std::vector<uint8_t>& b) { put32(b, kDdsOffPfFlags, 0x2); },
         "flags 0x2"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = *c.base;
        c.edit(bytes);
        CTextureDesc desc;
        // Set beforehand so that a refusal has to reset the description: a reader that merely
        // returned early would leave 99 behind and fail the width check below.
        desc.width = 99;
        // In the "empty" case data() may not be dereferenced, so the reader has to judge the size
        // before it looks at a byte.
        EXPECT_FALSE(readDds(bytes.data(), bytes.size(), desc, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(desc.surfaces.empty() && desc.width == 0) << c.name << ": nothing of a refused file is kept";
    }
    // The sound files themselves read.
    CTextureDesc desc;
    // Shows that the refusals above come from the edits and not from the files they started with.
    EXPECT_TRUE(readDds(dxt.data(), dxt.size(), desc, error)) << error;
    EXPECT_TRUE(readDds(cube.data(), cube.size(), desc, error)) << error;
}

// A file with one level has its count field overwritten with 0. It must still read, and report a
// mipCount of 1 rather than 0.
TEST(Dds, LevelCountZeroMeansOne) {
    CDdsSource source{4, 4, false, {pattern(4, 4)}};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(writeDds(source, TextureFormat::dxt1, false, file, error)) << error;
    put32(file, kDdsOffMipCount, 0);
    CTextureDesc desc;
    ASSERT_TRUE(readDds(file.data(), file.size(), desc, error)) << error;
    EXPECT_EQ(desc.mipCount, 1u);
}

// Each row asks for one thing the writer cannot do and expects a message that names it. The short
// face, for example, is 4 x 2 x 4 = 32 bytes where a 4 x 4 image needs 64.
TEST(Dds, WriterRefusesWhatItCannotMake) {
    struct Case {
        const char*   name;
        CDdsSource    source;
        TextureFormat format;
        const char*   message;
    } cases[] = {
        {"DXT3 requested", {4, 4, false, {pattern(4, 4)}}, TextureFormat::dxt3, "RGBA8, DXT1 or DXT5"},
        {"zero width", {0, 4, false, {{}}}, TextureFormat::rgba8, "size 0 x 4"},
        {"face shorter than its size", {4, 4, false, {pattern(4, 2)}}, TextureFormat::rgba8, "face 0 holds 32"},
        {"cube with one face", {4, 4, true, {pattern(4, 4)}}, TextureFormat::rgba8, "1 faces given"},
        {"cube not square", {4, 2, true, std::vector<std::vector<uint8_t>>(6, pattern(4, 2))}, TextureFormat::rgba8,
         "not square"},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so the check for an empty vector proves that a refusal clears the
        // output and leaves no earlier bytes in it.
        std::vector<uint8_t> out{1, 2, 3};
        std::string error;
        EXPECT_FALSE(writeDds(c.source, c.format, true, out, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(out.empty()) << c.name;
    }
}

TEST(Dds, HalvingAveragesTwoByTwo) {
    // 3 x 1: the odd column is left out of the single pixel below it; a side
    // of one pairs its pixel with itself.
    const std::vector<uint8_t> row = {0, 0, 0, 0, 255, 255, 255, 255, 7, 7, 7, 7};
    // Two samples of 0 and two of 255 sum to 510, and 510 / 4 = 127.5 comes out as 128: the
    // average is rounded to nearest, not cut off. Any share of the third pixel's 7 would change
    // the result.
    EXPECT_EQ(ddsHalveRgba8(row, 3, 1), (std::vector<uint8_t>{128, 128, 128, 128}));
    // Red is (0 + 4 + 8 + 13) / 4 = 6.25, rounded to 6, and alpha is 510 / 4, rounded to 128.
    // Green and blue are constant at 10 and 20, so a mix-up between channels would show.
    const std::vector<uint8_t> square = {0, 10, 20, 255, 4, 10, 20, 255, 8, 10, 20, 0, 13, 10, 20, 0};
    EXPECT_EQ(ddsHalveRgba8(square, 2, 2), (std::vector<uint8_t>{6, 10, 20, 128}));
}

}  // namespace
