#include "TavoEngine/input/tavoInputServices.h"

#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

CNullInputLog g_input;

// "alienfx" <sub-command> ...: the lighting commands. Without a lighting
// device they have nothing to drive; the null back end notes each line.
void alienfxCommand(CConsoleArgs& args, CBaseObject*) {
    if (g_input.lightingCommands.size() < 1024)
        g_input.lightingCommands.push_back(args.JoinArgs(1));
}

CConsoleRegistrar g_alienfxReg("alienfx", alienfxCommand, false,
                               "alienfx on|off|morph|pulse ...: the case and keyboard lighting");

// The lighting library is released whichever way the program ends.
CQuitStepRegistrar g_releaseLightingStep(releaseLighting);

}  // namespace

void lightingFrame() {
    if (g_input.lightingStarted)
        ++g_input.lightingFrames;
}

void startLighting()   { g_input.lightingStarted = true; }
void releaseLighting() { g_input.lightingStarted = false; }

const CNullInputLog& nullInputLog() {
    return g_input;
}

void nullInputResetForTest() {
    g_input = CNullInputLog();
}
