#include "TavoEngine/gfx/tavoAnimation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"

namespace {

class AnimScripts : public script_test::ScriptTest {
protected:
    std::vector<CAnimScript*> list;

    void TearDown() override {
        for (CAnimScript* s : list) delete s;
        list.clear();
        animationCacheResetForTest();
        ScriptTest::TearDown();
    }

    CAnimScript* Start(const char* name, float speed = 1.0f, float start = 0.0f) {
        EXPECT_TRUE(startAnimScript(name, speed, start, list, nullptr)) << name;
        return list.empty() ? nullptr : list.back();
    }
};

TEST_F(AnimScripts, KeyTimesAndLoops) {
    script_test::mountScripts({
        {"data/animScripts/rel.txt", "kf time 0 {\n}\nkf time 0.5{\n}\nkf time 1.0 {\n}\nloop 0.2\n"},
        {"data/animScripts/abs.txt", "absoluteTimes\nkf time 1 {\n}\nkf time 3 {\n}\n"},
    });
    const CAnimScript* rel = Start("rel");
    ASSERT_EQ(rel->keys.size(), 3u);
    EXPECT_FLOAT_EQ(rel->keys[2].time, 1.5f);
    EXPECT_FLOAT_EQ(rel->loopLength, 1.7f);
    const CAnimScript* abs = Start("abs.txt");
    EXPECT_FLOAT_EQ(abs->keys[1].time, 3.0f);
}

TEST_F(AnimScripts, ValuesAndCurves) {
    symSet("lift", "4");
    script_test::mountScripts({{"data/animScripts/v.txt",
                                "absoluteTimes\n"
                                "kf time 0 {\n intMode scurve\n offset 0 0 $lift\n alpha 1\n tag first\n}\n"
                                "kf time 4 {\n offset 4 8 0\n alpha 0\n}\n"}});
    CAnimScript* s = Start("v");
    ASSERT_EQ(s->keys.size(), 2u);
    EXPECT_EQ(s->keys[0].curve, kCurveSCurve);
    EXPECT_EQ(s->keys[0].vectors[0].second.z, 4.0f);        // the symbol, read at load time

    struct Step {
        float dt;
        float g;   // the earlier key's weight after the curve
    };
    const Step steps[] = {{1.0f, 0.5f + 0.5f * mSqrt(0.5f)}, {1.0f, 0.5f}};
    for (const Step& st : steps) {
        CAnimOutputs out;
        ASSERT_TRUE(s->Update(st.dt, nullptr, &out));
        const Vec3* offset = out.FindVector(nameHashNoCase("OFFSET"));
        ASSERT_NE(offset, nullptr);
        EXPECT_FLOAT_EQ(offset->x, 4.0f * (1.0f - st.g));
        EXPECT_FLOAT_EQ(*out.FindNumber(nameHashNoCase("alpha")), st.g);
        ASSERT_EQ(out.texts.size(), 1u);
        EXPECT_EQ(out.texts[0].second, "first");
    }
}

TEST_F(AnimScripts, TimedLinesRunOnceAndScriptsEnd) {
    script_test::mountScripts({{"data/animScripts/c.txt",
                                "absoluteTimes\nkf time 0 {\n}\nkf time 2 {\n}\ncmd 1.0 \"sym set woTick 1\"\n"}});
    CAnimScript* s = Start("c");
    std::vector<size_t> queued;
    std::vector<bool>   alive;
    for (int i = 0; i < 5; ++i) {
        alive.push_back(s->Update(0.5f, nullptr, nullptr));
        queued.push_back(script_test::pendingLines().size());
    }
    EXPECT_EQ(queued, (std::vector<size_t>{0, 1, 1, 1, 1}));   // at exactly 1.0, once
    EXPECT_EQ(alive, (std::vector<bool>{true, true, true, true, false}));
}

TEST_F(AnimScripts, StartFlags) {
    script_test::mountScripts({
        {"data/animScripts/plain.txt", "kf time 0 {\n}\nkf time 1 {\n}\n"},
        {"data/animScripts/idle.txt", "-ifIdle\nkf time 0 {\n}\n"},
        {"data/animScripts/solo.txt", "-replace\nkf time 0 {\n}\n"},
        {"data/animScripts/others.txt", "-replaceOthers\nkf time 0 {\n}\n"},
        {"data/animScripts/yield.txt", "-replaceOthers butOtherCanReplaceMeAtTime 0.5\nkf time 0 {\n}\n"},
    });
    Start("plain");
    EXPECT_TRUE(startAnimScript("idle", 1, 0, list, nullptr));
    EXPECT_EQ(list.size(), 1u);                               // ignored while a script runs
    Start("plain");
    Start("solo");
    EXPECT_EQ(list.size(), 1u);                               // replaced both
    EXPECT_TRUE(startAnimScript("others", 1, 0, list, nullptr));
    EXPECT_EQ(list.back()->name, "solo");                     // solo did not allow it
    for (CAnimScript* s : list) delete s;
    list.clear();

    CAnimScript* yield = Start("yield");
    EXPECT_TRUE(startAnimScript("others", 1, 0, list, nullptr));
    EXPECT_EQ(list.back(), yield);                            // not yet at 0.5
    yield->time = 0.5f;
    EXPECT_TRUE(startAnimScript("others", 1, 0, list, nullptr));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.back()->name, "others");
    EXPECT_FALSE(startAnimScript("missing", 1, 0, list, nullptr));
}

TEST_F(AnimScripts, KeysAtOneTimeTakeTheLaterValue) {
    script_test::mountScripts({{"data/animScripts/twin.txt",
                                "absoluteTimes\nkf time 1 {\n offset 1 1 1\n}\nkf time 1 {\n offset 2 2 2\n}\n"}});
    CAnimScript* s = Start("twin", 1.0f, 0.0f);
    CAnimOutputs out;
    s->Update(1.0f, nullptr, &out);
    ASSERT_NE(out.FindVector(nameHashNoCase("offset")), nullptr);
    EXPECT_EQ(out.FindVector(nameHashNoCase("offset"))->x, 2.0f);   // no division by zero
}

}  // namespace
