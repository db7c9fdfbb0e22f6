// Quests: reading the definitions and their conditions, the account's
// state, the lists the panel shows and their row symbols, the evaluation
// at the end of a match, the backend's rewards and the "quests" command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoConsoleOrigin.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/quests.h"
#include "game/frontend/progression.h"
#include "game/online/backendEndpoints.h"
#include "game/player/playerRecord.h"
#include "tests/support/testPacks.h"
#include "tests/support/walletFeed.h"

namespace {

// Fixture for the tests that go through the game's global quest state: symbols, console queue,
// account state, quest list, last backend forms and player level. All of that outlives a test, so
// it is cleared on both sides of each one. The static helpers run the console queue after each
// call, because the symbols they are compared against are written by queued commands.
class Quests : public testing::Test {
protected:
    void SetUp() override {
        symTableReset();
        floatSymResetForTest();
        consoleCancelAll();
        walletFeedReset();
        questsResetForTest();
        backendEndpointsResetForTest();
        // Level 1 matters to the lists: a quest whose "lvl" is above the player's level is neither
        // shown nor evaluated, so tests that need such a quest raise the level themselves.
        setLocalPlayerLevel(1);
    }
    // Clears the same state again so that nothing leaks into tests outside this fixture, then
    // moves the level from the fixture's 1 to -1. The order matters, since SetUp would put the
    // level back to 1.
    void TearDown() override {
        SetUp();
        setLocalPlayerLevel(-1);
    }

