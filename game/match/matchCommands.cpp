#include "game/match/matchCommands.h"

#include <cstring>
#include <strings.h>

#include "TavoEngine/core/tavoConsoleArgs.h"

const char* const kMatchChangingCommands[] = {
    "titan",                    // the craft's handling and flight values
    "kill",                     // damage to objects and players
    "spawn",                    // creates world objects
    "player",                   // the player's own command
    "build",                    // buys units
    "varn",                     // economy and ability sub-commands
    "loadout",                  // the craft's fitted parts
    "game",                     // game mode and match settings
    "loadmap",
    "clearmap",
    "loadPrefab",
    "spawnDestructionEffect",   // simulated pieces and spawned objects
    "debrisOnSelf_a31pfnn",
    "pausegame",
    "tickmult",
};
const int kMatchChangingCommandCount =
    static_cast<int>(sizeof kMatchChangingCommands / sizeof kMatchChangingCommands[0]);

namespace {

const char* const kFileRunners[] = {"exec", "exec_lvl"};

const char* commandWord(const char* token) {
    return token != nullptr && token[0] == '|' ? token + 1 : token;
}

bool sameWord(const char* a, const char* b) {
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

}  // namespace

bool isMatchChangingCommand(const char* word) {
    word = commandWord(word);
    for (const char* command : kMatchChangingCommands) {
        if (sameWord(word, command))
            return true;
    }
    return false;
}

bool lineMayChangeMatch(const char* line) {
    CConsoleArgs args;
    args.TokenizeStr(line);
    if (args.tokenCount == 0)
        return false;
    const char* word = commandWord(args.Arg(0));
    for (const char* runner : kFileRunners) {
        if (sameWord(word, runner))
            return true;
    }
    if (sameWord(word, "if")) {
        for (int i = 1; i < args.tokenCount; ++i) {
            if (isMatchChangingCommand(args.Arg(i)))
                return true;
        }
        return false;
    }
    return isMatchChangingCommand(word);
}
