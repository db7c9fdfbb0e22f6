// The map commands "loadmap" and "clearmap".
//
// Both only parse and forward: the map load itself is the game's
// (`LoadMapWithOptions`, performed at the start of the next frame) and so is
// the clear (`ClearMap`). Without an application they do nothing.
//
//   loadmap                   loads the current map again with the line's
//                             arguments
//   loadmap reload            queues the last "loadmap" line that named a map
//                             (nothing before the first)
//   loadmap <name> [options]  remembers this line, then loads the map; the
//                             game reads the options from token 2 on
//   loadmap Random.lvl ...    a random map ("LaunchGameMode" "Survival": a
//                             random survival map), ".lvl" appended
//   clearmap [noname]         clears the map; "noname" keeps the current map
//                             name, otherwise it becomes "newmap.lvl"
//
// Every "loadmap" first queues "steam leavelobby". Map names come from
// menus, scripts and the game server, so a name that is absolute, holds
// ".." or a control character is refused (reported, nothing loaded, the
// last line kept). The random pick is a menu choice, not simulation: it
// draws from the local generator.
//
// Main thread only.

#include <string>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoMapCommands.h"

namespace {

const char* const kRandomMaps[kRandomMapCount]     = {"Duel", "Nesthorn", "Sandrim", "Simple",
                                                      "Thar", "TwinPeaks", "Chasm",   "Vale"};
const char* const kSurvivalMaps[kSurvivalMapCount] = {"Survival", "Spiral", "LastStand"};

std::string& lastMapLine() {
    static std::string line;
    return line;
}

void loadMapCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    consoleQueue("steam leavelobby", 0.0f);
    CGameAppBase* app = getGameApp();

    if (args.tokenCount < 2) {
        if (app != nullptr) app->LoadMapWithOptions(getCurrentMapName().c_str(), args);
        return;
    }
    if (args.ArgIs(1, "reload")) {
        if (!lastMapLine().empty()) consoleQueue(lastMapLine().c_str(), 0.0f);
        return;
    }

    std::string name = args.GetArgString(1);
    if (!isSafeMapName(name.c_str())) {
        args.UnknownArg(1, "refused map name");
        return;
    }
    lastMapLine() = args.GetLine();
    if (args.ArgIs(1, "Random.lvl")) name = randomMapName();
    if (app != nullptr) app->LoadMapWithOptions(name.c_str(), args);
}

void clearMapCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    CGameAppBase* app = getGameApp();
    if (app == nullptr) return;
    app->ClearMap(!args.ArgIs(1, "noname"));
}

CConsoleRegistrar loadMapReg("loadmap", loadMapCommand, false,
                             "loadmap [<name> | reload | Random.lvl] [options]: loads a map");
CConsoleRegistrar clearMapReg("clearmap", clearMapCommand, false,
                              "clearmap [noname]: clears the map (noname keeps the map name)");

}  // namespace

bool isSafeMapName(const char* name) {
    return name != nullptr && name[0] != '\0' && isSafeMemberPath(name);
}

std::string randomMapName() {
    std::string mode;
    symGet("LaunchGameMode", mode);
    const int draw = lehmerRand();
    std::string name = mode == "Survival" ? kSurvivalMaps[draw % kSurvivalMapCount] : kRandomMaps[draw & 7];
    return name + ".lvl";
}

const std::string& lastLoadMapLine() {
    return lastMapLine();
}

void mapCommandsResetForTest() {
    lastMapLine().clear();
}
