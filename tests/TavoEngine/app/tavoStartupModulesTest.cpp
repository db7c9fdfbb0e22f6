// The start-up list of the graphics, sound and input layers: its rows are
// built in order and released backwards, every command of these layers is
// in the console's map before the first line (once, under its own name,
// with its level-bound flag, answering in any letter case), and a second
// registration of any of them is fatal.

#include "TavoEngine/app/tavoStartupModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

std::vector<std::string> g_order;

template <int N>
void building() { g_order.push_back("build " + std::to_string(N)); }
template <int N>
void releasing() { g_order.push_back("release " + std::to_string(N)); }

TEST(StartupModules, RowsAreBuiltInOrderAndReleasedBackwards) {
    const CStartupModule rows[] = {
        {"first", building<1>, releasing<1>},
        {"nothing to build", nullptr, releasing<2>},
        {"nothing to release", building<3>, nullptr},
        {"last", building<4>, releasing<4>},
    };
    CModuleList list(rows, std::size(rows));
    g_order.clear();
    list.Build();
    list.Build();   // once
    EXPECT_EQ(list.Built(), 4u);
    list.Release();
    list.Release();   // once
    EXPECT_EQ(g_order, (std::vector<std::string>{"build 1", "build 3", "build 4", "release 4", "release 2",
                                                 "release 1"}));

    // Built again after a release, the same order again.
    g_order.clear();
    list.Build();
    list.Release();
    EXPECT_EQ(g_order, (std::vector<std::string>{"build 1", "build 3", "build 4", "release 4", "release 2",
                                                 "release 1"}));
}

TEST(StartupModules, TheEngineListHasEveryModuleOnce) {
    size_t count = 0;
    const CStartupModule* rows = startupModuleRows(count);
    ASSERT_EQ(count, 34u);
    EXPECT_STREQ(rows[0].name, "skinning palette and mesh instance pool");
    EXPECT_STREQ(rows[count - 1].name, "navigation debug drawing");
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) names.emplace_back(rows[i].name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

// The commands of these layers, as registered: name and level-bound flag.
struct Registration {
    const char* name;
    bool        levelBound;
};
const Registration kRegistrations[] = {
    {"pfx", true},           {"inputBinding", false},      {"input", false},     {"fnt", false},
    {"anim", false},         {"rumble", false},            {"camShake", false},  {"decals", false},
    {"playerinputpause", false}, {"cbinding", false},      {"echo", false},      {"log", false},
    {"clearmap", false},     {"loadmap", false},           {"loadmenu", false},  {"clearmenu", false},
    {"loadPrefab", false},   {"mdlProp", false},           {"addAnim", false},   {"addUIAnim", false},
    {"stopAnim", false},     {"gfx", false},               {"freecamera", false}, {"alienfx", false},
    {"music", false},        {"managedSoundLoop", false},  {"playSoundForPlayer", true},
    {"playSound", true},     {"announce", true},           {"sound", false},     {"floatsym", false},
    {"gameui", false},       {"menu3d", false},            {"gamemsg", true},    {"gmnr", true},
    {"gmsg", true},
};

std::string withCase(const char* name, int (*change)(int)) {
    std::string out(name);
    for (char& c : out) c = static_cast<char>(change(static_cast<unsigned char>(c)));
    return out;
}

TEST(StartupModules, EveryCommandIsRegisteredOnceWithItsFlagBeforeTheFirstLine) {
    // The start-up list's sound row puts the sound commands in; the rest
    // are there from their own files.
    startupModulesBuild();
    for (const Registration& r : kRegistrations) {
        SCOPED_TRACE(r.name);
        const CConsoleEntry* entry = consoleFind(nameHashNoCase(r.name));
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->name, nullptr);
        EXPECT_STREQ(entry->name, r.name) << "registered under its own name";
        EXPECT_EQ(entry->levelBound, r.levelBound);
        EXPECT_TRUE(entry->command != nullptr || entry->function != nullptr);
        std::string mixed(r.name);
        for (size_t i = 0; i < mixed.size(); i += 2)
            mixed[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[i])));
        for (const std::string& spelling :
             {withCase(r.name, ::toupper), withCase(r.name, ::tolower), mixed, "|" + std::string(r.name)})
            EXPECT_EQ(consoleFindWord(spelling.c_str()), entry) << spelling;
    }
    EXPECT_EQ(firstWrongStartupCommand(), nullptr);
    size_t count = 0;
    startupCommands(count);
    EXPECT_EQ(count, std::size(kRegistrations)) << "the start-up check covers the same commands";
}

TEST(StartupModules, AnotherStartUpKeepsTheSoundCommandsAnswer) {
    startupModulesBuild();
    registerSoundCommands(true);   // sound output started: the commands answer
    startupModulesRelease();
    startupModulesBuild();         // the program started again in this process
    EXPECT_TRUE(soundFrontState().commandsOn);
    registerSoundCommands(false);
}

TEST(StartupModules, EchoAndLogRunAndDoNothing) {
    for (const char* line : {"echo hello there", "LOG something", "Echo"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(consoleExecute(line));
    }
    EXPECT_EQ(consoleFindWord("echo")->function, consoleFindWord("log")->function) << "one shared handler";
}

using StartupModulesDeathTest = testing::Test;

TEST_F(StartupModulesDeathTest, ASecondRegistrationOfAnyOfThemIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Registration& r : kRegistrations) {
        SCOPED_TRACE(r.name);
        const std::string upper = withCase(r.name, ::toupper);
        EXPECT_EXIT(
            {
                startupModulesBuild();   // start-up as the program runs it, then one more
                consoleRegisterFn(nameHashNoCase(upper.c_str()), [](CConsoleArgs&, CBaseObject*) {}, false,
                                  upper.c_str());
            },
            testing::ExitedWithCode(3), "console command registered twice");
    }
}

TEST_F(StartupModulesDeathTest, AMissingCommandStopsStartUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Gone final : CCommand {
        void Execute(CConsoleArgs&) override {}
    };
    EXPECT_EXIT(
        {
            // The "pfx" object taken out of the map, as if its file were
            // never linked.
            const CConsoleEntry* pfx = consoleFind(nameHashNoCase("pfx"));
            if (pfx != nullptr && pfx->command != nullptr) pfx->command->~CCommand();
            startupModulesBuild();
        },
        testing::ExitedWithCode(3), "console command pfx is not registered");
}

}  // namespace
