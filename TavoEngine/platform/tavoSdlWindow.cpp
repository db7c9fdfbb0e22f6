/*
 * Opens an SDL window with an OpenGL context behind the COsWindow interface, and offers a null
 * window that records calls and plays back events pushed into it. The display probes and
 * osCreateWindow share SDL's counted video layer: a successful probe keeps one hold, window
 * creation takes its own before dropping the probe's, and the window's destructor gives that one
 * back. Every successful startVideo thus needs one matching SDL_QuitSubSystem. SDL events pass
 * through PollEvent and Translate, which also keep the held buttons and the uncovered flag up to
 * date.
 */
#include "TavoEngine/platform/tavoSdlWindow.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

// The key positions are SDL's scancodes, which are the HID usage ids.
static constexpr bool same(OsScancode os, SDL_Scancode sdl) {
    return static_cast<int>(os) == static_cast<int>(sdl);
}
// Translate casts SDL's scancodes straight to int with no table, so the two enumerations must
// agree. These checks cover the ends of the runs and some single keys; a key added in between is
// not checked by itself.
static_assert(same(kScanA, SDL_SCANCODE_A) && same(kScanZ, SDL_SCANCODE_Z), "letters");
static_assert(same(kScan1, SDL_SCANCODE_1) && same(kScan0, SDL_SCANCODE_0), "digits");
static_assert(same(kScanReturn, SDL_SCANCODE_RETURN) && same(kScanSlash, SDL_SCANCODE_SLASH), "main block");
static_assert(same(kScanF1, SDL_SCANCODE_F1) && same(kScanF12, SDL_SCANCODE_F12), "function keys");
static_assert(same(kScanF13, SDL_SCANCODE_F13) && same(kScanF15, SDL_SCANCODE_F15), "function keys");
static_assert(same(kScanPause, SDL_SCANCODE_PAUSE) && same(kScanUp, SDL_SCANCODE_UP), "navigation");
static_assert(same(kScanKpEnter, SDL_SCANCODE_KP_ENTER) && same(kScanKp0, SDL_SCANCODE_KP_0) &&
              same(kScanKpPeriod, SDL_SCANCODE_KP_PERIOD) && same(kScanKpComma, SDL_SCANCODE_KP_COMMA),
              "numeric pad");
static_assert(same(kScanApplication, SDL_SCANCODE_APPLICATION), "application key");
static_assert(same(kScanLeftCtrl, SDL_SCANCODE_LCTRL) && same(kScanRightGui, SDL_SCANCODE_RGUI), "modifiers");

