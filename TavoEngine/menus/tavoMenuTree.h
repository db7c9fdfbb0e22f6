#pragma once
// The menu item tree: searches, recursive setters, predicates, hit tests,
// focus passes, command runners and the mouse drag.
//
// The loaded menus are a list of root items (`MenuRoots`) in menu-list
// order: the first root is drawn first and lies lowest. Every walk here
// takes that list as an argument, so it works on whichever list the caller
// holds; the forms without a list walk `menuRoots()`, the list of the
// loaded menus.
//
// Walk order. Searches go through the roots in list order, each depth
// first (the item, then each child in order with its subtree), and stop at
// the first hit. Companion items (the focus, pad focus, tool-tip and
// conditional items) are not searched. Hit tests go the other way, in
// reverse draw order: roots from the last to the first, and in each item
// the children drawn after it (from the last down to `FirstDrawnChildren`),
// then the item, then the children drawn before it (from
// `FirstDrawnChildren` - 1 down to 0). A hidden item and its subtree are
// never hit.
//
// Focus. The focus is a number (`getFocusId`, tavoMenuServices.h); every item
// whose `Focus` equals it is focused, and `getFocusedMenuItem` is the first
// of them. The items' own focused flags follow the number in the two
// passes that run each frame over every root: first `focusLostPass` over
// all roots, then `focusGainedPass`; these run the lose-focus and
// get-focus lines and start the focus transitions.
//
// Command lists are console lines. "Queued" lines run from the console
// queue with no delay; "executed" lines run at once, in order.
//
// Positions are screen pixels; a mouse rectangle is x0, y0, x1, y1 with
// x0 <= x < x1 and y0 <= y < y1 inside. Menu pixel values (zone
// expansions, tool-tip sizes and margins) are canvas pixels, scaled by
// screen height / canvas height.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/menus/tavoMenuItem.h"

class CConsoleArgs;

using MenuRoots = std::vector<CMenuItem*>;

// The roots of the loaded menus in menu-list order: the menu list's own
// vector (tavoMenuList.h), which owns the roots. Tests that place items of
// their own in it take them out again before they go away.
MenuRoots&  menuRoots();

// ---------------------------------------------------------------------------
// Searches

CMenuItem*  findMenuItemByName(const MenuRoots& roots, const char* name);    // exact, case-sensitive
CMenuItem*  findMenuItemByName(const char* name);
CMenuItem*  findNamedChild(CMenuItem* item, const char* name);              // below item, not item itself
CMenuItem*  findMenuItemByFocusId(const MenuRoots& roots, int32_t id);      // none for -1
CMenuItem*  getFocusedMenuItem(const MenuRoots& roots);                     // focus id == getFocusId()
CMenuItem*  getFocusedMenuItem();
// Appends every item named name in every root (all of them, depth first).
void        collectMenuGroup(const MenuRoots& roots, const char* name, std::vector<CMenuItem*>& out);
// An item holds the focus and takes typed text (`TextEditableMaxLen` > 0).
bool        isFocusedItemEditable(const MenuRoots& roots);
bool        isFocusedItemEditable();
bool        menuItemHasPressCommands(const CMenuItem* item);               // press or press-alt lines

// ---------------------------------------------------------------------------
// Recursive setters: the item and its children, recursively. The fades
// also reach the four companion items and their subtrees.
// (`setDisabledTree` is tavoMenuItem.h's and sets each item as
// `setDisabled`.)

void        setMouseDisabledTree(CMenuItem* item, bool value);
void        setHiddenTree(CMenuItem* item, bool value);
void        setFadeOutTree(CMenuItem* item, float seconds);
void        setFadeInTree(CMenuItem* item, float seconds);
// Mouse rectangle := the zone expansion scaled by screen / canvas height.
void        resetMouseRectTree(CMenuItem* item);

// ---------------------------------------------------------------------------
// One item

// Disabling with immediate ends the disabled fade at once; a change of the
// flag to enabled restarts the pre-wait from `DisabledAlphaTimeInPreWait`.
void        setDisabled(CMenuItem* item, bool value, bool immediate);
// Mouse rectangle := the rectangle plus the scaled zone expansion.
void        setMouseRect(CMenuItem* item, float x0, float y0, float x1, float y1);
// ((x1 - x0) u, (y1 - y0) v) of the mouse rectangle.
void        dragGrabOffset(const CMenuItem* item, float u, float v, float& dx, float& dy);
// Where (mx, my) lies in the mouse rectangle less its insets, each axis in
// [0, 1]; 0 on an axis whose width after the insets is not positive.
void        relativeMousePos(const CMenuItem* item, float mx, float my, float& u, float& v);
// The average of the scales, times the average focused scale while the
// item shows as focused (`CMenuItem::DisplaysAsFocused`).
float       effectiveScale(const CMenuItem* item);
// Sets the alpha reference from the alpha-test float symbol (default 1,
// flushing the quad batch first) when the item has one; binds the material.
void        bindItemMaterial(CMenuItem* item);
// False only with `NoDrawChildrenOnMissingTexture` and no material.
bool        canDrawChildren(const CMenuItem* item);
// "0xRRGGBB" (exactly 8 characters) as three bytes / 255, else up to three
// blank-separated floats (missing ones 0).
Vec3        parseItemColour(const char* text);
// The integer of a token: numeric as it is, "$name" the symbol's value
// (first 31 characters), anything else 0.
int32_t     itemIntArg(const CConsoleArgs& line, int token);
// Whether typing character into an edit field whose text is current is
// accepted, by the item's edit flags (code, then alphanumeric, then pin);
// a code field turns lower-case letters to upper case in character.
bool        acceptEditChar(const CMenuItem* item, char& character, const std::string& current);
// The item named by `CommandRedirect`, or the item itself.
CMenuItem*  redirectTarget(const MenuRoots& roots, CMenuItem* item);
CMenuItem*  redirectTarget(CMenuItem* item);
// Whether heading lies in the arc from start to end (degrees; the arc wraps
// through 0 when end <= start) and whether it lies nearer the end.
bool        arcContains(float start, float end, float heading, bool& nearEnd);
// (`autoSizerPick` is tavoMenuAutoSizer.h's.)

