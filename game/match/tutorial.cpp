#include "game/match/tutorial.h"

namespace {

CTutorialLog g_log;

}  // namespace

void tutorialLoad(const char* scriptName) {
    tutorialReset();
    ++g_log.loads;
    g_log.lastScript = scriptName != nullptr ? scriptName : "";
}

void tutorialReset() {
    ++g_log.resets;
}

bool tutorialIsActive() {
    return false;
}

void tutorialTick() {
    ++g_log.ticks;
}

const CTutorialLog& tutorialLog() {
    return g_log;
}

void tutorialResetForTest() {
    g_log = CTutorialLog();
}
