#pragma once
// Engine key codes and the one table of key names.
//
// Every press the program reacts to (keyboard keys, the mouse wheel, pad
// buttons) arrives as a small engine key code: 0 is no key, 1 Backspace to
// 109 Menu are the keyboard (the window layer finds keys by their position,
// app/tavoGameWindow.h), 110 is the window's paste request (it has no
// name), 111 and 112 the wheel, 113 to 128 the pad buttons. Codes 99-104
// are the modifiers: shift (99, 100) is modifier bit 1, alt (103, 104) bit
// 2, control (101, 102) bit 4.
//
// The key-name table holds 130 entries in a fixed order; a name is found
// by the lower-case engine name hash of it, so lookups ignore letter case.
// Shift, Control and Alt are aliases listed before the left-hand key of the
// same code, so the name of code 99 is "Shift". Backslash also answers to
// two backslashes and shows as two (the way binding files and saved
// bindings spell it).
//
//   keyCodeByHash(hash)     the first entry whose name hash (or second name
//                           hash) is `hash`; 0 when none
//   keyCodeByName(name)     keyCodeByHash of the lower-case hash; 0 for null
//   keyCodeName(code)       the first entry's name; "---" when none
//   keyCodeDisplayName(code) its display name when it has one, else the
//                           name; "---" when none
//
// The table is built on first use and never changes; any thread.

#include <cstdint>

enum EngineKeyCode : int {
    kKeyNone = 0,
    kKeyBackspace = 1, kKeyTab = 2, kKeyReturn = 3, kKeyPause = 4, kKeyEscape = 5, kKeySpace = 6,
    kKeyApostrophe = 7, kKeyComma = 8, kKeyMinus = 9, kKeyPeriod = 10, kKeySlash = 11,
    kKey0 = 12,                         // 12-21: the digit keys 0-9
    kKeySemicolon = 22, kKeyEquals = 23, kKeyLeftBracket = 24, kKeyBackslash = 25,
    kKeyRightBracket = 26, kKeyGrave = 27,
    kKeyA = 28,                         // 28-53: A-Z
    kKeyNum0 = 54,                      // 54-63: Num0-Num9
    kKeyNumPeriod = 64, kKeyNumDivide = 65, kKeyNumMultiply = 66, kKeyNumMinus = 67,
    kKeyNumPlus = 68, kKeyNumEnter = 69, kKeyNumDecimal = 70,
    kKeyUp = 71, kKeyDown = 72, kKeyLeft = 73, kKeyRight = 74, kKeyInsert = 75, kKeyDelete = 76,
    kKeyHome = 77, kKeyEnd = 78, kKeyPageUp = 79, kKeyPageDown = 80,
    kKeyF1 = 81,                        // 81-95: F1-F15
    kKeyNumLock = 96, kKeyCapsLock = 97, kKeyScrollLock = 98, kKeyLeftShift = 99,
    kKeyRightShift = 100, kKeyLeftControl = 101, kKeyRightControl = 102, kKeyLeftAlt = 103,
    kKeyRightAlt = 104, kKeyLeftWindows = 105, kKeyRightWindows = 106, kKeyPrint = 107,
    kKeyBreak = 108, kKeyMenu = 109,
    kKeyPaste = 110, kKeyWheelDown = 111, kKeyWheelUp = 112,
    kKeyPadA = 113, kKeyPadB = 114, kKeyPadX = 115, kKeyPadY = 116, kKeyPadStart = 117,
    kKeyPadBack = 118, kKeyPadLeftShoulder = 119, kKeyPadRightShoulder = 120, kKeyPadLT = 121,
    kKeyPadRT = 122, kKeyPadL3 = 123, kKeyPadR3 = 124, kKeyPadUp = 125, kKeyPadDown = 126,
    kKeyPadLeft = 127, kKeyPadRight = 128,
};
constexpr int kEngineKeyCount   = 113;      // codes the window produces: 0..112
constexpr int kKeyNameEntries   = 130;
constexpr int kKeyStateBits     = 160;      // key codes below this have a key-state bit

constexpr uint32_t kModifierShift   = 1u;
constexpr uint32_t kModifierAlt     = 2u;
constexpr uint32_t kModifierControl = 4u;

struct CKeyNameEntry {
    uint32_t    nameHash;          // lower-case engine name hash of the name
    uint32_t    secondHash;        // of the second name, or 0
    int         code;
    const char* name;
    const char* displayName;       // null: the name
};

const CKeyNameEntry* keyNameTable();            // kKeyNameEntries entries
int         keyCodeByHash(uint32_t hash);
int         keyCodeByName(const char* name);
const char* keyCodeName(int code);
const char* keyCodeDisplayName(int code);
// The modifier bit of a code (0 for every other key).
uint32_t    keyModifierBit(int code);
