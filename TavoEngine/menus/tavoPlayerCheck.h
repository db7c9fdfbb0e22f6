#pragma once
// Player-state checks: the tests a menu item can make its visibility
// depend on.
//
// A menu item's `PlayerHiddenStateCheck` names one of the checks below by
// the value map "VarnPlayerCheck" (0 "None": no check). For any other check
// the item asks the game object (`CGameAppBase::HudConditionHolds`, slot 93,
// app/tavoEngineApp.h) and is hidden while the answer is false. The
// game answers by this table; the number is what item records store and
// what the slot receives.
//
//   value  name                test
//   -----  ------------------  -------------------------------------------
//     1    ModeAsyncWait       the backend watcher's asynchronous wait is
//                              active (`isAsyncWaitActive`, core/tavoClock.h)
//     2    CarryingUnit        the player's primary craft carries a unit
//     3    NotCarryingUnit     the player's primary craft carries nothing
//     4    ReadyToPickupUnit   the select button is held and the object
//                              under the mouse is one of the player's units
//     5    ReadyToDropUnit     the select button is held and the primary
//                              craft carries a unit
//     6    ModeDefault         the player has no build-tab entries (without
//                              a player: no tool-tip is showing)
//     7    ModeUnitBuilding    the front build-tab entry is still building
//     8    ModeUnitReady       the front build-tab entry is finished
//     9    ToolTipVisible      a tool-tip is showing (`activeToolTipText` is
//                              not empty, tavoMenuFocus.h)
//    10    BadPing             this client's connection is slow
//    11    LobbyReady          the local slot's ready symbol "P_Rdy<slot>"
//                              exists and is true
//    12    ModeActiveRegion    the mouse is over something clickable
//                              (`mouseOverClickable`, tavoMenuFocus.h)
//
// "The player" is the local player, or the watched player while spectating
// or watching a replay. The mouse and player tests (2 to 9 and 12) answer
// false unless input comes from mouse and keyboard; without a player only
// 6, 9 and 12 answer. 1, 10 and 11 never depend on the input mode.
//
// Names compare exactly, as value-map entries do.

#include <cstddef>

enum class EPlayerCheck : int {
    None              = 0,
    ModeAsyncWait     = 1,
    CarryingUnit      = 2,
    NotCarryingUnit   = 3,
    ReadyToPickupUnit = 4,
    ReadyToDropUnit   = 5,
    ModeDefault       = 6,
    ModeUnitBuilding  = 7,
    ModeUnitReady     = 8,
    ToolTipVisible    = 9,
    BadPing           = 10,
    LobbyReady        = 11,
    ModeActiveRegion  = 12,
};

constexpr int kPlayerCheckCount = 13;   // "None" included

struct SPlayerCheckName {
    const char*  name;
    EPlayerCheck check;
};

// The value map in order of value, "None" first.
extern const SPlayerCheckName kPlayerCheckNames[kPlayerCheckCount];

// The check of a value-map name; false for an unknown name or null.
bool        playerCheckFromName(const char* name, EPlayerCheck& check);
// The name of a check value; null outside 0..12.
const char* playerCheckName(int value);
