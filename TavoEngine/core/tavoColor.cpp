/*
 * Scales, packs, blends and parses four-float colours. Packing and unpacking each go through one
 * helper, so both byte orders round alike and differ only in their shifts. The HSV blend takes the
 * longest path: both colours go to HSV, the weights apply there, and `colorFromHSV` brings the
 * result back. Text is split by a local console tokenizer, and no function keeps state between
 * calls.
 */
#include "TavoEngine/core/tavoColor.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

// Truncation toward zero of component x 255, not clamped: out-of-range
// components deliberately spill into the neighbouring bytes.
uint32_t packComponent(float x) {
    // The step through int32_t keeps negative values defined: -0.5 gives -127, then 0xFFFFFF81,
    // which sets every higher byte once it is ORed in. Within range, 0.5 gives 127.5 and so 127.
    return static_cast<uint32_t>(static_cast<int32_t>(x * 255.0f));
}

float unpackByte(uint32_t packed, int shift) {
    return static_cast<float>((packed >> shift) & 0xFFu) / 255.0f;
}

}  // namespace

Color colorScale(const Color& c, float factor) {
    return Color{c.r * factor, c.g * factor, c.b * factor, c.a * factor};
}

uint32_t colorToPackedABGR(const Color& c) {
    uint32_t packed = packComponent(c.a);
    packed = (packed << 8) | packComponent(c.b);
    packed = (packed << 8) | packComponent(c.g);
    packed = (packed << 8) | packComponent(c.r);
    return packed;
}

uint32_t colorToPackedRGBA(const Color& c) {
    uint32_t packed = packComponent(c.r);
    packed = (packed << 8) | packComponent(c.g);
    packed = (packed << 8) | packComponent(c.b);
    packed = (packed << 8) | packComponent(c.a);
    return packed;
}

uint32_t colorToPackedABGRClamped(const Color& c) {
    // The test x > 0 is false for NaN, so NaN takes the 0 branch and never reaches the cast to an
    // integer, which is undefined for it.
    auto unit = [](float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; };
    return colorToPackedABGR(Color{unit(c.r), unit(c.g), unit(c.b), unit(c.a)});
}

// 0xFF0000FF reads as opaque red: the low byte gives red 1, the high byte alpha 1.
Color colorFromPackedABGR(uint32_t packed) {
    return Color{unpackByte(packed, 0), unpackByte(packed, 8), unpackByte(packed, 16), unpackByte(packed, 24)};
}

Color colorFromPackedRGBA(uint32_t packed) {
    return Color{unpackByte(packed, 24), unpackByte(packed, 16), unpackByte(packed, 8), unpackByte(packed, 0)};
}

ColorHSV colorToHSV(const Color& c) {
    const float maxC = std::max(c.r, std::max(c.g, c.b));
    const float minC = std::min(c.r, std::min(c.g, c.b));
    ColorHSV hsv{0.0f, 0.0f, maxC};
    // Black has to leave before the division by maxC below.
    if (maxC == 0.0f) {
        hsv.h = -1.0f;
        return hsv;
    }
    const float delta = maxC - minC;
    hsv.s = delta / maxC;
    if (delta == 0.0f)
        return hsv;   // grey: hue 0
    float h;
    // With red largest the quotient runs from -1 to 1, and a negative one is lifted by 360 below:
    // {1, 0, 0.5} gives -0.5, then -30, then 330.
    if (c.r == maxC)      h = (c.g - c.b) / delta;
    else if (c.g == maxC) h = 2.0f + (c.b - c.r) / delta;
    else                  h = 4.0f + (c.r - c.g) / delta;
    hsv.h = h * 60.0f;
    if (hsv.h < 0.0f)
        hsv.h += 360.0f;
    return hsv;
}

void colorFromHSV(Color& c, float hue, float saturation, float value) {
    if (saturation == 0.0f) {
        c.r = c.g = c.b = value;
        return;
    }
    // Sector i of the hue circle, f the position within it. Hue wraps, so
    // 360 is red again (sector 0) rather than falling into the last case.
    const float h      = hue * (1.0f / 60.0f);
    const float sector = std::floor(h);
    const float f      = h - sector;
    // fmod keeps the sign, so a negative sector needs the lift by 6: hue -60 gives sector -1, then
    // 5, with f 0, and the default case yields magenta.
    int         i      = static_cast<int>(std::fmod(sector, 6.0f));
    if (i < 0)
        i += 6;
    const float p = (1.0f - saturation) * value;
    const float q = (1.0f - saturation * f) * value;
    const float t = (1.0f - saturation * (1.0f - f)) * value;
    switch (i) {
    case 0:  c.r = value; c.g = t;     c.b = p;     break;
    case 1:  c.r = q;     c.g = value; c.b = p;     break;
    case 2:  c.r = p;     c.g = value; c.b = t;     break;
    case 3:  c.r = p;     c.g = q;     c.b = value; break;
    case 4:  c.r = t;     c.g = p;     c.b = value; break;
    default: c.r = value; c.g = p;     c.b = q;     break;
    }
}

Color colorBlend(const Color& a, const Color& b, float weightA, float weightB) {
    if (weightA == 1.0f || weightB == 0.0f) return a;
    if (weightA == 0.0f || weightB == 1.0f) return b;
    return Color{a.r * weightA + b.r * weightB,
                 a.g * weightA + b.g * weightB,
                 a.b * weightA + b.b * weightB,
                 a.a * weightA + b.a * weightB};
}

Color colorBlendHSV(const Color& a, const Color& b, float weightA, float weightB) {
    if (weightA == 1.0f || weightB == 0.0f) return a;
    if (weightA == 0.0f || weightB == 1.0f) return b;
    // Hues are weighed as plain numbers, not along the shorter arc: 0 and 300 at half each give
    // 150.
    const ColorHSV ha = colorToHSV(a);
    const ColorHSV hb = colorToHSV(b);
    Color out{0.0f, 0.0f, 0.0f, 1.0f};
    colorFromHSV(out,
                 ha.h * weightA + hb.h * weightB,
                 ha.s * weightA + hb.s * weightB,
                 ha.v * weightA + hb.v * weightB);
    return out;
}

Color colorFromText(const char* text) {
    Color c = {0.0f, 0.0f, 0.0f, 0.0f};
    if (text == nullptr)
        return c;
    CConsoleArgs args;
    args.splitOnEquals = true;      // commas split by default
    args.TokenizeStr(text);
    // A quoted "1 0 0 1" arrives as one token, and the second pass splits it into four. The token
    // is copied out before Reset, so that pass does not read from the tokenizer it is refilling.
    if (args.tokenCount == 1) {
        const std::string only = args.GetArgString(0);
        args.Reset();
        args.splitOnEquals = true;
        args.TokenizeStr(only.c_str());
    }
    if (args.tokenCount == 1) {
        const float v = args.ArgFloat(0);
        c = {v, v, v, v};
    } else if (args.tokenCount >= 4) {
        c = {args.ArgFloat(0), args.ArgFloat(1), args.ArgFloat(2), args.ArgFloat(3)};
    }
    return c;
}
