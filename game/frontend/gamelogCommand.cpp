// The "gamelog" console command: the game log's news lists (progression.h).
//
//   gamelog levelUnlocks <level>   what that level makes available to unlock
//   gamelog whatsNew               the catalogue's new records
//   gamelog timeLimited            its time-limited records
//   gamelog onSale                 its records and bundles on sale
//
// Sub-commands compare without regard to case; others do nothing.

#include "game/frontend/frontEndCommands.h"

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "game/frontend/progression.h"

namespace {

CGamelogCommand    theGamelogCommand;
CConsoleRegistrar gamelogRegistrar(theGamelogCommand, "gamelog",
                                 "gamelog levelUnlocks <level> | whatsNew | timeLimited | onSale: "
                                 "lists news in the game log");

}  // namespace

CGamelogCommand& gamelogCommand() { return theGamelogCommand; }

void CGamelogCommand::Execute(CConsoleArgs& args) {
    if (args.tokenCount < 2)
        return;
    if (args.ArgIs(1, "levelUnlocks")) {
        if (args.tokenCount >= 3)
            logLevelUnlocks(args.ArgInt(2));
    } else if (args.ArgIs(1, "whatsNew")) {
        logWhatsNew();
    } else if (args.ArgIs(1, "timeLimited")) {
        logTimeLimited();
    } else if (args.ArgIs(1, "onSale")) {
        logOnSale();
    }
}
