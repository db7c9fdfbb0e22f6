#pragma once
// The engine's colour value and its packed and HSV forms.
//
// A Color is four floats, red, green, blue, alpha, each normally 0..1.
// Two 32-bit packed layouts exist, one byte a component:
//
//   ABGR  red in the low byte, then green, blue, alpha in the high byte:
//         vertex colours handed to the renderer
//   RGBA  red in the high byte, then green, blue, alpha in the low byte:
//         colour values written in data files and symbols
//
// Packing multiplies each component by 255 and truncates toward zero; the
// integers are NOT clamped or masked, so a component outside 0..1 spills
// into its neighbours' bytes. Callers pass components in 0..1.
//
// HSV: hue in degrees 0..360 (-1 for black), saturation and value 0..1.
// A grey that is not black has hue 0 (its delta is zero, so there is no
// hue to compute; 0 keeps HSV blends of greys finite). Converting back, the
// hue wraps around the circle: 360 is red like 0, -60 is magenta like 300.
//
// Text: `colorFromText` reads a colour (or any four floats) the way
// `vec3FromText` reads a vector: the text is tokenised by the console
// tokenizer with blanks, ',' and '=' separating (double quotes group, "//"
// starts a comment) and one lone token is split once more, so "1 0 0 1",
// "1,0,0,1" and one quoted "1 0 0 1" all read alike. One number sets all
// four components; four or more set them in order from the first four; no
// number, two or three numbers give all zeros. A token without a numeric
// prefix reads as 0.
//
// Plain value operations; any thread.

#include <cstdint>

struct Color {
    float r, g, b, a;
};

struct ColorHSV {
    float h;   // degrees 0..360, -1 for black
    float s;
    float v;
};

Color    colorScale(const Color& c, float factor);      // all four components, alpha too

uint32_t colorToPackedABGR(const Color& c);
uint32_t colorToPackedRGBA(const Color& c);
// Each component held within 0..1 first (NaN reads as 0), so that nothing
// spills into the neighbouring bytes: the form vertex colours take.
uint32_t colorToPackedABGRClamped(const Color& c);
Color    colorFromPackedABGR(uint32_t packed);
Color    colorFromPackedRGBA(uint32_t packed);

Color    colorFromText(const char* text);                // null reads as ""

ColorHSV colorToHSV(const Color& c);
void     colorFromHSV(Color& c, float hue, float saturation, float value);   // sets r, g, b; keeps a

// Blends of a and b with the given weights. Both return exactly a when
// weightA is 1 or weightB is 0, and exactly b when weightA is 0 or weightB
// is 1 (tested in that order). Otherwise colorBlend weighs every component,
// alpha included; colorBlendHSV weighs hue, saturation and value and
// returns alpha 1.
Color    colorBlend(const Color& a, const Color& b, float weightA, float weightB);
Color    colorBlendHSV(const Color& a, const Color& b, float weightA, float weightB);
