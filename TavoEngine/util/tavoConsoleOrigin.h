#pragma once
// Where a console line came from, and what a line of each origin may run.
//
// The console language is the engine's common bus, and some of its lines are
// written by peers, not by us: the backend's answers and pushed "CON " lines,
// game-server text packets, news and start-up pages, replay files. Every
// executed or queued line therefore carries its origin:
//
//   local       our own data (packs, menus, level files, key bindings) and input
//   backend     answers and pushed lines of the backend service
//   gameServer  text packets of the game server
//   news        news and start-up pages
//   replay      lines read back from a replay file
//
// Trust rules for the remote origins (every origin but local):
//   - a line runs only when its command word (and, where the rule names
//     them, its sub-command word, token 1) is on the allow-list of its
//     origin; everything else is refused with a debug-log line
//     "console: refused '<word>' from <origin>";
//   - a command registered as local-only (`ConsoleGate::localOnly`,
//     tavoConsole.h) is refused from every remote origin whatever the lists
//     say: running arbitrary exec files, downloads, patching, "exit",
//     opening links or folders, screenshots and file writes never belong on
//     a remote list;
//   - a remote line is symbol-expanded once at most, its command word is
//     never expanded, and a substituted value always stays one token.
//
// Token-1 lists that name scripts and menus: a "menucmd" rule lists the
// scripts a peer may run, "loadmenu" and "clearmenu" rules the menus it may
// load or unload ("loadmenu Singleton <name>" is checked by its name; a
// name with or without ".txt" is one menu; "clearmenu" without a name,
// which unloads every menu, passes no list). The script or menu then runs
// its lines under the remote origin (tavoMenuCmd.h, menus/tavoMenuList.h),
// so each of them passes the same list. A "sym" rule is a list of "set",
// "setNSet" and "initNSet" at most: the command runs no other sub-command
// of a remote line and never writes a protected name (tavoSymbol.h).
//
// Symbols a peer may set. An allow-list also names the symbols its
// origin's "sym" lines may write (`consoleOriginMaySetSymbol`): the
// backend's list leaves them open (any symbol that is not protected); the
// game server's names the room's seat and match settings, the players'
// names and ready flags by slot and the reason it gives before it drops
// us, so the log-in, the account and the access level ("P_AccessLevel")
// stay the backend's alone; news pages and replays set none.
//
// The allow-lists live in one table (tavoConsoleOrigin.cpp), one list per
// remote origin, and are filled by the modules that give each peer its
// legitimate vocabulary. Command and sub-command words compare without
// regard to the case of A-Z; a leading '|' of the command word is ignored.
//
// Main thread only.

#include <cstdint>

class CConsoleArgs;

enum class ConsoleOrigin : uint8_t {
    local,
    backend,
    gameServer,
    news,
    replay,
};

constexpr int kConsoleOriginCount = 5;

// "local", "backend", "game server", "news", "replay".
const char* consoleOriginName(ConsoleOrigin origin);

inline bool consoleOriginIsRemote(ConsoleOrigin origin) { return origin != ConsoleOrigin::local; }

// One rule of an allow-list: a command word, and either null (every
// sub-command of it is allowed) or a null-terminated list of the sub-command
// words (token 1) that are allowed.
struct ConsoleAllowRule {
    const char*        command;
    const char* const* subCommands;
};

// `symbols`: null leaves every symbol open to the origin's "sym" lines;
// otherwise a null-terminated list of the names they may write, where an
// entry ending in '#' stands for its stem followed by a slot number of one
// or two digits ("P_Name#": "P_Name0" .. "P_Name99").
struct ConsoleAllowList {
    const ConsoleAllowRule* rules;
    int                     count;
    const char* const*      symbols = nullptr;
};

// The list of an origin (the local origin has an empty list: it needs none).
const ConsoleAllowList& consoleAllowList(ConsoleOrigin origin);

// True when the tokenised line's command (and sub-command, where the rule
// names them) is on the list. An empty line is never permitted.
bool consoleAllowListPermits(const ConsoleAllowList& list, const CConsoleArgs& line);

// True for every local line; for a remote line, `consoleAllowListPermits`
// with the origin's list.
bool consoleOriginPermits(ConsoleOrigin origin, const CConsoleArgs& line);

// True for every local line; for a remote one, when its origin's list
// leaves the symbol open or names it (exact name). The protected names are
// refused by the "sym" command itself (tavoSymbol.h).
bool consoleOriginMaySetSymbol(ConsoleOrigin origin, const char* name);

// Tests only: replace the list of a remote origin (null puts the real one
// back). The list must outlive its use.
void consoleSetAllowListForTesting(ConsoleOrigin origin, const ConsoleAllowList* list);
