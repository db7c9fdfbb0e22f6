/*
 * Keeps localised texts in one map keyed by the exact name hash of their key; setters replace an
 * earlier text, lookups report a miss as false, and a null key is ignored or unknown.
 */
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

bool localTextExists(const char* key) {
    return key != nullptr && table().count(nameHash(key)) != 0;
}

void localizeText(const char* key, const char* text) {
    if (key == nullptr) return;
    std::u16string wide;
    // A null text is entered as an empty one, so the key still counts as known. Each byte becomes
    // one character from 0 to 255.
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    localizeSetString(key, wide);
}

bool isLocalizedKey(uint32_t keyHash) {
    return table().count(keyHash) != 0;
}

void defineLocalText(const char* key, const char* text) {
    localizeText(key, text);
}

void localizeClear() { table().clear(); }
