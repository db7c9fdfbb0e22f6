#pragma once
// What the scripted menu window tests (windowScript.h) share: a script that
// notes the focused item after each key or pad press, the usual presses,
// and screenshots compared box by box.
//
//   struct SRun : menu_window::FocusScript { ...what the test notes... };
//   run.steps.push_back(window_script::waitFor(menu_window::startMenuUp));
//   menu_window::pushPad(run, kOsPadDpadRight);   // then run.focus
//
// `pads` is the fixture's pad source (PadProgramWindowTest::pads_); the
// run must outlive the program's run, as the steps hold it.

#include <cstdlib>
#include <string>
#include <vector>

#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/platform/tavoPadSdl.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "tests/support/programWindowTest.h"
#include "tests/support/windowScript.h"

namespace menu_window {

struct FocusScript : window_script::Script {
    CNullPads*               pads = nullptr;
    std::vector<std::string> focus;   // noted by the steps, in order
};

inline std::string focusedName() {
    const CMenuItem* item = getFocusedMenuItem();
    return item != nullptr ? item->Name : std::string("(none)");
}

inline std::string symValue(const char* name) {
    const char* v = symGetPtr(name);
    return v != nullptr ? v : "";
}

inline bool startMenuUp() { return findMenuItemByName("StartPlay") != nullptr && !inGame && !loadingMap; }

// A key pressed and let go, then the focus noted.
inline void pushKey(FocusScript& run, int code) {
    run.steps.push_back(window_script::once([code] { onKeyEvent(code, false); }));
    run.steps.push_back(window_script::once([code] { onKeyEvent(code, true); }));
    run.steps.push_back(window_script::once([&run] { run.focus.push_back(focusedName()); }));
}

// A pad button held for a tick and let go, then the focus noted.
inline void pushPad(FocusScript& run, int button) {
    run.steps.push_back(window_script::once([&run, button] {
        OsPadState s;
        s.buttons = 1u << button;
        run.pads->Set(0, s);
    }));
    run.steps.push_back(window_script::once([] {}));
    run.steps.push_back(window_script::once([&run] { run.pads->Set(0, OsPadState()); }));
    run.steps.push_back(window_script::once([] {}));
    run.steps.push_back(window_script::once([&run] { run.focus.push_back(focusedName()); }));
}

// The wallet's counters have reached the balances: while one climbs, its
// deposit notice is loaded again and again, and the frame after a menu
// load takes no pad press or mouse input (key presses still count: the
// skipped frame holds back only the menus' pad and mouse update).
inline bool walletCountersStill() {
    for (const char* name : {"P_Kudos", "P_Diamonds", "P_LockedDiamonds"}) {
        const std::string shown = std::string(name) + "Disp";
        if (symGetInt(name) != symGetInt(shown.c_str())) return false;
    }
    return true;
}

// Tab twice, then the d-pad forward twice and back once (right and left
// along a row of buttons, down and up a column), once the wallet's
// counters are still.
inline void pushMoves(FocusScript& run, int forward = kOsPadDpadRight, int back = kOsPadDpadLeft) {
    run.steps.push_back(window_script::waitFor(walletCountersStill));
    run.steps.push_back(window_script::settleThen(5, [] {}));
    pushKey(run, kKeyTab);
    pushKey(run, kKeyTab);
    run.steps.push_back(window_script::once([] { setInputMode(false); }));
    pushPad(run, forward);
    pushPad(run, forward);
    pushPad(run, back);
}

struct Shot {
    std::vector<program_window::Rgb> pixels;
    int                              w = 0, h = 0;
    const program_window::Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
};

inline Shot loadShotFile(const std::string& path) {
    Shot s;
    s.pixels = program_window::loadShot(path, s.w, s.h);
    return s;
}

// Pixels of a box that changed by more than a shade between two shots.
inline int differing(const Shot& a, const Shot& b, int left, int top, int w, int h) {
    int n = 0;
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x) {
            const program_window::Rgb& p = a.At(x, y);
            const program_window::Rgb& q = b.At(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60) ++n;
        }
    return n;
}

}  // namespace menu_window
