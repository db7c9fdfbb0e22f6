#pragma once
// The desktop window, and the null window that stands in for it.
//
// The program draws into one window on the desktop and takes its keyboard,
// mouse and window-management input from it. This is the only place that
// talks to the window system (through SDL2); the engine's game window
// (app/tavoGameWindow.h) sees only `COsWindow` and the plain events
// below, never an SDL type.
//
// Two implementations:
//   SDL window   a resizable desktop window. `osDisplayAvailable` says
//                whether one can be opened: not when SDL_VIDEODRIVER names
//                the "dummy" (or "offscreen") driver, not when neither
//                DISPLAY nor WAYLAND_DISPLAY is set, not when SDL's video
//                layer cannot start or starts only on a driver that shows
//                nothing. A probe that says yes keeps SDL's video layer
//                (and its connection to the display) until the next window
//                opens, so that an X server that resets when its last
//                client leaves cannot turn the window away. A window never
//                opens on the dummy or offscreen driver: `osCreateWindow`
//                refuses it. While a window is open SDL's video layer
//                runs, so the desktop clipboard is in use
//                (platform/tavoClipboard.h).
//   null window  what a run without a display uses: nothing is shown, no
//                input arrives unless a test injects it (`PushEvent`), and
//                every request is recorded in its log so tests and headless
//                runs can read what the program asked of its window. It
//                behaves like a window that always has the keyboard focus.
//
// Events. `PollEvent` hands over one waiting event at a time, translated:
//   keyDown, keyUp   scancode: the key's position on the keyboard as its USB
//                    HID usage id (the `OsScancode` names; independent of
//                    the keyboard layout); mods: the modifiers and NumLock
//                    at the time; repeat: an auto-repeated press
//   text             typed text, UTF-8, as the desktop's input method
//                    produced it
//   mouseMove, mouseDown, mouseUp
//                    x, y in client pixels (may lie outside the client while
//                    a button is held); buttons: the buttons held after the
//                    event; button: the one that went down or up; clicks: 2
//                    for a double-click
//   wheel            wheel: notches, positive away from the user ("up"),
//                    already corrected for a desktop that flips the wheel;
//                    sideways scrolling is not reported
//   moved            x, y: the client area's new position on the screen
//   resized          x, y: the client area's new width and height
//   focusGained, focusLost   the keyboard focus came or went
//   mouseEntered, mouseLeft  the pointer entered or left the client area
//   minimized, restored
//   close            the user asked to close the window (or the session
//                    ends)
//   paste            a paste request from outside (the desktop window never
//                    produces one; the null window can be given one)
//
// Rectangles are (left, top, right, bottom) of the client area in screen
// coordinates: right - left is the width.
//
// Drawing. The desktop window is made for OpenGL: before the window exists
// it asks for a 3.3 core profile context with a double-buffered RGBA8
// default frame buffer without depth or stencil (the renderer draws into a
// frame buffer of its own and copies it to the window). The OpenGL back end
// of the render layer (platform/tavoRendererGl.cpp) makes its context
// through `CreateGlContext`, loads functions through `GlProcAddress` and
// shows a frame with `Present`. The null window has no context: its
// `CreateGlContext` fails, `Present` and `SetSwapInterval` only count, and
// its drawable is its client area.
//
// Main thread only (SDL's video calls are).

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

