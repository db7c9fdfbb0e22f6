// "cfg": the server's game data and scripts.
//
//   cfg clear                       empties the game-data tables and pairs
//   cfg updateGameData [menucmd]    asks the backend for the game data,
//                                   sending the digest of the data held; a
//                                   menu command given is queued as
//                                   "menucmd <name>" once the answer is in
//                                   (net/tavoGameData.h)
//   cfg reqAutoExecSrv              asks for the server's start-up lines;
//                                   they run as backend lines, and
//                                   "_GotAutoExecSrv_" becomes "1" whatever
//                                   the answer
//   cfg redeemVIPDiamonds           redeems the VIP diamonds; the answer's
//                                   lines run as backend lines
//
// Sub-commands ignore case; any other is reported as unknown. The command
// is the program's own: no remote origin's allow-list names it.

#include <cstddef>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/net/tavoAnswerConsole.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendEndpoints.h"

namespace {

size_t answerLength(int length) {
    return length > 0 ? static_cast<size_t>(length) : 0;
}

void onGameDataAnswer(const char* body, int length, void*) {
    gameDataOnAnswer(body, answerLength(length));
}

void onAutoExecSrvAnswer(const char* body, int length, void*) {
    runAnswerAsConsole(body, answerLength(length));
    symSet("_GotAutoExecSrv_", "1");
}

class CCfgCommand : public CCommand {
public:
    void Execute(CConsoleArgs& args) override {
        if (args.tokenCount < 2)
            return;
        if (args.ArgIs(1, "clear")) {
            gameDataClear();
        } else if (args.ArgIs(1, "updateGameData")) {
            gameDataSetFollowUp(args.tokenCount > 2 ? args.Arg(2) : nullptr);
            backendRequestGameData(gameDataDigest().c_str(), onGameDataAnswer);
        } else if (args.ArgIs(1, "reqAutoExecSrv")) {
            backendRequestAutoExecSrv(onAutoExecSrvAnswer);
        } else if (args.ArgIs(1, "redeemVIPDiamonds")) {
            backendRedeemVipDiamonds();
        } else {
            args.UnknownArg(1, "ccmd.cfg");
        }
    }
};

CCfgCommand       theCfgCommand;
CConsoleRegistrar cfgRegistrar(theCfgCommand, "cfg",
                               "cfg clear | updateGameData [menu command] | reqAutoExecSrv | redeemVIPDiamonds");

}  // namespace
