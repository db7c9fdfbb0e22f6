// The "backend" console command, as far as the offline client serves it
// (the "net" command belongs to the game's online services).
//
//   backend save [words]  saves the account's symbols on the backend; the
//                         offline backend drops the post (tavoNetServices.h), so
//                         nothing claims they were stored
//
//   backend googleLogin   the browser log-in with the provider "google"
//   backend plimoLogin    the browser log-in with the portal's provider
//
// This is a stand-in until the backend connection brings the full command;
// other sub-commands do nothing yet.

#include <string>

#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

void backendCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (!args.HasArgs(2)) return;
    if (args.ArgIs(1, "save"))
        netServices().BackendPost(args.GetLine().c_str());
    else if (args.ArgIs(1, "googleLogin"))
        netServices().StartBrowserLogin(false);
    else if (args.ArgIs(1, "plimoLogin"))
        netServices().StartBrowserLogin(true);
}

CConsoleRegistrar g_backendReg("backend", backendCommand, false, "backend save [loadout] [settings] | googleLogin | plimoLogin");

}  // namespace
