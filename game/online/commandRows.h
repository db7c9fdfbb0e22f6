#pragma once
// The sub-command tables of the online commands ("backend", "wallet"): one
// row per sub-command with its name (matched in any case against token 1),
// the tokens the line needs (counting the command word and the
// sub-command; `exact`: exactly that many) and what it runs.
//
// Main thread only.

#include <cstddef>

#include "TavoEngine/core/tavoConsoleArgs.h"

template <typename Self>
struct SCommandRow {
    const char* name;
    int         tokens;
    bool        exact;
    void        (*run)(Self& self, CConsoleArgs& args);

    bool HasTokens(const CConsoleArgs& args) const { return exact ? args.NumArgsIs(tokens) : args.HasArgs(tokens); }
};

// The first row named by token 1; null when none is.
template <typename Self>
const SCommandRow<Self>* findCommandRow(const SCommandRow<Self>* rows, size_t count, const CConsoleArgs& args) {
    for (size_t i = 0; i < count; ++i)
        if (args.ArgIs(1, rows[i].name)) return &rows[i];
    return nullptr;
}
