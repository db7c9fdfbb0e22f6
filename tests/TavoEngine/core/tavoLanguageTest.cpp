// The language table: names, the fonts each language wants, and the
// language start-up and the switch select.

#include <gtest/gtest.h>

#include "TavoEngine/core/tavoLanguage.h"
#include "TavoEngine/menus/tavoMenuServices.h"

namespace {

// One language as the table must report it: its exact name, its index, and the font numbers
// expected once it is selected.
struct LanguageCase {
    const char* name;
    int         index;
    int         font;
    int         fallbackFont;
};

const LanguageCase kLanguages[] = {
    {"English", 0, 0, 0},    {"Russian", 8, 0, 11},  {"Serbian", 9, 0, 11},  {"Czech", 11, 0, 11},
    {"Polish", 10, 0, 0},    {"schinese", 13, 12, 0}, {"Portuguese", 14, 0, 0}, {"japanese", 15, 13, 0},
    {"korean", 16, 14, 0},   {"tchinese", 17, 15, 0},
};

TEST(LanguageTest, FontsOfEachLanguage) {
    for (const LanguageCase& c : kLanguages) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(languageIndexByName(c.name), c.index);
        selectLanguage(c.index);
        EXPECT_EQ(selectedLanguage(), c.index);
        EXPECT_STREQ(languageName(c.index), c.name);
        EXPECT_EQ(languageFont(), c.font);
        EXPECT_EQ(languageFallbackFont(), c.fallbackFont);
    }
    // The selection outlives the test, so it goes back to index 0, English.
    selectLanguage(0);
}

TEST(LanguageTest, NamesAndIndexesOutsideTheTable) {
    // Lookup ignores case; an unknown or null name falls back to 0, which can't be told from a
    // match on English.
    EXPECT_EQ(languageIndexByName("KOREAN"), 16);
    EXPECT_EQ(languageIndexByName("Klingon"), 0);
    EXPECT_EQ(languageIndexByName(nullptr), 0);
    EXPECT_EQ(languageName(kLanguageCount), nullptr);
    EXPECT_EQ(languageName(-1), nullptr);
    // Selecting 16 first shows that the out-of-range index really resets the selection to 0, not
    // that it was 0 all along.
    selectLanguage(16);
    selectLanguage(kLanguageCount);
    EXPECT_EQ(selectedLanguage(), 0);
    selectLanguage(-3);
    EXPECT_EQ(languageFont(), 0);
}

// setLanguage must change the same selection that selectedLanguage and the font calls read.
TEST(LanguageTest, SetLanguageSelectsIt) {
    setLanguage(11);
    EXPECT_EQ(selectedLanguage(), 11);
    EXPECT_EQ(languageFallbackFont(), 11);
    setLanguage(0);
    EXPECT_EQ(selectedLanguage(), 0);
}

}  // namespace
