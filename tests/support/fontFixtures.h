#pragma once
// A hand-written test font with round metrics, packed and mounted with the
// font materials and its pages.
//
// "TestFont.fnt": line height 20, space advance ("base") 12; the glyphs
// A-Z, a-z, '<', '_' and '0'-'9' each 8 texels wide and 16 high, x offset
// 1 and xadvance 9, so every glyph moves the pen 1 + 8 + 1 = 10 texels.
// "TestUpper.fnt": the same without lower-case glyphs.
// "TestTwoPages.fnt": two page lines, "test_0.dds" then "test_1.dds".
// Pages are real RGBA8 DDS files (256 x 128 and 64 x 32).
//
// Extra members may be added by the caller (other font files under the
// table's names, say).

#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoDds.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "tests/support/testPacks.h"

namespace font_fixtures {

constexpr float kAdvance    = 10.0f;   // every glyph, in texels
constexpr float kSpace      = 12.0f;
constexpr float kLineHeight = 20.0f;

inline std::string charLine(int code) {
    return "char id=" + std::to_string(code) + " x=" + std::to_string((code % 16) * 10) +
           " y=" + std::to_string((code / 16) * 18) + " width=8 height=16 xoffset=1 yoffset=2 xadvance=9 page=0 chnl=15\n";
}

// A font file with the header lines and the glyphs of the given codes.
inline std::string fontText(const std::string& pages, const std::vector<int>& codes) {
    std::string text = "info face=\"Test Sans\" size=16 bold=0 italic=0 charset=\"\" unicode=1 padding=0,0,0,0\n";
    text += "common lineHeight=20 base=12 scaleW=256 scaleH=128 pages=1 packed=0\n";
    text += pages;
    text += "chars count=" + std::to_string(codes.size()) + "\n";
    for (int c : codes) text += charLine(c);
    return text;
}

inline std::vector<int> codesOf(const char* set) {
    std::vector<int> codes;
    for (const char* p = set; *p != '\0'; ++p) codes.push_back(static_cast<unsigned char>(*p));
    return codes;
}

inline std::string page(int id, const std::string& file) {
    return "page id=" + std::to_string(id) + " file=\"" + file + "\"\n";
}

inline std::string ddsPage(uint32_t width, uint32_t height) {
    CDdsSource source;
    source.width = width;
    source.height = height;
    source.faces.push_back(std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0xFF));
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(writeDds(source, renderer::TextureFormat::rgba8, false, bytes, error)) << error;
    return std::string(bytes.begin(), bytes.end());
}

constexpr const char* kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char* kLower = "abcdefghijklmnopqrstuvwxyz";

inline test_packs::Members baseMembers() {
    const std::string all = std::string(kUpper) + kLower + "<_0123456789";
    return {
        {"data/materials/mat_font2dbase.mtl", "new mat_font2dbase\n"},
        {"data/materials/mat_font3dbase.mtl", "new mat_font3dbase\n"},
        {"data/obj/fonts/test_0.dds", ddsPage(256, 128)},
        {"data/obj/fonts/test_1.dds", ddsPage(64, 32)},
        {"data/obj/fonts/TestFont.fnt", fontText(page(0, "test_0.dds"), codesOf(all.c_str()))},
        {"data/obj/fonts/TestUpper.fnt", fontText(page(0, "test_0.dds"), codesOf(kUpper))},
        {"data/obj/fonts/TestTwoPages.fnt",
         fontText(page(0, "test_0.dds") + page(1, "test_1.dds"), codesOf(kUpper))},
    };
}

// Fonts, materials and packs forgotten; the fixture fonts mounted with any
// extra members.
inline void mountFontFixture(const test_packs::Members& extra = {}) {
    destroyFonts();
    unmountAllPacks();
    clearMaterialCache();
    test_packs::Members members = baseMembers();
    members.insert(members.end(), extra.begin(), extra.end());
    test_packs::mountMembers(members);
}

}  // namespace font_fixtures
