// Unit drawing, read from what the drawing services recorded: a carried
// unit shows nothing; the model follows its mount; the tread scroll; the
// abduct and heal rings with their alpha references; the pick-up ring's
// fades; the link ring's size; one beam for two linked slow traps; the
// colour-blind "v" over the viewed side; the patrol marks.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/gfx/tavoShaderUniform.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "game/units/unit.h"
#include "tests/game/units/unitTestFixtures.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnModels.h"
#include "tests/support/modelFixtures.h"

namespace {

using test_units::UnitWorld;

// One frame at 60 per second. The fade, turn and timer expectations below are rates per second
// times this step, so a fade rate of 5 per second gives 5/60, about 0.083, for one drawn frame.
const float kFrame = 1.0f / 60.0f;

// Prints each coordinate with six decimals, so comparing two strings compares the vectors to six
// places and a failure shows the whole position. A negative zero prints with its sign and would
// not match a plain zero.
std::string text(const Vec3& v) {
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

// Players 0 (team 0, "Blue") and 1 (team 1, "Red"); the ring model, the
// fixed materials and the team-coloured ones of both sides are in the pack.
// Every unit has a model of its own, so its draw is one recorded model draw.
class UnitDraw : public UnitWorld {
protected:
    // The order matters: the catalogue must know the unit types before units are added, and the
    // pack must be mounted before shaders, models and materials are looked up by name.
    void SetUp() override {
        UnitWorld::SetUp();
        // The combat catalogue is extended with a mine type that has the SlowTrap ability, since
        // the beam tests need units with that ability beside the plain "Tank".
        test_units::loadCatalogueText(test_units::combatCatalogue() +
                                      test_units::typeBlock("SlowTrap", kUnitCategoryMine, "ability SlowTrap\n"));
        frames.Start();
        // The ring materials sit on an alpha-tested test core, so that their
        // alpha references show in the drawn state words; the unit's own
        // model draws with "defaultMaterial".
        test_packs::Members members = drawn_models::meshMaterialMembers(
            {"mat_AbductProgressRing", "mat_PickupRingBlue", "mat_PickupRingRed", "mat_SelectRingLinkBlue",
             "mat_SelectMarkPatrolBlue", "defaultMaterial"},
            "", "alphaTest GREATER 0.5\n");
        // The rings and the unit body use different models, which is what lets rings() and
        // bodies() sort one frame's draws by model pointer.
        members.push_back({"data/meshes/square1m.amf", model_test::amf("box - 0.5 0.5 0.01 radius 1\n")});
        members.push_back({"data/meshes/unitBody.amf", model_test::amf("box - 0.4 0.6 0.3\n")});
        for (const auto& member : drawn_beams::beamMaterialMembers({"mat_ElectricBeam"}))
            members.push_back(member);
        test_packs::mountMembers(members, "unitDraw");
        reloadShaders();
        unitModel = getModel("unitBody.amf");
        ASSERT_NE(getMaterial("defaultMaterial"), nullptr);   // loaded at start-up in the program
        ASSERT_NE(unitModel, nullptr);
        // The team symbols supply the colour word that ends the material names, as in
        // "mat_PickupRingBlue". Changing one later makes that team's units look for another
        // material.
        symSet("TC0", "Blue");
        symSet("TC1", "Red");
        addPlayer(0);
        addPlayer(1);
        // Starting well above zero makes a stamp of 0 count as 5000 ticks old, so a tick field
        // left at 0 behaves as never stamped.
        stepCounter = 5000;
        frameCounter = 100;
        // Some drawing state belongs to the class and not to one unit, such as the pick-up ring's
        // angle, so it is reset on both sides of a test.
        CUnit::ResetDrawCaches();
        // Closes whatever frame was open during set-up, so that the first frame a test reads holds
        // just its own draws.
        renderer::frame();
        screenTextsResetForTest();
    }
    // Puts back the global toggles, the watched player and the input pause that a test may have
    // changed, then takes the world down before the model cache. The recorder stops last, after
    // everything that could still use the render layer.
    void TearDown() override {
        screenTextsResetForTest();
        clearProps();
        matchToggles.colorBlind = false;
        watchedPlayer = 0;
        setPlayerInputPaused(0, false);
        CUnit::ResetDrawCaches();
        UnitWorld::TearDown();
        modelCacheResetForTest();   // the models' buffers go with the render layer
        frames.Stop();
    }

    // Makes a unit that can be rendered without the normal game loop. The render matrix is
    // synchronised last because drawFrame() passes that matrix to Render(), and the object id is
    // given here because linked traps are told apart by it.
    CUnit* drawable(int slot, const Vec3& at, const char* type = "Tank") {
        CUnit* unit = addUnit(slot, at, type);
        unit->EnsureObjectId();
        unit->model = unitModel;
        unit->materials = {nullptr};   // the body draws with "defaultMaterial"
        unit->SyncRenderTransform();
        return unit;
    }
    // One drawn frame of the unit, as the scene draws it. The frame stays
    // open (a beam test draws two units into it) until its draws are read
    // or the next frame starts.
    void drawFrame(CUnit* unit) {
        if (frameOpen) renderer::frame();
        unit->Render(&unit->renderMatrix);
        frameOpen = true;
    }
    // The first call after a draw closes the frame and keeps its parts; further calls return the
    // same list. That is why a test can ask for bodies() and then rings() of one frame without
    // drawing again.
    const std::vector<drawn_models::CDrawnPart>& parts() {
        if (frameOpen) drawnParts = drawn_models::closeFrame();
        frameOpen = false;
        return drawnParts;
    }
    // The last frame's ring draws: those with the ring model.
    std::vector<drawn_models::CDrawnPart> rings() { return drawn_models::partsOf(parts(), getModel("square1m.amf")); }
    std::vector<drawn_models::CDrawnPart> bodies() { return drawn_models::partsOf(parts(), unitModel); }
    // The alpha reference byte a ring was drawn with.
    static uint32_t alphaByte(const drawn_models::CDrawnPart& p) {
        // Masks the alpha reference out of the packed state word and shifts it down to 0 to 255.
        return static_cast<uint32_t>((p.state & renderer::kStateAlphaRefMask) >> renderer::kStateAlphaRefShift);
    }
    // Positions in the material list that SetUp() hands to meshMaterialMembers(): the abduct ring
    // is first, the blue pick-up ring second, the blue link ring fourth. Reordering that list
    // means changing these.
    static constexpr int kAbductRing = 0, kPickupRingBlue = 1, kLinkRingBlue = 3;
    // Matrices keep their translation in the fourth row, elements 12 to 14.
    static Vec3 translation(const Matrix4& m) { return {m.m[12], m.m[13], m.m[14]}; }
    // The length of a basis row is the scale along that axis. Rotation does not change it, so the
    // size of the turning pick-up ring can be checked at any angle.
    static float axisLength(const Matrix4& m, int row) {
        return vec3Length({m.m[4 * row], m.m[4 * row + 1], m.m[4 * row + 2]});
    }

    CModel* unitModel = nullptr;
    std::vector<drawn_models::CDrawnPart> drawnParts;
    // True from drawFrame() until the draws are read. Tests that end the frame through
    // closeFrameBeams() must lower it themselves, or parts() would close another frame.
    bool    frameOpen = false;
    drawn_beams::CRecordedFrames frames;
};

// ---------------------------------------------------------------- model, carried, mount

TEST_F(UnitDraw, ACarriedUnitDrawsNothingNotEvenItsRings) {
    CUnit* unit = drawable(0, {1.0f, 2.0f, 3.0f});
    // Everything a unit can show is switched on at once, so an empty frame can come only from the
    // carried flag. The second half clears that flag alone and expects the whole set.
    unit->abductTick = unit->healTick = unit->pickupHoverTick = static_cast<int32_t>(stepCounter);
    unit->linkRingTimer = 0.5f;
    unit->wheelPhase = 0.25f;
    matchToggles.colorBlind = true;

    unit->unitFlags |= kUnitFlagCarried;
    // A known starting value, so that the 0.25 seen later must come from the unit's wheel phase.
    setMeshPan(0.0f);
    drawFrame(unit);
    EXPECT_TRUE(parts().empty());
    EXPECT_TRUE(screenTexts().empty());
    EXPECT_FLOAT_EQ(unit->linkRingTimer, 0.5f) << "its timer waits";
    EXPECT_FLOAT_EQ(unit->pickupRingFade, 0.0f);
    EXPECT_FLOAT_EQ(meshPan(), 0.0f);

    unit->unitFlags &= ~kUnitFlagCarried;
    drawFrame(unit);
    ASSERT_EQ(bodies().size(), 1u) << "the model and its rings";
    EXPECT_EQ(text(translation(bodies()[0].transform())), text({1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(rings().size(), 4u) << "abduct, heal, pick-up and link ring";
    EXPECT_FLOAT_EQ(meshPan(), 0.25f) << "the tread scroll is its wheel phase";
    EXPECT_EQ(screenTexts().size(), 1u);
}

TEST_F(UnitDraw, AMountedUnitIsDrawnAtItsMountsNode) {
    CUnit* carrier = drawable(0, {10.0f, 0.0f, 0.0f});
    ModelNode node;
    // The carrier stands at x 10 and the node sits 2 above it, so the rider's model belongs at
    // (10, 0, 2) although its own position is the origin. Its ring goes 0.3 higher, to 2.3.
    node.world = matTranslation({0.0f, 0.0f, 2.0f});
    CUnit* rider = drawable(0, {0.0f, 0.0f, 0.0f});
    rider->mount = carrier;
    // The rider holds a plain pointer to this local node, so the node has to outlive the draw.
    rider->mountNode = &node;
    rider->linkRingTimer = 1.0f;
    drawFrame(rider);
    ASSERT_EQ(bodies().size(), 1u);
    ASSERT_EQ(rings().size(), 1u);
    EXPECT_EQ(text(translation(bodies()[0].transform())), text({10.0f, 0.0f, 2.0f}));
    EXPECT_EQ(text(translation(rings()[0].transform())), text({10.0f, 0.0f, 2.3f}))
        << "the rings sit over the drawn model";
}

// ---------------------------------------------------------------- abduct and heal rings

struct SProgressRingCase {
    const char* name;
    float       abductProgress;
    float       hitPoints;
    int32_t     abductAge;      // ticks since the stamp; -1: never stamped
    int32_t     healAge;
    float       abductAlpha;    // -1: no ring
    float       healAlpha;
};

TEST_F(UnitDraw, AbductAndHealRingsFillWithProgressWhileStamped) {
    // With 200 maximum hit points, the abduct reference is 1 - progress / 200 and the heal
    // reference 1 - hit points / 200, both clamped to 0 to 1. Half way: progress 50 gives 0.75 and
    // 150 hit points give 0.25. The alpha test passes what lies above the reference, so a ring
    // fills as its reference falls.
    const SProgressRingCase cases[] = {
        {"no progress, whole", 0.0f, 200.0f, 0, 0, 1.0f, 0.0f},
        {"abducted through, dying", 200.0f, 0.0f, 0, 0, 0.0f, 1.0f},
        {"half way", 50.0f, 150.0f, 1, 1, 0.75f, 0.25f},
        {"past the end stays clamped", 300.0f, 250.0f, 0, 0, 0.0f, 0.0f},
        {"stamps two ticks old", 50.0f, 150.0f, 2, 2, -1.0f, -1.0f},
        {"never stamped", 50.0f, 150.0f, -1, -1, -1.0f, -1.0f},
        {"only healing", 0.0f, 50.0f, -1, 0, -1.0f, 0.75f},
    };
    for (const SProgressRingCase& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = drawable(0, {0.0f, 0.0f, 0.0f});
        unit->maxHitPoints = 200.0f;
        unit->hitPoints = c.hitPoints;
        unit->abductProgress = c.abductProgress;
        unit->PickupIndicatorScale = 2.0f;
        const int32_t now = static_cast<int32_t>(stepCounter);
        // A negative age becomes stamp 0, which is far in the past. Ages 0 and 1 still show a
        // ring; age 2 no longer does.
        unit->abductTick = c.abductAge < 0 ? 0 : now - c.abductAge;
        unit->healTick = c.healAge < 0 ? 0 : now - c.healAge;
        drawFrame(unit);

        const std::vector<drawn_models::CDrawnPart> drawn = rings();
        // Walks the drawn rings in their fixed order, abduct before heal. A ring that is not
        // expected does not advance the index, so the final size check also catches an extra one.
        size_t next = 0;
        for (const float alpha : {c.abductAlpha, c.healAlpha}) {
            if (alpha < 0.0f)
                continue;
            ASSERT_LT(next, drawn.size());
            const drawn_models::CDrawnPart& ring = drawn[next++];
            EXPECT_EQ(ring.materialPlace(), kAbductRing);
            // The reference is cut down to a whole byte, not rounded: 0.75 * 255 = 191.25 is
            // stored as 191.
            EXPECT_EQ(alphaByte(ring), static_cast<uint32_t>(alpha * 255.0f));
            EXPECT_EQ(ring.view, 6) << "an effect mesh";
            // The ring's size is 1.2 times the indicator scale of 2.
            EXPECT_FLOAT_EQ(axisLength(ring.transform(), 0), 2.4f);
            EXPECT_FLOAT_EQ(translation(ring.transform()).z, 0.3f);
        }
        EXPECT_EQ(drawn.size(), next);
    }
}

TEST_F(UnitDraw, TheAbductAndHealRingsKeepTheirOwnAlphaReference) {
    CUnit* unit = drawable(0, {0.0f, 0.0f, 0.0f});
    unit->maxHitPoints = 100.0f;
    unit->hitPoints = 100.0f;
    unit->abductProgress = 0.0f;
    // Both rings use one material in one frame but need opposite references, 255 and 0. The value
    // therefore has to travel with each draw; kept in the material, one ring's value would spill
    // over to the other.
    unit->abductTick = unit->healTick = static_cast<int32_t>(stepCounter);
    drawFrame(unit);
    const std::vector<drawn_models::CDrawnPart> drawn = rings();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(alphaByte(drawn[0]), 255u);
    EXPECT_EQ(alphaByte(drawn[1]), 0u);
    EXPECT_FLOAT_EQ(getMaterial("mat_AbductProgressRing")->alphaRef, 0.0f) << "the shared material is untouched";
}

// ---------------------------------------------------------------- pick-up ring

TEST_F(UnitDraw, ThePickupRingFadesInWhileHoveredAndOutAfter) {
    CUnit* unit = drawable(0, {0.0f, 0.0f, 0.0f});
    unit->PickupIndicatorScale = 2.0f;
    unit->pickupHoverTick = static_cast<int32_t>(stepCounter);

    // Hovered for one tick: one frame of fading in.
    const float angle = CUnit::PickupRingAngle();
    drawFrame(unit);
    // Fading in runs at 5 per second, so one frame gives about 0.083.
    EXPECT_FLOAT_EQ(unit->pickupRingFade, 5.0f * kFrame);
    std::vector<drawn_models::CDrawnPart> drawn = rings();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].materialPlace(), kPickupRingBlue);
    // The size is the indicator scale times the fade, here 2 * 0.083, about 0.167.
    EXPECT_NEAR(axisLength(drawn[0].transform(), 0), 2.0f * 5.0f * kFrame, 1e-6f);
    EXPECT_FLOAT_EQ(translation(drawn[0].transform()).z, 0.3f);
    // The ring turns back by 20 degrees per second, a third of a degree per frame, and wraps into
    // 0 to 360 when it passes below zero.
    float expected = angle - 20.0f * kFrame;
    if (expected < 0.0f)
        expected += 360.0f;
    EXPECT_FLOAT_EQ(CUnit::PickupRingAngle(), expected) << "the ring turns";

    // The grace tick still counts as hovered; then it fades out.
    ++stepCounter;
    drawFrame(unit);
    EXPECT_FLOAT_EQ(unit->pickupRingFade, 10.0f * kFrame);
    // The stamp is now two ticks old, so the fade falls, at 9 per second: from 10/60 it drops by
    // 9/60 to 1/60. The next step would end below zero and is held at 0.
    ++stepCounter;
    drawFrame(unit);
    EXPECT_NEAR(unit->pickupRingFade, 1.0f * kFrame, 1e-6f);
    drawFrame(unit);
    EXPECT_FLOAT_EQ(unit->pickupRingFade, 0.0f) << "no lower than nothing";
    EXPECT_TRUE(rings().empty()) << "a ring of size 0 is not drawn";
    drawFrame(unit);
    EXPECT_TRUE(rings().empty());

    // Hovered long enough, it stays full.
    for (int frame = 0; frame < 20; ++frame) {
        // The stamp is renewed along with the tick, so the unit stays hovered. Full fade takes 12
        // frames at 5/60 each; the other 8 show that it is held at 1.
        unit->pickupHoverTick = static_cast<int32_t>(++stepCounter);
        drawFrame(unit);
    }
    EXPECT_FLOAT_EQ(unit->pickupRingFade, 1.0f);
}

TEST_F(UnitDraw, ThePickupRingNeedsItsColourAndAnOwnerOfThisClient) {
    // Slot 1's colour has a ring material, but slot 1 is not this client's
    // and not active; a colour without a material keeps the fade as it is.
    CUnit* other = drawable(1, {0.0f, 0.0f, 0.0f});
    // Clears slot 1's own bit in its alliance mask. The hover stamp is current and the red
    // material exists, so the missing ring is due to the owner.
    playerAt(1)->allianceMask &= ~2u;
    other->pickupHoverTick = static_cast<int32_t>(stepCounter);
    drawFrame(other);
    EXPECT_TRUE(rings().empty());
    EXPECT_FLOAT_EQ(other->pickupRingFade, 0.0f);

    // No material for this colour word is in the pack, so the lookup for team 0's ring finds
    // nothing.
    symSet("TC0", "Green");
    CUnit* own = drawable(0, {0.0f, 0.0f, 0.0f});
    // Starts half faded because a step in either direction would move it off 0.5; an unchanged
    // value shows that the fade is skipped along with the ring.
    own->pickupRingFade = 0.5f;
    drawFrame(own);
    EXPECT_TRUE(rings().empty());
    EXPECT_FLOAT_EQ(own->pickupRingFade, 0.5f);
}

// ---------------------------------------------------------------- link ring

TEST_F(UnitDraw, TheLinkRingShrinksWithItsTimer) {
    // The sizes fit 21 times the cube root of the timer: 0.125 has the root 0.5 and gives 10.5,
    // where a linear ring would be 2.625. The ring thus stays large for most of its time and
    // collapses near the end.
    const struct {
        float timer;
        float scale;    // 0: no ring
    } cases[] = {
        {1.0f, 21.0f},
        {0.125f, 10.5f},
        {0.0f, 0.0f},
        {-0.5f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timer);
        CUnit* unit = drawable(0, {4.0f, 0.0f, 1.0f});
        unit->linkRingTimer = c.timer;
        drawFrame(unit);
        const std::vector<drawn_models::CDrawnPart> drawn = rings();
        // The exact comparison is fine because 0 is a marker written in the table, not a computed
        // size.
        if (c.scale == 0.0f) {
            EXPECT_TRUE(drawn.empty());
            EXPECT_FLOAT_EQ(unit->linkRingTimer, c.timer) << "a run-out timer stays";
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].materialPlace(), kLinkRingBlue);
        // The size comes from the timer before this frame's step is taken off. Using the reduced
        // timer would give about 20.88 in place of 21, outside the tolerance.
        EXPECT_NEAR(axisLength(drawn[0].transform(), 0), c.scale, 0.02f);
        EXPECT_NEAR(axisLength(drawn[0].transform(), 2), c.scale, 0.02f);
        EXPECT_EQ(text(translation(drawn[0].transform())), text({4.0f, 0.0f, 1.3f}));
        EXPECT_FLOAT_EQ(unit->linkRingTimer, c.timer - kFrame);
    }

    // Without its colour's material no ring, but the timer runs all the same.
    CUnit* red = drawable(1, {0.0f, 0.0f, 0.0f});
    // The pack has no red link ring material. Unlike the pick-up fade, this timer does not depend
    // on the material.
    red->linkRingTimer = 1.0f;
    drawFrame(red);
    EXPECT_TRUE(rings().empty());
    EXPECT_FLOAT_EQ(red->linkRingTimer, 1.0f - kFrame);
}

// ---------------------------------------------------------------- slow-trap beams

TEST_F(UnitDraw, TwoLinkedSlowTrapsDrawOneBeamWhetherOrNotBothAreOnScreen) {
    // When both traps are drawn, the one with the lower object id draws the beam. When that one is
    // off screen, its partner takes over, so the beam neither doubles nor disappears.
    const struct {
        const char* name;
        bool        firstShown;     // the trap with the lower object id
        bool        secondShown;
        int         drawnBy;        // 0 or 1: which of them draws the beam
    } cases[] = {
        {"both on screen", true, true, 0},
        {"only the first", true, false, 0},
        {"only the second", false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* first = drawable(0, {0.0f, 0.0f, 0.0f}, "SlowTrap");
        CUnit* second = drawable(0, {10.0f, 0.0f, 0.0f}, "SlowTrap");
        // The table's drawnBy column relies on ids rising in the order of creation.
        ASSERT_LT(first->objectId, second->objectId);
        // The two links sit in different slots, so finding the partner cannot depend on matching
        // slot numbers.
        first->links[0] = second;
        second->links[1] = first;
        CUnit* traps[2] = {first, second};
        const bool shown[2] = {c.firstShown, c.secondShown};
        // Some frames in, both drawing orders.
        for (int frame = 0; frame < 6; ++frame) {
            // Render() is called directly here, so the frame count must be moved on by hand;
            // whether a partner was drawn lately is judged by it.
            ++frameCounter;
            for (int i = 0; i < 2; ++i) {
                // Even frames render the first trap first, odd frames the second, so the choice of
                // drawer cannot rest on the order of the calls.
                const int k = frame % 2 == 0 ? i : 1 - i;
                if (shown[k])
                    traps[k]->Render(&traps[k]->renderMatrix);   // both into one frame
            }
            frameOpen = false;
            const std::vector<drawn_beams::CDrawnBeam> beams = drawn_beams::closeFrameBeams();
            if (frame < 3)
                continue;       // the scene's memory of the last frames settles
            ASSERT_EQ(beams.size(), 1u) << "frame " << frame;
            const drawn_beams::CDrawnBeam& beam = beams[0];
            // Raised by 0.6, each end pushed 0.8 outward along the line.
            const float partner = traps[1 - c.drawnBy]->Position().x;
            // The beam runs from the partner to the drawing trap. With the first trap drawing,
            // self is 0 and partner 10, so out is -0.8, the start is 10.8 and the end -0.8. With
            // the second drawing, the start is -0.8 and the end 10.8.
            const float self = traps[c.drawnBy]->Position().x;
            const float out = self > partner ? 0.8f : -0.8f;
            EXPECT_EQ(text(beam.start), text({partner - out, 0.0f, 0.6f}));
            EXPECT_EQ(text(beam.end), text({self + out, 0.0f, 0.6f}));
            EXPECT_EQ(beam.material, "mat_ElectricBeam");
            EXPECT_EQ(beam.segments, 12);
            EXPECT_NEAR(beam.halfWidth, 1.0f, 1e-5f);
            // The beam shows one eighth of the texture's width, and the drawing trap's beamJitter
            // picks which eighth: a value of 3 would start at 0.375.
            EXPECT_FLOAT_EQ(beam.u1 - beam.u0, 0.125f);
            EXPECT_FLOAT_EQ(beam.u0, static_cast<float>(traps[c.drawnBy]->beamJitter) / 8.0f);
        }
        // The links are cut before the next case makes a new pair, so neither trap is left
        // pointing at the other.
        first->links[0] = nullptr;
        second->links[1] = nullptr;
    }
}

TEST_F(UnitDraw, OnlySlowTrapsDrawBeamsAndCoincidingEndsAreLeftAlone) {
    CUnit* tank = drawable(0, {0.0f, 0.0f, 0.0f});
    CUnit* trap = drawable(0, {0.0f, 0.0f, 0.0f}, "SlowTrap");
    // The link alone is not enough: the tank lacks the SlowTrap ability and draws no beam, even to
    // a trap.
    tank->links[0] = trap;
    drawFrame(tank);
    frameOpen = false;
    EXPECT_TRUE(drawn_beams::closeFrameBeams().empty());

    // Both units stand on one spot, so the line between them has no direction to push the ends
    // along. They are raised by 0.6 and otherwise stay in place.
    trap->links[0] = tank;
    frameCounter += 10;             // the tank drawn long ago: the trap draws their beam
    drawFrame(trap);
    frameOpen = false;
            const std::vector<drawn_beams::CDrawnBeam> beams = drawn_beams::closeFrameBeams();
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(text(beams[0].start), text({0.0f, 0.0f, 0.6f}));
    EXPECT_EQ(text(beams[0].end), text({0.0f, 0.0f, 0.6f}));
    tank->links[0] = nullptr;
    trap->links[0] = nullptr;
}

// ---------------------------------------------------------------- colour-blind marker

TEST_F(UnitDraw, TheColourBlindMarkShowsOverTheViewedSideOnly) {
    int width = 0;
    int height = 0;
    // The screen size is shared by later tests, so it is kept here and put back at the end.
    getScreenSize(width, height);
    setScreenSize(1000, 540);
    setViewParameters(60.0f, 0.1f, 1000.0f);
    CGameCameraPose camera;
    // The camera looks along +y from 20 units behind the origin, so a unit at the origin lies on
    // the view axis and projects to the middle of the 1000 by 540 screen, (500, 270).
    camera.position  = {0.0f, -20.0f, 0.0f};
    camera.lookAt    = {0.0f, -19.0f, 0.0f};
    camera.direction = {0.0f, 1.0f, 0.0f};
    camera.fov       = 60.0f;
    setupCameraFromRecord(camera);

    // Each row after the first changes what decides the mark: side, watched player, mode, pause or
    // position. Watched player 5 is a slot that was never added, and y -30 lies 10 units behind
    // the camera.
    const struct {
        const char* name;
        bool        mode;
        int         watched;
        bool        paused;
        int         unitSide;
        float       y;          // the unit's y: -30 is behind the camera
        bool        marked;
    } cases[] = {
        {"the viewed side", true, 0, false, 0, 0.0f, true},
        {"the other side", true, 0, false, 1, 0.0f, false},
        {"viewing the other side", true, 1, false, 1, 0.0f, true},
        {"mode off", false, 0, false, 0, 0.0f, false},
        {"input paused", true, 0, true, 0, 0.0f, false},
        {"no viewed player", true, 5, false, 0, 0.0f, false},
        {"behind the camera", true, 0, false, 0, -30.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        matchToggles.colorBlind = c.mode;
        watchedPlayer = c.watched;
        setPlayerInputPaused(0, c.paused);
        CUnit* unit = drawable(c.unitSide, {0.0f, c.y, 0.0f});
        // Texts gather across draws, so they are emptied before each case to keep the count to
        // this one unit.
        screenTextsResetForTest();
        drawFrame(unit);
        ASSERT_EQ(screenTexts().size(), c.marked ? 1u : 0u);
        if (!c.marked)
            continue;
        const CScreenText& mark = screenTexts()[0];
        EXPECT_EQ(mark.text, "v");
        EXPECT_NEAR(mark.position.x, 500.0f, 1e-3f);
        EXPECT_NEAR(mark.position.y, 270.0f + 37.5f, 1e-3f) << "above the unit, y upwards";
        EXPECT_FLOAT_EQ(mark.scale, 0.375f);
    }
    // Undoes the camera before the old screen size returns, so neither reaches the next test.
    viewResetForTest();
    setScreenSize(width, height);
}

// ---------------------------------------------------------------- patrol marks

TEST_F(UnitDraw, PatrolMarksStandAtTheWaypointsForOneFrame) {
    clearProps();
    CUnit* unit = drawable(0, {0.0f, 0.0f, 0.0f});
    // A patrol order without waypoints comes first, then waypoints under another order, so each of
    // the two conditions is shown to be needed by itself.
    unit->order = kOrderPatrolArea;
    unit->DrawPatrolMarks();
    EXPECT_TRUE(liveProps().empty()) << "no waypoints";

    unit->waypoints = {{1.0f, 2.0f, 3.0f}, {-4.0f, 5.0f, 0.0f}};
    unit->order = kOrderHoldPosition;
    unit->DrawPatrolMarks();
    EXPECT_TRUE(liveProps().empty()) << "not patrolling";

    unit->order = kOrderPatrolArea;
    unit->DrawPatrolMarks();
    const std::vector<const CProp*> props = liveProps();
    ASSERT_EQ(props.size(), 2u);
    // Marks follow the order of the waypoints and stand 0.4 above them: 3 becomes 3.4, and ground
    // level becomes 0.4.
    EXPECT_EQ(text(translation(props[0]->transform)), text({1.0f, 2.0f, 3.4f}));
    EXPECT_EQ(text(translation(props[1]->transform)), text({-4.0f, 5.0f, 0.4f}));
    // Equal diagonal entries and a zero beside them mean a plain scale of 3.5 with no turn about
    // the vertical axis.
    EXPECT_FLOAT_EQ(props[0]->transform.m[0], 3.5f);
    EXPECT_FLOAT_EQ(props[0]->transform.m[1], 0.0f);
    EXPECT_FLOAT_EQ(props[0]->transform.m[10], 3.5f);
    EXPECT_EQ(props[0]->model, getModel("square1m.amf"));
    ASSERT_EQ(props[0]->materials.size(), 1u);
    EXPECT_EQ(props[0]->materials[0], getMaterial("mat_SelectMarkPatrolBlue"));
    EXPECT_EQ(props[0]->lifeLeft, kPropOneFrame);

    // Drawing comes before the update, as a one-frame prop has to be shown once before the update
    // removes it. A patrolling unit must therefore ask for its marks again each frame.
    drawProps();
    updateProps(kFrame);
    EXPECT_TRUE(liveProps().empty()) << "drawn once, then gone";
}

}  // namespace
