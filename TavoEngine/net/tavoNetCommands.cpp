// The "backend" console command, as far as the offline client serves it
// (the "net" command belongs to the game's online services).
//
//   backend save [words]  saves the account's symbols on the backend; the
//                         offline backend drops the post (tavoNetServices.h), so
//                         nothing claims they were stored
//
// This is a stand-in until the backend connection brings the full command;
// other sub-commands do nothing yet.

#include <string>

#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

void backendCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (args.HasArgs(2) && args.ArgIs(1, "save"))
        netServices().BackendPost(args.GetLine().c_str());
}

CConsoleRegistrar g_backendReg("backend", backendCommand, false, "backend save [loadout] [settings]");

}  // namespace
