// The checks a TrueType face passes before the rasteriser reads it, and the
// character map look-up (bounds-checked, so the rasteriser's own is never
// used).

#include "tools/fontGen/fontGen.h"

#include <cstring>

namespace {

// Checks the structure of a TrueType face held in memory and turns code points into glyph indices,
// so that the rasteriser only sees a face that has passed. ReadTables must run first: it locates
// the tables, checks the sizes and glyph locations, and ends by choosing a character map. GlyphOf
// and CheckOutline then rely on those results for each code point, without checking them again.
// Offsets are kept as positions in the whole file, and the first fault stops the run with its
// message in the caller's error string.
struct Table {
    uint32_t offset = 0;
    uint32_t length = 0;
    bool     found  = false;
};

// Works on the caller's bytes and error string by reference, so both must outlive the object.
// ReadTables has to succeed before GlyphOf or CheckOutline is called, because they read through
// offsets it has checked.
class Face {
public:
    Face(const std::vector<uint8_t>& bytes, std::string& error) : data_(bytes), error_(error) {}

    bool ReadTables();
    bool GlyphOf(uint32_t codepoint, int& glyph);
    bool CheckOutline(int glyph, int depth);

private:
    const std::vector<uint8_t>& data_;
    std::string&                error_;
    Table                       cmap_, head_, hhea_, hmtx_, maxp_, loca_, glyf_;
    // The upper bound for every glyph index: GlyphOf and CheckOutline refuse an index that is not
    // below it, which keeps the location look-up inside the "loca" table.
    uint32_t                    numGlyphs_   = 0;
    bool                        longOffsets_ = false;
    uint32_t                    map_         = 0;   // the chosen character map subtable (file offset)
    uint16_t                    mapFormat_   = 0;

    bool Fail(const std::string& message) {
        error_ = message;
        return false;
    }
    // Whether [at, at + size) lies inside [begin, end).
    static bool Inside(uint64_t at, uint64_t size, uint64_t begin, uint64_t end) {
        // The arguments are 64-bit so that sums of 32-bit file values cannot wrap: offset
        // 0xFFFFFFF0 with length 0x20 gives 0x100000010 and is refused, where 32-bit arithmetic
        // would give 0x10 and pass.
        return at >= begin && at + size <= end;
    }
    // TrueType numbers are big-endian: bytes 01 02 read as 258. Neither U16 nor U32 checks its
    // position, so a caller must have proved the bytes present with Inside or a table's minimum
    // length.
    uint16_t U16(uint64_t at) const { return static_cast<uint16_t>(data_[at] << 8 | data_[at + 1]); }
    uint32_t U32(uint64_t at) const {
        return static_cast<uint32_t>(data_[at]) << 24 | static_cast<uint32_t>(data_[at + 1]) << 16 |
               static_cast<uint32_t>(data_[at + 2]) << 8 | data_[at + 3];
    }
    bool GlyphRange(int glyph, uint32_t& begin, uint32_t& end) const;
    bool ChooseMap();
};

bool Face::ReadTables() {
    if (data_.size() < 12) return Fail("the face is too short to be a TrueType file");
    const uint32_t version = U32(0);
    if (version != 0x00010000 && version != 0x74727565 /* "true" */)
        return Fail(version == 0x4F54544F   ? "the face has PostScript outlines; a TrueType face is needed"
                    : version == 0x74746366 ? "the face is a collection; a single TrueType face is needed"
                                            : "the face is not a TrueType file");
    const uint32_t count = U16(4);
    // The directory is a 12-byte header and 16 bytes a table, so 10 tables need 172 bytes. This
    // check covers the record reads in the loop below.
    if (!Inside(12, 16ull * count, 0, data_.size())) return Fail("the face's table directory runs past its end");
    struct Wanted {
        const char* tag;
        Table*      table;
        // The minimums cover the fixed fields read further down: the glyph location format ends at
        // byte 52 of "head", the metric count at 36 of "hhea", the glyph count at 6 of "maxp".
        // Tables with 0 have a size that depends on those counts, so they are measured later.
        uint32_t    minimum;
    } wanted[] = {{"cmap", &cmap_, 4},  {"head", &head_, 54}, {"hhea", &hhea_, 36}, {"hmtx", &hmtx_, 0},
                  {"maxp", &maxp_, 6},  {"loca", &loca_, 0},  {"glyf", &glyf_, 0}};
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t record = 12 + 16ull * i;
        const uint32_t offset = U32(record + 8);
        const uint32_t length = U32(record + 12);
        char tag[5] = {};
        std::memcpy(tag, &data_[record], 4);
        // Applies to every table in the directory, including those not wanted here: one bad record
        // refuses the face.
        if (!Inside(offset, length, 0, data_.size()))
            return Fail(std::string("the face's table \"") + tag + "\" runs past its end");
        // The first record of a tag wins; a later duplicate is ignored.
        for (Wanted& w : wanted)
            if (std::memcmp(tag, w.tag, 4) == 0 && !w.table->found) *w.table = {offset, length, true};
    }
    for (const Wanted& w : wanted) {
        if (!w.table->found) return Fail(std::string("the face has no \"") + w.tag + "\" table");
        if (w.table->length < w.minimum) return Fail(std::string("the face's \"") + w.tag + "\" table is too short");
    }
    if (U16(head_.offset + 18) == 0) return Fail("the face's units per em are 0");
    const uint16_t locaFormat = U16(head_.offset + 50);
    if (locaFormat > 1) return Fail("the face's glyph location format is unknown");
    longOffsets_ = locaFormat == 1;
    numGlyphs_ = U16(maxp_.offset + 4);
    if (numGlyphs_ == 0) return Fail("the face has no glyphs");

