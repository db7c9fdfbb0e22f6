// The game program: a thin entry point over the engine and game libraries.
#include "TavoEngine/core/loop/tavoEngineRun.h"
#include "TavoEngine/platform/tavoProcess.h"

int main(int argc, char** argv) {
    processSetArguments(argc, argv);
    return engineRun(argc, argv);
}
