// The player's set-up from its seat (craft, level, team, boosts, items,
// army), its item sums, and the ability and respawn HUD it keeps.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/net/tavoGameData.h"
#include "game/frontend/progression.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/ai/aiInfo.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/online/presence.h"
#include "tests/support/walletFeed.h"
#include "game/player/playerRecord.h"
#include "game/player/player.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/testPacks.h"
#include "tests/support/unitTypeFixtures.h"

namespace {

// Crafts, a pilot, flair, a pet and parts of every kind. Bolt and Hammer
// are crafts with their own definition files.
const char* const kUnlocks = R"(
unlockType FighterA {
	category Varn
	uiIndex 0
}
unlockType Bolt {
	category Varn
	uiIndex 4
	property damageBonus 10
}
unlockType Hammer {
	category Varn
	uiIndex 7
}
unlockType Natasha {
	category Pilot
	property experienceBonus 5
}
unlockType Autopilot {
	category AI_Pilot
	aiName Otto
	property experienceBonus 1
	property matchExpBonus 20
}
unlockType Helmet {
	category Item
	property respawnTimeBonus 60
}
unlockType Stripes {
	category Flair
	flairCfg "contrails TrailA TrailB"
	property kudosBonus 3
}
unlockType Puppy {
	category Pet
	property kudosBonus 4
}
unlockType Gun {
	partCfg PartPrimary
	property respawnTimeBonus 50
	property maxBuildQueue 3
}
unlockType Plate {
	partCfg PartStructural
	property maxBuildQueue 4
	property AbilityPointsStartBonus 2
}
unlockType Booster {
	partCfg PartEngine
	property damageBonus 20
}
)";

// The two credit values tell the normal start from the capture-the-flag start, and the shield has
// no maximum level of its own because that list is one entry short. Fuel, hull and the missing
// respawn animation differ from the defaults so that a loaded definition shows.
const char* const kBolt = "BaseName = Bolt\nStartingCredits = 1234\nStartingCreditsCTF = 77\n"
                          "Abilities = Dash, Shield\nAbilitiesMaxLvl = 3\nAbilityPointsStart = 2\n"
                          "HullMaxStrength = 300\nFuel_OnStart = 40\nRespawnAnimation = Missing.aaf\n";
// Only the credits are set, as the mark by which a test knows that this file was read. There is no
// definition file for FighterA at all, so that craft runs on the default values.
const char* const kHammer = "BaseName = Hammer\nStartingCredits = 999\n";

// Puts a player together from symbols, unlocks and small text files, the way a seat is set up for
// a match. A test first loads the catalogue if it needs one, sets the seat's symbols and the
// global state (mode, session flags, connection, account level), and only then creates the player,
// because creation is when they are read. Results are read from the player and from the symbols it
// publishes. That state is global, so reset runs on both sides of each test.
class PlayerSetup : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        // The test's crafts hold a pointer to their player, so they are freed before reset
        // destroys the players.
        crafts.clear();
        reset();
    }
    static void reset() {
        destroyAllPlayers();
        matchStateReset();
        symTableReset();
        unmountAllPacks();
        unlockCatalogueResetForTest();
        unitTypeTableResetForTest();
        progressionResetForTest();
        walletFeedReset();
        gameDataClear();
        setNetLocalPlayerIndex(0);
        setNetConnectionState(false, false);
        setSessionFlags(0);
        stepCounter = 0;
        watchedPlayer = 0;
    }
    // The catalogue and the craft files; unit types (when given) are
    // mounted first.
    void load(const std::string& unitTypes = "") {
        if (!unitTypes.empty()) {
            // The ASSERT macros only return from the function they stand in. Callers therefore
            // wrap load() in ASSERT_NO_FATAL_FAILURE, or a test would carry on without its files.
            ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogueText(unitTypes));
        }
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{kUnlockCatalogueFile, kUnlocks},
                                                          {"data/gameScripts/Varns/Bolt.txt", kBolt},
                                                          {"data/gameScripts/Varns/Hammer.txt", kHammer}},
                                                         "playerSetup"));
        // Comes after the mount, since the catalogue is read from the pack just mounted.
        loadUnlockCatalogue();
    }
    static std::string sym(const char* name) {
        const char* text = symGetPtr(name);
        return text != nullptr ? text : "<none>";
    }
    // The fixture owns the craft and the player only points to it, so it stays valid until
    // TearDown.
    CVarnTitan* giveCraft(CPlayer& player) {
        crafts.push_back(std::make_unique<CVarnTitan>(&player));
        player.craft = crafts.back().get();
        return crafts.back().get();
    }
    std::vector<std::unique_ptr<CVarnTitan>> crafts;
};

