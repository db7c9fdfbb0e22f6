#include "TavoEngine/menus/tavoMenuServices.h"

#include <cstdio>

#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/core/tavoLanguage.h"
#include "TavoEngine/menus/tavoLocalize.h"
#include "TavoEngine/menus/tavoLocalizedText.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/util/tavoExec.h"

namespace {

struct MenuState {
    CNullMenuLog log;
    int          language   = 0;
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

const CNullMenuLog& nullMenuLog() {
    return g_menu.log;
}

void nullMenuResetForTest() {
    g_menu = MenuState();
    menuMouseResetForTest();
}
