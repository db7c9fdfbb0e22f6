/*
 * Keeps a table that links a menu item's name hash to its script list and variable resolver, so
 * that a script can be started on an item by name. Registering adds or updates an entry, starting
 * looks it up and passes both pointers to startAnimScript, and unregistering erases it. The table
 * doesn't own the lists or resolvers, so they must outlive their entry.
 */
#include "TavoEngine/menus/tavoMenuItemAnim.h"

#include <cstdint>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"

namespace {

struct NamedItem {
    uint32_t                   nameHash;
    std::vector<CAnimScript*>* scripts;
    CAnimVarResolver*          resolver;
};

std::vector<NamedItem>& items() {
    static std::vector<NamedItem> table;
    return table;
}

// The pointer goes into the vector, so a later register or unregister can invalidate it.
NamedItem* findItem(const char* name) {
    if (name == nullptr) return nullptr;
    const uint32_t hash = nameHashNoCase(name);
    for (NamedItem& item : items())
        if (item.nameHash == hash) return &item;
    return nullptr;
}

}  // namespace

bool startMenuItemAnimScript(const char* itemName, const char* scriptName, float speed, float startTime) {
    NamedItem* item = findItem(itemName);
    if (item == nullptr || item->scripts == nullptr) return false;
    return startAnimScript(scriptName, speed, startTime, *item->scripts, item->resolver, AnimScriptHolder::menu);
}

void menuItemAnimRegister(const char* itemName, std::vector<CAnimScript*>* scripts, CAnimVarResolver* resolver) {
    if (itemName == nullptr) return;
    // A name registered twice keeps one entry, with the newer pointers.
    if (NamedItem* item = findItem(itemName)) {
        item->scripts  = scripts;
        item->resolver = resolver;
        return;
    }
    items().push_back({nameHashNoCase(itemName), scripts, resolver});
}

void menuItemAnimUnregister(const char* itemName) {
    if (itemName == nullptr) return;
    const uint32_t hash = nameHashNoCase(itemName);
    std::vector<NamedItem>& table = items();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].nameHash == hash) {
            table.erase(table.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}
