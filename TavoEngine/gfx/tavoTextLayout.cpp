/*
 * Turns markup tags into style changes, measures texts, breaks them into lines and computes glyph
 * quads. A single parser maps a tag to an id, and applyTextTag uses that id to change a TextStyle
 * through two global tables of scales and colours. The tables are filled during static
 * initialisation and can be changed later from the console, which affects every text styled
 * afterwards. Wrapping builds each line with its tags left in and measures it through the font, so
 * a finished line can be drawn as it stands. The quad helpers at the end know nothing of tags and
 * work from glyph metrics alone.
 */
#include "TavoEngine/gfx/tavoTextLayout.h"

#include <cstring>

#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoTextLink.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"

// Both tables are indexed by tag id. The scales are factors: until initTextTags has run they are
// 0, and a size tag would shrink its text to nothing.
float     tagScale[kTextTagCount];
TagColour tagColour[kTextTagCount];

namespace {

// The constructor is the whole purpose of this type: defining one object of it runs initTextTags
// before main.
struct TagDefaults {
    TagDefaults() { initTextTags(); }
};
// The tables hold their defaults before anything can measure a text.
const TagDefaults g_tagDefaults;

// Being constexpr, this has its value before any constructor runs, so g_tagDefaults above can
// already depend on it.
constexpr TagColour kLinkColour = {0.95f, 0.48f, 0.2f};

// Letters are case-sensitive. An unknown character still yields an id, so "<q>" is consumed as a
// tag and its characters are not drawn.
int oneCharTagId(uint32_t c) {
    switch (c) {
    case 'h': return 2;
    case '2': return 3;
    case '3': return 4;
    case '4': return 5;
    case '5': return 6;
    case '6': return 7;
    case 'f': return kTagBaseSize;
    case '/': return kTagReset;
    case '.': return kTagEndLink;
    case 'W': return 32;
    case 'B': return 33;
    case 'G': return 34;
    case 'R': return 35;
    case 'O': return 36;
    case 'S': return 37;
    case 'Y': return 51;
    case 'P': return 52;
    default:  return kTagOther;
    }
}

// After '~' or '!' the second character is the one to draw, so any is accepted. After '.' the id
// is the position in kLinks plus the first link id: 'P' is at index 14, giving 24.
int twoCharTagId(uint32_t a, uint32_t b) {
    if (a == '~') return kTagSymbol;
    if (a == '!') return kTagBadge;
    if (a == '.') {
        static const char kLinks[] = "uapifcmwseSClLPGxhbUW";   // ids 10..30 in order
        // strchr would find the terminator for 0, and would narrow a 16-bit unit to a byte, taking
        // 0x0150 for 'P'. Both are kept out here.
        if (b != 0 && b < 128)
            if (const char* hit = std::strchr(kLinks, static_cast<int>(b)))
                return kTagFirstLink + static_cast<int>(hit - kLinks);
        return kTagOther;
    }
    // Both characters must match in case as well: "Nm" is 45 but "NM" is 47.
    struct Pair { char a, b; int id; };
    static const Pair kPairs[] = {
        {'G', '8', 38}, {'G', '7', 39}, {'G', '6', 40}, {'G', 'r', 41}, {'B', 'G', 42},
        {'N', 'n', 43}, {'N', 'l', 44}, {'N', 'm', 45}, {'N', 'h', 46}, {'N', 'M', 47},
        {'N', 'U', 48}, {'N', 'c', 49}, {'G', 'd', 50},
    };
    for (const Pair& p : kPairs)
        if (static_cast<uint32_t>(p.a) == a && static_cast<uint32_t>(p.b) == b) return p.id;
    return kTagOther;
}

// Character codes: bytes of 8-bit text are 0..255.
inline uint32_t codeOf(char c)     { return static_cast<unsigned char>(c); }
inline uint32_t codeOf(char16_t c) { return static_cast<uint32_t>(c); }

// Accepts exactly one or two characters between '<' and '>': "<W>" has length 3, "<.P>" length 4,
// and "<abc>" is plain text. On failure pos is unchanged and id is kTagNone. A tagText buffer
// needs room for 5 characters, terminator included.
template <typename Ch>
bool parseTag(const Ch* text, int& pos, int& id, Ch* tagText) {
    id = kTagNone;
    if (text == nullptr) return false;
    const Ch* p = text + pos;
    if (p[0] != Ch('<') || p[1] == Ch(0)) return false;
    int length;
    // Each character is read only after the one before it proved not to be the terminator, so a
    // text ending in "<" or "<W" is never read past its end.
    if (p[2] == Ch('>'))
        length = 3;
    else if (p[2] != Ch(0) && p[3] == Ch('>'))
        length = 4;
    else
        return false;
    id = length == 3 ? oneCharTagId(codeOf(p[1])) : twoCharTagId(codeOf(p[1]), codeOf(p[2]));
    if (tagText != nullptr) {
        for (int i = 0; i < length; ++i) tagText[i] = p[i];
        tagText[length] = Ch(0);
    }
    pos += length;
    return true;
}

// The end tag counts as a link tag here; callers that care must tell it apart themselves.
bool isLinkTag(int id) {
    return id >= kTagFirstLink && id <= kTagEndLink;
}

// Advances are summed in unscaled font units and multiplied once at the end by the style's final
// scale. The height is that of one line at the given scale, untouched by size tags, and is set
// even for null text, whose width is 0.
template <typename Ch>
void measure(const CFont& font, const Ch* text, float scale, bool wide, float& width, float& height) {
    height = font.lineHeight * scale;
    width = 0.0f;
    if (text == nullptr) return;
    TextStyle style;
    style.Begin(1.0f, 1.0f, 1.0f, 1.0f, scale);
    float texels = 0.0f;
    for (int pos = 0; text[pos] != Ch(0);) {
        int id;
        if (parseTag(text, pos, id, static_cast<Ch*>(nullptr))) {
            // Colours have no bearing on width, so only the size tags matter. Symbol and badge
            // tags add no width, just as they leave the pen in place when drawn.
            applyTextTag(id, style, true);
            continue;
        }
        const uint32_t c = codeOf(text[pos]);
        if (c == 32 || (wide && c == 160)) {
            texels += font.spaceAdvance;
        } else if (!wide && c == '_' && text[pos + 1] == Ch(0)) {
            // The input cursor of a text field takes no room.
        } else if (const FontGlyph* glyph = font.LookupGlyph(c)) {
            texels += glyph->xOffset + glyph->width + glyph->extraAdvance;
        }
        ++pos;
    }
    width = texels * style.scaleX;
}

// Lets the wrap template reach the measuring method of its character type. There is no general
// body, only the two specialisations below.
template <typename Ch>
void measureLine(const CFont& font, const std::basic_string<Ch>& line, float scale, float& width);
template <>
void measureLine<char>(const CFont& font, const std::string& line, float scale, float& width) {
    float height;
    font.MeasureText(line.c_str(), scale, width, height);
}
template <>
void measureLine<char16_t>(const CFont& font, const std::u16string& line, float scale, float& width) {
    float height;
    font.MeasureTextW(line.c_str(), scale, width, height);
}

// Adds characters to a line and measures it after each. When it gets too wide, the line is cut at
// its last blank and scanning goes back to the character after it. With glyphs and blanks 10 wide
// and a maxWidth of 45, "ab cd" reaches 50, "ab" is stored and "cd" is scanned again. Lines are
// appended, so whatever the vector held stays; an empty text adds none.
template <typename Ch>
void wrap(const CFont& font, const Ch* text, float scale, float maxWidth, bool wide,
          std::vector<std::basic_string<Ch>>& lines) {
    using Text = std::basic_string<Ch>;
    if (text == nullptr) return;
    const int length = static_cast<int>(std::char_traits<Ch>::length(text));
    const Text fourBlanks(4, Ch(' '));

    // The tag state scanning stands in; a break restores the state as it
    // was at the restart position, so tags read again after a break are
    // neither lost nor counted twice.
    struct TagState {
        Text openTags;  // tags met since the last reset
        Text lastTag;
        bool inLink = false;
    };
    Text     line;          // the line being built
    Text     breakLine;     // the line as it stood at the last break point
    TagState tags;
    TagState atResume;      // `tags` as they stood at the restart position
    Text     carried;       // tags a continuation line starts with
    int      resume = -1;   // scanning restarts after this position on a break

    for (int pos = 0; pos < length;) {
        int id;
        int after = pos;
        Ch tagText[kTagTextSize];
        if (parseTag(text, after, id, tagText)) {
            line += tagText;
            // A reset returns size and colour to their base, so no earlier tag needs repeating on
            // a continuation line.
            if (id == kTagReset) {
                tags.openTags.clear();
                tags.lastTag.clear();
            } else if (id != kTagSymbol && id != kTagBadge && tags.lastTag != tagText) {
                // Symbols and badges are left out because repeating their tags on the next line
                // would draw the character a second time.
                tags.openTags += tagText;
                tags.lastTag = tagText;
            }
            if (isLinkTag(id)) tags.inLink = id != kTagEndLink;
            // A tag right at the restart position is not read again: the
            // continuation line carries it. A tag later in the word is
            // read again with the word.
            if (resume == pos - 1) {
                // In "a <W>b" the blank at 1 sets resume to 1; the tag at 2 moves it to 4, so a
                // break restarts at 'b' with "<W>" already carried.
                resume = after - 1;
                atResume = tags;
            }
            pos = after;
            continue;
        }

        const Ch c = text[pos];
        if (c == Ch('\n')) {
            lines.push_back(line);
            line.clear();
            // Without this a later overflow could go back to a blank before the newline and store
            // that text twice.
            breakLine.clear();
            carried = tags.openTags;
            tags.openTags.clear();
            ++pos;
            continue;
        }

        const bool tab = c == Ch('\t');
        const bool blank = c == Ch(' ') || tab || (wide && codeOf(c) == 160);
        // The closing '_' of an 8-bit text is the input cursor. It is appended after the width
        // test, so it cannot cause a break itself.
        const bool cursor = !wide && c == Ch('_') && pos == length - 1;
        Text added;   // what this character put on the line
        // Blanks inside a link are no break points, which keeps a link's words on one line as long
        // as they fit.
        if (blank && !tags.inLink) {
            // A blank on an empty line is dropped, while a tab still indents by four blanks;
            // neither becomes a break point.
            if (line.empty()) {
                if (tab) added = fourBlanks;
            } else {
                // Taken before the blank is added, so the stored line does not end in it;
                // restarting at resume + 1 keeps it off the next line too.
                breakLine = line;
                resume = pos;
                atResume = tags;
                added = tab ? fourBlanks : Text(1, c);
            }
        } else if (!cursor) {
            added = tab ? fourBlanks : Text(1, c);
        }
        line += added;

        float width;
        // The whole line is measured again each time because a tag in it can change the scale of
        // the sum.
        measureLine(font, line, scale, width);
        if (width > maxWidth) {
            if (!breakLine.empty()) {
                lines.push_back(breakLine);
                // Each break point is used once. Were it kept, a long word after it would overflow
                // again and send the scan back to the same place forever.
                breakLine.clear();
                tags = atResume;
                carried = tags.openTags;
                line = carried;
                pos = resume + 1;
                continue;
            }
            // With no blank to go back to, the word is cut before this character, which opens the
            // next line. The size of `added` is used because a tab put on four blanks. pos still
            // moves on below, so the loop ends even if one glyph is wider than maxWidth.
            line.resize(line.size() - added.size());
            lines.push_back(line);
            carried = tags.openTags;
            line = carried + added;
        }
        if (cursor) line += c;
        ++pos;
    }
    // A text ending in a newline gets no extra empty line, but "a\n\nb" gives "a", an empty line
    // and "b".
    if (!line.empty()) lines.push_back(line);
}

// "fnt tagc <tag> r g b" and "fnt tagscl <tag> scale".
bool tagIdOfToken(const char* token, int& id) {
    // The token must be one whole tag and nothing more: "<W>" passes, "<W>x" does not.
    int pos = 0;
    return token != nullptr && parseTag(token, pos, id, static_cast<char*>(nullptr)) &&
           token[pos] == '\0';
}

// The token count includes the command itself: "fnt tagc <W> 1 0 0" has 6. A wrong count or a bad
// tag is ignored without a message; only an unknown second word is reported.
void fntCommand(CConsoleArgs& args, CBaseObject*) {
    if (args.tokenCount < 2) return;
    int id;
    if (args.ArgIs(1, "tagc")) {
        if (args.tokenCount == 6 && tagIdOfToken(args.Arg(2), id))
            tagColour[id] = {args.ArgFloat(3), args.ArgFloat(4), args.ArgFloat(5)};
    } else if (args.ArgIs(1, "tagscl")) {
        if (args.tokenCount == 4 && tagIdOfToken(args.Arg(2), id))
            tagScale[id] = args.ArgFloat(3);
    } else {
        args.UnknownArg(1);
    }
}

CConsoleRegistrar g_fntReg("fnt", fntCommand, false,
                           "fnt tagc <tag> r g b | fnt tagscl <tag> scale: change a markup tag's colour or size");

}  // namespace

