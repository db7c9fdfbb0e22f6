// The account level from the wallet's experience, the set-up that runs when
// account data arrives (loadout symbols, queued toggles, greeting), the
// level-up lines and the game log's news lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/frontEndCommands.h"
#include "game/frontend/progression.h"
#include "game/frontend/quests.h"
#include "game/frontend/social.h"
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

// A small catalogue: a craft, a pet with a display name and a colour in the
// unlock records, two unit types; "Striker" and "Tank" unlock at level 3.
const char* const kUnlocks =
    "unlockType Striker {\n category Varn\n plevelreq 3\n}\n"
    "unlockType Robo_Pup {\n category Pet\n commonName \"Robo Pup\"\n}\n"
    "unlockType Red {\n category Color\n}\n"
    "unlockType Hidden {\n category Varn\n}\n";

// A test feeds the wallet and the symbols, runs persistenceInit or a console command, and then
// reads the symbols and the console lines left pending. The state behind this is global, which is
// why reset runs before and after each test and between the cases of several tables.
class Progression : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // Also unmounts the packs and empties both catalogues, so a test that needs them must call
    // loadCatalogues again afterwards. Pending lines are drained last, which also drops anything
    // the earlier resets queued.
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
        script_test::drainPending();
    }

    // Mounts the unlock records and the unit types as files and loads both. The counts, 4 records
    // and 3 types, catch a block that failed to parse. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE, because a failed ASSERT here returns only from this function.
    static void loadCatalogues() {
        const std::string types = test_units::typeBlock("Tank", 1, "plevelreq 3\n") +
                                  test_units::typeBlock("MineLight", 7) + test_units::typeBlock("Infantry", 0);
        ASSERT_NO_FATAL_FAILURE(
            test_packs::mountMembers({{kUnlockCatalogueFile, kUnlocks}, {kUnitTypeInfoFile, types}}));
        loadUnlockCatalogue();
        loadUnitTypeTable();
        ASSERT_EQ(unlockCatalogueCount(), 4);
        ASSERT_EQ(unitTypeCount(), 3);
    }

    // Changes the wallet alone. Level and symbols follow only once persistenceInit, updateXp or
    // the matching console command runs.
    static void setExperience(int32_t xp) { storeState().experience = xp; }

    // Copies the text of the pending lines in order and leaves them pending, so several checks can
    // look at the same queue.
    static Strings queued() {
        Strings lines;
        for (const auto& p : script_test::pendingLines()) lines.push_back(p.text);
        return lines;
    }
    static bool queuedLine(const std::string& line) {
        const Strings lines = queued();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Searching backwards from position 0 can match only at the very start of the line, which
    // makes this a prefix test.
    static bool queuedStarting(const std::string& prefix) {
        for (const std::string& l : queued())
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // Gives an unset symbol a text of its own, so that it cannot be mistaken for one that is set
    // but empty.
    static std::string sym(const char* name) {
        const char* value = symGetPtr(name);
        return value != nullptr ? value : "<missing>";
    }
};

TEST_F(Progression, TheCumulativeTableAddsTheRequirements) {
    persistenceInit();
    const ProgressionState& s = progressionState();
    EXPECT_EQ(s.requirements[0], 180);
    EXPECT_EQ(s.requirements[29], 5000);
    EXPECT_EQ(s.cumulative[0], 180);
    // 180 for level 1 plus 196 for level 2. The entry at index n is the total at which level n + 2
    // begins, so level 3 begins at 376.
    EXPECT_EQ(s.cumulative[1], 376);
    EXPECT_EQ(s.cumulative[29], 79326);
    // From index 29 on each level costs 5000: 79326 plus 969 times 5000 is 4924326.
    EXPECT_EQ(s.cumulative[998], 4924326);
}

// Most totals sit on either side of a threshold. For example, level 5 begins at 816 and needs 780,
// so 1206 is 390 points in, exactly half. At level 999 there is no next level: the text becomes
// MAX, the next level is empty, progress is full and the span is a fixed 1000.
TEST_F(Progression, ExperienceGivesTheLevelItsProgressAndItsSymbols) {
    struct Case {
        const char* name;
        int32_t     xp;
        int         level;
        const char* expProg;
        const char* next;
        float       progress;
        int         toNext;
        float       span;
    };
    const Case cases[] = {
        {"no experience", 0, 1, "0 / 180", "2", 0.0f, 180, 180.0f},
        {"a negative total counts as none", -50, 1, "0 / 180", "2", 0.0f, 180, 180.0f},
        {"the lowest total", INT32_MIN, 1, "0 / 180", "2", 0.0f, 180, 180.0f},
        {"one short of level 2", 179, 1, "179 / 180", "2", 179.0f / 180.0f, 1, 180.0f},
        {"level 2 begins", 180, 2, "0 / 196", "3", 0.0f, 196, 196.0f},
        {"half through level 5", 1206, 5, "390 / 780", "6", 0.5f, 390, 780.0f},
        {"level 29's last point", 74325, 29, "5,183 / 5,184", "30", 5183.0f / 5184.0f, 1, 5184.0f},
        {"level 30 needs 5000", 74326, 30, "0 / 5,000", "31", 0.0f, 5000, 5000.0f},
        {"level 31, past the table", 79326, 31, "0 / 5,000", "32", 0.0f, 5000, 5000.0f},
        {"one short of the top", 4919325, 998, "4,999 / 5,000", "999", 4999.0f / 5000.0f, 1, 5000.0f},
        {"the top", 4919326, 999, "MAX", "", 1.0f, 0, 1000.0f},
        {"far beyond the top", 2147483647, 999, "MAX", "", 1.0f, 0, 1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty symbols, so a value left by the previous total cannot
        // satisfy a check.
        reset();
        setExperience(c.xp);
        persistenceInit();
        EXPECT_EQ(localPlayerLevel(), c.level);
        EXPECT_EQ(sym("P_Level"), std::to_string(c.level));
        EXPECT_EQ(sym("P_ExpProg"), c.expProg);
        EXPECT_EQ(sym("P_LevelNext"), c.next);
        EXPECT_FLOAT_EQ(levelProgress(), c.progress);
        EXPECT_EQ(xpToNextLevel(), c.toNext);
        EXPECT_FLOAT_EQ(levelXpSpan(), c.span);
    }
}

TEST_F(Progression, OnlyALaterChangeAnnouncesTheLevelAndItsUnlocks) {
    ASSERT_NO_FATAL_FAILURE(loadCatalogues());
    for (const char* name : {"Striker", "Tank"}) feedStoreItem(name, FedStoreItem());
    const char* const levelUp = "gamemsg log You have reached <Gd>Level 3</>";
    // One line joins both catalogues: Striker's level comes from the unlock records and Tank's
    // from the unit types.
    const char* const unlocks = "gamemsg log New content available for unlock: Striker, Tank";

    // Account data arriving at level 3 greets, but announces nothing.
    setExperience(400);
    persistenceInit();
    EXPECT_EQ(localPlayerLevel(), 3);
    EXPECT_FALSE(queuedStarting("gamemsg log You have reached")) << "the set-up is silent";
    EXPECT_FALSE(queuedStarting("gamemsg log New content"));
    // Data sent again recomputes silently as well.
    script_test::drainPending();
    persistenceInit();
    EXPECT_FALSE(queuedStarting("gamemsg log You have reached"));

    // From level 2, experience that crosses into level 3 announces both.
    reset();
    ASSERT_NO_FATAL_FAILURE(loadCatalogues());
    for (const char* name : {"Striker", "Tank"}) feedStoreItem(name, FedStoreItem());
    setExperience(200);
    persistenceInit();
    // Drops the lines the set-up queued, so the comparison below can demand the entire queue: the
    // level line first, then the unlocks, and nothing else.
    script_test::drainPending();
    setExperience(400);
    // Level 3 runs from 376 to 587, so going from 200 to 400 crosses into it. This goes through
    // the console command, while the later step calls updateXp directly.
    ASSERT_TRUE(consoleExecute("varn updatexp"));
    EXPECT_EQ(queued(), (Strings{levelUp, unlocks}));
    EXPECT_EQ(sym("P_Level"), "3");

    // More experience inside the same level announces nothing.
    script_test::drainPending();
    setExperience(500);
    updateXp();
    EXPECT_TRUE(queued().empty());
    // The symbols are refreshed even when nothing is announced: 500 less 376 is 124, out of the
    // 212 that level 3 needs.
    EXPECT_EQ(sym("P_ExpProg"), "124 / 212");
}

TEST_F(Progression, TheSetUpRepairsTheLoadoutSymbols) {
    struct Case {
        const char* name;
        Strings     given;       // name, value pairs
        const char* symbol;
        const char* expected;
    };
    // A name must exist and also be of the right kind: Robo_Pup is in the catalogue but is a pet,
    // so it is refused as a craft. The fall-backs are fixed names that need not be in the
    // catalogue themselves; Blue and FighterA, for instance, are not in this one.
    const Case cases[] = {
        {"a craft outside the catalogue", {"VarnLocal", "Zeppelin"}, "VarnLocal", "FighterA"},
        {"a craft of the catalogue stays", {"VarnLocal", "Striker"}, "VarnLocal", "Striker"},
        {"a record of another kind", {"VarnLocal", "Robo_Pup"}, "VarnLocal", "FighterA"},
        {"an empty craft takes the custom one", {"VarnLocal", "", "PlayerVarn0", "Striker"}, "VarnLocal", "Striker"},
        {"a missing pet", {}, "Pet2Local", "NoPet"},
        {"a preset's pet", {"AL2P5", "Robo_Pup"}, "AL2P5", "Robo_Pup"},
        {"a missing preset colour", {}, "ALC7", "Blue"},
        {"the team colour's fall-back", {"TeamColor", "Red"}, "TeamColorWithLvl", "Red"},
        {"the own team colour", {"TeamColor", "Red", "TC0", "Blue"}, "TC0", "Red"},
        {"a preset colour with level from its colour", {"ALC3", "Red"}, "ALCWL3", "Red"},
        {"preset 6 has no colour fall-back", {"ALC6", "Red"}, "ALCWL6", "Blue"},
        {"a core part", {"Part7Local", "Striker"}, "Part7Local", "CorNone"},
        {"an unknown army unit in slot 3", {"ArmySlot3Custom0", "Zeppelin"}, "ArmySlot3Custom0", "MineLight"},
        {"a known army unit stays", {"ArmySlot3Custom0", "Tank"}, "ArmySlot3Custom0", "Tank"},
        {"a preset's missing army unit", {}, "AL0U5", "Infantry"},
        {"set 5 of slot 7", {}, "ArmySlot7Custom5", "MissileTank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        ASSERT_NO_FATAL_FAILURE(loadCatalogues());
        // Walks the list two at a time, name then value; an empty list sets nothing, which is how
        // the missing symbols are tested.
        for (size_t i = 0; i + 1 < c.given.size(); i += 2) symSet(c.given[i].c_str(), c.given[i + 1].c_str());
        persistenceInit();
        EXPECT_EQ(sym(c.symbol), c.expected);
    }

    // Without catalogues the symbols are left as they are.
    reset();
    symSet("VarnLocal", "Zeppelin");
    persistenceInit();
    EXPECT_EQ(sym("VarnLocal"), "Zeppelin");
    // Without catalogues, missing symbols are not filled in with defaults either.
    EXPECT_EQ(sym("ArmySlot3Custom0"), "<missing>");
}

TEST_F(Progression, TheSetUpQueuesTheScreensWorkAndGreetsByGrade) {
    struct Case {
        const char* name;
        int32_t     xp;
        const char* greeting;
    };
    // The totals pin the edges of the grades: 400 is level 3 and still Recruit, 700 is level 4 and
    // already Private. 129326 is the first point of level 41, being 79326 plus ten levels of 5000.
    const Case cases[] = {
        {"level 1", 0, "gamemsg log Welcome to <Gd>Quorvel</>, <W>Recruit Ann$P_Pass</>"},
        {"level 3", 400, "gamemsg log Welcome to <Gd>Quorvel</>, <W>Recruit Ann$P_Pass</>"},
        {"level 4", 700, "gamemsg log Welcome to <Gd>Quorvel</>, <W>Private Ann$P_Pass</>"},
        {"level 41", 129326, "gamemsg log Welcome to <Gd>Quorvel</>, <W>Admiral Ann$P_Pass</>"},
        {"level 999", 5000000, "gamemsg log Welcome to <Gd>Quorvel</>, <W>Admiral Ann$P_Pass</>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        setExperience(c.xp);
        // The name is shown as it is: a reference in it is not resolved.
        symSet("P_Name", "Ann$P_Pass");
        // Given a real value so that a resolved reference would show up in the greeting as
        // different text.
        symSet("P_Pass", "secret");
        // Stands for no chosen preset. The set-up must turn it into preset 0, both in the queued
        // line and in the stored symbol.
        symSet("ActiveLoadout", "-1");
        persistenceInit();
        const Strings lines = queued();
        // These lines are checked for presence only; their order among themselves is left open.
        for (const char* line : {"varn loadPreset 0", "varn gamePlayUpdate", "rooms genNeedWorldMapSetup",
                                 "customize reinitLockedSlotItemState", "gamemsg clearGameLog"})
            EXPECT_TRUE(queuedLine(line)) << line;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.greeting) << "the greeting comes last";
        // The log is cleared directly before the greeting. In the other order the greeting would
        // be wiped as soon as it was written.
        EXPECT_EQ(lines[lines.size() - 2], "gamemsg clearGameLog");
        EXPECT_EQ(sym("ActiveLoadout"), "0");
        EXPECT_EQ(sym("_CltV_"), "1");
        EXPECT_TRUE(persistenceReady());
    }
}

// The set-up's preset line loads the active preset, also before any value
// is stored for it (offline, a fresh account): the line always names a
// preset, and running it takes that preset's colour without a complaint.
TEST_F(Progression, TheSetUpLoadsTheActivePreset) {
    // A symbol that was never set and one that is empty are separate cases, and both must lead to
    // preset 0.
    const struct {
        const char* name;
        const char* active;     // nullptr: no such symbol
        const char* line;
        const char* stored;     // "ActiveLoadout" afterwards
        const char* color;      // the preset's team colour
    } cases[] = {
        {"never stored", nullptr, "varn loadPreset 0", "0", "Red"},
        {"empty", "", "varn loadPreset 0", "0", "Red"},
        {"none chosen", "-1", "varn loadPreset 0", "0", "Red"},
        {"preset 3", "3", "varn loadPreset 3", "3", "Green"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        if (c.active != nullptr) symSet("ActiveLoadout", c.active);
        // The two presets have different colours, so TeamColor shows afterwards which one was
        // really loaded.
        symSet("ALC0", "Red");
        symSet("ALC3", "Green");
        persistenceInit();
        EXPECT_TRUE(queuedLine(c.line));
        EXPECT_EQ(sym("ActiveLoadout"), c.stored);
        script_test::drainPending();
        // Reports from the set-up are discarded, so the count below covers only the preset line
        // itself.
        clearConsoleReports();
        // Runs the expected text directly instead of working through the queue, so the other
        // queued lines have no part in the result.
        EXPECT_TRUE(consoleExecute(c.line));
        EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        EXPECT_EQ(sym("TeamColor"), c.color);
    }
}

TEST_F(Progression, TheVarnSubCommandsReachTheState) {
    setExperience(270);   // level 2, 90 of 196
    persistenceInit();
    EXPECT_TRUE(persistenceReady());

    ASSERT_TRUE(consoleExecute("varn persistenceLvlProgress"));
    float value = 0.0f;
    ASSERT_TRUE(floatSymGet("_menufloat", value));
    // Progress from 0 to 1 is stretched to the range from -1 to 1: 90 of 196 is about 0.459, which
    // becomes about -0.082.
    EXPECT_FLOAT_EQ(value, 90.0f / 196.0f * 2.0f - 1.0f);

    ASSERT_TRUE(consoleExecute("varn clearPersistenceInit"));
    EXPECT_FALSE(persistenceReady());
    EXPECT_EQ(localPlayerLevel(), 2) << "clearing keeps the level";
    ASSERT_TRUE(consoleExecute("varn persistenceInit"));
    EXPECT_TRUE(persistenceReady());
}

TEST_F(Progression, TheGameLogListsNameWhatTheStoreOffers) {
    ASSERT_NO_FATAL_FAILURE(loadCatalogues());
    // State 1 puts an item in the new list and state 2 in the time-limited one, while a sale value
    // above zero puts it in the sale list.
    FedStoreItem isNew;
    isNew.state = 1;
    FedStoreItem timeLimited;
    timeLimited.state = 2;
    FedStoreItem onSale;
    onSale.saleValue = 20;
    FedStoreItem disabledNew;
    disabledNew.state = 1;
    // Hidden is new but disabled, so it must be absent from the What's New line.
    disabledNew.enabled = false;
    feedStoreItem("Striker", isNew);
    feedStoreItem("Infantry", isNew);
    feedStoreItem("Robo_Pup", timeLimited);
    feedStoreItem("Tank", onSale);
    feedStoreItem("Hidden", disabledNew);
    // The first three bundles end in 10 and count as on sale; BoosterPack ends in 0 and does not.
    feedBundles({{"BetaBundle", "", "", 5, 10},
                 {"PrimeBundle", "", "", 5, 10},
                 {"StarterPack", "", "", 5, 10},
                 {"BoosterPack", "", "", 5, 0}},
                {});
    feedBoughtBundle("PrimeBundle");
    // A bought bundle drops out of the sale list, as PrimeBundle does. StarterPack is bought too,
    // but its rebuy unlock brings it back.
    feedBoughtBundle("StarterPack");
    feedRebuyUnlock("StarterPack");

    struct Case {
        const char* line;
        Strings     queued;
    };
    // Names appear in readable form: Robo_Pup by its commonName, and BetaBundle as two words. A
    // level without unlocks, a missing level, an unknown list and no argument at all queue
    // nothing.
    const Case cases[] = {
        {"gamelog whatsNew", {"gamemsg log What's New: Striker, Infantry"}},
        {"gamelog timelimited", {"gamemsg log Time Limited: Robo Pup"}},
        {"gamelog onSale", {"gamemsg log On Sale: Tank, Beta Bundle, Starter Pack"}},
        {"gamelog levelUnlocks 3", {"gamemsg log New content available for unlock: Striker, Tank"}},
        {"gamelog levelUnlocks 4", {}},
        {"gamelog levelUnlocks", {}},
        {"gamelog news", {}},
        {"gamelog", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        script_test::drainPending();
        // The command counts as executed even when it has nothing to list, so the empty cases must
        // pass this check too.
        ASSERT_TRUE(consoleExecute(c.line));
        EXPECT_EQ(queued(), c.queued);
    }
}

}  // namespace
