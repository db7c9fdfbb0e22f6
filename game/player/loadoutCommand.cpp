#include "game/player/loadoutCommand.h"

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoConsoleArgs.h"

namespace {

CLoadoutCommandLog g_log;
bool               g_registered = false;

struct SLoadoutRegistration {
    SLoadoutRegistration() {
        consoleRegisterFn(nameHashNoCaseConst("loadout"), loadoutCommand, false, "loadout",
                          "loadout <sub-command> [arguments]: the stored loadouts");
        g_registered = true;
    }
};
SLoadoutRegistration g_loadoutRegistration;

}  // namespace

void loadoutCommand(CConsoleArgs& args, CBaseObject*) {
    ++g_log.lines;
    g_log.lastLine = args.JoinArgs(0);
}

bool loadoutCommandRegistered() {
    return g_registered;
}

const CLoadoutCommandLog& loadoutCommandLog() {
    return g_log;
}

void loadoutCommandResetForTest() {
    g_log = CLoadoutCommandLog();
}
