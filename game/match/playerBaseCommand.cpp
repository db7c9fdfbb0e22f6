/*
 * A static registrar hands one command object, declared before it and so constructed first, to the
 * console at start-up; each executed line just raises its count.
 */
#include "game/match/playerBaseCommand.h"

namespace {

CPlayerBaseCommand thePlayerBaseCommand;

struct SPlayerBaseRegistration {
    SPlayerBaseRegistration() {
        consoleRegister(&thePlayerBaseCommand, kPlayerBaseCommandHash, nullptr,
                        "the player-base command (registered by its hash)");
    }
};
SPlayerBaseRegistration g_playerBaseRegistration;

}  // namespace

CPlayerBaseCommand& playerBaseCommand() { return thePlayerBaseCommand; }

void CPlayerBaseCommand::Execute(CConsoleArgs&) {
    ++lines;
}
