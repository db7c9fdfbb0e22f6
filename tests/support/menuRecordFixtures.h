#pragma once
// The menu record database for menu tests: the game's own record script and
// shared templates, with a test's records as a file of the records' folder,
// mounted and loaded; and the items of the loaded menus by name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "tests/support/testPacks.h"

namespace menu_records {

constexpr const char* kMenuScript = "data/gameScripts/rdb_menuData.txt";
constexpr const char* kMenuShared = "data/gameScripts/_templatesMenuObjects.txt";
constexpr const char* kMenuFolder = "data/gameScripts/MenuObjects";

// The record script and the templates.
inline test_packs::Members base() {
    return {{kMenuScript, test_packs::sourceText(kMenuScript)},
            {kMenuShared, test_packs::sourceText(kMenuShared)}};
}

// The two, then `records` as "fixture.txt" of the records' folder.
inline test_packs::Members members(const std::string& records) {
    test_packs::Members out = base();
    out.push_back({std::string(kMenuFolder) + "/fixture.txt", records});
    return out;
}

// Mounts the members and loads them as the menu record database, which
// must load without a report.
inline void load(const test_packs::Members& members) {
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(members));
    recordSetBaseFolder("data/gameScripts");
    ASSERT_NE(loadMenuObjectRecords(), nullptr);
    ASSERT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

// The first item of that name below `item`, or null.
inline const CMenuItem* findItem(const CMenuItem* item, const std::string& name) {
    if (item->Name == name) return item;
    for (const CMenuItem* child : item->children)
        if (const CMenuItem* found = findItem(child, name)) return found;
    return nullptr;
}

// The first item of that name in the loaded menus, or null.
inline const CMenuItem* findLoaded(const std::string& name) {
    for (const CMenuItem* menu : menuList())
        if (const CMenuItem* found = findItem(menu, name)) return found;
    return nullptr;
}

// The shipped menus as the game has them: the two, the named record files
// of the records' folder and the named menus of "data/menus" (names
// without ".txt"), and further shipped files by their paths, loaded as
// `load` does.
inline void loadShipped(const std::vector<std::string>& records, const std::vector<std::string>& menus,
                        const std::vector<std::string>& more = {}) {
    test_packs::Members out = base();
    for (const std::string& path : more) out.push_back({path, test_packs::sourceText(path)});
    for (const std::string& file : records) {
        const std::string path = std::string(kMenuFolder) + "/" + file;
        out.push_back({path, test_packs::sourceText(path)});
    }
    for (const std::string& menu : menus) {
        const std::string path = "data/menus/" + menu + ".txt";
        out.push_back({path, test_packs::sourceText(path)});
    }
    load(out);
}

}  // namespace menu_records
