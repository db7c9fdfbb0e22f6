/*
 * Holds the map name, menu hashes and player starts in one record reached through state(), so a
 * single assignment resets them together. Adding, removing and looking up a menu share
 * menuFileHash, so they agree on each name.
 */
#include "TavoEngine/util/tavoMapMenuState.h"

#include <set>

#include "TavoEngine/core/tavoHash.h"

namespace {

// Menu file names are kept to 127 characters.
constexpr size_t kMaxMenuFileName = 127;

struct MapMenuState {
    std::set<uint32_t> loadedMenus;
    std::string        currentMap;
    CPlayerStart       starts[kPlayerStartSlots];
};

MapMenuState& state() {
    static MapMenuState s;
    return s;
}

}  // namespace

uint32_t menuFileHash(const char* name) {
    std::string file(name != nullptr ? name : "");
    if (file.find('.') == std::string::npos) file += ".txt";
    // The cut follows the extension, so a dotless 125-character name grows to 129 and keeps only
    // ".t" of it.
    if (file.size() > kMaxMenuFileName) file.resize(kMaxMenuFileName);
    return nameHashNoCase(file.c_str());
}

bool isMenuLoaded(const char* name) {
    if (name == nullptr) return false;
    return state().loadedMenus.count(menuFileHash(name)) != 0;
}

void setMenuLoaded(const char* name, bool loaded) {
    if (name == nullptr) return;
    // Loads are not counted: after two loads of a menu, one clear removes it.
    if (loaded)
        state().loadedMenus.insert(menuFileHash(name));
    else
        state().loadedMenus.erase(menuFileHash(name));
}

const std::string& getCurrentMapName() {
    // The reference shows later map changes; copy the string to keep the old name.
    return state().currentMap;
}

void setCurrentMapName(const char* name) {
    state().currentMap = name != nullptr ? name : "";
}

bool setPlayerStart(int slot, const Vec3& position) {
    if (slot < 0 || slot >= kPlayerStartSlots) return false;
    CPlayerStart& start = state().starts[slot];
    start.position = position;
    start.set      = true;
    return true;
}

const CPlayerStart& playerStart(int slot) {
    static const CPlayerStart kUnset;
    if (slot < 0 || slot >= kPlayerStartSlots) return kUnset;
    return state().starts[slot];
}

void clearPlayerStarts() {
    for (CPlayerStart& start : state().starts) start = CPlayerStart();
}

void mapMenuStateReset() {
    state() = MapMenuState();
}
