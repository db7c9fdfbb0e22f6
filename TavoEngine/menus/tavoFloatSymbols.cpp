#include "TavoEngine/menus/tavoFloatSymbols.h"

#include <map>

#include "TavoEngine/core/tavoHash.h"

namespace {

std::map<uint32_t, float>& table() {
    static std::map<uint32_t, float> symbols;
    return symbols;
}

}  // namespace

void floatSymSet(const char* name, float value) {
    if (name != nullptr)
        floatSymSetKey(nameHashNoCase(name), value);
}

void floatSymSetKey(uint32_t key, float value) {
    table()[key] = value;
}

bool floatSymGet(const char* name, float& out) {
    return name != nullptr && floatSymGetKey(nameHashNoCase(name), out);
}

bool floatSymGetKey(uint32_t key, float& out) {
    const auto found = table().find(key);
    if (found == table().end())
        return false;
    out = found->second;
    return true;
}

void floatSymResetForTest() {
    table().clear();
}
