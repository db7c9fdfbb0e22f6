// The "customize" console command (stand-in, frontEndCommands.h).

#include "game/frontend/frontEndCommands.h"

#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

CCustomizeCommand theCustomizeCommand;
CConsoleRegistrar customizeRegistrar(theCustomizeCommand, "customize",
                                     "customize <sub-command> [arguments]: the customisation screens");

}  // namespace

CCustomizeCommand& customizeCommand() { return theCustomizeCommand; }

void CCustomizeCommand::Execute(CConsoleArgs& args) {
    log.Note(args);
}

void CFrontEndCommandLog::Note(const CConsoleArgs& args) {
    ++lines;
    lastLine = args.JoinArgs(0);
    if (answer)
        answer(args);
}
