/*
 * Loads bitmap fonts described by text files and hands out scaled glyph metrics. getFont first
 * lets resolveFontId replace the id to suit the language, then loads that slot's file on first
 * use. Load takes the lines in file order: page lines set the texture and its two materials, char
 * lines fill the glyph map that GetGlyph reads. The slot table owns the fonts made through
 * getFont; a font from a direct createFont call belongs to the caller.
 */
#include "TavoEngine/gfx/tavoFont.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

// The position in this table is the font id, so reordering it would change what each id draws.
const char* const kFontFiles[kFontIdCount] = {
    "SpecialChars.fnt",      "Badges.fnt",         "RoomIcons.fnt",       "Droid_Sans.fnt",
    "Droid_Sans_Mono.fnt",   "Droid_Sans_Bold.fnt", "Droid_Sans_BigNumbers.fnt", "gunner.fnt",
    "ocr.fnt",               "Roboto.fnt",         "Roboto66.fnt",        "Roboto_Bold.fnt",
    "SimSun_Bold.fnt",       "SimSun_Bold_J.fnt",  "Dotum_Bold_K.fnt",    "SimSun_Bold_T.fnt",
    "[fallback]",
};

constexpr const char* kFontFolder   = "data/obj/fonts/";
constexpr size_t      kPageNameSize = 128;

// Filled on demand by getFont. A failed load leaves the slot null, so the next request tries the
// file again.
CFont* g_fonts[kFontIdCount] = {};

std::string& fontError() {
    static std::string error;
    return error;
}

void fontReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fontReport(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fontError() = text;
    std::fprintf(stderr, "fonts: %s\n", text);
}

// A clone of a base material under the font's name with the page as its
// colour texture; null when the base material is not defined.
std::unique_ptr<CMaterial> clonePageMaterial(const char* baseName, const std::string& fontName, CTexture* page) {
    CMaterial* base = getMaterial(baseName);
    if (base == nullptr) return nullptr;
    std::unique_ptr<CMaterial> material(base->Clone(fontName.c_str()));
    if (material) material->textures[kSlotColor] = page;
    return material;
}

