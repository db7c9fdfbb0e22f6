// A decorated chat line drawn as text: its references become text links
// whose hand-over to the game object carries the reference's kind and text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoTextLayout.h"
#include "TavoEngine/gfx/tavoTextLink.h"
#include "TavoEngine/menus/tavoRichTextLink.h"
#include "game/match/chatServices.h"
#include "tests/support/fontFixtures.h"

namespace {

// The link list is shared state outside the fixture, so it is emptied both before and after a
// test.
class ChatLinkDraw : public testing::Test {
protected:
    void SetUp() override {
        initTextTags();
        clearTextLinks();
        // A fatal assertion inside the helper only leaves the helper; this wrapper also ends
        // SetUp, so no font is created without its fixture.
        ASSERT_NO_FATAL_FAILURE(font_fixtures::mountFontFixture());
        font = createFont("TestFont");
        ASSERT_NE(font, nullptr) << lastFontError();
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed; font is then still null and the delete does
        // nothing.
        delete font;
        clearTextLinks();
        quadBatchResetForTest();
        destroyFonts();
        unmountAllPacks();
    }

    CFont* font = nullptr;
};

TEST_F(ChatLinkDraw, DecoratedReferencesHandOverTheirKindAndText) {
    struct Case {
        const char*                line;
        std::vector<CRichTextLink> links;
    };
    // Links are listed in the order they stand in the line: Striker at index 0, APC at index 1. In
    // the last case Mole is the sender's name before the colon, and no link is expected.
    const Case cases[] = {
        {"Bob: a Mole at the gate", {{kLinkUnit, "Mole", ""}}},
        {"Bob: my Striker and an APC", {{kLinkCraft, "Striker", ""}, {kLinkUnit, "APC", ""}}},
        {"Mole: nothing to see", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Drops the previous case's links, so the count below is this line's alone.
        clearTextLinks();
        std::string line = c.line;
        // Rewrites line in place; the drawing below takes the decorated text.
        decorateChatText(line, true, false, {});
        ASSERT_TRUE(font->DrawText(10.0f, 10.0f, line.c_str(), 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, nullptr, false,
                                   nullptr));
        const std::vector<CTextLink>& links = getTextLinks();
        // Must be fatal: the loop indexes c.links by the drawn links' count.
        ASSERT_EQ(links.size(), c.links.size()) << line;
        for (size_t i = 0; i < links.size(); ++i) {
            const CRichTextLink got = toRichTextLink(links[i]);
            EXPECT_EQ(got.kind, c.links[i].kind);
            EXPECT_EQ(got.text, c.links[i].text);
            EXPECT_EQ(got.key, c.links[i].key);
        }
    }
}

}  // namespace
