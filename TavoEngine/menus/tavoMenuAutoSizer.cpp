#include "TavoEngine/menus/tavoMenuAutoSizer.h"

#include <map>

namespace {

std::map<uint32_t, CMenuAutoSizer>& sets() {
    static std::map<uint32_t, CMenuAutoSizer> s;
    return s;
}

}  // namespace

bool autoSizerPick(const CMenuAutoSizer& set, float textWidth, int list, MenuRect& rect) {
    const std::vector<MenuRect>* rects = list == 0 ? &set.normal : list == 2 ? &set.focused : nullptr;
    if (rects == nullptr || rects->empty())
        return false;
    const float needed = textWidth + set.sizeXMod;
    const MenuRect* best = nullptr;
    for (const MenuRect& r : *rects)
        if (r.w >= needed && (best == nullptr || r.w < best->w))
            best = &r;
    if (best == nullptr)
        for (const MenuRect& r : *rects)
            if (r.w > 0.0f && (best == nullptr || r.w > best->w))
                best = &r;
    if (best != nullptr)
        rect = *best;
    return true;
}

const CMenuAutoSizer* findAutoSizerSet(uint32_t nameHash) {
    auto it = sets().find(nameHash);
    return it != sets().end() ? &it->second : nullptr;
}

void addAutoSizerSet(const CMenuAutoSizer& set) {
    sets()[set.nameHash] = set;
}

void autoSizerSetsResetForTest() {
    sets().clear();
}
