// World texts and the floating texts drawn through them, read back from the
// null back end's 3-D overlay view: centred camera-facing glyphs, batches
// per font in first-use order, the character cap, and the pop, fade and
// removal of floating numbers. The test font's glyphs are 8 x 16 texels, x
// offset 1, y offset 2, and move the pen 10 texels; 0.005 world units a
// texel.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/gfx/tavoWorldText.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/world/tavoSession.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/fontFixtures.h"

namespace {

using namespace font_fixtures;

// The view id by which Draw picks the world texts' draws out of the frame log.
constexpr int kOverlayView = 8;
// These two ids load Roboto.fnt and Roboto_Bold.fnt, the files SetUp mounts for them. Asking for
// id 5 fails for want of a font file.
constexpr int kRoboto      = 9;
constexpr int kRobotoBold  = 11;

struct Drawn3D {
    // SetUp gives each font a different whole number here, 1 for Roboto and 2 for Roboto Bold,
    // which tells a draw's font from its uniforms alone.
    int                    material = 0;   // the font's diffuse red
    std::vector<CUiVertex> vertices;
};

class WorldTextTest : public testing::Test {
protected:
    void SetUp() override {
        frames_.Start();
        clearTextureCache();
        viewResetForTest();
        worldTextsResetForTest();
        clearFloatingTexts();
        setSessionFlags(0);
        // Brings in beamTest.mtc, the core material that Drawable hands to the fonts below.
        test_packs::Members extra = drawn_beams::beamMaterialMembers({});
        // Roboto Bold also gets lower case, digits and the two signs, as the floating numbers use
        // it; Roboto keeps to upper case.
        const std::string all = std::string(kUpper) + kLower + "0123456789+-";
        extra.push_back({"data/obj/fonts/Roboto_Bold.fnt", fontText(page(0, "test_0.dds"), codesOf(all.c_str()))});
        extra.push_back({"data/obj/fonts/Roboto.fnt", fontText(page(0, "test_0.dds"), codesOf(kUpper))});
        // The packs are mounted before the first getFont, which reads the font files from them.
        ASSERT_NO_FATAL_FAILURE(mountFontFixture(extra));
        Drawable(kRoboto, 1);
        Drawable(kRobotoBold, 2);
    }
    void TearDown() override {
        // Texts are dropped first, then the fonts, while the back end is still running; the packs
        // go last, mirroring the order of SetUp.
        worldTextsResetForTest();
        clearFloatingTexts();
        destroyFonts();
        frames_.Stop();
        clearTextureCache();
        unmountAllPacks();
    }

    static void Drawable(int id, int tag) {
        CFont* font = getFont(id);
        ASSERT_NE(font, nullptr) << lastFontError();
        ASSERT_TRUE(font->material3D);
        // The font's 3-D material gets a core from the fixture so that it can be drawn, and a
        // diffuse red that Draw reads back as the font's tag.
        font->material3D->core = getCoreMaterial("beamTest.mtc");
        font->material3D->diffuse = {static_cast<float>(tag), 0.0f, 0.0f, 1.0f};
    }

    // Draws the world texts, closes the frame and reads the overlay view.
    static std::vector<Drawn3D> Draw() {
        drawWorldTexts();
        // The log describes closed frames, so the frame is ended before it is read.
        renderer::frame();
        std::vector<Drawn3D> out;
        for (const renderer::CLogView& view : renderer::lastFrameLog().views) {
            if (view.id != kOverlayView) continue;
            for (const renderer::CLogDraw& d : view.draws) {
                Drawn3D drawn;
                // The tag travels as the first value of the diffuse uniform. A draw without that
                // uniform keeps material 0, which matches neither font.
                for (const renderer::CLogUniform& u : d.uniforms)
                    if (u.name == "u_matDiffuse" && !u.values.empty()) drawn.material = static_cast<int>(u.values[0]);
                // The log keeps raw bytes; they are copied into vertices so that alignment does
                // not matter, and an empty draw skips the copy.
                drawn.vertices.resize(d.transientVertexBytes.size() / sizeof(CUiVertex));
                if (!drawn.vertices.empty())
                    std::memcpy(drawn.vertices.data(), d.transientVertexBytes.data(),
                                drawn.vertices.size() * sizeof(CUiVertex));
                out.push_back(drawn);
            }
        }
        return out;
    }

