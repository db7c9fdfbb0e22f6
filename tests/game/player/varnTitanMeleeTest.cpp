// The craft's animation operations on the shipped fighter's walking model
// and animations: the melee chain and its windows, the looping melee and
// its release, taunts, the reconstruction model, attachments at a bone and
// emitters that keep to the ground.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/modelFixtures.h"

namespace {

// Drives a CVarnTitan on the ground and reads the result back from its animation channels,
// attachments and emitters. CraftMelee mounts the models and animations, fills the player's
// definition and only then builds the craft, which picks up its meshes from that definition as it
// is constructed. The tests then call an operation such as PlayMeleeAttack, ReleaseMelee or
// PlayTaunt and check the channel it works on, often after setting channel times and weights by
// hand to reach an exact moment. Where playback itself matters, updateModelInstances runs the
// clock in steps of kTick. The constants name the channels of the walking model that the tests
// watch.
constexpr int kTaunt = 3, kPose = 5, kSword = 6, kAttack = 7;
constexpr float kTick = 1.0f / 60.0f;

// Names without extension, as addShippedAnimations takes them; the definition and getAnimation use
// the same names with .aaf. An animation that a test newly asks for has to be listed here too, or
// it won't be in the mounted pack.
const char* const kAnimations[] = {
    "QuorvelFighterRobot_Melee1", "QuorvelFighterRobot_Melee2", "QuorvelFighterRobot_Melee3",
    "QuorvelFighterRobot_Taunt1", "QuorvelFighterRobot_Taunt2", "QuorvelFighterRobot_ChargeStart",
    "QuorvelFighterRobot_ChargeRelease", "QuorvelFighterRobot_SwordFwd", "QuorvelFighterRobot_ToRobot",
    "QuorvelFighterRespawn",
};

// Owns a craft that stands on the ground, with a player whose definition each test may still
// change. Melee scheme and taunt list are read at the moment of the call, so changing them later
// works; a mesh has to be set before a craft is constructed.
class CraftMelee : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Caches are emptied before the pack is mounted, so that a model or animation loaded by an
        // earlier test can't answer for a file of the same name here.
        reset();
        test_packs::Members members = {
            {"data/meshes/QuorvelFighterRobot.amfdesc",
             test_packs::sourceText("data/modelSrc/meshes/QuorvelFighterRobot.amfdesc")},
            {"data/meshes/QuorvelFighterRespawn.amfdesc",
             test_packs::sourceText("data/modelSrc/meshes/QuorvelFighterRespawn.amfdesc")},
            {"data/meshes/blade.amf", model_test::amf("node Root\nbox Root 0.1 1 0.1\n")},
            {"data/materials/mat_Blade.mtl", "new $fn\n"},
        };
        model_test::addShippedAnimations(members, kAnimations);
        // The list holds the fighter models only as .amfdesc sources, while the definition asks
        // for .amf. Generating therefore comes after the last source is added and before the list
        // is mounted.
        model_test::generate(members);
        script_test::mountScripts(members);
        destroyAllPlayers();
        player = createPlayer();
        player->def = CVarnDef();
        CVarnDef& def = player->def;
        def.GndMesh = "QuorvelFighterRobot.amf";
        def.GndMeleeAnimation = "QuorvelFighterRobot_Melee1.aaf";
        def.GndMelee2Animation = "QuorvelFighterRobot_Melee2.aaf";
        def.GndMelee3Animation = "QuorvelFighterRobot_Melee3.aaf";
        // Entry i of both lists belongs to attack i + 1. A press continues the chain from the next
        // time, inclusive, up to the reset time, exclusive: 0.3 to 0.7 s for the first two
        // attacks, 0.4 to 0.9 s for the third.
        def.GndMeleeNextTimes = {0.3f, 0.3f, 0.4f};
        def.GndMeleeResetTimes = {0.7f, 0.7f, 0.9f};
        def.GndMeleeAnimSpeed = 1.5f;
        def.AbilityChargeUpStart = "QuorvelFighterRobot_ChargeStart.aaf";
        def.Taunts = {"QuorvelFighterRobot_Taunt1.aaf", "QuorvelFighterRobot_Taunt2.aaf",
                      "QuorvelFighterRobot_ToRobot.aaf"};
        craft = new CVarnTitan(player);
        // The craft shares the player's own control record, so a test that sets
        // player->control[0].fireHeld changes what the craft sees.
        craft->control = &player->control[0];
        craft->flying = 0;
        ASSERT_NE(craft->groundInstance, nullptr);
    }
    void TearDown() override {
        // The craft goes before the players: it was built on the player and its control points
        // into that player's array, so the other order would leave it with dangling pointers while
        // it is destroyed.
        delete craft;
        deleteAllPending();
        destroyAllPlayers();
        reset();
        ScriptTest::TearDown();
    }
    static void reset() {
        model_test::resetModelCaches();
    }
    AnimChannel& channel(int c) { return *craft->groundInstance->Channel(c); }
    std::string playing(int c) { return craft->groundInstance->GetChannelAnimName(c); }
    CAnimation* anim(int which) { return craft->anims[which]; }

    // The player belongs to the player list and is freed by destroyAllPlayers; the craft is owned
    // by the fixture. Both start null, so TearDown can still delete the craft if SetUp stops
    // early.
    CPlayer*    player = nullptr;
    CVarnTitan* craft  = nullptr;
};

