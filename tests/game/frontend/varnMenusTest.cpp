// The "varnMenus" command: the 3-D preview (its set-up, options, turning,
// hiding and drawing in the menu scene and in a match) and the small menu
// operations; the scene props refuse to act outside the menu scene.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoExec.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/preview.h"
#include "game/frontend/varnMenus.h"
#include "game/frontend/progression.h"
#include "game/player/player.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnModels.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/testGameApp.h"

namespace {

// A game object that is in a match or in the menu scene, as a test says.
class SceneApp : public CTestGameApp {
public:
    // The two flags give three useful states: inGame alone is the menu scene, both together are a
    // match, and neither is no game at all. Setting inMatch without inGame has no effect, because
    // each query also needs inGame.
    bool inGame  = false;
    bool inMatch = false;
    bool IsInGame() const override { return inGame; }
    bool IsInMatch() const override { return inGame && inMatch; }
    bool IsInMenuMap() const override { return inGame && !inMatch; }
};

// Drives the command through console lines and then reads the preview state, the symbols and the
// pending queue. The command object and the preview outlive a test, so TearDown has to put back by
// hand the fields that tests change.
class VarnMenus : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        model_test::resetModelCaches();
        // Saved before the replacement, because TearDown must hand the global pointer back: app is
        // a member of the fixture and is destroyed with it.
        previousApp = getGameApp();
        setGameApp(&app);
        // The small pack gives the tests their contrasts: craft.amf has a Fan node and other.amf
        // has not, and mat_Craft has a Blue variant while mat_Glow has none.
        test_packs::Members members =
            drawn_models::meshMaterialMembers({"mat_Craft", "mat_CraftBlue", "mat_Glow"});
        members.push_back({"data/meshes/craft.amf",
                           model_test::amf("node Root\nnode Fan Root 0 0 1\nbox Root 1 1 1\n")});
        members.push_back({"data/meshes/other.amf", model_test::amf("node Root\nbox Root 1 1 1\n")});
        members.push_back({"data/animation/idle.aaf", model_test::aaf("track Fan\nkey 0 0 0 1\nkey 2 0 0 2\n")});
        members.push_back({"data/animation/wave.aaf", model_test::aaf("track Fan\nkey 0 0 0 1\nkey 1 0 0 3\n")});
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(members, "varnMenus"));
        // Added to a material name that lacks the closing '<', so mat_Craft is looked up as
        // mat_CraftBlue.
        symSet("TeamColor", "Blue");
        previewClear();
    }
    void TearDown() override {
        // The preview points to a model, an instance and materials, so it is cleared before the
        // model caches are reset further down.
        previewClear();
        destroyAllPlayers();
        setLocalPlayerLevel(-1);
        CVarnMenusCommand& menus = varnMenusCommand();
        // These rotations live in the shared command object; a value such as the 5 used by the
        // scene prop test would otherwise reach the next test.
        for (float& r : menus.propRotation) r = 0.0f;
        menus.craftRotation = 0.0f;
        menus.promoZone     = PromoZone();
        setGameApp(previousApp);
        model_test::resetModelCaches();
        ScriptTest::TearDown();
    }
    static void run(const std::string& line) { consoleExecute(line.c_str()); }
    // Reads the live lines without running or removing them, so a test that calls this repeatedly
    // must drain the queue between its cases.
    static std::vector<std::string> queued() {
        std::vector<std::string> out;
        for (const CPendingCmd* c : consolePendingQueue())
            if (c->IsLive()) out.push_back(c->text);
        return out;
    }
    static PreviewState& preview() { return previewState(); }

    SceneApp      app;
    CGameAppBase* previousApp = nullptr;
};

