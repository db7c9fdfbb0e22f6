/*
 * Passes the application's window calls on to the window module and holds the pointer-inside flag
 * in one process-wide variable.
 */
#include "TavoEngine/core/loop/tavoNullGameWindow.h"

#include "TavoEngine/core/loop/tavoEngineApp.h"
#include "TavoEngine/core/loop/tavoGameWindow.h"

namespace {
// Stays false until the first setMouseInsideClient(true).
bool g_mouseInside = false;
}

bool mouseInsideClient() {
    return g_mouseInside;
}

void setMouseInsideClient(bool inside) {
    g_mouseInside = inside;
}

bool gameWindowIsHeadless() {
    return gameWindowIsNull();
}

int CEngineApp::CreateGameWindow() {
    return createGameWindow(*this);
}

bool CEngineApp::MessageLoop() {
    return runMessageLoop(*this);
}