namespace {

bool isHeadlessDriver(const char* name) {
    // Case is ignored, so "Dummy" counts as well. Null gives false: an unset driver variable does
    // not mean headless.
    return name != nullptr && (strcasecmp(name, "dummy") == 0 || strcasecmp(name, "offscreen") == 0);
}

bool envSet(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as not set, so DISPLAY="" names no display.
    return value != nullptr && value[0] != '\0';
}

// Starts SDL's video layer once per user (it counts its users). SDL keeps
// its hands off the process's signals: the crash handler owns them.
bool startVideo() {
    // SDL looks at this hint while it starts, so it has to be set before the init call.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// A probe that found a display keeps its start of the video layer, and so
// its connection to the display, until a window takes it over: an X server
// that resets when its last client leaves would otherwise turn the window's
// own connection away, and SDL would fall back to a driver that shows
// nothing.
bool g_probeHoldsVideo = false;

void releaseProbe() {
    // Without a hold this does nothing, so callers may use it on any path. Clearing the flag keeps
    // the same hold from being given back twice, which would take the layer away from a window
    // still using it.
    if (!g_probeHoldsVideo)
        return;
    g_probeHoldsVideo = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

uint32_t buttonBit(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:   return kOsButtonLeft;
    case SDL_BUTTON_RIGHT:  return kOsButtonRight;
    case SDL_BUTTON_MIDDLE: return kOsButtonMiddle;
    case SDL_BUTTON_X1:     return kOsButtonExtra1;
    case SDL_BUTTON_X2:     return kOsButtonExtra2;
    // Zero marks a button with no counterpart here; Translate drops such events.
    default:                return 0;
    }
}

uint32_t buttonsFromState(uint32_t state) {
    uint32_t out = 0;
    if (state & SDL_BUTTON_LMASK)  out |= kOsButtonLeft;
    if (state & SDL_BUTTON_RMASK)  out |= kOsButtonRight;
    if (state & SDL_BUTTON_MMASK)  out |= kOsButtonMiddle;
    if (state & SDL_BUTTON_X1MASK) out |= kOsButtonExtra1;
    if (state & SDL_BUTTON_X2MASK) out |= kOsButtonExtra2;
    return out;
}

// SDL's combined masks cover the left and right keys, so either shift gives the one shift bit.
// Other modifiers, such as caps lock, are left out.
uint32_t modsFrom(uint16_t mod) {
    uint32_t out = 0;
    if (mod & KMOD_SHIFT) out |= kOsModShift;
    if (mod & KMOD_CTRL)  out |= kOsModCtrl;
    if (mod & KMOD_ALT)   out |= kOsModAlt;
    if (mod & KMOD_NUM)   out |= kOsModNumLock;
    return out;
}

// Owns the SDL window and one hold on the video layer, both taken over from osCreateWindow and
// released in the destructor.
class CSdlWindow : public COsWindow {
public:
    explicit CSdlWindow(SDL_Window* window) : window_(window), id_(SDL_GetWindowID(window)) {}

    ~CSdlWindow() override {
        // The order matters: the context goes while its window still exists, and the window goes
        // before the hold on the video layer, whose last release shuts the layer down.
        DestroyGlContext();
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool IsNull() const override { return false; }

    bool PollEvent(OsWindowEvent& out) override {
        SDL_Event e;
        // Goes on past events Translate has no use for, so false means the queue is empty and not
        // merely that one event was ignored.
        while (SDL_PollEvent(&e) != 0) {
            // Cleared for each event, so fields that its kind does not fill hold their defaults
            // and not values from an earlier event.
            out = OsWindowEvent();
            if (Translate(e, out))
                return true;
        }
        return false;
    }

    OsRect ClientRect() const override {
        OsRect r;
        int w = 0;
        int h = 0;
        SDL_GetWindowPosition(window_, &r.left, &r.top);
        SDL_GetWindowSize(window_, &w, &h);
        // Right and bottom lie one past the last pixel: a window at 100 that is 800 wide has its
        // right edge at 900.
        r.right = r.left + w;
        r.bottom = r.top + h;
        return r;
    }

    void SetClientSize(int width, int height) override { SDL_SetWindowSize(window_, width, height); }
    void SetMinimumSize(int width, int height) override { SDL_SetWindowMinimumSize(window_, width, height); }

    void SetFullscreen(bool on) override {
        SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }

    bool IsFullscreen() const override {
        // SDL's desktop fullscreen value includes this bit, so the test also holds for the mode
        // SetFullscreen asks for.
        return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    }

    void ClipCursor(bool on) override { SDL_SetWindowMouseGrab(window_, on ? SDL_TRUE : SDL_FALSE); }
    void WarpMouse(int x, int y) override { SDL_WarpMouseInWindow(window_, x, y); }
    bool CursorClipped() const override { return SDL_GetWindowMouseGrab(window_) == SDL_TRUE; }
    bool HasKeyboardFocus() const override { return SDL_GetKeyboardFocus() == window_; }
    void Raise() override { SDL_RaiseWindow(window_); }

    bool CreateGlContext(std::string& error) override {
        // A repeated call makes the existing context current again and creates no second one.
        if (context_ != nullptr) {
            if (SDL_GL_MakeCurrent(window_, context_) == 0)
                return true;
            error = SDL_GetError();
            return false;
        }
        // SDL makes a new context current on this thread itself, so no further call is needed. Its
        // version and profile come from the attributes set in osCreateWindow.
        context_ = SDL_GL_CreateContext(window_);
        if (context_ == nullptr) {
            error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
            return false;
        }
        return true;
    }

    void DestroyGlContext() override {
        if (context_ == nullptr)
            return;
        // Unbound first, so that the context is not current here when it is deleted. The null
        // check above makes a second call harmless, as when the destructor follows an explicit
        // one.
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }

    void* GlProcAddress(const char* name) const override { return SDL_GL_GetProcAddress(name); }
    void  Present() override { SDL_GL_SwapWindow(window_); }
    void  DrawableSize(int& width, int& height) const override { SDL_GL_GetDrawableSize(window_, &width, &height); }
    bool  SetSwapInterval(int interval) override { return SDL_GL_SetSwapInterval(interval) == 0; }
    bool  TakeExposed() override {
        // Reading clears the flag: several uncoverings between two calls are told as one.
        const bool was = exposed_;
        exposed_ = false;
        return was;
    }

private:
    // Events of another window (there is none) are dropped.
    bool Ours(uint32_t windowId) const { return windowId == 0 || windowId == id_; }

    // Returns true when out holds an event for the caller. Some input changes buttons_ or exposed_
    // on the way, so events must be polled for these to stay current.
    bool Translate(const SDL_Event& e, OsWindowEvent& out) {
        switch (e.type) {
        // Has no window id to check. SDL by default also sends it after the last window's close
        // event, so one closing can reach the caller as two close events.
        case SDL_QUIT:
            out.kind = OsEventKind::close;
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (!Ours(e.key.windowID))
                return false;
            out.kind = e.type == SDL_KEYDOWN ? OsEventKind::keyDown : OsEventKind::keyUp;
            out.scancode = static_cast<int>(e.key.keysym.scancode);
            out.mods = modsFrom(e.key.keysym.mod);
            out.repeat = e.key.repeat != 0;
            return true;
        case SDL_TEXTINPUT:
            if (!Ours(e.text.windowID))
                return false;
            out.kind = OsEventKind::text;
            static_assert(sizeof(out.text) >= sizeof(e.text.text), "text fits");
            // Copies SDL's whole buffer, terminator included; the assert above keeps the copy
            // within out.text.
            std::memcpy(out.text, e.text.text, sizeof(e.text.text));
            out.text[sizeof(out.text) - 1] = '\0';
            return true;
        case SDL_MOUSEMOTION:
            if (!Ours(e.motion.windowID))
                return false;
            // Motion events carry the full button state, so this replaces the tracked one and sets
            // it right if a press or release was missed.
            buttons_ = buttonsFromState(e.motion.state);
            out.kind = OsEventKind::mouseMove;
            out.x = e.motion.x;
            out.y = e.motion.y;
            out.buttons = buttons_;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (!Ours(e.button.windowID))
                return false;
            const uint32_t bit = buttonBit(e.button.button);
            // Dropped before buttons_ is touched, so an unknown button leaves the held state
            // alone.
            if (bit == 0)
                return false;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // Changes just this button's bit. With left held, pressing right gives both, and
            // releasing right leaves left. The event reports the state after the change.
            buttons_ = down ? (buttons_ | bit) : (buttons_ & ~bit);
            out.kind = down ? OsEventKind::mouseDown : OsEventKind::mouseUp;
            out.x = e.button.x;
            out.y = e.button.y;
            out.button = bit;
            out.buttons = buttons_;
            out.clicks = e.button.clicks;
            return true;
        }
        case SDL_MOUSEWHEEL: {
            if (!Ours(e.wheel.windowID))
                return false;
            int notches = e.wheel.y;
            // SDL negates the values when the system scrolls the reversed way; turning them back
            // makes a y of -1 count as 1, so the sign follows the wheel itself.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                notches = -notches;
            if (notches == 0)
                return false;   // sideways only
            out.kind = OsEventKind::wheel;
            out.wheel = notches;
            return true;
        }
        case SDL_WINDOWEVENT:
            if (!Ours(e.window.windowID))
                return false;
            // Uncovered: the picture is shown again at the next frame
            // (one that is not drawn again keeps it in the renderer).
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
                exposed_ = true;
            // An uncovering matches no case in there and comes back false, so PollEvent moves on
            // and the flag is its only trace.
            return TranslateWindowEvent(e.window, out);
        default:
            return false;
        }
    }

    static bool TranslateWindowEvent(const SDL_WindowEvent& w, OsWindowEvent& out) {
        switch (w.event) {
        case SDL_WINDOWEVENT_MOVED:        out.kind = OsEventKind::moved; break;
        // SDL sends this for changes by the user and by SetClientSize alike. The narrower
        // SDL_WINDOWEVENT_RESIZED falls to the default, so one change is not reported twice.
        case SDL_WINDOWEVENT_SIZE_CHANGED: out.kind = OsEventKind::resized; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = OsEventKind::focusGained; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:   out.kind = OsEventKind::focusLost; return true;
        case SDL_WINDOWEVENT_ENTER:        out.kind = OsEventKind::mouseEntered; return true;
        case SDL_WINDOWEVENT_LEAVE:        out.kind = OsEventKind::mouseLeft; return true;
        case SDL_WINDOWEVENT_MINIMIZED:    out.kind = OsEventKind::minimized; return true;
        case SDL_WINDOWEVENT_RESTORED:     out.kind = OsEventKind::restored; return true;
        case SDL_WINDOWEVENT_CLOSE:        out.kind = OsEventKind::close; return true;
        default:                           return false;
        }
        // Reached by moved and resized alone: data1 and data2 are the new position for the first,
        // the new width and height for the second.
        out.x = w.data1;
        out.y = w.data2;
        return true;
    }

    SDL_Window*   window_  = nullptr;
    uint32_t      id_      = 0;
    uint32_t      buttons_ = 0;   // held buttons, as the events told
    SDL_GLContext context_ = nullptr;
    bool          exposed_ = false;   // uncovered since the last TakeExposed
};

}  // namespace

// Looks at the environment alone and starts nothing, so a named display may still turn out to be
// unreachable.
bool osDisplayNamed() {
    if (isHeadlessDriver(std::getenv("SDL_VIDEODRIVER")))
        return false;
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY");
}

bool osDisplayAvailable() {
    if (!osDisplayNamed()) {
        releaseProbe();
        return false;
    }
    // The hold is taken once; asking again while it is kept adds no further start to SDL's count.
    if (!g_probeHoldsVideo) {
        if (!startVideo())
            return false;
        g_probeHoldsVideo = true;
    }
    // Asks which driver really started, since SDL may settle on one that shows nothing although
    // the environment names a display.
    if (isHeadlessDriver(SDL_GetCurrentVideoDriver())) {
        releaseProbe();
        return false;
    }
    return true;
}

std::unique_ptr<COsWindow> osCreateWindow(const char* title, const OsRect& rect, bool fullscreen,
                                          std::string& error) {
    error.clear();
    // The window's own hold is taken while the probe still has its one, so the count goes 1, 2, 1
    // and the connection stays open throughout.
    if (!startVideo()) {
        // Copied before releaseProbe, because further SDL calls may replace the error text.
        error = SDL_GetError();
        releaseProbe();
        return nullptr;
    }
    // The window holds the video layer from here on.
    releaseProbe();
    // A driver without a display would open a window nobody sees.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (isHeadlessDriver(driver)) {
        // Built before the video layer is released, while the driver's name can still be read.
        error = std::string("SDL's video driver \"") + driver + "\" shows no window";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // The context the renderer makes later takes these attributes; they
    // must be set before the window exists.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // The window itself asks for colour alone: no alpha, depth, stencil or multisampling, so
    // anything that needs those must draw into a target of its own.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL;
    if (fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A width or height of zero or less becomes 1, so an empty rect still asks for a 1 x 1 window.
    SDL_Window* window = SDL_CreateWindow(title != nullptr ? title : "", rect.left, rect.top,
                                          rect.Width() > 0 ? rect.Width() : 1,
                                          rect.Height() > 0 ? rect.Height() : 1, flags);
    if (window == nullptr) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Needed for SDL_TEXTINPUT events to arrive; the window's destructor stops it again.
    SDL_StartTextInput();
    return std::make_unique<CSdlWindow>(window);
}

// --- the null window -----------------------------------------------------------

CNullWindow::CNullWindow(const char* title, const OsRect& rect, bool fullscreen)
    : rect_(rect), fullscreen_(fullscreen) {
    log_.title = title != nullptr ? title : "";
    log_.createdRect = rect;
    log_.createdFullscreen = fullscreen;
}

bool CNullWindow::PollEvent(OsWindowEvent& out) {
    // Counted even when no event is waiting, so the log tells how often the caller polled.
    ++log_.polls;
    if (events_.empty())
        return false;
    out = events_.front();
    events_.pop_front();
    return true;
}

// Changes the rect at once and keeps its top left corner. Unlike a real window, it queues no
// resized event; one has to be pushed.
void CNullWindow::SetClientSize(int width, int height) {
    ++log_.sizeChanges;
    log_.lastWidth = width;
    log_.lastHeight = height;
    rect_.right = rect_.left + width;
    rect_.bottom = rect_.top + height;
}

bool CNullWindow::CreateGlContext(std::string& error) {
    error = "the null window has no OpenGL context";
    return false;
}

void CNullWindow::DrawableSize(int& width, int& height) const {
    // The drawable size equals the client size, as on a display without pixel scaling.
    width = rect_.Width();
    height = rect_.Height();
}

void CNullWindow::SetMinimumSize(int width, int height) {
    // Recorded but not enforced: SetClientSize still accepts something smaller.
    log_.minimumWidth = width;
    log_.minimumHeight = height;
}

void CNullWindow::SetFullscreen(bool on) {
    // Every call counts here, even one that changes nothing, whereas ClipCursor counts real
    // changes: on, on, off from an unclipped start makes two.
    ++log_.fullscreenChanges;
    fullscreen_ = on;
}

void CNullWindow::ClipCursor(bool on) {
    if (on != clipped_)
        ++log_.clipChanges;
    clipped_ = on;
}

void CNullWindow::WarpMouse(int x, int y) {
    ++log_.mouseWarps;
    log_.warpX = x;
    log_.warpY = y;
}

void CNullWindow::PushEvent(const OsWindowEvent& event) {
    // The window's state changes when the event is pushed, not when it is polled, so the rect and
    // focus can be ahead of what the caller has read from the queue.
    switch (event.kind) {
    case OsEventKind::moved: {
        // The size is read before rect_ is replaced, so a move keeps it: 0, 0, 800, 600 moved to
        // 50, 20 becomes 50, 20, 850, 620.
        const int w = rect_.Width();
        const int h = rect_.Height();
        rect_ = OsRect{event.x, event.y, event.x + w, event.y + h};
        break;
    }
    case OsEventKind::resized:
        // For this kind x and y carry the new width and height, as in TranslateWindowEvent.
        rect_.right = rect_.left + event.x;
        rect_.bottom = rect_.top + event.y;
        break;
    case OsEventKind::focusGained: focused_ = true; break;
    case OsEventKind::focusLost:   focused_ = false; break;
    default:                       break;
    }
    // Queued whatever its kind, and handed out in the order pushed.
    events_.push_back(event);
}
