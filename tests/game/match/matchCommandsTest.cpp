// The one list of match-changing commands and how a console line is judged
// by it.

#include "game/match/matchCommands.h"

#include <gtest/gtest.h>

namespace {

// Runs whole console lines through lineMayChangeMatch and bare command words through
// isMatchChangingCommand, expecting a yes or no for each.
TEST(MatchCommands, ALineIsJudgedByTheCommandItRuns) {
    // An "if" line takes the answer of the command behind its condition, so "kill unit 3" there
    // gives true and "sym set b 2" false. Arguments don't count: "sym set craftEvent player" stays
    // false though "player" itself is listed. Case is ignored, as "KILL" shows.
    struct Case {
        const char* line;
        bool        changes;
    } cases[] = {
        {"titan fho 5", true},
        {"KILL unit 12", true},
        {"|spawn Tank /pos 1 2 3", true},
        {"player 0 credits 100", true},
        {"build Tank 0", true},
        {"sym set craftEvent destroyed", false},
        {"sym set craftEvent player", false},
        {"announce FirstBlood", false},
        {"if sym a == 1 kill unit 3", true},
        {"if sym a == 1 sym set b 2", false},
        {"exec something.txt", true},
        {"exec_lvl level.txt", true},
        {"", false},
        {"   ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineMayChangeMatch(c.line), c.changes) << '"' << c.line << '"';
}

TEST(MatchCommands, TheListNamesTheCommandsThatChangeTheMatch) {
    for (const char* word : {"titan", "kill", "spawn", "player", "build"})
        EXPECT_TRUE(isMatchChangingCommand(word)) << word;
    EXPECT_FALSE(isMatchChangingCommand("sym"));
    // A null word must be accepted and answered with false.
    EXPECT_FALSE(isMatchChangingCommand(nullptr));
}

}  // namespace
