// Screen messages: where they are drawn, how long they last, the pending id
// that keeps a message from being posted twice, their text, and the switch.

#include "TavoEngine/gfx/tavoScreenMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoView.h"

namespace {

// The message list, the queued texts and the view size are state shared by the whole process, so
// each test starts and ends by resetting them.
class ScreenMessages : public testing::Test {
protected:
    void SetUp() override {
        viewResetForTest();
        setScreenSize(1280, 720);
        reset();
    }
    void TearDown() override {
        reset();
        viewResetForTest();
    }
    // Clears both the messages and the texts drawn from them. The table-driven test also calls it
    // between rows, so nothing queued for one row is counted in the next.
    static void reset() {
        screenMessagesResetForTest();
        screenTextsResetForTest();
    }
    // One drawn frame's messages: the texts they queued.
    static std::vector<CScreenText> drawFrame() {
        drawScreenMessages();
        // Copied before the frame is ended, because ending it discards the queued texts. Without
        // that discard, a message drawn once would be counted again on later frames.
        std::vector<CScreenText> texts = screenTexts();
        screenTextsEndFrame();
        return texts;
    }
};

TEST_F(ScreenMessages, PlacedOrCentredInFont11AtHalfScale) {
    // An x of -10000 asks for centring. The text then sits at half the width, 1280 / 2 = 640, and
    // 80 above the bottom, 720 - 80 = 640. The y of 5 passed here has no effect.
    addScreenMessage(-10000.0f, 5.0f, "centred");
    addScreenMessage(40.0f, 50.0f, "placed");
    const std::vector<CScreenText> texts = drawFrame();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "centred");
    EXPECT_EQ(texts[0].position.x, 640.0f);
    EXPECT_EQ(texts[0].position.y, 720.0f - 80.0f);
    EXPECT_EQ(texts[1].text, "placed");
    EXPECT_EQ(texts[1].position.x, 40.0f);
    EXPECT_EQ(texts[1].position.y, 50.0f);
    for (const CScreenText& t : texts) {
        EXPECT_EQ(t.font, 11);
        EXPECT_EQ(t.scale, 0.5f);
        EXPECT_EQ(t.colour.x + t.colour.y + t.colour.z + t.colour.w, 4.0f) << "white";
    }
}

TEST_F(ScreenMessages, LifetimeCountsDownAFixedSixtiethPerDrawnFrame) {
    struct Case {
        const char* name;
        float       seconds;
        bool        enabled;
        // A message is drawn before its time is reduced, so 0 seconds still gives one frame. With
        // 0.05 s, the time left runs about 0.033, 0.017, 0: shown on three frames, but still
        // listed after only two.
        int         framesShown;   // frames on which its text is queued
        int         framesKept;    // frames after which it is still in the list
    };
    const Case cases[] = {
        {"one frame", 0.0f, true, 1, 0},
        {"0.05 s", 0.05f, true, 3, 2},
        {"0.05 s while switched off", 0.05f, false, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        setScreenMessagesEnabled(c.enabled);
        // The timeout is pending state that the next added message takes, so it must be set before
        // the add.
        setScreenMessageTimeout(c.seconds);
        addScreenMessage(1.0f, 1.0f, "timed");
        int shown = 0, kept = 0;
        // Ten frames are more than any row needs, so a message that outlives its time raises the
        // counts.
        for (int frame = 0; frame < 10; ++frame) {
            shown += static_cast<int>(drawFrame().size());
            if (!screenMessages().empty()) ++kept;
        }
        EXPECT_EQ(shown, c.framesShown);
        EXPECT_EQ(kept, c.framesKept);
    }
}

TEST_F(ScreenMessages, APendingIdAlreadyQueuedDropsTheNewMessage) {
    setScreenMessageId(7);
    setScreenMessageTimeout(1.0f);
    addScreenMessage(0.0f, 0.0f, "first");
    setScreenMessageId(7);
    // Dropped because id 7 is still queued, yet it uses up the pending time of one second set by
    // nobody else since. The next message therefore gets 0.
    addScreenMessage(0.0f, 0.0f, "second, same id");
    setScreenMessageId(8);
    addScreenMessage(0.0f, 0.0f, "another id");
    // The pending id serves one add only, so this message gets id 0. Id 0 means no id and is not
    // checked for duplicates, which is why both of these stay.
    addScreenMessage(0.0f, 0.0f, "no id");
    addScreenMessage(0.0f, 0.0f, "no id again");
    const std::vector<CScreenMessage>& queued = screenMessages();
    ASSERT_EQ(queued.size(), 4u);
    EXPECT_EQ(queued[0].text, "first");
    EXPECT_EQ(queued[0].timeLeft, 1.0f);
    EXPECT_EQ(queued[1].text, "another id");
    EXPECT_EQ(queued[1].id, 8u);
    EXPECT_EQ(queued[1].timeLeft, 0.0f) << "the dropped message used up the pending time";
    EXPECT_EQ(queued[2].id, 0u);
    EXPECT_EQ(queued[3].text, "no id again");
}

TEST_F(ScreenMessages, TextIsFormattedOnceAndCut) {
    addScreenMessage(0.0f, 0.0f, "%d%%", 50);
    addScreenMessage(0.0f, 0.0f, "%s", "100%s of %d");
    // The text is cut to 2047 characters, however long the argument is.
    addScreenMessage(0.0f, 0.0f, "%s", std::string(5000, 'x').c_str());
    addScreenMessage(0.0f, 0.0f, nullptr);
    const std::vector<CScreenMessage>& queued = screenMessages();
    ASSERT_EQ(queued.size(), 3u) << "a null format posts nothing";
    EXPECT_EQ(queued[0].text, "50%");
    EXPECT_EQ(queued[1].text, "100%s of %d") << "an argument's text is never a format";
    EXPECT_EQ(queued[2].text.size(), 2047u);
    // Drawing must pass the stored text on as it is. Formatting it again here would read arguments
    // that do not exist.
    const std::vector<CScreenText> texts = drawFrame();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].text, "100%s of %d");
}

TEST_F(ScreenMessages, TheSwitch) {
    EXPECT_TRUE(screenMessagesEnabled()) << "on at start";
    // The toggle returns the new state, not the old one.
    EXPECT_FALSE(toggleScreenMessages());
    addScreenMessage(0.0f, 0.0f, "hidden");
    EXPECT_TRUE(drawFrame().empty());
    EXPECT_TRUE(screenMessages().empty()) << "a hidden one-frame message still goes";
    EXPECT_TRUE(toggleScreenMessages());
    setScreenMessagesEnabled(false);
    EXPECT_FALSE(screenMessagesEnabled());
}

}  // namespace