// Key positions: USB HID usage ids of the keyboard page.
enum OsScancode : int {
    kScanA = 4,            kScanZ = 29,
    kScan1 = 30,           kScan9 = 38,          kScan0 = 39,
    kScanReturn = 40,      kScanEscape = 41,     kScanBackspace = 42,  kScanTab = 43,
    kScanSpace = 44,       kScanMinus = 45,      kScanEquals = 46,     kScanLeftBracket = 47,
    kScanRightBracket = 48, kScanBackslash = 49, kScanSemicolon = 51,  kScanApostrophe = 52,
    kScanGrave = 53,       kScanComma = 54,      kScanPeriod = 55,     kScanSlash = 56,
    kScanCapsLock = 57,    kScanF1 = 58,         kScanF12 = 69,
    kScanPrintScreen = 70, kScanScrollLock = 71, kScanPause = 72,      kScanInsert = 73,
    kScanHome = 74,        kScanPageUp = 75,     kScanDelete = 76,     kScanEnd = 77,
    kScanPageDown = 78,    kScanRight = 79,      kScanLeft = 80,       kScanDown = 81,
    kScanUp = 82,          kScanNumLock = 83,    kScanKpDivide = 84,   kScanKpMultiply = 85,
    kScanKpMinus = 86,     kScanKpPlus = 87,     kScanKpEnter = 88,    kScanKp1 = 89,
    kScanKp2 = 90,         kScanKp3 = 91,        kScanKp4 = 92,        kScanKp5 = 93,
    kScanKp6 = 94,         kScanKp7 = 95,        kScanKp8 = 96,        kScanKp9 = 97,
    kScanKp0 = 98,         kScanKpPeriod = 99,   kScanApplication = 101,
    kScanF13 = 104,        kScanF14 = 105,       kScanF15 = 106,       kScanKpComma = 133,
    kScanLeftCtrl = 224,   kScanLeftShift = 225, kScanLeftAlt = 226,   kScanLeftGui = 227,
    kScanRightCtrl = 228,  kScanRightShift = 229, kScanRightAlt = 230, kScanRightGui = 231,
};

// Modifier bits of a key event.
constexpr uint32_t kOsModShift   = 0x01;
constexpr uint32_t kOsModCtrl    = 0x02;
constexpr uint32_t kOsModAlt     = 0x04;
constexpr uint32_t kOsModNumLock = 0x08;

// Mouse button bits.
constexpr uint32_t kOsButtonLeft   = 0x01;
constexpr uint32_t kOsButtonRight  = 0x02;
constexpr uint32_t kOsButtonMiddle = 0x04;
constexpr uint32_t kOsButtonExtra1 = 0x08;
constexpr uint32_t kOsButtonExtra2 = 0x10;

enum class OsEventKind : uint8_t {
    none,
    keyDown, keyUp, text,
    mouseMove, mouseDown, mouseUp, wheel,
    moved, resized, focusGained, focusLost, mouseEntered, mouseLeft, minimized, restored,
    close, paste,
};

struct OsWindowEvent {
    static constexpr size_t kTextSize = 32;

    OsEventKind kind     = OsEventKind::none;
    int         scancode = 0;
    uint32_t    mods     = 0;
    bool        repeat   = false;
    int         x        = 0;
    int         y        = 0;
    uint32_t    buttons  = 0;
    uint32_t    button   = 0;
    int         clicks   = 0;
    int         wheel    = 0;
    char        text[kTextSize] = {};   // NUL-terminated UTF-8
};

struct OsRect {
    int left   = 0;
    int top    = 0;
    int right  = 0;
    int bottom = 0;