    // Reads the text as the file, then runs what the rebuild queued.
    static void Load(const std::string& text) {
        questsInitFromText(text.data(), text.size());
        consoleFlushPending();
    }
    static void Publish(const char* prefix) {
        questsPublish(prefix);
        consoleFlushPending();
    }
    // A symbol that was never set reads as "<missing>", which keeps it apart from one set to an
    // empty text. Tests use this to show that a row was not written at all.
    static std::string Sym(const std::string& name) {
        const char* value = symGetPtr(name.c_str());
        return value != nullptr ? value : "<missing>";
    }
    // The names in the list's shown rows, "-" for a hidden row.
    static std::string Rows(const std::string& prefix) {
        std::string rows;
        for (int n = 0; n < kQuestRows; ++n) {
            const std::string i = std::to_string(n);
            // Only a Hidden symbol of exactly "1" gives "-". If the list was never published the
            // Hidden symbol is missing too, so the row reads "<missing>" and the comparison fails
            // instead of passing as an empty row.
            rows += (n ? " " : "") + (Sym(prefix + "Hidden" + i) == "1" ? "-" : Sym(prefix + "Name" + i));
        }
        return rows;
    }
    // Builds a match's counters with one slot per stat, zero unless named. The index from
    // statCounterByName is used unchecked, so each name passed must be a stat the game knows.
    static std::vector<int32_t> Counters(const std::vector<std::pair<const char*, int>>& values) {
        std::vector<int32_t> counters(kStatCount, 0);
        for (const auto& v : values) counters[static_cast<size_t>(statCounterByName(v.first))] = v.second;
        return counters;
    }
    // Returns the JSON array of quest names completed by the match. The queue is run after the
    // evaluation so that a test can read the republished rows straight away.
    static std::string Evaluate(const std::vector<int32_t>& counters) {
        std::string out;
        questsEvaluateMatch(counters.data(), static_cast<int>(counters.size()), out);
        consoleFlushPending();
        return out;
    }
};

TEST(QuestConditions, SplitAtTheFirstOperatorFoundInTheirOrder) {
    const int won = statCounterByName("MatchWon");
    const struct {
        const char* name;
        const char* text;
        bool        kept;
        int         stat, op, value;
    } cases[] = {
        {"at least", "MatchWon>=3", true, won, kQuestAtLeast, 3},
        {"equal", "MatchWon==0", true, won, kQuestEqual, 0},
        {"below", "MatchWon<7", true, won, kQuestBelow, 7},
        {"escaped at least", "MatchWon\\u003e=12", true, won, kQuestAtLeast, 12},
        {"escaped below", "MatchWon\\u003c2", true, won, kQuestBelow, 2},
        {"stat names ignore case", "matchwon>=1", true, won, kQuestAtLeast, 1},
        {"a server-only target", "MatchWon>=100000000", true, won, kQuestAtLeast, 100000000},
        {"a target beyond 32 bits is held", "MatchWon>=99999999999", true, won, kQuestAtLeast, 2147483647},
        {"a negative target", "MatchWon<-4", true, won, kQuestBelow, -4},
        {"'>=' is looked for before '<'", "GameLength<5>=9", false, 0, 0, 0},
        {"an unknown stat", "Wins>=3", false, 0, 0, 0},
        {"no operator", "MatchWon>3", false, 0, 0, 0},
        {"nothing before the operator", ">=3", false, 0, 0, 0},
        {"empty", "", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuestCondition condition;
        ASSERT_EQ(questParseCondition(c.text, std::strlen(c.text), condition), c.kept);
        // A refused condition has no defined content to compare, so the zeros in those cases are
        // placeholders and are not checked.
        if (!c.kept) continue;
        EXPECT_EQ(condition.stat, c.stat);
        EXPECT_EQ(condition.op, c.op);
        EXPECT_EQ(condition.value, c.value);
    }
}

TEST(QuestFile, MembersAreReadByTheirNamesInAnyCase) {
    const std::string text =
        R"({"Q\u0041":{"type":"AllStats","KUDOSREWARD":10,"KudosRewardSilver":11,"KudosRewardGold":12,)"
        R"("LockedDiamondReward":13,"DiamondReward":14,"DiamondRewardSilver":15,"DiamondRewardGold":16,)"
        R"("XPReward":17,"Level5ReferralRedeems":18,"Level10Referrals":19,"HasReferredBy":20,)"
        R"("UnlockReward":"Hat","MoreInfo":"menucmd A \"B\"","Special":"referee","lvl":4,"Recurring":7,)"
        R"("PreReq":"P","VIP":2,"Referral":true,"Secret":true,"Hidden":false,"Social":true,)"
        R"("NotAchievement":1,"Cond":["MatchWon>=1","Nope>=1",5,"GameLength<60"],"Unknown":{"a":1}},)"
        R"("B":{"Type":"Weekly","KudosReward":"10","Referral":"true"}})";
    std::vector<QuestRecord> quests;
    std::string              error;
    ASSERT_TRUE(questsReadText(text.data(), text.size(), quests, error)) << error;
    ASSERT_EQ(quests.size(), 2u);
    const QuestRecord& a = quests[0];
    EXPECT_EQ(a.name, "QA");
    EXPECT_EQ(a.type, kQuestTypeAllStats);
    EXPECT_EQ(std::vector<int>({a.kudosReward, a.kudosRewardSilver, a.kudosRewardGold, a.lockedDiamondReward,
                                a.diamondReward, a.diamondRewardSilver, a.diamondRewardGold, a.xpReward,
                                a.level5ReferralRedeems, a.level10Referrals, a.hasReferredBy, a.lvl, a.recurring}),
              std::vector<int>({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 4, 7}));
    EXPECT_EQ(a.unlockReward + "|" + a.moreInfo + "|" + a.special + "|" + a.preReq, "Hat|menucmd A \"B\"|referee|P");
    // Flags may be written as true or as a number: VIP is 2 and NotAchievement is 1, and both read
    // as set.
    EXPECT_EQ(std::vector<bool>({a.vip, a.referral, a.secret, a.hidden, a.social, a.notAchievement}),
              std::vector<bool>({true, true, true, false, true, true}));
    // Of the four entries in "Cond", "MatchWon>=1" and "GameLength<60" stay. A bad entry costs
    // only itself, not the quest, so GameLength moves up to index 1.
    ASSERT_EQ(a.conditions.size(), 2u) << "the unknown stat and the number are dropped";
    EXPECT_EQ(a.conditions[1].stat, statCounterByName("GameLength"));
    const QuestRecord& b = quests[1];
    // "Weekly" is not a known type, yet the quest is kept and marked as unknown. The quoted "10"
    // and "true" likewise leave their members at the default without failing the file.
    EXPECT_EQ(b.type, kQuestTypeUnknown);
    EXPECT_EQ(b.kudosReward, 0) << "a reward must be a number";
    EXPECT_FALSE(b.referral) << "a flag must be a primitive";
}

TEST(QuestFile, AMalformedTextIsRefusedWhole) {
    // Several cases hold a good quest "A" before the broken part, so a reader that kept what it
    // had read so far would fail. The last case is well-formed JSON refused for its size alone:
    // 513 quests, Q0 to Q512, each with a name and an empty object.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"blank", "  \n"},
        {"an array", R"([{"A":{}}])"},
        {"a bare word", "quests"},
        {"a control byte in a name", std::string("{\"A\x01\":{}}")},
        {"a member that is no object", R"({"A":{"KudosReward":1},"B":2})"},
        {"a name that is no string", R"({"A":{},5:{}})"},
        {"a name without a value", R"({"A":{},"B"})"},
        {"more than the token budget", "{" + [] {
             std::string members;
             for (int i = 0; i < 513; ++i) members += (i ? ",\"Q" : "\"Q") + std::to_string(i) + "\":{}";
             return members;
         }() + "}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list starts with one record, so finding it empty shows that the reader cleared it on
        // failure and did not merely leave it untouched.
        std::vector<QuestRecord> quests(1);
        std::string              error;
        EXPECT_FALSE(questsReadText(c.text.data(), c.text.size(), quests, error));
        EXPECT_TRUE(quests.empty());
        EXPECT_FALSE(error.empty());
    }
    std::vector<QuestRecord> quests;
    std::string              error;
    EXPECT_TRUE(questsReadText("{}", 2, quests, error)) << "an empty object holds no quests";
}

TEST(QuestFile, TheShippedFileReadsWithEveryCondition) {
    const std::string text = test_packs::sourceText(kQuestsFile);
    std::vector<QuestRecord> quests;
    std::string              error;
    ASSERT_TRUE(questsReadText(text.data(), text.size(), quests, error)) << error;
    int withConditions = 0;
    for (const QuestRecord& quest : quests) {
        SCOPED_TRACE(quest.name);
        // Every written condition names a stat the game counts: one quest
        // a line, its conditions the quoted texts of its "Cond" array.
        const size_t      at   = text.find("\"" + quest.name + "\":");
        // Takes the text from the quest's name to the end of its line. This relies on the file
        // keeping one quest per line; on a last line without a newline, substr stops at the end of
        // the text.
        const std::string line = text.substr(at, text.find('\n', at) - at);
        const size_t      cond = line.find("\"Cond\":[");
        size_t            listed = 0;
        if (cond != std::string::npos) {
            // The 8 is the length of "Cond":[ with its quotes, so the result is what lies between
            // the brackets. Each condition has two quotes: "MatchWon>=3","GameLength<600" has
            // four, which gives 2. The count holds as long as conditions contain no quote or
            // closing bracket and the file has no blank after the colon.
            const std::string array = line.substr(cond + 8, line.find(']', cond) - cond - 8);
            listed = static_cast<size_t>(std::count(array.begin(), array.end(), '"')) / 2;
        }
        // The reader silently drops a condition whose stat it does not know, so a misspelled stat
        // in the file shows up here as a smaller count.
        EXPECT_EQ(quest.conditions.size(), listed);
        EXPECT_NE(quest.type, kQuestTypeUnknown);
        withConditions += quest.conditions.empty() ? 0 : 1;
    }
    // The checks below make sure the shipped file still holds at least one quest of each kind
    // named, so that the loop above has really met them.
    const auto has = [&](auto test) { return std::any_of(quests.begin(), quests.end(), test); };
    EXPECT_TRUE(has([](const QuestRecord& q) { return q.type == kQuestTypeAllStats; }));
    EXPECT_TRUE(has([](const QuestRecord& q) { return q.type == kQuestTypeServerOnly; }));
    EXPECT_TRUE(has([](const QuestRecord& q) { return q.recurring > 0; }));
    EXPECT_TRUE(has([](const QuestRecord& q) { return q.referral; }));
    EXPECT_TRUE(has([](const QuestRecord& q) { return q.secret; }));
    EXPECT_TRUE(has([](const QuestRecord& q) { return !q.preReq.empty(); }));
    EXPECT_GT(withConditions, 0);
}

TEST_F(Quests, AMalformedFileLeavesTheListEmpty) {
    Load(R"({"A":{"Cond":["MatchWon>=1"]}})");
    ASSERT_EQ(questsList().size(), 1u);
    // Quest "A" is fine by itself, but "B" is an array, so the whole file is refused. The list
    // from the earlier load goes as well; old quests are not kept as a fallback.
    Load(R"({"A":{"Cond":["MatchWon>=1"]},"B":[1]})");
    EXPECT_TRUE(questsList().empty());
    EXPECT_EQ(findQuest("A"), nullptr);
}

TEST_F(Quests, TheFileIsReadFromTheGamePacks) {
    unmountAllPacks();
    // Puts a quest in the list first, so that the empty list after "quests init" shows the command
    // cleared it.
    Load(R"({"Old":{}})");
    EXPECT_TRUE(consoleExecute("quests init"));
    EXPECT_TRUE(questsList().empty()) << "no file: no quests";
    // A fatal failure inside a helper only leaves that helper, so this wrapper is needed to stop
    // the test when the pack could not be mounted.
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{kQuestsFile, R"({"A":{},"B":{"lvl":2}})"}}));
    EXPECT_TRUE(consoleExecute("quests update"));
    consoleFlushPending();
    EXPECT_EQ(questsList().size(), 2u);
    // "B" is in the list but needs level 2 while the player is at level 1, so only "A" takes a row
    // and the other seven are hidden.
    EXPECT_EQ(Rows("Quest"), "A - - - - - - -");
    // The fixture does not unmount packs, so the test has to take its own away.
    unmountAllPacks();
}

