// The "gamelog" console command (stand-in, frontEndCommands.h).

#include "game/frontend/frontEndCommands.h"

#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

CGamelogCommand    theGamelogCommand;
CConsoleRegistrar gamelogRegistrar(theGamelogCommand, "gamelog",
                                 "gamelog <sub-command> [arguments]: the game log and its news lists");

}  // namespace

CGamelogCommand& gamelogCommand() { return theGamelogCommand; }

void CGamelogCommand::Execute(CConsoleArgs& args) {
    log.Note(args);
}
