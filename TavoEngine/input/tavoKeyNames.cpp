/*
 * Translates between key names and key codes with one table, built once from a constant list with
 * each name's hash worked out in advance. Lookups by name hash the text without regard to case and
 * scan for that hash; lookups by code scan for the code. Both stop at the first match, so the
 * order of the rows decides which of several aliases a code is called by.
 */
#include "TavoEngine/input/tavoKeyNames.h"

#include <array>

#include "TavoEngine/core/tavoHash.h"

namespace {

constexpr const char* kNone = "---";

struct NameCode {
    int         code;
    const char* name;
};

// The table's order: aliases come before the key they stand for.
constexpr NameCode kNames[kKeyNameEntries] = {
    {1, "Backspace"}, {2, "Tab"}, {3, "Return"}, {4, "Pause"}, {5, "Escape"}, {6, "Space"},
    {7, "'"}, {8, "comma"}, {9, "-"}, {10, "period"}, {11, "/"},
    {12, "0"}, {13, "1"}, {14, "2"}, {15, "3"}, {16, "4"}, {17, "5"}, {18, "6"}, {19, "7"},
    {20, "8"}, {21, "9"},
    {22, ";"}, {23, "="}, {24, "["}, {25, "\\"}, {26, "]"}, {27, "`"},
    {28, "A"}, {29, "B"}, {30, "C"}, {31, "D"}, {32, "E"}, {33, "F"}, {34, "G"}, {35, "H"},
    {36, "I"}, {37, "J"}, {38, "K"}, {39, "L"}, {40, "M"}, {41, "N"}, {42, "O"}, {43, "P"},
    {44, "Q"}, {45, "R"}, {46, "S"}, {47, "T"}, {48, "U"}, {49, "V"}, {50, "W"}, {51, "X"},
    {52, "Y"}, {53, "Z"},
    {54, "Num0"}, {55, "Num1"}, {56, "Num2"}, {57, "Num3"}, {58, "Num4"}, {59, "Num5"},
    {60, "Num6"}, {61, "Num7"}, {62, "Num8"}, {63, "Num9"},
    {64, "NumPeriod"}, {65, "NumDivide"}, {66, "NumMultiply"}, {67, "NumMinus"}, {68, "NumPlus"},
    {69, "NumEnter"}, {70, "NumDecimal"},
    {71, "Up"}, {72, "Down"}, {73, "Left"}, {74, "Right"}, {75, "Insert"}, {76, "Delete"},
    {77, "Home"}, {78, "End"}, {79, "PageUp"}, {80, "PageDown"},
    {81, "F1"}, {82, "F2"}, {83, "F3"}, {84, "F4"}, {85, "F5"}, {86, "F6"}, {87, "F7"},
    {88, "F8"}, {89, "F9"}, {90, "F10"}, {91, "F11"}, {92, "F12"}, {93, "F13"}, {94, "F14"},
    {95, "F15"},
    {96, "NumLock"}, {97, "CapsLock"}, {98, "ScrollLock"},
    {99, "Shift"}, {99, "LeftShift"}, {100, "RightShift"},
    {101, "Control"}, {101, "LeftControl"}, {102, "RightControl"},
    {103, "Alt"}, {103, "LeftAlt"}, {104, "RightAlt"},
    {105, "LeftWindows"}, {106, "RightWindows"}, {107, "Print"}, {108, "Break"}, {109, "Menu"},
    {111, "WheelDown"}, {112, "WheelUp"},
    {113, "PadA"}, {114, "PadB"}, {115, "PadX"}, {116, "PadY"}, {117, "PadStart"},
    {118, "PadBack"}, {119, "PadLeftShoulder"}, {120, "PadRightShoulder"}, {121, "PadLT"},
    {122, "PadRT"}, {123, "PadL3"}, {124, "PadR3"}, {125, "PadUp"}, {126, "PadDown"},
    {127, "PadLeft"}, {128, "PadRight"},
};

// Two backslash characters once the escapes are read: a second spelling of the key whose name is a
// single one.
constexpr const char* kDoubleBackslash = "\\\\";

struct Table {
    std::array<CKeyNameEntry, kKeyNameEntries> entries{};
    Table() {
        // kKeyNameEntries must equal the number of rows in kNames. Too small a value doesn't
        // compile, and too large a one leaves rows at the end with code 0 and a null name, which
        // this loop would pass to nameHashNoCase.
        for (int i = 0; i < kKeyNameEntries; ++i) {
            CKeyNameEntry& e = entries[static_cast<size_t>(i)];
            e.code = kNames[i].code;
            e.name = kNames[i].name;
            e.nameHash = nameHashNoCase(e.name);
            e.secondHash = 0;
            e.displayName = nullptr;
            if (e.code == kKeyBackslash) {
                e.secondHash = nameHashNoCase(kDoubleBackslash);
                e.displayName = kDoubleBackslash;
            }
        }
    }
};

const Table& table() {
    static const Table t;
    return t;
}

// Code 99 has the rows Shift and LeftShift, and the first is found, so its name is Shift. A code
// with no row, such as 110, gives null, which the name functions turn into three dashes.
const CKeyNameEntry* entryOf(int code) {
    if (code <= 0)
        return nullptr;
    for (const CKeyNameEntry& e : table().entries)
        if (e.code == code)
            return &e;
    return nullptr;
}

// The table is in place before anything else of the program runs.
[[maybe_unused]] const bool g_built = (table(), true);

}  // namespace

const CKeyNameEntry* keyNameTable() {
    return table().entries.data();
}

int keyCodeByHash(uint32_t hash) {
    // An entry without a second spelling holds 0 in secondHash, so the test for 0 keeps a hash of
    // 0 from matching the first such row, Backspace.
    for (const CKeyNameEntry& e : table().entries)
        if (e.nameHash == hash || (e.secondHash != 0 && e.secondHash == hash))
            return e.code;
    return kKeyNone;
}

int keyCodeByName(const char* name) {
    return name != nullptr ? keyCodeByHash(nameHashNoCase(name)) : kKeyNone;
}

const char* keyCodeName(int code) {
    const CKeyNameEntry* e = entryOf(code);
    return e != nullptr ? e->name : kNone;
}

const char* keyCodeDisplayName(int code) {
    const CKeyNameEntry* e = entryOf(code);
    if (e == nullptr)
        return kNone;
    // For code 25 this gives two backslashes where keyCodeName gives one; both spellings lead back
    // to 25 through the entry's two hashes.
    return e->displayName != nullptr ? e->displayName : e->name;
}

uint32_t keyModifierBit(int code) {
    switch (code) {
    case kKeyLeftShift:
    case kKeyRightShift:   return kModifierShift;
    case kKeyLeftAlt:
    case kKeyRightAlt:     return kModifierAlt;
    case kKeyLeftControl:
    case kKeyRightControl: return kModifierControl;
    default:               return 0;
    }
}