TEST_F(PlayerSetup, TheCraftComesFromTheSeatsSymbolWithFighterAAsFallback) {
    ASSERT_NO_FATAL_FAILURE(load());
    symSet("PlayerVarn0", "Bolt");
    symSet("PlayerVarn1", "NoSuchCraft");
    symSet("PlayerVarn8", "Hammer");   // never read: slots from 8 on read slot 0's
    for (int i = 0; i < 9; ++i)
        createPlayer();
    const struct {
        int         slot;
        const char* file;
        int         uiIndex;
        int         credits;
        float       craftDamage;   // the craft item's stat
    } cases[] = {
        {0, "Varns/Bolt.txt", 4, 1234, 10.0f},
        {1, "Varns/FighterA.txt", 0, 10000, 0.0f},   // no such unlock; no FighterA file either
        {8, "Varns/Bolt.txt", 4, 1234, 10.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        // Taken from the table again for each case, by slot, because creation hands out slots in
        // order.
        const CPlayer& player = *playerAt(c.slot);
        EXPECT_EQ(player.def.Name(), c.file);
        EXPECT_EQ(player.credits, c.credits);
        EXPECT_EQ(player.itemStats[kItemCraft].damageBonus, c.craftDamage);
        EXPECT_EQ(symGetInt(("PQVI" + std::to_string(c.slot)).c_str()), c.uiIndex);
    }
    EXPECT_EQ(sym("QVA8"), "1");
    EXPECT_EQ(sym("P_Player8IsAI"), "0");
}

TEST_F(PlayerSetup, ModesSetCraftCreditsAndTeams) {
    ASSERT_NO_FATAL_FAILURE(load());
    symSet("PlayerVarn0", "Bolt");
    symSet("PlayerVarn1", "Bolt");
    symSet("PlayerVarn2", "Bolt");
    symSet("PlayerVarn3", "Bolt");
    struct Case {
        const char* name;
        int         mode;
        uint32_t    flags;
        bool        ctf;
        const char* challengeCraft;
        int         slot;
        int         team;
        uint32_t    mask;
        int         credits;
        uint32_t    tutorialMask;
    };
    // The mask has one bit per allied slot. Free for all leaves the player's own bit (slot 3: 8).
    // Two sides split by odd and even: 2 + 8 + 32 = 42 for slots 1, 3 and 5, and 1 + 4 + 16 = 21
    // for 0, 2 and 4. Survival puts slots 0 to 5 together in 63, on team 0 whatever the slot.
    const Case cases[] = {
        {"free for all", kGameModeFreeForAll, 0, false, "", 3, 3, 8, 1234, kTutorialAllowAll},
        {"two sides, odd slot", kGameModeFreeForAll, 0x08, false, "", 3, 1, 42, 1234, kTutorialAllowAll},
        {"two sides, even slot", kGameModeFreeForAll, 0x08, false, "", 2, 0, 21, 1234, kTutorialAllowAll},
        {"survival", kGameModeSurvival, 0x08, false, "", 3, 0, 63, 1234, kTutorialAllowAll},
        {"capture the flag", kGameModeFreeForAll, 0, true, "", 1, 1, 2, 77, kTutorialAllowAll},
        // The Tutorial flies FighterA, whatever the seat chose.
        {"tutorial", kGameModeTutorial, 0, false, "", 1, 1, 2, 500, 0},
        {"challenge craft", kGameModeChallengeMove, 0, false, "Hammer", 1, 1, 2, 999, kTutorialAllowAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Mode, flags and the challenge craft are read while a player is created, so the old
        // players go first and the new ones are made after the settings below.
        destroyAllPlayers();
        GameMode = c.mode;
        ctfMode = c.ctf;
        challengeInfo.craft = c.challengeCraft;
        setSessionFlags(c.flags);
        // The argument is the highest slot wanted, not a number of players: slot 3 needs four
        // players, and the lower ones are created along with it.
        ensurePlayerCount(c.slot);
        const CPlayer& player = *playerAt(c.slot);
        EXPECT_EQ(player.team, c.team);
        EXPECT_EQ(player.allianceMask, c.mask);
        EXPECT_EQ(player.credits, c.credits);
        EXPECT_EQ(player.tutorialActionMask, c.tutorialMask);
    }
}

TEST_F(PlayerSetup, TheSessionFlagsTellWhichSlotsExist) {
    // Existence is bit 24 plus the slot, so these two bits stand for slots 0 and 2.
    setSessionFlags((1u << 24) | (1u << 26));
    ensurePlayerCount(3);
    const bool expected[] = {true, false, true, false};
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(playerAt(slot)->exists, expected[slot]) << slot;
        EXPECT_EQ(symGetInt(("P_Player" + std::to_string(slot) + "Exists").c_str()), expected[slot] ? 1 : 0);
    }
}

TEST_F(PlayerSetup, OfflineSlotZeroStartsAtALevelByTheAccountLevel) {
    struct Case {
        const char* name;
        int         accountLevel;
        int         slot;
        bool        connected;
        int         mode;
        int         level;
        int         replay = -1;   // a replay plays with this network byte (-1: none)
        int         matchLevel = -2;   // the level the match began with (-2: not journalled)
    };
    // The start level is 8 minus the account level, held within 1 and 15: account level 3 gives 5,
    // level 8 would give 0 and becomes 1, and -10 would give 18 and becomes 15. An unknown level
    // of -1 gives 9 by the same sum. A match level, when present, takes the place of the account
    // level, so 5 with a match level of 1 gives 7. Other slots, connected games, network replays,
    // the Tutorial and challenges stay at level 1.
    const Case cases[] = {
        {"account level 3", 3, 0, false, kGameModeFreeForAll, 5},
        {"a network game's replay: as its match", 3, 0, false, kGameModeFreeForAll, 1, 1},
        {"an offline game's replay", 3, 0, false, kGameModeFreeForAll, 5, 0},
        {"account level 7", 7, 0, false, kGameModeFreeForAll, 1},
        {"account level 8", 8, 0, false, kGameModeFreeForAll, 1},
        {"account level unknown", -1, 0, false, kGameModeFreeForAll, 9},
        {"offline account data: level 1", 1, 0, false, kGameModeFreeForAll, 7},
        {"the level the match began with", 5, 0, false, kGameModeFreeForAll, 7, -1, 1},
        {"a replay recorded at level 5", 1, 0, false, kGameModeFreeForAll, 3, 0, 5},
        {"account level -10: at most 15", -10, 0, false, kGameModeFreeForAll, 15},
        {"another slot", 3, 1, false, kGameModeFreeForAll, 1},
        {"connected", 3, 0, true, kGameModeFreeForAll, 1},
        {"tutorial", 3, 0, false, kGameModeTutorial, 1},
        {"challenge", 3, 0, false, kGameModeChallengeBuild, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destroyAllPlayers();
        // Also removes the match level left by an earlier case, which would otherwise override
        // this case's account level.
        symTableReset();
        setLocalPlayerLevel(c.accountLevel);
        // The marker is -2 and not -1, because -1 already means an unknown level.
        if (c.matchLevel != -2)
            symSetInt(kMatchLevelSymbol, c.matchLevel);
        setNetConnectionState(c.connected, false);
        GameMode = c.mode;
        // A recording (its memory copy) with the network byte and one
        // tick, played.
        if (c.replay >= 0) {
            // The network byte is given when the recording is written. The later open for playing
            // passes 0, and the check below shows that the recorded byte is the one that counts.
            replayOpen("", false, static_cast<uint8_t>(c.replay));
            replayWriteTickEnd();
            replayClose();
            replayOpen("replay999_last__", true, 0);
            ASSERT_TRUE(replayIsPlaying());
            ASSERT_EQ(replayIsPlayingNetGame(), c.replay == 1);
        }
        ensurePlayerCount(c.slot);
        const CPlayer& player = *playerAt(c.slot);
        EXPECT_EQ(player.record.level, c.level);
        // Starting at a higher level is the same as having gained the levels below it: level 5
        // brings four ability points and four counted level-ups.
        EXPECT_EQ(player.abilities.pointsAvailable, c.level - 1);
        // Each level granted counts as a level-up.
        EXPECT_EQ(player.record.counters[kStatQuorvelLevelUp], c.level - 1);
        EXPECT_EQ(symGetInt(("R" + std::to_string(c.slot) + "_Level").c_str()), c.level);
        // Closed in every case, so that the next one does not start while a replay is still
        // playing.
        replayClose();
    }
}

TEST_F(PlayerSetup, TheBoostIconOffsetMirrorsBySlotAndLocalSlot) {
    struct Case {
        const char* name;
        int         local;
        bool        kudos;
        bool        xp;
        int         offset[2];   // slots 0 and 1
    };
    // A slot whose parity matches the local slot's gets -82, the other +82. Each boost the local
    // player owns moves that player's own offset by 41 towards the middle: -82 + 41 = -41 with
    // one, and -82 + 82 = 0 with both.
    const Case cases[] = {
        {"no boosts, even local slot", 0, false, false, {-82, 82}},
        {"no boosts, odd local slot", 1, false, false, {82, -82}},
        {"the local player's kudos boost", 0, true, false, {-41, 82}},
        {"both boosts of the local player", 1, true, true, {82, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destroyAllPlayers();
        symTableReset();
        setNetLocalPlayerIndex(c.local);
        // The boosts are fed before the players exist, as the offsets are published during their
        // creation.
        feedBoosts(c.kudos, c.xp);
        ensurePlayerCount(1);
        EXPECT_EQ(symGetInt("P_BoostYCXOffset0"), c.offset[0]);
        EXPECT_EQ(symGetInt("P_BoostYCXOffset1"), c.offset[1]);
        EXPECT_EQ(symGetInt("P_BoostYC0"), 0);   // offline
    }
}

TEST_F(PlayerSetup, ServerTuningReplacesTheDefaults) {
    // Without server data the player takes the built-in values, which are pinned here together
    // with the start of both control blocks.
    CPlayer* plain = createPlayer();
    EXPECT_EQ(plain->pregamePowerMult, 5.0f);
    EXPECT_EQ(plain->buildSpeedStarted, 1.0f);
    EXPECT_EQ(plain->buildSpeedHighPower, 1.5f);
    EXPECT_EQ(plain->powerStorageFactor, 10.0f);
    EXPECT_EQ(plain->powerMax, 1500.0f);
    EXPECT_EQ(plain->control[0].cameraBlend, 1.0f);
    EXPECT_EQ(plain->control[1].transformProgress, 1.0f);
    EXPECT_EQ(plain->control[1].viewDirection.y, 1.0f);
    EXPECT_EQ(plain->buildTabRemoving, -1);
    EXPECT_TRUE(plain->aimIdle);

    // The keys do not match the field names one to one: "_buildSpeedMin" sets buildSpeedStarted
    // and "_maxPowerMult" sets powerStorageFactor.
    const std::string table = "_pregamePowerGenMult 2.5\n_buildSpeedMin 0.5\n"
                              "_buildSpeedHighPower 3\n_maxPowerMult 20\n";
    ASSERT_TRUE(gameDataParseText(table.c_str(), table.size()));
    // A new player is needed, since the tuning is read at creation.
    CPlayer* tuned = createPlayer();
    EXPECT_EQ(tuned->pregamePowerMult, 2.5f);
    EXPECT_EQ(tuned->buildSpeedStarted, 0.5f);
    EXPECT_EQ(tuned->buildSpeedHighPower, 3.0f);
    EXPECT_EQ(tuned->powerStorageFactor, 20.0f);
}

TEST_F(PlayerSetup, ArmySlotsComeFromTheLoadoutAndAGuardianShowsInTheSymbols) {
    ASSERT_NO_FATAL_FAILURE(load(test_units::typeBlock("Grunt", 0) + test_units::typeBlock("Warden", 8)));
    const int grunt = test_units::typeId("Grunt");
    const int warden = test_units::typeId("Warden");

    // Offline a slot's army is read from "ArmySlot<i>Custom<slot>", connected from "AS<i>P<slot>".
    // A name without a unit type and a symbol that is not set both give -1, so an unknown name
    // does not stop the set-up.
    symSet("ArmySlot0Custom0", "Grunt");
    symSet("ArmySlot1Custom0", "Nobody");
    symSet("AS0P0", "Warden");   // only read while connected
    CPlayer* offline = createPlayer();
    EXPECT_EQ(offline->armySlotTypes[0], grunt);
    EXPECT_EQ(offline->armySlotTypes[1], -1);
    EXPECT_EQ(offline->armySlotTypes[2], -1);
    EXPECT_EQ(sym("Varn0HasGuardians"), "0");

    destroyAllPlayers();
    setNetConnectionState(true, false);
    // The local seat is slot 1 here, so its connected loadout is the one copied to the offline
    // symbols. "ArmySlot0Custom0" still held "Grunt" from above and is overwritten.
    setNetLocalPlayerIndex(1);
    symSet("AS0P1", "Warden");
    ensurePlayerCount(1);
    EXPECT_EQ(playerAt(1)->armySlotTypes[0], warden);
    EXPECT_EQ(sym("Varn1HasGuardians"), "1");
    EXPECT_TRUE(playerAt(1)->HasGuardianInArmy());
    // The local seat's loadout is copied to slot 0's and its own symbols.
    EXPECT_EQ(sym("ArmySlot0Custom0"), "Warden");
    EXPECT_EQ(sym("ArmySlot0Custom1"), "Warden");
}

// --- items -----------------------------------------------------------------

TEST_F(PlayerSetup, ItemsAreReadFromTheSeatAndSummed) {
    ASSERT_NO_FATAL_FAILURE(load());
    symSet("PlayerVarn0", "Bolt");
    symSet("ItemCustom0", "Helmet");
    // Flair and pet symbols count from 1 while the stat blocks count from 0, so "Flair2" fills
    // block kItemFlair0 + 1 and "Pet3" fills kItemPet0 + 2.
    symSet("Flair2Custom0", "Stripes");
    symSet("Pet3Custom0", "Puppy");
    symSet("QVP0P0", "Gun");       // primary
    symSet("QVP2P0", "Plate");     // structural
    symSet("QVP7P0", "Booster");   // engine
    // A part is looked up by the kind its position asks for. The name exists in the catalogue, but
    // not as a primary part, so the block keeps a null unlock and adds nothing to the sums.
    symSet("QVP1P0", "Booster");   // an engine part in a primary slot is not found
    CPlayer* player = createPlayer();

    EXPECT_EQ(player->pilotStats.experienceBonus, 5.0f);   // "Natasha" by default
    EXPECT_EQ(player->customItemStats.respawnTimeBonus, 60.0f);
    EXPECT_EQ(player->itemStats[kItemFlair0 + 1].kudosBonus, 3.0f);
    EXPECT_EQ(player->itemStats[kItemPet0 + 2].kudosBonus, 4.0f);
    EXPECT_EQ(player->itemStats[kItemPart0].respawnTimeBonus, 50.0f);
    EXPECT_EQ(player->itemStats[kItemPart0 + 1].unlock, nullptr);
    EXPECT_EQ(player->itemStats[kItemPart0 + 7].damageBonus, 20.0f);

    // The percent bonuses turn into factors in the totals: damage is 1 + (10 + 20) / 100. The
    // respawn time is a reduction, 1 - 1.1, which would be negative and is held at 0.01. Kudos and
    // experience are added up as plain numbers.
    const CItemStatBlock& total = player->totalStats;
    EXPECT_FLOAT_EQ(total.damageBonus, 1.3f);           // the craft's 10 and the engine's 20
    EXPECT_FLOAT_EQ(total.kudosBonus, 7.0f);
    EXPECT_FLOAT_EQ(total.experienceBonus, 5.0f);
    EXPECT_FLOAT_EQ(total.respawnTimeBonus, 0.01f);     // 60 + 50 percent off: not below 0.01
    EXPECT_EQ(total.maxBuildQueue, 3);                  // the smallest of 3 and 4
    // Two start points from the plate, on top of the definition's two and
    // the start level's eight.
    EXPECT_EQ(player->abilities.pointsAvailable, 2 + 2 + 8);
    // The flair's effect line went to the cosmetics.
    EXPECT_EQ(player->cosmetics.contrails.size(), 2u);

    // A challenge is flown without flair and pets.
    GameMode = kGameModeChallengeCapture;
    // The effects are cleared because they are applied anew for the mode, but the item stats that
    // were read earlier are not.
    player->LoadFlairAndPets();
    EXPECT_TRUE(player->cosmetics.contrails.empty());
    EXPECT_EQ(player->itemStats[kItemFlair0 + 1].kudosBonus, 3.0f);   // the blocks stay as read
}

TEST_F(PlayerSetup, AComputerPlayerFitsNoPartsAndTakesAComputerPilot) {
    ASSERT_NO_FATAL_FAILURE(load());
    symSet("QVP0P0", "Gun");
    symSet("PilotCustom0", "Autopilot");
    CPlayer* player = createPlayer();
    ASSERT_NE(player->itemStats[kItemPart0].unlock, nullptr);
    // The pilot named by the symbol is in the AI_Pilot category, which a human's lookup skips, so
    // the pilot bonus stays at zero.
    EXPECT_EQ(player->pilotStats.experienceBonus, 0.0f);   // not a pilot a human may fly
    // Comes before the reloads, because LoadParts takes no argument and goes by whether the player
    // is a computer by now.
    player->SetupAI({}, nullptr, nullptr, false);
    symSet("PilotCustom0", "Autopilot");   // no settings here name a pilot
    player->LoadParts();
    player->LoadPilot(true);
    player->LoadCustomItem(true);
    // The loads fill single blocks only. The totals keep the old parts until this call, after
    // which the queue limit returns from the gun's 3 to the default of 5.
    player->RecomputeItemStats();
    EXPECT_EQ(player->itemStats[kItemPart0].unlock, nullptr);
    EXPECT_EQ(player->pilotStats.experienceBonus, 1.0f);
    EXPECT_EQ(sym("PilotCustom0"), "Autopilot");
    EXPECT_EQ(player->customItemStats.unlock, nullptr); // "NoItem" is not in this catalogue
    EXPECT_EQ(player->totalStats.maxBuildQueue, 5);
}

TEST_F(PlayerSetup, UnitsReadTheirOwnersStatsOrTheDefaults) {
    ASSERT_NO_FATAL_FAILURE(load());
    symSet("PlayerVarn0", "Bolt");
    CPlayer* owner = createPlayer();
    owner->SetExists(true);
    // The second argument is the owner's slot. Slot 3 has no player and -1 means no owner, and
    // both have to end at the default stats instead of reading past the table.
    CUnit owned(0, 0);
    CUnit stray(0, 3);
    CUnit loose(0, -1);
    // Addresses are compared to show that the owner's live block is handed out, so a later change
    // of the totals reaches the units without a copy.
    EXPECT_EQ(&unitOwnerStats(owned), &owner->totalStats);
    EXPECT_FLOAT_EQ(unitOwnerStats(owned).damageBonus, 1.1f);
    EXPECT_EQ(&unitOwnerStats(stray), &defaultItemStats());
    EXPECT_EQ(&unitOwnerStats(loose), &defaultItemStats());
    owner->SetExists(false);
    // A player object that is still there but marked as not existing counts as no owner.
    EXPECT_EQ(&unitOwnerStats(owned), &defaultItemStats());
}

// --- guardians, seats, colours, definitions --------------------------------

TEST_F(PlayerSetup, GuardianMultipliersComeFromTheGuardiansPowers) {
    CPlayer* player = createPlayer();
    player->def.GuardianRadarBonus = 1.5f;
    player->def.GuardianEnergyBonus = 0.5f;
    std::vector<std::unique_ptr<CUnit>> units;
    // Equal powers multiply: two radar guardians give 1.5 * 1.5 = 2.25. The repair guardian
    // changes neither factor.
    for (const int power : {kGuardianPowerRadar, kGuardianPowerRepair, kGuardianPowerRadar, kGuardianPowerEnergy}) {
        units.push_back(std::make_unique<CUnit>(0, 0));
        units.back()->GuardianPower = power;
        player->guardians.emplace_back(units.back().get());
    }
    player->RecomputeGuardianMults();
    EXPECT_FLOAT_EQ(player->guardianRadarMult, 2.25f);
    EXPECT_FLOAT_EQ(player->energyUseMult, 0.5f);

    // The player's list is not told about the deletion. Its entry must notice that the unit is
    // gone, so that the recount skips it and one radar factor of 1.5 remains.
    units[0].reset();   // a guardian freed behind the player's back counts no more
    player->RecomputeGuardianMults();
    EXPECT_FLOAT_EQ(player->guardianRadarMult, 1.5f);
}

TEST_F(PlayerSetup, OnlyAHumanSeatSwitchesToAComputerPlayer) {
    CPlayer* player = createPlayer();
    player->aiStartPosition = {1.0f, 2.0f, 3.0f};
    // The first switch creates the controller and keeps the start position that was set before.
    // The second call finds a computer in the seat already, returns false and changes nothing that
    // the caller would have to undo.
    EXPECT_TRUE(player->SwitchToAI(true));
    ASSERT_NE(player->aiController, nullptr);
    EXPECT_EQ(player->aiSettingsFile, "AI/aiSettingsHumanSwitch.txt");
    EXPECT_EQ(player->aiStartPosition.z, 3.0f);
    EXPECT_FALSE(player->SwitchToAI(true));
}

// A seat that is a computer from the start takes the pilot, craft and
// army of its settings and reloads its items as a computer's; a seat
// handed over from a human (command 26) loads the human-switch settings
// and keeps the human's pilot, items, craft and name.
TEST_F(PlayerSetup, AComputerSeatFromTheStartTakesItsSettingsAndAHandedOverOneKeepsTheHumans) {
    ASSERT_NO_FATAL_FAILURE(load(test_units::typeBlock("Tank", 1) + test_units::typeBlock("Bike", 1)));
    // The human-switch file includes the common one and then sets the chance again, so 35 replaces
    // 50: a later line wins over an included one. The third file sets just a pilot, which leaves
    // the chance at its default of 45.
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(
        {{"data/gameScripts/AI/aiSettingsCommon.txt",
          "AIPilot = Autopilot\nAIQuorvel = Bolt\nAIArmy = Tank, Bike\nVarnEngageEnemyChance = 50\n"},
         {"data/gameScripts/AI/aiSettingsHumanSwitch.txt",
          "#include aiSettingsCommon.txt\nVarnEngageEnemyChance = 35\n"},
         {"data/gameScripts/AI/aiNobody.txt", "AIPilot = Nobody\n"}},
        "aiSettings"));
    struct Case {
        const char* name;
        bool        handedOver;
        const char* settings;
        const char* file;
        int         engageChance;
        const char* shownName;      // "P_Name0"
        const char* pilotSymbol;    // "PilotCustom0"
        float       pilotXp;        // the pilot's experienceBonus
        bool        wornItem;
        bool        part;
        const char* craftFile;
        const char* armySlot0;      // "AS0P0"
        float       expBonusMult;
        bool        flair;          // the seat's flair applied again
    };
    // The pilot's aiName "Otto" is what gets shown, while the symbol keeps the unlock name. Its
    // matchExpBonus of 20 becomes the record's factor 1.2. The unset army of the last case empties
    // "AS0P0", whereas a handed-over seat keeps the text it had.
    const Case cases[] = {
        {"from the start", false, nullptr, "AI/aiSettingsCommon.txt", 50, "Otto", "Autopilot", 1.0f, false, false,
         "Varns/Bolt.txt", "Tank", 1.2f, true},
        {"handed over", true, nullptr, "AI/aiSettingsHumanSwitch.txt", 35, "Human", "Natasha", 5.0f, true, true,
         "Varns/Hammer.txt", "human's", 1.0f, false},
        // No computer-pilot unlock of that name: it is shown as it is (and
        // no pilot is listed to fall back to in this catalogue).
        {"a pilot without an unlock", false, "aiNobody.txt", "AI/aiNobody.txt", 45, "Nobody", "Nobody", 0.0f,
         false, false, "Varns/Hammer.txt", "", 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destroyAllPlayers();
        // The symbols are written again in each round because the set-up of a computer seat
        // overwrites several of them, among them the name and the pilot.
        symSet("PlayerVarn0", "Hammer");
        symSet("PilotCustom0", "Natasha");
        symSet("ItemCustom0", "Helmet");
        symSet("QVP0P0", "Gun");
        symSet("Flair1Custom0", "Stripes");
        symSet("P_Name0", "Human");
        symSet("AS0P0", "human's");
        CPlayer* player = createPlayer();
        // Makes sure the human's flair and pilot were really applied. Otherwise the later checks
        // for their removal or survival would prove nothing.
        ASSERT_FALSE(player->cosmetics.contrails.empty());
        ASSERT_EQ(player->pilotStats.experienceBonus, 5.0f);
        if (c.handedOver)
            ASSERT_TRUE(player->SwitchToAI(true));
        else
            player->SetupAI({}, c.settings, nullptr, false);

        ASSERT_NE(player->aiSettings, nullptr);
        EXPECT_EQ(player->aiSettings->fileName, c.file);
        EXPECT_EQ(player->aiSettings->varnEngageEnemyChance, c.engageChance);
        EXPECT_EQ(sym("P_Name0"), c.shownName);
        EXPECT_EQ(sym("PilotCustom0"), c.pilotSymbol);
        EXPECT_EQ(player->pilotStats.experienceBonus, c.pilotXp);
        // The worn item and the part are the human's. They disappear for a seat that is a computer
        // from the start and stay when it was handed over.
        EXPECT_EQ(player->customItemStats.unlock != nullptr, c.wornItem);
        EXPECT_EQ(player->itemStats[kItemPart0].unlock != nullptr, c.part);
        EXPECT_EQ(player->def.Name(), c.craftFile);
        EXPECT_EQ(sym("AS0P0"), c.armySlot0);
        EXPECT_FLOAT_EQ(player->record.expBonusMult, c.expBonusMult);
        EXPECT_EQ(player->switchedToAI, c.handedOver);
        EXPECT_EQ(player->cosmetics.contrails.empty(), !c.flair) << "reset, and only reloaded from the start";
        EXPECT_EQ(sym("P_Player0IsAI"), "1");
        EXPECT_FALSE(player->staffName);
    }
    // The army slots of a seat from the start name its unit types.
    EXPECT_EQ(playerAt(0)->armySlotTypes[0], -1);   // "a pilot without an unlock" has no army
    // A fresh seat with the common settings. The army list fills the slots in its own order, and
    // the slot after its last name gets -1 and an empty symbol.
    destroyAllPlayers();
    createPlayer()->SetupAI({}, nullptr, nullptr, false);
    EXPECT_EQ(playerAt(0)->armySlotTypes[0], test_units::typeId("Tank"));
    EXPECT_EQ(playerAt(0)->armySlotTypes[1], test_units::typeId("Bike"));
    EXPECT_EQ(playerAt(0)->armySlotTypes[2], -1);
    EXPECT_EQ(sym("AS2P0"), "");
}

TEST_F(PlayerSetup, TheTeamColourIsTheSlotsColour) {
    symSet("TC0", "Red");
    symSet("TC1", "Blue");
    ensurePlayerCount(6);
    std::string colour;
    playerAt(0)->TeamColor(colour);
    EXPECT_EQ(colour, "Red");
    // "TC6" is not set, and the text must be emptied in that case: the string still holds slot 0's
    // "Red" from the call before.
    playerAt(6)->TeamColor(colour);
    EXPECT_EQ(colour, "");
}

TEST_F(PlayerSetup, LoadingADefinitionResetsTheCraftsAndTheCraftItem) {
    ASSERT_NO_FATAL_FAILURE(load());
    CPlayer* player = createPlayer();
    // The player gets a craft first, so that loading a definition has one to reset.
    giveCraft(*player);
    player->dead = true;
    // A name without an extension gets ".txt" and is also the unlock's name, which brings the
    // damage bonus and index 4. Energy and hull are refilled from the new definition's 40 and 300.
    player->LoadVarnDef("Bolt", false);
    EXPECT_EQ(player->def.Name(), "Varns/Bolt.txt");
    EXPECT_FALSE(player->dead);
    EXPECT_EQ(player->control[0].energy, 40.0f);
    EXPECT_EQ(player->hullPoints, 300.0f);
    EXPECT_EQ(player->itemStats[kItemCraft].damageBonus, 10.0f);
    EXPECT_EQ(symGetInt("PQVI0"), 4);
    EXPECT_EQ(sym("Varn0AB1"), "Shield");

    // A name with an extension is taken as it is; without an unlock the
    // index symbol is 0.
    player->LoadVarnDef("Hammer.txt", false);
    EXPECT_EQ(player->def.Name(), "Varns/Hammer.txt");
    // The unlock Hammer has index 7, but the lookup uses the name as given, and "Hammer.txt" is
    // not an unlock.
    EXPECT_EQ(symGetInt("PQVI0"), 0);
    EXPECT_EQ(player->def.StartingCredits, 999);
}

TEST_F(PlayerSetup, TheTeamBlockGuardianLimitAndQueueLimitComeFromTheRecord) {
    ensurePlayerCount(2);
    CPlayer& lead = *playerAt(0);
    CPlayer& member = *playerAt(2);
    // Puts slot 2 on team 0, whose lead is the player in the slot with the team's number. The
    // shared power block belongs to that lead as long as the lead exists.
    member.team = 0;
    lead.exists = true;
    EXPECT_EQ(member.TeamSharedBlock(), &lead.power);
    lead.exists = false;   // no lead: the player's own block
    EXPECT_EQ(member.TeamSharedBlock(), &member.power);

    member.def.LvlGuardians = {0, 1, 3};
    member.def.AbilityGuardianUpgradeSlot = 4;
    member.abilities.level[4] = 2;
    // The limit is the level's entry plus the level of the guardian-upgrade ability, which is 2:
    // level 1 gives 0 + 2, level 3 gives 3 + 2, and level 9 reuses the last entry.
    const struct { int level; int guardians; } levels[] = {{1, 2}, {2, 3}, {3, 5}, {9, 5}};
    for (const auto& c : levels) {
        member.record.level = c.level;
        EXPECT_EQ(member.MaxGuardians(), c.guardians) << c.level;
    }
    member.def.AbilityGuardianUpgradeSlot = 7;   // no such slot: no extra guardians
    // The record is still at level 9 from the loop, so this is the last entry of 3 alone. Slot 7
    // must be recognised as outside the five abilities before their levels are read.
    EXPECT_EQ(member.MaxGuardians(), 3);

    // The item limit can only tighten the fixed one: 7 is cut to 5, so a fifth order is accepted
    // and a sixth is not, while 2 applies as it stands.
    member.totalStats.maxBuildQueue = 7;   // never more than five
    member.buildQueue.resize(4);
    EXPECT_TRUE(member.CanQueueBuild(0));
    member.buildQueue.resize(5);
    EXPECT_FALSE(member.CanQueueBuild(0));
    member.totalStats.maxBuildQueue = 2;
    member.buildQueue.resize(2);
    EXPECT_FALSE(member.CanQueueBuild(0));
}

// --- abilities ---------------------------------------------------------------

class PlayerAbilities : public PlayerSetup {
protected:
    void SetUp() override {
        PlayerSetup::SetUp();
        // Account level 7 gives 8 - 7 = 1 as the start level. With the default, eight more points
        // would come on top of the definition's two.
        setLocalPlayerLevel(7);   // slot 0 starts at level 1 without points
        player = createPlayer();
        player->def.Abilities = {"Dash", "Shield", "Blink", "Cloak", "Guard"};
        player->def.AbilitiesMaxLvl = {3, 3, 3, 3, 3};
        player->def.AbilityPointsStart = 2;
        // Creation has already set up the HUD from the default definition, so it is run again
        // after the fields are filled in by hand.
        player->InitAbilityHud();
    }
    static std::string upg(int i) { return sym(("Varn0ABUpg" + std::to_string(i)).c_str()); }
    CPlayer* player = nullptr;
};

TEST_F(PlayerAbilities, TheHudTakesFiveAbilitiesAndToleratesShorterLists) {
    EXPECT_EQ(player->abilities.pointsAvailable, 2);
    EXPECT_EQ(sym("Varn0AB4"), "Guard");
    EXPECT_EQ(sym("Varn0ABMaxLvl4"), "3");
    EXPECT_EQ(sym("Varn0ABLvl2"), "0");
    EXPECT_EQ(sym("Varn0AB2CD"), "0");

    // The two lists may differ in length. "Shield" keeps its name but has no maximum, which counts
    // as 0, and slots without a name are published as empty text so that the old names disappear.
    player->def.Abilities = {"Dash", "Shield"};
    player->def.AbilitiesMaxLvl = {2};
    player->InitAbilityHud();
    const int maxima[] = {2, 0, 0, 0, 0};
    const char* const names[] = {"Dash", "Shield", "", "", ""};
    for (int i = 0; i < AbilityState::kAbilities; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(player->abilities.maxLevel[i], maxima[i]);
        EXPECT_EQ(sym(("Varn0AB" + std::to_string(i)).c_str()), names[i]);
        EXPECT_EQ(player->abilities.level[i], 0);
    }
    EXPECT_FALSE(player->LevelAbility(2));   // a missing slot cannot be levelled
}

TEST_F(PlayerAbilities, LevellingSpendsAPointUpToTheMaximum) {
    // Valid slots are 0 to 4. A refused call must leave both the available and the spent points
    // alone.
    EXPECT_FALSE(player->LevelAbility(5));
    EXPECT_EQ(player->abilities.pointsAvailable, 2);
    EXPECT_EQ(player->abilities.pointsSpent, 0);

    EXPECT_TRUE(player->LevelAbility(1));
    EXPECT_EQ(player->abilities.level[1], 1);
    EXPECT_EQ(player->abilities.pointsAvailable, 1);
    EXPECT_EQ(player->abilities.pointsSpent, 1);
    EXPECT_EQ(sym("Varn0ABLvl1"), "1");

    // Set directly, so no point is spent on it. The refusal that follows leaves the last point for
    // slot 2, which is why the spent total ends at 2.
    player->abilities.level[0] = 3;
    EXPECT_FALSE(player->LevelAbility(0));   // at its maximum
    EXPECT_TRUE(player->LevelAbility(0 + 2));
    EXPECT_FALSE(player->LevelAbility(3));   // no points left
    EXPECT_EQ(player->abilities.pointsSpent, 2);

    // Zero and negative amounts are ignored, so points cannot be taken away this way. After that 1
    // + 2 make 3.
    player->AddAbilityPoints(0);
    player->AddAbilityPoints(-3);
    EXPECT_EQ(player->abilities.pointsAvailable, 0);
    player->AddAbilityPoint();
    player->AddAbilityPoints(2);
    EXPECT_EQ(player->abilities.pointsAvailable, 3);
}

TEST_F(PlayerAbilities, TheUpgradeSymbolsFollowPointsMaximaTheGuardianSlotAndSpectating) {
    // Every ability at its maximum: nothing to spend the two points on.
    for (int i = 0; i < AbilityState::kAbilities; ++i)
        player->abilities.level[i] = 3;
    // The levels were written past LevelAbility, so the symbols have to be published by hand. An
    // upgrade symbol of "1" marks an ability that cannot be raised.
    player->PublishAbilityPoints();
    EXPECT_EQ(sym("Varn0HasABPoints"), "0");
    for (int i = 0; i < AbilityState::kAbilities; ++i)
        EXPECT_EQ(upg(i), "1") << i;

    // Only the guardian-upgrade slot (4) is below its maximum and the army
    // has no guardian.
    player->abilities.level[4] = 1;
    player->PublishAbilityPoints();
    // The points are there and slot 4 is below its maximum, but it only serves guardians. It
    // therefore does not count as something to spend points on, although its own symbol is already
    // open at "0".
    EXPECT_EQ(sym("Varn0HasABPoints"), "0");
    EXPECT_EQ(upg(4), "0");

    player->abilities.level[0] = 1;
    player->PublishAbilityPoints();
    EXPECT_EQ(sym("Varn0HasABPoints"), "1");

    // A spectator may not upgrade anything.
    setNetConnectionState(true, true);
    player->PublishAbilityPoints();
    for (int i = 0; i < AbilityState::kAbilities; ++i)
        EXPECT_EQ(upg(i), "1") << i;
    EXPECT_EQ(sym("Varn0HasABPoints"), "1");
}

TEST_F(PlayerAbilities, ACooldownCountsDownInTenthsOfSeconds) {
    struct Case {
        uint32_t    tick;
        uint32_t    start;
        int         duration;
        bool        running;
        const char* shown;   // "Varn0AB2CDT" while running
    };
    // At 60 ticks a second, 300 ticks are 5.0 s and the 150 left at tick 1150 are 2.5 s. One tick
    // before the end 1/60 s is shown as "0.0" but still counts as running; at exactly start +
    // duration it is over. A start of 0 means no cooldown, even though tick 10 would lie within
    // its 300 ticks.
    const Case cases[] = {
        {1000, 1000, 300, true, "5.0"},
        {1150, 1000, 300, true, "2.5"},
        {1299, 1000, 300, true, "0.0"},
        {1300, 1000, 300, false, nullptr},
        {1400, 1000, 300, false, nullptr},
        {10, 0, 300, false, nullptr},      // no start
        {1000, 1000, 0, false, nullptr},   // no duration
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        // A marker that shows whether the text was written. When nothing is running only the flag
        // symbol changes, and the old text stays.
        symSet("Varn0AB2CDT", "-");
        stepCounter = c.tick;
        EXPECT_EQ(hudSetAbilityCooldown(0, 2, c.start, c.duration), c.running);
        EXPECT_EQ(sym("Varn0AB2CD"), c.running ? "1" : "0");
        EXPECT_EQ(sym("Varn0AB2CDT"), c.running ? c.shown : "-");
    }
}

TEST_F(PlayerAbilities, ARespawnAnimationThatDoesNotLoadGivesNoCountdown) {
    player->def.RespawnAnimation = "Missing.aaf";
    player->def.HullMaxStrength = 250.0f;
    stepCounter = 500;
    player->StartRespawnTimer();
    // The duration comes from the animation, so without one it is zero and the end tick equals the
    // start tick. The texts are still published, with the hull padded to five places behind the
    // slash.
    EXPECT_EQ(player->respawnSeconds, 0.0f);
    EXPECT_EQ(player->respawnStartTick, 500u);
    EXPECT_EQ(player->respawnEndTick, 500u);
    EXPECT_EQ(sym("MyRespawnTime"), "/0.0");
    EXPECT_EQ(sym("MyRespawnHP"), "/  250");
    EXPECT_EQ(sym("MyRespawnBarDX"), "0");

    // Only the watched player's countdown is shown.
    symSet("MyRespawnTime", "-");
    // The fields of the player are set for anyone, but the "MyRespawn" symbols belong to the
    // watched seat. The marker must survive a start for slot 0 while slot 1 is watched.
    watchedPlayer = 1;
    player->StartRespawnTimer();
    EXPECT_EQ(sym("MyRespawnTime"), "-");
}

TEST_F(PlayerAbilities, TheRespawnCountdownLastsTheAnimationAtItsSpeed) {
    // The cache is emptied before the pack is mounted, so that a result kept from another test is
    // not used, and again at the end, because this animation's file goes away with the pack.
    animationCacheResetForTest();
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(
        {{"data/animation/rebuild.aaf", model_test::aaf("track Root\nkey 0 0 0 0\nkey 6 1 0 0\n")}}, "respawnAnim"));
    player->def.RespawnAnimation = "rebuild.aaf";
    player->def.RespawnAnimSpeed = 1.0f;
    player->def.LvlRespawnTimeMult = {2.0f};
    struct Case {
        const char* name;
        bool        doubled;
        float       respawnFactor;   // the summed respawnTimeBonus
        float       seconds;
    };
    // The last key is at 6 s, and the level's multiplier of 2 makes 12 s at speed 1. Doubled
    // rewards and an item factor of 0.5 each halve that, which puts the end at tick 100 + 720 =
    // 820 or 100 + 360 = 460.
    const Case cases[] = {
        {"plain", false, 1.0f, 12.0f},
        {"double speed", true, 1.0f, 6.0f},
        {"items halve it", false, 0.5f, 6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setDoubleRewards(c.doubled);
        player->totalStats.respawnTimeBonus = c.respawnFactor;
        stepCounter = 100;
        player->StartRespawnTimer();
        EXPECT_FLOAT_EQ(player->respawnSeconds, c.seconds);
        EXPECT_EQ(player->respawnEndTick, 100u + static_cast<uint32_t>(c.seconds * 60.0f));
    }
    // The fixture's reset does not cover this switch, so it is turned off here for the tests that
    // follow.
    setDoubleRewards(false);
    animationCacheResetForTest();
}

}  // namespace