    // Glyph locations: one more entry than glyphs, never backwards, all
    // inside the glyph table.
    const uint32_t entry = longOffsets_ ? 4 : 2;
    // The extra entry marks the end of the last glyph, since a glyph's record runs from its own
    // location to the next one. 100 glyphs with short entries need 202 bytes.
    if (static_cast<uint64_t>(numGlyphs_ + 1) * entry > loca_.length) return Fail("the face's \"loca\" table is too short");
    uint32_t previous = 0;
    for (uint32_t g = 0; g <= numGlyphs_; ++g) {
        const uint64_t at = loca_.offset + static_cast<uint64_t>(g) * entry;
        // Short entries hold half the byte offset, so a stored 50 means byte 100.
        const uint32_t where = longOffsets_ ? U32(at) : static_cast<uint32_t>(U16(at)) * 2;
        // Equal neighbours are allowed and mean a glyph without an outline; a location equal to
        // the table's length is allowed too, as an end. GlyphRange depends on this loop for begin
        // <= end and for both lying inside the table.
        if (where < previous || where > glyf_.length) return Fail("the face's glyph locations are damaged");
        previous = where;
    }

    // Horizontal metrics: the long entries, then the left side bearings of
    // the rest.
    const uint32_t longMetrics = U16(hhea_.offset + 34);
    // The upper limit also keeps the subtraction below from wrapping. With 100 glyphs and 90 long
    // entries the table needs 4 * 90 + 2 * 10 = 380 bytes.
    if (longMetrics == 0 || longMetrics > numGlyphs_) return Fail("the face's metric count is damaged");
    if (4ull * longMetrics + 2ull * (numGlyphs_ - longMetrics) > hmtx_.length)
        return Fail("the face's \"hmtx\" table is too short");
    return ChooseMap();
}

// A Unicode map of format 4 (the basic plane) or 12 (all planes); 12 is
// preferred.
bool Face::ChooseMap() {
    // Subtables must lie inside the "cmap" table, not merely inside the file; GlyphOf works out
    // the same end.
    const uint64_t end = static_cast<uint64_t>(cmap_.offset) + cmap_.length;
    const uint32_t count = U16(cmap_.offset + 2);
    if (!Inside(cmap_.offset + 4, 8ull * count, cmap_.offset, end)) return Fail("the face's character maps are damaged");
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t record = cmap_.offset + 4 + 8ull * i;
        const uint16_t platform = U16(record);
        const uint16_t encoding = U16(record + 2);
        // Platform 0 is Unicode; platform 3 is Windows, where encoding 1 is the basic plane and 10
        // the full range. Other maps are skipped without being checked.
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!unicode) continue;
        const uint64_t sub = cmap_.offset + static_cast<uint64_t>(U32(record + 4));
        if (!Inside(sub, 2, cmap_.offset, end)) return Fail("the face's character maps are damaged");
        const uint16_t format = U16(sub);
        if (format == 4) {
            if (!Inside(sub, 14, cmap_.offset, end)) return Fail("the face's character map is damaged");
            const uint32_t segments2 = U16(sub + 6);
            // The field holds twice the segment count, so it must be even. Four arrays of that
            // many bytes follow, with 14 header bytes and 2 bytes of padding, hence 16 + 4 *
            // segments2. GlyphOf reads the arrays without further checks.
            if (segments2 == 0 || segments2 % 2 != 0 || !Inside(sub, 16 + 4ull * segments2, cmap_.offset, end))
                return Fail("the face's character map is damaged");
            // A format 4 map never replaces a format 12 one, whichever comes first. Among maps of
            // the same format the last one is kept.
            if (mapFormat_ != 12) {
                map_ = static_cast<uint32_t>(sub);
                mapFormat_ = 4;
            }
        } else if (format == 12) {
            // The 16-byte header has to be proved present before the group count at byte 12 can be
            // read; the || keeps that order.
            if (!Inside(sub, 16, cmap_.offset, end) ||
                !Inside(sub + 16, 12ull * U32(sub + 12), cmap_.offset, end))
                return Fail("the face's character map is damaged");
            map_ = static_cast<uint32_t>(sub);
            mapFormat_ = 12;
        }
    }
    if (mapFormat_ == 0) return Fail("the face has no Unicode character map");
    return true;
}

