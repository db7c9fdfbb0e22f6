#pragma once
// Pad button names.
//
// The engine numbers pad buttons 1 to 16; bit n of a pad frame's button
// word is set while button n is held. Data files (menus, property files)
// name buttons by the texts below, compared ignoring case:
//
//    1 A          5 DPadUp      9 LShoulder   13 back
//    2 B          6 DPadDown   10 RShoulder   14 start
//    3 X          7 DPadLeft   11 LStick      15 LTrigger
//    4 Y          8 DPadRight  12 RStick      16 RTrigger
//
// Pure look-up, no state; any thread.

#include <cstdint>

constexpr int32_t kPadButtonCount = 16;

int32_t     padButtonFromName(const char* name);   // 0 for null or a name that is not a button
const char* padButtonName(int32_t button);         // null outside 1..16
