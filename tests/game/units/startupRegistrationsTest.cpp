// The program's start-up registrations: every command of the game modules,
// the menus and the online modules is there before the first line runs
// and before any data file is read, each once, under its hash, with its
// kind and level-bound flag; the keyword tables answer with their defaults;
// every module steps by the one tick length; and a second registration is
// fatal.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/core/tavoTick.h"
#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoFreeCamera.h"
#include "TavoEngine/gfx/tavoScreenMessages.h"
#include "TavoEngine/menus/tavoMenu3D.h"
#include "TavoEngine/menus/tavoMenuItemDraw.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/world/tavoDestructionEffect.h"
#include "game/online/backendCommand.h"
#include "game/online/serverLocations.h"
#include "game/online/walletCommand.h"
#include "game/frontend/craftStatusCommands.h"
#include "game/frontend/frontEndCommands.h"
#include "game/match/playerBaseCommand.h"
#include "game/player/loadoutCommand.h"
#include "game/player/titanCommand.h"

namespace {

// One expected command for the tests that look it up by hash. The name labels the trace and is not
// used for the lookup, so a row such as "the credits check" can carry a plain description.
struct SRegistration {
    const char* name;
    uint32_t    hash;
    CCommand*   command;   // null: a plain function
};

// Read by the lookup test and by the second-registration test, so a row added here is covered by
// both. The accessors are called while this table is initialised, before a test runs, and the
// pointers they give are compared with the registry's by identity.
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

// The menus' and the online modules' commands, in the order they come up.
enum class Kind { object, function };

// Unlike SRegistration, a row holds no pointer. What is found at test time is compared with what
// the first look stored, and the kind says which of the entry's two pointers must be set.
struct SCommandRow {
    const char* name;
    uint32_t    hash;
    Kind        kind;
    // Compared exactly with the entry's flag, so a command that gains or loses its tie to a level
    // fails here. Five rows expect true: gmsg, gmnr, gamemsg, spawnDestructionEffect and spawn.
    bool        levelBound;
};

// The first look and the test that checks it both walk these rows in this order, and the stored
// entries are matched by position alone. Hashes written as numbers are checked against the row's
// name in that test.
const SCommandRow kCommandRows[] = {
    // The menus, the world and the room browser.
    {"floatsym", nameHashNoCaseConst("floatsym"), Kind::object, false},
    {"gameUI", nameHashNoCaseConst("gameui"), Kind::object, false},
    {"menu3d", nameHashNoCaseConst("menu3d"), Kind::object, false},
    {"dirlight", 0xfd976cc1u, Kind::object, false},
    {"friends", nameHashNoCaseConst("friends"), Kind::function, false},
    {"rooms", nameHashNoCaseConst("rooms"), Kind::object, false},
    {"gmsg", 0xc1467c38u, Kind::object, true},
    {"gmnr", 0x02da3eacu, Kind::object, true},
    {"gamemsg", nameHashNoCaseConst("gamemsg"), Kind::object, true},
    {"msg", nameHashNoCaseConst("msg"), Kind::object, false},
    {"menucmd", nameHashNoCaseConst("menucmd"), Kind::object, false},
    {"spawnDestructionEffect", 0xaa356c00u, Kind::object, true},
    {"spawn", nameHashNoCaseConst("spawn"), Kind::object, true},
    {kDebrisOnSelfName, 0x7581c55eu, Kind::object, false},
    {"faq", nameHashNoCaseConst("faq"), Kind::object, false},
    {"patchnotes", nameHashNoCaseConst("patchnotes"), Kind::object, false},
    {"lang", nameHashNoCaseConst("lang"), Kind::object, false},
    // The network, backend, store and social modules.
    {"backend", 0x2abc3a7fu, Kind::object, false},
    {"net", nameHashNoCaseConst("net"), Kind::object, false},
    {"wallet", nameHashNoCaseConst("wallet"), Kind::object, false},
    {"tickmult", nameHashNoCaseConst("tickmult"), Kind::object, false},
    {"spec", nameHashNoCaseConst("spec"), Kind::object, false},
    {"replay", nameHashNoCaseConst("replay"), Kind::object, false},
    {"cfg", nameHashNoCaseConst("cfg"), Kind::object, false},
    {"matching", nameHashNoCaseConst("matching"), Kind::function, false},
    {"freecamera", nameHashNoCaseConst("freecamera"), Kind::object, false},
    {"patch", nameHashNoCaseConst("patch"), Kind::object, false},
    {"party", nameHashNoCaseConst("party"), Kind::function, false},
    {"serverselect", nameHashNoCaseConst("serverselect"), Kind::function, false},
    {"mongoose", nameHashNoCaseConst("mongoose"), Kind::function, false},
    {"alienfx", nameHashNoCaseConst("alienfx"), Kind::object, false},
    {"news", 0x3b5aa724u, Kind::object, false},
};

// The cast to unsigned char is needed because the C case functions are undefined for negative
// values other than EOF, which a plain char can hold.
std::string withCase(const char* name, int (*change)(int)) {
    std::string out(name);
    for (char& c : out) c = static_cast<char>(change(static_cast<unsigned char>(c)));
    return out;
}

// What the registry held when the tests started, before anything read a
// data file: the first look of every spelling of every row.
struct SFirstLook {
    // Starts at -1, so that an environment that did not run cannot pass for "no packs mounted".
    int                               packsMounted = -1;
    // Flat list with four entries to a row. A lookup that failed is stored as null, which keeps
    // the later positions right.
    std::vector<const CConsoleEntry*> entries;    // per row and spelling
};
SFirstLook g_firstLook;

// Gives the four spellings that must lead to the same entry: as written, upper case, lower case
// and mixed. The mixed one raises the letters at even positions, so "wallet" becomes "WaLlEt".
std::vector<std::string> spellings(const char* name) {
    std::string mixed(name);
    for (size_t i = 0; i < mixed.size(); i += 2)
        mixed[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[i])));
    return {name, withCase(name, ::toupper), withCase(name, ::tolower), mixed};
}

