#pragma once
// Exec scripts, text blocks of console lines, and the console's own commands.
//
// Exec scripts are plain text files of console lines under
// "data/gameScripts/console/" (".txt" is added when the name holds no '.'),
// read from the mounted packs. "exec name [arguments...]" runs one: its
// lines are queued (they run at the end of the tick, or later by their
// delay), and a few directive lines steer them:
//
//   #time s          every following line waits s seconds (until the next
//                    "#time"; delays are not added up)
//   #runNow          the next command line runs at once instead of queued
//   #if sym op x {   the block up to the next line whose last token begins
//                    with '}' runs only when the symbol comparison holds
//                    (`DoIfSymCheck`, tavoCondition.h); a missing symbol or
//                    a malformed condition skips the block
//   !finalretail {   the block never runs
//
// Directive words ignore case; blocks do not nest (skipping stops at the
// first closing line); a line whose last token begins with '}' is never a
// command. A "#time" without exactly one value is reported and ignored; a
// directive line is never run as a command. "_Arg1_", "_Arg2_", ... hold
// the exec line's arguments ("_Arg1_" = "" when there are none; higher
// numbers from earlier calls keep their values).
//
// Script names come from data, so a name that is absolute, holds ".." or
// control characters is refused (reported, nothing runs).
//
// Scripts that start themselves. Queued lines run in a later run of the
// pending queue, so a script that queues "exec" of itself (directly or in a
// cycle) runs once per queue run for as long as it keeps doing so, exactly
// like a timer loop written on purpose, and nothing is stopped there. What
// is bounded is what could hang or exhaust the program:
//   - nesting: scripts started at once from a running script ("#runNow
//     exec", an "if ... runNow exec") nest; a script is refused when
//     kExecMaxNesting scripts are already running;
//   - fan-out within one call: one outermost script run, with everything it
//     starts at once, may run at most kExecMaxRunsPerCall scripts;
//   - fan-out across runs: a script is refused while kExecMaxPendingLines
//     lines already wait in the pending queue (a script that queues its own
//     exec twice would otherwise double the queue every tick).
// Every refusal is reported to the console debug log.
//
// Text blocks (`consoleExecText`, `consoleQueueText`) carry lines from the
// backend, the game server and the news panel into the console. Every line
// keeps the origin it is given: a remote line then runs only what its
// origin's allow-list names, and is expanded once only (tavoConsoleOrigin.h).
// "exec", "exec_lvl" and "exit" are registered local-only, as are the
// "console" sub-commands that touch the settings store or send chat.
//
// News downloads (`newsDownloadDone`) run only when the download went over
// "https" and its server certificate was verified; any other body is
// dropped whole.
//
// Commands registered here: "exec", "exec_lvl", "exit", "msg" and "console"
// with its sub-commands ("steam", which does nothing, is registered when the
// game window is created). "exit" ends the program at once (`quitNow`,
// core/tavoQuit.h): no line after it runs; "exit restart" first starts the
// program again (game/online/selfInstall.h) and goes on when it cannot.
//
// Main thread only.

#include <cstddef>

#include "TavoEngine/util/tavoConsoleOrigin.h"

constexpr const char* kExecScriptFolder     = "data/gameScripts/console/";
constexpr int         kExecMaxNesting       = 16;
constexpr int         kExecMaxRunsPerCall   = 256;
constexpr size_t      kExecMaxPendingLines  = 262144;

// Runs the exec script of that name; false when the name is refused, a
// bound is reached, or the script cannot be opened.
bool consoleExecScript(const char* name);
// The pack path of a script name; false (path "") for a refused name.
bool execScriptPath(const char* name, char* path, size_t pathSize);
// Scripts running at this moment (nesting of immediate starts).
int  consoleExecNesting();

// Splits text at every carriage return and line feed; each non-empty line
// is executed at once (immediate) or queued (delay 0, no target, flags 0),
// with the given origin.
void consoleExecText(const char* text, bool immediate, ConsoleOrigin origin);
void consoleQueueText(const char* text, ConsoleOrigin origin);

// The completion of the news panel's downloads. body is null (or length 0)
// when the download failed; scheme is the scheme the download used
// ("https", "http"); certificateVerified tells whether the download layer
// verified the server's certificate. Only a non-empty body fetched over
// https from a verified server is queued, with the news origin, up to its
// first zero byte. Nothing is kept: the caller frees the body afterwards.
void newsDownloadDone(const char* body, int length, const char* scheme, bool certificateVerified);

// "console submitChat <symbol>" hands the symbol's name to the chat line
// (menus/tavoChatLine.h `submitChatFromSymbol`), which installs itself here
// when the program starts; with nothing installed the sub-command does
// nothing.
using ConsoleSubmitChatFn = void (*)(const char* symbol);
void setConsoleSubmitChat(ConsoleSubmitChatFn submit);
