#pragma once
// The front end's console commands "varnMenus", "gamelog" and "social".
//
//   varnMenus <sub-command> [arguments...]   the account-side screens
//   gamelog <sub-command> [arguments...]     the game log and news lists
//   social <sub-command> [arguments...]      the social panel
//
// These are the front end's stand-ins until its screens are built: each
// command object accepts every line, changes nothing and notes what it was
// asked. Each registers itself, before the program's entry point, in the
// file that implements it.
//
// Main thread only.

#include <string>

#include "TavoEngine/util/tavoConsole.h"

// What a stand-in command was asked.
struct CFrontEndCommandLog {
    int         lines = 0;
    std::string lastLine;

    void Note(const CConsoleArgs& args);
};

class CVarnMenusCommand : public CCommand {
public:
    CFrontEndCommandLog log;
    void Execute(CConsoleArgs& args) override;
};

class CGamelogCommand : public CCommand {
public:
    CFrontEndCommandLog log;
    void Execute(CConsoleArgs& args) override;
};

class CSocialCommand : public CCommand {
public:
    CFrontEndCommandLog log;
    void Execute(CConsoleArgs& args) override;
};

CVarnMenusCommand& varnMenusCommand();
CGamelogCommand&   gamelogCommand();
CSocialCommand&    socialCommand();
