/*
 * Plays the fixture's named scripts on placed objects and checks what they do to position,
 * rotation, render scale and the running list. PlayAnimScript puts a script on the object's list,
 * and each update adds up the offsets of the running scripts, moves the object by the result and
 * drops scripts that have run out. The counters in the shared log show how often the object was
 * really moved or turned, which the final matrix alone would not reveal. The last tests cover the
 * script variables and the console command that plays an animation on a part.
 */
#include "TavoEngine/world/tavoAnimScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "worldObjectTestUtil.h"

namespace {

using world_test::log;

class ObjectAnimScripts : public wo_test::WorldObjectTest {
protected:
    // One game tick of script time (the fixtures key their values per second).
    static void step(CWorldObject& o) { physObjUpdateAnimScripts(o, 1.0f); }
};

// The return value alone does not say that something is playing: Still answers true yet its list
// stays empty. An unknown script name gives false, and the final size of 1 shows that the failed
// call left no entry behind.
TEST_F(ObjectAnimScripts, NotAcceptedStartsNothing) {
    auto still = Make("Still");
    EXPECT_TRUE(still->PlayAnimScript("lift", 1.0f, 0.0f));
    EXPECT_TRUE(still->animScripts.empty());

    auto crate = Make("Crate");
    EXPECT_FALSE(crate->PlayAnimScript("noSuchScript", 1.0f, 0.0f));
    EXPECT_TRUE(crate->PlayAnimScript("lift", 1.0f, 0.0f));
    EXPECT_EQ(crate->animScripts.size(), 1u);
}

TEST_F(ObjectAnimScripts, ConstantOffsetMovesOnce) {
    auto crate = Make("Crate");
    crate->SetPosition({5.0f, 0.0f, 0.0f});
    // Cleared after the placement above, so that the counter holds the script's own moves alone.
    log().setPosition = 0;
    ASSERT_TRUE(crate->PlayAnimScript("lift", 1.0f, 0.0f));
    // The script's offset stays at z = 1, so the first step moves the object and the other four
    // find no change to apply. Adding the offset anew at each step would end at z = 5.
    for (int i = 0; i < 5; ++i) step(*crate);
    EXPECT_EQ(crate->Position().x, 5.0f);
    EXPECT_EQ(crate->Position().z, 1.0f);
    EXPECT_EQ(log().setPosition, 1);                         // the physics bodies moved once
    EXPECT_EQ(crate->scriptOffset.z, 1.0f);
}

// The offset is in object space: (1, 0, 0) turned by 90 degrees about z becomes (0, 1, 0). The
// tolerance covers the rounding in the rotation matrix.
TEST_F(ObjectAnimScripts, OffsetFollowsTheObjectsAxes) {
    auto crate = Make("Crate");
    crate->SetTransform(matRotationZ(90.0f));                 // x axis along +y
    ASSERT_TRUE(crate->PlayAnimScript("pushX", 1.0f, 0.0f));
    step(*crate);
    EXPECT_NEAR(crate->Position().x, 0.0f, 1e-6f);
    EXPECT_NEAR(crate->Position().y, 1.0f, 1e-6f);
}

TEST_F(ObjectAnimScripts, TwoScriptsAddTheirOffsets) {
    auto crate = Make("Crate");
    ASSERT_TRUE(crate->PlayAnimScript("pushX", 1.0f, 0.0f));
    ASSERT_TRUE(crate->PlayAnimScript("pushY", 1.0f, 0.0f));
    step(*crate);
    EXPECT_EQ(crate->Position().x, 1.0f);
    EXPECT_EQ(crate->Position().y, 2.0f);
    EXPECT_EQ(crate->Position().z, 0.0f);
}

// Small turns are held back until they differ from the last applied angle by more than 1 degree.
// After 1.5 is applied, 2.5 differs by exactly 1.0 and still waits, so 3.0 is the next one
// applied.
TEST_F(ObjectAnimScripts, SlowRotationAppliesEveryThirdStep) {
    auto crate = Make("Crate");
    ASSERT_TRUE(crate->PlayAnimScript("spin", 1.0f, 0.0f));   // 0.5 degrees per step
    std::vector<int> rotations;
    for (int i = 0; i < 6; ++i) {
        step(*crate);
        rotations.push_back(log().setRotation);
    }
    // 0.5, 1.0 (a difference of exactly 1.0 is not enough), 1.5 applied;
    // then 2.0, 2.5, 3.0 applied.
    EXPECT_EQ(rotations, (std::vector<int>{0, 0, 1, 1, 1, 2}));
    EXPECT_EQ(crate->scriptRotation.z, 3.0f);
    const Matrix4 expected = matRotationZ(3.0f);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(crate->worldMatrix.m[i], expected.m[i], 1e-6f) << i;
    EXPECT_EQ(log().setPosition, 0);
}

// Scaling works from the scale saved at the first step. Were the already scaled value saved at the
// second step, growth would compound and x would miss 2 + 2/64.
TEST_F(ObjectAnimScripts, ScaleSavesTheFirstScaleOnly) {
    auto crate = Make("Crate");                               // render scale (1, 2, 0.5)
    ASSERT_TRUE(crate->PlayAnimScript("grow", 1.0f, 0.0f));
    step(*crate);
    EXPECT_FLOAT_EQ(crate->renderScale.x, 2.0f + 1.0f / 64.0f);
    EXPECT_EQ(crate->savedBaseScale.y, 2.0f);
    step(*crate);
    EXPECT_FLOAT_EQ(crate->renderScale.x, 2.0f + 2.0f / 64.0f);
    EXPECT_EQ(crate->savedBaseScale.y, 2.0f);
    EXPECT_EQ(crate->savedBaseScale.z, 0.5f);
}

TEST_F(ObjectAnimScripts, EndedScriptsAreRemovedAndLeaveTheObject) {
    auto crate = Make("Crate");
    ASSERT_TRUE(crate->PlayAnimScript("lift", 1.0f, 60.0f));   // 4 s before its last key
    // The fourth step lands on the last key and the script is still listed; it takes a step beyond
    // that key to remove it.
    for (int i = 0; i < 4; ++i) step(*crate);
    EXPECT_EQ(crate->animScripts.size(), 1u);
    step(*crate);                                              // ends
    EXPECT_TRUE(crate->animScripts.empty());
    EXPECT_EQ(crate->Position().z, 1.0f);                      // left where it was put
    step(*crate);
    EXPECT_EQ(crate->Position().z, 1.0f);
}

TEST_F(ObjectAnimScripts, Stop) {
    auto crate = Make("Crate");
    // The same script may run twice at once, and stopping it by name removes both while the rest
    // keep their order.
    for (const char* name : {"lift", "spin", "lift", "grow"}) ASSERT_TRUE(crate->PlayAnimScript(name, 1.0f, 0.0f));
    EXPECT_EQ(physObjStopAnimScripts(*crate, "LIFT"), 0);     // exact names only
    EXPECT_EQ(physObjStopAnimScripts(*crate, "lift"), 2);
    ASSERT_EQ(crate->animScripts.size(), 2u);
    EXPECT_EQ(crate->animScripts[0]->name, "spin");
    EXPECT_EQ(crate->animScripts[1]->name, "grow");
    EXPECT_EQ(physObjStopAnimScripts(*crate, "*"), 2);
    EXPECT_TRUE(crate->animScripts.empty());
}

TEST_F(ObjectAnimScripts, Variables) {
    auto crate = Make("Crate");
    crate->scriptRotation = {1.0f, 2.0f, 3.0f};
    crate->scriptOffset   = {4.0f, 5.0f, 6.0f};
    struct Case {
        const char* name;
        bool        known;
        float       value;
    };
    const Case cases[] = {
        {".cRotX", true, 1.0f},    {".cRotY", true, 2.0f},    {".crotz", true, 3.0f},
        {".cOffsetX", true, 4.0f}, {".cOffsetY", true, 5.0f}, {".cOffsetZ", true, 6.0f},
        {"cRotX", false, 0.0f},    {".cScale", false, 0.0f},
    };
    for (const Case& c : cases) {
        // Reset for each row, so a value from the row before cannot pass for the answer to an
        // unknown name.
        float value = 0.0f;
        EXPECT_EQ(physObjAnimVariable(*crate, c.name, value), c.known) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

// "anim playonsubmodel" plays on sub-model n - 1; numbers below 1 name
// none (never part -1).
TEST_F(ObjectAnimScripts, AnimOnSubModels) {
    auto parts = Make("Parts");                               // part 0 rigid, part 1 skinned
    CModelInstance* skinned = parts->GetPartModel(1);
    ASSERT_NE(skinned, nullptr);
    struct Case {
        const char* line;
        bool        ran;
        const char* channel1;   // what the skinned part's channel 1 plays after
    };
    // The rows share one object, so the accepted command must come last: until then an empty
    // channel shows that the row played nothing. Number 2 means part 1, and 3 would be part 2, one
    // past the end.
    const Case cases[] = {
        {"anim playonsubmodel 0 1 wave.aaf looping", false, ""},
        {"anim playonsubmodel -1 1 wave.aaf looping", false, ""},
        {"anim playonsubmodel 1 1 wave.aaf looping", false, ""},      // the rigid part has no instance
        {"anim playonsubmodel 3 1 wave.aaf looping", false, ""},
        {"anim playonsubmodel 2 11 wave.aaf looping", false, ""},
        {"anim playonsubmodel 2 1 wave.aaf looping", true, "wave.aaf"},
    };
    for (const Case& c : cases) {
        CConsoleArgs args(c.line);
        EXPECT_EQ(runAnimCommand(args, parts.get()), c.ran) << c.line;
        EXPECT_EQ(skinned->GetChannelAnimName(1), c.channel1) << c.line;
    }
}

}  // namespace