// Every entry is first made neutral and then overridden, so calling this again also undoes changes
// made from the console.
void initTextTags() {
    for (int id = 0; id < kTextTagCount; ++id) {
        tagScale[id] = 1.0f;
        tagColour[id] = TagColour();
    }
    tagScale[2] = 0.5f;
    tagScale[3] = 1.414f;
    tagScale[4] = 1.15f;
    tagScale[5] = 0.85f;
    tagScale[6] = 0.75f;
    tagScale[7] = 0.65f;
    for (int id = kTagFirstLink; id <= kTagLastColouredLink; ++id) tagColour[id] = kLinkColour;
    // This is "<.h>", the one coloured link with a colour of its own; it must follow the loop,
    // which would overwrite it.
    tagColour[27] = {0.2f, 0.8f, 0.7f};
    // The rows stand in id order from kTagFirstColour. The assertion below catches a wrong number
    // of rows, not a wrong order.
    const TagColour colours[] = {
        {1.0f, 1.0f, 1.0f},     {0.1f, 0.3f, 0.9f},    {0.42f, 0.79f, 0.29f}, {0.9f, 0.2f, 0.1f},
        {0.95f, 0.48f, 0.2f},   {0.65f, 0.7f, 0.65f},  {0.85f, 0.85f, 0.85f}, {0.75f, 0.75f, 0.75f},
        {0.65f, 0.65f, 0.65f},  {0.5f, 0.5f, 0.5f},    {0.3f, 0.42f, 0.52f},  {0.9f, 0.55f, 0.98f},
        {0.35f, 0.44f, 0.5f},   {0.36f, 0.54f, 0.68f}, {0.34f, 0.67f, 0.93f}, {0.216f, 0.808f, 1.0f},
        {0.459f, 0.957f, 1.0f}, {0.09f, 0.88f, 0.74f}, {1.0f, 0.69f, 0.03f},  {1.0f, 0.82f, 0.2f},
        {0.56f, 0.39f, 1.0f},
    };
    static_assert(sizeof colours / sizeof colours[0] == kTagLastColour - kTagFirstColour + 1, "one per colour tag");
    for (int i = 0; i <= kTagLastColour - kTagFirstColour; ++i) tagColour[kTagFirstColour + i] = colours[i];
}

