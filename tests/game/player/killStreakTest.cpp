/*
 * Checks how a run of kills turns into announcements. OnKill gets a tick and may queue console
 * lines; heard() takes those lines out of the shared console queue, so a check sees what was
 * queued since the last one. Two counts run side by side: a chain, which a pause of 1200 ticks
 * ends, and the kills of a life, which OnCraftLost sets back. The watched player and the
 * first-blood count are globals, so the fixture sets both before each test.
 */
#include "game/player/killStreak.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/util/tavoPendingCmd.h"
#include "game/match/matchState.h"

namespace {

class KillStreak : public ::testing::Test {
protected:
    void SetUp() override {
        consoleCancelAll();
        resetFirstBlood();
        savedWatched  = watchedPlayer;
        watchedPlayer = 2;
    }
    void TearDown() override {
        consoleCancelAll();
        watchedPlayer = savedWatched;
    }
    // The announcements queued since the last call.
    static std::vector<std::string> heard() {
        std::vector<std::string> lines;
        for (const CPendingCmd* cmd : consolePendingQueue())
            if (cmd->IsLive()) lines.emplace_back(cmd->text, cmd->length);
        consoleCancelAll();
        return lines;
    }
    using Lines = std::vector<std::string>;
    int savedWatched = 0;
};

TEST_F(KillStreak, ChainsAndSprees) {
    CKillStreak streak;
    streak.ownerSlot = 2;
    streak.OnKill(1000);
    EXPECT_EQ(heard(), (Lines{"announce FirstBlood"}));
    streak.OnKill(2199);
    EXPECT_EQ(heard(), (Lines{"announce DoubleKill"})) << "1199 ticks later the chain goes on";
    streak.OnKill(3399);
    EXPECT_EQ(heard(), Lines{}) << "1200 ticks later a new chain starts";
    EXPECT_EQ(streak.multiKills, 1);
    streak.OnKill(3400);
    EXPECT_EQ(heard(), (Lines{"announce DoubleKill", "announce Rampage"})) << "the fourth kill of a life";
    streak.OnKill(3401);
    EXPECT_EQ(heard(), (Lines{"announce TripleKill"}));
    streak.OnKill(3402);
    EXPECT_EQ(heard(), (Lines{"announce Dominating"})) << "a fourth kill in chain calls nothing for the chain";
    // Six kills are done, so k is the kill's number in this life. At 100000 ticks apart each one
    // starts a new chain, which leaves the spree calls at 8 and 16 to be heard.
    for (int k = 7; k <= 17; ++k) {
        streak.OnKill(100000u * static_cast<uint32_t>(k));
        const Lines lines = heard();
        if (k == 8) EXPECT_EQ(lines, (Lines{"announce Godlike"}));
        else if (k == 16) EXPECT_EQ(lines, (Lines{"announce Unstoppable"}));
        else EXPECT_EQ(lines, Lines{}) << k;
    }
    streak.OnCraftLost();
    EXPECT_EQ(streak.lifeKills, 0);
    EXPECT_EQ(streak.multiKills, 0);
}

TEST_F(KillStreak, OnlyTheWatchedPlayerIsHeard) {
    CKillStreak other, watched;
    other.ownerSlot   = 1;
    watched.ownerSlot = 2;
    other.OnKill(10);
    EXPECT_EQ(heard(), Lines{}) << "the first blood was another player's";
    watched.OnKill(20);
    EXPECT_EQ(heard(), Lines{}) << "first blood is called once per match";
    // Both kills raise the count, heard or not.
    EXPECT_EQ(firstBloodCount(), 2);
    resetFirstBlood();
    watched.OnKill(5000);
    EXPECT_EQ(heard(), (Lines{"announce FirstBlood"}));
}

}  // namespace
