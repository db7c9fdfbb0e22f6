// A player slot as a computer player: its set-up from a settings file, its
// per-tick step, and its share of the sync checksum.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/ai/aiController.h"
#include "game/ai/aiInfo.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "game/units/fortress.h"
#include "tests/game/match/matchTestUtil.h"
#include "tests/support/testPacks.h"

namespace {

class PlayerAI : public match_test::MatchTest {
protected:
    void TearDown() override {
        setAICommandObserver(nullptr, nullptr);
        MatchTest::TearDown();
    }

    // Settings files with a recognisable recheck period each.
    void mountSettings() {
        test_packs::mountMembers({
            {"data/gameScripts/AI/aiSettingsCommon.txt",
             "BehaviorRecheckPeriod = 2\nAIPilot = Ace\nAIQuorvel = Alpha, Beta, Gamma, Delta\n"},
            {"data/gameScripts/AI/aiSettingsHumanSwitch.txt", "BehaviorRecheckPeriod = 3\nAIPilot = Relief\n"},
            {"data/gameScripts/AI/aiHard.txt", "BehaviorRecheckPeriod = 4\n"},
        });
    }
};

TEST_F(PlayerAI, SetupLoadsTheSettingsFileOfTheSlot) {
    ASSERT_NO_FATAL_FAILURE(mountSettings());
    struct Case {
        const char* name;
        const char* settings;
        bool        handedOver;
        const char* file;
        float       period;
    };
    const Case cases[] = {
        {"from the start",         nullptr,      false, "AI/aiSettingsCommon.txt",      2.0f},
        {"handed over",            "",           true,  "AI/aiSettingsHumanSwitch.txt", 3.0f},
        {"named with the slot",    "aiHard.txt", false, "AI/aiHard.txt",                4.0f},
        {"named wins over handed", "aiHard.txt", true,  "AI/aiHard.txt",                4.0f},
        {"missing file: defaults", "nope.txt",   false, "AI/nope.txt",                  1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destroyAllPlayers();
        CPlayer* player = createPlayer();
        player->SetupAI({1.0f, 2.0f, 3.0f}, c.settings, nullptr, c.handedOver);
        EXPECT_TRUE(player->computerPlayer);
        EXPECT_EQ(player->aiSettingsFile, c.file);
        ASSERT_NE(player->aiSettings, nullptr);
        EXPECT_EQ(player->aiSettings->fileName, c.file);
        ASSERT_NE(player->aiController, nullptr);
        EXPECT_EQ(player->aiController->player, player);
        EXPECT_EQ(player->aiController->info, player->aiSettings);
        EXPECT_FLOAT_EQ(player->aiController->GetPeriod(), c.period);
        EXPECT_EQ(player->aiStartPosition.z, 3.0f);
    }
}

TEST_F(PlayerAI, ASecondSetupReloadsTheTunablesAndKeepsTheController) {
    ASSERT_NO_FATAL_FAILURE(mountSettings());
    CPlayer* player = createPlayer();
    player->SetupAI({}, nullptr, nullptr, false);
    CVarnAIInfo* info = player->aiSettings;
    CAIController* controller = player->aiController;
    player->SetupAI({}, "aiHard.txt", nullptr, false);
    EXPECT_EQ(player->aiSettings, info);
    EXPECT_EQ(player->aiController, controller);
    EXPECT_FLOAT_EQ(controller->GetPeriod(), 4.0f);
}

TEST_F(PlayerAI, PilotAndCraftComeFromTheSettingsForASlotThatStartsAsAComputer) {
    ASSERT_NO_FATAL_FAILURE(mountSettings());
    CPlayer* player = createPlayer();   // slot 0
    player->SetupAI({}, nullptr, "Given", false);
    EXPECT_EQ(player->aiCraftName, "Given");
    EXPECT_STREQ(symGetPtr("PilotCustom0"), "Ace");
    EXPECT_STREQ(symGetPtr("P_Name0"), "Ace");

    // Handed over from a human: the human's pilot and craft stay.
    symSet("P_Name1", "Human");
    CPlayer* relief = createPlayer();   // slot 1
    relief->SetupAI({}, nullptr, nullptr, true);
    EXPECT_STREQ(symGetPtr("P_Name1"), "Human");
    EXPECT_EQ(relief->aiCraftName, "");

    // Offline the pick is a local random number: some entry of the list.
    CPlayer* picker = createPlayer();   // slot 2
    picker->SetupAI({}, nullptr, nullptr, false);
    const std::vector<std::string> crafts = {"Alpha", "Beta", "Gamma", "Delta"};
    EXPECT_NE(std::find(crafts.begin(), crafts.end(), picker->aiCraftName), crafts.end()) << picker->aiCraftName;
}

TEST_F(PlayerAI, InANetworkGameEveryClientPicksTheSameCraft) {
    ASSERT_NO_FATAL_FAILURE(mountSettings());
    // Slot 0 "Abc" adds 'A' + 0 x 'b' + 'c' = 164; slot 1 "Zq" adds 'Z' +
    // 1 x 'q' + 0 = 203 (a short name counts 0 past its end); the own slot 2
    // adds 2. Slots in "ai_mask" and slots that do not exist add nothing.
    struct Case {
        const char* name;
        const char* aiMask;
        const char* craft;
    };
    const Case cases[] = {
        {"both humans count: 369 mod 4", "4", "Beta"},
        {"slot 1 masked: 166 mod 4",     "6", "Gamma"},
        {"everyone masked: 2 mod 4",     "7", "Gamma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destroyAllPlayers();
        setSessionFlags(kSessionNetGame);
        symSet("ai_mask", c.aiMask);
        symSet("P_Name0", "Abc");
        symSet("P_Name1", "Zq");
        createPlayer()->SetExists(true);
        createPlayer()->SetExists(true);
        createPlayer()->SetExists(false);
        CPlayer* player = createPlayer();   // slot 3: does not exist, adds nothing
        player->SetExists(false);
        playerAt(2)->SetupAI({}, nullptr, nullptr, false);
        EXPECT_EQ(playerAt(2)->aiCraftName, c.craft);
    }
}

// Records what a computer player's step takes out of its queue.
struct SSeen {
    std::vector<int>      slots;
    std::vector<uint32_t> types;
};
void recordCommand(int slot, const CPlayerCommand& command, void* context) {
    auto* seen = static_cast<SSeen*>(context);
    seen->slots.push_back(slot);
    seen->types.push_back(command.type);
}

TEST_F(PlayerAI, TheComputerStepRunsTheControllerThenEmptiesTheQueue) {
    CPlayer* human = createPlayer();
    human->SetExists(true);
    CPlayer* computer = createPlayer();
    computer->SetExists(true);
    computer->SetupAI({}, nullptr, nullptr, false);
    CFortress fortress(computer->team);
    computer->aiSettings->varnBonusCredits = 7.0f;
    computer->credits = 0;

    SSeen seen;
    setAICommandObserver(recordCommand, &seen);
    CPlayerCommand command;
    command.Init(kCmdAiFire);
    computer->SubmitCommand(command);
    command.Init(kCmdAiTransform);
    computer->SubmitCommand(command);
    human->commandQueue.Append(command);   // a human's queue is not the step's business

    updateAllPlayers(1.5f);
    EXPECT_EQ(computer->credits, 7);           // the controller ran
    EXPECT_TRUE(computer->commandQueue.Empty());
    ASSERT_GE(seen.types.size(), 2u);
    EXPECT_EQ(seen.types[0], static_cast<uint32_t>(kCmdAiFire));
    EXPECT_EQ(seen.types[1], static_cast<uint32_t>(kCmdAiTransform));
    for (const int slot : seen.slots)
        EXPECT_EQ(slot, 1);
    EXPECT_EQ(human->commandQueue.Count(), 1);
    EXPECT_FLOAT_EQ(computer->inactiveTime, 1.5f);

    // A computer player that does not exist is not stepped.
    computer->SetExists(false);
    updateAllPlayers(1.5f);
    EXPECT_EQ(computer->credits, 7);
}

TEST_F(PlayerAI, TheAbilityStateIsPartOfThePlayersChecksum) {
    CPlayer* player = createPlayer();
    player->SetExists(true);
    player->abilities.Clear();
    auto checksum = [&] {
        uint32_t state = 0x12345678u;
        bool parity = false;
        player->AddToSyncHash(state, parity);
        return state;
    };
    const uint32_t plain = checksum();
    struct Case {
        const char* name;
        void (*change)(AbilityState&);
        bool counts;
    };
    const Case cases[] = {
        {"points available", [](AbilityState& a) { a.pointsAvailable = 1; }, true},
        {"a level",          [](AbilityState& a) { a.level[4] = 2; }, true},
        {"a maximum",        [](AbilityState& a) { a.maxLevel[0] = 3; }, true},
        {"points spent",     [](AbilityState& a) { a.pointsSpent = 5; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->abilities.Clear();
        c.change(player->abilities);
        EXPECT_EQ(checksum() != plain, c.counts);
    }
}

TEST(AbilityState, FeedsPointsThenEachAbilitysLevelAndMaximumInTurn) {
    AbilityState a;
    a.pointsAvailable = 7;
    a.pointsSpent = 99;   // not fed
    for (int i = 0; i < AbilityState::kAbilities; ++i) {
        a.level[i] = 10 + i;
        a.maxLevel[i] = 20 + i;
    }
    uint32_t expected = 0xCAFEF00Du;
    bool expectedParity = true;
    nameHashAppendU32(7u, expected, expectedParity);
    for (int i = 0; i < AbilityState::kAbilities; ++i) {
        nameHashAppendU32(static_cast<uint32_t>(10 + i), expected, expectedParity);
        nameHashAppendU32(static_cast<uint32_t>(20 + i), expected, expectedParity);
    }
    uint32_t state = 0xCAFEF00Du;
    bool parity = true;
    a.AddToChecksum(state, parity);
    EXPECT_EQ(state, expected);
    EXPECT_EQ(parity, expectedParity);

    a.flags[0] = a.flags[1] = true;
    a.Clear();
    EXPECT_EQ(a.pointsAvailable, 0);
    EXPECT_EQ(a.pointsSpent, 0);
    for (int i = 0; i < AbilityState::kAbilities; ++i) {
        EXPECT_EQ(a.level[i], 0);
        EXPECT_EQ(a.maxLevel[i], 0);
    }
}

}  // namespace
