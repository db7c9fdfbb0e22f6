// Floating notices: the stack and the centred notice, the shared
// typewriter, the drift and fade at the end of a notice's life, the pop-in,
// and what is asked of the front 2-D text queue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoFloatingNotices.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "tests/support/fontFixtures.h"
#include "tests/support/testGameApp.h"

namespace {

// The fixture sets this screen size before each test, so the pixel positions expected below are
// worked out from 1280 by 720.
constexpr int   kWidth  = 1280;
constexpr int   kHeight = 720;
// 720 - 190 = 530. Heights grow upwards, so the second notice waits lower down at 495, while a
// leaving one climbs to larger values.
constexpr float kStackY = kHeight - 190.0f;   // the stack position at k = 1

// A centred notice is raised only while IsInMatch answers true, so a test can change inMatch
// between two notices to check both sides.
class MatchApp : public CTestGameApp {
public:
    bool inMatch = true;
    bool IsInMatch() const override { return inMatch; }
};

class FloatingNotices : public testing::Test {
protected:
    // The notices and the text queue are global, so they are emptied here and again in TearDown. A
    // notice left from an earlier test would shift the indices that the checks rely on.
    void SetUp() override {
        floatingNoticesResetForTest();
        screenTextsResetForTest();
        setScreenSize(kWidth, kHeight);
    }
    void TearDown() override {
        floatingNoticesResetForTest();
        screenTextsResetForTest();
        viewResetForTest();
    }
    // at() throws when there is no such notice, so a wrong index fails the test instead of reading
    // past the end of the list.
    static const FloatingNotice& Notice(size_t i) { return floatingNotices().at(i); }
    // What the notices asked of the text queue in one draw.
    static std::vector<CScreenText> Drawn() {
        // The queue is emptied first so that only this draw comes back. Each notice queues its
        // shadow and then its text, so notice i sits at 2i and 2i + 1, and entry 3 is the text of
        // the second notice.
        screenTextsResetForTest();
        drawFloatingNotices();
        return screenTexts();
    }

