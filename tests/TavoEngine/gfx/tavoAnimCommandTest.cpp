// The "anim" command on a placed object's model instance.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoPhysObjPhysics.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/modelFixtures.h"

namespace {

// Kept at namespace scope so that the captureless lambda installed in SetUp can read it; tests
// change the object's motion by assigning here.
Vec3 g_velocity = {0.0f, 0.0f, 0.0f};

// A placed object with a model instance, travelling at g_velocity.
struct CAnimated : public CPhysObj {
    // Not owned. The fixture holds the instance, and a test sets this to null to get an object
    // without a model.
    CModelInstance* instance = nullptr;
    CAnimated() : CPhysObj(false) {}
    CModelInstance* GetModelInstance() override { return instance; }
};

class AnimCommand : public script_test::ScriptTest {
protected:
    std::unique_ptr<CModelInstance> instance;
    std::unique_ptr<CAnimated>      object;
    // Copy of the global call table, taken before SetUp replaces an entry and put back in TearDown
    // so that the fake velocity does not reach other tests.
    PhysObjBodyCalls                savedCalls{};

    void SetUp() override {
        ScriptTest::SetUp();
        model_test::resetModelCaches();
        // The key times set the clip lengths that later numbers rest on: walk.aaf lasts 2 s, the
        // others 1 s. walk.txt gives walk.aaf an event at 0.5 s that queues a command. The four
        // directional clips have the same content, as just their names are compared.
        script_test::mountScripts({
            {"data/meshes/rig.amf", model_test::amf("node Root\nnode Arm Root 1 0 0\nbox Root 1 1 1\n")},
            {"data/animation/walk.aaf", model_test::aaf("track Arm\nkey 0 0 0 0\nkey 2 2 0 0\n")},
            {"data/animation/walk.txt", "step 0.5 queueCmdSim step\n"},
            {"data/animation/run.aaf", model_test::aaf("track Arm\nkey 0 0 0 0\nkey 1 1 0 0\n")},
            {"data/animation/ahead.aaf", model_test::aaf("track Arm\nkey 0 0 0 0\nkey 1 1 0 0\n")},
            {"data/animation/left.aaf", model_test::aaf("track Arm\nkey 0 0 0 0\nkey 1 1 0 0\n")},
            {"data/animation/right.aaf", model_test::aaf("track Arm\nkey 0 0 0 0\nkey 1 1 0 0\n")},
            {"data/animation/back.aaf", model_test::aaf("track Arm\nkey 0 0 0 0\nkey 1 1 0 0\n")},
        });
        savedCalls = physObjBodyCalls;
        physObjBodyCalls.getLinearVelocity = [](CPhysObj*) { return g_velocity; };
        g_velocity = {0.0f, 0.0f, 0.0f};
        object   = std::make_unique<CAnimated>();
        // Object and instance point at each other, so the object is made first, passed to the
        // instance, and given its pointer back afterwards.
        instance = std::make_unique<CModelInstance>(getModel("rig.amf"), 0, object.get());
        ASSERT_NE(instance->model, nullptr);
        object->instance = instance.get();
        // Drops whatever loading reported, so lastConsoleReport() in a test speaks of the command
        // under test.
        clearConsoleReports();
    }
    void TearDown() override {
        // The object goes first, while the instance it points to still exists.
        object.reset();
        instance.reset();
        physObjBodyCalls = savedCalls;
        model_test::resetModelCaches();
        ScriptTest::TearDown();
    }

