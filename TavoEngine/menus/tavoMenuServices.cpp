#include "TavoEngine/menus/tavoMenuServices.h"

#include <cstdio>

#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuTree.h"

namespace {

struct MenuState {
    CNullMenuLog log;
    int          focusId    = 0;
};

MenuState g_menu;

}  // namespace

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

const CNullMenuLog& nullMenuLog() {
    return g_menu.log;
}

void nullMenuResetForTest() {
    g_menu = MenuState();
    menuMouseResetForTest();
}