bool parseTextTag(const char* text, int& pos, int& id, char* tagText) {
    return parseTag(text, pos, id, tagText);
}

bool parseTextTagW(const char16_t* text, int& pos, int& id, char16_t* tagText) {
    return parseTag(text, pos, id, tagText);
}

// The base values are what reset tags return to. The saved colour starts as black, and an end-link
// tag restores it if no link tag came before. Alpha has no saved copy, as tags do not change it.
void TextStyle::Begin(float red, float green, float blue, float a, float scale) {
    baseR = r = red;
    baseG = g = green;
    baseB = b = blue;
    baseA = alpha = a;
    savedR = savedG = savedB = 0.0f;
    baseScaleX = baseScaleY = scaleX = scaleY = scale;
}

// The order of the tests matters: size and reset tags are handled before the noColour exit, so
// they work in measuring as well. Ids outside the tables do nothing.
void applyTextTag(int id, TextStyle& style, bool noColour, CTextLink* link, CMaterial* material) {
    if (id < 0 || id >= kTextTagCount) return;
    if (id >= kTagHalf && id <= kTagLastSize) {
        // Size tags multiply the current scale, so they build up: "<h><2>" gives 0.5 x 1.414 =
        // 0.707 of the base size.
        style.scaleX *= tagScale[id];
        style.scaleY *= tagScale[id];
        return;
    }
    if (id == kTagBaseSize || id == kTagReset) {
        style.scaleX = style.baseScaleX;
        style.scaleY = style.baseScaleY;
        if (id == kTagReset) {
            style.r = style.baseR;
            style.g = style.baseG;
            style.b = style.baseB;
        }
        return;
    }
    if (noColour) {
        // With colours off, these three link tags still open their link; the remaining tags that
        // get this far are ignored.
        if ((id == kTagLinkP || id == kTagLinkG || id == kTagLinkX) && link != nullptr) link->Open(id);
        return;
    }
    // There is a single saved colour, not a stack, so a second link tag before the end tag
    // replaces what the first one saved.
    const auto saveColour = [&style] {
        style.savedR = style.r;
        style.savedG = style.g;
        style.savedB = style.b;
    };
    if (id >= kTagFirstLink && id <= kTagLastColouredLink) {
        saveColour();
        style.r = tagColour[id].r;
        style.g = tagColour[id].g;
        style.b = tagColour[id].b;
        if (link != nullptr) link->Open(id);
    } else if (id == kTagPlainLinkU || id == kTagPlainLinkW) {
        // These links keep the text's colour, but it must be saved all the same: the end tag
        // restores without asking which link was open.
        saveColour();
        if (link != nullptr) link->Open(id);
    } else if (id == kTagEndLink) {
        style.r = style.savedR;
        style.g = style.savedG;
        style.b = style.savedB;
        if (link != nullptr) closeTextLink(link, material);
    } else if (id >= kTagFirstColour && id <= kTagLastColour) {
        style.r = tagColour[id].r;
        style.g = tagColour[id].g;
        style.b = tagColour[id].b;
    } else if (id == kTagBadge && link != nullptr) {
        // Only opened here; the drawing loop closes it after the badge's character.
        link->Open(id);
    }
}

