#pragma once
// The front end's console commands "gamelog" and "customize" ("social" is
// the social panel's own, social.h; "quests" the quest panel's, quests.h;
// "varnMenus", the preview and the menu scene's props, varnMenus.h).
//
//   gamelog <sub-command> [arguments...]     the game log and news lists
//   customize <sub-command> [arguments...]   the pilot and craft customisation screens
//
// Each registers itself, before the program's entry point, in the file that
// implements it ("customize": customizeCommand.cpp, which describes its
// sub-commands; only the program's own lines run it).
//
// Main thread only.

#include <string>

#include "TavoEngine/util/tavoConsole.h"
#include "game/frontend/varnMenus.h"

class CGamelogCommand : public CCommand {
public:
    void Execute(CConsoleArgs& args) override;
};

class CCustomizeCommand : public CCommand {
public:
    void Execute(CConsoleArgs& args) override;
};

CGamelogCommand&   gamelogCommand();
CCustomizeCommand& customizeCommand();