// Scheme 1: which press starts which attack, by the attack on channel 7
// and its time.
TEST_F(CraftMelee, TheChainGoesOnOnlyInsideEachAttacksWindow) {
    struct Case {
        const char* name;
        int         playingAnim;   // -1: channel 7 empty
        float       time;
        int         expected;      // -1: the press is ignored
    } cases[] = {
        {"an empty channel starts the first", -1, 0.0f, kAnimGndMelee},
        {"the first, before its window", kAnimGndMelee, 0.29f, -1},
        {"the first, at its window's start", kAnimGndMelee, 0.3f, kAnimGndMelee2},
        {"the first, just before the reset", kAnimGndMelee, 0.69f, kAnimGndMelee2},
        {"the first, at its reset time", kAnimGndMelee, 0.7f, -1},
        {"the second, before its window", kAnimGndMelee2, 0.2f, -1},
        {"the second, inside it", kAnimGndMelee2, 0.5f, kAnimGndMelee3},
        {"the third, before its window", kAnimGndMelee3, 0.35f, -1},
        {"the third goes back to the first", kAnimGndMelee3, 0.6f, kAnimGndMelee},
        {"the third, past its reset time", kAnimGndMelee3, 0.95f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row may have left an attack on the channel, and the row with an empty
        // channel depends on it being gone.
        craft->groundInstance->StopChannel(kAttack);
        if (c.playingAnim >= 0) {
            craft->groundInstance->PlayAnim(anim(c.playingAnim), kPlayOnce, kAttack);
            // The time is set after PlayAnim, because starting an animation puts the channel back
            // to 0.
            channel(kAttack).time = c.time;
        }
        craft->PlayMeleeAttack();
        // Each row that expects -1 has an animation playing, so anim() isn't indexed with -1 here.
        // The time is compared as well as the animation, since a restart of the same attack would
        // show only in the time.
        if (c.expected < 0) {
            EXPECT_EQ(channel(kAttack).animation, anim(c.playingAnim));
            EXPECT_EQ(channel(kAttack).time, c.time) << "the press is ignored";
            continue;
        }
        EXPECT_EQ(channel(kAttack).animation, anim(c.expected));
        EXPECT_EQ(channel(kAttack).time, 0.0f);
        EXPECT_EQ(channel(kAttack).playMode, kPlayOnce);
        EXPECT_EQ(channel(kAttack).Weight(), 3.0f);
        EXPECT_EQ(channel(kAttack).weight.remaining, 0.0f) << "no fade in";
        EXPECT_EQ(channel(kAttack).blendOutTime, 0.0f) << "no fade out";
    }
}

TEST_F(CraftMelee, AnAttackFadesTheFiringPoseAndIsBlockedBySpecialAndChargeUp) {
    craft->groundInstance->PlayAnim(anim(kAnimGndMelee2), kPlayLooping, kPose);   // any pose
    // The special blocks the attack but not the fade of the pose, so the fade has to come before
    // that check in PlayMeleeAttack. The pose falls from weight 1 to 0 in 0.1 s, which gives the
    // rate of -10.
    craft->specialActive = 1;
    craft->PlayMeleeAttack();
    EXPECT_EQ(channel(kAttack).animation, nullptr) << "no attack while the special is on";
    EXPECT_FLOAT_EQ(channel(kPose).weight.rate, -10.0f) << "the pose still fades out over 0.1 s";
    EXPECT_FLOAT_EQ(channel(kPose).weight.remaining, 0.1f);

    craft->specialActive = 0;
    // With the special off again, the charge-up on channel 7 is the only thing left that can
    // refuse the press.
    craft->groundInstance->PlayAnim(anim(kAnimChargeStart), kPlayOnce, kAttack);
    craft->PlayMeleeAttack();
    EXPECT_EQ(channel(kAttack).animation, anim(kAnimChargeStart)) << "a charge-up keeps channel 7";
}

TEST_F(CraftMelee, TheLoopingMeleeRunsWhileHeldAndEndsAfterItsCycleOnRelease) {
    // Value 2 selects the looping melee and 1 the chain. The craft already exists at this point,
    // so the value must be read at each press and release.
    player->def.QuorvelAnimV = 2;
    craft->ReleaseMelee();
    EXPECT_EQ(channel(kAttack).animation, nullptr) << "nothing to release";

    craft->PlayMeleeAttack();
    EXPECT_EQ(channel(kAttack).animation, anim(kAnimGndMelee));
    EXPECT_EQ(channel(kAttack).playMode, kPlayLooping);
    EXPECT_EQ(channel(kAttack).speed, 1.5f);
    EXPECT_EQ(channel(kAttack).Weight(), 3.0f);
    // In the chain, 0.5 s lies inside the first attack's window of 0.3 to 0.7 s and a press would
    // start the second attack. An unchanged time shows that the looping scheme ignores the
    // windows.
    channel(kAttack).time = 0.5f;
    craft->PlayMeleeAttack();
    EXPECT_EQ(channel(kAttack).time, 0.5f) << "a second press leaves the loop alone";

    // A weight part of the way up shows that the release ramps the pose from its current value to
    // 1 instead of restarting it from 0.
    channel(kPose).weight.value = 0.4f;
    craft->idleTime = 3.0f;
    // Release doesn't stop the channel. It turns the loop into a single play, so the swing under
    // way runs to its end and fades over its last 0.1 s.
    craft->ReleaseMelee();
    EXPECT_EQ(craft->idleTime, 0.0f);
    EXPECT_EQ(channel(kAttack).playMode, kPlayOnce);
    EXPECT_FLOAT_EQ(channel(kAttack).blendOutTime, 0.1f);
    EXPECT_FLOAT_EQ(channel(kPose).weight.rate, 2.0f) << "(1 - 0.4) / 0.3";
    EXPECT_FLOAT_EQ(channel(kPose).weight.remaining, 0.3f);

    // The chained scheme has no release.
    player->def.QuorvelAnimV = 1;
    // The loop is started by hand, because a chained attack plays once anyway and would look the
    // same whether or not the release had touched it.
    craft->groundInstance->PlayAnim(anim(kAnimGndMelee), kPlayLooping, kAttack);
    craft->ReleaseMelee();
    EXPECT_EQ(channel(kAttack).playMode, kPlayLooping);
}

// The chain's blows are named events the tick reads: only a model instance
// that collects named events queues them, as its channel time passes them.
TEST_F(CraftMelee, TheShippedChainQueuesItsBlowsAsNamedEvents) {
    struct Case {
        int                      which;
        std::vector<std::string> blows;
    } cases[] = {
        {kAnimGndMelee, {"rmelee"}},
        {kAnimGndMelee2, {"lmelee"}},
        {kAnimGndMelee3, {"lmeleeG", "rmeleeG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        for (const bool collects : {true, false}) {
            // Events from the previous pass would otherwise be counted again, above all in the
            // pass that expects an empty queue.
            craft->groundInstance->ClearQueuedCommands();
            craft->groundInstance->simEvents = collects;
            craft->groundInstance->PlayAnim(anim(c.which), kPlayOnce, kAttack);
            // 90 ticks are 1.5 s, enough for each of the three attacks to play out and leave the
            // channel empty, so late blows are caught too.
            for (int tick = 0; tick < 90; ++tick)
                updateModelInstances(kTick);
            std::vector<std::string> queued;
            for (const CASQueueCmd* cmd : craft->groundInstance->queuedCommands)
                queued.push_back(cmd->text);
            EXPECT_EQ(queued, collects ? c.blows : std::vector<std::string>()) << collects;
            EXPECT_EQ(channel(kAttack).animation, nullptr) << "played once";
        }
    }
}

TEST_F(CraftMelee, TauntsPlayOnlyWhileTheCraftStandsIdle) {
    struct Case {
        const char* name;
        // The lambdas capture nothing and so convert to plain function pointers; whatever a row
        // changes must be reached through the craft or the player passed in.
        void (*setUp)(CVarnTitan&, CPlayer&);
    } refused[] = {
        {"flying", [](CVarnTitan& c, CPlayer&) { c.flying = 1; }},
        {"transforming", [](CVarnTitan& c, CPlayer&) { c.transforming = 1; }},
        {"sword out", [](CVarnTitan& c, CPlayer&) { c.groundSpecialKind = kAbilitySword; c.specialActive = 1; }},
        {"moving", [](CVarnTitan& c, CPlayer&) { c.throttle = 0.11f; }},
        {"firing", [](CVarnTitan& c, CPlayer& p) { p.control[0].fireHeld = 1; }},
        {"an action plays",
         [](CVarnTitan& c, CPlayer&) { c.groundInstance->PlayAnim(c.anims[kAnimGndMelee], kPlayOnce, 4); }},
        {"the sword channel plays",
         [](CVarnTitan& c, CPlayer&) { c.groundInstance->PlayAnim(c.anims[kAnimGndMelee], kPlayOnce, kSword); }},
        {"an attack plays",
         [](CVarnTitan& c, CPlayer&) { c.groundInstance->PlayAnim(c.anims[kAnimGndMelee], kPlayOnce, kAttack); }},
        {"no taunts", [](CVarnTitan&, CPlayer& p) { p.def.Taunts.clear(); }},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // A new craft for each row discards flags and channels set by the row before. The taunt
        // list and fireHeld live on the shared player instead, so they are put back by hand at the
        // end of the loop.
        CVarnTitan fresh(player);
        fresh.control = &player->control[0];
        fresh.flying = 0;
        const std::vector<std::string> taunts = player->def.Taunts;
        c.setUp(fresh, *player);
        fresh.PlayTaunt(0);
        EXPECT_EQ(fresh.groundInstance->GetChannelAnim(kTaunt), nullptr);
        player->def.Taunts = taunts;
        player->control[0].fireHeld = 0;
    }

    craft->throttle = 0.1f;   // still counts as standing
    craft->PlayTaunt(0);
    EXPECT_EQ(playing(kTaunt), "QuorvelFighterRobot_Taunt1.aaf");
    EXPECT_EQ(channel(kTaunt).playMode, kPlayOnce);
    EXPECT_FLOAT_EQ(channel(kTaunt).Weight(), 0.1f);
    // The weight climbs from 0.1 to 80 in 0.3 s: (80 - 0.1) / 0.3 = 266.333.
    EXPECT_NEAR(channel(kTaunt).weight.rate, 266.333f, 1e-3f);
    EXPECT_FLOAT_EQ(channel(kTaunt).weight.remaining, 0.3f);
    EXPECT_FLOAT_EQ(channel(kTaunt).blendOutTime, 0.4f);
}

TEST_F(CraftMelee, ATauntIndexIsWrappedIntoTheList) {
    // The wrapped index must not be negative. The % operator of C++ keeps the sign of the
    // dividend, so -1 % 3 is -1 and needs 3 added to give 2, the last taunt.
    struct Case {
        int         index;
        const char* expected;
    } cases[] = {
        {0, "QuorvelFighterRobot_Taunt1.aaf"},
        {7, "QuorvelFighterRobot_Taunt2.aaf"},                  // 7 mod 3 = 1
        {2147483647, "QuorvelFighterRobot_Taunt2.aaf"},         // the intake's largest number
        {-1, "QuorvelFighterRobot_ToRobot.aaf"},                // wrapped: 2
        {-3, "QuorvelFighterRobot_Taunt1.aaf"},
        {-2147483647 - 1, "QuorvelFighterRobot_Taunt2.aaf"},    // -2^31 = -715827883 x 3 + 1
    };
    for (const Case& c : cases) {
        craft->groundInstance->StopChannel(kTaunt);
        craft->PlayTaunt(c.index);
        EXPECT_EQ(playing(kTaunt), c.expected) << c.index;
    }
    player->def.Taunts = {"QuorvelFighterRobot_Taunt2.aaf"};
    for (const int index : {0, 5, -9}) {
        craft->groundInstance->StopChannel(kTaunt);
        craft->PlayTaunt(index);
        EXPECT_EQ(playing(kTaunt), "QuorvelFighterRobot_Taunt2.aaf") << "a single taunt plays for " << index;
    }
}

TEST_F(CraftMelee, WithoutARespawnMeshTheReconstructionIsDoneAtOnce) {
    EXPECT_EQ(craft->respawnInstance, nullptr);
    EXPECT_TRUE(craft->IsReconstructionDone());
    EXPECT_FALSE(craft->IsReconstructionPlaying());
    // Must return without touching the instance, which is null when the definition names no
    // respawn mesh.
    craft->AdvanceReconstruction(1.0f);   // nothing to advance
}

TEST_F(CraftMelee, TheReconstructionPlaysHoldsAndCanBeHurried) {
    // Set before the craft is constructed, as the respawn instance is made then; the fixture's own
    // craft still has none.
    player->def.RespawnMesh = "QuorvelFighterRespawn.amf";
    CVarnTitan rebuilt(player);
    ASSERT_NE(rebuilt.respawnInstance, nullptr);
    EXPECT_TRUE(rebuilt.IsReconstructionDone()) << "nothing plays: nothing to wait for";
    EXPECT_FALSE(rebuilt.IsReconstructionPlaying());

    CAnimation* animation = getAnimation("QuorvelFighterRespawn.aaf");
    ASSERT_NE(animation, nullptr);
    EXPECT_FLOAT_EQ(animation->duration, 3.0f);
    // Only this mode lets a reconstruction count as done by reaching its end, as the looping play
    // at the end of the test shows.
    rebuilt.respawnInstance->PlayAnim(animation, kPlayStopAndHold, 0);
    AnimChannel& c = *rebuilt.respawnInstance->Channel(0);
    c.speed = 2.0f;
    EXPECT_TRUE(rebuilt.IsReconstructionPlaying());
    EXPECT_FALSE(rebuilt.IsReconstructionDone());

    // A second bought is a second of play at its speed; the events fire
    // again from the new time.
    c.time = 0.5f;
    c.keyCursor = 3;
    // One second at speed 2 moves the time by 2: 0.5 becomes 2.5. The next call would reach 4.5
    // and is held at the duration, 3.0.
    rebuilt.AdvanceReconstruction(1.0f);
    EXPECT_FLOAT_EQ(c.time, 2.5f);
    EXPECT_FLOAT_EQ(c.previousTime, 2.5f);
    EXPECT_EQ(c.keyCursor, 0);
    rebuilt.AdvanceReconstruction(1.0f);
    EXPECT_FLOAT_EQ(c.time, 3.0f) << "never past the end";
    EXPECT_TRUE(rebuilt.IsReconstructionDone());
    EXPECT_FALSE(rebuilt.IsReconstructionPlaying());

    // Played out by the per-tick update, it holds its end and is done.
    c.time = 0.0f;
    EXPECT_FALSE(rebuilt.IsReconstructionDone());
    // 89 ticks at speed 2 reach 2.97 of 3.0. The 90th lands on the end itself, where rounding
    // decides, and the 91st is clearly past it.
    for (int tick = 0; tick < 89; ++tick)
        updateModelInstances(kTick);
    EXPECT_FALSE(rebuilt.IsReconstructionDone()) << "1.48 s at twice the speed";
    for (int tick = 0; tick < 2; ++tick)
        updateModelInstances(kTick);
    EXPECT_TRUE(rebuilt.IsReconstructionDone());
    EXPECT_EQ(c.animation, animation) << "held at its end";

    // A reconstruction that plays once or loops is never done by its end.
    rebuilt.respawnInstance->PlayAnim(animation, kPlayLooping, 0);
    // The time stands exactly at the duration, so only the play mode can make the answer differ
    // from the held play above. The reference c still fits, as it names the channel and not the
    // animation.
    c.time = 3.0f;
    EXPECT_FALSE(rebuilt.IsReconstructionDone());
    EXPECT_TRUE(rebuilt.IsReconstructionPlaying());
}

TEST_F(CraftMelee, AModelHangsAtTheWalkingModelsNamedNode) {
    const Vec3 zero = {0.0f, 0.0f, 0.0f}, one = {1.0f, 1.0f, 1.0f};
    // Success returns a number above 0, here 1 and then 2, and failure returns 0, as for the model
    // that can't be found. RemoveAttachments returns how many it took off the named node.
    EXPECT_EQ(craft->AttachModelAtBone("blade.amf", "mat_Blade", "HandR", zero, one, zero, 0.0f, 0), 1);
    EXPECT_EQ(craft->AttachModelAtBone("blade.amf", "mat_Blade", "HandL", zero, one, zero, 0.0f, 0), 2);
    EXPECT_EQ(craft->AttachModelAtBone("missing.amf", "mat_Blade", "HandL", zero, one, zero, 0.0f, 0), 0);
    EXPECT_EQ(craft->groundInstance->RemoveAttachments("HandR"), 1);

    // A craft built without a player has no definition to take a mesh from, so even a valid model
    // and node name must give 0.
    CVarnTitan bare(nullptr);
    EXPECT_EQ(bare.AttachModelAtBone("blade.amf", "mat_Blade", "HandR", zero, one, zero, 0.0f, 0), 0)
        << "no walking model";
}

TEST_F(CraftMelee, EmittersThatKeepToTheGroundFollowTheCraftsSupport) {
    // One emitter has both the owner and the flag, and each of the others lacks one of them. Only
    // the first may be tied to the craft.
    CParticleEmitter grounded, plain, foreign;
    grounded.SetOwner(craft);
    plain.SetOwner(craft);
    grounded.flags = kEmitterKeepToGround;
    foreign.flags = kEmitterKeepToGround;
    std::vector<CParticleEmitter*> added = {&grounded, &plain, &foreign};
    craft->AttachEmitters(&added);
    craft->AttachEmitters(nullptr);
    // The emitter holds the address of the craft's supportHeight, not a copy, so the later change
    // to 4.5 reaches it without a second call. The pointer is valid only as long as the craft
    // lives, which is why an emitter with another owner or none is left alone.
    ASSERT_EQ(grounded.groundHeight, &craft->supportHeight);
    craft->supportHeight = 4.5f;
    EXPECT_EQ(*grounded.groundHeight, 4.5f);
    EXPECT_EQ(plain.groundHeight, nullptr);
    EXPECT_EQ(foreign.groundHeight, nullptr) << "it would outlive the craft";
}

}  // namespace
