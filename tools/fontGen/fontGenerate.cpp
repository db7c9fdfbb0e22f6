// Rasterising and packing a font's glyphs, and writing its two files.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include "TavoEngine/gfx/tavoDds.h"
#include "tools/fontGen/fontGen.h"

namespace {

// Turns a checked face and a description into a finished font in memory: metrics and boxes first,
// then places on the page, then pixels, then the DDS and the text. The glyph list, the
// description's characters and the face's glyph indices run in parallel, and the later steps pair
// them by position, so the list must never be reordered. Sizes have to be known before packing,
// and positions before painting or writing the text. The caller's result is filled only at the
// very end.
int roundToInt(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

// Cuts at the last dot only, so "a.b.ttf" gives "a.b"; a name whose only dot comes first is kept
// whole.
std::string stemOf(const std::string& file) {
    const size_t dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// Places the inked glyphs on the page, tallest first (then widest, then in
// the description's order), one at a time so the result never depends on
// how the C library sorts. Every glyph keeps `padding` clear texels from
// its neighbours and from the page's edges.
bool packGlyphs(std::vector<GeneratedGlyph>& glyphs, int pageWidth, int pageHeight, int padding, std::string& error) {
    // Sorts indices rather than the glyphs, which stay in the description's order. Glyphs without
    // ink are left out and keep position 0, 0.
    std::vector<size_t> order;
    for (size_t i = 0; i < glyphs.size(); ++i)
        if (glyphs[i].width > 0 && glyphs[i].height > 0) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (glyphs[a].height != glyphs[b].height) return glyphs[a].height > glyphs[b].height;
        return glyphs[a].width > glyphs[b].width;
    });
    // Each rectangle is widened by the padding on its left and top, and the page is narrowed once
    // for the right and bottom edges. With padding 2 on a 64-texel page the target is 62: a
    // 10-wide glyph takes 12, is drawn from x = 2, and a neighbour packed right beside it from x =
    // 14. Nothing reaches texels 62 and 63.
    const int width = pageWidth - padding;
    const int height = pageHeight - padding;
    // One node per texel of width lets stb_rect_pack place without rounding widths up. The context
    // points into this array, so it must stay alive and unresized while packing.
    std::vector<stbrp_node> nodes(static_cast<size_t>(std::max(width, 1)));
    stbrp_context context;
    stbrp_init_target(&context, width, height, nodes.data(), static_cast<int>(nodes.size()));
    size_t placed = 0;
    for (size_t i : order) {
        GeneratedGlyph& g = glyphs[i];
        stbrp_rect rect = {};
        rect.id = static_cast<int>(i);
        rect.w = g.width + padding;
        rect.h = g.height + padding;
        // The context remembers what earlier calls have placed, so packing one rectangle at a time
        // still fills a single page. The size test comes first, so a page no larger than its
        // padding is refused before packing.
        if (width <= 0 || height <= 0 || !stbrp_pack_rects(&context, &rect, 1) || !rect.was_packed) {
            error = "the glyphs do not fit on the " + std::to_string(pageWidth) + " x " + std::to_string(pageHeight) +
                    " page (" + std::to_string(placed) + " of " + std::to_string(order.size()) + " placed)";
            return false;
        }
        g.x = rect.x + padding;
        g.y = rect.y + padding;
        ++placed;
    }
    return true;
}

std::string fontFileText(const FontDescription& d, const GeneratedFont& font, const std::string& pageFile) {
    std::string text;
    char line[256];
    std::snprintf(line, sizeof line,
                  "info face=\"%s\" size=%d bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
                  "padding=0,0,0,0 spacing=%d,%d\n",
                  stemOf(d.face).c_str(), d.size, d.padding, d.padding);
    text += line;
    std::snprintf(line, sizeof line, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0\n",
                  font.lineHeight, font.spaceAdvance, d.pageWidth, d.pageHeight);
    text += line;
    text += "page id=0 file=\"" + pageFile + "\"\n";
    text += "chars count=" + std::to_string(font.glyphs.size()) + "\n";
    // Glyphs without ink get a line as well, with an empty rectangle and their advance, so the
    // count above matches.
    for (const GeneratedGlyph& g : font.glyphs) {
        std::snprintf(line, sizeof line,
                      "char id=%u x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15\n",
                      static_cast<unsigned>(g.code), g.x, g.y, g.width, g.height, g.xOffset, g.yOffset, g.xAdvance);
        text += line;
    }
    return text;
}

}  // namespace