TEST_F(VarnMenus, TheSameConfigurationKeepsThePreview) {
    run("varnMenus previewInit craft.amf mat_Craft< /cfgName Shop /anim idle.aaf");
    ASSERT_TRUE(previewDrawable());
    CModelInstance* first = preview().body.instance;
    // A new preview starts at -90 degrees and turns 20 degrees a second by default, so one second
    // brings it to -70.
    previewUpdate(1.0f);
    const float angle = preview().angle;
    EXPECT_FLOAT_EQ(angle, -70.0f);

    // The name alone decides, with case ignored: the different model and material on this line are
    // not used, and the instance, its animation and its angle stay.
    run("varnMenus previewInit other.amf mat_Glow< /cfgName SHOP");
    EXPECT_EQ(preview().body.instance, first) << "the same name in another case";
    EXPECT_EQ(preview().body.model, getModel("craft.amf"));
    EXPECT_FLOAT_EQ(preview().angle, angle);
    EXPECT_EQ(first->GetChannelAnim(0), getAnimation("idle.aaf"));

    // A new name rebuilds the preview, which also returns the angle to its start of -90.
    run("varnMenus previewInit other.amf mat_Glow< /cfgName Locker");
    EXPECT_EQ(preview().body.model, getModel("other.amf"));
    EXPECT_FLOAT_EQ(preview().angle, -90.0f);
    EXPECT_EQ(preview().configName, "Locker");

    run("varnMenus previewInit craft.amf mat_Craft<");
    EXPECT_EQ(preview().configName, "") << "no name: always rebuilt";
}

TEST_F(VarnMenus, MaterialsAndOptions) {
    struct Case {
        const char* what;
        const char* line;
        size_t      materials;
        const char* firstMaterial;
        Vec3        position;
        float       scale;
        float       speed;
        size_t      switches;
    };
    // Each row lists the line and the state it must leave. The scale options multiply, so 2 and
    // 1.5 give 3. In the row with more materials the last one has no '<' and becomes mat_GlowBlue,
    // which the pack lacks, so two remain. Incomplete options are skipped and the defaults stay:
    // position 0, scale 1, speed 20.
    const Case cases[] = {
        {"'<' takes the name as it stands", "craft.amf mat_Craft<", 1, "mat_Craft", {0, 0, 0}, 1, 20, 0},
        {"otherwise the team colour follows", "craft.amf mat_Craft", 1, "mat_CraftBlue", {0, 0, 0}, 1, 20, 0},
        {"a missing material leaves none", "craft.amf mat_Missing", 0, "", {0, 0, 0}, 1, 20, 0},
        {"more materials", "craft.amf mat_Craft< /addlMaterial mat_Glow< /addlMaterial mat_Glow", 2, "mat_Craft",
         {0, 0, 0}, 1, 20, 0},
        {"position, scale, multiplier, speed", "craft.amf mat_Craft< /pos 1 2 3 /scale 2 /scaleMult 1.5 /rotSpeed 45",
         1, "mat_Craft", {1, 2, 3}, 3, 45, 0},
        {"a position without all values is skipped", "craft.amf mat_Craft< /pos 1 2", 1, "mat_Craft", {0, 0, 0}, 1,
         20, 0},
        {"a last option without its value", "craft.amf mat_Craft< /scale", 1, "mat_Craft", {0, 0, 0}, 1, 20, 0},
        {"a short switch is skipped", "craft.amf mat_Craft< /switchAnims idle.aaf wave.aaf 1 2", 1, "mat_Craft",
         {0, 0, 0}, 1, 20, 0},
        {"a switch's values are scanned too", "craft.amf mat_Craft< /switchAnims idle.aaf wave.aaf 1 2 3 /rotSpeed 5",
         1, "mat_Craft", {0, 0, 0}, 1, 5, 1},
    };
    // None of the lines has a /cfgName, so the preview is rebuilt for each case and no option
    // carries over from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(std::string("varnMenus previewInit ") + c.line);
        const PreviewState& p = preview();
        ASSERT_EQ(p.body.materials.size(), c.materials);
        // Guards the index: the case with the missing material leaves the list empty.
        if (c.materials > 0) {
            EXPECT_EQ(p.body.materials[0], getMaterial(c.firstMaterial));
        }
        EXPECT_FLOAT_EQ(p.body.position.x, c.position.x);
        EXPECT_FLOAT_EQ(p.body.position.z, c.position.z);
        EXPECT_FLOAT_EQ(p.body.scale.y, c.scale);
        EXPECT_FLOAT_EQ(p.rotationSpeed, c.speed);
        EXPECT_EQ(p.switches.size(), c.switches);
        // A preview without a material counts as not drawable, even though its model was found.
        EXPECT_EQ(previewDrawable(), c.materials > 0);
    }
}

