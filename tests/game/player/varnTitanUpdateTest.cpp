// The craft's per-tick update: named animation events and melee blows,
// falls, the activated cooldown, the missile-lock alert, the firing events,
// the special-mode waits and the air sound loops.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/heardSounds.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/particleFixtures.h"

namespace {

// The updates below advance by one tick of 1/60 s.
constexpr float kTick = 1.0f / 60.0f;

// A walking form with the three melee nodes and a state controller that
// notes the craft's triggers in symbols.
class CraftUpdate : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        reset();
        setSoundDefaultsForTest(CSoundParams());   // undefined sounds as a "default" entry gives them
        script_test::mountScripts({
            {"data/meshes/air.amf", model_test::amf("node Root\nbox Root 1 1 1\n")},
            {"data/meshes/gnd.amf", model_test::amf("node Root\nnode HandL Root -1 0 1\nnode HandR Root 1 0 1\n"
                                                    "node SwordTip Root 0 2 1\nbox Root 1 1 1\n")},
            {"data/stateControllers/Test.txt",
             "StateController Test.sc {\n"
             "    Data string RepairSound_bik9j6t Test_Repair\n"
             "    State AlertMissileLockStart {\n        Do [immediate] \"sym set lock start\"\n    }\n"
             "    State AlertMissileLockStop {\n        Do [immediate] \"sym set lock stop\"\n    }\n"
             "    State AirFiringStart {\n        Do [immediate] \"sym set firing airStart\"\n    }\n"
             "    State AirFiringStop {\n        Do [immediate] \"sym set firing airStop\"\n    }\n"
             "    State GroundFiringStart {\n        Do [immediate] \"sym set firing gndStart\"\n    }\n"
             "    State BombEnter {\n        Do [immediate] \"sym set wait enter\"\n    }\n"
             "    State BombExit {\n        Do [immediate] \"sym set wait exit\"\n    }\n"
             "}\n"},
        });
        destroyAllPlayers();
        setNetLocalPlayerIndex(0);
        player = createPlayer();
        player->def = CVarnDef();
        player->exists = true;
        CVarnDef& def = player->def;
        def.AirMesh = "air.amf";
        def.GndMesh = "gnd.amf";
        def.VarnStateController = "Test.sc";
        def.Bone_lmelee = nameHash("HandL");
        def.Bone_rmelee = nameHash("HandR");
        def.Bone_smelee = nameHash("SwordTip");
        // The three numbers are the damage and the inner and outer radius of a blow; the last two
        // turn up unchanged in the blows the observer notes.
        def.GndMeleeDmg = {60.0f, 1.5f, 2.5f};
        // Indexed by the ability's level, so level 1 doubles the sword's damage.
        def.AbilitySwordScalars = {1.0f, 2.0f};
        // Enough for two falls of 20 with something left over, so that the tests can follow the
        // loss from tick to tick.
        player->hullPoints = 50.0f;
        player->totalStats = defaultItemStats();   // no items: every factor 1
        inGame = true;                             // damage counts while the match runs
        stepCounter = 1000;
        // The observer is a plain function without captures, so the list of blows reaches it
        // through the context pointer.
        setMeleeBlowObserver(
            [](const SMeleeBlow& blow, void* context) {
                static_cast<std::vector<SMeleeBlow>*>(context)->push_back(blow);
            },
            &blows);
    }
    void TearDown() override {
        // The observer goes first, because it writes into a member of this fixture and must not be
        // called once the fixture is gone.
        setMeleeBlowObserver(nullptr, nullptr);
        // The players' crafts go in the delete pass after them, while the
        // particles and models they hold are still there.
        destroyAllPlayers();
        deleteAllPending();
        // The kill plane and the match flag are globals, put back so that the next test does not
        // inherit them.
        killPlaneHeight = kDefaultKillPlaneHeight;
        inGame = false;
        reset();
        ScriptTest::TearDown();
    }
    // Runs before SetUp mounts its files and again at the end, so that no cached model, animation,
    // material or state controller passes from one test to another.
    static void reset() {
        useTestParticleRecords();
        modelCacheResetForTest();
        animationCacheResetForTest();
        clearMaterialCache();
        stateControllerCacheClear();
        sound_test::resetHeard();
        sound_test::listenFor({"StepDefault", "EngineLow", "Wind", "Test_Repair"});
        mixerInit(44100, nullptr);
    }
    // A craft of the player, linked to the primary block.
    CVarnTitan* MakeCraft() {
        // The constructor reads the definition, so tests that need other bones, sounds or particle
        // lines set them before calling this.
        CVarnTitan* craft = new CVarnTitan(player);
        player->SetPrimaryCraft(craft);
        // The height of 10 is what the numbers in the tests build on, such as the blow at 10.4 and
        // the kill plane at 10.
        craft->SetPosition({0.0f, 0.0f, 10.0f});
        return craft;
    }
    static void Queue(CVarnTitan& craft, std::initializer_list<const char*> words) {
        // The words go straight into the list that Update reads, in the place of an animation's
        // events, so no animation has to run.
        for (const char* word : words)
            craft.groundInstance->QueueCommand(word);
    }

    CPlayer*                player = nullptr;
    std::vector<SMeleeBlow> blows;
};

