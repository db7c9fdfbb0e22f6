#include "game/online/selfInstall.h"

#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/platform/tavoProcess.h"

#include <strings.h>

RelaunchResult relaunchFromAppData() {
    const std::string self = processSelfPath();
    if (self.empty())
        return RelaunchResult::noInstallation;

    // The same command line again: argument 0 becomes the program's own
    // path, every later argument is passed on unchanged (an argument vector
    // needs no quoting) except "/login" with its e-mail and password: the
    // password lives in memory only and has been used by now, so it never
    // reaches another process's command line.
    ProcessArgv argv;
    argv.push_back(self);
    const ProcessArgv& current = processArguments();
    for (size_t i = 1; i < current.size(); ++i) {
        if (strcasecmp(current[i].c_str(), "/login") == 0) {
            i += 2;
            continue;
        }
        argv.push_back(current[i]);
    }

    if (!processStart(argv))
        return RelaunchResult::notStarted;
    quitNow();
    return RelaunchResult::started;
}
