/*
 * Picks a background rectangle wide enough for a menu item's text from named sets read out of a
 * script file. The sets live in one map keyed by name hash, filled on the first apply call with a
 * non-zero hash. An apply call then finds its set and lets the picker overwrite the caller's
 * rectangle.
 */
#include "TavoEngine/menus/tavoMenuAutoSizer.h"

#include <map>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

constexpr const char* kAutoSizerFile = "data/gameScripts/MenuAutoSizers.txt";

std::map<uint32_t, CMenuAutoSizer>& sets() {
    static std::map<uint32_t, CMenuAutoSizer> s;
    return s;
}

bool g_loaded = false;

}  // namespace

bool loadMenuAutoSizers() {
    CScriptFile file;
    if (!file.Open(kAutoSizerFile, 0))
        return false;
    file.args.splitOnComma = false;
    file.args.splitOnSlash = false;
    while (file.NextLine()) {
        const CConsoleArgs& line = file.args;
        if (!(line.ArgIs(0, "Set") && line.HasArgs(3) && line.EndsWithOpenBrace())) {
            line.UnknownArg(0);
            continue;
        }
        // Filled locally and stored after the inner loop, which ends at the closing brace or at
        // the end of the file.
        CMenuAutoSizer set;
        set.nameHash = nameHashNoCase(line.Arg(1));
        while (file.NextLine()) {
            const CConsoleArgs& body = file.args;
            if (body.Arg(0)[0] == '}')
                break;
            // Nine words are the keyword and eight integers; one line feeds both lists, so equal
            // indices belong together.
            if (body.ArgIs(0, "add") && body.NumArgsIs(9)) {
                set.normal.push_back({static_cast<float>(body.ArgInt(1)), static_cast<float>(body.ArgInt(2)),
                                      static_cast<float>(body.ArgInt(3)), static_cast<float>(body.ArgInt(4))});
                set.focused.push_back({static_cast<float>(body.ArgInt(5)), static_cast<float>(body.ArgInt(6)),
                                       static_cast<float>(body.ArgInt(7)), static_cast<float>(body.ArgInt(8))});
            } else if (body.ArgIs(0, "sizeXMod") && body.NumArgsIs(2)) {
                set.sizeXMod = body.ArgFloat(1);
            } else {
                body.UnknownArg(0);
            }
        }
        sets().emplace(set.nameHash, set);   // a name read before keeps its set
    }
    return true;
}

bool menuAutoSizerApply(uint32_t nameHash, float textWidth, int list, MenuRect& rect) {
    if (nameHash == 0)
        return false;
    if (!g_loaded) {
        // Set before loading, so a file that cannot be opened is not tried again on each draw.
        g_loaded = true;
        loadMenuAutoSizers();
    }
    const CMenuAutoSizer* set = findAutoSizerSet(nameHash);
    if (set == nullptr)
        return false;
    return autoSizerPick(*set, textWidth, list, rect);
}

bool autoSizerPick(const CMenuAutoSizer& set, float textWidth, int list, MenuRect& rect) {
    const std::vector<MenuRect>* rects = list == 0 ? &set.normal : list == 2 ? &set.focused : nullptr;
    if (rects == nullptr || rects->empty())
        return false;
    // With widths 64, 128 and 256 and a margin of 10, a text of 90 needs 100 and gets 128; a text
    // of 300 needs 310 and falls back to 256.
    const float needed = textWidth + set.sizeXMod;
    const MenuRect* best = nullptr;
    for (const MenuRect& r : *rects)
        if (r.w >= needed && (best == nullptr || r.w < best->w))
            best = &r;
    if (best == nullptr)
        for (const MenuRect& r : *rects)
            if (r.w > 0.0f && (best == nullptr || r.w > best->w))
                best = &r;
    // When no width qualified, the caller's rectangle stays as it was and the result is still
    // true.
    if (best != nullptr)
        rect = *best;
    return true;
}

const CMenuAutoSizer* findAutoSizerSet(uint32_t nameHash) {
    auto it = sets().find(nameHash);
    // Later insertions do not move map entries, so the pointer holds until the sets are cleared.
    return it != sets().end() ? &it->second : nullptr;
}

void addAutoSizerSet(const CMenuAutoSizer& set) {
    sets()[set.nameHash] = set;
}

void autoSizerSetsResetForTest() {
    sets().clear();
    g_loaded = false;
}
