// The account screens' operations behind "varn": loadout presets, the
// launch history and its colours, the stats page and its scroll position,
// the floating-number options and the new-player check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/progression.h"
#include "game/frontend/quests.h"
#include "game/frontend/social.h"
#include "game/frontend/varnOperations.h"
#include "game/match/varnCommand.h"
#include "game/online/serverLocations.h"
#include "game/online/wallet.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testPacks.h"
#include "tests/support/unitTypeFixtures.h"
#include "tests/support/walletFeed.h"

namespace {

using Strings = std::vector<std::string>;

// The operations work on process-wide state (symbols, packs, catalogues, the pending queue), so
// each test starts from a reset and leaves one behind. Tests that walk a table of cases call
// reset() again for each row.
class VarnOperations : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // Must cover every global that the tests below touch, or one row's leftovers would show up in
    // the next. The pending queue is drained last, so a line queued by an earlier step would go
    // too.
    static void reset() {
        unmountAllPacks();
        unlockCatalogueResetForTest();
        unitTypeTableResetForTest();
        walletFeedReset();
        progressionResetForTest();
        questsResetForTest();
        socialResetForTest();
        serverLocationsResetForTest();
        symTableReset();
        floatSymResetForTest();
        setStatsFirstRow(0);
        varnOperationsResetForTest();
        varnCommand().Reset();
        script_test::drainPending();
    }

    // The ASSERT needs a function returning void, and it returns from run() only: after a refused
    // line the test is marked failed but goes on to its next statement.
    static void run(const std::string& line) { ASSERT_TRUE(consoleExecute(line.c_str())) << line; }
    // Maps an absent symbol to a text of its own, so that a test can tell it from a symbol that
    // exists with the empty text.
    static std::string sym(const std::string& name) {
        const char* value = symGetPtr(name.c_str());
        return value != nullptr ? value : "<missing>";
    }
    static Strings queued() {
        Strings lines;
        for (const auto& p : script_test::pendingLines()) lines.push_back(p.text);
        return lines;
    }
};

// ---------------------------------------------------------------------------
// Launch history

// An entry of the history; "-" stands for the empty entry (all three
// symbols absent).
struct Entry {
    std::string mode, map, players;
    // Exact and case-sensitive on all three texts; "<missing>" and "" count as different, which
    // the tests rely on.
    bool operator==(const Entry& o) const { return mode == o.mode && map == o.map && players == o.players; }
};
using History = std::vector<Entry>;

// GoogleTest finds this by argument-dependent lookup and prints entries in this form when a
// comparison of histories fails.
void PrintTo(const Entry& e, std::ostream* os) { *os << "{" << e.mode << "|" << e.map << "|" << e.players << "}"; }

// game("A") is {"ModeA", "MapA", "A"}. Tags must hold no blanks, because the table test puts the
// three texts unquoted into a console line.
Entry game(const char* tag) { return {std::string("Mode") + tag, std::string("Map") + tag, tag}; }
const Entry kEmpty = {"<missing>", "<missing>", "<missing>"};

// Writes only the entries given and clears nothing. Slots past the end of the list keep what they
// had, so a test wanting a known history resets first.
void setHistory(const History& history) {
    for (size_t i = 0; i < history.size(); ++i) {
        // Skipping the empty entry leaves its symbols alone: they stay absent after a reset, or
        // keep what a test set by hand before the call.
        if (history[i] == kEmpty) continue;
        const std::string n = std::to_string(i);
        symSet(("HistoryMode" + n).c_str(), history[i].mode.c_str());
        symSet(("HistoryMap" + n).c_str(), history[i].map.c_str());
        symSet(("HistoryPlayers" + n).c_str(), history[i].players.c_str());
    }
}

// Reads the full kLaunchHistoryLength slots whatever was set, so an expected history must spell
// out each slot, absent ones as kEmpty.
History readHistory() {
    History out;
    auto value = [](const std::string& name) {
        const char* v = symGetPtr(name.c_str());
        return std::string(v != nullptr ? v : "<missing>");
    };
    for (int i = 0; i < kLaunchHistoryLength; ++i) {
        const std::string n = std::to_string(i);
        out.push_back({value("HistoryMode" + n), value("HistoryMap" + n), value("HistoryPlayers" + n)});
    }
    return out;
}