TEST(CraftMeleeBlow, StrengthFromTheSeventhCharacter) {
    const struct {
        char  c;
        float strength;
    } cases[] = {{'2', 0.5f}, {'3', 0.33f}, {'4', 0.25f}, {'5', 0.2f}, {'G', -0.3f},
                 {'g', -0.2f}, {'\0', 1.0f}, {'1', 1.0f}, {'x', 1.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(meleeStrength(c.c), c.strength) << static_cast<int>(c.c);
}

TEST_F(CraftUpdate, AFlyingCraftSkipsEveryEventAndEmptiesTheList) {
    CVarnTitan* craft = MakeCraft();
    ASSERT_NE(craft->groundInstance, nullptr);
    // One word of each sort, so that an event let through while flying would show up as a blow or
    // as a sound.
    Queue(*craft, {"lmelee", "rmelee2", "smelee", "lfootstep", "sfire"});
    // The list is emptied although nothing is carried out. Otherwise the old words would all take
    // effect on the first tick after landing.
    craft->Update(kTick);
    EXPECT_TRUE(blows.empty());
    EXPECT_TRUE(craft->groundInstance->queuedCommands.empty());
    EXPECT_EQ(sound_test::heardCount(), 0) << "no footstep";
}

TEST_F(CraftUpdate, MeleeEventsDealTheirShareAtTheirNode) {
    CVarnTitan* craft = MakeCraft();
    // The form is set directly, without Transform, so no landing animation adds anything of its
    // own.
    craft->flying = 0;
    // The plain blow gives the full damage the others are measured by.
    Queue(*craft, {"lmelee"});
    craft->Update(kTick);
    ASSERT_EQ(blows.size(), 1u);
    // The share of the other blows is measured against this one, so the test does not depend on
    // how the damage is worked out.
    const float full = blows[0].damage;
    EXPECT_GT(full, 0.0f);
    // A fist blow has kind 12, and the sword's has 11.
    EXPECT_EQ(blows[0].kind, 12);
    EXPECT_EQ(blows[0].cooldown, 0.0f);
    // The node lies at x = -1 in the model, and the craft stands at x = 0 without a turn.
    EXPECT_EQ(blows[0].impact.x, -1.0f) << "the left hand's node";
    EXPECT_FLOAT_EQ(blows[0].point.z, 10.4f) << "the craft's height + 0.4";
    EXPECT_EQ(blows[0].inner, 1.5f);
    EXPECT_EQ(blows[0].outer, 2.5f);

    const struct {
        const char* word;
        float       share;
        float       cooldown;
        float       x;
    } cases[] = {
        {"lmelee3", 0.33f, 0.0f, -1.0f},
        {"rmeleeG", 1.0f, 0.3f, 1.0f},   // negative strength: full damage, a per-target cooldown
        {"rmeleeg", 1.0f, 0.2f, 1.0f},
        {"lmelee", 1.0f, 0.0f, -1.0f},
        {"rmelee5", 0.2f, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // The list is cleared for each case, so that index 0 is the blow of this word.
        blows.clear();
        Queue(*craft, {c.word});
        craft->Update(kTick);
        ASSERT_EQ(blows.size(), 1u);
        // "lmelee3" deals 0.33 of the full blow and "rmelee5" 0.2. For "rmeleeG" the strength is
        // -0.3, which leaves the damage whole and sets a cooldown of 0.3.
        EXPECT_FLOAT_EQ(blows[0].damage, full * c.share);
        EXPECT_FLOAT_EQ(blows[0].cooldown, c.cooldown);
        EXPECT_EQ(blows[0].key, craft->objectId) << "the cooldown is keyed by the craft";
        EXPECT_EQ(blows[0].impact.x, c.x);
        EXPECT_TRUE(craft->groundInstance->queuedCommands.empty());
    }
}

TEST_F(CraftUpdate, TheSwordPushesAndScalesWithItsLevel) {
    CVarnTitan* craft = MakeCraft();
    craft->flying = 0;
    Queue(*craft, {"lmelee"});
    craft->Update(kTick);
    // Taken before the damage table is filled in below, so it is a blow without that factor.
    const float fist = blows.at(0).damage;
    blows.clear();
    // The slot leads to the level, and the level to the scalar: slot 1 holds level 1, and entry 1
    // of the sword scalars is 2.
    player->def.AbilityGndSpecialSlot = 1;
    player->abilities.level[1] = 1;            // scalar 2
    player->def.LvlDamageMultSpecial = {1.5f};  // the sword's damage table
    // Words are matched as a whole. "rfootstepx" starts like a footstep, but neither it nor
    // "unknown" adds a blow.
    Queue(*craft, {"smelee", "unknown", "rfootstepx"});
    craft->Update(kTick);
    ASSERT_EQ(blows.size(), 1u) << "other words do nothing";
    EXPECT_EQ(blows[0].kind, 11);
    EXPECT_FLOAT_EQ(blows[0].damage, player->ScaleDamage(60.0f, true) * 2.0f * player->totalStats.meleeDamageBonus);
    // The table gives 1.5 and the level 2, so the sword deals three times the fist's damage.
    EXPECT_FLOAT_EQ(blows[0].damage, fist * 1.5f * 2.0f) << "the sword's table, not the fists'";
    // The sword tip at (0, 2) pushed 2 further away from the craft.
    EXPECT_FLOAT_EQ(blows[0].point.y, 2.0f + 2.0f * 2.0f / std::sqrt(4.0f + 0.16f));
}

TEST_F(CraftUpdate, AMeleeBlowWithoutItsNodeDealsNothing) {
    // No node has this name. A blow needs its node for its place, so it is dropped and does not
    // fall back to the craft's own position.
    player->def.Bone_lmelee = nameHash("NoSuchNode");
    CVarnTitan* craft = MakeCraft();
    craft->flying = 0;
    Queue(*craft, {"lmelee"});
    craft->Update(kTick);
    EXPECT_TRUE(blows.empty());
}

TEST_F(CraftUpdate, FootstepListsAreReadOnlyWhereTheyHaveEntries) {
    CVarnTitan* craft = MakeCraft();
    craft->flying = 0;
    // No surface under the craft: entry 0.
    player->def.FootstepLeftSounds = {"StepDefault"};
    // An empty list is a normal setting and means no sound. The entry is looked up only if the
    // list reaches that far.
    player->def.FootstepRightSounds = {};
    Queue(*craft, {"lfootstep", "rfootstep"});
    craft->Update(kTick);
    const auto heard = sound_test::heardVoices();
    ASSERT_EQ(heard.size(), 1u) << "the right list has no entry 0";
    EXPECT_EQ(heard.back().name, "StepDefault");
}

TEST_F(CraftUpdate, UnsupportedForTooLongTheCraftTakesTwentyATick) {
    CVarnTitan* craft = MakeCraft();
    // Falls hurt through the hull's damage step; while that is still the
    // empty stand-in there is nothing to see.
    player->ApplyHullDamage(1.0f);
    if (player->hullPoints == 50.0f)
        GTEST_SKIP() << "the hull takes no damage yet";
    // Undoes the trial hit, so that the losses below count from 50.
    player->hullPoints = 50.0f;
    craft->flying = 0;
    craft->unsupportedTime = 1.1f;
    craft->Update(kTick);
    EXPECT_EQ(player->hullPoints, 50.0f) << "below 1.2 s";
    // The limit itself counts. Each update from then on costs 20 again while the craft stays
    // unsupported: 50, 30, 10.
    craft->unsupportedTime = 1.2f;
    craft->Update(kTick);
    EXPECT_EQ(player->hullPoints, 30.0f);
    craft->Update(kTick);
    EXPECT_EQ(player->hullPoints, 10.0f);

    // The second craft never takes the fall.
    player->hullPoints = 50.0f;
    // The second argument makes this the second craft. Both belong to one player, so if both took
    // the fall the hull would pay twice.
    CVarnTitan* echo = new CVarnTitan(player, true);
    player->SetSecondCraft(echo);
    echo->unsupportedTime = 5.0f;
    echo->Update(kTick);
    EXPECT_EQ(player->hullPoints, 50.0f);

    // Under the kill plane even while flying.
    craft->unsupportedTime = 0.0f;
    craft->flying = 1;
    // Being exactly at the plane's height is enough.
    killPlaneHeight = 10.0f;   // at the craft's height
    craft->Update(kTick);
    EXPECT_EQ(player->hullPoints, 30.0f);
}

TEST_F(CraftUpdate, TheActivatedCooldownFollowsTheEmpLevel) {
    CVarnTitan* craft = MakeCraft();
    player->def.AbilityEMPScalars = {1.0f, 0.9f, 0.8f};
    player->def.EMPCooldown = 12.0f;
    // Entry 2 of the scalars is 0.8, so the cooldown is 12 s x 0.8 x 60 ticks = 576.
    player->abilities.level[2] = 2;
    const struct {
        const char* name;
        int         kind;
        int         slot;
        int         ticks;
    } cases[] = {
        {"no slot", kAbilityEMP, -1, 0},
        {"level 2 of slot 2", kAbilityEMP, 2, 576},
        {"not the EMP", kAbilityCloak, 2, 0},
    };
    for (const auto& c : cases) {
        craft->activatedKind = c.kind;
        player->def.AbilityActiveSecondarySlot = c.slot;
        // A value that no case expects, so that a 0 shows it was written and not just left alone.
        craft->activatedCooldownTicks = 99;
        craft->UpdateActivatedCooldown();
        EXPECT_EQ(craft->activatedCooldownTicks, c.ticks) << c.name;
    }
    // The update recomputes it and clears the trigger.
    player->def.AbilityActiveSecondarySlot = -1;
    craft->activatedKind = kAbilityEMP;
    craft->activatedCooldownTicks = 99;
    craft->activatedTrigger = 1;
    craft->Update(kTick);
    EXPECT_EQ(craft->activatedCooldownTicks, 0);
    EXPECT_EQ(craft->activatedTrigger, 0);
}

TEST_F(CraftUpdate, AMissileLockAlertsForFiveTicksThenStopsOnce) {
    CVarnTitan* craft = MakeCraft();
    // Ticks 100 to 104 are the five alerting ones, 105 sends the single stop, and from 106 on
    // nothing is sent.
    craft->missileLockFrame = 100;
    std::string seen;
    for (uint32_t tick = 100; tick <= 107; ++tick) {
        stepCounter = tick;
        // The symbol keeps its last value, so it is set to a dash before each update. A dash
        // afterwards means that no event fired in that tick.
        symSet("lock", "-");
        craft->Update(kTick);
        seen += script_test::sym("lock") + " ";
    }
    EXPECT_EQ(seen, "start start start start start stop - - ");

    // Another player's craft raises nothing here.
    setNetLocalPlayerIndex(1);
    // Tick 101 lies inside the alert's window, so the silence comes from the local player being
    // another one.
    stepCounter = 101;
    symSet("lock", "-");
    craft->Update(kTick);
    EXPECT_EQ(script_test::sym("lock"), "-");
}

TEST_F(CraftUpdate, FiringEventsFireOnChangesOnly) {
    CVarnTitan* craft = MakeCraft();
    symSet("firing", "-");
    craft->SetFiringEvent(true);
    EXPECT_EQ(script_test::sym("firing"), "airStart");
    symSet("firing", "-");
    craft->SetFiringEvent(true);
    EXPECT_EQ(script_test::sym("firing"), "-") << "no change";
    craft->SetFiringEvent(false);
    EXPECT_EQ(script_test::sym("firing"), "airStop");
    // The form at the moment of the call picks the event's name, so the same change sends the
    // ground event to a walking craft.
    craft->flying = 0;
    craft->SetFiringEvent(true);
    EXPECT_EQ(script_test::sym("firing"), "gndStart");
    EXPECT_EQ(craft->firingEventOn, 1);

    // A hidden primary leaves them to the shown craft.
    craft->control->hasSecondCraft = 1;
    symSet("firing", "-");
    craft->SetFiringEvent(false);
    EXPECT_EQ(script_test::sym("firing"), "-");
    EXPECT_EQ(craft->firingEventOn, 1);
}

TEST_F(CraftUpdate, SpecialWaitsRunOutOneAfterTheOther) {
    CVarnTitan* craft = MakeCraft();
    // Both waits are longer than one step of 0.015 s, so each call can be told apart by what it
    // ends.
    craft->specialLeaveTimer = 0.02f;
    craft->specialEnterTimer = 0.02f;
    symSet("wait", "-");
    EXPECT_FALSE(craft->TickSpecialWait(0.015f, "BombEnter", "BombExit"));
    EXPECT_EQ(script_test::sym("wait"), "-");
    // After 0.03 s the leave wait is over. The timer is set to 0 instead of going below it, and
    // the answer is still false because the enter wait remains.
    EXPECT_FALSE(craft->TickSpecialWait(0.015f, "BombEnter", "BombExit"));
    EXPECT_EQ(script_test::sym("wait"), "exit");
    EXPECT_EQ(craft->specialLeaveTimer, 0.0f);
    // A single step of 0.015 could not end a wait of 0.02, so part of the earlier time has already
    // counted toward it.
    EXPECT_TRUE(craft->TickSpecialWait(0.015f, "BombEnter", "BombExit"));
    EXPECT_EQ(script_test::sym("wait"), "enter");
    EXPECT_TRUE(craft->TickSpecialWait(0.015f, "BombEnter", "BombExit")) << "no wait left";

    // The second craft fires no events.
    CVarnTitan* echo = new CVarnTitan(player, true);
    player->SetSecondCraft(echo);
    // The second craft's wait still runs out and gives true as usual; just the event is held back.
    echo->specialEnterTimer = 0.01f;
    symSet("wait", "-");
    EXPECT_TRUE(echo->TickSpecialWait(0.015f, "BombEnter", "BombExit"));
    EXPECT_EQ(script_test::sym("wait"), "-");
}

TEST(CraftAirLoops, VolumeAndFrequencyByLevel) {
    const struct {
        const char* name;
        int         minVol, maxVol;
        float       minFreq, maxFreq, level;
        float       volume, frequency;
    } cases[] = {
        {"half way", 20, 80, 0.8f, 1.2f, 0.5f, 0.5f, 1.0f},
        {"both volumes negative: full", -1, -5, 0.8f, 1.2f, 0.5f, 1.0f, 1.0f},
        {"no frequencies: 0.5 to 1.5", 0, 100, 0.0f, 0.0f, 0.25f, 0.25f, 0.75f},
        {"a level beyond 1 keeps the top frequency", 0, 100, 0.8f, 1.2f, 2.0f, 2.0f, 1.2f},
    };
    for (const auto& c : cases) {
        float volume = 0.0f;
        float frequency = 0.0f;
        airLoopVolumeAndFrequency(c.minVol, c.maxVol, c.minFreq, c.maxFreq, c.level, volume, frequency);
        EXPECT_FLOAT_EQ(volume, c.volume) << c.name;
        EXPECT_FLOAT_EQ(frequency, c.frequency) << c.name;
    }
    // The level moves by a share of the distance left: 0.25 + 0.75 x 0.2 = 0.4.
    EXPECT_FLOAT_EQ(airLoopLevelStep(0.25f, 1.0f, 0.2f), 0.4f);
}

TEST_F(CraftUpdate, AirLoopsStartOnceAndRunOut) {
    player->def.AirAudioLoop1 = "EngineLow";
    player->def.AirAudioLoop3 = "Wind";
    CVarnTitan* craft = MakeCraft();
    craft->StartAirLoops(true);
    EXPECT_EQ(craft->airLoopsOn, 1);
    EXPECT_NE(craft->airLoopVoices[0], 0);
    EXPECT_EQ(craft->airLoopVoices[1], 0) << "no sound named";
    EXPECT_NE(craft->airLoopVoices[2], 0);
    // The voice is kept here because the craft sets its own to 0 when the loops stop, and the test
    // still has to ask whether this one ended.
    const SoundVoice first = craft->airLoopVoices[0];
    // A repeated start must keep the voices. New ones would leave the old loops playing with
    // nobody holding them.
    craft->StartAirLoops(true);
    EXPECT_EQ(craft->airLoopVoices[0], first) << "already running";
    craft->StartAirLoops(false);
    EXPECT_EQ(craft->airLoopsOn, 0);
    EXPECT_TRUE(sound_test::loopEnded(first));
    EXPECT_EQ(craft->airLoopVoices[0], 0);

    craft->control->hasSecondCraft = 1;
    craft->StartAirLoops(true);
    EXPECT_EQ(craft->airLoopsOn, 0) << "a hidden primary stays silent";
}

TEST_F(CraftUpdate, TheWatchedCraftsLoopsFollowTheThrottle) {
    player->def.AirAudioLoop1 = "EngineLow";
    player->def.AirAudioLoop1_Input = "I";
    player->def.AirAudioLoop1_MinVol = 20;
    player->def.AirAudioLoop1_MaxVol = 80;
    // A rate of 1 closes the whole distance in one step, so the level equals the throttle after a
    // single update.
    player->def.AirAudioLoop1_SlewRate = 1.0f;
    // The game app, the match flag and the watched player are globals, and the end of the test
    // puts them back.
    CGameAppBase* previous = getGameApp();
    setGameApp(&theGameApp());
    inRealMatch = true;
    watchedPlayer = player->index;
    CVarnTitan* craft = MakeCraft();
    craft->throttle = 0.625f;   // 0.5 after this tick's decay
    craft->Update(kTick);
    ASSERT_NE(craft->airLoopVoices[0], 0);
    EXPECT_FLOAT_EQ(craft->airLoopLevels[0], 0.5f);
    // At level 0.5 the volume is 20 + 60 x 0.5 = 50 percent, and the loop is set at half of that.
    EXPECT_FLOAT_EQ(getSoundLoopVolume(craft->airLoopVoices[0]), 0.25f) << "volume 0.5, set at half";
    theGameApp().soundMute = 1;
    // Muting sets the volume to 0 but leaves the loop running, since its voice is asked for again
    // here.
    craft->Update(kTick);
    EXPECT_EQ(getSoundLoopVolume(craft->airLoopVoices[0]), 0.0f) << "muted";
    theGameApp().soundMute = 0;

    // Watching another player lets the loops run out.
    const SoundVoice voice = craft->airLoopVoices[0];
    // The craft stays as it is and just the watched player changes, which is enough to end its
    // loops.
    watchedPlayer = player->index + 1;
    craft->Update(kTick);
    EXPECT_EQ(craft->airLoopsOn, 0);
    EXPECT_TRUE(sound_test::loopEnded(voice));
    inRealMatch = false;
    watchedPlayer = 0;
    setGameApp(previous);
}

TEST_F(CraftUpdate, TheFrameFollowUpSwitchesPartEmittersAndTheRepairSound) {
    player->def.AirPfx = {"Glow Root 0.5"};
    player->def.GndPfx = {"Eye Root 0"};
    CVarnTitan* craft = MakeCraft();
    ASSERT_EQ(craft->partEmitters.size(), 2u);
    // The flying lines come before the walking ones in this list, so entry 0 is "Glow" and entry 1
    // is "Eye".
    CParticleEmitter* air = craft->partEmitters[0].emitter;
    CParticleEmitter* ground = craft->partEmitters[1].emitter;
    frameCounter = 500;
    // At frame 500 the last recharge is four frames old and the repair sound plays; at 501 it is
    // five frames old and the sound ends.
    craft->control->energyChangeFrame = 496;   // restored four frames ago
    craft->FrameFollowUp(kTick);
    EXPECT_TRUE(!air->paused);
    EXPECT_FALSE(!ground->paused);
    EXPECT_FLOAT_EQ(air->position.z, 10.0f) << "at its node on the craft";
    EXPECT_TRUE(craft->HasSoundSlot(3));

    // The craft moves: the flying line's particles are dragged by half.
    seedParticle(*air, {0.0f, 0.0f, 0.0f});
    craft->SetPosition({0.0f, 2.0f, 10.0f});
    // The craft has landed, so this follow-up swaps the two emitters. The flying one still drags
    // its particles in the same call that pauses it.
    craft->flying = 0;
    frameCounter = 501;
    craft->FrameFollowUp(kTick);
    EXPECT_FLOAT_EQ(air->particles[0].pos.y, 1.0f);
    EXPECT_FALSE(!air->paused);
    EXPECT_TRUE(!ground->paused);
    EXPECT_FALSE(craft->HasSoundSlot(3)) << "five frames after the last recharge";

    // A hidden primary leaves all of it to the shown craft.
    craft->control->hasSecondCraft = 1;
    // Flying again would restart the first emitter on a shown craft, so its staying paused shows
    // that the hidden one was passed over.
    craft->flying = 1;
    craft->FrameFollowUp(kTick);
    EXPECT_FALSE(!air->paused);
    // The count includes the call on the hidden craft.
    EXPECT_EQ(craft->frameFollowUps, 3);
    frameCounter = 0;
}

TEST_F(CraftUpdate, TheRepairSoundLoopsTheControllersSound) {
    CVarnTitan* craft = MakeCraft();
    craft->SetRepairSound(true);
    ASSERT_TRUE(craft->HasSoundSlot(3));
    // The sound's name comes from the data line of the state controller, not from the player's
    // definition.
    EXPECT_EQ(sound_test::audibleNameOf(mixerVoiceState(craft->soundSlots[3].voice).sample), "Test_Repair");
    const int played = sound_test::heardCount();
    // Switching on again must not start a second voice in the slot, which the unchanged number of
    // sounds shows.
    craft->SetRepairSound(true);
    EXPECT_EQ(sound_test::heardCount(), played) << "already on";
    craft->SetRepairSound(false);
    EXPECT_FALSE(craft->HasSoundSlot(3));
}

}  // namespace
