// The bases on screen, read from the recorded draws: the build-progress
// square of a fortress and of an outpost, and the colour-blind marks over
// an outpost's bulbs.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/input/tavoInputState.h"
#include "game/match/matchState.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/structureDraw.h"
#include "tests/game/units/unitTestFixtures.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnModels.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/testPacks.h"

namespace {

class StructureDraw : public test_units::UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        resetDrawing();
        frames.Start();
        // The progress square's material is alpha-tested, so that its
        // alpha reference shows in the drawn state word.
        test_packs::Members members =
            drawn_models::meshMaterialMembers({"mat_BuildProgress"}, "", "alphaTest GREATER 0.5\n");
        members.push_back({"data/meshes/square1m.amf", model_test::amf("node Root\nbox Root 0.5 0.5 0.01\n")});
        members.push_back({"data/meshes/post.amf", model_test::amf("node Root\nnode bone_marker1 Root 1 0 2\n"
                                                     "node bone_marker2 Root -1 0 2\nnode bone_marker3 Root 0 1 2\n"
                                                     "node bone_marker4 Root 0 -1 2\nbox Root 1 1 1\n")});
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(members, "structureDraw"));
        reloadShaders();
        addPlayer(0);
        addPlayer(1);
    }
    void TearDown() override {
        forts.clear();
        outposts.clear();
        clearPlayerInputPause();
        UnitWorld::TearDown();
        resetDrawing();
        frames.Stop();
    }
    static void resetDrawing() {
        frameRendererResetForTest();
        screenTextsResetForTest();
        modelCacheResetForTest();
        animationCacheResetForTest();
        clearMaterialCache();
    }
    // The square's draw in the frame just drawn, if any.
    static bool squareDraw(drawn_models::CDrawnPart& out) {
        const std::vector<drawn_models::CDrawnPart> parts =
            drawn_models::partsOf(drawn_models::closeFrame(), getModel("square1m.amf"));
        if (parts.empty()) return false;
        out = parts[0];
        return true;
    }

    drawn_beams::CRecordedFrames frames;

    std::vector<std::unique_ptr<CFortress>> forts;
    std::vector<std::unique_ptr<COutpost>>  outposts;
};

// The square while the local player builds: none without a build; full
// size (5 on a fortress, 3.5 on an outpost) 4 units up, filled by the
// alpha reference; once the build is done and the platform open it
// shrinks by 0.82 a drawn frame.
TEST_F(StructureDraw, BuildProgressSquare) {
    struct SBase {
        CWorldObject* object;
        float*        progress;
        bool*         platformOpen;
    };
    struct Case {
        const char* name;
        float       fullSize;
        std::function<SBase()> make;
    };
    const Vec3 at = {4.0f, -6.0f, 1.0f};
    const Case cases[] = {
        {"fortress", kFortressBuildIconSize,
         [&] {
             forts.push_back(std::make_unique<CFortress>(0));
             CFortress* f = forts.back().get();
             return SBase{f, &f->buildProgress, &f->platformOpen};
         }},
        {"outpost", kOutpostBuildIconSize,
         [&] {
             outposts.push_back(std::make_unique<COutpost>(nullptr, Vec3{1.0f, 1.0f, 1.0f}, nullptr));
             COutpost* o = outposts.back().get();
             return SBase{o, &o->mBuildProgress, &o->mPlatformOpen};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SBase base = c.make();
        base.object->SetPosition(at);
        const Matrix4 m = base.object->worldMatrix;

        drawn_models::CDrawnPart square;
        renderer::frame();
        base.object->Render(&m);
        EXPECT_FALSE(squareDraw(square)) << "no build, no square";

        *base.progress = 0.25f;
        base.object->Render(&m);
        ASSERT_TRUE(squareDraw(square));
        EXPECT_EQ(square.view, 6) << "an effect mesh";
        EXPECT_FLOAT_EQ(square.transform().m[0], c.fullSize);
        EXPECT_FLOAT_EQ(square.transform().m[12], at.x);
        EXPECT_FLOAT_EQ(square.transform().m[13], at.y);
        EXPECT_FLOAT_EQ(square.transform().m[14], at.z + 4.0f);
        EXPECT_EQ(square.materialPlace(), 0);
        EXPECT_EQ((square.state & renderer::kStateAlphaRefMask) >> renderer::kStateAlphaRefShift, 191u)
            << "filled by the alpha reference 0.75";

        *base.progress = 1.0f;   // done, the platform still closed: full size
        base.object->Render(&m);
        ASSERT_TRUE(squareDraw(square));
        EXPECT_FLOAT_EQ(square.transform().m[0], c.fullSize);

        *base.platformOpen = true;
        float size = c.fullSize;
        for (int frame = 0; frame < 3; ++frame) {
            size *= 0.82f;
            base.object->Render(&m);
            ASSERT_TRUE(squareDraw(square));
            EXPECT_FLOAT_EQ(square.transform().m[0], size) << "frame " << frame;
        }
    }
}

// In colour-blind mode the bulbs held by the local player's side (slots of
// its parity) get a "v" on the screen, unless that player's input is
// paused.
TEST_F(StructureDraw, ColourBlindMarksOverOwnSideBulbs) {
    struct Case {
        const char* name;
        bool        colorBlind;
        bool        inputPaused;
        size_t      marks;
    };
    const Case cases[] = {
        {"colour-blind mode", true, false, 2},
        {"colours shown", false, false, 0},
        {"local input paused", true, true, 0},
    };
    outposts.push_back(std::make_unique<COutpost>(nullptr, Vec3{1.0f, 1.0f, 1.0f}, nullptr));
    COutpost* outpost = outposts.back().get();
    outpost->SetPosition({0.0f, 30.0f, 0.0f});   // ahead of the default view
    outpost->model = getModel("post.amf");
    ASSERT_NE(outpost->model, nullptr);
    outpost->modelInstance = new CModelInstance(outpost->model, 0, outpost);
    const bool held[4] = {true, true, true, false};
    const int owner[4] = {0, 1, 2, -1};   // slots 0 and 2 are the local side (team 0)
    for (int i = 0; i < 4; ++i) {
        outpost->mMarkerHeld[i] = held[i];
        outpost->mMarkerOwner[i] = owner[i];
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        matchToggles.colorBlind = c.colorBlind;
        setPlayerInputPaused(0, c.inputPaused);
        screenTextsResetForTest();
        outpost->Render(&outpost->worldMatrix);
        ASSERT_EQ(screenTexts().size(), c.marks);
        for (const CScreenText& text : screenTexts())
            EXPECT_EQ(text.text, "v");
    }
    matchToggles.colorBlind = true;
    setPlayerInputPaused(0, false);
    screenTextsResetForTest();
    outpost->Render(&outpost->worldMatrix);
    ASSERT_EQ(screenTexts().size(), 2u);
    // Bulbs 1 (+x) and 3 (+y): the first lies right of the screen's centre.
    int width = 0;
    int height = 0;
    getScreenSize(width, height);
    EXPECT_GT(screenTexts()[0].position.x, width / 2.0f);
}

}  // namespace
