#include "game/frontend/eventFeed.h"

#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoTick.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/hudServices.h"

namespace {

constexpr float  kFrameTick     = kEngineTickLength;   // the feed ages one tick per drawn frame
constexpr double kEase          = 0.12;
constexpr float  kTextScale     = 0.75f;
constexpr float  kRowHeight     = 29.0f;
constexpr float  kGap           = 10.0f;
constexpr float  kBaselineLift  = 210.0f;
constexpr float  kRightMargin   = 20.0f;

std::vector<EventFeedEntry>& feed() {
    static std::vector<EventFeedEntry> entries;
    return entries;
}

// The layout of this frame's feed, in pixels of the 2-D view.
struct SFeedLayout {
    float textScale  = 0.0f;
    float rowHeight  = 0.0f;
    float gap        = 0.0f;
    float glyphScale = 0.0f;
    float baseline   = 0.0f;
    float rightEdge  = 0.0f;
    float shadow     = 0.0f;
};

SFeedLayout feedLayout() {
    const CScreenSize& view = getScreenSizeRecord();
    const int32_t reference = menuReferenceHeight();
    const float s = reference > 0 ? view.height / static_cast<float>(reference) : 1.0f;
    SFeedLayout l;
    l.textScale  = kTextScale * s;
    l.rowHeight  = kRowHeight * s;
    l.gap        = kGap * s;
    l.glyphScale = s;
    l.baseline   = view.height - kBaselineLift * s;
    l.rightEdge  = view.width - kRightMargin * s;
    l.shadow     = getHudTextScale();
    return l;
}

float entryAlpha(float age) {
    if (age < kEventFeedFadeIn) return age * 2.0f;
    if (age > kEventFeedLife) return 0.0f;
    if (age > kEventFeedFadeStart) return 1.0f - (age - kEventFeedFadeStart) * 2.0f;
    return 1.0f;
}

Vec4 vec4Of(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// The pen moves left over one part of the line: the cursor goes left by the
// part's width, then its shadow and the part itself are queued.
class CFeedLine {
public:
    CFeedLine(const SFeedLayout& layout, float y, float alpha) : mLayout(layout), mY(y), mAlpha(alpha) {
        mCursor = layout.rightEdge;
    }

    // An 8-bit part, cut as the text queue cuts it, so the width measured
    // is the width drawn.
    void Text(int font, float scale, const std::string& text, const Color& colour) {
        const std::string shown = text.substr(0, static_cast<size_t>(Text2DEntry::kMaxNarrow));
        float width = 0.0f;
        float height = 0.0f;
        if (const CFont* f = getFont(font)) f->MeasureText(shown.c_str(), scale, width, height);
        mCursor -= width;
        printText2D(font, {mCursor + mLayout.shadow, mY - mLayout.shadow, 0.0f}, scale, Shadow(), "%s",
                    shown.c_str());
        printText2D(font, {mCursor, mY, 0.0f}, scale, vec4Of(colour), "%s", shown.c_str());
    }

    // A 16-bit part; the text queue takes at most 63 units.
    void TextW(int font, float scale, std::u16string text, const Color& colour) {
        if (text.size() > static_cast<size_t>(Text2DEntry::kMaxWide)) text.resize(Text2DEntry::kMaxWide);
        float width = 0.0f;
        float height = 0.0f;
        if (const CFont* f = getFont(font)) f->MeasureTextW(text.c_str(), scale, width, height);
        mCursor -= width;
        printText2DW(font, {mCursor + mLayout.shadow, mY - mLayout.shadow, 0.0f}, scale, Shadow(), text.c_str());
        printText2DW(font, {mCursor, mY, 0.0f}, scale, vec4Of(colour), text.c_str());
    }

    void Gap() { mCursor -= mLayout.gap; }

private:
    Vec4 Shadow() const { return {0.0f, 0.0f, 0.0f, mAlpha}; }

    const SFeedLayout& mLayout;
    float              mY      = 0.0f;
    float              mAlpha  = 0.0f;
    float              mCursor = 0.0f;
};

void drawEntry(const EventFeedEntry& entry, const SFeedLayout& layout, float alpha) {
    CFeedLine line(layout, layout.baseline - entry.offset, alpha);
    if (entry.kind == kEventFeedKindScript) {
        // A prefix and the localised text of a key, white, fading with the
        // entry. An unknown key leaves the prefix alone.
        std::u16string text;
        for (const char c : entry.textA) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        std::u16string localised;
        if (getLocalizedString(nameHash(entry.textB.c_str()), localised)) text += localised;
        line.TextW(kEventFeedTextFont, layout.textScale, text, Color{1.0f, 1.0f, 1.0f, alpha});
        return;
    }
    if (!entry.textB.empty()) {
        line.Text(kEventFeedTextFont, layout.textScale, entry.textB, teamColorRGBA(entry.team, false));
        line.Gap();
    }
    char glyph = 0;
    Color colour = {1.0f, 1.0f, 1.0f, 1.0f};
    if (eventFeedGlyph(entry.team, glyph, entry.kind, colour)) {
        colour.a = alpha;
        line.Text(kEventFeedGlyphFont, layout.glyphScale, std::string(1, glyph), colour);
        line.Gap();
    }
    if (!entry.textA.empty())
        line.Text(kEventFeedTextFont, layout.textScale, entry.textA, teamColorRGBA(entry.team, true));
}

}  // namespace

void eventFeedAdd(int kind, int team, const char* textA, const char* textB) {
    // The feed is only seen: nothing is added while nothing is drawn.
    if (sessionDrawsNothing()) return;
    EventFeedEntry entry;
    entry.kind   = kind;
    entry.team   = team;
    entry.age    = 0.0f;
    entry.offset = kEventFeedStartOffset;
    entry.textA  = textA != nullptr ? textA : "";
    entry.textB  = textB != nullptr ? textB : "";
    std::vector<EventFeedEntry>& entries = feed();
    entries.insert(entries.begin(), std::move(entry));
    // Entries age only while the HUD is drawn: without a cap a hidden HUD
    // would let the list grow for the whole match.
    if (entries.size() > static_cast<size_t>(kEventFeedMaxEntries)) entries.resize(kEventFeedMaxEntries);
}

void eventFeedDraw() {
    std::vector<EventFeedEntry>& entries = feed();
    const SFeedLayout layout = feedLayout();
    for (size_t n = 0; n < entries.size(); ++n) {
        EventFeedEntry& entry = entries[n];
        entry.age = static_cast<float>(static_cast<double>(entry.age) + static_cast<double>(kFrameTick));
        const double offset = entry.offset;
        const double slot = static_cast<double>(n) * static_cast<double>(layout.rowHeight);
        entry.offset = static_cast<float>(offset + (slot - offset) * kEase);
        drawEntry(entry, layout, entryAlpha(entry.age));
    }
    if (!entries.empty() && entries.back().age > kEventFeedLife) entries.pop_back();
}

void eventFeedClear() {
    feed().clear();
    teamColorTableInvalidate();   // the next match's colours are read afresh
}

bool eventFeedGlyph(int team, char& glyph, int kind, Color& colour) {
    colour = Color{1.0f, 1.0f, 1.0f, 1.0f};
    glyph = 0;
    switch (kind) {
    case 0:
    case 3:
    case 4: glyph = 'X'; return true;
    case 1:
        glyph = 'F';
        colour = teamColorRGBA(team, true);
        return true;
    case 2: glyph = 'C'; return true;
    case 5:
        glyph = 'G';
        colour = teamColorRGBA(team == 0 ? 1 : 0, true);
        return true;
    default: return false;
    }
}

const std::vector<EventFeedEntry>& eventFeedEntries() { return feed(); }

void eventFeedResetForTest() { feed().clear(); }
