#include "TavoEngine/util/tavoMapMenuState.h"

#include <set>

#include "TavoEngine/core/tavoHash.h"

namespace {

// Menu file names are kept to 127 characters.
constexpr size_t kMaxMenuFileName = 127;

struct MapMenuState {
    std::set<uint32_t> loadedMenus;
    std::string        currentMap;
};

MapMenuState& state() {
    static MapMenuState s;
    return s;
}

}  // namespace

uint32_t menuFileHash(const char* name) {
    std::string file(name != nullptr ? name : "");
    if (file.find('.') == std::string::npos) file += ".txt";
    if (file.size() > kMaxMenuFileName) file.resize(kMaxMenuFileName);
    return nameHashNoCase(file.c_str());
}

bool isMenuLoaded(const char* name) {
    if (name == nullptr) return false;
    return state().loadedMenus.count(menuFileHash(name)) != 0;
}

void setMenuLoaded(const char* name, bool loaded) {
    if (name == nullptr) return;
    if (loaded)
        state().loadedMenus.insert(menuFileHash(name));
    else
        state().loadedMenus.erase(menuFileHash(name));
}

const std::string& getCurrentMapName() {
    return state().currentMap;
}

void setCurrentMapName(const char* name) {
    state().currentMap = name != nullptr ? name : "";
}

void mapMenuStateReset() {
    state() = MapMenuState();
}