TEST_F(VarnMenus, SpinsAndAlternatingAnimations) {
    run("varnMenus previewInit craft.amf mat_Craft< /zSpinDef Fan 90 /zSpinDef Missing 90 "
        "/switchAnims idle.aaf wave.aaf 2 0.5 0.5");
    // A reference to the live state, so the checks below see each update without fetching it
    // again.
    const PreviewState& p = preview();
    ASSERT_EQ(p.body.spinNodes.size(), 1u) << "a missing node adds no spin";
    ASSERT_EQ(p.switches.size(), 1u);
    // The switch line ends in channel 2 and the two times 0.5 and 0.5; the timer starts with a
    // full interval, so nothing plays on the channel at first.
    EXPECT_FLOAT_EQ(p.switches[0].timer, 0.5f);
    previewUpdate(0.25f);
    // 90 degrees a second for a quarter of a second is 22.5.
    EXPECT_FLOAT_EQ(p.body.spinNodes[0].angle, 22.5f);
    EXPECT_EQ(p.body.instance->GetChannelAnim(2), nullptr) << "not due yet";
    previewUpdate(0.25f);
    // The second quarter uses up the timer. The first animation starts, current moves on to the
    // one that plays next, and the timer is filled again.
    EXPECT_EQ(p.body.instance->GetChannelAnim(2), getAnimation("idle.aaf"));
    EXPECT_EQ(p.switches[0].current, 1);
    EXPECT_FLOAT_EQ(p.switches[0].timer, 0.5f);
    // One step of the whole interval is enough for the next change, and current goes back from 1
    // to 0 because there are two animations.
    previewUpdate(0.5f);
    EXPECT_EQ(p.body.instance->GetChannelAnim(2), getAnimation("wave.aaf"));
    EXPECT_EQ(p.switches[0].current, 0);
}

TEST_F(VarnMenus, TheAngleWrapsBelow360) {
    run("varnMenus previewInit craft.amf mat_Craft<");
    preview().angle = 359.9f;
    previewUpdate(1.0f / 60.0f);
    // One frame adds 20 / 60 = 0.333 degrees, so 359.9 becomes 360.233 and wraps to 0.233. The
    // tolerance covers the rounding of floats near 360.
    EXPECT_NEAR(preview().angle, 0.233f, 0.01f);
    // 2000 frames turn the preview by about 667 degrees, so it passes 360 once more on the way,
    // and the range is checked after each step.
    for (int frame = 0; frame < 2000; ++frame) {
        previewUpdate(1.0f / 60.0f);
        ASSERT_LT(preview().angle, 360.0f) << "frame " << frame;
        ASSERT_GE(preview().angle, 0.0f) << "frame " << frame;
    }
}

