// The menus' file readers: a menu file loaded into the menu list (with the
// game's own records), updated and unloaded; the auto-sizer file, read
// and applied; and text typed and pasted into a text field.

#include <cstdint>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/menus/tavoMenuAutoSizer.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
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
    clearMenuList();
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

// Pasted and typed text in a text field: the first byte picks the field's
// rules (bit 0 code, bit 1 alphanumeric, bit 2 word masking) and the second
// its length; the rest is a stream of steps: a byte below 16 is a key (the
// editing keys, paste with the input up to the next 0 byte as the
// clipboard's bytes), any other byte a typed character. The field's text
// keeps to typable characters and to its length (a code field counts its
// characters without the "-" of its grouping), and its cursor stays within
// the text.
bool fuzzMenuTextField(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    if (size < 2) return true;
    CMenuItem field(nullptr, "", 0, 0, 0);
    field.RenderCB_Text = "fuzzField";
    field.TextEditableCode = data[0] & 1;
    field.TextEditableAlphaNumeric = (data[0] >> 1) & 1;
    field.TextEditableProfanityFiltered = (data[0] >> 2) & 1;
    field.TextEditableMaxLen = data[1];
    static const int kKeys[] = {kKeyBackspace, kKeyDelete, kKeyLeft, kKeyRight, kKeyHome, kKeyEnd,
                                kKeyReturn, kKeyTab, kKeyInsert, kKeyMinus, kKeyEquals};
    bool kept = true;
    for (size_t i = 2; i < size && kept; ++i) {
        const uint8_t b = data[i];
        if (b == 15) {
            size_t end = i + 1;
            while (end < size && data[end] != 0) ++end;
            clipboardSetText(reinterpret_cast<const char*>(data + i + 1), end - i - 1);
            field.OnKey(kKeyPaste, 0);
            i = end;
        } else if (b < 16) {
            field.OnKey(kKeys[b % (sizeof kKeys / sizeof kKeys[0])], b >= 11 ? kModifierShift : 0);
        } else {
            field.OnChar(b);
        }
        std::string text;
        symGet("fuzzField", text);
        size_t counted = text.size();
        if (field.TextEditableCode)
            for (char c : text) counted -= c == '-' ? 1 : 0;
        if (counted > static_cast<size_t>(field.TextEditableMaxLen)) kept = false;
        for (char c : text) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (u < 32 || u == 127 || (u >= 128 && u <= 160) || u == 173) kept = false;
        }
        if (field.textCursor < 0 || static_cast<size_t>(field.textCursor) > text.size()) kept = false;
    }
    clipboardSetText("", 1);
    fuzz::resetConsole();
    return kept;
}
