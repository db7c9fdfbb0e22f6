/*
 * Turns the text of a font description into a FontDescription, or into an error message for the
 * first fault found. Each line loses its "//" comment and is split at blanks, and its first token
 * selects the statement. Numbers and codes pass through strict converters, while glyphs from both
 * "chars" and "map" go through one shared check that keeps their codes unique. The result is built
 * in a local object and copied to the caller only after the whole text has passed, so a failed
 * parse leaves the caller's description as it was.
 */
#include "tools/fontGen/fontGen.h"

#include <cstdlib>
#include <set>
#include <sstream>

#include "tools/descriptionText.h"

namespace {

// A whole decimal number in lo..hi, nothing else on the token.
bool toInteger(const std::string& text, int lo, int hi, int& out) {
    // Nine digits at most, so the largest value, 999999999, fits a 32-bit long and strtol cannot
    // overflow. Signs are refused by the digit check.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// "U+" and one to six hexadecimal digits, at most U+10FFFF.
bool toCodepoint(const std::string& text, uint32_t& out) {
    if (text.size() < 3 || text.size() > 8 || text[0] != 'U' || text[1] != '+') return false;
    uint32_t v = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return false;
        // For "U+41" v goes from 0 to 4 and then to 4 * 16 + 1 = 65.
        v = v * 16 + static_cast<uint32_t>(digit);
    }
    // Six digits can reach 0xFFFFFF, so the length check alone does not keep the value in range.
    if (v > 0x10FFFF) return false;
    out = v;
    return true;
}

// Pads to at least four digits for messages: 0x41 becomes "U+0041", while 0x10FFFF keeps its six.
std::string codeName(uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

// State of one parse. The error and description are references to objects that must outlive it,
// and codes holds the codes already in d.chars so that repeats are found.
struct Reader {
    int                line = 0;
    std::string&       error;
    FontDescription&   d;
    std::set<uint32_t> codes;

    // Always returns false, so a caller can record the message and stop in one return statement.
    bool Fail(const std::string& message) {
        error = "line " + std::to_string(line) + ": " + message;
        return false;
    }
    bool Integer(const std::string& key, const std::string& text, int lo, int hi, int& out) {
        if (!toInteger(text, lo, hi, out))
            return Fail(key + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                        ", not \"" + text + "\"");
        return true;
    }
    // Only the code has to be unique. Several codes may share a codepoint, as when two "map" lines
    // name the same one.
    bool Add(uint32_t code, uint32_t codepoint) {
        if (code == 0) return Fail("code U+0000 cannot be stored");
        if (code > kFontMaxCode) return Fail(codeName(code) + " is past U+FFFF");
        if (!codes.insert(code).second) return Fail(codeName(code) + " given twice");
        if (d.chars.size() >= kFontMaxGlyphs) return Fail("more than " + std::to_string(kFontMaxGlyphs) + " glyphs");
        d.chars.push_back({code, codepoint});
        return true;
    }
    bool Range(const std::string& token) {
        // A single code is treated as a range of one, and "U+0041-U+0043" adds 0x41, 0x42 and
        // 0x43. A second dash ends up in the right half, which then fails to convert.
        const size_t dash = token.find('-');
        uint32_t first = 0, last = 0;
        if (dash == std::string::npos) {
            if (!toCodepoint(token, first)) return Fail("\"" + token + "\" is not a code U+XXXX or a range U+XXXX-U+XXXX");
            last = first;
        } else if (!toCodepoint(token.substr(0, dash), first) || !toCodepoint(token.substr(dash + 1), last)) {
            return Fail("\"" + token + "\" is not a code U+XXXX or a range U+XXXX-U+XXXX");
        }
        if (last < first) return Fail("the range " + token + " runs backwards");
        // Checked before the loop so that an oversized range is refused at once, before any of its
        // codes are added.
        if (last > kFontMaxCode) return Fail(codeName(last) + " is past U+FFFF");
        for (uint32_t c = first; c <= last; ++c)
            if (!Add(c, c)) return false;
        return true;
    }
};

}  // namespace

bool parseFontDescription(const std::string& text, FontDescription& out, std::string& error) {
    FontDescription d;
    Reader r{0, error, d, {}};
    bool sawPadding = false, sawMips = false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        ++r.line;
        const size_t comment = line.find("//");
        if (comment != std::string::npos) line.erase(comment);
        const std::vector<std::string> t = splitBlanks(line);
        if (t.empty()) continue;
        const std::string& word = t[0];
        if (word == "chars") {
            if (t.size() < 2) return r.Fail("\"chars\" takes at least one code or range");
            for (size_t i = 1; i < t.size(); ++i)
                if (!r.Range(t[i])) return false;
        } else if (word == "map") {
            if (t.size() != 3) return r.Fail("\"map\" takes a character and a code U+XXXX");
            const std::string& c = t[1];
            // One byte from '!' to '~'. A character that takes several bytes in UTF-8 fails the
            // size test.
            if (c.size() != 1 || c[0] <= ' ' || c[0] > '~')
                return r.Fail("\"" + c + "\" is not one printable character");
            uint32_t codepoint = 0;
            if (!toCodepoint(t[2], codepoint)) return r.Fail("\"" + t[2] + "\" is not a code U+XXXX");
            // "map A U+0391" stores code 0x41 with codepoint 0x391. If "chars" already gave
            // U+0041, this is a repeat and fails.
            if (!r.Add(static_cast<uint32_t>(c[0]), codepoint)) return false;
        } else if (word == "page") {
            if (t.size() != 3) return r.Fail("\"page\" takes a width and a height");
            if (d.pageWidth != 0) return r.Fail("\"page\" given twice");
            if (!r.Integer("page width", t[1], kFontMinPage, kFontMaxPage, d.pageWidth)) return false;
            if (!r.Integer("page height", t[2], kFontMinPage, kFontMaxPage, d.pageHeight)) return false;
        } else if (t.size() != 2) {
            // Unknown words are sorted out first, so a misspelt statement is reported as unknown
            // and not as having the wrong number of values.
            if (word != "face" && word != "size" && word != "padding" && word != "mips")
                return r.Fail("unknown statement \"" + word + "\"");
            return r.Fail("\"" + word + "\" takes exactly one value");
        } else if (word == "face") {
            if (!d.face.empty()) return r.Fail("\"face\" given twice");
            const std::string& file = t[1];
            if (file.find('/') != std::string::npos || file.find('\\') != std::string::npos || file == "." ||
                file == "..")
                return r.Fail("the face \"" + file + "\" must be a plain file name");
            for (char c : file)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                    return r.Fail("the face name holds a control character");
            d.face = file;
        } else if (word == "size") {
            if (d.size != 0) return r.Fail("\"size\" given twice");
            if (!r.Integer("size", t[1], kFontMinSize, kFontMaxSize, d.size)) return false;
        } else if (word == "padding") {
            // Zero is a valid padding, so the value cannot show whether the statement was seen;
            // the flag does. The same holds for "mips" and off.
            if (sawPadding) return r.Fail("\"padding\" given twice");
            sawPadding = true;
            if (!r.Integer("padding", t[1], 0, kFontMaxPadding, d.padding)) return false;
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
    // Names the first missing statement in the order face, size, page. Padding and mips may be
    // left out. No line number is given, since the fault belongs to the whole text.
    const char* missing = d.face.empty() ? "face" : d.size == 0 ? "size" : d.pageWidth == 0 ? "page" : nullptr;
    if (missing != nullptr) {
        error = std::string("the description has no ") + missing;
        return false;
    }
    if (d.chars.empty()) {
        error = "the description has no glyph (chars or map)";
        return false;
    }
    out = d;
    return true;
}
