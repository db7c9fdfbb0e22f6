#pragma once
// The console command registry and immediate execution.
//
// The console language is the engine's common bus: menus, key bindings,
// state controllers, level files, the game's own code and the backend's
// answers all produce console lines. A line is either executed at once
// (here) or queued (tavoPendingCmd.h). A console command is a registered name
// whose handler receives the tokenised line (`CConsoleArgs`); commands answer
// by setting symbols and by issuing further lines.
//
// Registration. Commands are kept in one map, `consoleMap`, keyed by the
// folding name hash of the command word (so "SYM" and "sym" are one command).
// The map is created on first use, which makes registration from static
// initialisers safe in any order. A command lives in the file that
// implements it and registers itself there, statically, with its usage text,
// most simply through a `CConsoleRegistrar` object:
//
//     static void fooCommand(CConsoleArgs& args, CBaseObject* target);
//     static CConsoleRegistrar fooReg("foo", fooCommand, false, "foo <x>: ...");
//
// Registering a name twice is a fatal error ("console command registered
// twice"). Command objects (`CCommand`) and plain functions (`ConsoleFn`)
// are both commands. Command objects are mostly static objects that live
// for the whole run; one that is destroyed takes its entries out of the map
// (so a line naming it later finds no command instead of a dead object).
// Function entries are never removed.
//
// Properties of a registration:
//   levelBound  pending lines of the command are dropped when a level is
//               cleared (tavoPendingCmd.h); a command object takes it from
//               its `IsLevelBound` answer at registration time;
//   gate        whether lines of a remote origin may run it at all
//               (tavoConsoleOrigin.h): `allowList` lets the origin's
//               allow-list decide, `localOnly` refuses every remote line;
//   usage       a one-line description for listings.
//
// Execution (`consoleExecute`): the line is expanded (below), tokenised with
// bracket groups on, and its command word, token 0 without one leading '|'
// (the mark of a level-bound line), is looked up. An unknown word is
// silently ignored (false). The command then runs with the target object as
// its context; `consoleCurrentOrigin` tells it where the line came from, so
// lines it runs or queues in turn can keep that origin.
//
// Expansion (`consoleExpandLine`), token by token:
//   $name    the value of the symbol name (the name itself first goes
//            through `symExpand`); a missing symbol leaves the token as it is
//   #text    text with its @name@ and &name& references replaced (`symExpand`)
//   $$, ##   the same, but queueing leaves them for the line's execution
// A line of six or more characters beginning with "gmnr" is never expanded,
// nor is a line carrying a JSON document ("backend loadNewLoadouts <json>",
// "backend loadSettings <json>", "matching config <name> <json>"): its
// text is data.
// The rebuilt line joins tokens with single blanks; a token that was not
// replaced is written with `consoleAppendToken`, so it comes back as the
// same token; a replaced value of a local line is written verbatim (it may
// hold several words on purpose), except a peer's value (a symbol stored
// with `symSetPeerValue`, tavoSymbol.h), which is written with
// `consoleAppendToken` as exactly one token. A secret symbol expands to
// kSymMask in a line of any origin. For a remote line the command word is
// never expanded, doubled forms expand like single ones (a remote line is
// expanded once only), and every substituted value is written with
// `consoleAppendToken`: it stays exactly one token, whatever it holds.
//
// Main thread only. Lines produced on other threads reach the console
// through the game-loop event queue.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/util/tavoConsoleOrigin.h"

class CConsoleArgs;
class CBaseObject;

// Base of command objects. `context` is the engine object the line is being
// run for during `Execute`, null otherwise.
class CCommand {
public:
    virtual      ~CCommand();                 // removes its entries from the command map
    virtual void Execute(CConsoleArgs& args) = 0;
    virtual bool IsLevelBound() const        { return false; }

    CBaseObject* context = nullptr;
};

// A plain function as a command: the tokenised line and the line's target.
using ConsoleFn = void (*)(CConsoleArgs& args, CBaseObject* target);

// A command object over a plain function, for a command that is registered
// as an object: the function gets the line and the object's context, and
// the level-bound flag is the object's answer.
class CFunctionCommand final : public CCommand {
public:
    CFunctionCommand(ConsoleFn function, bool levelBound) : function_(function), levelBound_(levelBound) {}
    void Execute(CConsoleArgs& args) override { function_(args, context); }
    bool IsLevelBound() const override        { return levelBound_; }

private:
    ConsoleFn function_;
    bool      levelBound_;
};

enum class ConsoleGate : uint8_t {
    allowList,   // remote lines run it when their origin's allow-list names it
    localOnly,   // never from a remote line
};

// One registered command.
struct CConsoleEntry {
    CCommand*   command    = nullptr;   // the object, or null for a function
    ConsoleFn   function   = nullptr;   // the function, or null for an object
    const char* name       = nullptr;   // the registered spelling, when given
    const char* usage      = nullptr;   // one-line description, when given
    bool        levelBound = false;
    ConsoleGate gate       = ConsoleGate::allowList;
};

// Registration. The caller passes the folding hash of the name
// (`nameHashNoCaseConst`); a hash already in the map is fatal.
void consoleRegister(CCommand* command, uint32_t nameHash, const char* name = nullptr,
                     const char* usage = nullptr, ConsoleGate gate = ConsoleGate::allowList);