    // The result tells whether the command was carried out or accepted, not whether a clip began:
    // an unmet condition and a null target also give true.
    bool Run(const std::string& line) {
        CConsoleArgs args(line);
        return runAnimCommand(args, object.get());
    }
    AnimChannel& Ch(int c) { return instance->channels[c]; }
};

TEST_F(AnimCommand, PlayStopAndChannelChecks) {
    EXPECT_TRUE(Run("anim play 3 walk.aaf looping 2"));
    EXPECT_EQ(instance->GetChannelAnimName(3), "walk.aaf");
    EXPECT_EQ(Ch(3).speed, 2.0f);
    EXPECT_EQ(Ch(3).playMode, kPlayLooping);

    // A channel outside 0..9 is reported and nothing changes.
    EXPECT_FALSE(Run("anim play 10 run.aaf looping"));
    EXPECT_EQ(lastConsoleReport().find("bad anim context index: 10") != std::string::npos, true)
        << lastConsoleReport();
    EXPECT_FALSE(Run("anim setspeed -1 4"));
    EXPECT_EQ(instance->GetChannelAnimName(3), "walk.aaf");

    // Both ends of the channel range and one in the middle. Stopping 4 must leave 0 playing, and
    // channel 3 still holds walk.aaf when everything is stopped.
    for (int c : {0, 4, 9}) Run("anim play " + std::to_string(c) + " run.aaf playonce");
    EXPECT_TRUE(Run("anim stop 4"));
    EXPECT_EQ(instance->GetChannelAnim(4), nullptr);
    EXPECT_NE(instance->GetChannelAnim(0), nullptr);
    EXPECT_TRUE(Run("anim stop ALL"));
    for (int c = 0; c < kAnimChannels; ++c) EXPECT_EQ(instance->GetChannelAnim(c), nullptr) << c;
}

TEST_F(AnimCommand, ChannelSettings) {
    Run("anim play 2 walk.aaf looping");
    struct Case {
        const char* line;
        bool        ran;
    };
    // The rows run in order on one channel, so later ones build on earlier ones. rampweight goes
    // from 0 to 1 over 2 s with a blend-out of 0.5, which replaces the 0.25 set before; its rate
    // is (1 - 0) / 2 = 0.5 per second. "sideways" has to come after "reverse" to show that a
    // refused word keeps the old direction.
    const Case cases[] = {
        {"anim setexclusive 2", true},         {"anim setmode 2 stopandhold", true},
        {"anim setblendout 2 0.25", true},     {"anim setspeed 2 0.5", true},
        {"anim settimelock 2 0.75", true},     {"anim setplaydirection 2 reverse", true},
        {"anim setplaydirection 2 sideways", false},
        {"anim rampweight 2 0 1 2 0.5", true},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.line), c.ran) << c.line;
    EXPECT_EQ(Ch(2).exclusive, 1);
    EXPECT_EQ(Ch(2).playMode, kPlayStopAndHold);
    EXPECT_EQ(Ch(2).blendOutTime, 0.5f);          // the ramp's blend-out came last
    EXPECT_EQ(Ch(2).speed, 0.5f);
    EXPECT_EQ(Ch(2).timeLock, 1.5f);              // 0.75 of 2 s
    EXPECT_EQ(Ch(2).reverse, 1);                  // "sideways" left the flag alone
    // The ramp has not been advanced yet, so the weight is still at its start value.
    EXPECT_EQ(Ch(2).Weight(), 0.0f);
    EXPECT_EQ(Ch(2).weight.rate, 0.5f);           // to 1 over 2 s
}

TEST_F(AnimCommand, SetPositionMovesBothTimesSoNoEventsFire) {
    Run("anim play 1 walk.aaf looping");
    ASSERT_EQ(Ch(1).duration, 2.0f);
    // The position is a fraction of the clip: 0.5 of 2 s is 1.0 s. The event at 0.5 s lies inside
    // the jump, and if the previous time stayed at 0 the next update would sweep over it. With
    // both times at 1.0, the update covers just 1.0 to 1.01.
    EXPECT_TRUE(Run("anim setposition 1 0.5"));
    EXPECT_EQ(Ch(1).time, 1.0f);
    EXPECT_EQ(Ch(1).previousTime, 1.0f);
    instance->Update(0.01f);
    EXPECT_TRUE(instance->queuedCommands.empty()) << "the event at 0.5 s fired for the jump";
}