TEST_F(Quests, TheAccountsStateMarksCompletedAndRedeemed) {
    // Completed and redeemed can come from different places. With "HasReferredBy", a stored
    // referrer decides completed while the account's state decides redeemed, so the last case is
    // redeemed but not completed. Level 5 referrals still waiting to be redeemed keep redeemed
    // false even though the account says otherwise. The account's "q" matches quest "Q", as states
    // are matched without regard to case.
    const struct {
        const char* name;
        const char* quest;
        void (*account)();
        bool completed, redeemed;
    } cases[] = {
        {"open", R"({"Kudos":1})", [] {}, false, false},
        {"completed", R"({"Kudos":1})", [] { feedQuestState("Q", kQuestCompleted); }, true, false},
        {"redeemed", R"({"Kudos":1})", [] { feedQuestState("q", kQuestRedeemed); }, true, true},
        {"social quests are the backend's", R"({"Social":true})", [] { feedQuestState("Q", kQuestRedeemed); },
         false, false},
        {"recurring, done within its period", R"({"Recurring":1})",
         [] {
             storeState().recurringQuests.push_back({nameHashNoCase("Q"), 1000, 0, 0});
             storeState().recurringTime = 1000;
         },
         true, true},
        {"recurring, completed", R"({"Recurring":1})", [] { feedQuestState("Q", kQuestCompleted); }, true, false},
        {"ten referrals at level 10", R"({"Referral":true,"Level10Referrals":10})",
         [] { symSetInt("ReferralsAtLvl10", 10); feedQuestState("Q", kQuestRedeemed); }, true, true},
        {"nine referrals at level 10", R"({"Referral":true,"Level10Referrals":10})",
         [] { symSetInt("ReferralsAtLvl10", 9); }, false, false},
        {"level 5 referrals to redeem", R"({"Referral":true,"Level5ReferralRedeems":2})",
         [] { symSetInt("ReferralsLvl5Redeemable", 2); feedQuestState("Q", kQuestRedeemed); }, true, false},
        {"a referrer", R"({"Referral":true,"HasReferredBy":1})", [] { storeState().referredBy = "ann"; }, true,
         false},
        {"no referrer", R"({"Referral":true,"HasReferredBy":1})", [] { feedQuestState("Q", kQuestRedeemed); },
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework runs SetUp once per test, so each case calls it again. It has to come
        // before the account function, because it clears the symbols and account state that
        // function sets, and the load comes last so that the flags are worked out from that state.
        SetUp();
        c.account();
        Load(std::string(R"({"Q":)") + c.quest + "}");
        const QuestRecord* quest = findQuest("Q");
        ASSERT_NE(quest, nullptr);
        EXPECT_EQ(quest->completed, c.completed);
        EXPECT_EQ(quest->redeemed, c.redeemed);
    }
}

TEST_F(Quests, TheListShowsRedeemableFirstThenOpenInFileOrder) {
    feedQuestState("Done1", kQuestCompleted);
    feedQuestState("Done2", kQuestCompleted);
    feedQuestState("Taken", kQuestRedeemed);
    feedQuestState("Pre", kQuestCompleted);
    feedQuestState("PreTaken", kQuestRedeemed);
    // At level 1 "High" is left out. "Follow" waits for "Pre" to be redeemed, while "Follow2"
    // shows because "PreTaken" already is. "Open2" names a prerequisite that does not exist, which
    // does not hold it back.
    Load(R"({"Open1":{},"Done1":{},"Taken":{},"Done2":{},"High":{"lvl":5},"Pre":{},)"
         R"("Follow":{"PreReq":"Pre"},"PreTaken":{},"Follow2":{"PreReq":"PreTaken"},)"
         R"("Hush":{"Secret":true},"Never":{"Hidden":true},"Ref":{"Referral":true},"Soc":{"Social":true},)"
         R"("Open2":{"PreReq":"NoSuchQuest"}})");
    // Redeemable quests come out in reverse file order: Done1, Done2 and Pre in the file become
    // Pre, Done2, Done1. The open ones keep the file's order.
    EXPECT_EQ(Rows("Quest"), "Pre Done2 Done1 Open1 Follow2 Open2 - -")
        << "a prerequisite completed but not redeemed hides its follow-up";
    EXPECT_FALSE(findQuest("Follow")->available);
    EXPECT_TRUE(findQuest("Open1")->available);
    EXPECT_EQ(Sym("HideQuestScrollBar"), "1");
    // The ten are Open1, Done1, Taken, Done2, High, Pre, Follow, PreTaken, Follow2 and Open2, so
    // quests that are not yet shown still count. The five completed are Done1, Done2, Taken, Pre
    // and PreTaken. Secret, hidden, referral and social quests are left out of both numbers.
    EXPECT_EQ(Sym("StatQuestsCompleted"), "5 / 10") << "secret quests count neither way";
    EXPECT_EQ(Sym("QuestsRedeemable"), "3");
    EXPECT_EQ(Sym("QuestComplete"), "1");
    EXPECT_EQ(Rows("Referral"), "Ref - - - - - - -");
    Publish("Social");
    EXPECT_EQ(Rows("Social"), "Soc - - - - - - -");
    // The new level shows once the list is published again; no reload is needed. "High" then takes
    // its place in file order, between Open1 and Follow2.
    setLocalPlayerLevel(5);
    Publish("Quest");
    EXPECT_EQ(Rows("Quest"), "Pre Done2 Done1 Open1 High Follow2 Open2 -");
}

TEST_F(Quests, NineQuestsScrollToRowOne) {
    std::string text = "{";
    for (int i = 1; i <= 9; ++i) text += (i > 1 ? ",\"Q" : "\"Q") + std::to_string(i) + "\":{}";
    Load(text + "}");
    // Nine quests do not fit in eight rows, so the bar is shown. There is one quest too many, so
    // the bar at its end moves the list by one row, to Q2 through Q9.
    EXPECT_EQ(Sym("HideQuestScrollBar"), "0");
    EXPECT_EQ(Rows("Quest"), "Q1 Q2 Q3 Q4 Q5 Q6 Q7 Q8");
    consoleExecute("floatsym set QuestPos 1");   // the list's scroll bar dragged to its end
    Publish("Quest");
    EXPECT_EQ(Rows("Quest"), "Q2 Q3 Q4 Q5 Q6 Q7 Q8 Q9");
    EXPECT_EQ(Sym("HideQuestScrollBar"), "0");
}

TEST_F(Quests, RefereeQuestsFollowTheReferrer) {
    // A referee quest stays open to a player without a referrer only below level 6. With a
    // referrer it is shown and counts as completed. In the hidden case QuestComplete0 is missing,
    // not "0", because a hidden row's other symbols are not written.
    const struct {
        const char* name;
        int         level;
        const char* referrer;
        const char* rows;
        const char* complete;
    } cases[] = {
        {"below level 6 without a referrer", 5, "", "R - - - - - - -", "0"},
        {"level 6 without a referrer", 6, "", "- - - - - - - -", "<missing>"},
        {"level 6 with a referrer", 6, "ann", "R - - - - - - -", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        setLocalPlayerLevel(c.level);
        storeState().referredBy = c.referrer;
        Load(R"({"R":{"Special":"referee","KudosReward":5}})");
        EXPECT_EQ(Rows("Quest"), c.rows);
        EXPECT_EQ(Sym("QuestComplete0"), c.complete);
    }
}

TEST_F(Quests, RowSymbolsFollowTheVipTier) {
    const char* quest =
        R"({"V":{"VIP":1,"KudosReward":100,"KudosRewardSilver":150,"KudosRewardGold":120,"DiamondReward":1,)"
        R"("DiamondRewardSilver":2,"DiamondRewardGold":5,"MoreInfo":"menucmd StartPlay","Special":"x"}})";
    // Gold pays the larger of the silver and gold kudos, here 150 over 120, so a lower gold figure
    // in the file does not cost the player. QuestBetterRewards is "1" while a higher tier would
    // pay more and drops to "0" at gold. Redeeming is disabled without VIP because the quest asks
    // for it.
    const struct {
        const char* name;
        bool        silver, gold;
        const char* kudos;
        const char* diamonds;
        const char* redeemDisabled;
        const char* better;
    } cases[] = {
        {"no VIP", false, false, "100", "1", "1", "1"},
        {"silver", true, false, "150", "2", "0", "1"},
        {"gold keeps the larger silver kudos", false, true, "150", "5", "0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        feedVip(c.silver, c.gold);
        Load(quest);
        EXPECT_EQ(Sym("QuestRewardK0"), c.kudos);
        EXPECT_EQ(Sym("QuestRewardD0"), c.diamonds);
        EXPECT_EQ(Sym("QuestRedeemDisabled0"), c.redeemDisabled);
        EXPECT_EQ(Sym("QuestBetterRewards0"), c.better);
        EXPECT_EQ(Sym("QuestRewardDSilver0") + " " + Sym("QuestRewardDGold0"), "2 5");
        // Five flags are joined into one text to compare them at once. The "0" is
        // QuestProgressShow0: this quest is not of the AllStats type, so it has no progress bar.
        EXPECT_EQ(Sym("QuestVIP0") + Sym("QuestShowRewT0") + Sym("QuestProgressShow0") + Sym("QuestMoreInfo0") +
                      Sym("QuestInfoEntry0"),
                  "11011");
        EXPECT_EQ(Sym("QuestMoreInfoMenuCmd0"), "menucmd StartPlay") << "one token, blanks and all";
        EXPECT_EQ(Sym("QuestsRedeemableNoVIP"), "0 (0)");
    }
}

TEST_F(Quests, AllStatsProgressBars) {
    feedStat("MatchWon", 30);
    feedStat("BuiltAnyUnit", 1500);
    // Each stat counts up to its target, and the bar is 668 wide when full. With 30 wins of 60 the
    // width is 668 * 30 / 60 = 334. In the second case 30 counts as 10 and 1500 as 1000, which
    // gives 1,010 of 1,010. A target sum of 0 or below gives width 0, where a plain division would
    // fail or give a meaningless width.
    const struct {
        const char* name;
        const char* conditions;
        const char* progress;
        const char* width;
    } cases[] = {
        {"halfway", R"("MatchWon>=60")", "30 / 60", "334"},
        {"a target met counts only up to it", R"("MatchWon>=10","BuiltAnyUnit>=1000")", "1,010 / 1,010", "668"},
        {"a stat never counted", R"("GameLength>=5000")", "0 / 5,000", "0"},
        {"targets summing to 0", R"("MatchWon==0")", "0 / 0", "0"},
        {"targets summing below 0", R"("MatchWon<-5")", "-5 / -5", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the console queue is cleared between cases. A full SetUp would also wipe the stats
        // fed once above the loop.
        consoleCancelAll();
        Load(std::string(R"({"A":{"Type":"AllStats","Cond":[)") + c.conditions + "]}}");
        EXPECT_EQ(Sym("QuestProgressShow0"), "1");
        EXPECT_EQ(Sym("QuestProgress0"), c.progress);
        EXPECT_EQ(Sym("QuestProgressBarDX0"), c.width);
    }
}

TEST_F(Quests, AMatchCompletesTheQuestsWhoseConditionsHold) {
    feedStat("max_Wave0", 30);
    feedStat("MatchWon", 20);
    feedQuestState("Done", kQuestCompleted);
    // AllStats quests join the account's totals with the match: wins add up, 20 + 6 = 26, so
    // "Wins" holds and "Wins27" does not. A "max_" stat takes the larger value, 30 over 12, so
    // "Waves" holds and "WavesSum" does not; a sum of 42 would have met it. Other quests look at
    // the match alone: "Single" needs 6 wins, no LostVarn and 550 below 600, while "SingleSlow"
    // fails at 500.
    Load(R"({"Server":{"Type":"ServerOnly","Cond":["MatchWon>=1"]},)"
         R"("Unknown":{"Cond":["NoSuchStat>=1"]},)"
         R"("Waves":{"Type":"AllStats","Cond":["max_Wave0>=25"]},)"
         R"("WavesSum":{"Type":"AllStats","Cond":["max_Wave0>=31"]},)"
         R"("Wins":{"Type":"AllStats","Cond":["MatchWon>=26"]},)"
         R"("Wins27":{"Type":"AllStats","Cond":["MatchWon>=27"]},)"
         R"("Single":{"Cond":["MatchWon>=6","LostVarn==0","GameLength<600"]},)"
         R"("SingleSlow":{"Cond":["MatchWon>=6","GameLength<500"]},)"
         R"("Done":{"Cond":["MatchWon>=1"]},)"
         R"("Later":{"lvl":9,"Cond":["MatchWon>=1"]},)"
         R"("Say \"hi\"":{"Cond":["MatchWon>=1"]}})");
    const std::vector<int32_t> counters = Counters({{"max_Wave0", 12}, {"MatchWon", 6}, {"GameLength", 550}});
    // The names come in file order and are escaped for JSON, so the quotes in the last one keep
    // their backslashes.
    EXPECT_EQ(Evaluate(counters), R"(["Waves","Wins","Single","Say \"hi\""])");
    EXPECT_TRUE(findQuest("Single")->completed);
    EXPECT_FALSE(findQuest("Server")->completed) << "server-only quests are the backend's";
    EXPECT_FALSE(findQuest("Unknown")->completed) << "a quest without conditions is never completed here";
    EXPECT_FALSE(findQuest("Later")->completed) << "a quest not open in the list is not evaluated";
    // The first 13 characters cover the two leading rows. Double quotes in a name become single
    // quotes in its symbol, and the latest redeemable quest in the file leads the list.
    EXPECT_EQ(Rows("Quest").substr(0, 13), "Say 'hi' Done") << "the list is published again";
    // "Wins27" stays out here too, which shows that evaluating a match does not add its counters
    // to the account's totals; otherwise the second pass would reach 32 wins.
    EXPECT_EQ(Evaluate(counters), "[]") << "completed once";

    std::string out = "x";
    // With no counters at all the result is still a valid empty array, and it replaces what the
    // text held before.
    questsEvaluateMatch(nullptr, 0, out);
    EXPECT_EQ(out, "[]");
}

TEST_F(Quests, AQuestNamedTwiceIsCompletedAndReportedOnceByName) {
    const struct {
        const char* name;
        int         won;
    } cases[] = {
        {"only the second record holds", 2},
        {"both hold", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With 2 wins the first "A" fails its target of 5 and the second meets its target of 1,
        // yet both records end up completed and the name is reported once. Loading again starts
        // the second case with neither completed, so no SetUp is needed between the cases.
        Load(R"({"A":{"Cond":["MatchWon>=5"]},"B":{},"A":{"Cond":["MatchWon>=1"]}})");
        EXPECT_EQ(Evaluate(Counters({{"MatchWon", c.won}})), R"(["A"])");
        ASSERT_EQ(questsList().size(), 3u);
        EXPECT_TRUE(questsList()[0].completed);
        EXPECT_TRUE(questsList()[2].completed);
        EXPECT_TRUE(findQuest("A")->completed);
    }
}

TEST_F(Quests, TheBackendsRewardsReplaceTheFilesByName) {
    Load(R"({"A":{"KudosReward":1,"Cond":["MatchWon>=1"]},"B":{"KudosReward":2}})");
    // The empty "Cond" would wipe the quest's condition if more than rewards were taken. The "a"
    // entry carries no rewards and must not reset those of "A", since the names differ in case.
    // "B" is not mentioned and keeps its 2.
    const std::string body =
        R"({"A":{"KudosReward":10,"KudosRewardSilver":11,"KudosRewardGold":12,"LockedDiamondReward":13,)"
        R"("DiamondReward":14,"DiamondRewardSilver":15,"DiamondRewardGold":16,"XPReward":17,"Cond":[]},"a":{}})";
    onQuestsData(body.data(), static_cast<int>(body.size()), nullptr);
    consoleFlushPending();
    const QuestRecord* a = findQuest("A");
    EXPECT_EQ(std::vector<int>({a->kudosReward, a->kudosRewardSilver, a->kudosRewardGold, a->lockedDiamondReward,
                                a->diamondReward, a->diamondRewardSilver, a->diamondRewardGold, a->xpReward}),
              std::vector<int>({10, 11, 12, 13, 14, 15, 16, 17}));
    EXPECT_EQ(a->conditions.size(), 1u) << "only rewards are taken";
    EXPECT_EQ(findQuest("B")->kudosReward, 2);
    EXPECT_EQ(Sym("_GotQuestsData_"), "1");
    EXPECT_EQ(Sym("QuestRewardK0") + " " + Sym("QuestRewardK1"), "10 2") << "the rows are shown again";
    // Both "A" and "a" are kept in the backend's own list, even though "a" matches no quest of the
    // file. An empty reply clears that list again.
    EXPECT_EQ(serverQuestsList().size(), 2u);
    onQuestsData(nullptr, 0, nullptr);
    EXPECT_TRUE(serverQuestsList().empty());
}

TEST_F(Quests, LookUps) {
    Load(R"({"A":{},"Ref":{"Referral":true},"Soc":{"Social":true},"B":{"Hidden":true}})");
    // The result points into the list itself and is no copy, so it must not be held across a
    // reload.
    EXPECT_EQ(findQuest("A"), &questsList()[0]);
    EXPECT_EQ(findQuest("a"), nullptr) << "names compare exactly";
    EXPECT_EQ(findQuest(""), nullptr);
    EXPECT_EQ(findQuest(nullptr), nullptr);
    // Starts with one blank record to tell appending from replacing: 1 + 2 = 3. The hidden quest
    // "B" is included, while the referral and social quests are left out.
    std::vector<QuestRecord> collection(1);
    questsForCollection(collection);
    ASSERT_EQ(collection.size(), 3u) << "appended";
    EXPECT_EQ(collection[1].name + collection[2].name, "AB");
}

TEST_F(Quests, TheCommand) {
    const struct {
        const char* line;
        const char* endpoint;
        const char* form;
    } posts[] = {
        {"quests completePromoQuest Promo1", "completePromoQuest", "quest=Promo1"},
        {"quests requestQuestsData", "queryJson", "get=questsData"},
    };
    for (const auto& c : posts) {
        SCOPED_TRACE(c.line);
        EXPECT_TRUE(consoleExecute(c.line));
        EXPECT_EQ(backendLastFormForTest(c.endpoint), c.form);
    }
    // Forgets the form posted in the loop above; otherwise the check below would find the one for
    // Promo1 and could not tell that nothing new was sent.
    backendEndpointsResetForTest();
    consoleExecute("quests completePromoQuest a b");
    EXPECT_EQ(backendLastFormForTest("completePromoQuest"), "") << "exactly one quest";

    // No quests are loaded here, but publishing still writes every row as hidden and a count of "0
    // / 0".
    consoleExecute("quests scrollUpdate Referral");
    consoleFlushPending();
    EXPECT_EQ(Sym("ReferralHidden0"), "1");
    EXPECT_EQ(Sym("StatReferralsCompleted"), "0 / 0");
    // The quotes make "Quest x" a single argument, so it is refused for its blank and not for the
    // number of arguments. The next name has 25 digits, all allowed characters, so it is refused
    // for its length.
    consoleExecute("quests scrollUpdate \"Quest x\"");
    consoleExecute("quests scrollUpdate 0123456789012345678901234");
    consoleFlushPending();
    EXPECT_FALSE(symExists("Quest xHidden0")) << "a list name is letters, digits and underscores";
    EXPECT_FALSE(symExists("0123456789012345678901234Hidden0"));
}

// Checks permissions only: the lines are split into arguments but not executed, so no fixture is
// needed. The backend may refresh and scroll the lists but not redeem, reload or post, and the
// game server may run none of these commands.
TEST(QuestsFromTheBackend, OnlyUpdatesAndScrolling) {
    const struct {
        const char* line;
        bool        permitted;
    } cases[] = {
        {"quests update", true},
        {"quests scrollUpdate Referral", true},
        {"quests redeem x", false},
        {"quests init", false},
        {"quests completePromoQuest x", false},
        {"quests requestQuestsData", false},
    };
    for (const auto& c : cases) {
        const CConsoleArgs line(c.line);
        EXPECT_EQ(consoleOriginPermits(ConsoleOrigin::backend, line), c.permitted) << c.line;
        EXPECT_FALSE(consoleOriginPermits(ConsoleOrigin::gameServer, line)) << c.line;
    }
}

}  // namespace
