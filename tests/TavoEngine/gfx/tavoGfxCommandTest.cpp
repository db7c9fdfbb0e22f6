// The graphics layer's console commands: "gfx set uniform" keeps the scene
// and post-filter values the renderer reads, the other "gfx" sub-commands
// are noted.

#include "TavoEngine/gfx/tavoGfxCommand.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/util/tavoConsole.h"

namespace {

class GfxCommand : public testing::Test {
protected:
    void SetUp() override {
        gfxCommandResetForTest();
        gfxStandInResetForTest();
    }
    void TearDown() override {
        gfxCommandResetForTest();
        gfxStandInResetForTest();
    }
};

TEST_F(GfxCommand, SetUniformTakesItsValuesOnlyWhenAllAreThere) {
    struct Case {
        const char*                                 line;
        std::function<void(const CSceneUniforms&)>  expect;
    };
    const Case cases[] = {
        {"gfx set uniform filterargs 0 1 1 1 1",
         [](const CSceneUniforms& u) {
             EXPECT_EQ(u.filterType, 0);
             for (float a : u.filterArgs) EXPECT_EQ(a, 1.0f);
         }},
        {"gfx set uniform FilterArgs 2 0.33",   // the type and only the first argument
         [](const CSceneUniforms& u) {
             EXPECT_EQ(u.filterType, 2);
             EXPECT_FLOAT_EQ(u.filterArgs[0], 0.33f);
             EXPECT_EQ(u.filterArgs[1], 0.0f);
         }},
        {"gfx set uniform shadowcolor 0 0 0 100",
         [](const CSceneUniforms& u) {
             EXPECT_EQ(u.shadowColor[0], 0.0f);
             EXPECT_FLOAT_EQ(u.shadowColor[3], 100.0f / 255.0f);
         }},
        {"gfx set uniform shadowcolor 9 9 9",   // one value short: unchanged
         [](const CSceneUniforms& u) { EXPECT_EQ(u.shadowColor[3], 0.5f); }},
        {"gfx set uniform fogargs 3 4",
         [](const CSceneUniforms& u) {
             EXPECT_EQ(u.fogArgs[0], 3.0f);
             EXPECT_EQ(u.fogArgs[1], 4.0f);
         }},
        {"gfx set uniform blurzoom 0.25", [](const CSceneUniforms& u) { EXPECT_EQ(u.blurZoom, 0.25f); }},
        {"gfx set uniform blur", [](const CSceneUniforms& u) { EXPECT_EQ(u.blur, 0.0f); }},
        {"gfx set uniform nosuchname 1 2 3 4",
         [](const CSceneUniforms& u) { EXPECT_EQ(u.filterType, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        gfxCommandResetForTest();
        ASSERT_TRUE(consoleExecute(c.line));
        c.expect(sceneUniforms());
        EXPECT_TRUE(gfxCommandLog().empty());
    }

    // Sub-commands not built yet change nothing and are noted.
    ASSERT_TRUE(consoleExecute("gfx toggle wireframeMode"));
    EXPECT_EQ(gfxCommandLog(), std::vector<std::string>{"gfx toggle wireframeMode"});
}

}  // namespace
