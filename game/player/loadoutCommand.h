#pragma once
// The "loadout" console function: the player's stored loadouts.
//
//   loadout <sub-command> [arguments...]
//
// This is the loadout module's stand-in until loadouts are built: it
// accepts every line, changes nothing and notes what it was asked
// (`loadoutCommandLog`). The registration, made before the program's entry
// point, also sets `loadoutCommandRegistered`.
//
// Main thread only.

#include <string>

class CConsoleArgs;
class CBaseObject;

struct CLoadoutCommandLog {
    int         lines = 0;        // lines run since the last reset
    std::string lastLine;         // the last of them, as tokenised
};

void                      loadoutCommand(CConsoleArgs& args, CBaseObject* target);
bool                      loadoutCommandRegistered();
const CLoadoutCommandLog& loadoutCommandLog();
void                      loadoutCommandResetForTest();
