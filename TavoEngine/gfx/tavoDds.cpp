/*
 * Converts between DDS file bytes and the renderer's texture description. readDds checks the
 * header field by field and then records where each surface lies in the caller's buffer, without
 * copying pixels. encodeDds goes the other way, writing a header and appending the description's
 * surfaces in their order. writeDds starts from raw RGBA8 faces, makes smaller levels with
 * ddsHalveRgba8, compresses them if asked and hands the result to encodeDds. Surfaces run face by
 * face, each from its largest level down, and failures return false with a text in error.
 */
#include "TavoEngine/gfx/tavoDds.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

using renderer::CTextureDesc;
using renderer::CTextureSurface;
using renderer::TextureFormat;

namespace {

// These are masks on a pixel read as a little-endian word, so kMaskR covers the first byte in
// memory. RGBA files use them in this order; BGRA files have the red and blue masks swapped.
constexpr uint32_t kMaskR = 0x000000FF, kMaskG = 0x0000FF00, kMaskB = 0x00FF0000, kMaskA = 0xFF000000;

// Assembling single bytes works at any alignment and on any host byte order. The casts come before
// the shifts because a byte promotes to int, and 0x80 or more shifted by 24 would not fit a signed
// one.
uint32_t getU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The first character goes into the lowest byte, matching getU32: "DXT1" becomes 0x31545844. Going
// through uint8_t stops a negative char from spreading its sign into the upper bytes.
constexpr uint32_t fourCc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

constexpr uint32_t kFourCcDxt1 = fourCc('D', 'X', 'T', '1');
constexpr uint32_t kFourCcDxt3 = fourCc('D', 'X', 'T', '3');
constexpr uint32_t kFourCcDxt5 = fourCc('D', 'X', 'T', '5');
constexpr uint32_t kFourCcDx10 = fourCc('D', 'X', '1', '0');

bool isBlockFormat(TextureFormat format) {
    return format == TextureFormat::dxt1 || format == TextureFormat::dxt3 || format == TextureFormat::dxt5;
}

// Counts halvings of the longer side, as the shorter one just stays at 1. For 300 x 20 the sides
// are 300, 150, 75, 37, 18, 9, 4, 2, 1, which makes 9 levels.
uint32_t maxLevels(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    for (uint32_t side = std::max(width, height); side > 1; side >>= 1) ++levels;
    return levels;
}

// Declared separately because GCC does not take a trailing attribute on a definition. It has the
// compiler check the arguments from the fourth on against the format in the third.
bool refuse(renderer::CTextureDesc& desc, std::string& error, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Returns false in every case so that callers can fail in one statement, and resets desc so that
// no half-filled description gets out. Texts longer than 199 characters are cut.
bool refuse(renderer::CTextureDesc& desc, std::string& error, const char* format, ...) {
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    error = text;
    desc = CTextureDesc();
    return false;
}

// A four-character code as text, unprintable bytes as '?'.
std::string fourCcText(uint32_t code) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(code >> (8 * i));
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

}  // namespace

// The surfaces in desc point into data, so the buffer has to outlive the description and stay
// unchanged while it is in use.
bool readDds(const uint8_t* data, size_t size, CTextureDesc& desc, std::string& error) {
    desc = CTextureDesc();
    error.clear();
    // The header reads below have no bounds checks of their own; they depend on this length test.
    if (data == nullptr || size < kDdsFileHeader)
        return refuse(desc, error, "DDS file of %zu bytes, shorter than its %u-byte header", data ? size : 0,
                      kDdsFileHeader);
    if (getU32(data) != kDdsMagic) return refuse(desc, error, "not a DDS file (it does not begin with \"DDS \")");
    const uint32_t headerSize = getU32(data + kDdsOffSize);
    if (headerSize != kDdsHeaderSize)
        return refuse(desc, error, "DDS header size %u, not %u", headerSize, kDdsHeaderSize);
    const uint32_t pfSize = getU32(data + kDdsOffPfSize);
    if (pfSize != kDdsPixelFormatSize)
        return refuse(desc, error, "DDS pixel-format size %u, not %u", pfSize, kDdsPixelFormatSize);

    const uint32_t flags = getU32(data + kDdsOffFlags);
    const uint32_t width = getU32(data + kDdsOffWidth), height = getU32(data + kDdsOffHeight);
    const uint32_t caps2 = getU32(data + kDdsOffCaps2);
    if (width == 0 || height == 0 || width > renderer::kMaxTextureSize || height > renderer::kMaxTextureSize)
        return refuse(desc, error, "DDS size %u x %u outside 1..%u", width, height, renderer::kMaxTextureSize);
    // A depth field of 0 or 1 still counts as a flat texture, and the field is looked at only when
    // its flag is set.
    if ((caps2 & kDdsCaps2Volume) != 0 || ((flags & kDdsdDepth) != 0 && getU32(data + kDdsOffDepth) > 1))
        return refuse(desc, error, "DDS volume textures are not supported");
    const bool cube = (caps2 & kDdsCaps2Cube) != 0;
    if (cube && (caps2 & kDdsCaps2AllFaces) != kDdsCaps2AllFaces)
        return refuse(desc, error, "DDS cube map without all six faces (face bits %#x)", caps2 & kDdsCaps2AllFaces);
    if (cube && width != height) return refuse(desc, error, "DDS cube map of %u x %u faces, not square", width, height);

    // A level count of 0 beside the flag is the customary way of saying one.
    uint32_t mipCount = 1;
    if ((flags & kDdsdMipMapCount) != 0) mipCount = std::max<uint32_t>(1, getU32(data + kDdsOffMipCount));
    const uint32_t levelsMax = maxLevels(width, height);
    // The cap also keeps the shifts by level below in range: a 32-bit size has at most 32 levels,
    // so the shift count never goes past 31.
    if (mipCount > levelsMax)
        return refuse(desc, error, "DDS level count %u above the %u a %u x %u texture has", mipCount, levelsMax, width,
                      height);

    const uint32_t pfFlags = getU32(data + kDdsOffPfFlags);
    TextureFormat format;
    // The four-character code takes precedence when a file sets both this flag and the RGB one.
    if ((pfFlags & kDdpfFourCc) != 0) {
        const uint32_t code = getU32(data + kDdsOffPfFourCc);
        if (code == kFourCcDxt1) format = TextureFormat::dxt1;
        else if (code == kFourCcDxt3) format = TextureFormat::dxt3;
        else if (code == kFourCcDxt5) format = TextureFormat::dxt5;
        else if (code == kFourCcDx10) return refuse(desc, error, "DDS files with the extended \"DX10\" header are not supported");
        else return refuse(desc, error, "DDS pixel format \"%s\" is not supported", fourCcText(code).c_str());
    } else if ((pfFlags & kDdpfRgb) != 0) {
        const uint32_t bits = getU32(data + kDdsOffPfBits);
        const uint32_t r = getU32(data + kDdsOffPfMasks), g = getU32(data + kDdsOffPfMasks + 4),
                       b = getU32(data + kDdsOffPfMasks + 8), a = getU32(data + kDdsOffPfMasks + 12);
        // All four masks have to match exactly, so a 32-bit layout that declares no alpha mask is
        // refused, not read as opaque.
        if (bits == 32 && r == kMaskR && g == kMaskG && b == kMaskB && a == kMaskA) format = TextureFormat::rgba8;
        else if (bits == 32 && r == kMaskB && g == kMaskG && b == kMaskR && a == kMaskA) format = TextureFormat::bgra8;
        else
            return refuse(desc, error, "DDS pixel layout of %u bits with masks %08x %08x %08x %08x is not supported",
                          bits, r, g, b, a);
    } else {
        return refuse(desc, error, "DDS pixel format with flags %#x is not supported", pfFlags);
    }

    // The pitch or linear size, when the header claims one for its format.
    const uint32_t pitch = getU32(data + kDdsOffPitch);
    const uint32_t topSize = renderer::textureLevelSize(format, width, height);
    if (!isBlockFormat(format) && (flags & kDdsdPitch) != 0 && pitch != width * 4)
        return refuse(desc, error, "DDS row pitch %u, rows of %u pixels take %u bytes", pitch, width, width * 4);
    if (isBlockFormat(format) && (flags & kDdsdLinearSize) != 0 && pitch != topSize)
        return refuse(desc, error, "DDS linear size %u, its first level takes %u bytes", pitch, topSize);

    const uint32_t faces = cube ? 6 : 1;
    // Summed in 64 bits so that the total over levels and faces cannot wrap before it is compared
    // with the file size.
    uint64_t faceBytes = 0;
    for (uint32_t l = 0; l < mipCount; ++l) faceBytes += renderer::textureLevelSize(format, width >> l, height >> l);
    const uint64_t need = faceBytes * faces;
    const size_t have = size - kDdsFileHeader;
    // Both missing and surplus bytes are refused. The equality is what lets the loop below step
    // through the data without further checks, as its last surface ends exactly at the end of the
    // buffer.
    if (need != have)
        return refuse(desc, error, "DDS %s of %u level%s takes %llu bytes after the header, the file holds %zu",
                      cube ? "cube map" : "texture", mipCount, mipCount == 1 ? "" : "s",
                      static_cast<unsigned long long>(need), have);

    desc.format = format;
    desc.width = width;
    desc.height = height;
    desc.mipCount = mipCount;
    desc.cube = cube;
    const uint8_t* at = data + kDdsFileHeader;
    for (uint32_t f = 0; f < faces; ++f) {
        for (uint32_t l = 0; l < mipCount; ++l) {
            const uint32_t n = renderer::textureLevelSize(format, width >> l, height >> l);
            desc.surfaces.push_back({at, n});
            at += n;
        }
    }
    std::string why;
    // On refusal the surfaces already pushed are dropped along with the rest of desc.
    if (!renderer::validateTextureDesc(desc, why)) return refuse(desc, error, "DDS texture refused: %s", why.c_str());
    return true;
}

// out is emptied before the surfaces are read, so they must not point into it. After a failure it
// stays empty.
bool encodeDds(const CTextureDesc& desc, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    error.clear();
    if (!renderer::validateTextureDesc(desc, error)) {
        error = "DDS writer: " + error;
        return false;
    }
    // Starts as zeros, so header fields that are not written below read as 0.
    uint8_t header[kDdsFileHeader] = {};
    const bool block = isBlockFormat(desc.format);
    putU32(header, kDdsMagic);
    putU32(header + kDdsOffSize, kDdsHeaderSize);
    // The level-count flag is set even for a single level, with a count of 1 beside it. The last
    // flag tells a reader whether the pitch field holds a row pitch or the size of the first
    // level.
    putU32(header + kDdsOffFlags, kDdsdCaps | kDdsdHeight | kDdsdWidth | kDdsdPixelFormat | kDdsdMipMapCount |
                                      (block ? kDdsdLinearSize : kDdsdPitch));
    putU32(header + kDdsOffHeight, desc.height);
    putU32(header + kDdsOffWidth, desc.width);
    putU32(header + kDdsOffPitch, block ? renderer::textureLevelSize(desc.format, desc.width, desc.height)
                                        : desc.width * 4);
    putU32(header + kDdsOffMipCount, desc.mipCount);
    putU32(header + kDdsOffPfSize, kDdsPixelFormatSize);
    switch (desc.format) {
        case TextureFormat::rgba8:
        case TextureFormat::bgra8: {
            const bool rgba = desc.format == TextureFormat::rgba8;
            putU32(header + kDdsOffPfFlags, kDdpfRgb | kDdpfAlphaPixels);
            putU32(header + kDdsOffPfBits, 32);
            putU32(header + kDdsOffPfMasks, rgba ? kMaskR : kMaskB);
            putU32(header + kDdsOffPfMasks + 4, kMaskG);
            putU32(header + kDdsOffPfMasks + 8, rgba ? kMaskB : kMaskR);
            putU32(header + kDdsOffPfMasks + 12, kMaskA);
            break;
        }
        // Whatever is neither DXT1 nor DXT3 is labelled DXT5 here, so a format added to the
        // renderer needs a case of its own.
        default:
            putU32(header + kDdsOffPfFlags, kDdpfFourCc);
            putU32(header + kDdsOffPfFourCc, desc.format == TextureFormat::dxt1   ? kFourCcDxt1
                                             : desc.format == TextureFormat::dxt3 ? kFourCcDxt3
                                                                                  : kFourCcDxt5);
            break;
    }
    // A cube map of one level is complex without being mipmapped; a plain texture with several
    // levels is both.
    const bool complex = desc.cube || desc.mipCount > 1;
    putU32(header + kDdsOffCaps,
           kDdsCapsTexture | (complex ? kDdsCapsComplex : 0) | (desc.mipCount > 1 ? kDdsCapsMipMap : 0));
    putU32(header + kDdsOffCaps2, desc.cube ? kDdsCaps2Cube | kDdsCaps2AllFaces : 0);

    size_t total = sizeof header;
    for (const CTextureSurface& s : desc.surfaces) total += s.size;
    out.reserve(total);
    out.insert(out.end(), header, header + sizeof header);
    for (const CTextureSurface& s : desc.surfaces) out.insert(out.end(), s.data, s.data + s.size);
    return true;
}

// Averages 2 x 2 pixel squares. Sizes must be at least 1, because height - 1 would wrap at 0, and
// pixels must hold width x height x 4 bytes; neither is checked here.
std::vector<uint8_t> ddsHalveRgba8(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height) {
    const uint32_t w = std::max(1u, width / 2), h = std::max(1u, height / 2);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
        // The clamp matters only when a side is 1, where both samples read the same row. An odd
        // side loses its last row: height 5 gives 2 rows, taken from 0-1 and 2-3.
        const uint32_t y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            for (uint32_t c = 0; c < 4; ++c) {
                const uint32_t sum = pixels[(static_cast<size_t>(y0) * width + x0) * 4 + c] +
                                     pixels[(static_cast<size_t>(y0) * width + x1) * 4 + c] +
                                     pixels[(static_cast<size_t>(y1) * width + x0) * 4 + c] +
                                     pixels[(static_cast<size_t>(y1) * width + x1) * 4 + c];
                // Adding 2 rounds to nearest: 1 + 2 + 2 + 2 = 7 gives 2, where plain division
                // would give 1. Four times 255 still comes out as 255.
                out[(static_cast<size_t>(y) * w + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

namespace {

// One RGBA8 level as DXT1 or DXT5 blocks; a partial block repeats the last
// row and column of the level.
std::vector<uint8_t> compressLevel(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                                   TextureFormat format) {
    // Any format other than DXT5 is treated as DXT1, so the caller has to rule out the rest, as
    // writeDds does.
    const bool alpha = format == TextureFormat::dxt5;
    const uint32_t blockBytes = alpha ? 16 : 8;
    // Rounds up to whole blocks: a 5 x 3 level takes 2 x 1, and in the second block all four
    // columns read source column 4.
    const uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    std::vector<uint8_t> out(static_cast<size_t>(bw) * bh * blockBytes);
    uint8_t source[64];
    for (uint32_t by = 0; by < bh; ++by) {
        for (uint32_t bx = 0; bx < bw; ++bx) {
            for (uint32_t py = 0; py < 4; ++py) {
                const uint32_t y = std::min(by * 4 + py, height - 1);
                for (uint32_t px = 0; px < 4; ++px) {
                    const uint32_t x = std::min(bx * 4 + px, width - 1);
                    std::memcpy(source + (py * 4 + px) * 4, &pixels[(static_cast<size_t>(y) * width + x) * 4], 4);
                }
            }
            // The alpha flag has to agree with blockBytes, since stb_dxt writes 16 bytes with it
            // and 8 without. Without it the source alpha is ignored.
            stb_compress_dxt_block(&out[(static_cast<size_t>(by) * bw + bx) * blockBytes], source, alpha ? 1 : 0,
                                   STB_DXT_HIGHQUAL);
        }
    }
    return out;
}

}  // namespace

bool writeDds(const CDdsSource& source, TextureFormat format, bool mips, std::vector<uint8_t>& out,
              std::string& error) {
    out.clear();
    error.clear();
    char text[160];
    // DXT3 can be read, and encoded from a ready description, but compressLevel has no way to
    // produce it.
    if (format != TextureFormat::rgba8 && format != TextureFormat::dxt1 && format != TextureFormat::dxt5) {
        error = "DDS writer makes RGBA8, DXT1 or DXT5 only";
        return false;
    }
    if (source.width == 0 || source.height == 0 || source.width > renderer::kMaxTextureSize ||
        source.height > renderer::kMaxTextureSize) {
        std::snprintf(text, sizeof text, "DDS writer: size %u x %u outside 1..%u", source.width, source.height,
                      renderer::kMaxTextureSize);
        error = text;
        return false;
    }
    const size_t faces = source.cube ? 6 : 1;
    if (source.faces.size() != faces) {
        std::snprintf(text, sizeof text, "DDS writer: %zu faces given, a %s has %zu", source.faces.size(),
                      source.cube ? "cube map" : "2-D texture", faces);
        error = text;
        return false;
    }
    const size_t faceBytes = static_cast<size_t>(source.width) * source.height * 4;
    for (size_t f = 0; f < faces; ++f) {
        // Halving and compression index the pixels by width and height without checks, so each
        // face must have exactly this size. A 4 x 4 face takes 64 bytes.
        if (source.faces[f].size() != faceBytes) {
            std::snprintf(text, sizeof text, "DDS writer: face %zu holds %zu bytes, %u x %u RGBA8 takes %zu", f,
                          source.faces[f].size(), source.width, source.height, faceBytes);
            error = text;
            return false;
        }
    }

    CTextureDesc desc;
    desc.format = format;
    desc.width = source.width;
    desc.height = source.height;
    desc.cube = source.cube;
    desc.mipCount = mips ? maxLevels(source.width, source.height) : 1;
    // Owns the bytes that the description points at, so it has to live until encodeDds has copied
    // them.
    std::vector<std::vector<uint8_t>> surfaces;   // face-major, as the description wants them
    surfaces.reserve(faces * desc.mipCount);
    for (size_t f = 0; f < faces; ++f) {
        std::vector<uint8_t> level = source.faces[f];
        uint32_t w = source.width, h = source.height;
        for (uint32_t l = 0; l < desc.mipCount; ++l) {
            if (l > 0) {
                // Each level is made from the uncompressed one before it, so block compression
                // losses do not build up. The old w and h are passed in and halved only
                // afterwards; 8 x 2 goes to 4 x 1, 2 x 1 and 1 x 1.
                level = ddsHalveRgba8(level, w, h);
                w = std::max(1u, w / 2);
                h = std::max(1u, h / 2);
            }
            surfaces.push_back(format == TextureFormat::rgba8 ? level : compressLevel(level, w, h, format));
        }
    }
    for (const std::vector<uint8_t>& s : surfaces)
        desc.surfaces.push_back({s.data(), static_cast<uint32_t>(s.size())});
    return encodeDds(desc, out, error);
}
