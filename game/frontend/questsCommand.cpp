// The "quests" console command (stand-in, frontEndCommands.h).

#include "game/frontend/frontEndCommands.h"

namespace {

// Registers one static object as the "quests" command, whose Execute does no more than pass its
// arguments to log.Note.
CQuestsCommand theQuestsCommand;
CConsoleRegistrar questsRegistrar(theQuestsCommand, "quests", "quests <sub-command> [arguments]: the quest screens");

}  // namespace

CQuestsCommand& questsCommand() { return theQuestsCommand; }

void CQuestsCommand::Execute(CConsoleArgs& args) {
    log.Note(args);
}
