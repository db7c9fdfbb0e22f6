/*
 * Tells whether the patcher may replace or delete a path, refusing unsuitable paths first and then
 * requiring one of two folders to hold it.
 */
#include "game/online/patcher.h"

#include <string>

#include "TavoEngine/core/tavoVersion.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/platform/tavoProgramFolders.h"

namespace {

bool hasControlCharacter(const char* text) {
    // Read as unsigned, so bytes from 0x80 up do not turn negative and count as control
    // characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x20 || *p == 0x7f)
            return true;
    }
    return false;
}

}  // namespace

bool patcherMayTouch(int canary, const char* path) {
    if (!path || !path[0] || hasControlCharacter(path))
        return false;
    const std::string file(path);
    if (osIsFolderPath(file))
        return false;
    const std::string self = processSelfPath();
    if (!self.empty() && osPathInside(file, self))   // the running program itself
        return false;
    const std::string program = osProgramFolder();
    const std::string installation = osInstallationFolder(kProductName, canary == 1);
    // A folder that comes back empty is left out; with both empty every path is refused.
    return (!program.empty() && osPathInside(file, program)) ||
           (!installation.empty() && osPathInside(file, installation));
}