    MatchApp app;
};

// A frame of 1/60 s is worth 1.67 characters, cut down to 1; 0.05 s gives 5; 0.001 s gives 0.1,
// which is raised to 1 so that the text keeps moving.
TEST_F(FloatingNotices, TheTypewriterRevealsOneCharacterPerHundredthOfASecond) {
    struct Case {
        const char* name;
        float       dt;
        int         shown;   // after one frame
    };
    const Case cases[] = {
        {"60 frames a second", 1.0f / 60.0f, 1},
        {"20 frames a second", 0.05f, 5},
        {"a very short frame still shows one", 0.001f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        floatingNoticesResetForTest();
        addNotice(kNoticeStack, "abcdefghij");
        updateFloatingNotices(c.dt);
        EXPECT_EQ(Notice(0).shown, c.shown);
        // Ten characters need an eleventh step to complete, and the longest frame here gives only
        // five.
        EXPECT_FALSE(Notice(0).complete);
        const std::vector<CScreenText> drawn = Drawn();
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[1].text, std::string("abcdefghij").substr(0, static_cast<size_t>(c.shown)));
    }
}

TEST_F(FloatingNotices, NoticesOfOneFrameTypeOutOneAfterTheOther) {
    addNotice(kNoticeStack, "abc");
    addNoticeW(7, u"xyz");
    int frames = 0;
    // Each frame gives one step, so "abc" is shown after three and complete after the fourth. That
    // last step is used up by the completion, which is why the second notice still shows nothing
    // in the same frame.
    while (!Notice(0).complete) {
        updateFloatingNotices(1.0f / 60.0f);
        ++frames;
        EXPECT_EQ(Notice(1).shown, 0) << "frame " << frames;
    }
    EXPECT_EQ(frames, 4) << "three characters, then the step past the end";
    updateFloatingNotices(1.0f / 60.0f);
    EXPECT_EQ(Notice(1).shown, 1);
    // A slow frame's characters are shared on down the list.
    addNotice(kNoticeStack, "uv");
    // Five steps: "xyz" already shows one character, so it takes two more and the step past its
    // end, which leaves two for "uv". Those show the whole of "uv" but do not complete it.
    updateFloatingNotices(0.05f);
    EXPECT_TRUE(Notice(1).complete);
    EXPECT_EQ(Notice(2).shown, 2);
    EXPECT_EQ(Drawn()[3].wideText, u"xyz");
}

TEST_F(FloatingNotices, NewNoticesStackDownwardsAndMoveUpWhenTheFirstLeaves) {
    addNotice(kNoticeStack, "one");
    EXPECT_EQ(Notice(0).position.x, 220.0f);
    EXPECT_EQ(Notice(0).position.y, kStackY);
    updateFloatingNotices(1.0f);
    addNotice(kNoticeStack, "two");
    // Kind 9 takes the next place in the same stack as kNoticeStack, 35 pixels below the notice
    // before it.
    addNotice(9, "three");
    EXPECT_EQ(Notice(1).position.y, kStackY - 35.0f);
    EXPECT_EQ(Notice(2).position.y, kStackY - 70.0f);
    // The first notice is now 4.75 s old, just short of the 5 s at which it would give up its
    // place, so nothing may have moved yet.
    updateFloatingNotices(3.75f);
    EXPECT_EQ(Notice(0).position.y, kStackY);
    EXPECT_EQ(Notice(1).position.y, kStackY - 35.0f);
    // At 5 s the first heads up and stops holding a place: the others move
    // up behind it at 70 pixels a second.
    updateFloatingNotices(0.25f);
    // 70 pixels a second for 0.25 s is 17.5. The times in this test are exact in binary, so the
    // positions can be compared without a tolerance.
    EXPECT_EQ(Notice(0).position.y, kStackY + 17.5f);
    EXPECT_EQ(Notice(1).position.y, kStackY - 35.0f + 17.5f);
    EXPECT_EQ(Notice(2).position.y, kStackY - 70.0f + 17.5f);
    // The first notice reaches 5.5 s and is removed. The others could travel 35 pixels but have
    // only 17.5 left to go, so they must stop exactly on their places.
    updateFloatingNotices(0.5f);
    ASSERT_EQ(floatingNotices().size(), 2u);
    EXPECT_EQ(Notice(0).text, "two");
    EXPECT_EQ(Notice(0).position.y, kStackY);
    EXPECT_EQ(Notice(1).position.y, kStackY - 35.0f);
}

TEST_F(FloatingNotices, AtTheEndANoticeFadesWhileHeadingUpAndGoes) {
    addNotice(kNoticeStack, "bye");
    updateFloatingNotices(4.8f);
    EXPECT_EQ(Notice(0).position.y, kStackY);
    // The whole 0.4 s counts as movement, 28 pixels, although only 0.2 s of it lies past the 5 s
    // mark. The fade follows the age: 0.3 s of the last 0.5 s remain, so both shadow and text have
    // an opacity of 0.6.
    updateFloatingNotices(0.4f);   // 5.2 s old
    const float y = Notice(0).position.y;
    EXPECT_FLOAT_EQ(y, kStackY + 28.0f) << "70 pixels a second towards 150 above the stack";
    const std::vector<CScreenText> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_NEAR(drawn[0].colour.w, 0.6f, 1e-4f);
    EXPECT_NEAR(drawn[1].colour.w, 0.6f, 1e-4f);
    // At 5.49 s the notice is still there; the removal comes at 5.5 s, which the second half
    // reaches exactly with 5.0 + 0.5.
    updateFloatingNotices(0.29f);
    ASSERT_EQ(floatingNotices().size(), 1u);
    EXPECT_GT(Notice(0).position.y, y);
    EXPECT_LE(Notice(0).position.y, kStackY + 150.0f);

    floatingNoticesResetForTest();
    addNotice(kNoticeStack, "gone");
    updateFloatingNotices(5.0f);
    updateFloatingNotices(0.5f);
    EXPECT_TRUE(floatingNotices().empty());
}

TEST_F(FloatingNotices, DrawingShadowThenTextAsPlainText) {
    // The percent signs must come out unchanged, which they would not if the text were used as a
    // format string on its way to the queue.
    addNotice(kNoticeStack, "100% %d");
    updateFloatingNotices(0.1f);   // 10 characters: the whole text and the step past it
    ASSERT_TRUE(Notice(0).complete);
    const std::vector<CScreenText> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 2u);
    const float s = getHudTextScale();
    const FloatingNotice& n = Notice(0);
    EXPECT_EQ(drawn[0].text, "100% %d");
    EXPECT_EQ(drawn[1].text, "100% %d");
    EXPECT_EQ(drawn[0].font, kNoticeFont);
    // The shadow lies one HUD text scale to the right and, as heights grow upwards, the same
    // distance below the text.
    EXPECT_EQ(drawn[0].position.x, n.position.x + s);
    EXPECT_EQ(drawn[0].position.y, n.position.y - s);
    EXPECT_EQ(drawn[0].colour.x, 0.0f);
    EXPECT_EQ(drawn[1].position.x, n.position.x);
    EXPECT_EQ(drawn[1].position.y, n.position.y);
    EXPECT_FLOAT_EQ(drawn[1].colour.x, 0.95f);
    EXPECT_FLOAT_EQ(drawn[1].colour.y, 0.88f);
    EXPECT_FLOAT_EQ(drawn[1].colour.z, 0.75f);
    // Pop-in: 0.1 s old, the scale is 0.045 larger.
    EXPECT_NEAR(drawn[1].scale, 1.045f, 1e-5f);
    EXPECT_FALSE(drawn[1].back);
    // Other kinds are yellow.
    addNotice(8, "x");
    EXPECT_EQ(Notice(1).colour.z, 0.0f);
}

