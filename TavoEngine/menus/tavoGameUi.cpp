/*
 * Turns pad, keyboard and mouse input into focus changes, queued item commands, drags and
 * tool-tips for the menus. A frame enters through gameUiUpdate, which passes its time and frame
 * gates, then runs the pad step and, in mouse mode, the mouse step. Both read and write one shared
 * GameUiState, so a timer or latch set in one frame decides what the next frame does. Focus is
 * held as an id outside this code, so functions set the id and then ask which item now has it.
 * Item commands are mostly queued, while Tab cycling executes its line at once because it needs
 * the resulting focus.
 */
#include "TavoEngine/menus/tavoGameUi.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoTextLink.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/menus/tavoMenusPending.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// Bounds the walks in focusMove and tabCycle. The count is tested after a move, so the 257th move
// is made and then undone by restoring the starting id.
constexpr int kMaxFocusSteps = 256;
constexpr uint32_t kLeftMask  = 1;
constexpr uint32_t kRightMask = 4;

enum PadButton { kA = 1, kB = 2, kX = 3, kY = 4, kUp = 5, kDown = 6, kLeft = 7, kRight = 8 };

GameUiState       g_ui;
MenuDropHandler   g_dropHandler = nullptr;
MenuToolTipState  g_toolTip;

// Directions are 0 to 3; another value reads as right, here and in focusListFor.
int focusIdFor(const CMenuItem* item, int direction) {
    switch (direction) {
    case 0:  return item->FocusUp;
    case 1:  return item->FocusDown;
    case 2:  return item->FocusLeft;
    default: return item->FocusRight;
    }
}

const std::vector<std::string>& focusListFor(const CMenuItem* item, int direction) {
    switch (direction) {
    case 0:  return item->CommandFocusUp;
    case 1:  return item->CommandFocusDown;
    case 2:  return item->CommandFocusLeft;
    default: return item->CommandFocusRight;
    }
}

// Focus moves pass over what the player cannot use: a disabled item, and
// one that is not shown (a hidden item would hold the focus unseen).
bool takesFocus(const CMenuItem* item) {
    return !isItemDisabled(item) && !isItemHidden(item);
}

// True for an item with its own arcs and also for one reached from a ring, so the stick keeps
// working the ring after the focus has moved to a target.
bool hasArcs(const CMenuItem* item) {
    return item->arcFocusOrigin != nullptr || !item->FocusRadedaArcSizes.empty();
}

// Writes the text to the three places it is read from, so they agree. With a null hovered item the
// lists flag goes false.
void publishToolTip(const std::string& text, const CMenuItem* hovered) {
    g_ui.toolTipText = text;
    setActiveToolTipText(text.c_str());
    g_toolTip.text = text;
    g_toolTip.itemHasLists = hovered != nullptr &&
        (!hovered->ToolTip.empty() || !hovered->CommandActivateToolTip.empty() ||
         !hovered->DragSource.empty() || !hovered->DragTarget.empty());
}

void setOverClickable(bool value) {
    g_ui.overClickable = value;
    setMouseOverClickable(value);
}

}  // namespace

GameUiState& gameUi() { return g_ui; }

void gameUiResetForTest() {
    g_ui = GameUiState();
    g_dropHandler = nullptr;
    g_toolTip = MenuToolTipState();
    setMenuDragItem(nullptr);
}

// The frame counts that menu loads and fades raise.
int   uiSkipFrames() { return g_ui.skipFrames; }
// Adds up, so overlapping requests wait one after another. The ignore-input time below takes the
// larger value instead: raising it to 2 while 5 seconds remain leaves 5.
void  addUiSkipFrames(int frames) { g_ui.skipFrames += frames; }
float uiIgnoreInputTime() { return g_ui.ignoreInputTime; }
void  raiseUiIgnoreInputTime(float seconds) {
    if (seconds > g_ui.ignoreInputTime)
        g_ui.ignoreInputTime = seconds;
}
void  menuDragGrabOffset(float& x, float& y) {
    x = g_ui.grabX;
    y = g_ui.grabY;
}
void  uiInputTimersResetForTest() {
    g_ui.skipFrames = 0;
    g_ui.ignoreInputTime = 0.0f;
}

