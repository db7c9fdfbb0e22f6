// The "social" console command (stand-in, frontEndCommands.h).

#include "game/frontend/frontEndCommands.h"

#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

// Registers one static object as the "social" command; it is defined ahead of the registrar that
// takes it, and Execute passes its arguments to log.Note.
CSocialCommand    theSocialCommand;
CConsoleRegistrar socialRegistrar(theSocialCommand, "social",
                                 "social <sub-command> [arguments]: the social panel");

}  // namespace

CSocialCommand& socialCommand() { return theSocialCommand; }

void CSocialCommand::Execute(CConsoleArgs& args) {
    log.Note(args);
}
