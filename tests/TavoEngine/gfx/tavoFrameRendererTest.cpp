// One drawn frame on the null back end: which placed objects the scene pass
// syncs, culls, stamps and draws, the draw array's limit, the deferred
// draws' place in the frame, the 2-D pass's order and projection, and the
// chat line shown as a screen message over its rectangle.

#include "TavoEngine/gfx/tavoFrameRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoScreenMessages.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/gfx/tavoView.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoTimeSource.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "tests/support/testGameApp.h"

namespace {

// Each test sets up placed objects, an app or the chat line, calls renderFrame() on the null back
// end, and then compares what was left behind. The evidence comes from counters in the objects,
// the events() list that objects and app hooks append to, the renderer's frame log, and the screen
// texts kept from the last frame. The fixture builds the graphics from a mounted pack before each
// test and tears them down in dependency order. Its reset() clears the shared state, so a table
// test can also call it between rows.
constexpr int kWidth  = 1280;
constexpr int kHeight = 720;

// Where things happened, in order.
std::vector<std::string>& events() {
    // One list for the whole test program, so entries from objects and app hooks interleave in
    // call order. It outlives each test, which is why reset() clears it.
    static std::vector<std::string> log;
    return log;
}

// A placed object that notes its calls; its spheres are set by the test.
class CFrameObject : public CPhysObj {
public:
    // An empty name keeps Render() out of events(), so only the named objects appear in the order
    // checks. The secondary flag goes on to CPhysObj and, in the draw array test, marks the
    // objects of the second list.
    explicit CFrameObject(bool secondary = false, std::string name = "") : CPhysObj(secondary), name_(std::move(name)) {}

    void SyncRenderTransform() override {
        ++syncs;
        // The base call has to stay: it carries worldMatrix into the render matrix, and the
        // culling test checks that Render() receives that position.
        CPhysObj::SyncRenderTransform();
    }
    bool Render(const Matrix4* transform) override {
        ++renders;
        drawnAt = matTranslationOf(*transform);
        if (!name_.empty()) events().push_back("render " + name_);
        // The queued matrix has x = 9, unlike the place of the object that queues it, so the "9"
        // in the later event shows that the queued matrix comes back and not the object's own.
        if (queueOnRender) queueDeferredDraw(this, matTranslation({9.0f, 0.0f, 0.0f}));
        return true;
    }
    bool DrawQueued(const Matrix4* transform) override {
        // Element 12 is the x translation. The cast to int turns 9.0 into the plain "9" that the
        // expected list holds.
        events().push_back("queued " + name_ + " " + std::to_string(static_cast<int>(transform->m[12])));
        return true;
    }
    // The matrix is ignored and the sphere is returned as the test set it, so the tuned-sphere
    // rows give its centre in world coordinates.
    void  GetWorldBoundingSphere(Vec4* out, const Matrix4*) override { *out = tunedSphere; }
    float GetBoundingRadius() override { return radius; }

    void PlaceAt(const Vec3& position) { worldMatrix = matTranslation(position); }