// Just raises a flag; the next mouse update that gets past its wait-for-movement check resets the
// tool-tip item, timer and symbol.
void clearActiveToolTip() { g_ui.clearToolTip = true; }

// Must be called before the item goes away, because a later drop reads the drag item's DragSource
// through the stored pointer.
void forgetDragItem(CMenuItem* item) {
    if (item != nullptr && menuDragItem() == item)
        setMenuDragItem(nullptr);
}

// True means the item was found, not that it took the focus: with a Focus of -1 the result is true
// and the focus is unchanged. Disabled and hidden items are accepted, unlike in
// tryFocusMenuItemByName.
bool focusMenuItemByName(const char* name) {
    const CMenuItem* item = findMenuItemByName(name);
    if (item == nullptr)
        return false;
    if (item->Focus != -1)
        setFocusId(item->Focus);
    return true;
}

bool tryFocusMenuItemByName(const char* name) {
    const CMenuItem* item = findMenuItemByName(name);
    if (item == nullptr || isItemDisabled(item) || isItemHidden(item) || item->Focus == -1)
        return false;
    return setFocusId(item->Focus);
}

void setMenuDropHandler(MenuDropHandler handler) { g_dropHandler = handler; }

// The text is the menu focus state's (tavoMenuFocus.h), which the mouse
// update publishes: one text, whoever reads it.
const MenuToolTipState& toolTipState() {
    // Refreshed on each call, while itemHasLists stays as the last publish left it. The reference
    // is to shared state, so it changes with later updates.
    g_toolTip.text = activeToolTipText();
    return g_toolTip;
}

// ---------------------------------------------------------------------------
// Focus moves

void focusMove(CMenuItem* from, int direction) {
    if (from == nullptr)
        return;
    const int startId = from->Focus;
    CMenuItem* item = from;
    int steps = 0;
    while (true) {
        // The id moves first and the item's list runs after it. When the walk goes from A over a
        // hidden B to C, B's list for that direction runs as well as A's.
        setFocusId(focusIdFor(item, direction));
        runFocusMoveList(item, focusListFor(item, direction));
        if (++steps > kMaxFocusSteps) {
            setFocusId(startId);
            return;
        }
        // Read back from the focus state instead of being derived from the id. If no item holds
        // the focus now, the walk ends there.
        item = getFocusedMenuItem();
        if (item == nullptr || takesFocus(item))
            return;
    }
}

void tabCycle(CMenuItem* item, bool reverse) {
    if (item == nullptr)
        return;
    const int startId = item->Focus;
    int steps = 0;
    while (item != nullptr) {
        std::string command = reverse ? item->CommandTabCycleRev : item->CommandTabCycle;
        // Without a tab command of its own, an item under default keyboard control borrows the
        // first line of its down list, or of its up list in reverse. An item with neither ends the
        // walk.
        if (command.empty()) {
            if (!item->DefaultKeyboardControl)
                return;
            const auto& list = reverse ? item->CommandFocusUp : item->CommandFocusDown;
            if (list.empty())
                return;
            command = list.front();
        }
        // Executed, not queued, because the focus it leaves behind is read just below to decide
        // whether to go on.
        consoleExecute(command.c_str());
        if (++steps > kMaxFocusSteps) {
            setFocusId(startId);
            return;
        }
        item = getFocusedMenuItem();
        if (item == nullptr || takesFocus(item))
            return;
    }
}

void activateMenuItem(CMenuItem* item) {
    if (item == nullptr)
        return;
    // Has to run before the symbol is read, since the conditional lines can set it.
    runConditional(item);
    std::string cond = "1";
    symGet("_menucond", cond);
    // The first character decides: "0" and "0.5" both fail, an empty value passes. The failed
    // lines come from the item itself, the press lines from its redirect target.
    if (!cond.empty() && cond[0] == '0')
        queueCommandList(item->CommandFailed);
    else
        queueCommandList(redirectTarget(item)->CommandPress);
    // Makes gameUiUpdate return early on its next three otherwise open frames. The rest of the
    // current update still runs.
    g_ui.skipFrames += 3;
}

// ---------------------------------------------------------------------------
// Arc focus

