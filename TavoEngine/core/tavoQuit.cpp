#include "TavoEngine/core/tavoQuit.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMaxQuitSteps = 16;

// Plain storage: filled by static initialisers, so it must not depend on
// the construction order of other files.
QuitStep g_steps[kMaxQuitSteps] = {};
int      g_stepCount            = 0;
bool     g_quitting             = false;

}  // namespace

void registerQuitStep(QuitStep step) {
    if (step == nullptr || g_stepCount >= kMaxQuitSteps)
        return;
    for (int i = 0; i < g_stepCount; ++i)
        if (g_steps[i] == step)
            return;
    g_steps[g_stepCount++] = step;
}

void quitNow() {
    quitWithCode(0);
}

void quitWithCode(int code) {
    if (!g_quitting) {
        g_quitting = true;
        for (int i = 0; i < g_stepCount; ++i)
            g_steps[i]();
    }
    std::fflush(nullptr);
    std::_Exit(code);
}
