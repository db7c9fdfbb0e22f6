// The texture generator: every layer kind paints the pixels it promises and
// the DDS file reads back with its size, format and mip chain; layers blend
// over what is below; fixed-seed noise is the same every time; broken
// descriptions are refused with their line, and the tool then writes
// nothing.

#include "tools/texGen/texDescription.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoDds.h"
#include "TavoEngine/platform/tavoDxt.h"
#include "tests/support/testPacks.h"

using renderer::TextureFormat;

namespace {

// A generated file and what the engine's reader makes of it (the surfaces
// point into the file).
struct Generated {
    std::vector<uint8_t>   file;
    renderer::CTextureDesc desc;
    std::vector<uint8_t>   top;   // the top level as RGBA8
};

// Fills an object of the caller instead of returning one, since the ASSERT macros need a void
// function. A fatal failure only leaves this function, so callers wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop as well. The file buffer must stay unchanged afterwards, because
// the surfaces in desc point into it.
void generate(const std::string& text, Generated& g) {
    std::string error;
    ASSERT_TRUE(generateTextureFile(text, g.file, error)) << error;
    ASSERT_TRUE(readDds(g.file.data(), g.file.size(), g.desc, error)) << error;
    // Surface 0 is the full-size level. Only this one is unpacked for the pixel checks, while the
    // smaller levels are read straight from desc.
    const renderer::CTextureSurface& s = g.desc.surfaces.at(0);
    if (g.desc.format == TextureFormat::rgba8)
        g.top.assign(s.data, s.data + s.size);
    else
        renderer::decodeDxtSurface(g.desc.format, s.data, g.desc.width, g.desc.height, g.top);
}

TexColor at(const Generated& g, uint32_t x, uint32_t y) {
    // Four bytes per pixel, row by row from the top. In an 8 pixel wide texture the pixel 2,4
    // starts at byte (4 * 8 + 2) * 4 = 136. The bounds-checked at() throws for a pixel beyond the
    // end instead of reading other memory.
    const uint8_t* p = &g.top.at((static_cast<size_t>(y) * g.desc.width + x) * 4);
    return {p[0], p[1], p[2], p[3]};
}

std::string show(const TexColor& c) {
    // The text takes nine characters and a terminator, so 16 bytes are enough.
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
    return text;
}

TexColor hex(const char* text) {
    TexColor c;
    EXPECT_TRUE(parseTexColor(text, c)) << text;
    return c;
}

// The tolerance is inclusive and applies to each channel on its own, alpha included. With 8, a
// wanted ff accepts f7 but not f6.
bool near(const TexColor& p, const TexColor& q, int tolerance) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance &&
           std::abs(p.b - q.b) <= tolerance && std::abs(p.a - q.a) <= tolerance;
}

struct Probe {
    uint32_t    x, y;
    // Written as #rrggbbaa, the form show() prints, so wanted and found colours can be compared by
    // eye in a failure message.
    const char* color;
};

}  // namespace

