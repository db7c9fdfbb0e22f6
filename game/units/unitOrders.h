#pragma once
// Unit orders by name.
//
// Every unit carries one standing order (`CUnit::order`, the EUnitOrder
// numbers of unit.h); the "build" command, the computer players and the
// configuration line ". order" name orders by text. Names are compared
// without regard to case and must be whole: "holdposition" is an order,
// "Hold" is none. The order operations of the unit itself (`SetOrder`,
// `PatrolStep`, `ChooseCaptureOutpost`, ...) are members of CUnit and live
// in unitOrders.cpp beside these.
//
// Main thread only.

// The order a name gives (0..5); -1 for any other text (also null).
int         orderFromName(const char* name);
// "CaptureOutpost" .. "LinkUnit"; "Unknown" for any other number.
const char* orderName(int order);
