// The menus' file readers: a menu file loaded into the menu list (with the
// game's own records), updated and unloaded; and the auto-sizer file, read
// and applied.

#include <cstdint>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/menus/tavoMenuAutoSizer.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

// A menu file: loaded twice (state blocks count loads), its roots updated
// through a fade-out, then every menu unloaded. The roots keep their layer
// order whatever the file says.
bool fuzzMenuFile(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    if (!fuzz::mountMembers(fuzz::splitMembers(data, size, "data/menus/fuzz.txt"))) return true;
    recordScriptReset();
    recordSetBaseFolder("data/gameScripts");
    menuItemsResetForTest();
    menuRecordsResetForTest();
    bool kept = true;
    for (int load = 0; load < 2; ++load)
        loadMenu("fuzz.txt", 0.1f);
    for (size_t i = 1; i < menuList().size(); ++i)
        if (menuList()[i - 1]->Layer > menuList()[i]->Layer) kept = false;
    fadeOutMenu("fuzz", 0.05f);
    for (int frame = 0; frame < 4; ++frame)
        updateMenus(1.0f / 60.0f);
    menuListResetForTest();
    consoleCancelAll();
    menuRecordsResetForTest();
    recordScriptReset();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return kept;
}

// The auto-sizer file: every set a picked rectangle comes from is one of
// the file's.
bool fuzzMenuAutoSizers(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    if (!fuzz::mountMembers(fuzz::splitMembers(data, size, "data/gameScripts/MenuAutoSizers.txt"))) return true;
    autoSizerSetsResetForTest();
    bool kept = true;
    for (const char* name : {"MenuTab", "MenuTabIcon", "Fuzz", ""}) {
        for (float width : {0.0f, 50.0f, 1e9f, -5.0f}) {
            for (int list : {0, 2, 3}) {
                MenuRect rect{-1.0f, -1.0f, -1.0f, -1.0f};
                menuAutoSizerApply(name[0] != '\0' ? nameHashNoCase(name) : 0u, width, list, rect);
                if (list == 3 && rect.w != -1.0f) kept = false;
            }
        }
    }
    autoSizerSetsResetForTest();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return kept;
}