// An integer text: an optional '-' and at least one digit.
bool isCodeNumber(const char* text) {
    const char* p = text[0] == '-' ? text + 1 : text;
    if (*p == '\0') return false;
    for (; *p != '\0'; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

bool isAsciiLetter(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

GlyphMetrics glyphMetrics(const FontGlyph& glyph, float scale, int pageWidth, int pageHeight) {
    GlyphMetrics m;
    m.found        = true;
    m.width        = glyph.width * scale;
    m.height       = glyph.height * scale;
    m.xOffset      = glyph.xOffset * scale;
    m.yOffset      = glyph.yOffset * scale;
    m.extraAdvance = glyph.extraAdvance * scale;
    if (pageWidth > 0) {
        const float w = static_cast<float>(pageWidth);
        // Both edges move by half a texel, so the span stays exactly the glyph's width: x 20 and
        // width 10 on a 256 page give 20.5 / 256 to 30.5 / 256.
        m.u0 = (glyph.x + 0.5f) / w;
        m.u1 = (glyph.x + glyph.width + 0.5f) / w;
    }
    if (pageHeight > 0) {
        const float h = static_cast<float>(pageHeight);
        m.v0 = (glyph.y + 0.5f) / h;
        m.v1 = (glyph.y + glyph.height + 0.5f) / h;
    }
    return m;
}

CFont::CFont() = default;
CFont::~CFont() = default;

// The name is kept, since reports and the material clones use it. The line height must return to 0
// because Load takes 0 to mean not yet set.
void CFont::Clear() {
    page = nullptr;
    previousPage = nullptr;
    material2D.reset();
    previousMaterial2D.reset();
    material3D.reset();
    spaceAdvance = kInitialSpaceAdvance;
    lineHeight = 0.0f;
    glyphs.clear();
}

// Expects the tokens page, id, number, file, name, which puts the name at index 4. False means a
// refused name only; a missing texture or base material does not change the result.
bool CFont::ReadPageLine(const CConsoleArgs& line) {
    const char* file = line.Arg(4);
    if (!isSafeMemberPath(file)) {
        // The name itself is not echoed: it may hold control characters.
        fontReport("%s: page name refused (it would leave %s)", name.c_str(), kFontFolder);
        return false;
    }
    // The name is cut to the buffer; a cut name simply names no texture.
    char pageName[kPageNameSize];
    std::snprintf(pageName, sizeof pageName, "fonts/%s", file);

    // One earlier page is remembered. Its 2D material has to be moved out first, or the assignment
    // below would destroy it; the earlier 3D material is not kept.
    if (page != nullptr || material2D) {
        previousPage = page;
        previousMaterial2D = std::move(material2D);
    }
    page = getTexture(pageName, false, 0);
    material2D = clonePageMaterial("mat_font2dbase", name, page);
    material3D = clonePageMaterial("mat_font3dbase", name, page);
    return true;
}

bool CFont::Load(const char* fileName) {
    if (fileName == nullptr || !isSafeMemberPath(fileName)) {
        fontReport("font name refused: %s", fileName != nullptr ? fileName : "(null)");
        return false;
    }
    if (name.empty()) name = fileName;
    std::string path = std::string(kFontFolder) + fileName;
    // A dot anywhere in the name, even in a folder part, suppresses the extension.
    if (std::strchr(fileName, '.') == nullptr) path += ".fnt";

    CScriptFile file;
    if (!file.Open(path.c_str(), 0)) {
        fontReport("%s: font file not found", path.c_str());
        return false;
    }
    // Set before the first NextLine: splitting on '=' turns "x=10" into two tokens, which the key
    // and value loops below rely on.
    file.args.splitOnComma = false;
    file.args.splitOnEquals = true;

    bool refused = false;
    while (file.NextLine()) {
        const CConsoleArgs& line = file.args;
        if (line.ArgIs(0, "page")) {
            if (line.HasArgs(5) && !ReadPageLine(line)) refused = true;
        } else if (line.ArgIs(0, "common")) {
            // Walks key and value pairs; the bound skips a last key that has no value.
            for (int i = 1; i + 1 < line.tokenCount; i += 2) {
                if (line.ArgIs(i, "lineHeight"))
                    lineHeight = line.ArgFloat(i + 1);
                else if (line.ArgIs(i, "base"))
                    spaceAdvance = line.ArgFloat(i + 1);
            }
        } else if (line.ArgIs(0, "char")) {
            if (!line.HasArgs(3)) continue;
            FontGlyph glyph;
            const char* id = line.Arg(2);
            // A numeric id is the code itself, so "7" means code 7, not the digit character.
            // Otherwise the first byte is sign-extended: 0xE9 becomes 0xFFFFFFE9.
            glyph.code = isCodeNumber(id) ? static_cast<uint32_t>(line.ArgInt(2))
                                          : static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(id[0])));
            // Width must come before xadvance on the line, as only the excess over the width read
            // so far is stored: width 12 and xadvance 14 give 2.
            for (int i = 3; i + 1 < line.tokenCount; i += 2) {
                const float value = line.ArgFloat(i + 1);
                if (line.ArgIs(i, "x"))             glyph.x = value;
                else if (line.ArgIs(i, "y"))        glyph.y = value;
                else if (line.ArgIs(i, "width"))    glyph.width = value;
                else if (line.ArgIs(i, "height"))   glyph.height = value;
                else if (line.ArgIs(i, "xoffset"))  glyph.xOffset = value;
                else if (line.ArgIs(i, "yoffset"))  glyph.yOffset = value;
                else if (line.ArgIs(i, "xadvance")) glyph.extraAdvance = value - glyph.width;
            }
            // Without an earlier line height, the first glyph's height stands in; a later common
            // line still replaces it.
            if (lineHeight == 0.0f) lineHeight = glyph.height;
            // A repeated code replaces the earlier glyph.
            glyphs[glyph.code] = glyph;
        }
    }
    // Only the page decides success; a font without any glyphs still loads.
    if (page == nullptr) {
        fontReport("%s: no usable page%s", path.c_str(), refused ? " (a page name was refused)" : "");
        return false;
    }
    return true;
}

// Clearing first keeps glyphs of the old file from surviving. The CFont object stays the same, but
// pointers from FindGlyph become invalid.
bool CFont::Reload(const char* fileName) {
    Clear();
    return Load(fileName);
}

const FontGlyph* CFont::FindGlyph(uint32_t code) const {
    auto it = glyphs.find(code);
    return it != glyphs.end() ? &it->second : nullptr;
}

const FontGlyph* CFont::LookupGlyph(uint32_t code) const {
    if (const FontGlyph* glyph = FindGlyph(code)) return glyph;
    // Flipping bit 0x20 switches the case, 'a' (0x61) to 'A' (0x41) and back, so a font with one
    // case serves both.
    if (isAsciiLetter(code)) return FindGlyph(code ^ 0x20u);
    return nullptr;
}

bool CFont::GetGlyph(uint32_t code, float scale, GlyphMetrics& out) const {
    out = GlyphMetrics();
    if (code == 0) return false;
    // The space never consults the glyph map; its advance comes from the common line's "base"
    // value and is returned in xOffset.
    if (code == 32) {
        out.xOffset = spaceAdvance * scale;
        return true;
    }
    const FontGlyph* glyph = LookupGlyph(code);
    if (glyph == nullptr) return false;
    out = glyphMetrics(*glyph, scale, page != nullptr ? page->width : 0, page != nullptr ? page->height : 0);
    return true;
}

const char* fontFileName(int id) {
    return id >= 0 && id < kFontIdCount ? kFontFiles[id] : nullptr;
}

int resolveFontId(int id, float* scale) {
    if (id < 0 || id >= kFontIdCount) return -1;
    int language = languageFont();
    int fallback = languageFallbackFont();
    if (language < 0 || language >= kFontIdCount) language = 0;
    if (fallback < 0 || fallback >= kFontIdCount) fallback = 0;

    // With language font 12, id 9 becomes 12, and the fallback id becomes 12 with the scale
    // doubled.
    if (language != 0) {
        const bool kept = id == 0 || id == 1 || id == 2 || id == 7 || id == 8;
        if (!kept) {
            if (id == kFontFallback && scale != nullptr) *scale *= 2.0f;
            id = language;
        }
    }
    // Reached with the fallback id only when no language font replaced it. Fallback font 14 gives
    // 14 at double scale; none gives the gunner font at the scale passed in.
    if (fallback == 0) {
        if (id == kFontFallback) id = kFontGunner;
    } else if (id == kFontFallback) {
        if (scale != nullptr) *scale *= 2.0f;
        id = fallback == kFontFallback ? kFontGunner : fallback;
    }
    return id;
}

CFont* createFont(const char* fileName) {
    auto font = std::make_unique<CFont>();
    font->name = fileName != nullptr ? fileName : "";
    if (!font->Load(fileName)) return nullptr;
    return font.release();
}

CFont* getFont(int id, float* scale) {
    // The scale is multiplied in place, even if the load then fails, so passing the same variable
    // again can double it again.
    id = resolveFontId(id, scale);
    if (id < 0 || id == kFontFallback) return nullptr;
    if (g_fonts[id] == nullptr) g_fonts[id] = createFont(kFontFiles[id]);
    return g_fonts[id];
}

void reloadFonts() {
    for (CFont* font : g_fonts)
        if (font != nullptr) {
            const std::string fileName = font->name;
            // The result is not checked: a font whose file no longer loads stays in its slot
            // without a page.
            font->Reload(fileName.c_str());
        }
}

// Unlike getFont, this neither resolves the id nor loads anything.
CFont* fontSlot(int id) {
    return id >= 0 && id < kFontIdCount ? g_fonts[id] : nullptr;
}

void destroyFonts() {
    // Taken by reference so that the slot itself becomes null and a later getFont loads afresh.
    for (CFont*& font : g_fonts) {
        delete font;
        font = nullptr;
    }
}

const std::string& lastFontError() {
    return fontError();
}