TEST_F(VarnMenus, HidingNestsAndTheSimpleOperations) {
    struct Case {
        const char*              what;
        std::vector<const char*> lines;
        int                      hideCount;
    };
    // The count never goes below 0, so a show too many cannot cancel a later hide. An init resets
    // the count even when the configuration name matches and the preview itself is kept.
    const Case cases[] = {
        {"hidden twice, shown once", {"previewHide", "previewHide", "previewShow"}, 1},
        {"shown at 0 stays 0", {"previewShow", "previewShow"}, 0},
        {"init resets", {"previewHide", "previewInit craft.amf mat_Craft<"}, 0},
        {"clear resets", {"previewHide", "previewHide", "previewClear"}, 0},
        {"init of the same configuration resets too",
         {"previewInit craft.amf mat_Craft< /cfgName A", "previewHide", "previewInit craft.amf mat_Craft< /cfgName A"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the count and the configuration name of the previous case, so each list of lines
        // starts from 0.
        previewClear();
        for (const char* line : c.lines) run(std::string("varnMenus ") + line);
        EXPECT_EQ(preview().hideCount, c.hideCount);
    }

    // The promo zone takes exactly four numbers.
    run("varnMenus setPromoZone 1 2 3");
    // The tokens include the two command words, so the accepted line has six: these two and four
    // numbers.
    EXPECT_FALSE(varnMenusCommand().promoZone.set) << "five tokens";
    run("varnMenus setPromoZone 1 2 3 4 5");
    EXPECT_FALSE(varnMenusCommand().promoZone.set) << "seven tokens";
    run("varnMenus setPromoZone 0.1 0.9 0.2 0.8");
    ASSERT_TRUE(varnMenusCommand().promoZone.set);
    // The second number is the right edge and the fourth the top, so the values come in pairs and
    // not as two corners.
    EXPECT_FLOAT_EQ(varnMenusCommand().promoZone.right, 0.9f);
    EXPECT_FLOAT_EQ(varnMenusCommand().promoZone.top, 0.8f);

    // The faction tag as shown.
    const struct {
        // Leading blanks are dropped before the tag is cut to six characters, so the two spaces do
        // not cost any letters. A tag that is empty or blank gets no brackets either.
        const char* tag;
        const char* shown;
    } tags[] = {{"  ABCDEFGH", "[ABCDEF]"}, {"Kx", "[Kx]"}, {"   ", ""}, {"", ""}};
    for (const auto& t : tags) {
        symSet("FactionTag", t.tag);
        run("varnMenus editFactionTag");
        EXPECT_STREQ(symGetPtr("FactionTagDisp"), t.shown) << "'" << t.tag << "'";
    }

    // Cleared first, so that the report found below must come from this line.
    clearConsoleReports();
    run("varnMenus openStore now");
    EXPECT_NE(lastConsoleReport().find("openStore"), std::string::npos) << "reported as unrecognised";
    // The cases above leave a drawable preview behind; without this the last check would fail even
    // though the short line did nothing.
    previewClear();
    run("varnMenus");
    run("varnMenus previewInit craft.amf");
    EXPECT_FALSE(previewDrawable()) << "too few tokens: nothing happens";
}

TEST_F(VarnMenus, TheReferrerAndTheLevel) {
    struct Case {
        const char* what;
        const char* line;
        int         level;
        const char* ok;
        const char* referrer;
    };
    // A name given on the line is stored and sets the symbol to 0 at level 9. Without a name the
    // level decides: up to 5, and at -1, the old referrer stays and a referral is allowed; from 6
    // on the text becomes "Lvl>5".
    const Case cases[] = {
        {"a name from the backend", "varnMenus initReferredBy Ada", 9, "0", "Ada"},
        {"no name, a new account", "varnMenus initReferredBy", 5, "1", "before"},
        {"no name, offline", "varnMenus initReferredBy", -1, "1", "before"},
        {"no name from level 6", "varnMenus initReferredBy", 6, "0", "Lvl>5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case queues the same scroll update, so lines left from the case before would make
        // the comparison of the whole queue fail.
        script_test::drainPending();
        symSet("P_ReferredBy", "before");
        setLocalPlayerLevel(c.level);
        run(c.line);
        EXPECT_STREQ(symGetPtr("_ReferralOk_"), c.ok);
        EXPECT_STREQ(symGetPtr("P_ReferredBy"), c.referrer);
        EXPECT_EQ(queued(), std::vector<std::string>{"quests scrollUpdate Referral"});
    }
    // The name is another player's text: stored cleaned, as one token.
    varnMenusCommand().InitReferredBy("Bo\"b\x01");
    // The quote and the control character are dropped and the letters around them join up.
    EXPECT_STREQ(symGetPtr("P_ReferredBy"), "Bob");
}

// The backend may name the referrer and do nothing else with the command.
TEST_F(VarnMenus, OnlyTheReferrerComesFromTheBackend) {
    setLocalPlayerLevel(9);
    // The preview and promo zone lines are well formed and would work if typed locally, so the
    // checks below show that the origin is what stops them.
    consoleExecText("varnMenus initReferredBy Ada\n"
                    "varnMenus previewInit craft.amf mat_Craft<\n"
                    "varnMenus setPromoZone 1 2 3 4\n"
                    "varnMenus setQuorvelProp Hawk\n",
                    true, ConsoleOrigin::backend);
    EXPECT_STREQ(symGetPtr("P_ReferredBy"), "Ada");
    EXPECT_STREQ(symGetPtr("_ReferralOk_"), "0");
    EXPECT_FALSE(previewDrawable());
    EXPECT_FALSE(varnMenusCommand().promoZone.set);

    // Its name reaches a later local line as one token.
    EXPECT_TRUE(symIsOneToken("P_ReferredBy"));
}

TEST_F(VarnMenus, AbilityFocusFindsTheNextAbilityToLevel) {
    // The flags in can say which of the five abilities may still be levelled; chosen is the one
    // that must end up selected and focused.
    struct Case {
        const char* what;
        int         from;
        int         step;
        bool        can[5];
        int         chosen;   // -1: nothing changes
    };
    // The search wraps at 5. From 0 backwards it tries 4 and then 3. The huge step leaves 2 modulo
    // 5, so from 1 it arrives at 3, and the sum must not overflow on the way.
    const Case cases[] = {
        {"step 0 tries 4, then 0, 1, 2", 4, 0, {false, false, true, false, false}, 2},
        {"step 0 keeps a choice that can", 4, 0, {false, false, true, false, true}, 4},
        {"backwards wraps", 0, -1, {false, false, false, true, false}, 3},
        {"a huge step wraps too", 1, 2000000002, {false, false, false, true, false}, 3},
        {"none after six tries", 2, 1, {false, false, false, false, false}, -1},
    };
    ensurePlayerCount(0);
    CPlayer* player = playerAt(0);
    ASSERT_NE(player, nullptr);
    player->exists = true;
    player->def.AbilityGuardianUpgradeSlot = -1;   // no ability waits for a guardian
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script_test::drainPending();
        for (int i = 0; i < 5; ++i) {
            player->abilities.level[i]    = 0;
            // An ability can be levelled while its level is below its maximum: 0 of 3 can, 0 of 0
            // cannot.
            player->abilities.maxLevel[i] = c.can[i] ? 3 : 0;
        }
        symSetInt("AbilitySel", c.from);
        run("varnMenus abilityFocus " + std::to_string(c.step));
        // When nothing can be levelled, the selection stays and no focus line is queued, so the
        // menu's focus does not move.
        if (c.chosen < 0) {
            EXPECT_EQ(symGetInt("AbilitySel"), c.from);
            EXPECT_TRUE(queued().empty());
        } else {
            EXPECT_EQ(symGetInt("AbilitySel"), c.chosen);
            // The symbol and the focused button must name the same ability; for a choice of 2 the
            // line ends in AbilityLvlUp2.
            EXPECT_EQ(queued(), std::vector<std::string>{"gameui focusname AbilityLvlUp" + std::to_string(c.chosen)});
        }
    }
}

TEST_F(VarnMenus, ScenePropsOnlyInTheMenuScene) {
    CVarnMenusCommand& menus = varnMenusCommand();
    // A prop that is set starts again at rotation 0, so the 5 works as a marker: where it is still
    // there, the command did nothing.
    for (float& r : menus.propRotation) r = 5.0f;
    menus.craftRotation = 5.0f;

    app.inGame  = true;
    app.inMatch = true;
    // The line is complete and its slot valid, so the match is the one reason left for refusing
    // it.
    run("varnMenus setUnitProp 7 Tank");
    run("varnMenus setQuorvelProp Hawk");
    EXPECT_FLOAT_EQ(menus.propRotation[7], 5.0f) << "in a match nothing changes";
    EXPECT_FLOAT_EQ(menus.craftRotation, 5.0f);

    app.inMatch = false;
    struct Case {
        const char* line;
        int         slot;
    };
    // A slot is taken modulo 256, its rotation modulo 8.
    const Case cases[] = {{"varnMenus setUnitProp 3 Tank", 3},
                          {"varnMenus setUnitProp 263 Tank", 7},
                          {"varnMenus setUnitProp -2 Tank", 6},
                          {"varnMenus setUnitProp -2147483648 Tank", 0}};
    // 263 becomes 7 modulo 256. The slot -2 becomes 254, and 254 modulo 8 is 6. The lowest int is
    // a multiple of 256 and gives 0, so a negative slot never yields a negative index.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        run(c.line);
        EXPECT_FLOAT_EQ(menus.propRotation[c.slot], 0.0f);
        // Puts the marker back, so that the loop after the cases can tell whether any of them also
        // reset a slot it should have left alone.
        menus.propRotation[c.slot] = 5.0f;
    }
    for (int i = 0; i < kPropSlots; ++i) EXPECT_FLOAT_EQ(menus.propRotation[i], 5.0f) << i;
    run("varnMenus setUnitProp 3");
    EXPECT_FLOAT_EQ(menus.propRotation[3], 5.0f) << "exactly four tokens";
    run("varnMenus rotUnitProp 3 10 0");
    EXPECT_FLOAT_EQ(menus.propRotation[3], 5.0f) << "no \"unitprops\" object: nothing turns";
}

// The preview as the render layer records it: in the menu scene at its own
// position, in a match in front of the view.
TEST_F(VarnMenus, DrawnInTheMenuSceneAndInAMatch) {
    drawn_beams::CRecordedFrames frames;
    frames.Start();
    reloadShaders();
    // An eye away from the origin, so that a match position worked out without the eye could not
    // pass.
    drawn_beams::placeEye({10.0f, 20.0f, 30.0f});
    run("varnMenus previewInit craft.amf mat_Craft< /pos 1 2 3 /scale 2");
    CModel* model = getModel("craft.amf");
    ASSERT_TRUE(previewDrawable());

    app.inGame = true;   // the menu scene: S x Rz(-90) at the position
    // No previewUpdate runs between the init and this frame, so the angle is still -90 when the
    // preview is drawn.
    renderer::frame();
    previewDraw();
    std::vector<drawn_models::CDrawnPart> parts = drawn_models::partsOf(drawn_models::closeFrame(), model);
    ASSERT_EQ(parts.size(), 1u);
    const Matrix4& menu = parts[0].transform();
    EXPECT_EQ(parts[0].materialPlace(), 0);
    // A turn of -90 at scale 2 sends the x axis to (0, -2, 0) and the y axis to (2, 0, 0), which
    // are the entries from m[0] and from m[4]; z keeps its direction and has length 2.
    EXPECT_NEAR(menu.m[0], 0.0f, 1e-5f);
    EXPECT_NEAR(menu.m[1], -2.0f, 1e-5f);
    EXPECT_NEAR(menu.m[4], 2.0f, 1e-5f);
    EXPECT_NEAR(menu.m[10], 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(parts[0].translation().x, 1.0f);
    EXPECT_FLOAT_EQ(parts[0].translation().y, 2.0f);
    EXPECT_FLOAT_EQ(parts[0].translation().z, 3.0f);

    app.inMatch = true;   // in front of the view, turned 130 back and tilted 35
    // This angle cancels the turn back of 130, so the tilt of 35 is the one rotation left and the
    // expected axes can be written from the view's own.
    preview().angle = 130.0f;
    previewDraw();
    parts = drawn_models::partsOf(drawn_models::closeFrame(), model);
    ASSERT_EQ(parts.size(), 1u);
    const CViewInfo& view  = getView();
    const Vec3       right = view.right[kCameraBasis];
    const Vec3       ahead = view.forward[kCameraBasis];
    const Vec3       up    = view.up[kCameraBasis];
    // The place is 18 ahead of the eye, 3 to the left and 1.5 down. The position 1 2 3 from the
    // line has no part in it.
    const Vec3       at    = view.eye + 18.0f * ahead - 3.0f * right - 1.5f * up;
    EXPECT_NEAR(parts[0].translation().x, at.x, 1e-4f);
    EXPECT_NEAR(parts[0].translation().y, at.y, 1e-4f);
    EXPECT_NEAR(parts[0].translation().z, at.z, 1e-4f);
    // The eye's y of 20 plus 18 gives 38; right and up have no y component in this view.
    EXPECT_NEAR(at.y, 38.0f, 1e-3f) << "18 ahead of an eye looking along +y";
    const Matrix4& match = parts[0].transform();
    // The model's x axis is the view's right, its y axis leans 35 degrees
    // from the view's forward toward its up, both scaled by 2.
    const float c35 = 0.819152f;
    const float s35 = 0.573576f;
    const Vec3  xAxis = 2.0f * right;
    const Vec3  yAxis = 2.0f * (c35 * ahead + s35 * up);
    EXPECT_NEAR(match.m[0], xAxis.x, 1e-4f);
    EXPECT_NEAR(match.m[1], xAxis.y, 1e-4f);
    EXPECT_NEAR(match.m[4], yAxis.x, 1e-4f);
    EXPECT_NEAR(match.m[5], yAxis.y, 1e-4f);
    EXPECT_NEAR(match.m[6], yAxis.z, 1e-4f);

    run("varnMenus previewHide");
    previewDraw();
    EXPECT_TRUE(drawn_models::partsOf(drawn_models::closeFrame(), model).empty()) << "hidden";
    // Shown again before the clear, so that the empty frame below comes from the clear and not
    // from the earlier hide.
    run("varnMenus previewShow");
    run("varnMenus previewClear");
    previewDraw();
    EXPECT_TRUE(drawn_models::partsOf(drawn_models::closeFrame(), model).empty()) << "cleared";
}

}  // namespace
