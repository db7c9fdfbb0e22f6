#include "game/online/patcher.h"

#include <string>

#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/core/tavoVersion.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/platform/tavoProcessWait.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "game/online/secretText.h"
#include "game/online/backendLogin.h"

namespace {

bool hasControlCharacter(const char* text) {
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
    return (!program.empty() && osPathInside(file, program)) ||
           (!installation.empty() && osPathInside(file, installation));
}

PatchStep patcherRelaunch(int canary, const char* path, int processId) {
    if (!patcherMayTouch(canary, path))
        return PatchStep::refused;
    const std::string self = processSelfPath();
    if (self.empty())
        return PatchStep::failed;

    osWaitForProcessEnd(processId, kPatcherWaitMs);
    if (!osReplaceFile(self, path))
        return PatchStep::failed;

    ProcessArgv argv = {path, "/patchdelete", self, "/patchprocess", std::to_string(osProcessId())};
    if (canary == 1)
        argv.push_back("/canary");
    const char* ticket = backendAuthToken();
    if (ticket != nullptr)
        argv.push_back(std::string("-auth_token=") + ticket);
    const bool started = processStart(argv);
    if (ticket != nullptr)
        wipeString(argv.back());   // this copy of the ticket is done with
    if (!started)
        return PatchStep::failed;
    quitNow();
    return PatchStep::done;
}

PatchStep patcherDelete(int canary, const char* path, int processId) {
    if (!patcherMayTouch(canary, path))
        return PatchStep::refused;
    osWaitForProcessEnd(processId, kPatcherWaitMs);
    return osDeleteFile(path) ? PatchStep::done : PatchStep::failed;
}