    // The entries queued for the next draw, over every batch.
    static std::vector<const Text3DEntry*> Queued() {
        std::vector<const Text3DEntry*> out;
        for (const CWorldTextBatch* batch : worldTextBatches())
            for (const Text3DEntry* e = batch->head; e != nullptr; e = e->next) out.push_back(e);
        return out;
    }

private:
    drawn_beams::CRecordedFrames frames_;
};

const Vec4 kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

TEST_F(WorldTextTest, GlyphsFaceTheCameraCentredOnThePoint) {
    // The default view: right along +x, up along +z.
    ASSERT_TRUE(queueWorldText(kRobotoBold, {10.0f, 20.0f, 30.0f}, 1.0f, {1.0f, 0.0f, 0.0f, 0.5f}, "AB"));
    const std::vector<Drawn3D> drawn = Draw();
    ASSERT_EQ(drawn.size(), 1u);
    const std::vector<CUiVertex>& v = drawn[0].vertices;
    ASSERT_EQ(v.size(), 8u);
    // "AB" measures 20 texels: the pen starts 0.05 left of the point; A's
    // image starts 0.005 further on and its top 0.01 below the line.
    const struct {
        // Here u and v are flags, not coordinates: 1 picks the glyph's far texture edge and 0 the
        // near one. The corners run bottom right, bottom left, top left, top right. The image is 8
        // x 16 texels, so 0.04 wide and 0.08 high: 9.955 to 9.995 and 29.91 to 29.99.
        float x, z, u, v;
        int   corner;
    } want[] = {
        {9.995f, 29.91f, 1, 1, 0}, {9.955f, 29.91f, 0, 1, 1}, {9.955f, 29.99f, 0, 0, 2}, {9.995f, 29.99f, 1, 0, 3},
    };
    const GlyphMetrics a = glyphMetrics(*getFont(kRobotoBold)->FindGlyph('A'), 1.0f, 256, 128);
    for (const auto& w : want) {
        SCOPED_TRACE(w.corner);
        EXPECT_NEAR(v[w.corner].x, w.x, 1e-4f);
        // Exact, because neither the right nor the up axis has a y part in the default view.
        EXPECT_EQ(v[w.corner].y, 20.0f);
        EXPECT_NEAR(v[w.corner].z, w.z, 1e-4f);
        EXPECT_EQ(v[w.corner].u, w.u != 0 ? a.u1 : a.u0);
        EXPECT_EQ(v[w.corner].v, w.v != 0 ? a.v1 : a.v0);
        EXPECT_EQ(v[w.corner].rgba, colorToPackedABGR(Color{1.0f, 0.0f, 0.0f, 0.5f}));
    }
    // Vertex 5 is the second glyph's bottom left corner: 9.955 + 10 x 0.005 = 10.005.
    EXPECT_NEAR(v[5].x, 10.005f, 1e-4f) << "B's image starts a whole advance after A's";
    EXPECT_NEAR(v[4].x - 10.0f, 10.0f - v[1].x, 1e-4f) << "the images span as far right as left of the point";
    EXPECT_TRUE(Draw().empty()) << "texts last one frame";
}

TEST_F(WorldTextTest, GlyphsFollowTheCameraAxes) {
    // Looking along -x from the far side: right is now +y.
    buildView(35.0f, 16.0f / 9.0f, {50.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(queueWorldText(kRobotoBold, {0.0f, 0.0f, 0.0f}, 2.0f, kWhite, "A"));
    const std::vector<Drawn3D> drawn = Draw();
    ASSERT_EQ(drawn.size(), 1u);
    const std::vector<CUiVertex>& v = drawn[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    // "A" at scale 2 measures 20: the pen starts 0.05 back along +y.
    EXPECT_NEAR(v[2].x, 0.0f, 1e-5f);
    // The 1-texel x offset and the 2-texel y offset double with the scale: 2 x 0.005 = 0.01 along
    // +y, and 4 x 0.005 = 0.02 down.
    EXPECT_NEAR(v[2].y, -0.05f + 0.01f, 1e-5f);
    EXPECT_NEAR(v[2].z, -0.02f, 1e-5f);
    EXPECT_NEAR(v[0].y - v[1].y, 0.08f, 1e-5f) << "16 texels wide at scale 2";
}

TEST_F(WorldTextTest, QueueingNeedsAFont) {
    EXPECT_FALSE(queueWorldText(5, {0.0f, 0.0f, 0.0f}, 1.0f, kWhite, "A")) << "no such font file";
    EXPECT_FALSE(queueWorldText(99, {0.0f, 0.0f, 0.0f}, 1.0f, kWhite, "A")) << "no such font id";
    // A refused text must not leave an empty batch behind either.
    EXPECT_TRUE(worldTextBatches().empty());
    EXPECT_TRUE(Draw().empty());

    // This call formats in the manner of printf, so %% becomes a single percent sign. The text is
    // only read from the queue, not drawn.
    ASSERT_TRUE(printWorldText(kRobotoBold, {0.0f, 0.0f, 0.0f}, 1.0f, kWhite, "+%d%%", 42));
    ASSERT_EQ(Queued().size(), 1u);
    EXPECT_STREQ(Queued()[0]->text, "+42%");
}

TEST_F(WorldTextTest, BatchesDrawInTheOrderTheirFontsWereFirstUsed) {
    ASSERT_TRUE(queueWorldText(kRobotoBold, {0.0f, 0.0f, 0.0f}, 1.0f, kWhite, "A"));
    ASSERT_TRUE(queueWorldText(kRoboto, {0.0f, 0.0f, 0.0f}, 1.0f, kWhite, "BC"));
    // A later text in a known font joins that font's batch and does not open a third one, hence
    // four glyphs of four vertices in the first draw.
    ASSERT_TRUE(queueWorldText(kRobotoBold, {5.0f, 0.0f, 0.0f}, 1.0f, kWhite, "DEF"));
    std::vector<Drawn3D> drawn = Draw();
    ASSERT_EQ(drawn.size(), 2u) << "one draw per font";
    EXPECT_EQ(drawn[0].material, 2);
    EXPECT_EQ(drawn[0].vertices.size(), 16u) << "A and DEF";
    EXPECT_EQ(drawn[1].material, 1);
    EXPECT_EQ(drawn[1].vertices.size(), 8u);

    // The order stays that of the first use, whatever comes first later.
    ASSERT_TRUE(queueWorldText(kRoboto, {0.0f, 0.0f, 0.0f}, 1.0f, kWhite, "A"));
    ASSERT_TRUE(queueWorldText(kRobotoBold, {0.0f, 0.0f, 0.0f}, 1.0f, kWhite, "A"));
    drawn = Draw();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].material, 2);
    EXPECT_EQ(drawn[1].material, 1);
}

TEST_F(WorldTextTest, CharactersTheBatchDraws) {
    struct Case {
        const char*              what;
        std::vector<std::string> texts;
        size_t                   quads;
    };
    // An entry holds 127 characters, so sixteen of these count 16 x 127 = 2032 towards the batch's
    // cap.
    const std::string full(200, 'A');   // kept as 127
    const std::vector<std::string> sixteen(16, full);
    std::vector<std::string> seventeen = sixteen;
    seventeen.push_back("AB");
    std::vector<std::string> reaching = sixteen;
    reaching.push_back(std::string(16, 'A'));   // 2032 + 16 reaches 2048
    // 2032 + 2 = 2034 is below 2048 and is drawn. 2032 + 16 = 2048 reaches the cap, and that text
    // is left out as a whole, not cut to fit. The literal with \xE9 is split because the B after
    // it would be read as another hex digit.
    const Case cases[] = {
        {"a long text keeps 127 characters", {full}, 127},
        {"bytes above 127 match no glyph", {"A\xE9" "B"}, 2},
        {"blanks draw nothing", {"A B"}, 2},
        {"up to 2047 characters", seventeen, 16 * 127 + 2},
        {"the text that reaches 2048 and the rest are left out", reaching, 16 * 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& text : c.texts)
            ASSERT_TRUE(queueWorldText(kRobotoBold, {0.0f, 0.0f, 0.0f}, 1.0f, kWhite, text.c_str()));
        size_t vertices = 0;
        // Summed over all draws, so the check does not depend on how the glyphs are divided among
        // them.
        for (const Drawn3D& d : Draw()) vertices += d.vertices.size();
        EXPECT_EQ(vertices, 4 * c.quads);
        // This holds for texts left out by the cap too; otherwise they would turn up in the next
        // frame.
        EXPECT_TRUE(Queued().empty()) << "every entry went back to the pool";
    }
    // No gap where the byte above 127 stood, and a blank's gap for " ".
    ASSERT_TRUE(queueWorldText(kRobotoBold, {0.0f, 0.0f, 0.0f}, 1.0f, kWhite, "A\xE9" "B A"));
    const std::vector<CUiVertex> v = Draw()[0].vertices;
    ASSERT_EQ(v.size(), 12u);
    // Vertices 1, 5 and 9 are the bottom left corners of the three glyphs. A to B is one advance,
    // 10 x 0.005 = 0.05, and the blank adds 0.06, or 12 texels, before the last A.
    EXPECT_NEAR(v[5].x - v[1].x, 0.05f, 1e-5f);
    EXPECT_NEAR(v[9].x - v[5].x, 0.05f + 0.06f, 1e-5f);
}

TEST_F(WorldTextTest, FloatingNumbersPopAndAreDrawnAsTheyRead) {
    addFloatingNumber(kRobotoBold, 1, {1.0f, 2.0f, 0.0f}, -12.0f);
    struct Step {
        float dt;
        float scale;   // of the queued world text, base 4
    };
    // The pop is half a sine wave over 0.3 s on top of the base: at 0.075 s the scale is 4 x (1 +
    // 0.7071) = 6.83, at 0.15 s it peaks at 8, and from 0.3 s on it stays at 4.
    const Step steps[] = {
        {0.075f, 4.0f * (1.0f + std::sin(0.25f * 3.14159265f))},
        {0.075f, 8.0f},   // 0.15 s: twice the base
        {0.15f, 4.0f},    // 0.3 s: back to the base
        {0.1f, 4.0f},
    };
    float age = 0.0f;
    for (const Step& s : steps) {
        age += s.dt;
        SCOPED_TRACE(age);
        // Every update queues each live floating text once as a world text. The Draw at the end of
        // the step empties the queue, or the next step would find two entries.
        updateFloatingTexts(s.dt);
        const std::vector<const Text3DEntry*> queued = Queued();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_NEAR(queued[0]->scale, s.scale, 1e-4f);
        EXPECT_STREQ(queued[0]->text, "-12");
        EXPECT_EQ(queued[0]->position.z, floatingTexts(1)[0].position.z);
        EXPECT_EQ(queued[0]->colour.x, 0.9f);
        ASSERT_EQ(Draw().size(), 1u);
    }
    // The number would still be alive and queue its own entry, so it is cleared before the
    // single-entry check below.
    clearFloatingTexts();
    addFloatingText(kRobotoBold, {0.0f, 0.0f, 0.0f}, 5.0f, kWhite, 1.5f, -0.25f, "%s%n");
    updateFloatingTexts(0.01f);
    ASSERT_EQ(Queued().size(), 1u);
    EXPECT_STREQ(Queued()[0]->text, "%s%n") << "a floating text is not a format";
}

TEST_F(WorldTextTest, DamageNumbersFadeOverTheirLastMomentsAndGo) {
    addFloatingNumber(kRobotoBold, 1, {0.0f, 0.0f, 0.0f}, -12.0f);   // lifetime 1.75 s
    struct Step {
        float dt;
        bool  shown;
        float alpha;
    };
    // Alpha is the remaining life over 0.3, held to 1: at 1.4375 s there is 0.3125 left, so still
    // 1; at 1.5 s it is 0.25 / 0.3 = 0.833. The steps are sums of powers of two, so the age
    // reaches 1.75 exactly and the removal falls in the last step.
    const Step steps[] = {
        {1.4375f, true, 1.0f},              // 1.4375 s: not fading yet
        {0.0625f, true, 0.25f / 0.3f},      // 1.5 s: fading
        {0.125f, true, 0.125f / 0.3f},      // 1.625 s
        {0.125f, false, 0.0f},              // 1.75 s: gone
    };
    float age = 0.0f;
    for (const Step& s : steps) {
        age += s.dt;
        SCOPED_TRACE(age);
        updateFloatingTexts(s.dt);
        const std::vector<const Text3DEntry*> queued = Queued();
        // The update that ends the lifetime removes the text without queueing it once more.
        if (!s.shown) {
            EXPECT_TRUE(floatingTexts(1).empty());
            EXPECT_TRUE(queued.empty());
            continue;
        }
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_NEAR(queued[0]->colour.w, s.alpha, 1e-5f);
        EXPECT_NEAR(floatingTexts(1)[0].colour.w, s.alpha, 1e-5f);
        // The rise is linear at 3.0618622 units a second: after 1.5 s the text is at 3 + 4.593 =
        // 7.593.
        EXPECT_NEAR(queued[0]->position.z, 3.0f + 3.0618622f * age, 1e-4f) << "rising from 3 above the point";
        Draw();
    }
}

TEST_F(WorldTextTest, NumbersOutsideTheFiveChannelsAreIgnored) {
    // Channels run from 0 to 4, so 5 is the first one past the end. Every list is checked, to show
    // that the number was not put into another one.
    for (int channel : {5, -1, 1000}) {
        SCOPED_TRACE(channel);
        addFloatingNumber(kRobotoBold, channel, {0.0f, 0.0f, 0.0f}, 7.0f);
        for (int list = 0; list < kFloatingTextLists; ++list) EXPECT_TRUE(floatingTexts(list).empty());
        updateFloatingTexts(0.1f);
        EXPECT_TRUE(Queued().empty());
    }
}

TEST_F(WorldTextTest, NumberTexts) {
    struct Case {
        float       value;
        const char* text;
    };
    // Fractions round away from zero, so a small hit such as -0.5 reads -1 and not 0. Zero carries
    // a plus sign, negative zero included.
    const Case cases[] = {{0.0f, "+0"}, {-0.0f, "+0"}, {2.3f, "+3"}, {-2.3f, "-3"}, {-0.5f, "-1"}, {25.0f, "+25"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Without this the texts of earlier cases would still be in the list, and element 0 would
        // be the first case's.
        clearFloatingTexts();
        addFloatingNumber(kRobotoBold, 3, {0.0f, 0.0f, 0.0f}, c.value);
        ASSERT_EQ(floatingTexts(3).size(), 1u);
        EXPECT_EQ(floatingTexts(3)[0].text, c.text);
    }
}

}  // namespace