TEST_F(FloatingNotices, SwitchedOffNoticesExpireUnseen) {
    addNotice(kNoticeStack, "hidden");
    // The toggle returns the new state. While it is off a notice is not drawn but still ages, so
    // 1.0 + 4.5 = 5.5 s removes it.
    EXPECT_FALSE(toggleFloatingNotices());
    updateFloatingNotices(1.0f);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(floatingNotices().size(), 1u);
    updateFloatingNotices(4.5f);
    EXPECT_TRUE(floatingNotices().empty());
    EXPECT_TRUE(toggleFloatingNotices());
}

TEST_F(FloatingNotices, TheCentredNoticeIsCentredStillAndOnlyOne) {
    // The notice font, for a measured width.
    ASSERT_TRUE(renderer::init(renderer::BackEnd::null, nullptr, nullptr));
    resetGraphics(kWidth, kHeight, 0, 0);
    localizationTable().language = 0;
    const std::string all = std::string(font_fixtures::kUpper) + font_fixtures::kLower + "<_0123456789";
    ASSERT_NO_FATAL_FAILURE(font_fixtures::mountFontFixture(
        {{"data/obj/fonts/Roboto_Bold.fnt",
          font_fixtures::fontText(font_fixtures::page(0, "test_0.dds"), font_fixtures::codesOf(all.c_str()))}}));
    CFont* font = getFont(kNoticeFont);
    ASSERT_NE(font, nullptr) << lastFontError();

    // Added first so that the centred notice is not alone: it sits at index 1, and its text is
    // entry 3 of a draw.
    addNotice(kNoticeStack, "stack");
    addNotice(kNoticeCentred, "First");
    addNotice(kNoticeCentred, "Second");
    ASSERT_EQ(floatingNoticeCount(kNoticeCentred), 1);
    const FloatingNotice& centred = Notice(1);
    EXPECT_EQ(centred.text, "Second");
    float width = 0.0f, height = 0.0f;
    font->MeasureText("Second", 1.0f, width, height);
    // With a width of 0 the next check would pass at the middle of the screen without proving that
    // the text was measured.
    EXPECT_GT(width, 0.0f);
    EXPECT_EQ(centred.position.x, (kWidth - width) / 2.0f);
    EXPECT_EQ(centred.position.y, 0.4f * kHeight);
    // The age starts at 2 s, so the common limit of 5.5 s is reached after 3.5 s on the screen.
    EXPECT_EQ(centred.age, 2.0f);
    EXPECT_EQ(centred.colour.y, 1.0f);
    updateFloatingNotices(1.0f);
    EXPECT_EQ(Notice(1).position.x, (kWidth - width) / 2.0f);
    EXPECT_EQ(Notice(1).position.y, 0.4f * kHeight);
    // No pop-in, and gone 3.5 s after it came.
    EXPECT_EQ(Drawn()[3].scale, 1.0f);
    updateFloatingNotices(2.5f);
    EXPECT_EQ(floatingNoticeCount(kNoticeCentred), 0);

    // Outside a match it is not raised at all, and the old one stays.
    addNotice(kNoticeCentred, "kept");
    app.inMatch = false;
    // The refusal must come before the old centred notice is replaced, or "kept" would be lost
    // without a successor.
    addNotice(kNoticeCentred, "dropped");
    ASSERT_EQ(floatingNoticeCount(kNoticeCentred), 1);
    EXPECT_EQ(floatingNotices().back().text, "kept");

    // The fonts, materials and textures are let go while the renderer is still running, and it is
    // shut down last.
    destroyFonts();
    clearMaterialCache();
    clearTextureCache();
    unmountAllPacks();
    resetGraphicsForTest();
    renderer::shutdown();
}

TEST_F(FloatingNotices, TheLayoutScalesWithTheScreen) {
    // At half scale 35, 70, 190 and 220 become 17.5, 35, 95 and 110. The screen height is not
    // scaled, so the stack starts at 720 - 95 = 625.
    setNoticeLayoutScale(0.5f);
    const CNoticeLayout& l = noticeLayout();
    EXPECT_EQ(l.stackStep, 17.5f);
    EXPECT_EQ(l.slideSpeed, 35.0f);
    EXPECT_EQ(l.stackBase, 95.0f);
    EXPECT_EQ(l.noticeX, 110.0f);
    addNotice(kNoticeStack, "small");
    EXPECT_EQ(Notice(0).scale, 0.5f);
    EXPECT_EQ(Notice(0).position.x, 110.0f);
    EXPECT_EQ(Notice(0).position.y, kHeight - 95.0f);
}

}  // namespace