bool generateFont(const FontDescription& d, const std::vector<uint8_t>& face, const std::string& pageFile,
                  GeneratedFont& out, std::string& error) {
    // Cleared at the start and assigned only after the last step, so a failure leaves an empty
    // font, never a half-made one.
    out = GeneratedFont();
    if (d.pageWidth < kFontMinPage || d.pageHeight < kFontMinPage || d.pageWidth > kFontMaxPage ||
        d.pageHeight > kFontMaxPage || d.size < kFontMinSize || d.size > kFontMaxSize || d.chars.empty()) {
        error = "the description is incomplete";
        return false;
    }
    // The glyphs asked for, then the blank whose advance is the file's
    // "base".
    std::vector<uint32_t> codepoints;
    for (const FontCharSpec& c : d.chars) codepoints.push_back(c.codepoint);
    // Added last, so indices.back() is the blank while indices[i] still belongs to d.chars[i]. A
    // face without U+0020 is therefore refused even when the description does not ask for it.
    codepoints.push_back(0x20);
    std::vector<int> indices;
    if (!checkTrueTypeFace(face, codepoints, indices, error)) return false;

    stbtt_fontinfo info;
    // stb_truetype keeps a pointer to the face's bytes, so they must stay in place until the last
    // bitmap is made.
    if (!stbtt_InitFont(&info, face.data(), 0)) {
        error = "the face cannot be read";
        return false;
    }
    GeneratedFont font;
    // The scale is the size divided by ascent - descent. With ascent 1900, descent -500 and size
    // 24 it is 0.01, which puts the baseline 19 texels down; a line gap of 100 makes the line
    // height 25.
    const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(d.size));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    font.ascent = roundToInt(static_cast<float>(ascent) * scale);
    // The descent is negative below the baseline, hence the subtraction. The sum is rounded once,
    // so the errors of three roundings do not add up.
    font.lineHeight = roundToInt(static_cast<float>(ascent - descent + gap) * scale);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, indices.back(), &advance, &bearing);
    font.spaceAdvance = roundToInt(static_cast<float>(advance) * scale);

    for (size_t i = 0; i < d.chars.size(); ++i) {
        const int index = indices[i];
        GeneratedGlyph g;
        g.code = d.chars[i].code;
        stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
        g.xAdvance = roundToInt(static_cast<float>(advance) * scale);
        if (!stbtt_IsGlyphEmpty(&info, index)) {
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
            // Width and height are set together or not at all, which is why the painting loop can
            // test the width alone.
            if (x1 > x0 && y1 > y0) {
                g.width = x1 - x0;
                g.height = y1 - y0;
                g.xOffset = x0;
                // y0 counts downwards from the baseline and is negative above it: ascent 19 and y0
                // = -14 put the image 5 texels below the top of the line.
                g.yOffset = font.ascent + y0;
            }
        }
        // Every character adds exactly one glyph, inked or not; this keeps the list in step with
        // indices for the painting loop.
        font.glyphs.push_back(g);
    }
    if (!packGlyphs(font.glyphs, d.pageWidth, d.pageHeight, d.padding, error)) return false;

    // White everywhere, the coverage in alpha: filtering at a glyph's edge
    // then never darkens it.
    const size_t pageWidth = static_cast<size_t>(d.pageWidth);
    font.pixels.assign(pageWidth * static_cast<size_t>(d.pageHeight) * 4, 255);
    for (size_t i = 3; i < font.pixels.size(); i += 4) font.pixels[i] = 0;
    std::vector<uint8_t> coverage;
    for (size_t i = 0; i < font.glyphs.size(); ++i) {
        const GeneratedGlyph& g = font.glyphs[i];
        if (g.width == 0) continue;
        coverage.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.height), 0);
        // Uses the same scale as the box measured above, so the image fits the buffer exactly; the
        // stride is the glyph's own width, with no gaps between rows.
        stbtt_MakeGlyphBitmap(&info, coverage.data(), g.width, g.height, g.width, scale, scale, indices[i]);
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col) {
                // Four bytes a texel, alpha last: on a page 64 wide, the first texel of a glyph at
                // x = 2, y = 3 starts at (3 * 64 + 2) * 4 = 776, and its coverage goes to byte
                // 779.
                const size_t at = (static_cast<size_t>(g.y + row) * pageWidth + static_cast<size_t>(g.x + col)) * 4;
                font.pixels[at + 3] = coverage[static_cast<size_t>(row) * static_cast<size_t>(g.width) +
                                               static_cast<size_t>(col)];
            }
    }

    CDdsSource source;
    source.width = static_cast<uint32_t>(d.pageWidth);
    source.height = static_cast<uint32_t>(d.pageHeight);
    source.faces.push_back(font.pixels);
    // The DDS goes into the local font, so a failure here still leaves the caller's result empty.
    if (!writeDds(source, renderer::TextureFormat::rgba8, d.mips, font.page, error)) return false;
    font.fontText = fontFileText(d, font, pageFile);
    out = std::move(font);
    return true;
}