// Sets glyph only on success. A code point that is unmapped, or mapped to glyph 0 (the missing
// glyph), is a failure, not a fallback.
bool Face::GlyphOf(uint32_t codepoint, int& glyph) {
    const uint64_t end = static_cast<uint64_t>(cmap_.offset) + cmap_.length;
    uint32_t found = 0;
    if (mapFormat_ == 12) {
        const uint32_t groups = U32(map_ + 12);
        for (uint32_t i = 0; i < groups; ++i) {
            const uint64_t group = map_ + 16 + 12ull * i;
            const uint32_t first = U32(group), last = U32(group + 4);
            if (codepoint >= first && codepoint <= last) {
                // A group maps a run of codes to a run of glyphs: first 0x20 with start glyph 3
                // puts 0x41 at 3 + 0x21 = 36. The result is compared with the glyph count at the
                // end.
                found = U32(group + 8) + (codepoint - first);
                break;
            }
        }
    } else if (codepoint <= 0xFFFF) {
        const uint32_t segments2 = U16(map_ + 6);
        // With segments2 = 4 the last codes start at byte 14, the first codes at 20, the deltas at
        // 24 and the ranges at 28. The search takes the first segment whose last code is not below
        // the code point; if that segment starts after it, the code is in a gap and found stays 0.
        for (uint32_t s = 0; s < segments2; s += 2) {
            const uint16_t last = U16(map_ + 14 + s);
            if (codepoint > last) continue;
            const uint16_t first = U16(map_ + 16 + segments2 + s);
            if (codepoint < first) break;
            const uint16_t delta = U16(map_ + 16 + 2ull * segments2 + s);
            const uint64_t rangeAt = map_ + 16 + 3ull * segments2 + s;
            const uint16_t range = U16(rangeAt);
            if (range == 0) {
                // The sum is taken modulo 65536, which lets a delta act as a negative number: 0x41
                // + 0xFFE3 = 0x10024 becomes glyph 0x24.
                found = (codepoint + delta) & 0xFFFF;
            } else {
                // The range counts from its own position in the file: range 4 and the fourth code
                // of the segment give rangeAt + 4 + 6. The target depends on the code point, so it
                // can only be checked here.
                const uint64_t at = rangeAt + range + 2ull * (codepoint - first);
                if (!Inside(at, 2, cmap_.offset, end)) return Fail("the face's character map is damaged");
                const uint16_t g = U16(at);
                found = g != 0 ? (g + delta) & 0xFFFF : 0;
            }
            break;
        }
    }
    char name[16];
    // A 32-bit code prints as at most eight digits, so the text needs no more than 11 of the 16
    // bytes.
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codepoint));
    if (found == 0) return Fail(std::string("the face has no glyph for ") + name);
    if (found >= numGlyphs_) return Fail(std::string("the face's character map is damaged at ") + name);
    glyph = static_cast<int>(found);
    return true;
}

// Gives offsets relative to the "glyf" table. The glyph must be below numGlyphs_, because the
// entry after it is read as well.
bool Face::GlyphRange(int glyph, uint32_t& begin, uint32_t& end) const {
    const uint32_t entry = longOffsets_ ? 4 : 2;
    const uint64_t at = loca_.offset + static_cast<uint64_t>(glyph) * entry;
    begin = longOffsets_ ? U32(at) : static_cast<uint32_t>(U16(at)) * 2;
    end = longOffsets_ ? U32(at + entry) : static_cast<uint32_t>(U16(at + entry)) * 2;
    return true;
}

