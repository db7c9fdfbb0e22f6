#include "TavoEngine/input/tavoControllerBindings.h"

namespace {

CControllerBindingsLog g_log;

}  // namespace

void controllerBindingsUpdate(int slot) {
    ++g_log.updates;
    g_log.lastSlot = slot;
}

const CControllerBindingsLog& controllerBindingsLog() {
    return g_log;
}

void controllerBindingsResetForTest() {
    g_log = CControllerBindingsLog();
}
