/*
 * Maps the hash of a callback name to a row of a fixed table and calls the draw function in that
 * row. Small adapters give every row the same signature, adding flag bits, choosing a chat pane or
 * shifting a box before passing the block on. The lookup table is built from the rows on first use
 * and stores row indices.
 */
#include "TavoEngine/menus/tavoMenuRenderCallbacks.h"

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoHudReadouts.h"
#include "TavoEngine/menus/tavoLocalizedText.h"
#include "TavoEngine/menus/tavoMenuBoxes.h"
#include "TavoEngine/menus/tavoMenuText.h"

namespace {

using RenderCallback = void (*)(float x, float y, MenuTextBlock& block);

// Extra is a template argument, so each flag combination becomes a plain function that fits the
// table. The bits are added to the argument only; block.flags stays as it was for later draws.
template <int32_t Extra>
void text8(float x, float y, MenuTextBlock& b) { drawMenuText(x, y, b, b.flags | Extra); }
template <int32_t Extra>
void text16(float x, float y, MenuTextBlock& b) { drawLocalizedText(x, y, b, b.flags | Extra); }
template <int Window>
void chatPane(float x, float y, MenuTextBlock& b) { drawChatPane(Window, x, y, b); }

// With the left-extending flag x is the box's right edge: x 300 and width 120 draw from 180. The
// block itself is not moved.
void box3x3(float x, float y, MenuTextBlock& b) {
    drawBox3x3((b.flags & kMenuFlagLeftExtending) != 0 ? x - b.width : x, y, b);
}
void box3x3Inset(float x, float y, MenuTextBlock& b) {
    drawBox3x3Inset((b.flags & kMenuFlagLeftExtending) != 0 ? x - b.width : x, y, b);
}

struct Entry {
    const char*    name;
    RenderCallback draw;
};

constexpr int32_t kShadowed = kMenuFlagShadowed;
constexpr int32_t kNcs      = kMenuFlagNoCommaSep;
constexpr int32_t kNmi      = kMenuFlagNmi;

// A row's position is the value its name maps to, so rows can be added or reordered without other
// edits. Lambdas wrap functions that need a flags argument or whose signature does not match
// RenderCallback directly.
const Entry kEntries[] = {
    {"_FramesPerSecond", drawFramesPerSecond},
    {"_DrawUText_G3x1", [](float x, float y, MenuTextBlock& b) { drawTextBox3x1(x, y, b, b.flags); }},
    {"_Draw_G1x3", drawBox1x3},
    {"_DrawUText_G3x3", [](float x, float y, MenuTextBlock& b) { drawTextBox3x3(x, y, b, 0); }},
    {"_DrawUTextNCS_G3x3", [](float x, float y, MenuTextBlock& b) { drawTextBox3x3(x, y, b, kNcs); }},
    {"_Draw_G3x3", box3x3},
    {"_Draw_G3x3I", box3x3Inset},
    {"_DrawPing", drawPingReadout},
    {"_DrawDText", drawDText},
    {"_DrawUText", text16<0>},
    {"_DrawUTextShadowed", text16<kShadowed>},
    {"_DrawUTextShadowedNMI", text16<kShadowed | kNmi>},
    {"_DrawText", text8<0>},
    {"_DrawTextDPulse", drawTextDPulse},
    {"_DrawTextNoCommaSep", text8<kNcs>},
    {"_DrawTextShadowed", text8<kShadowed>},
    {"_DrawTextShadowedNCS", text8<kShadowed | kNcs>},
    {"_DrawTextShadowedNMI", text8<kShadowed | kNmi>},
    {"_DrawBindingName", drawBindingName},
    {"_DrawBindingValue", drawBindingValue},
    {"_DrawBindingValue2", drawBindingValue2},
    {"_DrawBindingValues", drawBindingValues},
    {"_DrawStatName", drawStatName},
    {"_DrawStatValue", drawStatValue},
    {"_DrawNews", drawNewsTicker},
    {"_DrawTextSpecGameTime", drawSpecGameTime},
    {"_DrawPatchNotes", [](float x, float y, MenuTextBlock& b) { drawPatchNotesPane(x, y, b); }},
    {"_DrawUTextScrollable0", [](float x, float y, MenuTextBlock& b) { drawScrollablePane(x, y, b); }},
    {"_DrawFAQ", [](float x, float y, MenuTextBlock& b) { drawFaqPane(x, y, b); }},
    {"_DrawTextListChat", chatPane<kChatWindowMain>},
    {"_DrawTextListGlobalChat", chatPane<kChatWindowGlobal>},
    {"_DrawTextListFactionChat", chatPane<kChatWindowFaction>},
    {"_DrawTextListGameLog", chatPane<kChatWindowGameLog>},
};
constexpr int kEntryCount = static_cast<int>(sizeof(kEntries) / sizeof(kEntries[0]));

const CKeywordTable& renderCallbackTable() {
    static const CKeywordTable table = [] {
        CKeywordTable t;
        // A name that is not in the table yields -1, which drawRenderCallback turns into false.
        t.SetDefaultValue(-1);
        t.Reserve(kEntryCount);
        for (int i = 0; i < kEntryCount; ++i) t.AddName(kEntries[i].name, i);
        return t;
    }();
    return table;
}

}  // namespace

bool drawRenderCallback(uint32_t nameHash, float x, float y, MenuTextBlock& block) {
    const int32_t index = renderCallbackTable().Value(nameHash);
    // The index is checked before it selects a row; "_DrawText", for example, gives 12.
    if (index < 0 || index >= kEntryCount)
        return false;
    kEntries[index].draw(x, y, block);
    return true;
}

// Asks the lookup table, so a first call here builds it.
int renderCallbackCount() { return renderCallbackTable().Count(); }
