#pragma once
// Test-only console commands (prefix "tc_") that record what reached them,
// shared by the console and queue tests.
//
//   tc_rec ...        records its tokens, target and origin
//   tc_obj ...        the same, as a command object (records its context)
//   tc_lvl ...        level-bound; records
//   tc_local ...      local-only; records
//   tc_clear          clears the level (consoleLevelExit)
//   tc_cancelseq n    cancels sequence n
//   tc_cancelall      cancels every pending line
//   tc_flush          flushes the pending queue (a run inside a run)
//   tc_recurse        executes "tc_recurse" again, counting its depth

#include <string>
#include <vector>

#include "TavoEngine/util/tavoConsoleOrigin.h"

class CBaseObject;

struct RecordedLine {
    std::string              command;
    std::vector<std::string> tokens;   // tokens 1..
    CBaseObject*             target;
    ConsoleOrigin            origin;
};

std::vector<RecordedLine>& recordedLines();
int&                       recurseCount();
// Tokens 1.. of every recorded line, each line joined by '|' ("a|b").
std::vector<std::string>   recordedTexts();
