// What the world registers with the console at start-up, statically: the
// "if" conditions that ask the session (util/tavoIfCommand.h: whether the
// running session is a network game) and the way from a target object to
// its release notifier for queued lines (util/tavoPendingCmd.h); and the
// command line's pack cache switch of the engine settings
// (core/tavoCommandLine.h).

#include "TavoEngine/core/tavoCommandLine.h"
#include "TavoEngine/util/tavoIfCommand.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/world/tavoSettings.h"

namespace {

bool netGameHolds(const CConsoleArgs&, int&)    { return isNetGame(); }
bool notNetGameHolds(const CConsoleArgs&, int&) { return !isNetGame(); }

CIfConditionRegistrar netGameReg("netgame", 2, netGameHolds);
CIfConditionRegistrar notNetGameReg("!netgame", 2, notNetGameHolds);

CDestroyNotifier* releaseNotifierOf(CBaseObject* target) { return &target->releaseNotifier; }

void packCacheOff(CEngineSettings* settings) { settings->packCacheEnabled = false; }

struct SInstaller {
    SInstaller() {
        setPendingTargetNotifier(releaseNotifierOf);
        setPackCacheSwitchOff(packCacheOff);
    }
} g_installer;

}  // namespace
