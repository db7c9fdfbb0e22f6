// The texture generator's descriptions: the build reads them from the data
// tree, and a description is text anyone may edit. Any bytes are refused
// with a message that names the line (inside the text) or the whole
// description, or make a DDS file that the engine's reader takes with the
// size, format and mip chain the description asked for, the same bytes
// every time.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoDds.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tools/texGen/texDescription.h"

namespace {

// Painting is proportional to the canvas: larger canvases are parsed but
// not painted, so each input stays quick.
constexpr long kPaintedPixels = 128 * 128;

bool messageNamesALine(const std::string& error, int lines) {
    if (error.rfind("the description has no ", 0) == 0) return true;
    if (error.rfind("line ", 0) != 0) return false;
    const int line = std::atoi(error.c_str() + 5);
    return line >= 1 && line <= lines && error.find(": ", 5) != std::string::npos;
}

}  // namespace

bool fuzzTextureSource(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int lines = 1;
    for (char c : text) lines += c == '\n';
    TexDescription description;
    std::string error;
    if (!parseTexDescription(text, description, error)) return messageNamesALine(error, lines);
    if (description.width < 1 || description.width > kTexMaxSide || description.height < 1 ||
        description.height > kTexMaxSide || description.layers.empty())
        return false;
    for (const TexLayer& l : description.layers)
        if (l.x < 0 || l.y < 0 || l.w < 1 || l.h < 1 || l.x + l.w > description.width ||
            l.y + l.h > description.height)
            return false;
    if (static_cast<long>(description.width) * description.height > kPaintedPixels) return true;

    std::vector<uint8_t> file, again;
    if (!generateTextureFile(text, file, error) || !generateTextureFile(text, again, error)) return false;
    if (file != again) return false;
    renderer::CTextureDesc desc;
    if (!readDds(file.data(), file.size(), desc, error)) return false;
    return desc.width == static_cast<uint32_t>(description.width) &&
           desc.height == static_cast<uint32_t>(description.height) && desc.format == description.format &&
           (desc.mipCount > 1) == (description.mips && (description.width > 1 || description.height > 1)) &&
           !desc.cube;
}