namespace {

void buildArcTargets(CMenuItem* item) {
    // The parsed ids are a cache: once the list has entries, later changes to the target text are
    // not read.
    if (!item->FocusRadedaTargetIDs.empty())
        return;
    CConsoleArgs tokens(item->FocusRadedaTargetText.c_str());
    for (int i = 0; i < tokens.tokenCount; ++i) {
        const char* token = tokens.Arg(i);
        char* end = nullptr;
        const long value = std::strtol(token, &end, 10);
        // A token is a number only if all of it parses. "12" gives the id 12, while "12abc" is
        // looked up as an item name and gives that item's Focus.
        if (end != token && *end == '\0') {
            item->FocusRadedaTargetIDs.push_back(static_cast<int32_t>(value));
        } else if (const CMenuItem* named = findMenuItemByName(token)) {
            item->FocusRadedaTargetIDs.push_back(named->Focus);
        }
    }
}

// An id that belongs to no item in the menu tree counts as disabled.
bool targetEnabled(int32_t id) {
    const CMenuItem* target = findMenuItemByFocusId(menuRoots(), id);
    return target != nullptr && takesFocus(target);
}

}  // namespace

bool CMenuItem::FindArcFocusTarget(float angle, int32_t& focusId) {
    buildArcTargets(this);
    const auto& targets = FocusRadedaTargetIDs;
    if (targets.empty() || FocusRadedaArcSizes.empty())
        return false;
    float start = FocusRadedaArcStart;
    float end = start + FocusRadedaArcSizes[0];
    size_t index = 0;
    bool upper = false;
    // Shifts the arc one target at a time until it holds the angle, reusing the last size when
    // sizes run out. With start 0, one size of 45 and three targets, the arcs are 0-45, 45-90 and
    // 90-135: an angle of 100 picks index 2, and 200 runs out of targets and returns false.
    while (!arcContains(start, end, angle, upper)) {
        const size_t next = std::min(index + 1, FocusRadedaArcSizes.size() - 1);
        const float size = FocusRadedaArcSizes[next];
        start += size;
        end += size;
        if (++index >= targets.size())
            return false;
    }
    if (targetEnabled(targets[index])) {
        focusId = targets[index];
        return true;
    }
    // Neighbours to try when the chosen target is disabled, nearest first; the flag from
    // arcContains picks the side that goes first. With index 2 of 5 targets and upper set, the
    // order is 3, 1, 4, 0.
    static const int kUpper[8] = {1, -1, 2, -2, 3, -3, 4, -4};
    static const int kLower[8] = {-1, 1, -2, 2, -3, 3, -4, 4};
    const int* offsets = upper ? kUpper : kLower;
    // The cap keeps the loop inside the eight-entry tables; zero or less tries no neighbour.
    const int tries = std::min(FocusRadedaStepsOnDisabled, 8);
    for (int i = 0; i < tries; ++i) {
        const long at = static_cast<long>(index) + offsets[i];
        // The list does not wrap round, and a neighbour outside it still uses up a try.
        if (at < 0 || at >= static_cast<long>(targets.size()))
            continue;
        if (targetEnabled(targets[at])) {
            focusId = targets[at];
            return true;
        }
    }
    return false;
}

// Every step records where it came from: a count kept over the whole run
// would stop recording after 256 steps, and the stick would then lose its
// way back to the ring.
bool menuArcFocusStep(CMenuItem* item, float heading) {
    if (item == nullptr)
        return false;
    int32_t id = -1;
    if (!item->FindArcFocusTarget(heading, id))
        return false;
    setFocusId(id);
    // Records the ring on the newly focused item, so the next pad update measures the stick
    // against the ring's arcs and can return the focus to it.
    if (CMenuItem* now = getFocusedMenuItem())
        setArcFocusOrigin(now, item);
    return true;
}

// ---------------------------------------------------------------------------
// Pad

