/*
 * Turns the text of a texture description into a TexDescription, or into a message about the first
 * fault. parseTexDescription splits the text into lines and tokens, handles size, format and mips
 * itself and hands each layer line to parseLayer. Both work through one Reader, which holds the
 * current line number and the caller's error string, so a fault on a line is reported with its
 * number. Layers are checked against the canvas as they are read, which is why the size has to
 * come first. The result is built in a local and copied out only once the whole text has passed.
 */
#include "tools/texGen/texDescription.h"

#include "tools/descriptionText.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

namespace {

// A whole decimal number in lo..hi, nothing else on the token.
bool toInteger(const std::string& text, long long lo, long long hi, long long& out) {
    // At most 12 characters means at most 999,999,999,999, far inside long long, so strtoll cannot
    // overflow. The limit counts leading zeros too.
    if (text.empty() || text.size() > 12) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A minus sign is accepted only as the first character and only with something after it,
        // so "-" and "+5" are both refused, as are blanks.
        if (!(c >= '0' && c <= '9') && !(i == 0 && c == '-' && text.size() > 1)) return false;
    }
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

bool toNumber(const std::string& text, double lo, double hi, double& out) {
    // Without this test an empty text would pass as 0: strtod would read nothing and end would
    // already be at the terminating zero.
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // *end refuses trailing characters, as in "4px". isfinite refuses "inf", overflow such as
    // "1e999" and "nan", which would slip through both range comparisons.
    if (end == nullptr || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// error refers to the caller's string, so a message written by any method here is already where
// parseTexDescription has to leave it.
struct Reader {
    int          line = 0;
    std::string& error;

    // Gives false in every case, so a caller can report a fault and leave with one return
    // statement.
    bool Fail(const std::string& message) {
        error = "line " + std::to_string(line) + ": " + message;
        return false;
    }
    bool Integer(const std::string& key, const std::string& text, long long lo, long long hi, int& out) {
        long long v = 0;
        if (!toInteger(text, lo, hi, v))
            return Fail(key + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                        ", not \"" + text + "\"");
        // The cast loses nothing as long as lo and hi fit an int. The range of seed does not, so
        // parseLayer reads that key without this method.
        out = static_cast<int>(v);
        return true;
    }
    bool Number(const std::string& key, const std::string& text, double lo, double hi, double& out) {
        if (!toNumber(text, lo, hi, out)) {
            std::ostringstream s;
            s << key << " needs a number from " << lo << " to " << hi << ", not \"" << text << "\"";
            return Fail(s.str());
        }
        return true;
    }
    bool Color(const std::string& key, const std::string& text, TexColor& out) {
        if (!parseTexColor(text, out)) return Fail(key + " needs a colour #rrggbb or #rrggbbaa, not \"" + text + "\"");
        return true;
    }
};

// Serves both directions: layerKindOf compares words of the description with these names, and
// messages print them.
const char* kindName(TexLayerKind kind) {
    switch (kind) {
    case TexLayerKind::Solid:    return "solid";
    case TexLayerKind::Checker:  return "checker";
    case TexLayerKind::Gradient: return "gradient";
    case TexLayerKind::Noise:    return "noise";
    case TexLayerKind::Panel:    return "panel";
    case TexLayerKind::Stripes:  return "stripes";
    case TexLayerKind::Radial:   return "radial";
    }
    return "layer";
}

bool layerKindOf(const std::string& word, TexLayerKind& kind) {
    // A new kind needs an entry here as well as in kindName and keyBelongs; without it, its word
    // is not recognised as a layer.
    static const TexLayerKind kinds[] = {TexLayerKind::Solid, TexLayerKind::Checker, TexLayerKind::Gradient,
                                         TexLayerKind::Noise, TexLayerKind::Panel,   TexLayerKind::Stripes,
                                         TexLayerKind::Radial};
    for (TexLayerKind k : kinds) {
        if (word == kindName(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

// The keys each kind takes besides x, y, w and h.
bool keyBelongs(TexLayerKind kind, const std::string& key) {
    switch (kind) {
    case TexLayerKind::Solid:    return key == "color";
    case TexLayerKind::Checker:  return key == "cell" || key == "a" || key == "b";
    case TexLayerKind::Gradient: return key == "dir" || key == "a" || key == "b";
    case TexLayerKind::Noise:    return key == "seed" || key == "scale" || key == "a" || key == "b";
    case TexLayerKind::Panel:    return key == "radius" || key == "border" || key == "borderColor" || key == "fill";
    case TexLayerKind::Stripes:  return key == "width" || key == "dir" || key == "a" || key == "b";
    case TexLayerKind::Radial:   return key == "a" || key == "b";
    }
    return false;
}

// Expects the kind to be set in layer and the kind's word in tokens[0], with d already holding the
// canvas size.
bool parseLayer(Reader& r, const std::vector<std::string>& tokens, const TexDescription& d, TexLayer& layer) {
    // After the kind's word the tokens must pair up, which is what makes tokens[i + 1] valid in
    // the loop. "solid x 4 color" leaves three, so color is reported as having no value.
    if ((tokens.size() - 1) % 2 != 0) return r.Fail("key \"" + tokens.back() + "\" has no value");
    // These kinds have default colours other than the white and black of TexLayer. They are set
    // before the keys are read so that a and b in the description replace them.
    switch (layer.kind) {
    case TexLayerKind::Gradient:
    case TexLayerKind::Noise:
        layer.a = {0, 0, 0, 255};
        layer.b = {255, 255, 255, 255};
        break;
    case TexLayerKind::Radial:
        layer.a = {255, 255, 255, 255};
        layer.b = {255, 255, 255, 0};
        break;
    default:
        break;
    }
    std::set<std::string> seen;
    for (size_t i = 1; i < tokens.size(); i += 2) {
        const std::string& key = tokens[i];
        const std::string& value = tokens[i + 1];
        const bool region = key == "x" || key == "y" || key == "w" || key == "h";
        if (!region && !keyBelongs(layer.kind, key))
            return r.Fail("unknown key \"" + key + "\" for a " + kindName(layer.kind) + " layer");
        if (!seen.insert(key).second) return r.Fail("key \"" + key + "\" given twice");
        bool ok = true;
        // Keys that do not suit the kind were turned away above, so this chain need not look at
        // the kind for most of them. A key added to keyBelongs also needs a branch here, or it
        // would be accepted and have no effect.
        if (key == "x") ok = r.Integer(key, value, 0, d.width - 1, layer.x);
        else if (key == "y") ok = r.Integer(key, value, 0, d.height - 1, layer.y);
        else if (key == "w") ok = r.Integer(key, value, 1, d.width, layer.w);
        else if (key == "h") ok = r.Integer(key, value, 1, d.height, layer.h);
        else if (key == "color" || key == "a" || key == "fill") ok = r.Color(key, value, layer.a);
        else if (key == "b" || key == "borderColor") ok = r.Color(key, value, layer.b);
        else if (key == "cell") ok = r.Integer(key, value, 1, kTexMaxSide, layer.cell);
        else if (key == "scale") ok = r.Integer(key, value, 1, kTexMaxSide, layer.scale);
        else if (key == "width") ok = r.Integer(key, value, 1, kTexMaxSide, layer.width);
        else if (key == "radius") ok = r.Number(key, value, 0.0, kTexMaxSide, layer.radius);
        else if (key == "border") ok = r.Number(key, value, 0.0, kTexMaxSide, layer.border);
        else if (key == "seed") {
            // The upper limit is the largest 32-bit unsigned value, beyond the int that Reader's
            // Integer fills.
            long long v = 0;
            if (!toInteger(value, 0, 4294967295LL, v))
                return r.Fail("seed needs a whole number from 0 to 4294967295, not \"" + value + "\"");
            layer.seed = static_cast<uint32_t>(v);
        } else if (key == "dir") {
            if (value == "h") layer.dir = TexDir::Horizontal;
            else if (value == "v") layer.dir = TexDir::Vertical;
            else if (value == "d" && layer.kind == TexLayerKind::Stripes) layer.dir = TexDir::Diagonal;
            else
                return r.Fail("dir \"" + value + "\" is not " +
                              (layer.kind == TexLayerKind::Stripes ? "h, v or d" : "h or v"));
        }
        if (!ok) return false;
    }
    // A width or height still at -1 was not given. It can be filled in only after the loop, as x
    // and y may come later on the line: on a canvas 64 wide, x 16 gives w 48. Since x is at most
    // the width less 1, at least one pixel remains.
    if (layer.w < 0) layer.w = d.width - layer.x;
    if (layer.h < 0) layer.h = d.height - layer.y;
    // Each value was in range alone, but the sums may not be: x 40 with w 32 reaches 72 on a
    // canvas 64 wide.
    if (layer.x + layer.w > d.width || layer.y + layer.h > d.height) {
        std::ostringstream s;
        s << "the rectangle " << layer.x << " " << layer.y << " " << layer.w << " x " << layer.h
          << " runs past the " << d.width << " x " << d.height << " canvas";
        return r.Fail(s.str());
    }
    return true;
}

}  // namespace

bool parseTexColor(const std::string& text, TexColor& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    // The fourth value stays 255 when only six digits are given, which makes the colour opaque.
    uint8_t v[4] = {0, 0, 0, 255};
    // i steps over the digit pairs after the "#", and i / 2 is the channel. "#ff8000" runs with i
    // at 0, 2 and 4 and gives 255, 128, 0 with alpha 255; nine characters add a turn at 6 for
    // alpha.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = hexDigit(text[i + 1]);
        const int lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        v[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// On failure out keeps its earlier value, since the work is done on d.
bool parseTexDescription(const std::string& text, TexDescription& out, std::string& error) {
    TexDescription d;
    Reader r{0, error};
    bool sawFormat = false, sawMips = false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the numbers in messages match the
        // lines of the text, starting from 1.
        ++r.line;
        const size_t comment = line.find("//");
        if (comment != std::string::npos) line.erase(comment);
        const std::vector<std::string> t = splitBlanks(line);
        if (t.empty()) continue;
        const std::string& word = t[0];
        TexLayerKind kind = TexLayerKind::Solid;
        if (layerKindOf(word, kind)) {
            // A width of 0 can stand for "no size yet" because a size statement accepts nothing
            // below 1. The duplicate test and the check after the loop rest on the same rule.
            if (d.width == 0) return r.Fail("\"size\" must come before the first layer");
            if (d.layers.size() >= static_cast<size_t>(kTexMaxLayers))
                return r.Fail("more than " + std::to_string(kTexMaxLayers) + " layers");
            TexLayer layer;
            layer.kind = kind;
            layer.line = r.line;
            if (!parseLayer(r, t, d, layer)) return false;
            d.layers.push_back(layer);
            continue;
        }
        if (word == "size") {
            if (t.size() != 3) return r.Fail("\"size\" takes a width and a height");
            if (d.width != 0) return r.Fail("\"size\" given twice");
            if (!r.Integer("width", t[1], 1, kTexMaxSide, d.width)) return false;
            if (!r.Integer("height", t[2], 1, kTexMaxSide, d.height)) return false;
            continue;
        }
        // Layer and size lines have already gone on to the next line, so what is left can share
        // one test for a single value.
        if (t.size() != 2) return r.Fail("\"" + word + "\" takes exactly one value");
        if (word == "format") {
            // format and mips have defaults, so d cannot tell whether they were given; the flags
            // are needed to notice a repeat.
            if (sawFormat) return r.Fail("\"format\" given twice");
            sawFormat = true;
            if (t[1] == "rgba8") d.format = renderer::TextureFormat::rgba8;
            else if (t[1] == "dxt1") d.format = renderer::TextureFormat::dxt1;
            else if (t[1] == "dxt5") d.format = renderer::TextureFormat::dxt5;
            else return r.Fail("format \"" + t[1] + "\" is not rgba8, dxt1 or dxt5");
        } else if (word == "mips") {
            if (sawMips) return r.Fail("\"mips\" given twice");
            sawMips = true;
            if (t[1] == "on") d.mips = true;
            else if (t[1] == "off") d.mips = false;
            else return r.Fail("mips \"" + t[1] + "\" is not on or off");
        } else {
            return r.Fail("unknown statement \"" + word + "\"");
        }
    }
    // These two faults belong to no single line, so error is set directly, without the line number
    // Fail would add.
    if (d.width == 0) {
        error = "the description has no size";
        return false;
    }
    if (d.layers.empty()) {
        error = "the description has no layer";
        return false;
    }
    out = d;
    return true;
}
