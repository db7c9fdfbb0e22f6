/*
 * Checks the small free functions behind the player's HUD, menus, console lines and mouse input,
 * by calling them with fixed values and reading back results, symbols or queued console text. Much
 * of their effect lands in global state: the symbol table, the queue of pending console lines, the
 * game mode, the session flags and the button masks. Several tests therefore save and restore such
 * state or clear it around their checks, and a new test that changes it must do the same to stay
 * independent of the running order.
 */
#include "game/player/playerHudServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/matchState.h"
#include "game/player/playerMatch.h"
#include "game/player/playerServices.h"
#include "tests/support/heardSounds.h"

namespace {

TEST(PlayerHudServices, TutorialActionBits) {
    // Words are compared whole and without regard to case: "setorder" and "setorder_cap" have bits
    // of their own, while "setorder_x" matches neither and gives 0.
    const struct {
        const char* word;
        uint32_t    bit;
    } cases[] = {
        {"move", 1u << 0},          {"FIRE", 1u << 2},           {"setorder", 1u << 8},
        {"setorder_cap", 1u << 9},  {"recycle", 1u << 15},       {"lvlability1", 1u << 16},
        {"lvlability5", 1u << 20},  {"setorder_x", 0},           {"lvlability6", 0},
    };
    for (const auto& c : cases) {
        const CConsoleArgs args(std::string("player tutorial ") + c.word);
        EXPECT_EQ(tutorialActionBit(args, 2), c.bit) << c.word;
    }
    EXPECT_EQ(tutorialActionBit(CConsoleArgs("player"), 2), 0u) << "a missing word";
}

TEST(PlayerHudServices, SmallTexts) {
    std::string text = "Tank_";
    trimTrailingUnderscore(text);
    EXPECT_EQ(text, "Tank");
    trimTrailingUnderscore(text);
    EXPECT_EQ(text, "Tank") << "one underscore at most";

    CRotationList list;
    EXPECT_EQ(nextInRotation(list), "");
    list.entries = {"a", "b", "c"};
    std::string seen;
    // The list remembers its place between calls and wraps after the last entry, so five calls on
    // three entries give a, b, c, a, b.
    for (int i = 0; i < 5; ++i) seen += nextInRotation(list);
    EXPECT_EQ(seen, "abcab");
}

TEST(PlayerHudServices, HudMenuByMode) {
    const int saved = GameMode;
    const struct {
        int         mode;
        const char* menu;
    } cases[] = {{0, "hudMain"}, {1, "hudMain"}, {3, "hudChallenge"}, {5, "hudChallenge"},
                 {6, "hudMain"}, {7, "hudChallenge"}};
    for (const auto& c : cases) {
        GameMode = c.mode;
        EXPECT_STREQ(hudMenuName(), c.menu) << c.mode;
    }
    GameMode = saved;
}

TEST(PlayerHudServices, SymbolsAndLines) {
    symSet("ArmySale3", "1");
    clearArmySaleSymbols();
    EXPECT_STREQ(symGetPtr("ArmySale3"), "0");

    consoleCancelAll();
    resetDesyncAnnounced();
    announceDesync(1234);
    // The second frame number is dropped, since the announcement is held back by a flag and not by
    // comparing frames. resetDesyncAnnounced below opens it again.
    announceDesync(1300);
    ASSERT_EQ(consolePendingLiveCount(), 1) << "once per match";
    EXPECT_EQ(std::string(consolePendingQueue().back()->text), "net chat (Detected Desync f=1234)");
    resetDesyncAnnounced();
    announceDesync(99);
    EXPECT_EQ(consolePendingLiveCount(), 2);
    consoleCancelAll();
}

TEST(PlayerHudServices, MenuFloat) {
    float value = -1.0f;
    // Time 9 in a loop of period 4 is 1 into its third round, a quarter of the way: 10 + 0.25 x
    // (20 - 10) = 12.5.
    ASSERT_TRUE(menuFloatAt(10.0f, 20.0f, 4.0f, 9.0, value));
    EXPECT_FLOAT_EQ(value, 12.5f);
    // A period that is zero, negative or not finite is refused, and the output keeps the -1 it was
    // given.
    for (float period : {0.0f, -2.0f, NAN, INFINITY}) {
        value = -1.0f;
        EXPECT_FALSE(menuFloatAt(10.0f, 20.0f, period, 9.0, value)) << period;
        EXPECT_EQ(value, -1.0f);
    }

    symSet("_menufloat", "untouched");
    EXPECT_TRUE(consoleExecute("genMenuFloat loop 0 1 0"));
    EXPECT_STREQ(symGetPtr("_menufloat"), "untouched") << "a period of 0 does nothing";
    EXPECT_TRUE(consoleExecute("genMenuFloat loop 0 1"));
    EXPECT_STREQ(symGetPtr("_menufloat"), "untouched");
    // The running clock decides the position in the loop, so equal ends are used to make the
    // result 5 at whatever moment the test runs.
    EXPECT_TRUE(consoleExecute("genMenuFloat loop 5 5 1"));
    EXPECT_EQ(symGetFloat("_menufloat"), 5.0f);
}

TEST(PlayerHudServices, ChallengeStars) {
    SChallengeInfo info;
    info.stars[0] = 60.0f;
    info.stars[1] = 67.5f;
    info.stars[2] = 72.0f;
    const struct {
        // Times are in milliseconds and limits in seconds, and a limit itself still counts: 60000
        // earns three stars, 60001 two. The next time is the limit of the next better rating, or 0
        // once there are three stars.
        int   ms;
        int   stars;
        float next;
    } cases[] = {{59999, 3, 0.0f}, {60000, 3, 0.0f}, {60001, 2, 60.0f}, {67500, 2, 60.0f},
                 {67501, 1, 67.5f}, {72000, 1, 67.5f}, {72001, 0, 72.0f}};
    for (const auto& c : cases) {
        EXPECT_EQ(info.StarsForTime(c.ms), c.stars) << c.ms;
        EXPECT_EQ(info.NextStarTime(c.ms), c.next) << c.ms;
    }
}

TEST(PlayerHudServices, PreGameTimerRoundsToTheNearestSecond) {
    const float saved = preGameSeconds;
    const struct {
        float seconds;
        int   shown;
    } cases[] = {{2.6f, 3}, {2.4f, 2}, {0.0f, 0}, {0.5f, 1}};
    for (const auto& c : cases) {
        preGameSeconds = c.seconds;
        publishPreGameTimer();
        EXPECT_EQ(symGetInt("_PreGameTimer"), c.shown) << c.seconds;
    }
    preGameSeconds = saved;
}

TEST(PlayerHudServices, UnlockMarkerIsCutOnlyInAPlainNetworkGame) {
    struct Case {
        const char* what;
        uint32_t    sessionFlags;
        const char* netMode;     // null: no symbol
        const char* uGame;       // null: no symbol (counts as on)
        const char* expected;
    };
    const Case cases[] = {
        {"offline", 0, nullptr, "0", "TankU"},
        {"network game", kSessionNetGame, "pvp", "0", "Tank"},
        {"coop network game", kSessionNetGame, "coop", "0", "TankU"},
        {"pve network game", kSessionNetGame, "PVE", "0", "TankU"},
        {"unlocks switched on", kSessionNetGame, nullptr, "1", "TankU"},
        {"no u_game symbol", kSessionNetGame, nullptr, nullptr, "TankU"},
    };
    for (const Case& c : cases) {
        // Symbols left from the previous row would decide this one, above all where a null entry
        // stands for a symbol that must not exist.
        symTableReset();
        setSessionFlags(c.sessionFlags);
        if (c.netMode != nullptr) symSet("NetMode", c.netMode);
        if (c.uGame != nullptr) symSet("u_game", c.uGame);
        std::string name = "TankU";
        trimTrailingUMarker(name, "_shortName");
        EXPECT_EQ(name, c.expected) << c.what;
        // The symbol is written only when the marker was cut, so its existence is checked in both
        // directions.
        const bool stored = std::string(c.expected) == "Tank";
        EXPECT_EQ(symExists("_shortName"), stored) << c.what;
        if (stored) {
            EXPECT_STREQ(symGetPtr("_shortName"), "Tank") << c.what;
        }
    }
    std::string plain = "Tank";
    trimTrailingUMarker(plain, "_shortName");
    EXPECT_EQ(plain, "Tank");
    setSessionFlags(0);
    symTableReset();
}

TEST(PlayerHudServices, MouseButtonTests) {
    // A new press needs all asked buttons to have been up before. Holding is judged over both
    // masks too: with buttons 1 and 2 asked and only one down before, neither test is true.
    const struct {
        uint32_t previous;
        uint32_t current;
        uint32_t mask;
        bool     justPressed;
        bool     held;
    } cases[] = {
        {0, 1, 1, true, false},
        {1, 1, 1, false, true},
        {1, 0, 1, false, false},
        {0, 3, 3, true, false},
        {1, 3, 3, false, false},   // one of the two was down already
        {4, 5, 1, true, false},    // another button does not matter
        {0, 0, 0, false, false},   // no button asked
    };
    for (const auto& c : cases) {
        // The setter takes the current mask first, the reverse of the order in the table.
        setMouseButtonMasks(c.current, c.previous);
        EXPECT_EQ(mouseButtonJustPressed(c.mask), c.justPressed) << c.previous << " " << c.current;
        EXPECT_EQ(mouseButtonHeld(c.mask), c.held) << c.previous << " " << c.current;
    }
    setMouseButtonMasks(0, 0);
}

TEST(PlayerHudServices, NamedSoundPlaysAtThePosition) {
    sound_test::resetHeard();
    sound_test::listenFor({"Ping"});
    playNamedSoundAt("Ping", {1.0f, 2.0f, 3.0f});
    playNamedSoundAt("", {1.0f, 2.0f, 3.0f});
    const auto heard = sound_test::heardVoices();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "Ping");
    EXPECT_EQ(heard[0].voice.z, 3.0f);
    sound_test::resetHeard();
}

using PlayerHudServicesDeathTest = testing::Test;

TEST_F(PlayerHudServicesDeathTest, GenMenuFloatIsRegisteredOnce) {
    // The command already exists in this program, as the MenuFloat test runs it, so registering
    // the name again ends the process with code 3. EXPECT_EXIT runs the statement in a child
    // process, which keeps the test run itself alive.
    EXPECT_EXIT(consoleRegisterFn(nameHashNoCase("genMenuFloat"), [](CConsoleArgs&, CBaseObject*) {}, false),
                testing::ExitedWithCode(3), "console command registered twice");
}

}  // namespace