void gameUiPadUpdate(CMenuItem* focused, float dt, bool activationIgnored) {
    const int slot = netServices().LocalPlayerIndex();
    const int T = g_ui.directionThreshold;
    const int x = getPadThumbLX(slot);
    const int y = getPadThumbLY(slot);
    // Tested per axis, while arc items also use the stick's length. At the default threshold, x
    // and y of 15000 are not beyond it, yet the length of about 21213 is, so no step is taken but
    // an arc target keeps the focus.
    const bool beyond = std::abs(x) > T || std::abs(y) > T;

    // With nothing focused, a stick push or direction button asks for the fallback item by name,
    // provided the pad is in use and a fallback is set. Other buttons are ignored.
    if (focused == nullptr) {
        if (inputUsingMouseKeyboard() || padFocusFallback().empty())
            return;
        if (beyond || padButtonPressed(kUp, slot) || padButtonPressed(kDown, slot) ||
            padButtonPressed(kLeft, slot) || padButtonPressed(kRight, slot)) {
            const std::string line = "gameUI focusNameTry " + padFocusFallback();
            consoleQueue(line.c_str());
        }
        return;
    }

    // 1. Stick timing.
    const bool moving = beyond;
    if (moving) {
        g_ui.stickTimer += dt;
    } else {
        g_ui.stickTimer = 0.0f;
        g_ui.stickSteps = 0;
    }
    // No step taken yet means no wait. With the defaults and a held stick, an item without arcs
    // steps at once, again after 1 second, then every 0.2 seconds.
    const float delay = g_ui.stickSteps == 0 ? 0.0f
                      : g_ui.stickSteps == 1 ? g_ui.directionDelay : g_ui.directionRepeat;
    const float mod = symExists("stickInputDelayMod") ? symGetFloat("stickInputDelayMod") : 0.0f;
    // The extra wait is spent by the step it delayed: a timer that reaches
    // the total exactly steps, so it resets the symbol as well.
    if (g_ui.stickTimer >= mod + delay && mod != 0.0f)
        symSet("stickInputDelayMod", "0.0");

    // For a target reached from a ring this is the ring, so the heading selects among the ring's
    // targets and not the target's own arcs.
    CMenuItem* arcItem = focused->arcFocusOrigin != nullptr ? focused->arcFocusOrigin : focused;
    const bool arcs = hasArcs(focused);
    // Converted to float before multiplying: two squares of 32768 add up to more than an int can
    // hold.
    const float length = std::sqrt(static_cast<float>(x) * x + static_cast<float>(y) * y);

    // 2. Step.
    if (moving && g_ui.stickTimer >= mod + delay && !g_ui.stickHold) {
        g_ui.stickSteps += 1;
        if (arcs) {
            if (length > static_cast<float>(T)) {
                // The angle from atan2 runs anticlockwise from the right; subtracting it makes the
                // heading run clockwise. Up gives 270, left 180, and down gives 450, which is
                // brought back to 90. Exactly right stays at 360.
                float heading = 360.0f - std::atan2(static_cast<float>(y) / length,
                                                    static_cast<float>(x) / length) * 57.29578f;
                if (heading < 0.0f) heading += 360.0f;
                else if (heading > 360.0f) heading -= 360.0f;
                // The timer is not restarted on this path, so once the second step has passed, the
                // heading is followed on each update while the stick stays out.
                menuArcFocusStep(arcItem, heading);
            }
        } else {
            if (focused->FocusChangeOnStick) {
                // Horizontal wins on a diagonal: x 25000 with y 30000 moves right.
                if (x > T) focusMove(focused, 3);
                else if (x < -T) focusMove(focused, 2);
                else if (y > T) focusMove(focused, 0);
                else if (y < -T) focusMove(focused, 1);
            }
            // Restarts the wait even if the item ignores the stick. The return leaves the buttons
            // unread in this update.
            g_ui.stickTimer = 0.0f;
            return;
        }
    } else {
        // 3. Not stepping.
        if (arcs) {
            CMenuItem* master = arcItem;
            // Letting the stick go gives the focus back to the ring, unless the focused target is
            // sticky.
            if (length <= static_cast<float>(T) && !focused->FocusSticky) {
                if (master->Focus != focused->Focus) setFocusId(master->Focus);
                g_ui.stickHold = false;
            } else if (length > static_cast<float>(T) && g_ui.stickHold) {
                // While the hold is set no step is taken, and a stick still pushed out sends the
                // focus back to the ring.
                if (master->Focus != focused->Focus) setFocusId(master->Focus);
            }
        } else if (!moving) {
            g_ui.stickHold = false;
        }
    }

    // 4. Buttons.
    if (!activationIgnored) {
        // Button numbers start at 1, so 0 means the item has no such button.
        if (focused->activateButton != 0 && padButtonPressed(focused->activateButton, slot)) {
            activateMenuItem(focused);
            return;
        }
        if (focused->activateButton != 0 && padButtonReleased(focused->activateButton, slot))
            return;
        if (focused->cancelButton != 0 && padButtonPressed(focused->cancelButton, slot)) {
            runCancel(focused);
            g_ui.skipFrames += 3;
            return;
        }
    }
    // These two and the direction buttons lie outside the activation check, so they work while
    // activate and cancel are ignored.
    if (padButtonPressed(kX, slot)) { runLeftButton(focused); return; }
    if (padButtonPressed(kY, slot)) { runTopButton(focused); return; }
    if (focused->FocusChangeOnDPad) {
        if (padButtonPressed(kUp, slot)) focusMove(focused, 0);
        else if (padButtonPressed(kDown, slot)) focusMove(focused, 1);
        else if (padButtonPressed(kLeft, slot)) focusMove(focused, 2);
        else if (padButtonPressed(kRight, slot)) focusMove(focused, 3);
    }
}

