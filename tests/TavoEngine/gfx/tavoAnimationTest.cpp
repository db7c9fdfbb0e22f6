/*
 * Exercises keyframe animation scripts from text to output. Small script files are mounted,
 * startAnimScript turns them into CAnimScript objects appended to a list, and Update moves a
 * script's clock, blends the keys around it and queues timed console lines. The early cases work
 * on a list owned by the fixture, while the later ones go through the addAnim, stopAnim and
 * addUIAnim commands on objects that hold their own scripts. Expected random values are replayed
 * from a generator put back to its seed, so the resets around a load are part of the check.
 */
#include "TavoEngine/gfx/tavoAnimation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuItemAnim.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoSession.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"

namespace {

class AnimScripts : public script_test::ScriptTest {
protected:
    // Owns the scripts through raw pointers. A case that empties the list by hand must delete the
    // entries first, and startAnimScript may itself take scripts out when a replace flag applies.
    std::vector<CAnimScript*> list;

    // The scripts are deleted while the cache and the mounted files still exist, and the base
    // class is torn down last.
    void TearDown() override {
        for (CAnimScript* s : list) delete s;
        list.clear();
        animationCacheResetForTest();
        ScriptTest::TearDown();
    }

    // Returns the newest entry of the list, or null if it is empty. A start that succeeds without
    // adding a script, as "-ifIdle" can, would hand back an older one, so cases expecting that
    // call startAnimScript directly.
    CAnimScript* Start(const char* name, float speed = 1.0f, float start = 0.0f,
                       AnimScriptHolder holder = AnimScriptHolder::menu) {
        // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(startAnimScript(name, speed, start, list, nullptr, holder)) << name;
        return list.empty() ? nullptr : list.back();
    }
};

// A placed object as a line's target, with children.
struct CPlaced : public CPhysObj {
    CPlaced() : CPhysObj(false) {}
};

// The z of the first vector a key holds. A key without vectors makes at() throw, but the key index
// itself is unchecked, so test the key count first.
float offsetZ(const CAnimScript& s, size_t key) { return s.keys[key].vectors.at(0).second.z; }

// Without "absoluteTimes" a key's time counts from the key before it: 0, then 0 + 0.5, then 0.5 +
// 1.0 = 1.5. The loop value is added to the last key, giving 1.5 + 0.2 = 1.7. The second file
// keeps its 3 as written. A brace touching the number must still parse.
TEST_F(AnimScripts, KeyTimesAndLoops) {
    script_test::mountScripts({
        {"data/animScripts/rel.txt", "kf time 0 {\n}\nkf time 0.5{\n}\nkf time 1.0 {\n}\nloop 0.2\n"},
        {"data/animScripts/abs.txt", "absoluteTimes\nkf time 1 {\n}\nkf time 3 {\n}\n"},
    });
    const CAnimScript* rel = Start("rel");
    ASSERT_EQ(rel->keys.size(), 3u);
    EXPECT_FLOAT_EQ(rel->keys[2].time, 1.5f);
    EXPECT_FLOAT_EQ(rel->loopLength, 1.7f);
    // The name may carry its extension; "rel" above was found without one.
    const CAnimScript* abs = Start("abs.txt");
    EXPECT_FLOAT_EQ(abs->keys[1].time, 3.0f);
}

TEST_F(AnimScripts, ValuesAndCurves) {
    // Must come before the load, since the script text refers to $lift.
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
    // The keys are 4 s apart and the steps add up to times 1 and 2. The S-curve weight is 0.5 +
    // 0.5 cos(pi t / 4), so t = 1 gives about 0.854 and t = 2 gives 0.5. Offset x runs from 0 to 4
    // and is therefore 4(1 - g), about 0.586 and then 2, while alpha runs from 1 to 0 and equals g
    // itself.
    const Step steps[] = {{1.0f, 0.5f + 0.5f * mSqrt(0.5f)}, {1.0f, 0.5f}};
    for (const Step& st : steps) {
        CAnimOutputs out;
        ASSERT_TRUE(s->Update(st.dt, nullptr, &out));
        // Looked up in capitals although the script writes it in lower case, so the hash has to
        // fold case.
        const Vec3* offset = out.FindVector(nameHashNoCase("OFFSET"));
        ASSERT_NE(offset, nullptr);
        EXPECT_FLOAT_EQ(offset->x, 4.0f * (1.0f - st.g));
        EXPECT_FLOAT_EQ(*out.FindNumber(nameHashNoCase("alpha")), st.g);
        // Text is not blended: the tag of the earlier key holds through the interval.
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
    // The clock reads 0.5, 1.0, 1.5, 2.0 and 2.5. The script is still alive when it stands exactly
    // on its last key at 2.0 and reports its end at the first update beyond it.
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
    // A start refused by a flag still returns true; false is kept for a script that cannot be
    // loaded, as the last line of this case shows. The list therefore has to be looked at as well.
    EXPECT_TRUE(startAnimScript("idle", 1, 0, list, nullptr));
    EXPECT_EQ(list.size(), 1u);                               // ignored while a script runs
    Start("plain");
    Start("solo");
    EXPECT_EQ(list.size(), 1u);                               // replaced both
    EXPECT_TRUE(startAnimScript("others", 1, 0, list, nullptr));
    EXPECT_EQ(list.back()->name, "solo");                     // solo did not allow it
    // Clears solo away by hand, because it does not yield and would keep the next script from
    // starting.
    for (CAnimScript* s : list) delete s;
    list.clear();

    CAnimScript* yield = Start("yield");
    EXPECT_TRUE(startAnimScript("others", 1, 0, list, nullptr));
    EXPECT_EQ(list.back(), yield);                            // not yet at 0.5
    // Sets the clock directly instead of updating, which puts it exactly on the limit: the limit
    // itself already allows the replacement. Afterwards the list no longer holds this script, so
    // the pointer must not be used again.
    yield->time = 0.5f;
    EXPECT_TRUE(startAnimScript("others", 1, 0, list, nullptr));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.back()->name, "others");
    EXPECT_FALSE(startAnimScript("missing", 1, 0, list, nullptr));
}

TEST_F(AnimScripts, ATimedLineNeverRunsPastTheEndOfAScriptThatDoesNotLoop) {
    script_test::mountScripts({{"data/animScripts/short.txt",
                                "absoluteTimes\nkf time 0 {\n}\nkf time 0.5 {\n}\ncmd 1.0 \"sym set late 1\"\n"}});
    CAnimScript* s = Start("short");
    bool alive = true;
    // Six steps would reach 1.5, beyond the command at 1.0, so a script that wrongly kept running
    // would be caught queuing it. As it should be, 0.25 and 0.5 are alive and 0.75 ends it.
    for (int i = 0; i < 6 && alive; ++i) alive = s->Update(0.25f, nullptr, nullptr);
    EXPECT_FALSE(alive);
    EXPECT_TRUE(script_test::pendingLines().empty());
}

TEST_F(AnimScripts, AKeyBeforeThePreviousOneIsReportedAndLeftOut) {
    script_test::mountScripts({{"data/animScripts/back.txt",
                                "absoluteTimes\n"
                                "kf time 0 {\n offset 0 0 0\n}\n"
                                "kf time 2 {\n offset 0 0 2\n}\n"
                                "kf time 1 {\n offset 0 0 9\n}\n"
                                "kf time 4 {\n offset 0 0 4\n}\n"}});
    // The count below is then that of this load alone.
    clearConsoleReports();
    CAnimScript* s = Start("back");
    ASSERT_EQ(s->keys.size(), 3u);
    EXPECT_EQ(s->keys[1].time, 2.0f);
    EXPECT_EQ(s->keys[2].time, 4.0f);
    EXPECT_EQ(offsetZ(*s, 2), 4.0f);                          // the lines of the dropped key were read past
    EXPECT_EQ(consoleReportCount(), 1);
    EXPECT_NE(lastConsoleReport().find("keyframe"), std::string::npos) << lastConsoleReport();
    CAnimOutputs out;
    // Time 3 lies halfway between the keys at 2 and 4, so z is (2 + 4) / 2 = 3. Had the dropped
    // key's 9 stayed in, the blend would differ.
    ASSERT_TRUE(s->Update(3.0f, nullptr, &out));
    EXPECT_EQ(out.FindVector(nameHashNoCase("offset"))->z, 3.0f);
}

TEST_F(AnimScripts, VariablesAreDrawnOncePerLoad) {
    symSet("height", "7");
    // The file is read in order, so keys keep the $h in force when they were read, and the second
    // $h line reaches only the last key. Names are matched whole: $height is not $h followed by
    // text. Equals signs and commas count as separators.
    script_test::mountScripts({{"data/animScripts/vars.txt",
                                "$h = 1 to 4\n"
                                "kf time 0 {\n offset = $h, $h, $nothing\n}\n"
                                "kf time 1 {\n offset = $height, $H, 0\n}\n"
                                "$h = 10 to 10\n"
                                "kf time 1 {\n offset = $h, 0, 0\n}\n"}});
    resetLocalRandomForTest();
    const CAnimScript* s = Start("vars");
    resetLocalRandomForTest();
    // The second argument is the width of the range, not its upper end: "1 to 4" is 1 plus up to
    // 3. The generator was reset just before, so this repeats the first draw of the load.
    const float drawn = lehmerRandRange(1.0f, 3.0f);
    ASSERT_EQ(s->keys.size(), 3u);
    const Vec3 first = s->keys[0].vectors[0].second;
    EXPECT_EQ(first.x, drawn);
    EXPECT_GE(first.x, 1.0f);
    EXPECT_LE(first.x, 4.0f);
    EXPECT_EQ(first.y, first.x);                               // one value for every use
    EXPECT_EQ(first.z, 0.0f);                                  // neither a variable nor a symbol
    EXPECT_EQ(s->keys[1].vectors[0].second.x, 7.0f);           // a symbol
    EXPECT_EQ(s->keys[1].vectors[0].second.y, first.x);        // names fold case
    EXPECT_EQ(s->keys[2].vectors[0].second.x, 10.0f);          // a later line overwrites
}

// Placed objects draw their variables from the lockstep generator while the
// simulation runs (the game tick, the map load); everything else from the
// cosmetic one.
TEST_F(AnimScripts, TheVariablesGeneratorFollowsTheHolderAndTheTick) {
    script_test::mountScripts({{"data/animScripts/x.txt", "$x 1 to 4\nkf time 0 {\n offset $x 0 0\n}\n"}});
    struct Case {
        const char*      what;
        AnimScriptHolder holder;
        bool             inTick;
        bool             lockstep;   // else Lehmer
        bool             reported;
    };
    // The fallback of the second row is deliberate in the expectations: a placed object outside
    // the tick still gets a value, from the cosmetic generator, and one report is made.
    const Case cases[] = {
        {"placed object in the tick", AnimScriptHolder::placedObject, true, true, false},
        {"placed object outside it", AnimScriptHolder::placedObject, false, false, true},
        {"menu in the tick", AnimScriptHolder::menu, true, false, false},
        {"menu outside it", AnimScriptHolder::menu, false, false, false},
    };
    for (const Case& c : cases) {
        for (CAnimScript* s : list) delete s;
        list.clear();
        // Both generators start from their seeds in each round, so whichever one the load uses,
        // its first draw can be repeated below.
        lockstepRandomReseed();
        resetLocalRandomForTest();
        clearConsoleReports();
        {
            // A null pointer means no scope. The braces end the simulation before the generators
            // are inspected and replayed.
            std::unique_ptr<CSimulationScope> scope(c.inTick ? new CSimulationScope : nullptr);
            Start("x", 1.0f, 0.0f, c.holder);
        }
        // Has to be read before the reseed below, which would wipe out the trace of a draw.
        const LockstepLanes after = lockstepRandomLanes();
        lockstepRandomReseed();
        const float lockstepValue = lockstepRandomRange(1.0f, 3.0f);
        resetLocalRandomForTest();
        const float lehmerValue = lehmerRandRange(1.0f, 3.0f);
        EXPECT_EQ(list.back()->keys[0].vectors[0].second.x, c.lockstep ? lockstepValue : lehmerValue) << c.what;
        // Works in both directions: the lanes must have moved for a lockstep draw and must still
        // be at the seed otherwise, so a menu script cannot disturb the simulation's sequence.
        EXPECT_EQ(after.z != kLockstepSeedZ, c.lockstep) << c.what << ": the lockstep lanes";
        EXPECT_EQ(consoleReportCount(), c.reported ? 1 : 0) << c.what;
    }
}

// The looping clock: a placed object's script follows the session's
// simulation time, a menu's the game clock (which this test never moves).
TEST_F(AnimScripts, TheLoopingClockFollowsTheHolder) {
    script_test::mountScripts({{"data/animScripts/clock.txt",
                                "-clockLoop\nabsoluteTimes\nkf time 0 {\n}\nkf time 2 {\n}\nloop\n"}});
    sessionResetForTest();
    CAnimScript* placed = Start("clock", 1.0f, 0.0f, AnimScriptHolder::placedObject);
    CAnimScript* menu   = Start("clock", 1.0f, 0.0f, AnimScriptHolder::menu);
    sessionAddSimTime(0.75f);
    // The step of 10 is there to be ignored; a script with "-clockLoop" takes its time from the
    // clock, wrapped at the loop length of 2.
    EXPECT_TRUE(placed->Update(10.0f, nullptr, nullptr));
    EXPECT_TRUE(menu->Update(10.0f, nullptr, nullptr));
    EXPECT_EQ(placed->time, 0.75f);                            // not the step given
    EXPECT_EQ(menu->time, mFmod(clockGameTime(), 2.0f));
    sessionAddSimTime(2.0f);                                   // 2.75: once round and on
    EXPECT_TRUE(placed->Update(0.0f, nullptr, nullptr));
    EXPECT_EQ(placed->time, 0.75f);
    sessionResetForTest();
}

// ---------------------------------------------------------------- commands

TEST_F(AnimScripts, AddAnimAndStopAnim) {
    script_test::mountScripts({{"data/animScripts/sway.txt", "kf time 0 {\n}\nkf time 5 {\n}\n"}});
    CPlaced parent;
    CPlaced child0;
    CPlaced child1;
    parent.children = {&child0, &child1};
    struct Case {
        const char* line;
        size_t      onParent;
        size_t      onChild1;
        const char* report;     // "" for none
    };
    // The rows run in order on the same objects, so the counts are running totals. A name may be
    // added twice, a child index outside 0 to 1 is reported, and a missing name after the index
    // passes silently. The final stopAnim takes both copies from the parent but leaves the
    // child's.
    const Case cases[] = {
        {"addAnim sway", 1, 0, ""},
        {"addAnim scripts/more/sway 2 1", 2, 0, ""},
        {"addAnim toChild 1 sway", 2, 1, ""},
        {"addAnim TOCHILD 5 sway", 2, 1, "Invalid 'addAnim toChild' command"},
        {"addAnim toChild -1 sway", 2, 1, "Invalid 'addAnim toChild' command"},
        {"addAnim toChild 1", 2, 1, ""},
        {"addAnim noSuchScript", 2, 1, "FAILED to add Animation [noSuchScript] to [PhysObj]"},
        {"stopAnim sway", 0, 1, ""},
    };
    for (const Case& c : cases) {
        clearConsoleReports();
        consoleExecute(c.line, &parent);
        EXPECT_EQ(parent.animScripts.size(), c.onParent) << c.line;
        EXPECT_EQ(child1.animScripts.size(), c.onChild1) << c.line;
        EXPECT_EQ(lastConsoleReport(), c.report) << c.line;
    }
    EXPECT_EQ(child1.animScripts[0]->name, "sway");

    // Folders go from the name; speed and start time follow it.
    consoleExecute("addAnim data/animScripts/sway 2 1", &child0);
    ASSERT_EQ(child0.animScripts.size(), 1u);
    EXPECT_EQ(child0.animScripts[0]->name, "sway");
    EXPECT_EQ(child0.animScripts[0]->speed, 2.0f);
    EXPECT_EQ(child0.animScripts[0]->time, 1.0f);
    // The children are declared after the parent and so destroyed before it; the list must not
    // keep pointers to them.
    parent.children.clear();

    // A base object that is not a placed one: the index 0 is valid, but the child's type is
    // refused.
    CBaseObject plain;
    parent.children = {&plain};
    clearConsoleReports();
    consoleExecute("addAnim toChild 0 sway", &parent);
    EXPECT_EQ(lastConsoleReport(), "Child check failed on addAnim toChild");
    parent.children.clear();
    consoleExecute("addAnim sway", nullptr);                    // no target: nothing
}

// The same "$x 1 to 4" script drawn by a level line on a placed object (in
// the tick) and by a menu line on a menu item.
TEST_F(AnimScripts, LevelAndMenuLinesDrawFromTheirOwnGenerators) {
    script_test::mountScripts({{"data/animScripts/x.txt", "$x 1 to 4\nkf time 0 {\n offset $x 0 0\n}\n"}});
    CPlaced lamp;
    CMenuItem button(nullptr, "", 0, 0, 0);
    button.Name = "LampButton";
    // Makes the button reachable by its Name for addUIAnim. The root list is global and the button
    // lives on the stack, so it is cleared again below.
    menuRoots() = {&button};
    std::vector<CAnimScript*>& itemScripts = button.animScripts;

    lockstepRandomReseed();
    resetLocalRandomForTest();
    {
        // Covers the level line alone. The menu line runs after the scope has closed.
        const CSimulationScope tick;
        ASSERT_TRUE(consoleExecute("addAnim x", &lamp));
    }
    ASSERT_TRUE(consoleExecute("addUIAnim LampButton x 2 0.5"));
    menuRoots().clear();

    // Each script took one draw from its own generator, so after the reset one draw from each must
    // repeat both values.
    lockstepRandomReseed();
    resetLocalRandomForTest();
    ASSERT_EQ(lamp.animScripts.size(), 1u);
    ASSERT_EQ(itemScripts.size(), 1u);
    EXPECT_EQ(lamp.animScripts[0]->keys[0].vectors[0].second.x, lockstepRandomRange(1.0f, 3.0f));
    EXPECT_EQ(itemScripts[0]->keys[0].vectors[0].second.x, lehmerRandRange(1.0f, 3.0f));
    EXPECT_EQ(itemScripts[0]->speed, 2.0f);
    EXPECT_EQ(itemScripts[0]->time, 0.5f);
    // The command is recognised and returns true even though no item matches, so the unchanged
    // count is what shows that nothing was added.
    EXPECT_TRUE(consoleExecute("addUIAnim LampButton x"));     // the item is gone: nothing
    EXPECT_EQ(itemScripts.size(), 1u);
}

TEST_F(AnimScripts, KeysAtOneTimeTakeTheLaterValue) {
    script_test::mountScripts({{"data/animScripts/twin.txt",
                                "absoluteTimes\nkf time 1 {\n offset 1 1 1\n}\nkf time 1 {\n offset 2 2 2\n}\n"}});
    CAnimScript* s = Start("twin", 1.0f, 0.0f);
    CAnimOutputs out;
    // One step lands exactly on both keys, where the interval between them has length 0 and no
    // blend weight can be formed by dividing by it.
    s->Update(1.0f, nullptr, &out);
    ASSERT_NE(out.FindVector(nameHashNoCase("offset")), nullptr);
    EXPECT_EQ(out.FindVector(nameHashNoCase("offset"))->x, 2.0f);   // no division by zero
}

}  // namespace
