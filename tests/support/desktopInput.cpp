/*
 * Turns pointer and keyboard steps into XTEST requests on one X connection, held untyped so the
 * header needs no Xlib types. Open must succeed first, and FindWindow must then pick the window
 * that FocusWindow and MoveTo use. Pointer, button and key calls all end in Fake, which waits for
 * the server to process each request before returning.
 */
#include "tests/support/desktopInput.h"

#include <cstring>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/xtestproto.h>
#include <X11/keysym.h>

namespace desktop_input {

namespace {

Display* asDisplay(void* d) { return static_cast<Display*>(d); }

}  // namespace

CDesktop::~CDesktop() { Close(); }

bool CDesktop::Open(const std::string& display) {
    // Drops an earlier connection first, so a failed Open leaves no display and the other calls
    // return false.
    Close();
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) {
        why_ = "cannot connect to " + display;
        return false;
    }
    int event = 0, error = 0;
    // The server assigns the major opcode, so it is asked for on each connection; Fake puts it in
    // every request.
    if (!XQueryExtension(d, XTestExtensionName, &opcode_, &event, &error)) {
        XCloseDisplay(d);
        why_ = "the server has no XTEST extension";
        return false;
    }
    display_ = d;
    return true;
}

void CDesktop::Close() {
    if (display_ != nullptr) XCloseDisplay(asDisplay(display_));
    display_ = nullptr;
    window_ = 0;
}

bool CDesktop::FindWindow() {
    if (display_ == nullptr) return false;
    Display* d = asDisplay(display_);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return false;
    long best = 0;
    // Forgets the earlier choice, so that finding nothing viewable leaves MoveTo and FocusWindow
    // refusing.
    window_ = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.c_class != InputOutput)
            continue;
        const long area = static_cast<long>(a.width) * a.height;
        // Strictly larger wins: 1280 x 720 (921600) replaces 300 x 200 (60000), an equal area
        // keeps the first found, and a zero area is never taken.
        if (area <= best) continue;
        best = area;
        window_ = children[i];
        // A direct child's position is relative to the root, so it serves as the screen origin for
        // MoveTo. It is a snapshot: after the window moves, FindWindow must run again.
        x_ = a.x;
        y_ = a.y;
        width_ = a.width;
        height_ = a.height;
    }
    if (children != nullptr) XFree(children);
    return window_ != 0;
}

bool CDesktop::FocusWindow() {
    if (display_ == nullptr || window_ == 0) return false;
    Display* d = asDisplay(display_);
    XRaiseWindow(d, window_);
    XSetInputFocus(d, window_, RevertToParent, CurrentTime);
    XSync(d, False);
    return true;
}

// One request of the XTEST extension: the input as the server's own
// devices would give it.
bool CDesktop::Fake(int type, int detail, int x, int y) {
    if (display_ == nullptr) return false;
    Display* dpy = asDisplay(display_);
    LockDisplay(dpy);
    xXTestFakeInputReq* req = nullptr;
    GetReq(XTestFakeInput, req);
    // GetReq has filled in the request length; it is saved across the memset, since the server
    // needs it to find where the request ends.
    const CARD16 length = req->length;
    std::memset(req, 0, sizeof *req);
    req->reqType = static_cast<CARD8>(opcode_);
    req->xtReqType = X_XTestFakeInput;
    req->length = length;
    req->type = static_cast<BYTE>(type);
    req->detail = static_cast<BYTE>(detail);
    req->time = CurrentTime;
    req->root = type == MotionNotify ? DefaultRootWindow(dpy) : None;
    req->rootX = static_cast<INT16>(x);
    req->rootY = static_cast<INT16>(y);
    UnlockDisplay(dpy);
    SyncHandle();
    XSync(dpy, False);
    return true;
}

bool CDesktop::MoveTo(int x, int y) {
    if (window_ == 0) return false;
    // Detail 0 makes the motion absolute: with the window at 100,50, a move to 20,10 goes to
    // 120,60 on the screen.
    return Fake(MotionNotify, 0, x_ + x, y_ + y);
}

bool CDesktop::Button(int button, bool down) { return Fake(down ? ButtonPress : ButtonRelease, button, 0, 0); }

// Presses only the key that carries the keysym, without Shift; Type adds that itself.
bool CDesktop::PressKeysym(unsigned keysym, bool down) {
    if (display_ == nullptr) return false;
    const ::KeyCode code = XKeysymToKeycode(asDisplay(display_), keysym);
    if (code == 0) {
        why_ = "no key for keysym " + std::to_string(keysym);
        return false;
    }
    return Fake(down ? KeyPress : KeyRelease, code, 0, 0);
}

bool CDesktop::Key(const char* name, bool down) {
    const KeySym keysym = XStringToKeysym(name);
    if (keysym == NoSymbol) {
        why_ = std::string("no key named ") + name;
        return false;
    }
    return PressKeysym(static_cast<unsigned>(keysym), down);
}

bool CDesktop::Type(const std::string& text) {
    if (display_ == nullptr) return false;
    Display* d = asDisplay(display_);
    for (const char c : text) {
        const KeySym keysym = static_cast<unsigned char>(c);   // printable ASCII: the keysym is the code
        const ::KeyCode code = XKeysymToKeycode(d, keysym);
        if (code == 0) {
            why_ = std::string("no key types '") + c + "'";
            return false;
        }
        // Compares with the key's unshifted symbol: 'A' (65) sits on the key that gives 'a' (97),
        // so it needs Shift.
        const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != keysym;
        if (shifted && !PressKeysym(XK_Shift_L, true)) return false;
        const bool typed = Fake(KeyPress, code, 0, 0) && Fake(KeyRelease, code, 0, 0);
        // Shift is let go before the result is checked, so a failed key does not leave it held
        // down.
        if (shifted && !PressKeysym(XK_Shift_L, false)) return false;
        if (!typed) return false;
    }
    return true;
}

}  // namespace desktop_input