TEST_F(VarnOperations, LaunchHistoryAddsAndPromotes) {
    const History full = {game("A"), game("B"), game("C"), game("D"), game("E")};
    struct Case {
        const char* name;
        History     before;
        const char* sub;     // "addLaunchHistory" or "promoteLaunchHistory"
        Entry       texts;
        History     after;
    };
    // Where a full history takes a new entry, the others move down one and the last falls off.
    // From an empty history the absent entries move down as well, and copying an absent symbol
    // writes the empty text: slots 1 to 4 then read "" and not "<missing>".
    const Case cases[] = {
        {"adding an entry already at position 3 changes nothing", full, "addLaunchHistory", game("D"), full},
        {"promoting position 3 moves it up, shifts 0-2, leaves 4", full, "promoteLaunchHistory", game("D"),
         {game("D"), game("A"), game("B"), game("C"), game("E")}},
        {"promoting the last entry", full, "promoteLaunchHistory", game("E"),
         {game("E"), game("A"), game("B"), game("C"), game("D")}},
        {"promoting the top entry changes nothing", full, "promoteLaunchHistory", game("A"), full},
        {"promoting an unknown entry changes nothing", full, "promoteLaunchHistory", game("Z"), full},
        {"a new entry to a full history drops entry 4", full, "addLaunchHistory", game("Z"),
         {game("Z"), game("A"), game("B"), game("C"), game("D")}},
        {"a new entry to an empty history", {}, "addLaunchHistory", game("Z"),
         {game("Z"), {"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}}},
        {"texts compare with case", full, "addLaunchHistory", {"modeb", "MapB", "B"},
         {{"modeb", "MapB", "B"}, game("A"), game("B"), game("C"), game("D")}},
        {"all three texts must match", full, "promoteLaunchHistory", {"ModeC", "MapC", "9"}, full},
    };
    for (const Case& c : cases) {
        // Needed for each row, since setHistory() would leave the previous row's entries in place;
        // the row that starts from an empty history follows rows that fill all five slots.
        reset();
        setHistory(c.before);
        run(std::string("varn ") + c.sub + " " + c.texts.mode + " " + c.texts.map + " " + c.texts.players);
        EXPECT_EQ(readHistory(), c.after) << c.name;
    }
}

// The entries move as texts: a blank, a "$name" reference and a missing
// symbol arrive as they were, and a peer's text stays one token.
TEST_F(VarnOperations, PromotedEntriesMoveWholeAndUnexpanded) {
    // The bait: if "$Secret" were expanded anywhere on the way, an entry would read "leaked".
    symSet("Secret", "leaked");
    symSet("HistoryMode0", "Co op");
    symSet("HistoryMap0", "$Secret");   // HistoryPlayers0 is absent
    // kEmpty here means "leave slot 0 as set above", so only slot 1 is written.
    setHistory({kEmpty, game("B")});
    const char* roomName = "Big Canyon";
    // A value set this way carries the one-token mark that symIsOneToken() reports; the promotion
    // has to carry it from slot 2 to slot 0 along with the text.
    symSetPeerValue("HistoryMap2", roomName, std::strlen(roomName));
    symSet("HistoryMode2", "Survival 2");
    symSet("HistoryPlayers2", "$Secret");

    // Called directly and not through run(), so no console parsing splits the blanks or expands
    // the "$" in the arguments before the comparison.
    promoteLaunchHistory("Survival 2", "Big Canyon", "$Secret");

    // Slot 2 moves to the top and slots 0 and 1 move down one. The absent players symbol of slot 0
    // arrives in slot 1 as the empty text, while slots 3 and 4 lie below the promoted position and
    // stay absent.
    const History expected = {{"Survival 2", "Big Canyon", "$Secret"}, {"Co op", "$Secret", ""}, game("B"), kEmpty,
                              kEmpty};
    EXPECT_EQ(readHistory(), expected);
    EXPECT_TRUE(symIsOneToken("HistoryMap0")) << "the peer's room name keeps its mark";
    EXPECT_FALSE(symIsOneToken("HistoryMap1"));
}

TEST_F(VarnOperations, HistoryColoursComeFromTheModesFirstLetters) {
    struct Case { const char* mode; const char* color; };
    // The first letter alone does not decide: "Survival" and "Sandbox" differ, as do "Coop", "CTF"
    // and "Challenge". A bare "S" gets the Sandbox colour and a bare "C" the Challenge colour.
    // Letters compare with case, so "pvp" falls to white like an empty or absent mode.
    const Case cases[] = {
        {"PvP", "0x8c3b2e"},      {"Survival", "0x518746"}, {"Sandbox", "0xddad2a"}, {"S", "0xddad2a"},
        {"Coop", "0xbd7422"},     {"CTF", "0x834c8a"},      {"Challenge", "0x4272aa"}, {"C", "0x4272aa"},
        {"pvp", "0xffffff"},      {"", "0xffffff"},         {nullptr, "0xffffff"},
    };
    for (const Case& c : cases) {
        reset();
        if (c.mode != nullptr) symSet("HistoryMode2", c.mode);
        run("varn genHistoryColors");
        EXPECT_EQ(sym("HistoryColor2"), c.color) << (c.mode != nullptr ? c.mode : "absent");
        EXPECT_EQ(sym("HistoryColor4"), "0xffffff") << "absent entries are white";
    }
}

// ---------------------------------------------------------------------------
// Presets

void setLoadout() {
    for (int slot = 0; slot < kPresetArmySlots; ++slot)
        symSet(("ArmySlot" + std::to_string(slot) + "Custom0").c_str(), ("Unit" + std::to_string(slot)).c_str());
    symSet("TeamColor", "Red");
    symSet("TeamColorWithLvl", "Red3");
    symSet("VarnLocal", "FighterNeo");
    symSet("PilotLocal", "Ace");
    symSet("ItemLocal", "Shield");
    // Flairs count from 1 to kPresetFlairs inclusive, unlike the army slots, which count from 0.
    for (int flair = 1; flair <= kPresetFlairs; ++flair)
        symSet(("Flair" + std::to_string(flair) + "Local").c_str(), ("Flair" + std::to_string(flair)).c_str());
}

// The lines a load queues for the army, in slot order: "varnMenus setUnitProp 0 Unit0" and so on.
// The default prefix matches the unit names of setLoadout().
Strings unitPropLines(const char* prefix = "Unit") {
    Strings lines;
    for (int slot = 0; slot < kPresetArmySlots; ++slot)
        lines.push_back("varnMenus setUnitProp " + std::to_string(slot) + " " + prefix + std::to_string(slot));
    return lines;
}

TEST_F(VarnOperations, SavedPresetLoadsBack) {
    setLoadout();
    run("varn savePreset 5");
    // The digit inside the name is the army slot and the last one the preset: AL7U5 is slot 7 of
    // preset 5.
    EXPECT_EQ(sym("AL0U5"), "Unit0");
    EXPECT_EQ(sym("AL7U5"), "Unit7");
    EXPECT_EQ(sym("ALC5"), "Red");
    EXPECT_EQ(sym("ALCWL5"), "Red3");
    EXPECT_EQ(sym("ALQV5"), "FighterNeo");
    EXPECT_EQ(sym("ALP5"), "Ace");
    EXPECT_EQ(sym("ALI5"), "Shield");
    EXPECT_EQ(sym("AL3F5"), "Flair3");
    EXPECT_TRUE(queued().empty()) << "saving queues nothing";

    // Empties the live loadout along with the preset, so whatever the load is seen to set can only
    // come from the preset symbols written by hand below.
    symTableReset();
    for (const char* name : {"AL0U5", "AL1U5", "AL2U5", "AL3U5", "AL4U5", "AL5U5", "AL6U5", "AL7U5"})
        symSet(name, (std::string("Unit") + name[2]).c_str());
    symSet("ALC5", "Red");
    symSet("ALCWL5", "Red3");
    symSet("ALQV5", "FighterNeo");
    symSet("ALP5", "Ace");
    symSet("AL1F5", "Flair1");
    symSet("ItemLocal", "Kept");   // the preset has no item
    run("varn loadPreset 5");
    EXPECT_EQ(sym("ArmySlot4Custom0"), "Unit4");
    EXPECT_EQ(sym("TeamColor"), "Red");
    EXPECT_EQ(sym("TC0"), "Red");
    EXPECT_EQ(sym("TeamColorWithLvl"), "Red3");
    EXPECT_EQ(sym("VarnLocal"), "FighterNeo");
    EXPECT_EQ(sym("PilotLocal"), "Ace");
    // The item is the exception among the copied symbols: an absent one leaves the live value
    // alone, whereas an absent flair overwrites it with the empty text.
    EXPECT_EQ(sym("ItemLocal"), "Kept");
    EXPECT_EQ(sym("Flair1Local"), "Flair1");
    EXPECT_EQ(sym("Flair2Local"), "") << "a missing preset symbol copies as the empty text";

    // The order is part of the check: the craft first, then the units by slot, then one refresh
    // after all of them.
    Strings expected = {"varnMenus setQuorvelProp FighterNeo"};
    for (const std::string& line : unitPropLines()) expected.push_back(line);
    expected.push_back("menuCmd MC_CustomRefresh local");
    EXPECT_EQ(queued(), expected);
}

TEST_F(VarnOperations, OnlyUnitsPresetsTouchTheArmy) {
    setLoadout();
    run("varn savePreset 2 /onlyUnits");
    EXPECT_EQ(sym("AL6U2"), "Unit6");
    EXPECT_EQ(sym("ALC2"), "<missing>");
    EXPECT_EQ(sym("ALQV2"), "<missing>");

    // Changes the stored preset after saving, so the load has a difference to bring back; without
    // it the live army would already match.
    symSet("AL6U2", "Tank");
    run("varn loadPreset 2 /onlyUnits");
    EXPECT_EQ(sym("ArmySlot6Custom0"), "Tank");
    EXPECT_EQ(sym("VarnLocal"), "FighterNeo");
    Strings expected = unitPropLines();
    // Index 6 is slot 6 because a units-only load queues no craft line ahead of the units; in a
    // full load the same slot would sit at index 7.
    expected[6] = "varnMenus setUnitProp 6 Tank";
    expected.push_back("menuCmd MC_CustomRefresh local");
    EXPECT_EQ(queued(), expected);
}

TEST_F(VarnOperations, PresetsOutsideZeroToSevenDoNothing) {
    const char* const lines[] = {
        "varn savePreset 8", "varn savePreset -1", "varn loadPreset 8", "varn loadPreset -1",
        "varn savePreset 8 /onlyUnits", "varn loadPreset -1 /onlyUnits", "varn loadPreset first",
    };
    for (const char* line : lines) {
        reset();
        setLoadout();
        // Preset 0 gets a unit that differs from the live one. If "first" were read as 0, or -1
        // clamped to 0, the load would put "Tank" into army slot 0.
        symSet("AL0U0", "Tank");
        // Catches a refused save that writes anyway, as a symbol such as AL0U8 would raise the
        // count. The count misses overwritten values, hence the separate look at the army slot.
        const int before = symCount();
        run(line);
        EXPECT_EQ(symCount(), before) << line;
        EXPECT_EQ(sym("ArmySlot0Custom0"), "Unit0") << line;
        EXPECT_TRUE(queued().empty()) << line;
    }
    // The operations themselves refuse them too.
    for (int preset : {8, -1, 1 << 30}) {
        reset();
        const int before = symCount();
        savePreset(preset);
        saveArmyPresetUnits(preset);
        loadPreset(preset);
        loadArmyPresetUnits(preset, true);
        EXPECT_EQ(symCount(), before) << preset;
        EXPECT_TRUE(queued().empty()) << preset;
    }
}

// A unit or craft name goes into its queued line as one token, and the
// line is not expanded again.
TEST_F(VarnOperations, PresetNamesStayOneTokenInTheQueuedLines) {
    symSet("Secret", "leaked");
    symSet("ALQV1", "Big Craft");
    symSet("AL0U1", "$Secret");
    symSet("AL1U1", "Mine Light");
    loadPreset(1);
    const Strings lines = queued();
    // Stops before the indexing below if fewer lines were queued.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "varnMenus setQuorvelProp \"Big Craft\"");
    // No quotes here, as the text holds no blank; what keeps the "$" from being replaced later is
    // the line's expanded flag, checked below.
    EXPECT_EQ(lines[1], "varnMenus setUnitProp 0 $Secret");
    EXPECT_EQ(lines[2], "varnMenus setUnitProp 1 \"Mine Light\"");
    for (const CPendingCmd* p : consolePendingQueue()) {
        const std::string text(p->text, p->length);
        // rfind with position 0 is a starts-with test. Only the lines that carry preset names are
        // checked, not the closing menuCmd refresh.
        if (p->IsLive() && text.rfind("varnMenus ", 0) == 0) {
            EXPECT_TRUE(p->expanded) << text;
        }
    }
    EXPECT_EQ(sym("ArmySlot0Custom0"), "$Secret");
}

// ---------------------------------------------------------------------------
// Stats page

TEST_F(VarnOperations, StatsPageReadsTheLifetimeStats) {
    struct Case {
        const char*                              name;
        std::vector<std::pair<std::string, int>> stats;
        const char*                              symbol;
        const char*                              expected;
    };
    // Times read hours.minutes:seconds. Fifteen unset times of 20 minutes make 300 minutes,
    // "05.00:00"; with one set to 61500 ms, fourteen make 4:40:00, plus 61.5 s gives "04.41:01",
    // the half second dropped. The min_CapT0 and GameLength values are in seconds: 75 is 1:15 and
    // 3725 is 1:02:05.
    const Case cases[] = {
        {"all best times absent: fifteen times twenty minutes", {}, "StatChalTT", "05.00:00"},
        {"a set best time counts its milliseconds", {{"min_CapT2m", 61500}}, "StatChalTT", "04.41:01"},
        {"a zero best time counts as unset", {{"min_WinT2m", 0}}, "StatChalTT", "05.00:00"},
        {"a challenge time of 0 reads N/A", {}, "StatCapC0T", "N/A"},
        {"a challenge time", {{"min_CapT0", 75}}, "StatCapC0T", "00.01:15"},
        {"the play time of 0 shows the clock", {}, "StatPlaytime", "00.00:00"},
        {"the play time", {{"GameLength", 3725}}, "StatPlaytime", "01.02:05"},
        {"no craft used: the first", {}, "StatPrefQV", "Striker"},
        {"the first of the most used", {{"UseSaucer", 5}, {"UseOsprey", 5}}, "StatPrefQV", "Saucer"},
        {"the most used", {{"UseSaucer", 5}, {"UseWarthog", 6}}, "StatPrefQV", "Warthog"},
        {"no referrer", {}, "StatReferredBy", "-"},
        {"a count under its own name", {{"LostVarnInAir", 17}}, "StatLostVarnInAir", "17"},
        {"stat names ignore case", {{"lostvarninair", 4}}, "StatLostVarnInAir", "4"},
        {"a count under another name", {{"VarnDestroyedEnemyVarn", 9}}, "StatQVKills", "9"},
        {"all kills add both counts", {{"VarnDestroyedAnyUnit", 3}, {"UnitDestroyedAnyUnit", 40}}, "StatUKT", "43"},
        {"a percentage", {{"max_Troll", 12}}, "Statmax_Troll", "+12%"},
        {"an absent count", {}, "StatCakes", "0"},
    };
    for (const Case& c : cases) {
        reset();
        for (const auto& s : c.stats) feedStat(s.first, s.second);
        run("varn updateAllStats");
        EXPECT_EQ(sym(c.symbol), c.expected) << c.name;
    }
}

TEST_F(VarnOperations, StatsPageNamesTheReferrer) {
    // The referrer comes from the store state, not from the fed stats, and its blank must survive
    // into the symbol.
    storeState().referredBy = "Zed Two";
    run("varn updateAllStats");
    EXPECT_EQ(sym("StatReferredBy"), "Zed Two");
}

TEST_F(VarnOperations, StatsPaneScrollsInStepsOfTwo) {
    struct Case { const char* name; float fraction; int visible; int firstLine; };
    const Case cases[] = {
        {"halfway with 20 lines shown", 0.5f, 20, 56},
        {"an odd count shows as many steps", 0.5f, 21, 56},
        {"the top", 0.0f, 20, 0},
        {"above the top", -0.4f, 20, 0},
        {"the bottom", 1.0f, 20, 112},
        {"past the bottom", 1.7f, 20, 112},
        {"a small fraction rounds to one step", 0.01f, 20, 2},
        {"a tiny fraction rounds to the top", 0.008f, 20, 0},
        {"everything fits", 0.5f, 132, 0},
        {"more room than lines", 1.0f, 200, 0},
        {"no visible lines", 1.0f, 0, 132},
        {"a negative count is none", 1.0f, -6, 132},
    };
    for (const Case& c : cases) {
        reset();
        floatSymSet("_StatsScroll", c.fraction);
        // The command takes the name of the float symbol, not its value, and looks the fraction up
        // itself.
        run("varn statsScrollUpdate _StatsScroll " + std::to_string(c.visible));
        EXPECT_EQ(statsFirstRow(), c.firstLine) << c.name;
    }
    // Starts from a row other than 0, so the check proves that the command wrote the top and did
    // not just leave the row alone.
    setStatsFirstRow(40);
    run("varn statsScrollUpdate _NoSuchFloat 20");
    EXPECT_EQ(statsFirstRow(), 0) << "an absent fraction is the top";
}

// ---------------------------------------------------------------------------
// Options and the new-player check

TEST_F(VarnOperations, FloatingNumberOptionsFollowTheirSymbols) {
    symSet("GameShowXPNumbers", "0");
    symSet("GameShowDmgNumbers", "1");
    symSet("GameShowMoneyNumbers", "false");
    run("varn gamePlayUpdate");
    const FloatingNumberOptions& o = floatingNumberOptions();
    EXPECT_FALSE(o.experience);
    EXPECT_TRUE(o.damage);
    EXPECT_TRUE(o.money) << "only a value beginning with '0' is false";
    EXPECT_TRUE(o.healing) << "a missing symbol counts as on";
    // The second update flips two options in opposite directions, showing that each run reads the
    // symbols afresh and can switch an option back on.
    symSet("GameShowHealingNumbers", "0");
    symSet("GameShowXPNumbers", "1");
    run("varn gamePlayUpdate");
    EXPECT_TRUE(floatingNumberOptions().experience);
    EXPECT_FALSE(floatingNumberOptions().healing);
}

TEST_F(VarnOperations, NewPlayerStartupWaitsForTheAccount) {
    struct Case {
        const char* name;
        bool        catalogues;
        bool        accountData;
        const char* serverScript;   // "_GotAutoExecSrv_"; null: absent
        int         level;
        Strings     queued;
    };
    // While something is still awaited, the check queues itself again; the loop at the end also
    // verifies the delay on that line.
    const Strings again = {"varn checkTutorial"};
    const Case cases[] = {
        {"no account data yet", true, false, "1", 1, again},
        {"no catalogues yet", false, true, "1", 1, again},
        {"the server's script has not run", true, true, "0", 1, again},
        {"a new player", true, true, "1", 1, {"menucmd MC_Welcome"}},
        {"an absent script flag counts as run", true, true, nullptr, 1, {"menucmd MC_Welcome"}},
        {"a returning player", true, true, "1", 2, {}},
    };
    for (const Case& c : cases) {
        reset();
        if (c.catalogues) {
            // The wrapper is needed because a fatal failure inside a helper returns from the
            // helper only. Mounting comes before the two loads, which read these files.
            ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(
                {{kUnlockCatalogueFile, "unlockType Red {\n category Color\n}\n"},
                 {kUnitTypeInfoFile, test_units::typeBlock("Infantry", 0)}}));
            loadUnlockCatalogue();
            loadUnitTypeTable();
        }
        if (c.accountData) persistenceInit();
        // Set even in the rows without account data, so a check that looked at level 1 alone would
        // open the welcome menu too early and fail them.
        setLocalPlayerLevel(c.level);
        // The symbol's text names the menu to open: it becomes the argument of the queued "menucmd
        // MC_Welcome".
        symSet("_NewPlayerStartup_", "MC_Welcome");
        if (c.serverScript != nullptr) symSet("_GotAutoExecSrv_", c.serverScript);
        // Discards lines queued by the set-up above, so the queue holds only what the check itself
        // adds.
        script_test::drainPending();
        run("varn checkTutorial");
        EXPECT_EQ(queued(), c.queued) << c.name;
        for (const auto& p : script_test::pendingLines()) {
            if (p.text == "varn checkTutorial") {
                EXPECT_FLOAT_EQ(p.delay, kTutorialRecheckSeconds) << c.name;
            }
        }
    }
}

}  // namespace
