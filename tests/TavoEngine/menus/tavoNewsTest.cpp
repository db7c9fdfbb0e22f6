// The news ticker's messages: the "news" command's sub-commands, the
// measuring the ticker lays them out by, and the frame-rate readout that
// shares the start screen with them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/menus/tavoHudReadouts.h"
#include "TavoEngine/menus/tavoNews.h"
#include "TavoEngine/util/tavoConsole.h"
#include "tests/support/menuTextFixtures.h"

namespace {

// Runs console lines through the news command, then checks the message list they leave, the sizes
// measured for it and the text runs drawn from it. The command tests compare each message's text,
// link and separator flag, in order, with tables of expected rows. The list outlives a single
// test, so it is reset before each use and again at the end. The measuring tests take their
// expected widths straight from the font through WidthOf, so no pixel width is fixed in the test.
struct Expected {
    const char* text;
    const char* link;
    bool        noSeparator;
};

// Each case starts from an empty list, so its messages are the whole outcome and not an addition.
// In the first case "first" is gone after the clear, which leaves two rows, and ADDMSG in capitals
// works like addMsg.
TEST(NewsCommand, LinesFillTheList) {
    struct Case {
        const char*           name;
        std::vector<const char*> lines;
        std::vector<Expected> messages;
    };
    const Case cases[] = {
        {"clear then two messages",
         {"news addMsg first", "news clear", "news addMsg \"two words\"", "news ADDMSG third noSep"},
         {{"two words", "", false}, {"third", "", true}}},
        {"a link, with and without a gap",
         {"news addLink Notes https://example.org/n", "news addLink Shop https://example.org/s noSep"},
         {{"Notes", "https://example.org/n", false}, {"Shop", "https://example.org/s", true}}},
        {"noSep where the link belongs is the link", {"news addLink Notes noSep"}, {{"Notes", "noSep", false}}},
        {"an unquoted text keeps its first word", {"news addMsg two words"}, {{"two", "", false}}},
        {"too few words or an unknown sub-command change nothing",
         {"news", "news addMsg", "news addLink Notes", "news request", "news drop x"},
         {}},
    };
    for (const Case& c : cases) {
        newsResetForTest();
        for (const char* line : c.lines) consoleExecute(line);
        const std::vector<CNewsMessage>& news = newsMessages();
        // Stops the test on a size mismatch, because the loop below indexes the expected rows by
        // the list's own size.
        ASSERT_EQ(news.size(), c.messages.size()) << c.name;
        for (size_t i = 0; i < news.size(); ++i) {
            EXPECT_EQ(news[i].text, c.messages[i].text) << c.name << " #" << i;
            EXPECT_EQ(news[i].link, c.messages[i].link) << c.name << " #" << i;
            EXPECT_EQ(news[i].noSeparator, c.messages[i].noSeparator) << c.name << " #" << i;
        }
    }
    newsResetForTest();
}

// "request" hands its address to the game's downloader and changes the
// list only through the page's own lines.
class CRecordingDownloader : public INewsDownloader {
public:
    // Only records the address and reports success. No page ever arrives, so the list can change
    // only through the console lines of the test.
    bool Download(const char* address) override {
        addresses.push_back(address);
        return true;
    }
    std::vector<std::string> addresses;
};

TEST(NewsCommand, RequestHandsTheAddressToTheDownloader) {
    struct Case {
        const char*              name;
        const char*              line;
        std::vector<std::string> addresses;
    };
    const Case cases[] = {
        {"an address", "news request https://127.0.0.1/news.txt", {"https://127.0.0.1/news.txt"}},
        {"any letter case", "news REQUEST https://127.0.0.1/a", {"https://127.0.0.1/a"}},
        {"no address", "news request", {}},
    };
    CRecordingDownloader downloader;
    // The downloader is a local installed by address, so it has to be taken out again before the
    // test returns.
    installNewsDownloader(&downloader);
    for (const Case& c : cases) {
        newsResetForTest();
        downloader.addresses.clear();
        // One message goes in first, so a size of 1 afterwards shows that the request neither
        // cleared the list nor added to it.
        consoleExecute("news addMsg kept");
        consoleExecute(c.line);
        EXPECT_EQ(downloader.addresses, c.addresses) << c.name;
        EXPECT_EQ(newsMessages().size(), 1u) << c.name;
    }
    installNewsDownloader(nullptr);
    EXPECT_TRUE(consoleExecute("news request https://127.0.0.1/b")) << "without a downloader nothing starts";
    newsResetForTest();
}

class NewsMeasure : public menu_text::CMenuTextTest {
protected:
    void SetUp() override {
        CMenuTextTest::SetUp();
        newsResetForTest();
        hudReadoutsResetForTest();
    }
    void TearDown() override {
        newsResetForTest();
        hudReadoutsResetForTest();
        CMenuTextTest::TearDown();
    }
    // getFont gets the scale by pointer, and the measuring uses whatever value it leaves there.
    // Without a font the result is 0, which is why callers first assert a width above 0: otherwise
    // two zeros would compare equal.
    static float WidthOf(const char* text, float scale) {
        float s = scale;
        const CFont* font = getFont(kFontGunner, &s);
        float w = 0.0f, h = 0.0f;
        if (font != nullptr) font->MeasureText(text, s, w, h);
        return w;
    }
};

TEST_F(NewsMeasure, AddedMessagesAreMeasuredInTheTickersFontAndScale) {
    consoleExecute("news addMsg Hello");
    EXPECT_EQ(newsMessages()[0].width, 0.0f) << "not measured before the ticker asks";
    const float hello = WidthOf("Hello", 1.0f);
    ASSERT_GT(hello, 0.0f);

    newsMeasure(kFontGunner, 1.0f);
    EXPECT_FLOAT_EQ(newsMessages()[0].width, hello);
    EXPECT_GT(newsMessages()[0].height, 0.0f);

    // A message added later is measured at the next call, the first again.
    consoleExecute("news addMsg Hello!!");
    newsMeasure(kFontGunner, 1.0f);
    EXPECT_FLOAT_EQ(newsMessages()[1].width, WidthOf("Hello!!", 1.0f));

    // A new scale (the screen size changed) measures again.
    newsMeasure(kFontGunner, 2.0f);
    EXPECT_FLOAT_EQ(newsMessages()[0].width, WidthOf("Hello", 2.0f));
    EXPECT_GT(newsMessages()[0].width, hello);
}

TEST_F(NewsMeasure, TheTickerPlacesSeparatorsByTheMeasuredWidth) {
    newsAddMessage("One", false, "");
    newsAddMessage("Two", false, "");
    setNewsScrollPosition(10.0f);
    // Drops what was logged before, so the three runs counted below come from the ticker alone:
    // "One", the separator and "Two". No separator follows the last message.
    ClearLog();
    MenuTextBlock b = TextBlock();
    drawNewsTicker(0.0f, 100.0f, b);
    const auto runs = TextRuns();
    ASSERT_EQ(runs.size(), 3u);
    const float one = WidthOf("One", b.textScale);
    ASSERT_GT(one, 0.0f);
    EXPECT_EQ(Narrow(runs[1].text), "|");
    // The separator stands 35 past the end of the first message and the next message 80 past it.
    // The separator adds to the rounded-down start, while the message rounds the whole sum down: a
    // width of 40.5 would give 85.5 and 130.
    EXPECT_FLOAT_EQ(runs[1].x, std::floor(10.0f) + one + 35.0f);
    EXPECT_FLOAT_EQ(runs[2].x, std::floor(10.0f + one + 80.0f));
}

TEST_F(NewsMeasure, FrameRateWithoutAPingHasNoPingLine) {
    ClearLog();
    MenuTextBlock b = TextBlock();
    drawFramesPerSecond(100.0f, 200.0f, b);
    const auto runs = TextRuns();
    ASSERT_EQ(runs.size(), 1u) << "only the frame rate";
    EXPECT_EQ(Narrow(runs[0].text), "0") << "no window completed yet";
}

}  // namespace
