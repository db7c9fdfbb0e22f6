#pragma once
// The player-base command: a command object registered under the name hash
// `kPlayerBaseCommandHash` alone (no data line names it). It accepts its
// lines and does nothing, noting how many it was given.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/util/tavoConsole.h"

constexpr uint32_t kPlayerBaseCommandHash = 0xbbda58eau;

class CPlayerBaseCommand : public CCommand {
public:
    int  lines = 0;
    void Execute(CConsoleArgs& args) override;
};

CPlayerBaseCommand& playerBaseCommand();
