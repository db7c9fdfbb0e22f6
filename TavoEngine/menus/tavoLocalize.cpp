#include "TavoEngine/menus/tavoLocalize.h"

#include <unordered_map>

#include "TavoEngine/core/tavoHash.h"

namespace {
std::unordered_map<uint32_t, std::u16string>& table() {
    static std::unordered_map<uint32_t, std::u16string> t;
    return t;
}
}  // namespace

bool getLocalizedString(uint32_t keyHash, std::u16string& out) {
    auto it = table().find(keyHash);
    if (it == table().end()) return false;
    out = it->second;
    return true;
}

void localizeSetString(const char* key, const std::u16string& text) {
    if (key) table()[nameHash(key)] = text;
}

void localizeClear() { table().clear(); }
