#pragma once
// A player's hands on a private X server (tests/support/privateDisplay.h):
// the pointer and the keyboard of the desktop, as the server's own input
// devices would move and press them (the XTEST extension), for tests that
// drive a program in a process of its own through its window. What the
// program does with them goes the way a player's input goes: the server
// sends the events to the window under the pointer (or holding the
// keyboard focus), the program's window library reads them, the program's
// window procedure takes them.
//
// There is no window manager on the private server: `FocusWindow` gives the
// program's window the keyboard focus, as a window manager would on a
// click. Coordinates are the window's own pixels (`FindWindow` places it on
// the screen).
//
// Link with libX11 (tests/CMakeLists.txt). One object per thread.

#include <string>

namespace desktop_input {

class CDesktop {
public:
    CDesktop() = default;
    ~CDesktop();
    CDesktop(const CDesktop&) = delete;
    CDesktop& operator=(const CDesktop&) = delete;

    // Connects to the display (":<n>"); false when it cannot, or when the
    // server has no XTEST extension (`Why` tells).
    bool Open(const std::string& display);
    void Close();
    const std::string& Why() const { return why_; }

    // The program's window: the largest mapped window below the root. False
    // while there is none.
    bool FindWindow();
    int  WindowWidth() const { return width_; }
    int  WindowHeight() const { return height_; }
    bool FocusWindow();

    // Window pixels; false before `FindWindow` found one.
    bool MoveTo(int x, int y);
    bool Button(int button, bool down);   // 1 left, 2 middle, 3 right
    // A key by its X key name ("Return", "Tab", "BackSpace", "1", "a").
    bool Key(const char* name, bool down);
    // Each character of the text pressed and let go, with Shift where the
    // character needs it (printable ASCII).
    bool Type(const std::string& text);

private:
    bool Fake(int type, int detail, int x, int y);
    bool PressKeysym(unsigned keysym, bool down);

    void*       display_ = nullptr;   // Display*
    int         opcode_  = 0;          // the XTEST extension's major opcode
    unsigned long window_ = 0;
    int         x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    std::string why_;
};

}  // namespace desktop_input