// ---------------------------------------------------------------------------
// Mouse

void gameUiMouseUpdate(float dt) {
    int ix = 0, iy = 0;
    getMousePosition(ix, iy);
    const float mx = static_cast<float>(ix), my = static_cast<float>(iy);
    const uint32_t held = mouseButtonsHeld();
    const uint32_t changed = menuMouse().changedButtons;
    // Includes the update in which the button is released, when held is clear but changed is set.
    // The drag code therefore runs once more and the drag item is still there for the drop.
    const bool leftActive = ((held | changed) & kLeftMask) != 0;
    const bool leftPressed = (changed & kLeftMask) != 0 && (held & kLeftMask) != 0;
    const bool leftReleased = (changed & kLeftMask) != 0 && (held & kLeftMask) == 0;
    const bool rightReleased = (changed & kRightMask) != 0 && (held & kRightMask) == 0;
    const bool anyActive = ((held | changed) & (kLeftMask | kRightMask)) != 0;

    // 1.
    const bool moved = mx != g_ui.lastMouseX || my != g_ui.lastMouseY;
    // While waiting for movement the whole update is skipped, clicks included.
    if (g_ui.waitMouseMove && !moved)
        return;
    g_ui.waitMouseMove = false;
    const float dx = mx - g_ui.lastMouseX, dy = my - g_ui.lastMouseY;
    g_ui.lastMouseX = mx;
    g_ui.lastMouseY = my;
    setOverClickable(false);
    // Keeps last update's state before it is cleared, so step 11 can tell a tool-tip that has just
    // appeared from one already showing.
    const bool toolTipWasUp = g_ui.toolTipWasUp;
    g_ui.toolTipWasUp = false;
    publishToolTip(std::string(), nullptr);
    if (g_ui.clearToolTip) {
        g_ui.clearToolTip = false;
        g_ui.toolTipItem = nullptr;
        g_ui.toolTipTimer = 0.0f;
        symSet("ActiveToolTip", "");
    }

    const MenuRoots& roots = menuRoots();

    // 2. Slider latch.
    if (g_ui.sliderCounter > 0 && leftActive) {
        MenuHit hit;
        // Hit-tests the stored slider point, not the pointer, so the slider keeps following a held
        // button after the pointer has left it.
        if (CMenuItem* item = hitTestMenus(roots, g_ui.sliderX, g_ui.sliderY, hit)) {
            float u = 0.0f, v = 0.0f;
            relativeMousePos(item, mx, my, u, v);
            mouseDragItem(item, u, v, dx, dy);
            setOverClickable(menuItemHasPressCommands(item));
        }
        if (!leftReleased) {
            g_ui.sliderCounter += 1;
            return;
        }
        // Tells a drag from a click. The counter is 1 from hovering and grows by one per held
        // update, so 14 held updates make 15 and the release ends here; after 13 it falls through
        // and can activate the item.
        if (g_ui.sliderCounter >= 15)
            return;
    }

    // 3.
    g_ui.sliderCounter = 0;
    if (g_ui.dropCooldown > 0) {
        if (--g_ui.dropCooldown == 0)
            setMenuDragItem(nullptr);
    }

    // 4. Text links.
    if (g_ui.textLinkBlock == 0) {
        const auto& links = getTextLinks();
        // Goes from the last link to the first and stops at the first box holding the pointer, so
        // later links win where boxes overlap.
        for (size_t i = links.size(); i-- > 0;) {
            const CTextLink& link = links[i];
            if (mx < link.boxMin[0] || mx > link.boxMax[0] || my < link.boxMin[1] || my > link.boxMax[1])
                continue;
            if (leftReleased) {
                MenuHit hit;
                CMenuItem* over = hitTestMenus(roots, mx, my, hit);
                // An item drawn after the link covers it and blocks the click. Opening a link does
                // not end the update, so the same release goes on to the steps below.
                if (over == nullptr || over->drawSequence <= link.drawStamp) {
                    if (CGameAppBase* app = getGameApp()) {
                        const CRichTextLink rich = toRichTextLink(link);
                        app->OpenNamedLink(&rich);
                    }
                }
            }
            break;
        }
    }

    // 5.
    MenuHit hit;
    CMenuItem* H = hitTestMenus(roots, mx, my, hit);
    // Also true when the pointer leaves an item for empty space. The stored pointer is just
    // compared here, not followed.
    const bool entered = H != g_ui.hoverItem;
    g_ui.hoverItem = H;

    // 6. Over no item the focus is dropped as the pointer moves there or
    // leaves an item for it; a pointer resting there leaves the focus where
    // the keys or the pad put it.
    if (H == nullptr) {
        CMenuItem* focused = getFocusedMenuItem();
        // An item that refuses to lose the focus, or one that takes text, keeps it when the
        // pointer goes over empty space.
        const bool keep = focused != nullptr &&
            (!focused->OkToThrowNullFocus || focused->TextEditableMaxLen > 0);
        if (!keep && (moved || entered))
            setFocusId(-3);
        g_ui.toolTipItem = nullptr;
        g_ui.toolTipTimer = 0.0f;
        publishToolTip(std::string(), nullptr);
        return;
    }

    // 7.
    setOverClickable(menuItemHasPressCommands(H));
    // Publishes no text yet, but passes the item so that its lists flag is known before the
    // tool-tip delay has passed.
    publishToolTip(std::string(), H);
    CMenuItem* dragged = menuDragItem();
    if (H->IsSliderControl && dragged != nullptr)
        return;

    // 8.
    bool clearDragAtEnd = false;
    if (leftActive) {
        mouseDragItem(H, hit.u, hit.v, dx, dy);
        if (leftPressed) {
            g_ui.dragOriginX = mx;
            g_ui.dragOriginY = my;
        }
        const float ox = mx - g_ui.dragOriginX, oy = my - g_ui.dragOriginY;
        // Compares squared distances: moving by (6, 5) gives 61 and is still a click, (6, 6) gives
        // 72 and starts a drag. The item under the pointer at that moment becomes the drag item.
        if (!H->DragSource.empty() && menuDragItem() == nullptr && ox * ox + oy * oy > 64.0f) {
            setMenuDragItem(H);
            dragGrabOffset(H, hit.u, hit.v, g_ui.grabX, g_ui.grabY);
        }
    } else if (g_ui.dropCooldown == 0) {
        // The button is up and no drop is cooling down, so a leftover drag item is dropped, but at
        // the end, after the steps that still read it.
        clearDragAtEnd = true;
    }

    // 9. Hover focus: only when the pointer moved or came onto the item; a
    // resting pointer leaves the focus where the keys or the pad put it.
    bool focused = H->Focus == getFocusId() && H->Focus != -1;
    const bool hoverTakes = !H->MouseInteractClickToFocus && (moved || entered);
    if (!focused && (leftPressed || hoverTakes)) {
        CMenuItem* holder = getFocusedMenuItem();
        // A holder that wants a click away keeps the focus against mere hovering; a left press
        // goes to the other branch and takes it.
        if (holder != nullptr && holder != H && holder->MouseInteractClickAwayToUnfocus && !leftPressed) {
            // the focus stays
        } else {
            g_ui.padFocusId = H->Focus;
            setSavedPadFocusId(H->Focus);
            // An item with a Focus of -1 leaves the focus id alone, yet counts as focused for the
            // rest of this update.
            if (H->Focus != -1)
                setFocusId(H->Focus);
            focused = true;
        }
    }

    // 10.
    if (focused) {
        if (leftReleased) {
            dragged = menuDragItem();
            // During the cooldown the drag item is left over from an earlier drop, so a release is
            // an ordinary click.
            if (dragged == nullptr || g_ui.dropCooldown > 0) {
                activateMenuItem(H);
            } else {
                if (!H->DragTarget.empty() && g_dropHandler != nullptr)
                    g_dropHandler(dragged->DragSource.c_str(), H->DragTarget.c_str());
                // Starts even when the target takes no drops or no handler is installed; step 3
                // clears the drag item when it runs out.
                g_ui.dropCooldown = 5;
                clearDragAtEnd = false;
            }
        }
        if (rightReleased)
            queueCommandList(redirectTarget(H)->CommandPressAlt);
    }

    // 11. Tool-tip.
    if (H == g_ui.toolTipItem && !anyActive)
        g_ui.toolTipTimer += dt;
    else
        g_ui.toolTipTimer = 0.0f;
    // Set after the comparison above, so the first update over a new item starts its timer at 0.
    g_ui.toolTipItem = H;
    CGameAppBase* app = getGameApp();
    // Without a game app tool-tips are allowed. Button activity resets the timer, so a click hides
    // the tip until the delay has passed again.
    if (g_ui.toolTipTimer > H->ToolTipDelayTime && (app == nullptr || app->ShowGameToolTips())) {
        publishToolTip(H->ToolTip, H);
        g_ui.toolTipWasUp = true;
        if (!toolTipWasUp)
            runToolTipActivate(H, static_cast<int32_t>(frameCounter));
        symSet("ActiveToolTip", H->ToolTip.c_str());
    }

    // 12.
    if (H->IsSliderControl) {
        // Arms the latch for step 2: the next left press is tied to the slider at this point.
        g_ui.sliderX = mx;
        g_ui.sliderY = my;
        g_ui.sliderCounter = 1;
    }

    // 13.
    if (clearDragAtEnd)
        setMenuDragItem(nullptr);
}

