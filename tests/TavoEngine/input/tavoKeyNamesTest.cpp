/*
 * Checks the table that links key names to codes in both directions. Names are looked up through a
 * hash that ignores case, and several names may lead to one code; the way back gives the first
 * entry for that code. The tests go from sample lookups to a walk over the whole table and then to
 * a full list of the codes 1 to 112, so a moved or missing entry shows up. The last test covers
 * the modifier bits that chords rely on.
 */
#include "TavoEngine/input/tavoKeyNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "TavoEngine/core/tavoHash.h"

namespace {

TEST(KeyNames, LookupsByNameIgnoreCaseAndKnowTheAliases) {
    struct Case {
        const char* name;
        int         code;
    };
    // The short names Shift, Control and Alt mean the left keys; the right ones have codes of
    // their own. The backslash is found by one character or by two. Unknown, empty and null names
    // all give kKeyNone, so callers need no check beforehand.
    const Case cases[] = {
        {"Space", kKeySpace},   {"space", kKeySpace},       {"SHIFT", kKeyLeftShift},
        {"LeftShift", 99},      {"RightShift", 100},        {"control", 101},
        {"RightControl", 102},  {"Alt", 103},               {"RightAlt", 104},
        {"\\", kKeyBackslash},  {"\\\\", kKeyBackslash},    {"comma", kKeyComma},
        {"0", kKey0},           {"9", 21},                  {"Z", 53},
        {"NumDecimal", 70},     {"F15", 95},                {"Menu", 109},
        {"WheelDown", 111},     {"WheelUp", 112},           {"PadA", kKeyPadA},
        {"padrt", kKeyPadRT},   {"PadRight", 128},
        {"Nothing", kKeyNone},  {"", kKeyNone},             {nullptr, kKeyNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyCodeByName(c.name), c.code) << (c.name != nullptr ? c.name : "(null)");
    EXPECT_EQ(keyCodeByHash(nameHashNoCase("pada")), kKeyPadA);
    EXPECT_EQ(keyCodeByHash(0), kKeyNone);
}

TEST(KeyNames, NamesOfCodesAreTheFirstEntries) {
    struct Case {
        int         code;
        const char* name;
        const char* display;
    };
    // Code 99 is reached by both Shift and LeftShift but reads back as Shift. The display name
    // differs only for the backslash, which is doubled. Code 110 has no name, and codes outside
    // the table, 129 and -1, give the same dashes instead of a null pointer.
    const Case cases[] = {
        {99, "Shift", "Shift"},        {100, "RightShift", "RightShift"},
        {101, "Control", "Control"},   {103, "Alt", "Alt"},
        {25, "\\", "\\\\"},            {28, "A", "A"},
        {113, "PadA", "PadA"},         {128, "PadRight", "PadRight"},
        {0, "---", "---"},             {110, "---", "---"},
        {129, "---", "---"},           {-1, "---", "---"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(keyCodeName(c.code), c.name) << c.code;
        EXPECT_STREQ(keyCodeDisplayName(c.code), c.display) << c.code;
    }
}

TEST(KeyNames, TheTableHasEveryCodeOnceExceptTheAliases) {
    std::set<int> codes;
    for (int i = 0; i < kKeyNameEntries; ++i) {
        const CKeyNameEntry& e = keyNameTable()[i];
        // The stored hash must match the name, since lookups compare hashes; an entry with a stale
        // hash could never be found.
        EXPECT_EQ(e.nameHash, nameHashNoCase(e.name)) << e.name;
        // Every name finds its own code (an alias finds the same code).
        EXPECT_EQ(keyCodeByName(e.name), e.code) << e.name;
        codes.insert(e.code);
    }
    // The set merges aliases, so each code counts once. Of the 128 codes only kKeyPaste has no
    // name, which leaves 127; the size check below also rules out an entry with a code outside
    // this range.
    for (int code = 1; code <= 128; ++code)
        EXPECT_EQ(codes.count(code), code == kKeyPaste ? 0u : 1u) << code;
    EXPECT_EQ(codes.size(), 127u);
}

// The names the window layer gave its codes 1-112 before this table took
// over: each still finds its own code, and each code reads back the same
// name except the three modifiers whose short alias comes first.
TEST(KeyNames, TheWindowsCodesAndTheirOldNamesAgree) {
    // The position in this array is the code, so the null places at 0 and 110 have to stay:
    // removing one would shift every name after it.
    const char* const windowNames[] = {
        nullptr,
        "Backspace", "Tab", "Return", "Pause", "Escape", "Space", "'", "comma", "-", "period", "/",
        "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
        ";", "=", "[", "\\", "]", "`",
        "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
        "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
        "Num0", "Num1", "Num2", "Num3", "Num4", "Num5", "Num6", "Num7", "Num8", "Num9",
        "NumPeriod", "NumDivide", "NumMultiply", "NumMinus", "NumPlus", "NumEnter", "NumDecimal",
        "Up", "Down", "Left", "Right", "Insert", "Delete", "Home", "End", "PageUp", "PageDown",
        "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15",
        "NumLock", "CapsLock", "ScrollLock", "LeftShift", "RightShift", "LeftControl", "RightControl",
        "LeftAlt", "RightAlt", "LeftWindows", "RightWindows", "Print", "Break", "Menu",
        nullptr, "WheelDown", "WheelUp",
    };
    // Ties the list to the engine's key count of 113, so a name added or lost here stops the
    // build.
    static_assert(sizeof(windowNames) / sizeof(windowNames[0]) == kEngineKeyCount, "codes 0..112");
    for (int code = 1; code < kEngineKeyCount; ++code) {
        const char* name = windowNames[code];
        if (name == nullptr) {
            EXPECT_STREQ(keyCodeName(code), "---");
            continue;
        }
        EXPECT_EQ(keyCodeByName(name), code) << name;
        // LeftShift, LeftControl and LeftAlt find their codes but do not read back as themselves.
        const char* expected = code == 99 ? "Shift" : code == 101 ? "Control" : code == 103 ? "Alt" : name;
        EXPECT_STREQ(keyCodeName(code), expected) << code;
    }
}

TEST(KeyNames, ModifierBits) {
    struct Case {
        int      code;
        uint32_t bit;
    };
    // Left and right keys share one bit, which is why either Shift fires a shift chord. Codes 98
    // and 105 are the neighbours just outside the range of modifiers and must give no bit.
    for (const Case& c : {Case{99, kModifierShift}, Case{100, kModifierShift}, Case{101, kModifierControl},
                          Case{102, kModifierControl}, Case{103, kModifierAlt}, Case{104, kModifierAlt},
                          Case{98, 0u}, Case{105, 0u}, Case{0, 0u}})
        EXPECT_EQ(keyModifierBit(c.code), c.bit) << c.code;
}

}  // namespace
