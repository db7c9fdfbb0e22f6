#include "game/online/selfInstall.h"

#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/platform/tavoProcess.h"

RelaunchResult relaunchFromAppData() {
    const std::string self = processSelfPath();
    if (self.empty())
        return RelaunchResult::noInstallation;

    // The same command line again: argument 0 becomes the program's own
    // path, every later argument is passed on unchanged (an argument vector
    // needs no quoting).
    ProcessArgv argv;
    argv.push_back(self);
    const ProcessArgv& current = processArguments();
    for (size_t i = 1; i < current.size(); ++i)
        argv.push_back(current[i]);

    if (!processStart(argv))
        return RelaunchResult::notStarted;
    quitNow();
    return RelaunchResult::started;
}
