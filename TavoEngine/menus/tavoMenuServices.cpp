#include "TavoEngine/menus/tavoMenuServices.h"

#include <cstdio>

#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoLanguage.h"
#include "TavoEngine/menus/tavoLocalize.h"
#include "TavoEngine/menus/tavoLocalizedText.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/util/tavoExec.h"

namespace {

struct MenuState {
    CNullMenuLog log;
    int          language   = 0;
    int          mouseX     = 0;
    int          mouseY     = 0;
    uint32_t     held       = 0;
    uint32_t     frameMask  = 0;
    uint32_t     moveMask   = 0;
    int          focusId    = 0;
};

MenuState g_menu;

}  // namespace

void setLanguage(int index) {
    g_menu.language = index;
    selectLanguage(index);
    // Language 0 writes "," between thousands.
    setLanguageUsesDotSeparator(false);
    loadLocalizationTable(kLocalizationTableFile, 0);
    consoleExecScript("LangSwitch.txt");
    // Wrapped texts were laid out in the old language's words and fonts.
    invalidateTextCaches();
}

int currentLanguage() {
    return g_menu.language;
}

void gameUiUpdate(float dt) {
    ++g_menu.log.uiUpdates;
    gameUiFrame(dt);
}
void chatRoutingUpdate()    { ++g_menu.log.routingUpdates; }

namespace {

// The call log is kept short: menu scripts may load menus every frame.
void noteMenuCall(const std::string& call) {
    if (g_menu.log.calls.size() < 1024) g_menu.log.calls.push_back(call);
}

std::string text(const char* s) {
    return s != nullptr ? s : "";
}


}  // namespace

void menuEvent(const char* name) {
    noteMenuCall("event " + text(name));
}

bool setFocusId(int id) {
    noteMenuCall("focusId " + std::to_string(id));
    if (id == -1)
        return false;
    g_menu.focusId = id;
    return true;
}

int getFocusId() {
    return g_menu.focusId;
}

void resetFocusId() {
    g_menu.focusId = -1;
}

void noteFocusByName(const char* name) {
    noteMenuCall("focusName " + text(name));
}

void setMousePosition(int x, int y) {
    g_menu.mouseX = x;
    g_menu.mouseY = y;
}

void getMousePosition(int& x, int& y) {
    x = g_menu.mouseX;
    y = g_menu.mouseY;
}

void mouseButtonChange(int button, bool released) {
    if (button < 0 || button > 31)
        return;
    const uint32_t bit = 1u << button;
    const uint32_t before = g_menu.held;
    if (released)
        g_menu.held &= ~bit;
    else
        g_menu.held |= bit;
    const uint32_t changed = before ^ g_menu.held;
    g_menu.frameMask |= changed;
    g_menu.moveMask |= changed;
}

uint32_t mouseButtonsHeld()      { return g_menu.held; }
uint32_t mouseFrameChangeMask()  { return g_menu.frameMask; }
uint32_t mouseMoveChangeMask()   { return g_menu.moveMask; }
void     clearMouseButtonMask()     { g_menu.frameMask = 0; }
void     clearMouseMoveButtonMask() { g_menu.moveMask = 0; }

const CNullMenuLog& nullMenuLog() {
    return g_menu.log;
}

void nullMenuResetForTest() {
    g_menu = MenuState();
}
