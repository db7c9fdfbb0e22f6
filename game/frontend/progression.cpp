#include "game/frontend/progression.h"

namespace {

ProgressionState& state() {
    static ProgressionState s;
    return s;
}

}  // namespace

const ProgressionState& progressionState() { return state(); }

void  updateLevelSymbols() {}
bool  persistenceReady()   { return state().initialisedCount != 0; }
float levelProgress()      { return state().progress; }
int   xpToNextLevel()      { return state().xpToNextLevel; }
float levelXpSpan()        { return state().levelSpan; }
void  logLevelUnlocks(int) {}

void  progressionResetForTest() { state() = ProgressionState(); }
