// The menu and prefab console commands: "loadmenu", "clearmenu" and
// "loadPrefab".
//
// They only parse and forward: menus are the menu layer's
// (menus/tavoMenuServices.h), prefabs the prefab loader's (tavoPrefab.h).
// The commands keep the record of which menu files they were told to load
// (util/tavoMapMenuState.h: `isMenuLoaded`), which says what the commands
// were told, not what the menu layer shows.
//
//   loadmenu ["Singleton"] <name> ["/focus" <item>] ["/fadein" <seconds>]
//       The file name is the name with ".txt" appended unless it holds a
//       '.', at most 127 characters. An unloaded menu is recorded as loaded;
//       a "Singleton" menu that is already recorded is not loaded again.
//       Options follow the name in any order; an unknown token is reported
//       ("unknown option to 'loadmenu' command") and the scan goes on. The
//       focus item is an id when it is an integer, else a name.
//   clearmenu [<name> ["/fadeout" <seconds>]...]
//       Without a name every menu is unloaded (the menu layer keeps its
//       permanent ones) and the record emptied. With a name the menu fades
//       out over the seconds of the last "/fadeout" pair (pairs from token 2
//       on, looked at with at least 4 tokens) when they are above 0, and is
//       unloaded at once otherwise; its record is removed.
//   loadPrefab <name>
//       Loads "data/prefabs/<name>" on its own, without a placement.
//
// Menu and prefab names come from data and from peers: a name that is
// absolute, holds ".." or a control character is refused (reported to the
// debug log) and nothing happens.
//
// Main thread only.

#include <map>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/world/tavoPrefab.h"

namespace {

constexpr size_t kMaxMenuFileName = 127;

// The file names recorded by "loadmenu", by the hash the record keeps, so
// that "clearmenu" without a name can take every one of them out again.
std::map<uint32_t, std::string>& recordedMenus() {
    static std::map<uint32_t, std::string> names;
    return names;
}

std::string menuFileName(const char* name) {
    std::string file(name);
    if (file.find('.') == std::string::npos) file += ".txt";
    if (file.size() > kMaxMenuFileName) file.resize(kMaxMenuFileName);
    return file;
}

bool acceptName(const char* command, const char* name) {
    if (name != nullptr && isSafeMemberPath(name)) return true;
    debugPrintf("%s: refused name '%s'", command, name != nullptr ? name : "");
    return false;
}

void loadMenuCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(2)) return;
    const bool singleton = args.ArgIs(1, "Singleton");
    if (singleton && !args.HasArgs(3)) return;
    const int nameToken = singleton ? 2 : 1;
    const char* name = args.Arg(nameToken);
    if (!acceptName("loadmenu", name)) return;

    const std::string file = menuFileName(name);
    if (!isMenuLoaded(file.c_str())) {
        setMenuLoaded(file.c_str(), true);
        recordedMenus()[menuFileHash(file.c_str())] = file;
    } else if (singleton) {
        return;
    }

    int   focus  = -1;
    float fadeIn = 0.0f;
    for (int i = nameToken + 1; i < args.tokenCount; ++i) {
        if (args.ArgIs(i, "/focus") && i + 1 < args.tokenCount) {
            focus = ++i;
        } else if (args.ArgIs(i, "/fadein") && i + 1 < args.tokenCount) {
            fadeIn = args.ArgFloat(++i);
        } else {
            args.UnknownArg(i, "unknown option to 'loadmenu' command");
        }
    }

    loadMenu(file.c_str(), fadeIn);
    if (focus < 0) return;
    if (args.ArgIsInt(focus, 0))
        setFocusId(args.ArgInt(focus));
    else
        focusMenuItemByName(args.Arg(focus));
}

void clearMenuCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(2)) {
        unloadAllMenus();
        for (const auto& entry : recordedMenus()) setMenuLoaded(entry.second.c_str(), false);
        recordedMenus().clear();
        return;
    }
    const char* name = args.Arg(1);
    if (!acceptName("clearmenu", name)) return;
    const std::string file = menuFileName(name);

    float fadeOut = 0.0f;
    if (args.HasArgs(4))
        for (int i = 2; i + 1 < args.tokenCount; i += 2)
            if (args.ArgIs(i, "/fadeout")) fadeOut = args.ArgFloat(i + 1);
    if (fadeOut > 0.0f)
        fadeOutMenu(file.c_str(), fadeOut);
    else
        unloadMenu(file.c_str());

    setMenuLoaded(file.c_str(), false);
    recordedMenus().erase(menuFileHash(file.c_str()));
}

void loadPrefabCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(2)) return;
    placePrefab(args.Arg(1), nullptr, nullptr, nullptr, nullptr, false);
}

CConsoleRegistrar g_loadMenuReg("loadmenu", loadMenuCommand, false,
                                "loadmenu [Singleton] <name> [/focus <item>] [/fadein <seconds>]: load a menu file");
CConsoleRegistrar g_clearMenuReg("clearmenu", clearMenuCommand, false,
                                 "clearmenu [<name> [/fadeout <seconds>]]: unload one menu, or every menu");
// Loading a prefab on its own clears the map first: never from a peer.
CConsoleRegistrar g_loadPrefabReg("loadPrefab", loadPrefabCommand, false,
                                  "loadPrefab <name>: load data/prefabs/<name> on its own", ConsoleGate::localOnly);

}  // namespace
