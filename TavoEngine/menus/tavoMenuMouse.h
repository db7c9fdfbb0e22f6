#pragma once
// The menu mouse state: where the cursor is and which buttons are held, as
// the window's mouse events report them (`CEngineApp::OnMouse`), a UI replay
// plays them back or the "input" command moves the cursor. Hit tests,
// drags, the UI replay recorder and the game's mouse steering read it.
//
//   cursor x, y      screen pixels, y downwards
//   last x, y        the last positions reported
//   change x, y      the last report's movement: new x - last x, and
//                    last y - new y (positive upwards)
//   buttons          bit n = mouse button n held (0 left, 1 middle, 2 right)
//   changed buttons  the buttons that changed this frame: every change of
//                    the frame adds its bit, so a press and a release of
//                    one button, or presses of two buttons, within one
//                    frame all leave their bits; the frame driver clears
//                    them once a frame (`clearMenuMouseEdges`)
//   changes seen     every changed bit since the mouse last moved (the
//                    window layer clears it after each move)
//   input flag       the byte the "input" command's cursor option stores
//
// `setMenuMouseButton` takes a button 0..31 (others are ignored) and a
// state: 1 released, anything else pressed.
//
// Main thread only.

#include <cstdint>

struct MenuMouseState {
    float    cursorX = 0.0f, cursorY = 0.0f;
    int32_t  lastX = 0, lastY = 0;
    int32_t  changeX = 0, changeY = 0;
    uint32_t buttons = 0;
    uint32_t changedButtons = 0;
    uint32_t changesSeen = 0;
    uint8_t  inputFlag = 0;
};

const MenuMouseState& menuMouse();

void     setMenuMouseX(int x);
void     setMenuMouseY(int y);
void     setMenuMouseButton(int button, int state);
void     clearMenuMouseEdges();          // once a frame
void     clearMenuMouseChangesSeen();    // after every mouse move
void     setMenuInputFlag(uint8_t flag);
// A UI replay's frame: the held and the changed buttons as the record
// has them (tavoUiReplay.h).
void     setMenuMouseButtons(uint32_t buttons, uint32_t changed);

// The cursor in whole pixels and the held buttons, for the many readers
// that want only these.
void     getMousePosition(int& x, int& y);
uint32_t mouseButtonsHeld();

void     menuMouseResetForTest();
