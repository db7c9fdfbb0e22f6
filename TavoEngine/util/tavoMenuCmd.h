#pragma once
// Menucmd scripts: named lists of console lines run by name.
//
// Menus, key bindings and the game's own code run short named scripts
// ("menucmd MP_LoadLoginBackdrop"). A script has lines executed at once
// ("cmd") and lines queued for the end of the tick ("rcmd"), and may refuse
// to run again within a number of ticks or drawn frames of its last run.
//
// Script files are text files in the packs, read with the script reader
// ('#' starts a comment, ',' and '/' do not split tokens):
//
//   Script Name {              a new script; the one being read is registered
//       cmd "line"             executed at once when the script runs
//       rcmd "line"            queued (delay 0) when the script runs
//       frame_block key        refused while key ran in this tick
//       frame_blockN key n     refused for n ticks after key last ran
//       vis_frame_block key    the same, counted in drawn frames
//       vis_frame_blockN key n
//   }                          changes nothing: the script stays current
//   Include file               reads "data/gameScripts/" + file at once, in full
//   stopParse                  the rest of this file is not read
//
// Script names and block keys are compared without regard to case (folding
// name hash). The first definition of a name wins: registering a name that
// is already registered keeps the earlier script. Line keywords are exact in
// their token counts; anything else is reported to the console debug log
// and skipped, as is a script line before any "Script" line.
//
// Running a script (slot): it is refused while one of its block keys is
// blocked, that is while the counter value v recorded for the key at its
// last run satisfies v + frames >= now (frame keys count `stepCounter`,
// display keys `frameCounter`, both from the clock). A value recorded before
// the counter went back (a new session) blocks nothing. Otherwise the
// counters are recorded for its keys, the current binding becomes the slot
// (0 or less: this client's local player slot), the "cmd" lines run in
// order and then the "rcmd" lines are queued in order, unless the lines
// this script queued before are still waiting for the queue's next run
// (`consolePendingRunCount` unchanged since): a script's queued lines wait
// at most once at a time, so two runs of it within one tick queue them
// once.
//
// What bad data cannot do:
//   - "Include" nests at most kMenuCmdMaxIncludeDepth files deep and one
//     load reads at most kMenuCmdMaxFilesPerLoad files, so include cycles
//     and include fan-out end; a refused or missing include adds nothing;
//     an included name that is absolute, holds ".." or control characters
//     is refused;
//   - scripts that run scripts ("cmd "menucmd Other"") nest at most
//     kMenuCmdMaxNesting deep, and one outermost run starts at most
//     kMenuCmdMaxRunsPerCall scripts, so a script that runs itself ends;
//   - a script that queues itself ("rcmd "menucmd Self"") runs once per
//     run of the queue: its nested runs add no second waiting line, so the
//     queue holds at most the "rcmd" lines of the registry's scripts
//     instead of growing with every tick;
//   - a script that reloads or clears the registry while it runs finishes
//     its own lines (it stays alive until its run ends).
// Every refusal is reported to the console debug log.
//
// The "menucmd" command: menucmd name [slot | "local" | arg] [args ...].
// Token 2 is the slot when it is made only of '-' and digits, this client's
// slot when it is "local" (any case), and otherwise the first argument.
// The arguments are stored in "_MArg1_", "_MArg2_", ... in order; higher
// numbers from earlier runs keep their values.
//
// Origins: a script's lines run and are queued under the origin of the line
// that ran it (tavoConsoleOrigin.h). A script reached from a remote line is
// therefore no more trusted than that line: each of its lines must pass the
// same allow-list, and the allow-list's "menucmd" rule names the scripts a
// peer may run at all. A remote line's arguments are stored as peer values
// (`symSetPeerValue`, tavoSymbol.h).
//
// Main thread only, like the rest of the console language.

#include <cstdint>
#include <string>
#include <vector>

class CConsoleArgs;

constexpr const char* kMenuCmdFolder          = "data/gameScripts/";
constexpr const char* kMenuCmdBaseFile        = "data/gameScripts/MenuCmdsBase.txt";
constexpr const char* kMenuCmdGameFile        = "data/gameScripts/MenuCmds.txt";
constexpr int         kMenuCmdMaxIncludeDepth = 16;
constexpr int         kMenuCmdMaxFilesPerLoad = 256;
constexpr int         kMenuCmdMaxNesting      = 16;
constexpr int         kMenuCmdMaxRunsPerCall  = 1024;

// One script.
class CMenuCmdScript {
public:
    std::string              scriptName;            // the name of its "Script" line
    uint32_t                 scriptHash       = 0;  // nameHashNoCase(scriptName)
    std::vector<std::string> cmdLines;              // executed at once, in order
    std::vector<std::string> rcmdLines;             // queued, in order
    uint32_t                 frameBlockKey    = 0;  // folded hash of the key; 0 = none
    int                      frameBlockFrames = 0;  // ticks the key stays blocked after a run
    uint32_t                 visBlockKey      = 0;  // folded hash of the key; 0 = none
    int                      visBlockFrames   = 0;  // drawn frames the key stays blocked

    // One line of the script's block (keyword = token 0, any case).
    void AddLine(const CConsoleArgs& line);
};

// Loading. `loadMenuCmdScripts` reads one file and its includes; false when
// the file itself is missing (or its name refused).
bool loadMenuCmdScripts(const char* path);
void clearMenuCmdScripts();
// The game's reload: forget every script, then read the base file and then
// the game's file (from the packs mounted now).
void reloadMenuCmdScripts();
// Start of every match: forget when any key last ran.
void clearMenuCmdFrameBlocks();

// Lookup and running. Unknown names do nothing.
bool                  isMenuCmdScript(const char* name);
const CMenuCmdScript* findMenuCmdScript(const char* name);       // null when absent
int                   menuCmdScriptCount();
void                  runMenuCmdScript(const char* name, int slot);
void                  runMenuCmdScriptHash(uint32_t hash, int slot);

// The local player's slot comes from the network client and the current
// binding belongs to the input layer; both install themselves here when the
// program starts (net/tavoNetRegistrations.cpp,
// input/tavoInputRegistrations.cpp). With nothing installed the local slot
// is 0 and no binding is selected.
using MenuCmdLocalSlotFn     = int (*)();
using MenuCmdSelectBindingFn = void (*)(int slot);
void setMenuCmdLocalSlot(MenuCmdLocalSlotFn localSlot);
void setMenuCmdSelectBinding(MenuCmdSelectBindingFn selectBinding);
