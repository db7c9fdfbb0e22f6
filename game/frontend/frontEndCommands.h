#pragma once
// The front end's console commands "gamelog" and "customize" ("social" is
// the social panel's own, social.h; "quests" the quest panel's, quests.h;
// "varnMenus", the preview and the menu scene's props, varnMenus.h).
//
//   gamelog <sub-command> [arguments...]     the game log and news lists
//   customize <sub-command> [arguments...]   the pilot and craft customisation screens
//
// Apart from "gamelog", these are the front end's stand-ins until its
// screens are built: each command object accepts every line, changes
// nothing and notes what it was asked. Each registers itself, before the program's entry point, in the
// file that implements it.
//
// Main thread only.

#include <functional>
#include <string>

#include "TavoEngine/util/tavoConsole.h"
#include "game/frontend/varnMenus.h"

// What a stand-in command was asked. A test may give it an answer, run on
// every line after it is noted (what the real screen would do).
struct CFrontEndCommandLog {
    int         lines = 0;
    std::string lastLine;
    std::function<void(const CConsoleArgs&)> answer;

    void Note(const CConsoleArgs& args);
};


class CGamelogCommand : public CCommand {
public:
    void Execute(CConsoleArgs& args) override;
};

class CCustomizeCommand : public CCommand {
public:
    CFrontEndCommandLog log;
    void Execute(CConsoleArgs& args) override;
};

CGamelogCommand&   gamelogCommand();
CCustomizeCommand& customizeCommand();
