#pragma once
// Texture descriptions: the short texts the texture generator turns into
// the game's DDS files.
//
// A description is read line by line; "//" starts a comment, blank lines
// are skipped, tokens are separated by blanks or tabs. The first token of a
// line names the statement:
//
//   size <width> <height>      pixels, 1..4096 each; before the first layer
//   format rgba8|dxt1|dxt5     how the file stores the pixels (rgba8)
//   mips on|off                the whole chain down to 1 x 1, or the top
//                              level only (on)
//   solid|checker|gradient|noise|panel|stripes|radial <key value>...
//                              one layer, painted over the layers before it
//
// The canvas starts fully transparent (0, 0, 0, 0); each layer is painted
// over it with its colours' alpha ("over"), so whatever a layer leaves out
// (a panel's rounded corners) stays as it was below.
//
// Colours are "#rrggbb" (opaque) or "#rrggbbaa", hexadecimal.
// Layer keys (any order, each at most once, every key takes one value):
//   x, y, w, h        the layer's rectangle in pixels from the top-left
//                     (0, 0 and the rest of the canvas); it must lie on it
// solid:
//   color             the colour (#ffffff)
// checker:            square cells from the rectangle's top-left corner,
//   cell              cell side in pixels (8)
//   a, b              colours of the cells; the top-left cell is a
//                     (#ffffff, #000000)
// gradient:
//   dir               h: a at the left edge to b at the right edge;
//                     v: a at the top edge to b at the bottom edge (v)
//   a, b              the end colours (#000000, #ffffff)
// noise:              value noise on a lattice of scale x scale pixel
//                     cells (wrapping, so a texture whose size the scale
//                     divides tiles), smoothly blended between a and b
//   seed              0..4294967295: the same seed gives the same noise (1)
//   scale             lattice cell side in pixels (1: each pixel its own)
//   a, b              the colours at noise 0 and 1 (#000000, #ffffff)
// panel:              a rounded rectangle filling the layer's rectangle,
//                     edges anti-aliased
//   radius            corner radius in pixels (0)
//   border            border width in pixels, inside the edge (0)
//   borderColor       (#000000)
//   fill              the inside (#ffffff)
// stripes:
//   width             stripe width in pixels (4)
//   dir               h: horizontal bands, v: vertical bands,
//                     d: diagonal bands running from the bottom-left up
//                     to the top-right (v)
//   a, b              colours of the stripes; the first stripe is a
//                     (#ffffff, #000000)
// radial:             an ellipse filling the layer's rectangle, a at its
//                     centre fading to b at its edge with the square of
//                     the distance (soft puffs, sparks, glows); outside
//                     the ellipse nothing is painted
//   a, b              (#ffffff, #ffffff00)
//
// Parsing and painting never throw: a fault gives false and
// "line N: message".

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoRenderer.h"

enum class TexLayerKind : uint8_t { Solid, Checker, Gradient, Noise, Panel, Stripes, Radial };
enum class TexDir : uint8_t { Horizontal, Vertical, Diagonal };

struct TexColor {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const TexColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

struct TexLayer {
    TexLayerKind kind   = TexLayerKind::Solid;
    int          line   = 0;
    int          x      = 0, y = 0;
    int          w      = -1, h = -1;   // < 0: to the canvas edge
    TexColor     a      {255, 255, 255, 255};   // solid's color, panel's fill
    TexColor     b      {0, 0, 0, 255};         // panel's borderColor
    int          cell   = 8;            // checker
    TexDir       dir    = TexDir::Vertical;
    uint32_t     seed   = 1;            // noise
    int          scale  = 1;
    double       radius = 0.0;          // panel
    double       border = 0.0;
    int          width  = 4;            // stripes
};

struct TexDescription {
    int                     width  = 0;
    int                     height = 0;
    renderer::TextureFormat format = renderer::TextureFormat::rgba8;
    bool                    mips   = true;
    std::vector<TexLayer>   layers;
};

constexpr int kTexMaxSide   = 4096;
constexpr int kTexMaxLayers = 256;

bool parseTexDescription(const std::string& text, TexDescription& out, std::string& error);

// "#rrggbb" or "#rrggbbaa"; false for anything else.
bool parseTexColor(const std::string& text, TexColor& out);

// The description's pixels: RGBA8, rows top-down, width x height x 4 bytes.
std::vector<uint8_t> paintTexture(const TexDescription& description);

// The DDS file of a description text; false with "line N: message" (or a
// message about the whole description) on a fault.
bool generateTextureFile(const std::string& descriptionText, std::vector<uint8_t>& out, std::string& error);

// texGen <description> <output.dds>: writes the file under a temporary
// name and renames it, so a broken description leaves any earlier output as
// it was. Exit code 0 on success.
int runTexGenTool(int argc, char** argv, FILE* out, FILE* err);
