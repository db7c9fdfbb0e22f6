#pragma once
// The menus' input layer: which item holds the focus, how the pad moves it
// and activates items, how the mouse hovers, focuses, clicks, drags and
// drops items, and when tool-tips show.
//
// `gameUiUpdate` (tavoMenuServices.h) runs once per frame, in every frame
// kind, after the console queue:
//   1. while the ignore-input time is above 0 it only counts it down;
//   2. while skip frames is above 0 it only decrements it (+1 per menu
//      file loaded, +3 per activation and cancel);
//   3. nothing during the backend's asynchronous wait;
//   4. the ignore-activate time counts down; while it was above 0 the pad's
//      activate and cancel buttons are ignored this frame;
//   5. the pad update with the focused item;
//   6. in mouse-and-keyboard mode the mouse update.
//
// Pad: the local player slot's left stick steps the focus once beyond the
// direction threshold, again after the direction delay, then after every
// repeat delay (the float symbol "stickInputDelayMod" adds to the wait once
// and is set back to "0.0" when passed). Items with arcs hand the stick's
// heading to `menuArcFocusStep`. A focus move follows the `FocusUp` ..
// `FocusRight` ids past disabled and hidden items (a Tab cycle and an arc's
// targets pass over them too, so the focus never rests on an item the
// player cannot see or use); a chain that loops through such items ends
// after 256 steps with the starting focus id back.
//
// Mouse: the item under the pointer takes the focus when the pointer moves
// or comes onto it (unless it wants a click first, or the focused item
// keeps it until clicked away), not while the pointer rests there, so Tab,
// the arrows and the pad move the focus away from it and it stays moved; a
// click on it takes the focus back. The item is
// activated on release, and a left press moved more than 8 pixels on a
// drag source starts a drag. A release over an item with a drag target
// hands the drag source and the target to the installed drop handler, as
// two arguments (never through a console line: both come from symbols,
// which may carry other players' text). Without a handler a drop does
// nothing. After a drop the drag item stays for 5 frames.
//
// Main thread only.

#include <cstdint>
#include <string>

class CMenuItem;

struct GameUiState {
    float       ignoreInputTime    = 0.0f;
    int         skipFrames         = 0;
    float       ignoreActivateTime = 0.0f;
    float       stickTimer         = 0.0f;
    int         stickSteps         = 0;
    bool        stickHold          = false;
    int         directionThreshold = 20000;
    float       directionDelay     = 1.0f;
    float       directionRepeat    = 0.2f;
    int         canvasWidth        = 1920;
    int         canvasHeight       = 1080;
    float       canvasWidthF       = 1920.0f;
    float       canvasHeightF      = 1080.0f;
    CMenuItem*  dragItem           = nullptr;
    float       grabX = 0.0f, grabY = 0.0f;
    float       dragOriginX = 0.0f, dragOriginY = 0.0f;
    int         dropCooldown       = 0;
    CMenuItem*  toolTipItem        = nullptr;
    const CMenuItem* hoverItem     = nullptr;   // under the pointer in the last mouse update
    float       toolTipTimer       = 0.0f;
    bool        toolTipWasUp       = false;
    std::string toolTipText;
    bool        clearToolTip       = false;
    int         sliderCounter      = 0;
    float       sliderX = 0.0f, sliderY = 0.0f;
    bool        waitMouseMove      = false;
    float       lastMouseX = 0.0f, lastMouseY = 0.0f;
    int         textLinkBlock      = 0;
    bool        overClickable      = false;
    int         padFocusId         = -3;
};

// The state itself, for the "gameui" command and tests.
GameUiState& gameUi();
void         gameUiResetForTest();

void clearActiveToolTip();
// Clears the drag item when it is this item (a destroyed item).
void forgetDragItem(CMenuItem* item);
bool focusMenuItemByName(const char* name);
// Only an item neither disabled nor hidden, with a focus id other than -1.
bool tryFocusMenuItemByName(const char* name);

// Pad and keyboard navigation. Directions: 0 up, 1 down, 2 left, 3 right.
void focusMove(CMenuItem* from, int direction);
void tabCycle(CMenuItem* item, bool reverse);
// The item's conditional lines, then its failed lines ("_menucond" starting
// with "0") or its redirect target's press lines; skip frames += 3.
void activateMenuItem(CMenuItem* item);

void gameUiPadUpdate(CMenuItem* focused, float dt, bool activationIgnored);
void gameUiMouseUpdate(float dt);

// The drop handler the game installs: (drag source, drag target).
using MenuDropHandler = void (*)(const char* source, const char* target);
void setMenuDropHandler(MenuDropHandler handler);

// What the game reads of the tool-tip state: the tool-tip text on screen
// (empty when none) and whether the item under the pointer carries
// tool-tip or drag lists.
struct MenuToolTipState {
    std::string text;
    bool        itemHasLists = false;
};
const MenuToolTipState& toolTipState();

// The arc selection: focuses the target of item's arcs whose arc holds
// heading (degrees, 0..360); false when no target took the focus.
bool menuArcFocusStep(CMenuItem* item, float heading);
