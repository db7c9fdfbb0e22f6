// The font generator's descriptions: the build reads them from the data
// tree, and a description is text anyone may edit. Any bytes are refused
// with a message that names the line (inside the text) or the whole
// description, or give a description within the generator's limits; a
// small one is then made on its DejaVu face (when the machine has it) into
// a font whose glyphs lie on the page and whose page the engine's DDS
// reader takes, the same bytes every time.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoDds.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tools/fontGen/fontGen.h"

namespace {

// Rasterising is proportional to the glyphs and their size: larger fonts
// are parsed but not made, so each input stays quick.
constexpr int    kMadeSize   = 24;
constexpr size_t kMadeGlyphs = 96;

bool messageNamesALine(const std::string& error, int lines) {
    if (error.rfind("the description has no ", 0) == 0) return true;
    if (error.rfind("line ", 0) != 0) return false;
    const int line = std::atoi(error.c_str() + 5);
    return line >= 1 && line <= lines && error.find(": ", 5) != std::string::npos;
}

const std::vector<uint8_t>& faceOf(const std::string& file) {
    static std::map<std::string, std::vector<uint8_t>> faces;
    auto it = faces.find(file);
    if (it == faces.end()) {
        std::vector<uint8_t> bytes;
        FILE* f = std::fopen((std::string(defaultFontFaceFolder()) + "/" + file).c_str(), "rb");
        if (f != nullptr) {
            uint8_t buffer[65536];
            size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
            std::fclose(f);
        }
        it = faces.emplace(file, std::move(bytes)).first;
    }
    return it->second;
}

}  // namespace

bool fuzzFontSource(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int lines = 1;
    for (char c : text) lines += c == '\n';
    FontDescription d;
    std::string error;
    if (!parseFontDescription(text, d, error)) return messageNamesALine(error, lines);
    if (d.face.empty() || d.face.find('/') != std::string::npos || d.size < kFontMinSize || d.size > kFontMaxSize ||
        d.pageWidth < kFontMinPage || d.pageWidth > kFontMaxPage || d.pageHeight < kFontMinPage ||
        d.pageHeight > kFontMaxPage || d.padding < 0 || d.padding > kFontMaxPadding || d.chars.empty() ||
        d.chars.size() > kFontMaxGlyphs)
        return false;
    std::set<uint32_t> codes;
    for (const FontCharSpec& c : d.chars)
        if (c.code == 0 || c.code > kFontMaxCode || c.codepoint > 0x10FFFF || !codes.insert(c.code).second) return false;

    // The faces are the machine's own: only names of the DejaVu family are
    // opened.
    if (d.face.rfind("DejaVu", 0) != 0 || d.size > kMadeSize || d.chars.size() > kMadeGlyphs) return true;
    const std::vector<uint8_t>& face = faceOf(d.face);
    if (face.empty()) return true;
    GeneratedFont font, again;
    if (!generateFont(d, face, "F_0.dds", font, error)) return !error.empty();
    if (!generateFont(d, face, "F_0.dds", again, error)) return false;
    if (font.page != again.page || font.fontText != again.fontText) return false;
    if (font.glyphs.size() != d.chars.size()) return false;
    for (const GeneratedGlyph& g : font.glyphs)
        if (g.width < 0 || g.height < 0 || (g.width > 0 && (g.x < d.padding || g.y < d.padding ||
                                                           g.x + g.width + d.padding > d.pageWidth ||
                                                           g.y + g.height + d.padding > d.pageHeight)))
            return false;
    renderer::CTextureDesc desc;
    if (!readDds(font.page.data(), font.page.size(), desc, error)) return false;
    return desc.width == static_cast<uint32_t>(d.pageWidth) && desc.height == static_cast<uint32_t>(d.pageHeight) &&
           (desc.mipCount > 1) == d.mips && font.fontText.rfind("info face=", 0) == 0;
}