    int   syncs         = 0;
    int   renders       = 0;
    Vec3  drawnAt       = {0.0f, 0.0f, 0.0f};
    Vec4  tunedSphere   = {0.0f, 0.0f, 0.0f, 1.0f};
    float radius        = 1.0f;
    bool  queueOnRender = false;

private:
    std::string name_;
};

// The game's scene hooks, noted in the frame's order.
class CSceneHooksApp : public CTestGameApp {
public:
    // Both hooks only write a marker; whatever lies between the two markers in events() ran
    // between the calls.
    void BeginSceneDraw() override { events().push_back("begin scene"); }
    void EndSceneDraw() override { events().push_back("end scene (HUD)"); }
};

class FrameRenderer : public testing::Test {
protected:
    void SetUp() override {
        // The pack lies in the build directory and is mounted before resetGraphics(), whose
        // start-up loads materials. A failed mount ends SetUp with the file layer's error text.
        const std::filesystem::path pack = std::filesystem::path(QUORVEL_BINARY_DIR) / "varnBase.tpk";
        unmountAllPacks();
        setFileEnableTavoFS(true);
        ASSERT_TRUE(mountPack(pack.c_str())) << lastFileError();
        if (renderer::isInitialized()) renderer::shutdown();
        // Materials and textures loaded under an earlier renderer hold its
        // handles.
        clearMaterialCache();
        coreMaterialCacheResetForTest();
        clearTextureCache();
        resetGraphicsForTest();
        resetGraphics(kWidth, kHeight, 0, 0);
        // The tests read views, draws and vertex bytes back from the frame log, so recording is
        // switched on before any of them draws a frame.
        renderer::setRecording(true);
        viewResetForTest();
        setScreenSize(kWidth, kHeight);
        // The camera at (0, -20, 0) looks along +y.
        setViewParameters(60.0f, 0.5f, 1000.0f);
        setDefaultViewPos({0.0f, -20.0f, 0.0f});
        setDefaultLookPos({0.0f, 0.0f, 0.0f});
        // The clock now reads a member of this fixture, so time moves only when a test advances
        // it. TearDown has to detach it before the member is destroyed.
        setClockTimeSource(&time_);
        reset();
    }
    void TearDown() override {
        reset();
        setClockTimeSource(nullptr);
        quadBatchResetForTest();
        // Holders go before what they hold, and the renderer is shut down last, once the caches
        // that keep its handles are empty.
        destroyFonts();   // their pages hold the materials and textures that go next
        clearMaterialCache();
        coreMaterialCacheResetForTest();
        clearTextureCache();
        viewResetForTest();
        resetGraphicsForTest();
        renderer::shutdown();
        unmountAllPacks();
    }
    // Static and free of renderer restarts, so it can run between table rows. Closing the chat
    // line and dropping the connection undoes what openChatLine() set up.
    static void reset() {
        frameRendererResetForTest();
        screenMessagesResetForTest();
        screenTextsResetForTest();
        quadBatchResetForTest();
        chatLineClose();
        setNetConnectionState(false, false);
        events().clear();
    }
    // The chat line opens during a network match.
    static void openChatLine(const std::string& typed) {
        setNetConnectionState(true, false);
        // The '/' opens the line and is not part of its text: typing "hi" later shows "To all:
        // hi". An ASSERT here leaves only this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(consoleTypeChar('/'));
        for (char ch : typed) consoleTypeChar(static_cast<uint8_t>(ch));
        ASSERT_TRUE(chatLineIsOpen());
    }

    // Returns null when the last frame logged no view of that number. The pointer leads into the
    // log, so use it before another frame is drawn.
    static const renderer::CLogView* view(int id) {
        for (const renderer::CLogView& v : renderer::lastFrameLog().views)
            if (v.id == id) return &v;
        return nullptr;
    }

