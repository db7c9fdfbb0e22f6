#pragma once
// The game window and its message loop.
//
// The program draws into one window and runs its frames from the message
// loop: waiting window messages are handled first, and a frame
// (`CEngineApp::Frame`) runs whenever none are left. The window procedure
// turns keyboard, character and mouse messages into game-loop events
// (app/tavoEventQueue.h) instead of acting on them, so input is
// consumed at one fixed point of the frame.
//
// Start-up: `CEngineApp::CreateGameWindow` is `createGameWindow`, called
// once; `CEngineApp::MessageLoop` is `runMessageLoop`, which returns after
// the quit. `createGameWindow`:
//   - builds the key table and registers the console command "steam" (it
//     does nothing; registered only when nothing has registered it yet);
//   - starts from the application's window position ("/pos") and screen
//     size, detail 0, graphics flags 0, and loads the persisted settings
//     symbols from the settings store;
//   - "GameWindowed" present and false: fullscreen (flag 0x02);
//   - "Resolution" "<w>x<h>" (split at the last 'x'): the size, when both
//     numbers are 1..16384; a size from the command line ("/res") wins and
//     is published as "CustomResolution" = "<w>x<h> (Custom)", else
//     "CustomResolution" = "0";
//   - "MSAA" exactly "x2", "x4", "x8" or "x16": multisampling flag 0x10,
//     0x20, 0x30 or 0x40;
//   - "GfxDetail": the detail preset, clamped to 0..2; a preset named on the
//     command line ("/gfx") wins and is published as "GfxDetail" and
//     "GfxDetailName" ("GfxDetail<n>");
//   - the window's client rectangle is the stored "winpos" (16 bytes in the
//     settings store: left, top, right, bottom as little-endian 32-bit
//     integers) when it holds a sane rectangle, else (x, y, x + w, y + h),
//     which is then stored;
//   - opens the desktop window titled "Quorvel", or the null window when no
//     display is named (platform/tavoSdlWindow.h `osDisplayNamed`: no
//     DISPLAY nor WAYLAND_DISPLAY, or SDL's dummy or offscreen driver) or
//     the null window was asked for; with a display named, a desktop window
//     that cannot be opened there (also when SDL would fall back to a
//     driver that shows nothing) is a fatal error ("Failed to create window
//     %d.", after a line on standard error saying why);
//   - sets the screen size and resets the graphics (gfx/tavoGraphics.h
//     `resetGraphics`; the first reset starts the renderer on this window)
//     with size, detail and flags, and returns 0.
// The null window means a headless run: the symbol "SYS_Headless" is "1"
// ("0" with a desktop window), which data scripts read to decide what to do
// when nobody can see the game, and the run prints one line on standard
// output at its end telling how many frames and ticks ran: when the message
// loop returns, or, when the program ends inside a frame through `quitNow`
// (core/tavoQuit.h: "exit"), from that quit (the frame in progress counts).
//
// The message loop (`runMessageLoop`): every waiting window message is
// handled, then one frame runs, again and again. After the window posted
// its quit (closed) it runs one more frame and returns; start-up's caller
// then shuts down. Nothing runs when it is called from inside a frame.
// Before a message is handled, the release of Tab ends a UI replay
// recording (menus/tavoUiReplay.h, `uiReplayDiscard`) and, while a replay
// plays (world/tavoSessionServices.h), the replay (`EndReplay`, slot 110).
//
// The window procedure (`gameWindowProc`), by message:
//   key down / up      `translateKeyMessage`: posts a key event with the
//                      engine key code (below; code 0 posts nothing),
//                      released = the key went up, and the repeat mark on
//                      a key down the desktop auto-repeated for a held key
//                      (in place, so the order of events stays as it came;
//                      the input layer takes a repeat as no new press).
//                      Alt+Enter also toggles fullscreen
//                      (`toggleFullscreen`, gfx/tavoGraphics.h), not on a
//                      repeat.
//   text               each typed character that is printable ASCII, or
//                      Latin-1 161..255 except the soft hyphen 173, posts a
//                      character event; others are dropped
//   wheel              one notch up posts WheelUp (112) pressed then
//                      released, down WheelDown (111)
//   paste              posts key 110 pressed (no release follows)
//   mouse move, button down / up
//                      posts a mouse event: x and y scaled from the client
//                      area to the screen size (x * screen width / client
//                      width, each divisor at least 1), the buttons held (1
//                      left, 2 right, 4 middle, 8 and 16 the extras); a
//                      button message also posts a frame break, so a click
//                      and its release are handled in different frames
//   pointer left       clears the mouse-inside flag (mouse events set it)
//   moved              `applyMouseLock`
//   resized            keeps the client area at the screen's aspect ratio
//                      and at least 320 x 180: when only the width changed
//                      the width leads (height = width x h / w), otherwise
//                      the height leads; then `applyMouseLock`. Not while
//                      fullscreen.
//   focus gained / lost   `applyMouseLock`, key states cleared, the
//                      application's active flag follows the focus
//   close              stores the client rectangle as "winpos" (unless
//                      fullscreen) and posts the quit: the message loop
//                      runs one more frame and returns
//
// Mouse lock: while the window is fullscreen, has the keyboard focus and the
// symbol "GameMouseLock" has a non-zero integer value, the pointer is kept
// inside the window; otherwise it is free.
//
// Engine key codes (input/tavoKeyNames.h, which also names them): keys are
// found by their position (platform/tavoSdlWindow.h), so a binding stays on
// the same key whatever the layout. The numeric pad with NumLock on gives
// Num0-Num9 and NumDecimal; with NumLock off its 8, 2, 4 and 6 are the
// arrows, 5 gives nothing, '.' gives NumPeriod and 7, 1, 9, 3 and 0 keep
// their Num codes. Pause with Control held is Break.
//
// Main thread only; frames are never re-entered (the loop shares the frame
// driver's `inFrame` guard).

