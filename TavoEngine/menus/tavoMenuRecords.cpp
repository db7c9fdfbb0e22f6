/*
 * Loads the menu records on first use and then answers lookups by name from the same database.
 * Value names are resolved through the record scripts' maps, without loading the database here.
 */
#include "TavoEngine/menus/tavoMenuRecords.h"

#include <strings.h>

#include <memory>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

// root is what lookups use, and null means not loaded; owned stays empty when a test supplies the
// root.
struct MenuRecords {
    std::unique_ptr<CRecord> owned;
    CRecord*                 root = nullptr;
};

MenuRecords& records() {
    static MenuRecords r;
    return r;
}

}  // namespace

CRecord* loadMenuObjectRecords() {
    MenuRecords& r = records();
    if (r.root != nullptr)
        return r.root;
    r.owned = std::make_unique<CRecord>();
    // Set before the script runs, so a nested call gets this database instead of starting a second
    // load.
    r.root  = r.owned.get();
    r.root->ExecLine(kMenuDataScriptLine);
    // Indexing follows the script, which creates the records to index.
    r.root->BuildQuickRecordLookup(kMenuObjectType, "Name");
    return r.root;
}

CRecord* findMenuObjectRecord(const char* name) {
    if (name == nullptr)
        return nullptr;
    return loadMenuObjectRecords()->QuickLookup(nameHash(name));
}

bool menuValueByName(const char* mapName, const char* valueName, int32_t& out) {
    const CValueMap* map = mapName != nullptr ? recordGetValueMap(mapName, false) : nullptr;
    const char*      value = valueName != nullptr ? valueName : "";
    if (map != nullptr) {
        for (size_t i = 0; i < map->size(); ++i) {
            if (strcasecmp((*map)[i].c_str(), value) != 0)
                continue;
            // The value is the position in the map; the first match wins.
            out = static_cast<int32_t>(i);
            return true;
        }
    }
    CConsoleArgs line(value);
    parserError(line, "unknown %s value %s", mapName != nullptr ? mapName : "(null)", value);
    return false;
}

void menuRecordsResetForTest() {
    recordScriptForgetRecords();
    records() = MenuRecords();
}

void setMenuObjectRecordsForTest(CRecord* root) {
    MenuRecords& r = records();
    // Frees a loaded database; the new root stays the caller's.
    r.owned.reset();
    r.root = root;
}