// The value of a symbol-conditioned value: 0 without symbol, the first
// value while the symbol is true (a missing symbol counts as true), else
// the second.
float       conditionalValue(const MenuSymCondValue& value);

// The draw parameters an item draw starts from: the item, scales and text
// colour 1, special position (0.5, 0.5), font 7, everything else empty or 0.
void        initItemDrawContext(MenuTextBlock& context, CMenuItem* item);

// Destroys the items of the range and empties it.
void        destroyMenuItemRange(std::vector<CMenuItem*>& items);

// ---------------------------------------------------------------------------
// Predicates

bool        isItemHidden(const CMenuItem* item);
bool        isItemDisabled(const CMenuItem* item);
// Pressed in the current frame (`frameCounter`), or shown pressed through
// `DisplayAsPressedIfParentPressed` up the parents.
bool        isItemPressed(const CMenuItem* item);

// ---------------------------------------------------------------------------
// Hit tests

struct MenuHit {
    CMenuItem* item = nullptr;
    float      u = 0.0f, v = 0.0f;      // relative position (`relativeMousePos`)
};

// The item of this subtree under (mx, my) that takes the mouse, in reverse
// draw order; null when none.
CMenuItem*  hitTestItem(CMenuItem* item, float mx, float my, MenuHit& hit);
// The same walk for wheel zones (`WheelZone`); no relative position.
CMenuItem*  hitTestWheelZone(CMenuItem* item, float mx, float my);
// The menu-level tests: roots from the last to the first.
CMenuItem*  hitTestMenus(const MenuRoots& roots, float mx, float my, MenuHit& hit);
CMenuItem*  hitTestMenuWheelZones(const MenuRoots& roots, float mx, float my);

// ---------------------------------------------------------------------------
// Focus

// Starts the focus-in (focus-out) transition when `FocusedTimeIn`
// (`FocusedTimeOut`) is above 0, and on every child shown focused with its
// parent (`DisplayAsFocusedIfParentFocused`), recursively.
void        startFocusIn(CMenuItem* item);
void        startFocusOut(CMenuItem* item);
// The item and its subtree against the focus id: items that lost it run
// their lose-focus lines and start their focus-out; items that gained it
// run their get-focus lines and start their focus-in.
void        focusLostPass(CMenuItem* item, int32_t focusId);
void        focusGainedPass(CMenuItem* item, int32_t focusId);
void        focusLostPass(CMenuItem* item);                 // against getFocusId()
void        focusGainedPass(CMenuItem* item);

// ---------------------------------------------------------------------------
// Command lists

void        queueCommandList(const std::vector<std::string>& lines);
void        executeCommandList(const std::vector<std::string>& lines);
void        runConditional(CMenuItem* item);        // executed; empty: "sym set _menucond 1"
void        runCancel(CMenuItem* item);             // queued
void        runLeftButton(CMenuItem* item);         // queued
void        runTopButton(CMenuItem* item);          // queued
// Queued for slot 0 when the list is not empty and the last activation was
// before the previous frame; the frame is stored either way.
void        runToolTipActivate(CMenuItem* item, int32_t frame);
void        runLoseFocus(CMenuItem* item);          // binding slot 0, queued
void        runGetFocus(CMenuItem* item, bool fromParent);
// The focus-special lines when the item has some, else the given list;
// executed.
void        runFocusMoveList(CMenuItem* item, const std::vector<std::string>& lines);

// ---------------------------------------------------------------------------
// Mouse press and drag

// The item pressed or dragged with the mouse at relative position (u, v)
// with the frame's mouse movement (dx, dy pixels): stores the frame, moves
// the scrollbar symbol, publishes "_MouseRelX", "_MouseRelY", "_MouseRelDX"
// and "_MouseRelDY" and runs the on-mouse-drag lines (executed with
// `CommandOnMouseDragRun`, else queued).
void        mouseDragItem(CMenuItem* item, float u, float v, float dx, float dy);

// ---------------------------------------------------------------------------
// Tool-tips

// Where a tool-tip anchored at (x, y) with width w goes in mode "leftright";
// sets the mode symbol to "0" (placed right) or "1" (placed left). Mode 0
// leaves (x, y) as they are.
void        placeToolTip(const MenuToolTipPlacement& placement, float x, float w, float y,
                         float& outX, float& outY);

// ---------------------------------------------------------------------------
// Animation scripts

// The values an animation script reads from an item: ".cOffsetX",
// ".cOffsetY", ".cScaleX", ".cScaleY", and names holding ".cOffsetX" or
// ".cOffsetY" with an optional "(number)" added. False for other names.
bool        menuItemAnimVar(const CMenuItem* item, const char* name, float& out);
// Their keywords: ".cOffsetX" 0, ".cOffsetY" 1, ".cScaleX" 2, ".cScaleY" 3;
// any other name -1.
class CKeywordTable;
const CKeywordTable& menuItemCursorKeywords();
// (`startMenuItemAnimScript` is tavoMenuItemAnim.h's.)