// ---------------------------------------------------------------------------
// The frame

void gameUiUpdate(float dt) {
    if (g_ui.ignoreInputTime > 0.0f) {
        // The update that uses up the time still returns: 0.05 left with a dt of 0.1 becomes
        // -0.05, and input resumes on the next one, where the value is set back to 0.
        g_ui.ignoreInputTime -= dt;
        return;
    }
    g_ui.ignoreInputTime = 0.0f;
    // Reached after the time gate has opened, so the two waits run one after the other.
    if (g_ui.skipFrames > 0) {
        --g_ui.skipFrames;
        return;
    }
    if (isAsyncWaitActive())
        return;
    bool activationIgnored = false;
    if (g_ui.ignoreActivateTime > 0.0f) {
        g_ui.ignoreActivateTime -= dt;
        activationIgnored = true;
    }
    // The pad goes first, so a mouse that moved in the same frame has the last word on the focus.
    gameUiPadUpdate(getFocusedMenuItem(), dt, activationIgnored);
    if (inputUsingMouseKeyboard())
        gameUiMouseUpdate(dt);
}

void menuMouseWheel(int delta) {
    // The wheel is ignored during a drag.
    if (menuDragItem() != nullptr)
        return;
    int x = 0, y = 0;
    getMousePosition(x, y);
    if (CMenuItem* item = hitTestMenuWheelZones(menuRoots(), static_cast<float>(x), static_cast<float>(y))) {
        // Set before the list is queued, so that its lines can read the wheel movement when they
        // run.
        symSetInt("_Wheel", delta);
        queueCommandList(item->CommandOnMouseDrag);
    }
}
