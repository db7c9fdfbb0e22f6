// The global light: light functions and their timing, the "dirlight"
// command, the level's "DIR_LIGHT" block and the light's properties.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/util/tavoProperty.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoGlobalLight.h"
#include "TavoEngine/world/tavoLevel.h"
#include "tests/support/testPacks.h"

namespace {

// Each component of v within the tolerance of (x, y, z).
testing::AssertionResult vec3Near(const Vec3& v, float x, float y, float z) {
    // The tolerance is absolute and applies to each axis separately. A NaN component fails its
    // comparison, so a broken normalisation shows up as a failure with the values printed.
    const float tolerance = 1e-5f;
    if (std::fabs(v.x - x) <= tolerance && std::fabs(v.y - y) <= tolerance && std::fabs(v.z - z) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") is not (" << x << ", "
                                       << y << ", " << z << ")";
}

// Being a macro, it reports a failure at the line of the test that used it, and more text can
// still be streamed after it.
#define EXPECT_VEC3_NEAR(v, ex, ey, ez) EXPECT_TRUE(vec3Near((v), (ex), (ey), (ez)))

// The tests share one process-wide light, so the fixture resets it on both sides of each test.
// Otherwise a function or direction left by one test would leak into the next.
class GlobalLight : public testing::Test {
protected:
    void SetUp() override {
        globalLight().Reset();
        clearConsoleReports();
        unmountAllPacks();
    }
    void TearDown() override {
        globalLight().Reset();
        unmountAllPacks();
    }

    static CGlobalLight& light() { return globalLight(); }

    // A light lying along +X with one function swinging it toward +Y, so
    // that current.y / current.x is exactly wave x weight.
    static void swingAlongY(float duration, float fadeStart, float period) {
        // The base (1, 0, 0) and the offset (0, 1, 0) are perpendicular, so the unnormalised sum
        // is (1, wave x weight, 0). Normalising divides both components by the same length, which
        // leaves their ratio intact. Both colours are black because these tests look at the
        // direction alone.
        light().Set({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        SLightFunction f;
        f.offset    = {0.0f, 1.0f, 0.0f};
        f.duration  = duration;
        f.fadeStart = fadeStart;
        f.period    = period;
        light().functions.push_back(f);
    }

    // The division needs a non-zero x. That holds while the base is +X and no offset has an x
    // part.
    static float swing() { return light().currentDirection.y / light().currentDirection.x; }
};

// ---------------------------------------------------------------------------
// Light functions

TEST_F(GlobalLight, AFunctionSwingsAtFullStrengthThenFadesAndIsRemovedAtItsDuration) {
    // Period 1 s puts the wave's peaks at 0.25 s (+1) and 0.75 s (-1) of
    // every second; steps of 0.25 s add up exactly.
    struct Row {
        const char* name;
        float       fadeStart;
        float       time;          // elapsed after the steps
        float       swing;         // wave x weight
    };
    // The weight is 1 up to fadeStart, then falls linearly to 0 at the duration of 2 s. At 1.25 s
    // it is (2 - 1.25) / (2 - 1) = 0.75 and the wave is at +1, giving 0.75. At 1.75 s it is 0.25
    // and the wave is at -1, giving -0.25. With fadeStart equal to the duration the fade has no
    // length, and the swing stays at full strength.
    const Row rows[] = {
        {"full strength, first peak",       1.0f, 0.25f,  1.0f},
        {"full strength, trough",           1.0f, 0.75f, -1.0f},
        {"a quarter into the fade",         1.0f, 1.25f,  0.75f},
        {"three quarters into the fade",    1.0f, 1.75f, -0.25f},
        {"fade start at the duration",      2.0f, 1.75f, -1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the function left by the previous row, so the size check below sees just this
        // row's function.
        light().Reset();
        swingAlongY(2.0f, row.fadeStart, 1.0f);
        // Runs time / 0.25 steps, for example 7 for 1.75 s. Quarters are exact in binary, so
        // rounding can't add or drop a step.
        for (float t = 0.0f; t < row.time; t += 0.25f)
            light().UpdateFunctions(0.25f);
        ASSERT_EQ(light().functions.size(), 1u);
        EXPECT_NEAR(swing(), row.swing, 1e-4f);
        EXPECT_NEAR(vec3Length(light().currentDirection), 1.0f, 1e-5f) << "the direction stays a unit";
    }
}

TEST_F(GlobalLight, AnExpiredFunctionLeavesTheLastDirection) {
    swingAlongY(2.0f, 2.0f, 1.0f);   // never fades: removed at full strength
    // Seven steps bring elapsed to 1.75 s, the trough of the wave, so the direction is well away
    // from the base when the function ends.
    for (int i = 0; i < 7; ++i)
        light().UpdateFunctions(0.25f);
    // Copied by value, because the updates below work on the same currentDirection.
    const Vec3 last = light().currentDirection;
    EXPECT_NEAR(swing(), -1.0f, 1e-4f);

    light().UpdateFunctions(0.25f);   // elapsed reaches 2
    EXPECT_TRUE(light().functions.empty());
    // At 2 s the wave is back at 0, so applying the function once more before removing it would
    // give the base direction. Matching the value from 1.75 s shows that the expiring step leaves
    // the direction alone.
    EXPECT_VEC3_NEAR(light().currentDirection, last.x, last.y, last.z);
    light().UpdateFunctions(0.25f);
    EXPECT_VEC3_NEAR(light().currentDirection, last.x, last.y, last.z) << "no function: nothing changes";
    EXPECT_VEC3_NEAR(light().baseDirection, 1.0f, 0.0f, 0.0f);
}

TEST_F(GlobalLight, OfTwoFunctionsOnlyTheLaterSwingIsVisible) {
    swingAlongY(2.0f, 1.0f, 1.0f);
    SLightFunction later;
    // The offset is on Z while the earlier function uses Y, so the two swings can be told apart.
    // fadeStart keeps its default, and the ratio of 1 expected at 0.25 s relies on no fade having
    // begun by then.
    later.offset   = {0.0f, 0.0f, 1.0f};
    later.duration = 0.5f;
    later.period   = 1.0f;
    light().functions.push_back(later);

    light().UpdateFunctions(0.25f);
    // Both waves peak at 0.25 s, yet y is 0: the later function's result replaces the earlier
    // one's and is not added to it.
    EXPECT_NEAR(light().currentDirection.y, 0.0f, 1e-6f);
    EXPECT_NEAR(light().currentDirection.z / light().currentDirection.x, 1.0f, 1e-4f);

    light().UpdateFunctions(0.25f);   // the later one ends; the earlier shows again
    // A second step is needed because at 0.5 s the earlier wave is at 0 and would show nothing. At
    // 0.75 s it is at -1, still before its fade.
    light().UpdateFunctions(0.25f);
    ASSERT_EQ(light().functions.size(), 1u);
    EXPECT_NEAR(swing(), -1.0f, 1e-4f);
    EXPECT_NEAR(light().currentDirection.z, 0.0f, 1e-6f);
}

// ---------------------------------------------------------------------------
// The "dirlight" command

TEST_F(GlobalLight, DirlightSetTakesTheGivenValuesAndKeepsTheRest) {
    struct Row {
        const char* line;
        Vec3        base;
        Vec3        diffuse;
        Vec3        ambient;
        bool        reported;
    };
    // The direction is normalised: 0 3 4 has length 5 and becomes 0, 0.6, 0.8, while a zero vector
    // stays zero. An unknown option or a missing component is reported and the other options still
    // apply, but a malformed or out-of-range number rejects the whole command. An unknown
    // subcommand changes nothing and reports nothing.
    const Row rows[] = {
        {"dirlight set /dir 0 3 4",                        {0.0f, 0.6f, 0.8f}, {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, false},
        {"DIRLIGHT SET /Diffuse 1 1 1 /ambient 0 0 0.5",   {0.0f, 0.0f, -1.0f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.5f}, false},
        {"dirlight set",                                   {0.0f, 0.0f, -1.0f}, {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, false},
        {"dirlight set /dir 0 0 0",                        {0.0f, 0.0f, 0.0f},  {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, false},
        {"dirlight set /bogus /diffuse 1 0 0",             {0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}, {0.4f, 0.5f, 0.6f}, true},
        {"dirlight set /diffuse 1 0 0 /ambient 1 1",       {0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}, {0.4f, 0.5f, 0.6f}, true},
        // A value that is not a number changes nothing at all.
        {"dirlight set /diffuse 1 0 0 /dir 1 x 0",         {0.0f, 0.0f, -1.0f}, {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, true},
        {"dirlight set /dir 1 nan 0",                      {0.0f, 0.0f, -1.0f}, {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, true},
        {"dirlight set /dir 1 2e99 0",                     {0.0f, 0.0f, -1.0f}, {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, true},
        {"dirlight other /dir 1 0 0",                      {0.0f, 0.0f, -1.0f}, {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        light().Reset();
        // The direction has length 2 on purpose: rows without /dir expect -1, so they also check
        // that Set normalises.
        light().Set({0.0f, 0.0f, -2.0f}, {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f});
        clearConsoleReports();
        // True is expected for the rejected lines too, so a bad value shows up in the reports and
        // the unchanged light, not in the return value.
        ASSERT_TRUE(consoleExecute(row.line));
        EXPECT_VEC3_NEAR(light().baseDirection, row.base.x, row.base.y, row.base.z);
        EXPECT_VEC3_NEAR(light().currentDirection, row.base.x, row.base.y, row.base.z);
        EXPECT_VEC3_NEAR(light().diffuseColor, row.diffuse.x, row.diffuse.y, row.diffuse.z);
        EXPECT_VEC3_NEAR(light().ambientColor, row.ambient.x, row.ambient.y, row.ambient.z);
        EXPECT_EQ(consoleReportCount() > 0, row.reported) << lastConsoleReport();
    }
}

TEST_F(GlobalLight, DirlightSetAloneMakesTheSwungDirectionTheBaseAndKeepsFunctions) {
    swingAlongY(2.0f, 1.0f, 1.0f);
    light().UpdateFunctions(0.25f);
    const Vec3 swung = light().currentDirection;
    ASSERT_TRUE(consoleExecute("dirlight set"));
    // Without /dir the command starts from the current direction, not the base. Here the base
    // moves from (1, 0, 0) to about (0.707, 0.707, 0). In the table above both directions are
    // equal, so this difference can't be seen there.
    EXPECT_VEC3_NEAR(light().baseDirection, swung.x, swung.y, swung.z);
    EXPECT_EQ(light().functions.size(), 1u);
}

TEST_F(GlobalLight, DirlightFncDirAppendsAFunction) {
    struct Row {
        const char*    line;
        bool           added;
        SLightFunction expected;   // elapsed is always 0
    };
    // The first row gives the defaults: offset 0 0 1, duration 2, fade at 1, period 0.3. Unknown
    // words are skipped and an option without its value keeps the default, but a bad number or
    // period adds no function. 1e-40 is greater than 0, so a check for a positive period would not
    // be enough to refuse it.
    const Row rows[] = {
        {"dirlight fncDir",                                  true,  {{0.0f, 0.0f, 1.0f}, 2.0f, 1.0f, 0.3f, 0.0f}},
        {"dirlight fncdir /fnc /dir 1 0 0 /duration 4 /fadeat 3 /period 0.5",
                                                             true,  {{1.0f, 0.0f, 0.0f}, 4.0f, 3.0f, 0.5f, 0.0f}},
        {"dirlight fncDir /junk /duration 1",                true,  {{0.0f, 0.0f, 1.0f}, 1.0f, 1.0f, 0.3f, 0.0f}},
        {"dirlight fncDir /duration 1 /period",              true,  {{0.0f, 0.0f, 1.0f}, 1.0f, 1.0f, 0.3f, 0.0f}},
        {"dirlight fncDir /duration one",                    false, {}},
        {"dirlight fncDir /period 0",                        false, {}},   // the wave would divide by 0
        {"dirlight fncDir /period -1",                       false, {}},
        {"dirlight fncDir /period 1e-40",                    false, {}},   // the angle would overflow to NaN
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        light().Reset();
        ASSERT_TRUE(consoleExecute(row.line));
        ASSERT_EQ(light().functions.size(), row.added ? 1u : 0u);
        // A refused command leaves the list empty, so there is no element 0 to read.
        if (!row.added)
            continue;
        const SLightFunction& f = light().functions[0];
        EXPECT_VEC3_NEAR(f.offset, row.expected.offset.x, row.expected.offset.y, row.expected.offset.z);
        // Exact comparison works because these values are parsed and stored without arithmetic.
        EXPECT_EQ(f.duration, row.expected.duration);
        EXPECT_EQ(f.fadeStart, row.expected.fadeStart);
        EXPECT_EQ(f.period, row.expected.period);
        EXPECT_EQ(f.elapsed, 0.0f);
    }
}

// ---------------------------------------------------------------------------
// The level's "DIR_LIGHT" block

TEST_F(GlobalLight, TheLevelBlockSetsTheLight) {
    struct Row {
        const char* name;
        const char* level;
        Vec3        base;
        Vec3        diffuse;
        Vec3        ambient;
    };
    // No row's block or defaults produce 9, so an untouched light can't be mistaken for one that
    // was set.
    const Vec3 none = {9.0f, 9.0f, 9.0f};   // the light before the level
    // A closed block replaces the whole light, with direction 0 0 -1 and black colours for values
    // not given. Lines with too few numbers, too many, a non-number or an unknown key are dropped
    // one by one, and later lines still count. The unclosed block shows that nothing is applied
    // before the closing brace, and the last row that the brace must be on the keyword's line.
    const Row rows[] = {
        {"a whole block",
         "DIR_LIGHT {\ndir 0 -3 -4\ndiff 1 0.9 0.8\namb 0.2 0.2 0.3\n}\nLEVELSTARTSDONE\n",
         {0.0f, -0.6f, -0.8f}, {1.0f, 0.9f, 0.8f}, {0.2f, 0.2f, 0.3f}},
        {"values not given take their defaults",
         "dir_light light {\ndiff 1 1 1\n}\n",
         {0.0f, 0.0f, -1.0f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
        {"a zero direction stays zero",
         "DIR_LIGHT {\ndir 0 0 0\n}\n",
         {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"bad member lines are skipped",
         "DIR_LIGHT {\ndir 1 0\nspot 1 2 3\namb 1 two 3\ndiff 0.5 0.5 0.5 0.5\ndir 0 1 0\n}\n",
         {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"a block the file ends inside changes nothing",
         "DIR_LIGHT {\ndir 0 1 0\n",
         none, none, none},
        {"a keyword line that opens no block is not the light's",
         "DIR_LIGHT\n{\ndir 0 1 0\n}\n",
         none, none, none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        unmountAllPacks();
        globalLight().Set(none, none, none);
        // Set normalises its direction, which would turn 9, 9, 9 into about 0.577 per axis, so
        // both directions are written directly afterwards.
        globalLight().baseDirection = none;
        globalLight().currentDirection = none;
        // A fatal failure inside a helper ends just that helper, so this wrapper is needed to stop
        // the test as well.
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{"data/levels/light.lvl", row.level}}));
        LevelObjectList signals;
        LevelObjectList children;
        // Reading succeeds even when the light's block is malformed or unclosed.
        ASSERT_TRUE(readLevelByName("light.lvl", signals, children));
        EXPECT_VEC3_NEAR(light().baseDirection, row.base.x, row.base.y, row.base.z);
        EXPECT_VEC3_NEAR(light().currentDirection, row.base.x, row.base.y, row.base.z);
        EXPECT_VEC3_NEAR(light().diffuseColor, row.diffuse.x, row.diffuse.y, row.diffuse.z);
        EXPECT_VEC3_NEAR(light().ambientColor, row.ambient.x, row.ambient.y, row.ambient.z);
    }
}

// ---------------------------------------------------------------------------
// Properties

TEST_F(GlobalLight, TheDirectionPropertyIsNormalisedAfterASet) {
    CPropertyTable table;
    CKeywordTable keywords;
    light().RegisterProperties(table, keywords);
    // Guards the indexes below, which depend on registration order: the direction is entry 0 and
    // the diffuse colour entry 1.
    ASSERT_EQ(table.size(), 3u);
    propertySetFromText(table[0], "0 0 -5");
    propertySetFromText(table[1], "0.5 0.25 1");
    EXPECT_VEC3_NEAR(light().baseDirection, 0.0f, 0.0f, -1.0f);
    // The colour is not of unit length and comes back unchanged, so normalising applies to the
    // direction and not to this property.
    EXPECT_VEC3_NEAR(light().diffuseColor, 0.5f, 0.25f, 1.0f);
    EXPECT_STREQ(light().GetTypeName(), "_GlobalLight_");
    destroyPropertyTable(table);
}

}  // namespace
