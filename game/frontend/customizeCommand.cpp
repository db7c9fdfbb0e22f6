// The "customize" console command (stand-in, frontEndCommands.h).

#include "game/frontend/frontEndCommands.h"

namespace {

CCustomizeCommand theCustomizeCommand;
CConsoleRegistrar customizeRegistrar(theCustomizeCommand, "customize",
                                     "customize <sub-command> [arguments]: the customisation screens");

}  // namespace

CCustomizeCommand& customizeCommand() { return theCustomizeCommand; }

void CCustomizeCommand::Execute(CConsoleArgs& args) {
    log.Note(args);
}
