/*
 * Runs the menucmd script named after an event, if one exists, and keeps the focus id, which
 * becomes -1 only through resetFocusId.
 */
#include "TavoEngine/menus/tavoMenuServices.h"

#include "TavoEngine/util/tavoMenuCmd.h"

namespace {

int g_focusId = 0;

}  // namespace

void menuEvent(const char* name) {
    if (name == nullptr || name[0] == '\0' || !isMenuCmdScript(name))
        return;
    runMenuCmdScript(name, -1);
}

bool setFocusId(int id) {
    if (id == -1)
        return false;
    g_focusId = id;
    return true;
}

int getFocusId() {
    return g_focusId;
}

void resetFocusId() {
    g_focusId = -1;
}

void menuServicesResetForTest() {
    g_focusId = 0;
    menuMouseResetForTest();
}
