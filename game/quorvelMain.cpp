// The game program: a thin entry point over the engine and game libraries.
#include <csignal>

#include "TavoEngine/app/tavoEngineRun.h"
#include "TavoEngine/platform/tavoProcess.h"

int main(int argc, char** argv) {
    // Output whose reader has gone (a pipe into `head`, a closed terminal)
    // must not kill the game before it has closed its replay and settings:
    // the write fails and the game goes on to its normal end.
    std::signal(SIGPIPE, SIG_IGN);
    processSetArguments(argc, argv);
    return engineRun(argc, argv);
}