void CFont::MeasureText(const char* text, float scale, float& width, float& height) const {
    measure(*this, text, scale, false, width, height);
}

void CFont::MeasureTextW(const char16_t* text, float scale, float& width, float& height) const {
    measure(*this, text, scale, true, width, height);
}

void wrapTextNarrow(const CFont& font, const char* text, float scale, float maxWidth,
                    std::vector<std::string>& lines) {
    wrap(font, text, scale, maxWidth, false, lines);
}

void wrapText(const CFont& font, const char16_t* text, float scale, float maxWidth,
              std::vector<std::u16string>& lines) {
    wrap(font, text, scale, maxWidth, true, lines);
}

// Glyph quads.
#include "TavoEngine/gfx/tavoVertexRing.h"

// y grows upwards here, so offsets and heights are subtracted. No scale is applied: the metrics
// must already be in the wanted size. With the pen at (100, 700), offsets 1 and 2, size 8 x 10 and
// extraAdvance 1, the box runs from 101 to 109 and from 698 down to 688, and the next pen is 110.
GlyphQuad glyphQuadUp(const GlyphMetrics& glyph, float penX, float penY) {
    GlyphQuad q;
    q.left     = penX + glyph.xOffset;
    q.top      = penY - glyph.yOffset;
    q.right    = q.left + glyph.width;
    q.bottom   = q.top - glyph.height;
    q.u0       = glyph.u0;
    q.v0       = glyph.v0;
    q.u1       = glyph.u1;
    q.v1       = glyph.v1;
    q.nextPenX = q.right + glyph.extraAdvance;
    return q;
}

// `out` needs room for four vertices. They go round the box from the bottom right through the
// bottom left; swapping two neighbours would make the quad cross itself. v1 belongs to the bottom
// edge and v0 to the top.
void writeGlyphQuad(CUiVertex* out, const GlyphQuad& q, float z, uint32_t rgba) {
    out[0] = CUiVertex{q.right, q.bottom, z, rgba, q.u1, q.v1};
    out[1] = CUiVertex{q.left, q.bottom, z, rgba, q.u0, q.v1};
    out[2] = CUiVertex{q.left, q.top, z, rgba, q.u0, q.v0};
    out[3] = CUiVertex{q.right, q.top, z, rgba, q.u1, q.v0};
}
