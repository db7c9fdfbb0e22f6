/*
 * Keeps the one mouse state of the menus: setters write each report into it, and readers get a
 * const reference or plain values. Button changes gather in two masks with separate lifetimes, so
 * clearing the frame's edges leaves changesSeen alone, and the reverse.
 */
#include "TavoEngine/menus/tavoMenuMouse.h"

namespace {

MenuMouseState g_mouse;

}  // namespace

const MenuMouseState& menuMouse() {
    return g_mouse;
}

void setMenuMouseX(int x) {
    // Taken before lastX is overwritten, otherwise the movement would come out as 0.
    g_mouse.changeX = x - g_mouse.lastX;
    g_mouse.lastX = x;
    g_mouse.cursorX = static_cast<float>(x);
}

void setMenuMouseY(int y) {
    // Operands swapped against X so that up is positive: from 100 to 90 gives 10.
    g_mouse.changeY = g_mouse.lastY - y;
    g_mouse.lastY = y;
    g_mouse.cursorY = static_cast<float>(y);
}

void setMenuMouseButtons(uint32_t buttons, uint32_t changed) {
    g_mouse.buttons        = buttons;
    // Replaces the frame's edges, unlike setMenuMouseButton; only changesSeen accumulates here.
    g_mouse.changedButtons = changed;
    g_mouse.changesSeen   |= changed;
}

void setMenuMouseButton(int button, int state) {
    if (button < 0 || button > 31)
        return;
    const uint32_t bit = 1u << button;
    const uint32_t before = g_mouse.buttons;
    if (state == 1)
        g_mouse.buttons &= ~bit;
    else
        g_mouse.buttons |= bit;
    // XOR leaves a bit only for a real change, so a repeated press adds no edge.
    const uint32_t changed = before ^ g_mouse.buttons;
    // Added, not replaced: a second button's change in the same frame must
    // not hide the first one's press or release from the frame's readers.
    g_mouse.changedButtons |= changed;
    g_mouse.changesSeen |= changed;
}

void clearMenuMouseEdges()        { g_mouse.changedButtons = 0; }
void clearMenuMouseChangesSeen()  { g_mouse.changesSeen = 0; }
void setMenuInputFlag(uint8_t flag) { g_mouse.inputFlag = flag; }

void getMousePosition(int& x, int& y) {
    x = static_cast<int>(g_mouse.cursorX);
    y = static_cast<int>(g_mouse.cursorY);
}

uint32_t mouseButtonsHeld() {
    return g_mouse.buttons;
}

void menuMouseResetForTest() {
    g_mouse = MenuMouseState();
}
