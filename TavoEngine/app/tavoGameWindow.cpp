/*
 * Owns the game's one OS window, or a null window in headless runs, and turns its messages into
 * game-loop events. `createGameWindow` gathers the settings, opens the window and then resets the
 * graphics at the chosen size. `runMessageLoop` alternates between pumping messages and running
 * one frame; key, text and mouse messages are translated and posted to the event queue, while
 * focus, move, resize and close act at once. The window, the close flag and the last client size
 * sit in `g_win`, which these functions share without a lock.
 */
#include "TavoEngine/app/tavoGameWindow.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoEventQueue.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/core/tavoVersion.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/menus/tavoUiReplay.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSessionServices.h"

namespace {

// --- key table ---------------------------------------------------------------

int  g_keyTable[kKeyTableSize] = {};
// Set at the end of `buildKeyTable`; until then `keyTableCode` builds the table itself, so a
// lookup before any window exists still works.
bool g_keyTableBuilt = false;

// Does no range check: a scancode passed here must lie within 0 to kKeyTableSize - 1.
// `keyTableCode` checks the range for lookups.
void mapKey(int scancode, int code) {
    g_keyTable[scancode] = code;
}

// --- the window ----------------------------------------------------------------

struct WindowState {
    // The sole owner of the window. `nullWindow` points at the same object without owning it, so
    // both must be cleared together.
    std::unique_ptr<COsWindow> window;
    CNullWindow*               nullWindow  = nullptr;   // window, when it is the null one
    CEngineApp*                app         = nullptr;
    bool                       forceNull   = false;
    // Set by a close message and cleared when a window is created. It stops the pump and ends the
    // message loop, but does not destroy the window.
    bool                       quitPosted  = false;
    // `keepClientAspect` compares a new size with this pair to tell which edge is being dragged,
    // so it must follow each size the code sets itself.
    int                        clientWidth = 0;         // the client size last seen
    int                        clientHeight = 0;
};

WindowState g_win;

// The message loop's run, for its closing line (also printed when the
// process ends inside a frame through `quitNow`).
struct LoopRun {
    // True while `runMessageLoop` is looping; the quit step uses it to decide whether a summary is
    // still owed.
    bool running = false;
    int  frames  = 0;          // frames completed
};

LoopRun g_loop;

// Prints nothing when a real window is open. The flush matters because the process may end right
// after this call, when it comes from the quit step.
void printHeadlessSummary(int frames) {
    if (!gameWindowIsNull())
        return;
    std::printf("%s: ran headless (no display) for %d frames, %u ticks\n", versionLine(), frames,
                static_cast<unsigned>(stepCounter));
    std::fflush(stdout);
}

// A quit from inside a frame ends the process before the loop can close:
// the frame in progress counts.
void headlessSummaryOnQuit() {
    if (!g_loop.running)
        return;
    // Cleared before printing, so a second call finds no run and the line appears once. With 10
    // frames completed and the quit inside the next one, the line reports 10 + 1 = 11.
    g_loop.running = false;
    printHeadlessSummary(g_loop.frames + (frameDriverState().inFrame ? 1 : 0));
}

// Constructed during static initialization, so the quit step is handed over before `main` starts.
CQuitStepRegistrar g_headlessSummaryStep(headlessSummaryOnQuit);

// The release of Tab ends a UI replay recording and a replay that plays.
void tabReleased() {
    // The two checks are independent: a recording is discarded even when there is no application
    // object, while ending a replay needs one.
    if (uiReplayIsRecording())
        uiReplayDiscard();
    CGameAppBase* app = getGameApp();
    if (app != nullptr && sessionReplay().IsPlaying())
        app->EndReplay();
}

// Packs a key change into the event layout the drain expects: w2 is 1 for a release, w3 is 1 for
// an auto-repeat. The drain treats w3 as a repeat only when w2 is 0.
void postKey(int code, bool released, bool repeat = false) {
    GameLoopEvent e;
    e.Init(kGameLoopKey);
    e.w1 = static_cast<uint32_t>(code);
    e.w2 = released ? 1u : 0u;
    e.w3 = repeat ? 1u : 0u;
    postGameLoopEvent(e);
}

// Posts a character event for every typable character of UTF-8 text.
void postTypedText(const char* text) {
    for (char c : typableLatin1FromUtf8(text, std::strlen(text))) {
        GameLoopEvent e;
        e.Init(kGameLoopCharacter);
        // The cast through unsigned char avoids sign extension where char is signed: 0xE9 is
        // posted as 233, not as 0xFFFFFFE9.
        e.w1 = static_cast<unsigned char>(c);
        postGameLoopEvent(e);
    }
}

// Translates bit by bit, so the platform's button bits need not have the same values as the
// engine's. Bits without a line here are dropped.
uint32_t engineButtons(uint32_t os) {
    uint32_t out = 0;
    if (os & kOsButtonLeft)   out |= kMouseButtonLeft;
    if (os & kOsButtonRight)  out |= kMouseButtonRight;
    if (os & kOsButtonMiddle) out |= kMouseButtonMiddle;
    if (os & kOsButtonExtra1) out |= kMouseButtonExtra1;
    if (os & kOsButtonExtra2) out |= kMouseButtonExtra2;
    return out;
}

// Client pixels to screen units.
int scaleToScreen(int v, int screen, int client) {
    // The product is formed in 64 bits so it cannot overflow, and the lower bound of 1 avoids a
    // division by zero for an empty client area. With a client 1600 wide and a screen 800 wide, x
    // = 400 becomes 400 * 800 / 1600 = 200.
    return static_cast<int>(static_cast<int64_t>(v) * std::max(screen, 1) / std::max(client, 1));
}

void postMouse(const OsWindowEvent& ev, bool button) {
    int sw = 0;
    int sh = 0;
    getScreenSize(sw, sh);
    // Without a window the client size is taken to be the screen size, which leaves the
    // coordinates unscaled.
    int cw = sw;
    int ch = sh;
    if (g_win.window) {
        const OsRect r = g_win.window->ClientRect();
        cw = r.Width();
        ch = r.Height();
    }
    GameLoopEvent e;
    e.Init(kGameLoopMouse);
    // A position left of or above the client area is negative; it travels as unsigned bits and the
    // drain casts it back to a signed value.
    e.w1 = static_cast<uint32_t>(scaleToScreen(ev.x, sw, cw));
    e.w2 = static_cast<uint32_t>(scaleToScreen(ev.y, sh, ch));
    e.w3 = engineButtons(ev.buttons);
    postGameLoopEvent(e);
    if (button) {
        // The break must follow the mouse event: the drain stops after handling it, so the button
        // change is delivered first and whatever was posted later waits for the next drain.
        GameLoopEvent brk;
        brk.Init(kGameLoopFrameBreak);
        postGameLoopEvent(brk);
    }
}

// Asks the graphics layer's reset flags, not the window, so the answer does not depend on a window
// being open.
bool isFullscreen() {
    return (getResetFlags() & kGfxFlagFullscreen) != 0;
}

// The client area follows the screen's aspect ratio while it is dragged.
void keepClientAspect(int width, int height) {
    const int oldWidth = g_win.clientWidth;
    const int oldHeight = g_win.clientHeight;
    // The new size is recorded before the early return, so the next comparison is right even after
    // a fullscreen or unchanged resize.
    g_win.clientWidth = width;
    g_win.clientHeight = height;
    if (!g_win.window || isFullscreen() || (width == oldWidth && height == oldHeight))
        return;
    int sw = 0;
    int sh = 0;
    getScreenSize(sw, sh);
    sw = std::max(sw, 1);
    sh = std::max(sh, 1);
    int w = 0;
    int h = 0;
    // On a 1600 by 900 screen, dragging a side edge from 1600 by 900 to 1200 by 900 gives h = 1200
    // * 900 / 1600 = 675, provided 1200 is not below the minimum width. The products use 64 bits.
    if (height == oldHeight) {   // a side edge: the width leads
        w = std::max(width, kMinClientWidth);
        h = static_cast<int>(static_cast<int64_t>(w) * sh / sw);
    } else {                     // top, bottom or a corner: the height leads
        h = std::max(height, kMinClientHeight);
        w = static_cast<int>(static_cast<int64_t>(h) * sw / sh);
    }
    if (w != width || h != height) {
        g_win.window->SetClientSize(w, h);
        // Recording the corrected size makes a resize message that reports this same size count as
        // unchanged, so the correction does not trigger itself again.
        g_win.clientWidth = w;
        g_win.clientHeight = h;
    }
}

void focusChanged(bool gained) {
    applyMouseLock();
    // Keys are cleared on gain as well as on loss: a key let go while another window has the focus
    // sends no release here and would otherwise stay held.
    clearKeyStates();
    if (g_win.app != nullptr)
        g_win.app->applicationActive = gained;
}

void windowClosed() {
    // A repeated close does nothing, so the position is written once. It is skipped in fullscreen,
    // where the client rectangle is not the place the player gave the window.
    if (g_win.quitPosted)
        return;
    if (g_win.window && !isFullscreen())
        writeWindowPos(g_win.window->ClientRect());
    g_win.quitPosted = true;
}

void steamCommand(CConsoleArgs&, CBaseObject*) {}

// Assembles the value byte by byte, so the result does not depend on the machine's byte order. The
// bytes F6 FF FF FF give -10. Widening to unsigned before the shifts keeps a high top byte from
// overflowing a signed int.
int32_t readLe32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// The inverse of `readLe32`: -10 is stored as F6 FF FF FF.
void writeLe32(uint8_t* p, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

bool saneExtent(int v) {
    return v >= 1 && v <= kMaxWindowExtent;
}

// Negative positions are accepted because a monitor to the left of or above the primary one has
// negative desktop coordinates.
bool sanePosition(int v) {
    return v >= -kMaxWindowExtent && v <= kMaxWindowExtent;
}

}  // namespace

// --- keys ------------------------------------------------------------------------

void buildKeyTable() {
    // Scancodes that get no entry below keep the value 0. Clearing first also makes a repeated
    // build give the same table.
    std::fill(std::begin(g_keyTable), std::end(g_keyTable), 0);
    mapKey(kScanBackspace, kKeyBackspace);
    mapKey(kScanTab, kKeyTab);
    mapKey(kScanReturn, kKeyReturn);
    mapKey(kScanPause, kKeyPause);
    mapKey(kScanEscape, kKeyEscape);
    mapKey(kScanSpace, kKeySpace);
    mapKey(kScanApostrophe, kKeyApostrophe);
    mapKey(kScanComma, kKeyComma);
    mapKey(kScanMinus, kKeyMinus);
    mapKey(kScanPeriod, kKeyPeriod);
    mapKey(kScanSlash, kKeySlash);
    mapKey(kScan0, kKey0);
    // The digits 1 to 9 have consecutive scancodes and 0 stands apart, hence its own line above.
    // For d = 9 the entry is kScan1 + 8, mapped to kKey0 + 9.
    for (int d = 1; d <= 9; ++d)
        mapKey(kScan1 + d - 1, kKey0 + d);
    mapKey(kScanSemicolon, kKeySemicolon);
    mapKey(kScanEquals, kKeyEquals);
    mapKey(kScanLeftBracket, kKeyLeftBracket);
    mapKey(kScanBackslash, kKeyBackslash);
    mapKey(kScanRightBracket, kKeyRightBracket);
    mapKey(kScanGrave, kKeyGrave);
    for (int i = 0; i < 26; ++i)
        mapKey(kScanA + i, kKeyA + i);

    mapKey(kScanKp0, kKeyNum0);
    for (int d = 1; d <= 9; ++d)
        mapKey(kScanKp1 + d - 1, kKeyNum0 + d);
    mapKey(kScanKpComma, kKeyNumPeriod);    // the separator key
    mapKey(kScanKpDivide, kKeyNumDivide);
    mapKey(kScanKpMultiply, kKeyNumMultiply);
    mapKey(kScanKpMinus, kKeyNumMinus);
    mapKey(kScanKpPlus, kKeyNumPlus);
    mapKey(kScanKpEnter, kKeyNumEnter);
    mapKey(kScanKpPeriod, kKeyNumDecimal);

    mapKey(kScanUp, kKeyUp);
    mapKey(kScanDown, kKeyDown);
    mapKey(kScanLeft, kKeyLeft);
    mapKey(kScanRight, kKeyRight);
    mapKey(kScanInsert, kKeyInsert);
    mapKey(kScanDelete, kKeyDelete);
    mapKey(kScanHome, kKeyHome);
    mapKey(kScanEnd, kKeyEnd);
    mapKey(kScanPageUp, kKeyPageUp);
    mapKey(kScanPageDown, kKeyPageDown);
    for (int i = 0; i < 12; ++i)
        mapKey(kScanF1 + i, kKeyF1 + i);
    // F13 to F15 are mapped apart from F1 to F12 because their scancodes do not follow on
    // directly, while the engine codes do: i = 0 gives kKeyF1 + 12.
    for (int i = 0; i < 3; ++i)
        mapKey(kScanF13 + i, kKeyF1 + 12 + i);

    mapKey(kScanNumLock, kKeyNumLock);
    mapKey(kScanCapsLock, kKeyCapsLock);
    mapKey(kScanScrollLock, kKeyScrollLock);
    mapKey(kScanLeftShift, kKeyLeftShift);
    mapKey(kScanRightShift, kKeyRightShift);
    mapKey(kScanLeftCtrl, kKeyLeftControl);
    mapKey(kScanRightCtrl, kKeyRightControl);
    mapKey(kScanLeftAlt, kKeyLeftAlt);
    mapKey(kScanRightAlt, kKeyRightAlt);
    mapKey(kScanLeftGui, kKeyLeftWindows);
    mapKey(kScanRightGui, kKeyRightWindows);
    mapKey(kScanPrintScreen, kKeyPrint);
    mapKey(kScanApplication, kKeyMenu);
    g_keyTableBuilt = true;
}

// An out-of-range scancode yields kKeyNone instead of reading outside the table.
int keyTableCode(int scancode) {
    if (!g_keyTableBuilt)
        buildKeyTable();
    if (scancode < 0 || scancode >= kKeyTableSize)
        return kKeyNone;
    return g_keyTable[scancode];
}

int engineKeyCode(int scancode, uint32_t mods) {
    // Without NumLock the numeric pad is the cursor block it is printed with.
    if ((mods & kOsModNumLock) == 0) {
        // Pad keys not listed here fall through to the table and give the same code with or
        // without NumLock.
        switch (scancode) {
        case kScanKp8:      return kKeyUp;
        case kScanKp2:      return kKeyDown;
        case kScanKp4:      return kKeyLeft;
        case kScanKp6:      return kKeyRight;
        case kScanKp5:      return kKeyNone;
        case kScanKpPeriod: return kKeyNumPeriod;
        default:            break;
        }
    }
    // Reached whatever the NumLock state, since the switch above leaves Pause alone. Pause without
    // Ctrl goes through the table.
    if (scancode == kScanPause && (mods & kOsModCtrl) != 0)
        return kKeyBreak;
    return keyTableCode(scancode);
}

// The repeat mark is passed on for presses only. A key without an engine code posts nothing, but
// the caller still receives kKeyNone.
int translateKeyMessage(int scancode, uint32_t mods, bool down, bool repeat) {
    const int code = engineKeyCode(scancode, mods);
    if (code != kKeyNone)
        postKey(code, !down, down && repeat);
    return code;
}

// --- settings --------------------------------------------------------------------

bool readWindowPos(OsRect& out) {
    uint8_t bytes[16] = {};
    if (registryRead(kRegistryKey, kWindowPosValue, bytes, sizeof(bytes)) != 15)
        return false;   // missing, or not 16 bytes
    OsRect r;
    r.left = readLe32(bytes);
    r.top = readLe32(bytes + 4);
    r.right = readLe32(bytes + 8);
    r.bottom = readLe32(bytes + 12);
    // The differences are taken in 64 bits because the stored values are arbitrary: a right edge
    // of 2147483647 with a left edge of -1 would overflow an int.
    const int64_t width = static_cast<int64_t>(r.right) - r.left;
    const int64_t height = static_cast<int64_t>(r.bottom) - r.top;
    if (!sanePosition(r.left) || !sanePosition(r.top) || width < 1 || width > kMaxWindowExtent ||
        height < 1 || height > kMaxWindowExtent)
        return false;
    // Written after all the checks, so a caller's rectangle is unchanged when this function
    // returns false.
    out = r;
    return true;
}

void writeWindowPos(const OsRect& rect) {
    uint8_t bytes[16];
    writeLe32(bytes, rect.left);
    writeLe32(bytes + 4, rect.top);
    writeLe32(bytes + 8, rect.right);
    writeLe32(bytes + 12, rect.bottom);
    registryWrite(kRegistryKey, kWindowPosValue, bytes, sizeof(bytes));
}

// Merges the sources in rising priority: the application's screen size, then the stored symbols,
// then the command-line options. It also writes symbols and possibly the window position, so it is
// not a plain query.
CGameWindowSetup gameWindowSetup(const CEngineApp& app) {
    CGameWindowSetup s;
    const int x = app.options.windowX;
    const int y = app.options.windowY;
    s.width = app.screenWidth;
    s.height = app.screenHeight;

    regSyncSettings(false, nullptr);

    std::string value;
    // Only a symbol that exists and reads as false asks for fullscreen. This assigns the flags, so
    // it has to come before the MSAA bits are added.
    if (symGet("GameWindowed", value) && !textToBool(value.c_str()))
        s.flags = kGfxFlagFullscreen;

    // For "1280x720" the cut is at 4, giving 1280 and 720. If either half is out of range, both
    // are ignored and the earlier size stands.
    if (symGet("Resolution", value)) {
        const size_t cut = value.rfind('x');
        if (cut != std::string::npos) {
            const int w = textToInt(value.substr(0, cut).c_str());
            const int h = textToInt(value.c_str() + cut + 1);
            if (saneExtent(w) && saneExtent(h)) {
                s.width = w;
                s.height = h;
            }
        }
    }

    // Both sizes must be given; a single one is ignored. This size replaces the stored resolution,
    // is not checked against `saneExtent`, and is published in "CustomResolution", which otherwise
    // reads "0".
    if (app.options.requestedWidth != 0 && app.options.requestedHeight != 0) {
        s.width = app.options.requestedWidth;
        s.height = app.options.requestedHeight;
        char text[64];
        std::snprintf(text, sizeof(text), "%dx%d (Custom)", s.width, s.height);
        symSet("CustomResolution", text);
    } else {
        symSet("CustomResolution", "0");
    }

    if (symGet("MSAA", value)) {
        // The values form a small number counted in steps of 0x10, not independent flags: x8 gives
        // 0x30, which equals the x2 and x4 values combined. Any other text adds nothing.
        if (value == "x2")       s.flags |= 0x10;
        else if (value == "x4")  s.flags |= 0x20;
        else if (value == "x8")  s.flags |= 0x30;
        else if (value == "x16") s.flags |= 0x40;
    }

    if (symExists("GfxDetail"))
        s.detail = std::clamp(symGetInt("GfxDetail"), 0, 2);
    // A preset from the command line overrides the stored detail and is written back as the new
    // one. The clamp above does not apply to it; preset 1 sets the name "GfxDetail1".
    if (app.options.detailPresetGiven) {
        s.detail = app.options.detailPreset;
        symSetInt("GfxDetail", s.detail);
        char name[32];
        std::snprintf(name, sizeof(name), "GfxDetail%d", s.detail);
        symSet("GfxDetailName", name);
    }

    if (!readWindowPos(s.rect)) {
        // Built from the requested position and the chosen size, then saved at once. Position
        // (100, 50) with 1280 by 720 gives right = 1380 and bottom = 770.
        s.rect = OsRect{x, y, x + s.width, y + s.height};
        writeWindowPos(s.rect);
    }
    return s;
}

// --- the window --------------------------------------------------------------------

void registerSteamStub() {
    constexpr uint32_t hash = nameHashNoCaseConst("steam");
    // The lookup keeps a second window creation from registering the command twice, and leaves a
    // command already under that name in place.
    if (consoleFind(hash) == nullptr)
        consoleRegisterFn(hash, steamCommand, false, "steam", "steam: does nothing");
}

bool gameWindowDisplayAvailable() {
    return osDisplayAvailable();
}

void setGameWindowForceNull(bool on) {
    g_win.forceNull = on;
}

// Can be called again: the previous window is destroyed first. The return value is 0 whenever the
// call comes back, since a window that cannot be opened ends in `fatalError`.
int createGameWindow(CEngineApp& app) {
    buildKeyTable();
    registerSteamStub();
    const CGameWindowSetup setup = gameWindowSetup(app);

    destroyGameWindow();
    g_win.app = &app;
    g_win.quitPosted = false;
    const bool fullscreen = (setup.flags & kGfxFlagFullscreen) != 0;

    // Headless only without a display (or with SDL's dummy driver): a
    // display that is named gets the window, or the program stops saying
    // why; it never runs unseen.
    if (g_win.forceNull || !osDisplayNamed()) {
        auto window = std::make_unique<CNullWindow>(kGameWindowTitle, setup.rect, fullscreen);
        // The raw pointer is taken before ownership moves; the object itself stays where it is, so
        // the pointer remains valid.
        g_win.nullWindow = window.get();
        g_win.window = std::move(window);
    } else {
        // Cleared so that the number reported below cannot be left over from an earlier call.
        errno = 0;
        std::string error;
        g_win.window = osCreateWindow(kGameWindowTitle, setup.rect, fullscreen, error);
        if (!g_win.window) {
            // Copied before the message is printed, because printing may change errno.
            const int code = errno;
            std::fprintf(stderr,
                         "game window: no window can be opened on the display: %s (without a display, or with "
                         "SDL_VIDEODRIVER=dummy, the game runs headless)\n",
                         error.c_str());
            // The code below uses the window without another check, so it relies on this call not
            // returning.
            fatalError("0 != g_window", "tavoGameWindow", __LINE__, kHelpConsole,
                       "Failed to create window %d.", code);
        }
    }
    g_win.window->SetMinimumSize(kMinClientWidth, kMinClientHeight);
    // Seeds the size that `keepClientAspect` compares with, so a first resize message with the
    // same size changes nothing.
    const OsRect client = g_win.window->ClientRect();
    g_win.clientWidth = client.Width();
    g_win.clientHeight = client.Height();
    symSet(kHeadlessSymbol, gameWindowIsNull() ? "1" : "0");
    applyMouseLock();

    // The first reset starts the render layer on this window.
    setScreenSize(setup.width, setup.height);
    resetGraphics(setup.width, setup.height, setup.detail, setup.flags);
    return 0;
}

void destroyGameWindow() {
    // The cursor is released while the window still exists. The application pointer and the close
    // flag are left as they are.
    if (g_win.window)
        g_win.window->ClipCursor(false);
    // Cleared ahead of the window it points to, so `gameWindowIsNull` cannot report a window that
    // is gone.
    g_win.nullWindow = nullptr;
    // The OpenGL back end's context and everything in it go with the
    // window; the null back end outlives windows.
    if (renderer::isInitialized() && renderer::getBackEnd() == renderer::BackEnd::openGl)
        renderer::shutdown();
    g_win.window.reset();
}

COsWindow* gameWindow() {
    return g_win.window.get();
}

CNullWindow* gameNullWindow() {
    return g_win.nullWindow;
}

bool gameWindowIsNull() {
    return g_win.nullWindow != nullptr;
}

bool warpGameWindowMouse(int x, int y) {
    if (!g_win.window)
        return false;
    g_win.window->WarpMouse(x, y);
    return true;
}

void applyMouseLock() {
    if (!g_win.window)
        return;
    // All three conditions must hold; otherwise the same call releases the cursor. That makes it
    // enough to call this again after a change of focus, position or size.
    const bool lock = isFullscreen() && g_win.window->HasKeyboardFocus() && symGetInt(kMouseLockSymbol) != 0;
    g_win.window->ClipCursor(lock);
}

namespace {

// The rings below the application reach the window through these answers.
struct SWindowAccessInstaller {
    // Runs during static initialization, so the answers are installed before `main`. They can be
    // called with no window: `gameWindow` gives null, the mouse lock does nothing and the warp
    // returns false.
    SWindowAccessInstaller() {
        installAppWindowAccess({gameWindow, gameWindowIsNull, applyMouseLock, warpGameWindowMouse});
    }
} g_windowAccessInstaller;

}  // namespace

void gameWindowProc(const OsWindowEvent& ev) {
    switch (ev.kind) {
    case OsEventKind::keyDown:
    case OsEventKind::keyUp: {
        const bool down = ev.kind == OsEventKind::keyDown;
        // The key is posted before the Alt+Enter test, so that Enter press also reaches the input
        // layer. Ignoring repeats keeps a held Alt+Enter from switching back and forth.
        translateKeyMessage(ev.scancode, ev.mods, down, ev.repeat);
        if (down && !ev.repeat && (ev.mods & kOsModAlt) != 0 &&
            (ev.scancode == kScanReturn || ev.scancode == kScanKpEnter))
            toggleFullscreen();
        break;
    }
    case OsEventKind::text:
        postTypedText(ev.text);
        break;
    case OsEventKind::wheel:
        if (ev.wheel != 0) {
            // A wheel has no release of its own, so a press and a release are posted together. The
            // amount is not used: a wheel value of 3 posts one pair.
            const int code = ev.wheel > 0 ? kKeyWheelUp : kKeyWheelDown;
            postKey(code, false);
            postKey(code, true);
        }
        break;
    case OsEventKind::paste:
        postKey(kKeyPaste, false);
        break;
    case OsEventKind::mouseMove:
        postMouse(ev, false);
        break;
    case OsEventKind::mouseDown:
    case OsEventKind::mouseUp:
        postMouse(ev, true);
        break;
    case OsEventKind::mouseLeft:
        // Takes effect at once, without passing through the event queue.
        setMouseInsideClient(false);
        break;
    case OsEventKind::moved:
        applyMouseLock();
        break;
    case OsEventKind::resized:
        // For a resize message, x and y carry the new client width and height. The aspect
        // correction comes first, so the mouse lock is applied after any size change it makes.
        keepClientAspect(ev.x, ev.y);
        applyMouseLock();
        break;
    case OsEventKind::focusGained:
        focusChanged(true);
        break;
    case OsEventKind::focusLost:
        focusChanged(false);
        break;
    case OsEventKind::close:
        windowClosed();
        break;
    case OsEventKind::none:
    case OsEventKind::mouseEntered:
    case OsEventKind::minimized:
    case OsEventKind::restored:
        break;
    }
}

bool pumpGameWindowMessages() {
    // The window and the close flag are tested again for each message, because handling one may
    // change either.
    OsWindowEvent ev;
    // Messages after the quit stay where they are.
    while (!g_win.quitPosted && g_win.window && g_win.window->PollEvent(ev)) {
        // Acts while messages are pumped, before the queued Tab event is drained; the release is
        // still passed on below as an ordinary key event.
        if (ev.kind == OsEventKind::keyUp && ev.scancode == kScanTab)
            tabReleased();
        gameWindowProc(ev);
    }
    return g_win.quitPosted;
}

bool gameWindowQuitPosted() {
    return g_win.quitPosted;
}

void resetGameWindowForTest() {
    // Goes first so that the renderer is shut down before its window; resetting the state alone
    // would drop the window without that step.
    destroyGameWindow();
    g_win = WindowState();
}

// --- the message loop -----------------------------------------------------------------

bool runMessageLoop(CEngineApp& app) {
    CFrameDriverState& state = frameDriverState();
    if (state.inFrame)
        return true;   // called from inside a frame: nothing runs
    // Starts the count afresh for each run. If a close is already pending, the loop body is
    // skipped and the summary reports 0 frames.
    g_loop = LoopRun();
    g_loop.running = true;
    bool windowQuit = gameWindowQuitPosted();
    while (!windowQuit) {
        windowQuit = pumpGameWindowMessages();
        // A frame runs when no message is left, and once more after the
        // window posted its quit.
        state.inFrame = true;
        // The flag around this call makes a nested `runMessageLoop` return at once, and tells the
        // quit step that one more frame is in progress.
        app.Frame();
        state.inFrame = false;
        ++g_loop.frames;
    }
    // Cleared before the summary, so a later quit in the same process does not print it again.
    g_loop.running = false;
    printHeadlessSummary(g_loop.frames);
    return true;
}