// A googletest environment is set up after the static initialisers and before the first test, so
// this sees the registry as start-up left it, untouched by packs that tests mount later.
class CFirstLook : public testing::Environment {
public:
    void SetUp() override {
        // Taken before the lookups, so the count describes the state in which they were made.
        g_firstLook.packsMounted = mountedPackCount();
        for (const SCommandRow& r : kCommandRows)
            for (const std::string& spelling : spellings(r.name))
                g_firstLook.entries.push_back(consoleFindWord(spelling.c_str()));
    }
};
// Added during static initialisation because it must be known before the tests are run. Googletest
// takes ownership of the environment, so nothing here deletes it.
testing::Environment* const g_firstLookEnvironment = testing::AddGlobalTestEnvironment(new CFirstLook);

TEST(StartupRegistrations, TheMenuAndOnlineCommandsAreThereBeforeAnyDataFileIsRead) {
    EXPECT_EQ(g_firstLook.packsMounted, 0);
    // Runs through the stored entries in step with the rows, four to a row: "menu3d", the third
    // row, starts at 8. A missing command ends the test through the ASSERT, so the count cannot
    // slip for a later row.
    size_t look = 0;
    for (const SCommandRow& r : kCommandRows) {
        SCOPED_TRACE(r.name);
        // Separates a mistyped hash in the table from a command that is not registered.
        EXPECT_EQ(nameHashNoCase(r.name), r.hash) << "the name has the command's hash";
        const CConsoleEntry* entry = consoleFind(r.hash);
        ASSERT_NE(entry, nullptr);
        // The spellings come in the order the first look used. The checked at() turns a list that
        // is too short into a test failure instead of a read past its end.
        for (const std::string& spelling : spellings(r.name))
            EXPECT_EQ(g_firstLook.entries.at(look++), entry) << spelling;
        EXPECT_EQ(entry->levelBound, r.levelBound);
        // An entry carries either a command object or a function. Both pointers are checked, so
        // one that sets the wrong one, or both, fails.
        if (r.kind == Kind::object) {
            EXPECT_NE(entry->command, nullptr);
            EXPECT_EQ(entry->function, nullptr);
        } else {
            EXPECT_EQ(entry->command, nullptr);
            EXPECT_NE(entry->function, nullptr);
        }
    }
    // The rows cannot tell which object is registered, so for these two the entry is tied to the
    // very object the accessor returns.
    EXPECT_EQ(consoleFind(0x2abc3a7fu)->command, &backendCommand()) << "the backend command registers itself";
    EXPECT_EQ(consoleFindWord("wallet")->command, &walletCommand());
}

