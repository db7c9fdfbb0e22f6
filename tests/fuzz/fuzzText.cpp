// Font files and marked-up texts: the ".fnt" reader as the font table
// loads a file, and the tag parser, measuring and word wrap over any text.

#include <cmath>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoDds.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoTextLayout.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

// The characters of a text that no tag, blank or newline accounts for,
// in order: word wrap may move, add or drop tags and blanks, never these.
template <typename Ch>
std::basic_string<Ch> visibleCharacters(const std::basic_string<Ch>& text, bool wide) {
    std::basic_string<Ch> out;
    for (int pos = 0; pos < static_cast<int>(text.size());) {
        int id = 0;
        const bool tag = wide ? parseTextTagW(reinterpret_cast<const char16_t*>(text.c_str()), pos, id)
                              : parseTextTag(reinterpret_cast<const char*>(text.c_str()), pos, id);
        if (tag) continue;
        const Ch c = text[pos++];
        const bool blank = c == Ch(' ') || c == Ch('\t') || c == Ch('\n') || (wide && static_cast<uint32_t>(c) == 160);
        if (!blank) out += c;
    }
    return out;
}

template <typename Ch>
bool wrapKeepsText(const std::basic_string<Ch>& text, const std::vector<std::basic_string<Ch>>& lines, bool wide) {
    std::basic_string<Ch> joined;
    for (const auto& line : lines) joined += visibleCharacters(line, wide);
    return joined == visibleCharacters(text, wide) && lines.size() <= text.size() + 1;
}

// A small font every text input is laid out with, created once.
const CFont* layoutFont() {
    static CFont* font = nullptr;
    if (font != nullptr) return font;
    std::string text = "common lineHeight=20 base=12\npage id=0 file=fuzz_0.dds\n";
    for (int c = 33; c < 127; ++c)
        text += "char id=" + std::to_string(c) + " width=" + std::to_string(4 + c % 7) +
                " height=16 xoffset=1 xadvance=" + std::to_string(6 + c % 7) + "\n";
    const std::string path = "data/obj/fonts/fuzzLayout.fnt";
    // The page: a white 8 x 8 texture, so the font loads through the real
    // texture cache.
    const std::vector<uint8_t> pixels(8 * 8 * 4, 0xFF);
    renderer::CTextureDesc page;
    page.width = page.height = 8;
    page.surfaces.push_back({pixels.data(), static_cast<uint32_t>(pixels.size())});
    std::vector<uint8_t> pageBytes;
    std::string error;
    if (!encodeDds(page, pageBytes, error)) return nullptr;
    std::vector<CPackSource> members = {{path, std::vector<uint8_t>(text.begin(), text.end())},
                                        {"data/obj/fonts/fuzz_0.dds", pageBytes}};
    if (fuzz::mountMembers(members)) font = createFont("fuzzLayout.fnt");
    fuzz::unmountInput();
    return font;
}

}  // namespace

// Input: the ".fnt" file, then further files after "@@ <path>" lines (its
// pages, say). A font loads exactly when it ends with a page, reads the
// same again, and answers every glyph question.
bool fuzzFontFile(const uint8_t* data, size_t size) {
    const char* path = "data/obj/fonts/fuzz.fnt";
    bool kept = true;
    if (fuzz::mountMembers(fuzz::splitMembers(data, size, path))) {
        CFont* font = createFont("fuzz");
        if (font != nullptr) {
            if (font->page == nullptr) kept = false;
            for (const auto& entry : font->glyphs)
                if (entry.first != entry.second.code) kept = false;
            const size_t glyphCount = font->glyphs.size();
            const float lineHeight = font->lineHeight;
            if (!font->Reload("fuzz") || font->glyphs.size() != glyphCount ||
                !(font->lineHeight == lineHeight || std::isnan(lineHeight)))
                kept = false;
            GlyphMetrics metrics;
            for (uint32_t code : {0u, 32u, 65u, 97u, 160u, 0xFFFFFFFFu}) font->GetGlyph(code, 1.5f, metrics);
            float width, height;
            font->MeasureText("Ab <R>c_", 1.0f, width, height);
            delete font;
        }
    }
    fuzz::unmountInput();
    return kept;
}

// Input: one byte for the width, one for the scale, then the text, read
// both as 8-bit text and (pairs of bytes) as 16-bit text. Tags parse to
// known ids, measured widths are never negative, and wrapping keeps every
// character in order.
bool fuzzTextLayout(const uint8_t* data, size_t size) {
    const CFont* font = layoutFont();
    if (font == nullptr) return false;
    fuzz::CInputCursor in(data, size);
    const float maxWidth = static_cast<float>(in.U8()) * 2.0f;
    const float scale = 0.25f + static_cast<float>(in.U8() % 16) * 0.25f;
    std::string text;
    for (size_t i = in.Left(); i > 0; --i) {
        const char c = static_cast<char>(in.U8());
        if (c != '\0') text += c;
    }
    std::u16string wide;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        wide += static_cast<char16_t>(static_cast<uint8_t>(text[i]) | (static_cast<uint8_t>(text[i + 1]) << 8));

    bool kept = true;
    for (int pos = 0; pos < static_cast<int>(text.size()); ++pos) {
        int at = pos, id = 0;
        char tagText[kTagTextSize];
        if (parseTextTag(text.c_str(), at, id, tagText)) {
            if (id < 1 || id >= kTextTagCount || (at - pos != 3 && at - pos != 4)) kept = false;
        } else if (at != pos || id != 0) {
            kept = false;
        }
    }
    float width = 0, height = 0;
    font->MeasureText(text.c_str(), scale, width, height);
    if (!(width >= 0.0f)) kept = false;
    font->MeasureTextW(wide.c_str(), scale, width, height);
    if (!(width >= 0.0f)) kept = false;

    std::vector<std::string> lines;
    wrapTextNarrow(*font, text.c_str(), scale, maxWidth, lines);
    if (!wrapKeepsText(text, lines, false)) kept = false;
    std::vector<std::u16string> wideLines;
    wrapText(*font, wide.c_str(), scale, maxWidth, wideLines);
    if (!wrapKeepsText(wide, wideLines, true)) kept = false;
    return kept;
}

// The string tables read into the localisation table: the main file, then
// further files after "@@ <path>" lines (a language's override and
// store-client files, referenced texts). Any bytes load without harm, in
// English, German and korean (a mounted main file always opens), and every
// key read is in both the names and the texts.
bool fuzzLocalizationTable(const uint8_t* data, size_t size) {
    if (!fuzz::mountMembers(fuzz::splitMembers(data, size, kStringTableFile))) return true;
    bool kept = true;
    for (int language : {0, 1, 16}) {
        localizationResetForTest();
        localizationTable().language = language;
        if (!loadStringTables(kStringTableFile)) kept = false;
        if (localizationTable().texts.size() != localizationTable().names.size()) kept = false;
    }
    localizationResetForTest();
    fuzz::unmountInput();
    return kept;
}
