// Painting a description's layers onto an RGBA8 canvas.

#include <algorithm>
#include <cmath>

#include "tools/texGen/texDescription.h"

namespace {

// A colour with its channels as 0..255 doubles, for blending.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

Rgba toRgba(const TexColor& c) { return {double(c.r), double(c.g), double(c.b), double(c.a)}; }

// Channels, alpha included, are interpolated separately and not premultiplied. t is not clamped
// here, so callers keep it within 0..1.
Rgba mix(const Rgba& p, const Rgba& q, double t) {
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

// Rounds halves up, so 127.5 gives 128. The clamp has to come before the cast, because converting
// an out-of-range double to uint8_t is undefined.
uint8_t toByte(double v) {
    const double rounded = std::floor(v + 0.5);
    return static_cast<uint8_t>(std::min(255.0, std::max(0.0, rounded)));
}

double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

// Paints source over the pixel; coverage scales the source's alpha. A
// transparent colour painted where nothing is yet leaves its colour with no
// alpha, so filtering towards a faded edge keeps the hue instead of
// darkening.
void blendOver(uint8_t* px, const Rgba& source, double coverage) {
    const double sa = clamp01(source.a / 255.0 * coverage);
    if (sa <= 0.0) {
        if (px[3] == 0 && coverage > 0.0) {
            px[0] = toByte(source.r);
            px[1] = toByte(source.g);
            px[2] = toByte(source.b);
        }
        return;
    }
    // Straight-alpha "over": each colour is weighted by its share of the resulting alpha, then
    // divided by that alpha. Source red 200 at sa 0.5 over an opaque 100 gives (100 + 50) / 1 =
    // 150. oa is at least sa, which is above zero here, so the divisions never see zero.
    const double da = px[3] / 255.0;
    const double oa = sa + da * (1.0 - sa);
    const double keep = da * (1.0 - sa);
    px[0] = toByte((source.r * sa + px[0] * keep) / oa);
    px[1] = toByte((source.g * sa + px[1] * keep) / oa);
    px[2] = toByte((source.b * sa + px[2] * keep) / oa);
    px[3] = toByte(oa * 255.0);
}

// The noise's own generator: a value for each lattice point, a mix of the
// seed and the point's coordinates, so the result depends on nothing but
// the description (not on the order pixels are painted in).
class CTexNoiseLattice {
public:
    CTexNoiseLattice(uint32_t seed, int cellsX, int cellsY) : seed_(seed), cellsX_(cellsX), cellsY_(cellsY) {}

    double At(int ix, int iy) const {
        // C++ % keeps the sign of a negative operand, hence the second step: with 4 cells, -1
        // becomes 3. Wrapping makes the first and last cells neighbours, so opposite edges join
        // when the layer's size is a multiple of its scale.
        ix = ((ix % cellsX_) + cellsX_) % cellsX_;
        iy = ((iy % cellsY_) + cellsY_) % cellsY_;
        uint32_t h = seed_ * 0x9E3779B9u;
        h ^= static_cast<uint32_t>(ix) * 0x85EBCA6Bu + 0x68E31DA4u;
        h = Mix(h);
        h ^= static_cast<uint32_t>(iy) * 0xC2B2AE35u + 0xB5297A4Du;
        h = Mix(h);
        return h / 4294967295.0;
    }

private:
    static uint32_t Mix(uint32_t h) {
        h ^= h >> 16;
        h *= 0x7FEB352Du;
        h ^= h >> 15;
        h *= 0x846CA68Bu;
        h ^= h >> 16;
        return h;
    }

    uint32_t seed_;
    int      cellsX_;
    int      cellsY_;
};

double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// Signed distance from p to the edge of a w x h rectangle at the origin
// with corners rounded by radius (negative inside).
double roundedBoxDistance(double px, double py, double w, double h, double radius) {
    // Folds the point into one quadrant and measures from an inner box shrunk by radius; the final
    // subtraction grows it back with round corners. For a 10 x 10 box with radius 2, the centre
    // gives -3 - 2 = -5, and the corner (0, 0) gives sqrt(8) - 2, about 0.83, so it lies outside.
    const double qx = std::fabs(px - w / 2.0) - (w / 2.0 - radius);
    const double qy = std::fabs(py - h / 2.0) - (h / 2.0 - radius);
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - radius;
}

// Nothing is clipped: the layer's rectangle must lie within the canvas. scale must be nonzero for
// every kind, since the lattice is sized before the switch.
void paintLayer(const TexLayer& layer, int canvasWidth, std::vector<uint8_t>& pixels) {
    const Rgba a = toRgba(layer.a), b = toRgba(layer.b);
    const int cellsX = (layer.w + layer.scale - 1) / layer.scale;
    const int cellsY = (layer.h + layer.scale - 1) / layer.scale;
    const CTexNoiseLattice lattice(layer.seed, cellsX, cellsY);
    // Capped at half the shorter side so the inner box in roundedBoxDistance never gets a negative
    // size.
    const double radius = std::min(layer.radius, std::min(layer.w, layer.h) / 2.0);
    for (int py = 0; py < layer.h; ++py) {
        for (int px = 0; px < layer.w; ++px) {
            uint8_t* out = &pixels[(static_cast<size_t>(layer.y + py) * canvasWidth + layer.x + px) * 4];
            switch (layer.kind) {
            case TexLayerKind::Solid:
                blendOver(out, a, 1.0);
                break;
            case TexLayerKind::Checker:
                blendOver(out, ((px / layer.cell + py / layer.cell) & 1) ? b : a, 1.0);
                break;
            case TexLayerKind::Stripes: {
                // Horizontal stripes run along x, so the band is picked by py. Any direction other
                // than the two named ones gives diagonals.
                const int along = layer.dir == TexDir::Horizontal ? py
                                : layer.dir == TexDir::Vertical   ? px : px + py;
                blendOver(out, ((along / layer.width) & 1) ? b : a, 1.0);
                break;
            }
            case TexLayerKind::Gradient: {
                const bool across = layer.dir == TexDir::Horizontal;
                const int span = across ? layer.w : layer.h;
                // Dividing by span - 1 makes the last pixel exactly b: a span of 5 gives 0, 0.25,
                // 0.5, 0.75, 1. A span of one pixel stays at a.
                const double t = span > 1 ? double(across ? px : py) / (span - 1) : 0.0;
                blendOver(out, mix(a, b, t), 1.0);
                break;
            }
            case TexLayerKind::Noise: {
                // Lattice values sit at cell centres. With scale 8, pixel 0 gives -0.4375, which
                // floor puts in cell -1 (a plain cast would give 0), and At wraps that index.
                const double fx = (px + 0.5) / layer.scale - 0.5;
                const double fy = (py + 0.5) / layer.scale - 0.5;
                const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
                const double tx = smooth(fx - ix), ty = smooth(fy - iy);
                const double top = lattice.At(ix, iy) + (lattice.At(ix + 1, iy) - lattice.At(ix, iy)) * tx;
                const double bottom =
                    lattice.At(ix, iy + 1) + (lattice.At(ix + 1, iy + 1) - lattice.At(ix, iy + 1)) * tx;
                blendOver(out, mix(a, b, top + (bottom - top) * ty), 1.0);
                break;
            }
            case TexLayerKind::Panel: {
                const double d = roundedBoxDistance(px + 0.5, py + 0.5, layer.w, layer.h, radius);
                // A one-pixel ramp smooths the edge: d of -0.5 gives 1, 0 gives 0.5, and 0.5 gives
                // 0.
                const double coverage = clamp01(0.5 - d);
                if (coverage <= 0.0) break;
                // The same ramp moved inwards by border separates rim b from fill a. With border
                // 2, d = -1 is all b, -2 is half of each, and -3 is all a.
                const Rgba colour = layer.border > 0.0 ? mix(b, a, clamp01(0.5 - (d + layer.border))) : a;
                blendOver(out, colour, coverage);
                break;
            }
            case TexLayerKind::Radial: {
                const double dx = (px + 0.5 - layer.w / 2.0) / (layer.w / 2.0);
                const double dy = (py + 0.5 - layer.h / 2.0) / (layer.h / 2.0);
                const double d  = std::sqrt(dx * dx + dy * dy);
                if (d >= 1.0) break;
                // Squaring makes a fade quickly from the centre: halfway out, only a quarter of it
                // remains.
                blendOver(out, mix(b, a, (1.0 - d) * (1.0 - d)), 1.0);
                break;
            }
            }
        }
    }
}

}  // namespace

std::vector<uint8_t> paintTexture(const TexDescription& description) {
    std::vector<uint8_t> pixels(static_cast<size_t>(description.width) * description.height * 4, 0);
    // Later layers cover earlier ones, so the order of the list matters.
    for (const TexLayer& layer : description.layers) paintLayer(layer, description.width, pixels);
    return pixels;
}
