#include "TavoEngine/core/tavoQuit.h"

namespace {

bool gQuitRequested = false;
int  gQuitExitCode  = 0;

}  // namespace

void quitNow() {
    gQuitRequested = true;
    gQuitExitCode = 0;
}

bool quitRequested() {
    return gQuitRequested;
}

int quitExitCode() {
    return gQuitExitCode;
}

void quitClearRequest() {
    gQuitRequested = false;
    gQuitExitCode = 0;
}