TEST_F(AnimCommand, ConditionalPlays) {
    Run("anim play 5 walk.aaf looping");
    // Set by hand to a time that a fresh start would not have, so a restart becomes visible.
    Ch(5).time = 0.7f;
    EXPECT_TRUE(Run("anim playifdifferent 5 walk.aaf looping"));
    EXPECT_EQ(Ch(5).time, 0.7f) << "restarted";
    EXPECT_TRUE(Run("anim playifdifferent 5 run.aaf playonce"));
    EXPECT_EQ(instance->GetChannelAnimName(5), "run.aaf");

    // No object answers an animation condition.
    EXPECT_TRUE(Run("anim playif hasSword 6 walk.aaf looping"));
    EXPECT_EQ(instance->GetChannelAnim(6), nullptr);
}

TEST_F(AnimCommand, ObjectsWithoutWhatTheCommandNeeds) {
    // A plain object is no model object: no sub-models, whatever the number.
    for (const char* line : {"anim playonsubmodel 1 0 walk.aaf looping", "anim playonsubmodel 0 0 walk.aaf looping"})
        EXPECT_FALSE(Run(line)) << line;
    object->instance = nullptr;
    EXPECT_FALSE(Run("anim play 0 walk.aaf looping"));
    CConsoleArgs unknown("anim jump 0");
    // The instance is put back so that the unknown word is the cause of the failure, not the
    // missing model.
    object->instance = instance.get();
    EXPECT_FALSE(runAnimCommand(unknown, object.get()));
    EXPECT_NE(lastConsoleReport().find("jump"), std::string::npos) << lastConsoleReport();
    CConsoleArgs play("anim play 0 walk.aaf looping");
    EXPECT_TRUE(runAnimCommand(play, nullptr));   // no target: nothing to do
    EXPECT_EQ(instance->GetChannelAnim(0), nullptr);
}

TEST_F(AnimCommand, DirectionalBlend) {
    // The object faces +Y (heading 0); headings grow toward -X.
    struct Case {
        const char* what;
        Vec3        velocity;
        const char* animA;
        const char* animB;
        float       weightA;
        float       weightB;
    };
    // The blend shares 90 degrees between two neighbouring clips: at 45 the side clip gets 45 / 90
    // = 0.5. Ahead of the sides, channel A holds the side clip and B "ahead"; behind them, A holds
    // "back" and B the side clip. Exactly 90 still belongs to the front pair, giving 1 and 0.
    const Case cases[] = {
        {"45 degrees", {-1.0f, 1.0f, 0.0f}, "right.aaf", "ahead.aaf", 0.5f, 0.5f},
        {"135 degrees", {-1.0f, -1.0f, 0.0f}, "back.aaf", "right.aaf", 0.5f, 0.5f},
        {"90 degrees", {-1.0f, 0.0f, 0.0f}, "right.aaf", "ahead.aaf", 1.0f, 0.0f},
        {"-45 degrees", {1.0f, 1.0f, 0.0f}, "left.aaf", "ahead.aaf", 0.5f, 0.5f},
        {"-135 degrees", {1.0f, -1.0f, 0.0f}, "back.aaf", "left.aaf", 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        g_velocity = c.velocity;
        // Clears clips and weights of the previous row, which would otherwise carry over into this
        // one.
        for (int ch : {0, 1}) instance->channels[ch].Reset();
        ASSERT_TRUE(Run("anim playdirectional 0 1 ahead.aaf left.aaf right.aaf back.aaf looping 1 1")) << c.what;
        EXPECT_EQ(instance->GetChannelAnimName(0), c.animA) << c.what;
        EXPECT_EQ(instance->GetChannelAnimName(1), c.animB) << c.what;
        // The weights ramp to their targets instead of jumping, so a full second is run before
        // they are compared.
        for (int ch : {0, 1}) instance->channels[ch].weight.Advance(1.0f);
        EXPECT_NEAR(Ch(0).Weight(), c.weightA, 1e-5f) << c.what;
        EXPECT_NEAR(Ch(1).Weight(), c.weightB, 1e-5f) << c.what;
    }
    // The first channel is valid and the second is not, so both numbers have to be checked.
    EXPECT_FALSE(Run("anim playdirectional 0 12 ahead.aaf left.aaf right.aaf back.aaf looping 1 1"));
}

}  // namespace