TEST(TexGenKinds, EachKindPaintsItsPixelsAndReadsBack) {
    struct Case {
        const char*        name;
        const char*        text;
        uint32_t           width, height;
        TextureFormat      format;
        // The full size counts as the first level, and sides are halved, rounding down, until both
        // are 1. So 16 x 16 has 5 levels, 5 x 2 has 3 (5 x 2, 2 x 1, 1 x 1), and "mips off" leaves
        // 1.
        uint32_t           mips;
        int                tolerance;   // per channel: 0 for RGBA8, a little for the block formats
        // Chosen next to the edges where a colour changes, so a shift by one pixel is noticed.
        std::vector<Probe> probes;
    };
    // The wanted colours follow from simple sums. In the checker with cell 4, pixel 15,8 lies in
    // cell 3,2, an odd sum, so it is b, while 15,12 lies in cell 3,3 and is a. Diagonal stripes go
    // by x + y: with width 2, pixel 1,1 gives 2 / 2 = 1 and so b. A horizontal gradient over 5
    // pixels is halfway at x = 2, and half of 255 rounds to 80 hex. Red with alpha 80 over blue
    // leaves 255 - 128 = 127, or 7f, of the blue.
    const Case cases[] = {
        {"solid, no mips", "size 4 2\nmips off\nsolid color #336699", 4, 2, TextureFormat::rgba8, 1, 0,
         {{0, 0, "#336699ff"}, {3, 1, "#336699ff"}}},
        {"checker cells from the top-left, a first",
         "size 16 16\nchecker cell 4 a #ff0000 b #0000ff", 16, 16, TextureFormat::rgba8, 5, 0,
         {{0, 0, "#ff0000ff"}, {3, 3, "#ff0000ff"}, {4, 0, "#0000ffff"}, {0, 4, "#0000ffff"},
          {4, 4, "#ff0000ff"}, {15, 8, "#0000ffff"}, {15, 12, "#ff0000ff"}}},
        {"gradient h: a at the left, b at the right", "size 5 2\ngradient dir h a #000000 b #ff0000", 5, 2,
         TextureFormat::rgba8, 3, 0, {{0, 0, "#000000ff"}, {2, 1, "#800000ff"}, {4, 0, "#ff0000ff"}}},
        {"gradient v: a at the top, b at the bottom", "size 2 3\ngradient a #ffffffff b #ffffff00", 2, 3,
         TextureFormat::rgba8, 2, 0, {{1, 0, "#ffffffff"}, {0, 1, "#ffffff80"}, {1, 2, "#ffffff00"}}},
        {"stripes v", "size 8 8\nstripes width 2 a #ff0000 b #00ff00", 8, 8, TextureFormat::rgba8, 4, 0,
         {{0, 5, "#ff0000ff"}, {1, 0, "#ff0000ff"}, {2, 7, "#00ff00ff"}, {4, 0, "#ff0000ff"}}},
        {"stripes h", "size 8 8\nstripes dir h width 2 a #ff0000 b #00ff00", 8, 8, TextureFormat::rgba8, 4, 0,
         {{5, 1, "#ff0000ff"}, {0, 2, "#00ff00ff"}, {7, 4, "#ff0000ff"}}},
        {"stripes d", "size 8 8\nstripes dir d width 2 a #ff0000 b #00ff00", 8, 8, TextureFormat::rgba8, 4, 0,
         {{1, 0, "#ff0000ff"}, {1, 1, "#00ff00ff"}, {0, 3, "#00ff00ff"}, {3, 1, "#ff0000ff"}}},
        {"panel: corners transparent, border at the edge, fill inside",
         "size 32 32\npanel radius 8 border 2 borderColor #ffffff fill #102030c0", 32, 32, TextureFormat::rgba8,
         6, 0,
         {{0, 0, "#00000000"}, {31, 0, "#00000000"}, {0, 31, "#00000000"}, {31, 31, "#00000000"},
          {16, 0, "#ffffffff"}, {16, 1, "#ffffffff"}, {0, 16, "#ffffffff"}, {31, 16, "#ffffffff"},
          {16, 2, "#102030c0"}, {16, 16, "#102030c0"}}},
        {"square panel with no border is its fill to the corners", "size 8 8\npanel fill #00ff00", 8, 8,
         TextureFormat::rgba8, 4, 0, {{0, 0, "#00ff00ff"}, {7, 7, "#00ff00ff"}}},
        {"a layer's rectangle leaves the rest alone",
         "size 8 8\nsolid color #000000\nsolid color #ff0000 x 2 y 4 w 3 h 2", 8, 8, TextureFormat::rgba8, 4, 0,
         {{1, 4, "#000000ff"}, {2, 4, "#ff0000ff"}, {4, 5, "#ff0000ff"}, {5, 5, "#000000ff"},
          {2, 6, "#000000ff"}}},
        {"a panel over a background shows it in the corners",
         "size 16 16\nsolid color #0000ff\npanel radius 6 fill #ffffff", 16, 16, TextureFormat::rgba8, 5, 0,
         {{0, 0, "#0000ffff"}, {8, 8, "#ffffffff"}}},
        {"layers blend over: half red over blue, half red over nothing",
         "size 4 1\nsolid color #0000ff w 2\nsolid color #ff000080", 4, 1, TextureFormat::rgba8, 3, 0,
         {{0, 0, "#80007fff"}, {3, 0, "#ff000080"}}},
        {"dxt1 with mips", "size 64 64\nformat dxt1\nchecker cell 8 a #ff00ff b #000000", 64, 64,
         TextureFormat::dxt1, 7, 8, {{0, 0, "#ff00ffff"}, {8, 0, "#000000ff"}, {63, 63, "#ff00ffff"}}},
        {"dxt5 keeps the panel's transparent corners",
         "size 32 32\nformat dxt5\nmips off\npanel radius 10 fill #c0c0c0", 32, 32, TextureFormat::dxt5, 1, 8,
         {{0, 0, "#00000000"}, {16, 16, "#c0c0c0ff"}}},
        {"sides that are no power of two", "size 5 3\nsolid color #102030", 5, 3, TextureFormat::rgba8, 3, 0,
         {{4, 2, "#102030ff"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Generated g;
        // A failed generation must end the test here, since at() would otherwise look into an
        // empty pixel buffer.
        ASSERT_NO_FATAL_FAILURE(generate(c.text, g));
        EXPECT_EQ(g.desc.width, c.width);
        EXPECT_EQ(g.desc.height, c.height);
        EXPECT_EQ(g.desc.format, c.format);
        EXPECT_EQ(g.desc.mipCount, c.mips);
        EXPECT_FALSE(g.desc.cube);
        for (const Probe& p : c.probes)
            EXPECT_TRUE(near(at(g, p.x, p.y), hex(p.color), c.tolerance))
                << "at " << p.x << "," << p.y << ": " << show(at(g, p.x, p.y)) << ", wanted " << p.color;
    }
}

// The mip chain holds the box averages of the painting, so a fine checker
// turns grey and the smallest level is 1 x 1.
TEST(TexGenKinds, MipLevelsAverageThePainting) {
    Generated g;
    ASSERT_NO_FATAL_FAILURE(generate("size 8 4\nchecker cell 1 a #ffffff b #000000", g));
    // The levels are 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    ASSERT_EQ(g.desc.mipCount, 4u);
    const renderer::CTextureSurface& second = g.desc.surfaces.at(1);
    ASSERT_EQ(second.size, 4u * 2u * 4u);
    // Every 2 x 2 box of a one-pixel checker holds two white and two black pixels, so the average
    // is 127.5 and may be rounded either way. The step of 4 looks at the red channel only.
    for (uint32_t i = 0; i < second.size; i += 4) EXPECT_NEAR(second.data[i], 128, 1) << i;
    // One pixel of four bytes.
    EXPECT_EQ(g.desc.surfaces.at(3).size, 4u);
}

TEST(TexGenNoise, FixedSeedGivesTheSameTextureAndOtherSeedsDiffer) {
    const std::string text = "size 32 32\nnoise seed 42 scale 4 a #200000 b #e00000";
    Generated first, again, other;
    ASSERT_NO_FATAL_FAILURE(generate(text, first));
    ASSERT_NO_FATAL_FAILURE(generate(text, again));
    ASSERT_NO_FATAL_FAILURE(generate("size 32 32\nnoise seed 43 scale 4 a #200000 b #e00000", other));
    // The whole files are compared, so the header and the smaller levels must repeat as well.
    EXPECT_EQ(first.file, again.file);
    EXPECT_NE(first.file, other.file);

    // Every value lies between a and b, and the noise is not flat.
    int lowest = 255, highest = 0;
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const TexColor c = at(first, x, y);
            lowest = std::min<int>(lowest, c.r);
            highest = std::max<int>(highest, c.r);
            // Both end colours have no green and, being written with six digits, are opaque. A mix
            // of them must keep that in every pixel.
            EXPECT_EQ(c.g, 0);
            EXPECT_EQ(c.a, 255);
        }
    }
    EXPECT_GE(lowest, 0x20);
    EXPECT_LE(highest, 0xe0);
    // The ends 20 and e0 hex are 192 apart, so the noise has to use more than a third of that
    // range.
    EXPECT_GT(highest - lowest, 64);
}

// With a scale that divides the size the lattice wraps, so the right
// column runs into the left one and the bottom row into the top one as
// smoothly as neighbours inside the texture do.
TEST(TexGenNoise, NoiseTilesWhenTheScaleDividesTheSize) {
    Generated g;
    ASSERT_NO_FATAL_FAILURE(generate("size 32 32\nnoise seed 5 scale 8", g));
    // These hold the largest red step between neighbours, one within the texture and one over its
    // seam. Comparing the two needs no fixed limit for how steep the noise may be.
    int inside = 0, across = 0;
    for (uint32_t i = 0; i < 32; ++i) {
        // Stops at 30 so that j + 1 is still a column or row of the texture. The pair 31 and 0 is
        // the seam and is measured separately below.
        for (uint32_t j = 0; j + 1 < 32; ++j) {
            inside = std::max(inside, std::abs(at(g, j, i).r - at(g, j + 1, i).r));
            // The same pair of indices with x and y swapped, which covers the vertical neighbours
            // in the same loop.
            inside = std::max(inside, std::abs(at(g, i, j).r - at(g, i, j + 1).r));
        }
        across = std::max(across, std::abs(at(g, 31, i).r - at(g, 0, i).r));
        across = std::max(across, std::abs(at(g, i, 31).r - at(g, i, 0).r));
    }
    // Flat noise would meet the next check without showing anything, so some change inside is
    // required first.
    EXPECT_GT(inside, 0);
    // The extra 1 allows for the rounding of the channels to whole numbers.
    EXPECT_LE(across, inside + 1);
}

TEST(TexGenErrors, BrokenDescriptionsAreRefusedWithTheirLine) {
    struct Case {
        const char* name;
        const char* text;
        // Only the beginning is given, so the rest of a message can be reworded without touching
        // this table.
        const char* error;   // the message begins with this
    };
    const Case cases[] = {
        {"empty", "", "the description has no size"},
        {"no layer", "size 4 4\nformat dxt1\n", "the description has no layer"},
        {"layer before size", "// first\nsolid color #ffffff\nsize 4 4", "line 2: \"size\" must come before"},
        {"size zero", "size 0 4\nsolid", "line 1: width needs a whole number from 1 to 4096"},
        {"size too large", "size 4 4097\nsolid", "line 1: height needs a whole number from 1 to 4096"},
        {"size with one value", "size 4\nsolid", "line 1: \"size\" takes a width and a height"},
        {"size twice", "size 4 4\nsize 8 8\nsolid", "line 2: \"size\" given twice"},
        {"unknown format", "size 4 4\nformat bc7\nsolid", "line 2: format \"bc7\" is not rgba8, dxt1 or dxt5"},
        {"mips neither on nor off", "size 4 4\nmips yes\nsolid", "line 2: mips \"yes\""},
        {"unknown statement", "size 4 4\nsolid\nblur 3", "line 3: unknown statement \"blur\""},
        {"short colour", "size 4 4\nsolid color #fff", "line 2: color needs a colour"},
        {"colour that is not hexadecimal", "size 4 4\nsolid color #00gg00", "line 2: color needs a colour"},
        {"key of another kind", "size 4 4\nsolid cell 4", "line 2: unknown key \"cell\" for a solid layer"},
        {"key without value", "size 4 4\n\n  solid color", "line 3: key \"color\" has no value"},
        {"key twice", "size 4 4\nchecker a #ffffff a #000000", "line 2: key \"a\" given twice"},
        {"cell zero", "size 4 4\nchecker cell 0", "line 2: cell needs a whole number"},
        {"fractional width", "size 4 4\nsolid w 1.5", "line 2: w needs a whole number"},
        {"rectangle off the canvas", "size 4 4\nsolid x 2 w 3", "line 2: the rectangle 2 0 3 x 4 runs past"},
        {"x outside", "size 4 4\nsolid x 4", "line 2: x needs a whole number from 0 to 3"},
        {"gradient has no diagonal", "size 4 4\ngradient dir d", "line 2: dir \"d\" is not h or v"},
        {"seed too large", "size 4 4\nnoise seed 4294967296", "line 2: seed needs a whole number"},
        {"negative seed", "size 4 4\nnoise seed -1", "line 2: seed needs a whole number"},
        {"radius not a number", "size 4 4\npanel radius nan", "line 2: radius needs a number"},
        {"negative border", "size 4 4\npanel border -1", "line 2: border needs a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The output starts out filled, so finding it empty afterwards proves that a refused
        // description clears it and leaves no old bytes to be taken for a texture.
        std::vector<uint8_t> out = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(generateTextureFile(c.text, out, error));
        // rfind with position 0 can only match at the very start, which makes this a test for the
        // beginning of the message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_TRUE(out.empty());
    }
}

TEST(TexGenTool, WritesTheFileAndLeavesItAloneForABrokenDescription) {
    namespace fs = std::filesystem;
    const fs::path dir = test_packs::scratchFolder();
    const fs::path good = dir / "good.tdesc", bad = dir / "bad.tdesc", output = dir / "out" / "panel.dds";
    test_packs::writeTextFile(good, "size 16 16\npanel radius 4 fill #ffffff\n");
    test_packs::writeTextFile(bad, "size 16 16\npanel radius four\n");
    // The tool is given an output path whose folder is already there.
    fs::create_directories(output.parent_path());

    // Runs the tool in this process as a command line would and returns its exit code. The
    // arguments are taken by value, so argv can point to writable strings that live until the tool
    // returns. What it prints to err is handed back only on request.
    auto run = [](std::vector<std::string> args, std::string* errText = nullptr) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        const int code = runTexGenTool(static_cast<int>(argv.size()), argv.data(), out, err);
        if (errText != nullptr) {
            std::rewind(err);
            // One byte less than the buffer is read, so a message longer than 511 bytes would be
            // cut there.
            char buffer[512] = {};
            *errText = std::string(buffer, std::fread(buffer, 1, sizeof buffer - 1, err));
        }
        std::fclose(out);
        std::fclose(err);
        return code;
    };

    ASSERT_EQ(run({"texGen", good.string(), output.string()}), 0);
    // Kept as the reference for the failing run below, which uses the same output path.
    const std::vector<uint8_t> written = test_packs::readFile(output);
    std::vector<uint8_t> expected;
    std::string error;
    ASSERT_TRUE(generateTextureFile(test_packs::readTextFile(good), expected, error)) << error;
    // The tool must write exactly the bytes the library call makes from the same text.
    EXPECT_EQ(written, expected);

    std::string message;
    EXPECT_EQ(run({"texGen", bad.string(), output.string()}, &message), 1);
    // The message names the description file in front of the line, so an error can be traced when
    // several files are built.
    EXPECT_NE(message.find(bad.string() + ": line 2: radius needs a number"), std::string::npos) << message;
    // A broken description must not cost the good texture of an earlier run, nor leave a
    // half-written file beside it.
    EXPECT_EQ(test_packs::readFile(output), written);
    EXPECT_FALSE(fs::exists(output.string() + ".part"));

    // The same failure with no earlier output: nothing may appear at the path, as an empty or
    // partial file could pass for a finished one.
    const fs::path fresh = dir / "fresh.dds";
    EXPECT_EQ(run({"texGen", bad.string(), fresh.string()}), 1);
    EXPECT_FALSE(fs::exists(fresh));

    struct Usage {
        std::vector<std::string> args;
        int                      code;
    };
    // Wrong arguments end with 2, and that includes an output name ending in .png even though the
    // description is good. A description that cannot be read is a failure of the run and ends with
    // 1.
    const Usage usages[] = {
        {{"texGen"}, 2},
        {{"texGen", good.string()}, 2},
        {{"texGen", good.string(), (dir / "out.png").string()}, 2},
        {{"texGen", (dir / "missing.tdesc").string(), fresh.string()}, 1},
    };
    for (const Usage& u : usages) EXPECT_EQ(run(u.args), u.code) << u.args.size();
    // The last row named this path as its output, so it is checked once more after the loop.
    EXPECT_FALSE(fs::exists(fresh));
}
