/*
 * Keeps the registered application, the window callbacks and the mouse flag in unlocked globals,
 * testing each callback for null before calling it.
 */
#include "TavoEngine/core/tavoGameApp.h"

namespace {

CGameAppBase*    g_app = nullptr;
CAppWindowAccess g_window;
bool             g_mouseInside = false;

}  // namespace

// Stores the pointer without taking ownership.
void setGameApp(CGameAppBase* app) {
    g_app = app;
}

CGameAppBase* getGameApp() {
    return g_app;
}

// Copies the whole struct, so a second call replaces all four callbacks, including with nulls.
void installAppWindowAccess(const CAppWindowAccess& access) {
    g_window = access;
}

COsWindow* appWindow() {
    return g_window.window != nullptr ? g_window.window() : nullptr;
}

// False does not prove that a window is open.
bool appWindowIsNull() {
    return g_window.isNull != nullptr && g_window.isNull();
}

void appApplyMouseLock() {
    if (g_window.applyMouseLock != nullptr)
        g_window.applyMouseLock();
}

bool appWarpMouse(int x, int y) {
    return g_window.warpMouse != nullptr && g_window.warpMouse(x, y);
}

bool mouseInsideClient() {
    return g_mouseInside;
}

void setMouseInsideClient(bool inside) {
    g_mouseInside = inside;
}