// Every byte of the outline (and of its components, at most 8 deep: a
// composite that names itself is refused) inside the glyph's own record.
bool Face::CheckOutline(int glyph, int depth) {
    if (depth > 8) return Fail("the face's composite glyphs nest too deep");
    uint32_t begin = 0, end = 0;
    GlyphRange(glyph, begin, end);
    if (begin == end) return true;   // no ink
    const uint64_t start = glyf_.offset + static_cast<uint64_t>(begin);
    const uint64_t limit = glyf_.offset + static_cast<uint64_t>(end);
    const std::string bad = "the face's glyph " + std::to_string(glyph) + " is damaged";
    if (!Inside(start, 10, start, limit)) return Fail(bad);
    // A count of 0 or more is a simple outline; a negative one marks a composite.
    const int16_t contours = static_cast<int16_t>(U16(start));
    uint64_t at = start + 10;
    if (contours >= 0) {
        // Covers the contour end points and the 2-byte instruction length after them.
        if (!Inside(at, 2ull * contours + 2, start, limit)) return Fail(bad);
        uint32_t points = 0;
        for (int c = 0; c < contours; ++c) {
            // Each entry is the index of a contour's last point, so ends 3 and 7 make 4 and then 8
            // points. Ends that fall back are refused.
            const uint32_t last = U16(at + 2ull * c);
            if (last + 1 < points) return Fail(bad);
            points = last + 1;
        }
        at += 2ull * contours;
        // The jump over the instructions may leave the record, but the position only grows from
        // here, so the next check catches it, even for an outline with no points.
        at += 2 + U16(at);   // instructions
        // Flags with their repeats, then the x and y coordinates each flag
        // asks for.
        uint64_t xBytes = 0, yBytes = 0;
        for (uint32_t p = 0; p < points;) {
            if (!Inside(at, 1, start, limit)) return Fail(bad);
            const uint8_t flag = data_[at++];
            uint32_t repeat = 1;
            if (flag & 8) {
                if (!Inside(at, 1, start, limit)) return Fail(bad);
                repeat += data_[at++];
            }
            // A short coordinate takes 1 byte, a repeated one none, any other 2. Flag 0x0B with
            // repeat byte 3 stands for 4 points and adds 4 x bytes and 8 y bytes.
            const uint64_t x = (flag & 2) ? 1 : (flag & 16) ? 0 : 2;
            const uint64_t y = (flag & 4) ? 1 : (flag & 32) ? 0 : 2;
            xBytes += x * repeat;
            yBytes += y * repeat;
            p += repeat;
        }
        if (!Inside(at, xBytes + yBytes, start, limit)) return Fail(bad);
        return true;
    }
    // Composite: components until one says no more follow.
    for (;;) {
        if (!Inside(at, 4, start, limit)) return Fail(bad);
        const uint16_t flags = U16(at);
        const uint16_t component = U16(at + 2);
        at += 4;
        // Components placed by matching points are not understood by the
        // rasteriser.
        if (!(flags & 2)) return Fail(bad + " (a component placed by points)");
        at += (flags & 1) ? 4 : 2;                      // arguments
        if (flags & 8) at += 2;                         // one scale
        else if (flags & 0x40) at += 4;                 // x and y scales
        else if (flags & 0x80) at += 8;                 // a 2 x 2 matrix
        // Checks everything consumed so far, including the arguments and scales just skipped.
        if (!Inside(start, at - start, start, limit)) return Fail(bad);
        if (component >= numGlyphs_) return Fail(bad);
        // A component may itself be a composite. The depth starts at 0, so a glyph that refers to
        // itself ends with an error at depth 9 instead of recursing without end.
        if (!CheckOutline(component, depth + 1)) return false;
        if (!(flags & 0x20)) return true;
    }
}

}  // namespace

// The indices come back in the order of the codepoints, one for each, duplicates included;
// generateFont pairs them up by position. On failure the list is left empty, because it is filled
// only after the last code point has passed.
bool checkTrueTypeFace(const std::vector<uint8_t>& face, const std::vector<uint32_t>& codepoints,
                       std::vector<int>& glyphIndices, std::string& error) {
    glyphIndices.clear();
    Face f(face, error);
    if (!f.ReadTables()) return false;
    std::vector<int> found;
    found.reserve(codepoints.size());
    for (uint32_t c : codepoints) {
        int glyph = 0;
        if (!f.GlyphOf(c, glyph) || !f.CheckOutline(glyph, 0)) return false;
        found.push_back(glyph);
    }
    glyphIndices = found;
    return true;
}
