// The "varnMenus" console command (stand-in, frontEndCommands.h).

#include "game/frontend/frontEndCommands.h"

#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

CVarnMenusCommand    theVarnMenusCommand;
CConsoleRegistrar varnMenusRegistrar(theVarnMenusCommand, "varnMenus",
                                 "varnMenus <sub-command> [arguments]: the account-side screens");

}  // namespace

CVarnMenusCommand& varnMenusCommand() { return theVarnMenusCommand; }

void CVarnMenusCommand::Execute(CConsoleArgs& args) {
    log.Note(args);
}

void CFrontEndCommandLog::Note(const CConsoleArgs& args) {
    ++lines;
    lastLine = args.JoinArgs(0);
    if (answer)
        answer(args);
}
