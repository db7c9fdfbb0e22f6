/*
 * Stores the given program path, with null as an empty string, and notes that the install call was
 * made.
 */
#include "TavoEngine/core/tavoCrashHandler.h"

namespace {
bool        g_installed = false;
std::string g_programPath;
}

void installCrashHandler(const char* programPath) {
    g_installed = true;
    g_programPath = programPath ? programPath : "";
}

bool crashHandlerInstalled() {
    return g_installed;
}

const std::string& crashHandlerProgramPath() {
    return g_programPath;
}
