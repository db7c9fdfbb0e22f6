// The localisation table file read into the stand-in table: its line
// kinds, the column of a table row, macros, line ends, a missing file, and
// the game's own table holding the keys its menu panes show.

#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoLocalize.h"
#include "tests/support/testPacks.h"

namespace {

// UTF-16 big-endian with its mark; each char16_t one unit.
std::string utf16be(const std::u16string& text) {
    // The mark holds no zero byte, so a plain literal is enough here. The units that follow can
    // contain zeros and are pushed one byte at a time.
    std::string out = "\xFE\xFF";
    for (char16_t c : text) {
        // High byte first, to agree with the mark. Units are not checked for pairing, so a fixture
        // gets exactly the units it was given.
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

// The preset survives a failed lookup, so a missing key and an empty text give different results.
std::u16string textOf(const char* key) {
    std::u16string out = u"<absent>";
    getLocalizedString(nameHash(key), out);
    return out;
}

// Clears the shared table on both sides of each test and unmounts the packs afterwards, so neither
// keys nor files reach the next test.
class LocalizeTableTest : public testing::Test {
protected:
    void SetUp() override { localizeClear(); }
    void TearDown() override {
        localizeClear();
        unmountAllPacks();
    }
};

TEST_F(LocalizeTableTest, LineKinds) {
    // The macro line comes before the row that uses it. Short has no closing "][" after its column
    // and is expected to be empty, but its key still exists. Wide is the last line and has no line
    // end.
    const std::u16string table =
        u"// a comment=not a text\n"
        u"Plain=plain text\r\n"
        u"Row\t][\tEnglish words\t][\tDeutsche W\u00f6rter\t][\n"
        u"Short ][ only one\n"
        u"_1_==\u00b6\n"
        u"Macro=one_1_two\n"
        u"Trailing=kept inner  blanks   \n"
        u"no separator at all\n"
        u"=no key\n"
        u"Wide=\u4e2d\u6587";
    test_packs::mountMembers({{"data/Local/table.txt", utf16be(table)}});
    struct Case {
        const char*    key;
        // Passed straight to the loader as a column number; no language is involved here.
        int            column;
        std::u16string text;
    } cases[] = {
        {"Plain", 0, u"plain text"},
        {"Row", 0, u"English words"},
        {"Row", 1, u"Deutsche W\u00f6rter"},
        {"Row", 2, u""},
        {"Short", 0, u""},
        {"Macro", 0, u"one\u00b6two"},
        {"Trailing", 0, u"kept inner  blanks"},
        {"Wide", 0, u"\u4e2d\u6587"},
        {"// a comment", 0, u"<absent>"},
        {"_1_", 0, u"<absent>"},
    };
    for (const Case& c : cases) {
        // The "<absent>" cases only mean something if nothing is left from the load before.
        localizeClear();
        ASSERT_TRUE(loadLocalizationTable("data/Local/table.txt", c.column));
        EXPECT_EQ(textOf(c.key), c.text) << c.key << " column " << c.column;
    }
}

TEST_F(LocalizeTableTest, KeyTestsByNameAndByHash) {
    // Stored directly without a file. A key with an empty text must still count as present.
    localizeText("Known", "text");
    localizeText("Empty", "");
    struct Case {
        const char* key;
        bool        exists;
    } cases[] = {{"Known", true}, {"Empty", true}, {"known", false}, {"Unknown", false}, {"", false}};
    for (const Case& c : cases) {
        // Name and hash are two ways to the same entry and must agree, for the empty name and the
        // wrong case too.
        EXPECT_EQ(localTextExists(c.key), c.exists) << c.key;
        EXPECT_EQ(isLocalizedKey(nameHash(c.key)), c.exists) << c.key;
    }
    EXPECT_FALSE(localTextExists(nullptr));
}

TEST_F(LocalizeTableTest, MissingFileLeavesTheTable) {
    // Stored beforehand to show that a failed load does not empty the table first.
    localizeText("Kept", "kept");
    EXPECT_FALSE(loadLocalizationTable("data/Local/none.txt", 0));
    EXPECT_FALSE(loadLocalizationTable(nullptr, 0));
    EXPECT_EQ(textOf("Kept"), u"kept");
}

TEST_F(LocalizeTableTest, OddAndEmptyFilesAreReadSafely) {
    test_packs::mountMembers({{"data/Local/empty.txt", ""},
                              {"data/Local/odd.txt", utf16be(u"A=b") + std::string(1, '\0')},
                              {"data/Local/mark.txt", "\xFE"}});
    // A file that exists but holds no rows counts as loaded, unlike a missing one.
    EXPECT_TRUE(loadLocalizationTable("data/Local/empty.txt", 0));
    EXPECT_TRUE(loadLocalizationTable("data/Local/mark.txt", 0));
    EXPECT_TRUE(loadLocalizationTable("data/Local/odd.txt", 0));
    // The row before the stray byte is kept, though it has no line end.
    EXPECT_EQ(textOf("A"), u"b");
}

TEST_F(LocalizeTableTest, TheGameTableHoldsThePanesTexts) {
    test_packs::mountMembers({{kLocalizationTableFile, test_packs::sourceText(kLocalizationTableFile)}});
    // ASSERT_ because without a loaded table each key below would fail for the same reason.
    ASSERT_TRUE(loadLocalizationTable(kLocalizationTableFile, 0));
    for (const char* key : {"_chat_", "_gamelog_", "_patchnotes_", "_faq_", "MenuResume", "TipResume"})
        EXPECT_TRUE(localTextExists(key)) << key;
}

}  // namespace
