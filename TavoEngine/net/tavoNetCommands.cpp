// The "net" and "backend" console commands, as far as the offline client
// serves them.
//
//   net chat <text>       the rest of the line from token 2 goes to the match
//                         chat (`netSendChat`) as one text, exactly as
//                         written: it is never spliced into another line
//   backend save [words]  saves the account's symbols on the backend; the
//                         offline backend drops the post (tavoNetServices.h), so
//                         nothing claims they were stored
//
// These are stand-ins until the game-server client and the backend
// connection bring the full commands; other sub-commands do nothing yet.

#include <string>

#include "TavoEngine/net/tavoNetChat.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

void netCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (args.HasArgs(3) && args.ArgIs(1, "chat")) {
        const std::string text = args.GetRestFrom(2);
        netSendChat(text.c_str());
    }
}

void backendCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (args.HasArgs(2) && args.ArgIs(1, "save"))
        netServices().BackendPost(args.GetLine().c_str());
}

CConsoleRegistrar g_netReg("net", netCommand, false, "net chat <text>");
CConsoleRegistrar g_backendReg("backend", backendCommand, false, "backend save [loadout] [settings]");

}  // namespace