#include <cstdint>
#include <string>

#include "TavoEngine/app/tavoNullGameWindow.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/platform/tavoSdlWindow.h"

class CEngineApp;
class CNullWindow;

constexpr int kKeyTableSize   = 256;        // key positions below 256

constexpr const char* kGameWindowTitle     = "Quorvel";
constexpr const char* kMouseLockSymbol     = "GameMouseLock";
constexpr const char* kWindowPosValue      = "winpos";
constexpr int         kMinClientWidth      = 320;
constexpr int         kMinClientHeight     = 180;
constexpr int         kMaxWindowExtent     = 16384;   // larger sizes and positions are not believed
constexpr uint32_t    kGfxFlagFullscreen   = 0x02;
constexpr uint32_t    kGfxFlagMsaaMask     = 0x70;

// The key table.
void        buildKeyTable();
int         keyTableCode(int scancode);                // 0: not mapped (or out of range)
int         engineKeyCode(int scancode, uint32_t mods);   // with the numeric-pad and Break rules

// Posts the key event for a key message; returns the code posted (0: none).
// `repeat`: the desktop's auto-repeat of a held key (marks a press only).
int         translateKeyMessage(int scancode, uint32_t mods, bool down, bool repeat = false);

// What start-up takes from the settings (the steps above, without opening
// anything). Reads and writes symbols and "winpos".
struct CGameWindowSetup {
    int      width  = 0;        // the renderer's size
    int      height = 0;
    int      detail = 0;
    uint32_t flags  = 0;
    OsRect   rect;              // the window's client rectangle
};
CGameWindowSetup gameWindowSetup(const CEngineApp& app);

// "winpos": false when missing or not a sane rectangle.
bool        readWindowPos(OsRect& out);
void        writeWindowPos(const OsRect& rect);

// The window.
int         createGameWindow(CEngineApp& app);         // 0, or the renderer's error code
void        destroyGameWindow();
bool        gameWindowDisplayAvailable();              // a desktop window can be opened
void        setGameWindowForceNull(bool on);           // open the null window even with a display
COsWindow*  gameWindow();                              // null when none is open
CNullWindow* gameNullWindow();                         // the open window when it is the null one
bool        gameWindowIsNull();                        // the open window is the null one

// The message loop, the window procedure and the pump.
bool        runMessageLoop(CEngineApp& app);           // returns true after the window's quit
void        gameWindowProc(const OsWindowEvent& event);
bool        pumpGameWindowMessages();                  // handles every waiting message; true once the quit is posted
bool        gameWindowQuitPosted();
void        applyMouseLock();
// Moves the pointer to (x, y) in the window's client pixels; false when no
// window is open.
bool        warpGameWindowMouse(int x, int y);

// Registers "steam" (does nothing) unless a command of that name exists.
void        registerSteamStub();

// Tests: closes the window, forgets the posted quit and the forced null.
void        resetGameWindowForTest();