// The same keyword can be known to one table and unknown to the other: 0x59e50c1c gives 2 in the
// 3-D menu table and -1 in the item table, and 0x9494352d gives -1 and 2. Both lookups, by hash
// and by name, must agree on it.
TEST(StartupRegistrations, KeywordTablesAnswerTheirNamesAndHashesAndMinusOneOtherwise) {
    const struct {
        const char*          name;
        const CKeywordTable& table;
        const char*          keyword;
        uint32_t             hash;
        int32_t              value;
    } cases[] = {
        {"3-D menu x", menu3dOffsetKeywords(), ".cOffsetX", nameHashNoCaseConst(".cOffsetX"), 0},
        {"3-D menu y", menu3dOffsetKeywords(), ".cOffsetY", nameHashNoCaseConst(".cOffsetY"), 1},
        {"3-D menu z", menu3dOffsetKeywords(), ".cOffsetZ", 0x59e50c1cu, 2},
        {"3-D menu z in capitals", menu3dOffsetKeywords(), ".COFFSETZ", 0x59e50c1cu, 2},
        {"3-D menu, not an offset", menu3dOffsetKeywords(), ".cScaleX", 0x9494352du, -1},
        {"item x", menuItemCursorKeywords(), ".cOffsetX", nameHashNoCaseConst(".cOffsetX"), 0},
        {"item y", menuItemCursorKeywords(), ".cOffsetY", nameHashNoCaseConst(".cOffsetY"), 1},
        {"item scale x", menuItemCursorKeywords(), ".cScaleX", 0x9494352du, 2},
        {"item scale y", menuItemCursorKeywords(), ".cScaleY", 0x9494250cu, 3},
        {"item, no z", menuItemCursorKeywords(), ".cOffsetZ", 0x59e50c1cu, -1},
        {"item, empty name", menuItemCursorKeywords(), "", nameHashNoCaseConst(""), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Case does not count in the hash, which is why ".COFFSETZ" is listed with the same number
        // as ".cOffsetZ".
        EXPECT_EQ(nameHashNoCase(c.keyword), c.hash) << "the keyword has the table's hash";
        EXPECT_EQ(c.table.Value(c.hash), c.value);
        EXPECT_EQ(c.table.ValueOfName(c.keyword), c.value);
        // The rows that expect -1 rest on this default, as a real keyword value here starts at 0.
        EXPECT_EQ(c.table.DefaultValue(), -1);
    }
}

// Every module steps by the one tick length: the rate divided into one in
// double precision, as a float.
TEST(StartupRegistrations, EveryModuleStepsByTheOneTickLength) {
    // The division is done in double and rounded to float once, the way the constants are expected
    // to be made.
    const float expected = static_cast<float>(1.0 / 60.0);
    const struct {
        const char* name;
        float       step;
    } steps[] = {
        {"the shared constant", kEngineTickLength},
        {"menu items", kMenuFixedStep},
        {"free camera", kFreeCameraStep},
        {"screen messages", kScreenMessageStep},
        {"the frame driver", CFrameDriverState{}.frameStep},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // Compares the bits. EXPECT_FLOAT_EQ would let a step pass that is up to four
        // representable values away, and modules would then drift apart over many ticks.
        EXPECT_EQ(std::memcmp(&s.step, &expected, sizeof expected), 0);
    }
    EXPECT_EQ(kEngineTickRate, 60.0);
}

// Only the number of locations is checked, so adding or removing one means changing the 27.
TEST(StartupRegistrations, TheServerLocationsTableIsBuiltWithTheModules) {
    EXPECT_EQ(serverLocations().size(), 27u);
}

TEST(StartupRegistrations, EveryCommandIsThereBeforeTheFirstLine) {
    for (const SRegistration& r : kRegistrations) {
        SCOPED_TRACE(r.name);
        const CConsoleEntry* entry = consoleFind(r.hash);
        ASSERT_NE(entry, nullptr);
        // None of these commands is tied to a level, which is why SRegistration has no column for
        // the flag.
        EXPECT_FALSE(entry->levelBound);
        if (r.command != nullptr)
            EXPECT_EQ(entry->command, r.command);
        else
            EXPECT_NE(entry->function, nullptr);
    }
    // A null in the table asks merely for some function, so "loadout" is pinned to its own
    // function here.
    EXPECT_EQ(consoleFind(nameHashNoCaseConst("loadout"))->function, &loadoutCommand);
    EXPECT_TRUE(loadoutCommandRegistered());
}

// "customize" is the program's own: every remote origin is refused, even
// for a line that would change nothing.
TEST(StartupRegistrations, TheCustomizeCommandRunsOnlyLocalLines) {
    // The same line without an origin must succeed first. That shows the refusals below come from
    // the origin and not from the line.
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
    // Free text that names no command: the entry is fetched by hash and executed directly, without
    // going through a typed console line. The counter is compared with its earlier value because
    // the command object is shared by the whole program.
    CConsoleArgs args("anything at all");
    consoleFind(kPlayerBaseCommandHash)->command->Execute(args);
    EXPECT_EQ(playerBaseCommand().lines, before + 1);
}

using StartupRegistrationsDeathTest = testing::Test;

// The suite's name ends in DeathTest, which makes googletest run it ahead of the ordinary suites.
// EXPECT_EXIT runs its statement in a child process, so the parent's registry stays as it was and
// the next row again meets a single registration.
TEST_F(StartupRegistrationsDeathTest, ASecondRegistrationOfAMenuOrOnlineCommandIsFatal) {
    for (const SCommandRow& r : kCommandRows) {
        SCOPED_TRACE(r.name);
        // Registering "wallet" as "WALLET" must collide too, since the hash ignores case.
        const std::string upper = withCase(r.name, ::toupper);
        static CFunctionCommand another([](CConsoleArgs&, CBaseObject*) {}, false);
        // The child has to exit with code 3 and print the message; another kind of crash does not
        // pass.
        EXPECT_EXIT(consoleRegister(&another, nameHashNoCase(upper.c_str()), upper.c_str()),
                    testing::ExitedWithCode(3), "console command registered twice");
    }
}

TEST_F(StartupRegistrationsDeathTest, ASecondRegistrationOfAnyOfThemIsFatal) {
    for (const SRegistration& r : kRegistrations) {
        SCOPED_TRACE(r.name);
        // Both ways in are tried against a row, a plain function and a command object, whatever
        // kind the row itself has.
        EXPECT_EXIT(consoleRegisterFn(r.hash, [](CConsoleArgs&, CBaseObject*) {}, false),
                    testing::ExitedWithCode(3), "console command registered twice");
        // An object unrelated to most of the rows: what collides is the hash, not the object
        // registered under it.
        static CPlayerBaseCommand another;
        EXPECT_EXIT(consoleRegister(&another, r.hash), testing::ExitedWithCode(3),
                    "console command registered twice");
    }
}

}  // namespace