    CManualTimeSource time_{1000};
};

// ------------------------------------------------------------------ the scene pass

TEST_F(FrameRenderer, ObjectFlagsAndCullingDecideWhatIsSyncedStampedAndDrawn) {
    const Vec3 inside  = {0.0f, 10.0f, 0.0f};
    const Vec3 outside = {5000.0f, 10.0f, 0.0f};   // far to the right of the view
    // Synced and drawn are separate expectations because an object can be brought up to date and
    // still not be drawn, as in the rows out of view and editor only. Dead, template and hidden
    // objects are not even synced.
    struct Case {
        const char* name;
        uint32_t    flags;
        Vec3        position;
        float       radius;
        Vec4        tunedSphere;
        bool        synced;
        bool        drawn;
    };
    // The sphere at x = 100 with radius 90 reaches back to x = 10, inside the view at 30 units
    // from the camera. The two tuned-sphere rows put placement and sphere on opposite sides of the
    // view edge, so each passes only if the tuned sphere replaces both the position and the
    // radius.
    const Case cases[] = {
        {"in view", 0, inside, 1.0f, {}, true, true},
        {"out of view", 0, outside, 1.0f, {}, true, false},
        {"out of view, its radius reaching in", 0, {100.0f, 10.0f, 0.0f}, 90.0f, {}, true, true},
        {"dead", kObjDead, inside, 1.0f, {}, false, false},
        {"a detail template (kept on clear)", kObjKeepOnClear, inside, 1.0f, {}, false, false},
        {"hidden", kObjHidden, inside, 1.0f, {}, false, false},
        {"never culled, far out of view", kObjAlwaysVisible, outside, 1.0f, {}, true, true},
        {"editor only, in view", kObjEditorOnly, inside, 1.0f, {}, true, false},
        {"tuned sphere in view, placed out of it", kObjTunedSphere, outside, 1.0f, {0.0f, 10.0f, 0.0f, 1.0f}, true,
         true},
        {"tuned sphere out of view, placed in it", kObjTunedSphere, inside, 50.0f, {5000.0f, 10.0f, 0.0f, 1.0f}, true,
         false},
    };
    std::vector<std::unique_ptr<CFrameObject>> objects;
    for (const Case& c : cases) {
        objects.push_back(std::make_unique<CFrameObject>());
        // The flags are added to those the constructor left, not assigned over them.
        objects.back()->flags |= c.flags;
        objects.back()->PlaceAt(c.position);   // the render matrix follows at the sync
        objects.back()->radius      = c.radius;
        objects.back()->tunedSphere = c.tunedSphere;
    }
    // A value other than 0 tells a stamped object from an unstamped one, whose lastVisibleFrame
    // stays 0.
    frameCounter = 77;
    renderFrame();
    for (size_t i = 0; i < objects.size(); ++i) {
        const Case&         c = cases[i];
        const CFrameObject& o = *objects[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(o.syncs, c.synced ? 1 : 0);
        EXPECT_EQ(o.renders, c.drawn ? 1 : 0);
        EXPECT_EQ(o.lastVisibleFrame, c.drawn ? 77u : 0u) << "stamped exactly when drawn";
        if (c.drawn) {
            EXPECT_EQ(o.drawnAt.x, c.position.x) << "drawn with the synced render matrix";
        }
    }
    for (auto& o : objects) o->flags &= ~kObjDead;
    // The counter outlives the test, so it goes back to 0 for those that follow.
    frameCounter = 0;
}

TEST_F(FrameRenderer, TheDrawArrayTakesTheFirstListFirstAndStopsAt4096) {
    std::vector<std::unique_ptr<CFrameObject>> first, second;
    // 4000 and 200 objects make 4200, over the limit of 4096. The first list takes 4000 places,
    // which leaves 4096 - 4000 = 96 for the second: its objects 0 to 95 are drawn and 96 to 199
    // are not.
    for (int i = 0; i < 4000; ++i) first.push_back(std::make_unique<CFrameObject>(false));
    for (int i = 0; i < 200; ++i) second.push_back(std::make_unique<CFrameObject>(true));
    // The flag takes culling out of the test, so a missing draw can only come from the limit.
    for (auto* list : {&first, &second})
        for (auto& o : *list) o->flags |= kObjAlwaysVisible;
    renderFrame();
    EXPECT_EQ(frameRendererLog().gathered, kMaxFrameObjects);
    int firstDrawn = 0;
    for (auto& o : first) firstDrawn += o->renders;
    EXPECT_EQ(firstDrawn, 4000);
    for (size_t i = 0; i < second.size(); ++i) {
        ASSERT_EQ(second[i]->renders, i < 96 ? 1 : 0) << "object " << i << " of the second list";
    }
}

TEST_F(FrameRenderer, ADeferredDrawRunsAfterTheSceneAndBeforeTheHud) {
    // The app is not handed to anything: constructing it is enough for renderFrame() to call its
    // hooks.
    CSceneHooksApp app;
    CFrameObject   craft(false, "craft");
    CFrameObject   later(false, "later");
    craft.PlaceAt({0.0f, 10.0f, 0.0f});
    later.PlaceAt({1.0f, 10.0f, 0.0f});
    // Only the first object queues. Its deferred draw must wait until the second has rendered too,
    // which tells a queue run after the scene from one run straight after its object.
    craft.queueOnRender = true;
    renderFrame();
    const std::vector<std::string> expected = {"begin scene", "render craft", "render later", "queued craft 9",
                                               "end scene (HUD)"};
    EXPECT_EQ(events(), expected);
    EXPECT_EQ(deferredDrawCount(), 0) << "the queue is drained by its frame";
    EXPECT_EQ(frameRendererLog().deferredDraws, 1);
}

// ------------------------------------------------------------------ the 2-D pass

TEST_F(FrameRenderer, TheChatLineIsAScreenMessageOverItsRectangle) {
    struct Case {
        const char* name;
        bool        open;
        bool        messagesOn;
        bool        rectangle;
        bool        line;
    };
    const Case cases[] = {
        {"closed", false, true, false, false},
        {"open", true, true, true, true},
        {"open, screen messages off", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        setScreenMessagesEnabled(c.messagesOn);
        if (c.open) {
            ASSERT_NO_FATAL_FAILURE(openChatLine("hi"));
        }
        renderFrame();

        const renderer::CLogView* hud = view(kView2D);
        // The rectangle comes first; the line's glyphs, when shown, are the
        // 2-D text flush's draw after it.
        const size_t draws = hud != nullptr ? hud->draws.size() : 0;
        // The rectangle is expected in each row, so this also guards the uses of hud below: a
        // missing view counts as 0 draws and stops the test here.
        ASSERT_EQ(draws, (c.rectangle ? 1u : 0u) + (c.line ? 1u : 0u));
        if (c.rectangle) {
            // The log keeps raw bytes. The corner count is checked before the copy, so memcpy
            // never reads past them.
            std::vector<CUiVertex> corners(hud->draws[0].transientVertexBytes.size() / sizeof(CUiVertex));
            ASSERT_EQ(corners.size(), 4u);
            std::memcpy(corners.data(), hud->draws[0].transientVertexBytes.data(), 4 * sizeof(CUiVertex));
            // The extents are gathered over all corners, so the bounds checks do not depend on the
            // order in which they were written.
            float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
            for (const CUiVertex& v : corners) {
                left = std::min(left, v.x);
                right = std::max(right, v.x);
                bottom = std::min(bottom, v.y);
                top = std::max(top, v.y);
            }
            // On the 1280 by 720 screen the rectangle runs from x 8 to 1272 and from y 665 to 689,
            // with y growing upwards.
            EXPECT_EQ(left, 8.0f);
            EXPECT_EQ(right, kWidth - 8.0f);
            EXPECT_EQ(bottom, kHeight - 55.0f);
            EXPECT_EQ(top, kHeight - 31.0f);
            EXPECT_EQ(corners[0].rgba, 0xCC191919u) << "dark grey at 0.8";
            const Matrix4 ortho = matOrtho(0.0f, kWidth, 0.0f, kHeight, -1.0f, 1.0f);
            EXPECT_EQ(std::memcmp(&hud->proj, &ortho, sizeof(Matrix4)), 0) << "pixels from the bottom-left";
            const Matrix4 identity = matIdentity();
            EXPECT_EQ(std::memcmp(&hud->view, &identity, sizeof(Matrix4)), 0);
        }

        const std::vector<CScreenText>& texts = lastFrameScreenTexts();
        ASSERT_EQ(texts.size(), c.line ? 1u : 0u);
        if (c.line) {
            // Searching backwards from position 0 can match only at the start, so a cursor after
            // the text does not matter.
            EXPECT_EQ(texts[0].text.rfind("To all: hi", 0), 0u) << "where it goes, then the line";
            // The text starts 5 pixels inside the left edge (8 + 5) and 2 below the top edge (689
            // - 2 = 687).
            EXPECT_EQ(texts[0].position.x, 13.0f);
            EXPECT_EQ(texts[0].position.y, kHeight - 33.0f);
        }
        EXPECT_TRUE(screenMessages().empty()) << "the line lasts one frame";
    }
}

TEST_F(FrameRenderer, TheChatLineShowsTypedTextAsTypedWithABlinkingCursor) {
    // The "%s" would be altered if the typed line were ever used as a format string.
    ASSERT_NO_FATAL_FAILURE(openChatLine("50%s"));
    std::vector<std::string> shown;
    for (int i = 0; i < 2; ++i) {
        renderFrame();
        ASSERT_EQ(lastFrameScreenTexts().size(), 1u);
        shown.push_back(lastFrameScreenTexts()[0].text);
        time_.AdvanceSeconds(0.2);   // one blink
    }
    // Which half of the blink comes first is not fixed by the test. Sorting puts the line without
    // the cursor first, since it is a prefix of the other.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"To all: 50%s", "To all: 50%s_"}));
}

TEST_F(FrameRenderer, TheHudDrawsBetweenTheSceneAndTheScreenMessages) {
    struct CHudApp : CSceneHooksApp {
        void EndSceneDraw() override {
            // The base hook is called first so that its marker still reaches events().
            CSceneHooksApp::EndSceneDraw();
            addScreenMessage(1.0f, 2.0f, "posted by the HUD");
        }
    } app;
    renderFrame();
    ASSERT_EQ(lastFrameScreenTexts().size(), 1u) << "a message the HUD posts shows in the same frame";
    EXPECT_EQ(lastFrameScreenTexts()[0].text, "posted by the HUD");
    EXPECT_EQ(events(), (std::vector<std::string>{"begin scene", "end scene (HUD)"}));
}

}  // namespace