    int  Width() const  { return right - left; }
    int  Height() const { return bottom - top; }
    bool operator==(const OsRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// One window. Destroying the object closes the window.
class COsWindow {
public:
    virtual        ~COsWindow() = default;
    virtual bool   IsNull() const = 0;
    virtual bool   PollEvent(OsWindowEvent& out) = 0;        // false: nothing waiting
    virtual OsRect ClientRect() const = 0;
    virtual void   SetClientSize(int width, int height) = 0;
    virtual void   SetMinimumSize(int width, int height) = 0;
    virtual void   SetFullscreen(bool on) = 0;                 // the whole display, or back
    virtual bool   IsFullscreen() const = 0;
    virtual void   ClipCursor(bool on) = 0;                    // keep the pointer inside the window
    virtual bool   CursorClipped() const = 0;
    virtual bool   HasKeyboardFocus() const = 0;
    virtual void   Raise() = 0;                                // to the front, with the input focus

    // OpenGL: one context per window, current on the calling thread once
    // made; false (error says why) when none can be made.
    virtual bool   CreateGlContext(std::string& error) = 0;
    virtual void   DestroyGlContext() = 0;
    virtual void*  GlProcAddress(const char* name) const = 0;
    virtual void   Present() = 0;                              // show the back buffer
    virtual void   DrawableSize(int& width, int& height) const = 0;   // pixels of the default frame buffer
    virtual bool   SetSwapInterval(int interval) = 0;          // 0: immediate, 1: vertical sync
    // Whether the desktop uncovered the window (its picture must be shown
    // again) since the last call; the call clears it.
    virtual bool   TakeExposed() = 0;

    // The pointer moved to (x, y) in client pixels, as if the user had.
    virtual void   WarpMouse(int x, int y) = 0;
};

// Whether a desktop window can be opened now (see above).
bool osDisplayAvailable();
// False when the environment names no display at all (no DISPLAY nor
// WAYLAND_DISPLAY, or SDL's dummy or offscreen video driver): then no
// desktop window can open and nobody sits at the machine. It starts
// nothing; true does not promise that a window opens.
bool osDisplayNamed();

// Opens a desktop window with the title, its client area at rect, and shows
// it. Null when it cannot be opened (also when SDL's video layer starts on
// the dummy or offscreen driver); error then tells why.
std::unique_ptr<COsWindow> osCreateWindow(const char* title, const OsRect& rect, bool fullscreen,
                                          std::string& error);

// What the null window was asked.
struct CNullWindowLog {
    std::string title;
    OsRect      createdRect;
    bool        createdFullscreen = false;
    int         sizeChanges       = 0;      // SetClientSize calls
    int         lastWidth         = 0;      // the last size asked for
    int         lastHeight        = 0;
    int         minimumWidth      = 0;
    int         minimumHeight     = 0;
    int         fullscreenChanges = 0;
    int         clipChanges       = 0;      // ClipCursor calls that changed the clip
    int         polls             = 0;      // PollEvent calls
    int         presents          = 0;      // Present calls
    int         raises            = 0;      // Raise calls
    int         swapInterval      = 0;      // the last SetSwapInterval
    // Pointer warps: how many, and the last client position asked for.
    int         mouseWarps        = 0;
    int         warpX             = 0;
    int         warpY             = 0;
};

class CNullWindow : public COsWindow {
public:
                   CNullWindow(const char* title, const OsRect& rect, bool fullscreen);

    bool           IsNull() const override                { return true; }
    bool           PollEvent(OsWindowEvent& out) override;
    OsRect         ClientRect() const override             { return rect_; }
    void           SetClientSize(int width, int height) override;
    void           SetMinimumSize(int width, int height) override;
    void           SetFullscreen(bool on) override;
    bool           IsFullscreen() const override           { return fullscreen_; }
    void           ClipCursor(bool on) override;
    bool           CursorClipped() const override          { return clipped_; }
    bool           HasKeyboardFocus() const override       { return focused_; }
    void           Raise() override                        { ++log_.raises; }
    bool           CreateGlContext(std::string& error) override;
    void           DestroyGlContext() override             {}
    void*          GlProcAddress(const char*) const override { return nullptr; }
    void           Present() override                      { ++log_.presents; }
    void           DrawableSize(int& width, int& height) const override;
    bool           SetSwapInterval(int interval) override  { log_.swapInterval = interval; return true; }
    bool           TakeExposed() override                  { return false; }
    void           WarpMouse(int x, int y) override;

    // Injection, as the desktop would deliver it: a moved or resized event
    // moves or resizes the client area, a focus event moves the focus, when
    // it is pushed; minimum size and fullscreen are not enforced.
    void           PushEvent(const OsWindowEvent& event);
    size_t         EventsWaiting() const                   { return events_.size(); }
    const CNullWindowLog& Log() const                      { return log_; }

private:
    CNullWindowLog            log_;
    std::deque<OsWindowEvent> events_;
    OsRect                    rect_;
    bool                      fullscreen_ = false;
    bool                      clipped_    = false;
    bool                      focused_    = true;
};