void consoleRegisterFn(uint32_t nameHash, ConsoleFn function, bool levelBound,
                       const char* name = nullptr, const char* usage = nullptr,
                       ConsoleGate gate = ConsoleGate::allowList);

// Registers from a static initialiser in the command's own file.
class CConsoleRegistrar {
public:
    CConsoleRegistrar(CCommand& command, const char* name, const char* usage,
                      ConsoleGate gate = ConsoleGate::allowList);
    CConsoleRegistrar(const char* name, ConsoleFn function, bool levelBound, const char* usage,
                      ConsoleGate gate = ConsoleGate::allowList);
};

// Registers "pcmd", "pcmd_seq" and "pcmd_lvl" (the console's own function
// commands), once; run by a static initialiser.
void registerConsoleFnCommands();

// Lookup by folding hash; null when not registered.
const CConsoleEntry* consoleFind(uint32_t nameHash);
// Lookup of a command word (one leading '|' skipped); null for an empty word.
const CConsoleEntry* consoleFindWord(const char* word);

// Runs one line now. True when the command word named a registered command
// that was allowed to run (whatever the command then did); false for a null
// or empty line, an unknown word, or a refused remote line.
bool consoleExecute(const char* line, CBaseObject* target = nullptr,
                    ConsoleOrigin origin = ConsoleOrigin::local);
bool consoleExecuteN(const char* line, size_t length, CBaseObject* target = nullptr,
                     ConsoleOrigin origin = ConsoleOrigin::local);
// Runs a line that already had its one expansion (a remote line taken from
// the queue): as `consoleExecuteN` without expanding.
bool consoleExecuteExpanded(const char* line, size_t length, CBaseObject* target,
                            ConsoleOrigin origin);

// A line whose text never changes and which runs many times (the Do lines
// of the state controllers), taken apart once. Running it with
// `consoleExecuteLine` does exactly what `consoleExecute` of its text does.
// Only a text that expansion leaves as it is (one with neither '$' nor '#')
// and that the tokenizer reads within its limits keeps its tokens and the
// hash of its command word; any other text is read anew at every run, as
// `consoleExecute` reads it. The text is taken up to its first NUL, as
// `consoleExecute` would read it.
class CConsoleLine {
public:
    CConsoleLine() = default;
    explicit CConsoleLine(const std::string& text);

    const std::string& Text() const     { return text_; }
    bool               IsParsed() const { return parsed_; }

private:
    friend bool consoleExecuteLine(const CConsoleLine& line, CBaseObject* target, ConsoleOrigin origin);

    std::string      text_;
    bool             parsed_   = false;
    // The tokenised form, when parsed_: as CConsoleArgs holds it.
    std::string      tokenText_;          // the bytes in use, terminators included
    std::vector<int> tokenOffset_;
    std::vector<int> tokenColumn_;        // the first 16 columns (all of them, zero past the count)
    int              textUsed_ = 0;
    bool             hasWord_  = false;   // the command word (after a leading '|') is not empty
    uint32_t         wordHash_ = 0;       // its folding hash
};

bool consoleExecuteLine(const CConsoleLine& line, CBaseObject* target = nullptr,
                        ConsoleOrigin origin = ConsoleOrigin::local);

// Test hook: sees each line's tokens just before its command runs (null
// switches it off).
using ConsoleExecuteWatch = void (*)(const CConsoleArgs& args);
void setConsoleExecuteWatch(ConsoleExecuteWatch watch);

// The origin of the line being executed; local when none is.
ConsoleOrigin consoleCurrentOrigin();

// The result of an expansion: `text`/`length` point either at the given
// bytes (nothing to expand) or at `rebuilt`.
struct ConsoleExpansion {
    const char* text   = nullptr;
    size_t      length = 0;
    std::string rebuilt;
    bool        expanded = false;   // true when text is the rebuilt line
};

void consoleExpandLine(const char* bytes, size_t count, ConsoleExpansion& out, bool queueMode,
                       ConsoleOrigin origin = ConsoleOrigin::local);

// Appends a text to a console line as exactly one token: tokenising the line
// (default options with bracket groups, as every executed line is read)
// gives the text back as one token, and the tokens around it unchanged.
// The text comes back unchanged whenever the tokenizer can hold it: it is
// written bare, or between double quotes when it is empty or holds a blank,
// tab, newline, comma or bracket. What no token can hold is made harmless:
// a double quote becomes a single quote, unbalanced brackets become
// parentheses (all of them), and a text beginning with "//" (a comment even
// when quoted) gets a blank in front. The tokenizer's limits still hold
// (a token keeps at most 1023 characters).
void consoleAppendToken(std::string& out, const char* text, size_t length);

// False for a line of six or more characters beginning with "gmnr" and for
// the account's JSON lines;
// otherwise true when it holds '#', '$' or '@'.
bool consoleLineNeedsExpansion(const char* bytes, size_t count);

// The console debug log (switched off: formatted, then dropped; see
// tavoConsoleLog.h). Messages are cut to 511 characters.
void debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
