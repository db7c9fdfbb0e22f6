// The game modules' start-up registrations: every command is there before
// the first line runs, each once, and a second registration is fatal.

#include <gtest/gtest.h>

#include <cstdint>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "game/frontend/craftStatusCommands.h"
#include "game/frontend/frontEndCommands.h"
#include "game/match/playerBaseCommand.h"
#include "game/player/loadoutCommand.h"
#include "game/player/titanCommand.h"

namespace {

struct SRegistration {
    const char* name;
    uint32_t    hash;
    CCommand*   command;   // null: a plain function
};

const SRegistration kRegistrations[] = {
    {"loadout", nameHashNoCaseConst("loadout"), nullptr},
    {"varnMenus", nameHashNoCaseConst("varnMenus"), &varnMenusCommand()},
    {"player-base", kPlayerBaseCommandHash, &playerBaseCommand()},
    {"gamelog", nameHashNoCaseConst("gamelog"), &gamelogCommand()},
    {"social", nameHashNoCaseConst("social"), nullptr},
    {"timer", nameHashNoCaseConst("timer"), nullptr},
    {"titan", nameHashNoCaseConst("titan"), &titanCommand()},
    {"player", nameHashNoCaseConst("player"), nullptr},
    {"customize", nameHashNoCaseConst("customize"), &customizeCommand()},
    {"quests", nameHashNoCaseConst("quests"), nullptr},
    {"checkVarn", nameHashNoCaseConst("checkvarn"), nullptr},
    {"checkCreditsForUnitBuild", nameHashNoCaseConst("checkCreditsForUnitBuild"), nullptr},
    {"the credits check", kCheckCreditsHash, nullptr},
};

TEST(StartupRegistrations, EveryCommandIsThereBeforeTheFirstLine) {
    for (const SRegistration& r : kRegistrations) {
        SCOPED_TRACE(r.name);
        const CConsoleEntry* entry = consoleFind(r.hash);
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(entry->levelBound);
        if (r.command != nullptr)
            EXPECT_EQ(entry->command, r.command);
        else
            EXPECT_NE(entry->function, nullptr);
    }
    EXPECT_EQ(consoleFind(nameHashNoCaseConst("loadout"))->function, &loadoutCommand);
    EXPECT_TRUE(loadoutCommandRegistered());
}

// "customize" is the program's own: every remote origin is refused, even
// for a line that would change nothing.
TEST(StartupRegistrations, TheCustomizeCommandRunsOnlyLocalLines) {
    EXPECT_TRUE(consoleExecute("customize scrollReset"));
    for (const ConsoleOrigin origin :
         {ConsoleOrigin::backend, ConsoleOrigin::gameServer, ConsoleOrigin::news, ConsoleOrigin::replay}) {
        EXPECT_FALSE(consoleExecute("customize scrollReset", nullptr, origin)) << consoleOriginName(origin);
    }
}

TEST(StartupRegistrations, ThePlayerBaseCommandTakesAnyLine) {
    // The player-base command has no name to type: it is reached by its
    // hash and takes whatever it is given.
    const int before = playerBaseCommand().lines;
    CConsoleArgs args("anything at all");
    consoleFind(kPlayerBaseCommandHash)->command->Execute(args);
    EXPECT_EQ(playerBaseCommand().lines, before + 1);
}

using StartupRegistrationsDeathTest = testing::Test;

TEST_F(StartupRegistrationsDeathTest, ASecondRegistrationOfAnyOfThemIsFatal) {
    for (const SRegistration& r : kRegistrations) {
        SCOPED_TRACE(r.name);
        EXPECT_EXIT(consoleRegisterFn(r.hash, [](CConsoleArgs&, CBaseObject*) {}, false),
                    testing::ExitedWithCode(3), "console command registered twice");
        static CPlayerBaseCommand another;
        EXPECT_EXIT(consoleRegister(&another, r.hash), testing::ExitedWithCode(3),
                    "console command registered twice");
    }
}

}  // namespace
