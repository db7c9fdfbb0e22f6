#pragma once
// The map commands "loadmap" and "clearmap" (their rules are with the
// commands, tavoMapCommands.cpp) and the small helpers they share with the
// level loader and tests.
//
// Main thread only.

#include <string>

constexpr int kRandomMapCount   = 8;    // "Duel" ... "Vale"
constexpr int kSurvivalMapCount = 3;    // "Survival", "Spiral", "LastStand"

// A map name that may be loaded: not empty, relative, no "..", no control
// characters.
bool               isSafeMapName(const char* name);
// The "Random.lvl" pick: a survival map when "LaunchGameMode" is "Survival",
// else one of the eight random maps; ".lvl" appended.
std::string        randomMapName();
// The raw text of the last "loadmap" line that named a map ("" before any).
const std::string& lastLoadMapLine();
void               mapCommandsResetForTest();
