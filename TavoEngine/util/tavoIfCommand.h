#pragma once
// The "if" console command: a console line made conditional.
//
//     if <condition> [condition arguments] [runNow] [command ...]
//
// The condition word (token 1, any case) names one of 66 conditions (the
// table in tavoIfCommand.cpp, in the order of their values). A condition
// reads symbols, the match, input, menus, the account's store state or the
// network, and takes a number of tokens, counting "if" and the condition
// word. The console answers the conditions on symbols, the lockstep
// generator, the loaded map and menus and the application object itself;
// those that ask a service above it (the network, the session, input and
// menu focus in the engine; the wallet and store, quests, match-making, the
// match state, the player, the replay in the game) are answered by the
// module that owns the service, which registers its test for the word
// (below). Then:
//   - it holds and tokens follow: the raw line from the next token on runs
//     as a command; queued (delay 0, no flags) or, when the next token is
//     "runNow" (any case), executed at once from the token after it;
//   - it holds and nothing follows: the symbol "_menucond" becomes "1";
//   - it fails and nothing follows: "_menucond" becomes "0";
//   - it fails and tokens follow: nothing happens.
// The silent conditions ("chance", "ssvis", "localvis") do nothing at all
// when they fail. Menu scripts read "_menucond" to show or hide things.
//
// The command runs for the target object of the "if" line and with the
// "if" line's origin, so it goes through the same gating as a line of that
// origin (tavoConsoleOrigin.h): a remote peer cannot run through "if" what
// it could not run directly. A remote line already had its one expansion
// when the "if" line ran: its command runs at once without another, and is
// refused (reported to the debug log) when queueing it would expand a
// "$" or "#" token a second time.
//
// Bad lines do no harm (nothing runs and "_menucond" is left alone):
//   - fewer than 3 tokens, or fewer than the condition needs: nothing
//     happens. Every condition needs its own argument tokens; those that
//     test a name or a slot for a command ("playerAlive", "walletLocked",
//     ...) need the command too, and the bundle lists need at least one name;
//   - an unknown condition word is reported and nothing happens;
//   - only the start columns of tokens 0-15 of a line are recorded, so a
//     command that would start at token 16 or later is reported and not run
//     rather than run from a wrong place;
//   - the bundle count of "bundlesAllLocked" and "bundlesAnyUnlocked" is
//     read as 0 when negative (and at most 128), so the command can never
//     start before the bundle names: a negative count would make the line
//     queue itself again, tick after tick.
//
// Reports (parser errors, unknown arguments) go to the console debug log
// only; a failing condition never stops the script that issued it.
//
// A condition word that no module answers (a program without the game) is
// reported and nothing happens, as for an unknown word.
//
// Main thread only, like the rest of the console language.

class CConsoleArgs;

constexpr int kIfConditionCount = 66;

// The value of a condition word (its position in the table), or -1 when the
// word is no condition.
int ifConditionOf(const char* keyword);

// A module's test for one condition word: whether the condition holds on
// the line. consumed arrives as the tokens the condition takes (counting
// "if" and the word) and may be changed by a condition of variable length.
// The line has at least the tokens the table asks for the word.
using IfConditionTest = bool (*)(const CConsoleArgs& args, int& consumed);

// Registers the test of a condition word, statically, beside the service
// it asks:
//
//     static CIfConditionRegistrar walletLockedReg("walletLocked", 3, walletLocked);
//
// consumed is the condition's token count. Only words of the table that
// the console does not answer itself can be registered, each once; a refused
// registration leaves the word as it was (`ifConditionAnswered` tells).
bool registerIfCondition(const char* word, int consumed, IfConditionTest test);
bool ifConditionAnswered(const char* word);   // the console's own, or registered

class CIfConditionRegistrar {
public:
    CIfConditionRegistrar(const char* word, int consumed, IfConditionTest test) {
        registerIfCondition(word, consumed, test);
    }
};
