/*
 * Checks the engine's text helpers, mostly through tables of inputs and expected results:
 * searching, editing, converting, number formatting, extraction and highlighting. Output variables
 * and buffers are filled with a marker beforehand, so a write that should not happen shows up. Two
 * pieces of state are shared between tests: the language in the localization table, which picks
 * the digit separator, and the local random generator. A test that depends on either sets it
 * first. The search functions also run on texts placed against an unreadable page, and the float
 * formatter is compared with snprintf over a million bit patterns.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/menus/tavoLocalization.h"

namespace {

// --- search and comparison ---------------------------------------------------

TEST(StringSearch, StristrWildSingleForwardScan) {
    // An index of -1 stands for a null result.
    struct Case { const char* name; const char* text; const char* pattern; int index; };
    // The scan moves forward only, and the character that breaks a partial match is used up. In
    // "aab" the first a starts "ab", the second a fails against b, and the b left over cannot
    // start a match, so the answer is -1. In "abcabd" the c breaks the first try and the next one
    // starts at index 3.
    const Case cases[] = {
        {"plain",                          "xaby",   "ab",  1},
        {"case ignored",                   "HELLO",  "eLl", 1},
        {"question mark is any character", "abc",    "a?c", 0},
        {"restart after partial match",    "abcabd", "abd", 3},
        {"failing char not retried",       "aab",    "ab",  -1},
        {"empty pattern",                  "abc",    "",    -1},
        {"pattern longer than the text",   "abc",    "abcd", -1},
        {"longer pattern of wildcards",    "ab",     "???",  -1},
        {"empty text",                     "",       "a",   -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* found = stristrWild(c.text, c.pattern);
        EXPECT_EQ(found ? static_cast<int>(found - c.text) : -1, c.index);
    }
}

// The answer is 0 for a match and 1 for anything else. It gives no order: "tan" against "tank" is
// 1 either way round.
TEST(StringSearch, WildcardCompareNeedsEqualLength) {
    struct Case { const char* text; const char* pattern; int result; };
    const Case cases[] = {
        {"Tank", "tank", 0}, {"tank", "t?nk", 0}, {"tank", "tan", 1},
        {"tan", "tank", 1},  {"tank", "tonk", 1}, {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        EXPECT_EQ(wildcardCompare(c.text, c.pattern), c.result);
    }
}

// A star has its meaning at the ends of the pattern. With a leading star the first match found
// must also end the text: in "TankTank" the first "tank" ends at 4 of 8 characters, so "*tank"
// fails although the text does end that way. An empty or null pattern matches, whereas stristrWild
// finds nothing for an empty one.
TEST(StringSearch, WildcardMatchPatterns) {
    struct Case { const char* name; const char* text; const char* pattern; bool match; };
    const Case cases[] = {
        {"trailing star: starts with",           "Tank_2",   "tank*",   true},
        {"trailing star: must be at start",      "MyTank_2", "tank*",   false},
        {"leading star: ends with",              "MyTank",   "*tank",   true},
        {"leading star: first match must end",   "TankTank", "*tank",   false},
        {"both stars: contains",                 "xTANKx",   "*tank*",  true},
        {"both stars: absent",                   "xtanx",    "*tank*",  false},
        {"no star: whole name, ? wildcard",      "tank",     "t?nk",    true},
        {"no star: longer name",                 "tanks",    "tank",    false},
        {"empty pattern",                        "any",      "",        true},
        {"lone star",                            "any",      "*",       true},
        {"stars only",                           "any",      "**",      true},
        {"null pattern",                         "any",      nullptr,   true},
        {"empty name, plain pattern",            "",         "tank",    false},
        {"name shorter than the pattern",        "ta",       "ta?",     false},
        {"leading star, pattern past the name",  "nk",       "*tank",   false},
        {"trailing star, pattern past the name", "ta",       "tank*",   false},
        {"question mark at the end",             "TANKS",    "tank?",   true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wildcardMatch(c.text, c.pattern), c.match);
        // Each row also goes through the class, so both ways of matching are held to one table.
        EXPECT_EQ(CWildcardPattern(c.pattern).Matches(c.text), c.match);
    }
}

// A pattern taken apart once answers as wildcardMatch does, for every pair
// of a set of names and patterns chosen to hit each form and its edges
// (case, "?", lengths, the scan's no-retry rule, null and empty names, the
// cut at 127 characters).
TEST(StringSearch, PatternTakenApartOnceAgreesWithWildcardMatch) {
    // The name is exactly as long as the cut and the pattern text goes well past it, so the cut
    // decides whether these two match.
    const std::string longName(127, 'a');
    const std::string longPlain(300, 'a');
    const char* names[] = {"VarnTitan", "varntitan", "VARNTITAN", "VarnTitans", "VarnTita", "xVarnTitan",
                           "aab", "ab", "", nullptr, "Tank_2", "MyTank", "TankTank", "t?nk", "tank",
                           longName.c_str()};
    const std::string patterns[] = {"VarnTitan", "varntitan", "varn?itan", "Varn*", "*Titan", "*rnTi*", "ab",
                                    "*ab", "ab*", "*ab*", "", "*", "**", "?", "t?nk", "*t?nk", "tank*",
                                    longPlain, "*" + longPlain, longPlain + "*"};
    for (const std::string& pattern : patterns) {
        // One object answers for all the names of its pattern, so anything a match left behind in
        // it would spoil a later answer.
        const CWildcardPattern taken(pattern.c_str());
        for (const char* name : names)
            EXPECT_EQ(taken.Matches(name), wildcardMatch(name, pattern.c_str()))
                << "name \"" << (name ? name : "(null)") << "\" pattern \"" << pattern << "\"";
    }
    // Null is checked on its own because the patterns above are std::string objects, which cannot
    // be built from a null pointer.
    EXPECT_TRUE(CWildcardPattern(nullptr).Matches("any"));
}

// The leading star is not part of the 127. Were only 126 a's kept behind it, the first match would
// end at 126 in a name of 127 characters, and that form needs the match to reach the end. Uncut,
// 300 a's could not match a name this short at all.
TEST(StringSearch, WildcardMatchCutsLongPatternTo127) {
    const std::string name(127, 'a');
    EXPECT_TRUE(wildcardMatch(name.c_str(), ("*" + std::string(300, 'a')).c_str()));
    EXPECT_TRUE(wildcardMatch(name.c_str(), (std::string(300, 'a') + "*").c_str()));
    EXPECT_FALSE(wildcardMatch("b", ("*" + std::string(300, 'a') + "*").c_str()));
}

// Texts that end at the last byte before a page the process may not read:
// a search or compare that looks one byte past either text's terminator
// stops the test with a fault instead of passing by luck.
class CGuardedTexts {
public:
    // Each block is two pages long: the first holds a text and the second is closed to all access.
    CGuardedTexts() {
        // Protection works on whole pages, and their size depends on the system, so it is asked
        // for at run time.
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // A reference, so the assignment below reaches the member and not a copy of it.
        for (char*& block : blocks_) {
            void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            // A failed mmap returns MAP_FAILED, which is not null. Turning it into null lets Ready
            // and the destructor use one simple test.
            block = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
            if (block != nullptr)
                mprotect(block + page_, page_, PROT_NONE);
        }
    }
    // Unmaps both pages of a block in one call, so page_ must still hold the size used for
    // mapping.
    ~CGuardedTexts() {
        for (char* block : blocks_)
            if (block != nullptr)
                munmap(block, 2 * page_);
    }
    // Has to be true before Place is called, since Place does its pointer arithmetic on the blocks
    // without a check.
    bool Ready() const { return blocks_[0] != nullptr && blocks_[1] != nullptr; }
    // The text copied so that its terminator is the last readable byte.
    const char* Place(int which, const char* text) {
        // The text and its terminator must fit in one page. With pages of 4096 bytes, "abcd"
        // starts at offset 4091 and its terminator lands on 4095, the last readable byte.
        const size_t n = std::strlen(text);
        char* at = blocks_[which] + page_ - (n + 1);
        std::memcpy(at, text, n + 1);
        // The pointer stays good until the next Place into the same block, which may overwrite the
        // text.
        return at;
    }

private:
    size_t page_ = 0;
    // Null marks a block that could not be mapped.
    char*  blocks_[2] = {nullptr, nullptr};
};

// The results are thrown away here: the check is that the calls come back without a fault. What
// they answer is checked by the tables of the other search tests.
TEST(StringSearch, SearchesNeverReadPastEitherText) {
    CGuardedTexts guarded;
    ASSERT_TRUE(guarded.Ready());
    struct Case { const char* text; const char* pattern; };
    // Both directions matter. For "abc" with "abcd" the text runs out first, for "aab" with "ab"
    // the pattern is the shorter one, and the empty strings leave a terminator as the only
    // readable byte.
    const Case cases[] = {
        {"abc", "abcd"}, {"abc", "abc"}, {"", "a"}, {"a", ""}, {"", ""}, {"ab", "???"},
        {"tank", "*tank"}, {"tank", "tank*"}, {"tank", "*tank*"}, {"tan", "*tank*"},
        {"t", "t?"}, {"aab", "ab"}, {"x", "*"}, {"abc", "*c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        // Text and pattern sit in separate blocks, so each has its own closed page right behind
        // it.
        const char* text    = guarded.Place(0, c.text);
        const char* pattern = guarded.Place(1, c.pattern);
        (void)stristrWild(text, pattern);
        (void)wildcardCompare(text, pattern);
        (void)wildcardMatch(text, pattern);
        (void)CWildcardPattern(pattern).Matches(text);
    }
}

// An empty prefix fits any text in this table, and a text shorter than the prefix never matches,
// even when it agrees as far as it goes, as "lme" does with "lmelee".
TEST(StringPredicates, Prefixes) {
    struct Case {
        const char* text;
        const char* prefix;
        bool        exact;
        bool        noCase;
    };
    const Case cases[] = {
        {"lmelee3", "lmelee", true, true}, {"LMelee", "lmelee", false, true}, {"lme", "lmelee", false, false},
        {"anything", "", true, true},      {"", "x", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.prefix);
        EXPECT_EQ(startsWith(c.text, c.prefix), c.exact);
        EXPECT_EQ(startsWithNoCase(c.text, c.prefix), c.noCase);
    }
}

TEST(StringPredicates, CharacterClasses) {
    EXPECT_TRUE(hasChar("a,b", ','));
    EXPECT_FALSE(hasChar("ab", ','));
    // Unlike strchr, the search does not count the terminator as a character of the text.
    EXPECT_FALSE(hasChar("ab", '\0'));
    EXPECT_TRUE(hasBlank("a\tb"));
    EXPECT_TRUE(hasBlank("a\nb"));
    EXPECT_TRUE(hasBlank("a b"));
    EXPECT_FALSE(hasBlank("a_b"));
    EXPECT_TRUE(hasPathSlash("a\\b"));
    EXPECT_TRUE(hasPathSlash("a/b"));
    EXPECT_FALSE(hasPathSlash("ab"));
    EXPECT_TRUE(isIntText("-120"));
    // Empty text passes because it holds nothing that is not a digit, so a caller that needs a
    // number has to test for empty text itself.
    EXPECT_TRUE(isIntText(""));
    EXPECT_FALSE(isIntText("12.5"));
    // Stricter than textToInt, which skips leading blanks.
    EXPECT_FALSE(isIntText(" 12"));
    EXPECT_EQ(countChar("a.b.c", '.'), 2);
    EXPECT_EQ(countChar("abc", '.'), 0);
    for (char c : std::string(" \t\n!\"'(),.:;?"))
        EXPECT_TRUE(isWordSeparator(c)) << int(c);
    // The length 9 is given so that the terminator at the end is tested as a character too; built
    // from the literal alone, the string would stop before it.
    for (char c : std::string("aZ0-_<>@\0", 9))
        EXPECT_FALSE(isWordSeparator(c)) << int(c);
}

// The limits are 3 and 12 characters: "Player123456" has 12 and passes, "Player1234567" has 13 and
// fails. A space or an underscore is refused at any length.
TEST(StringPredicates, UserNames) {
    struct Case { const char* text; bool valid; };
    const Case cases[] = {
        {"abc", true}, {"Player123456", true}, {"ab", false},
        {"Player1234567", false}, {"bad name", false}, {"under_score", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidUserName(c.text), c.valid) << c.text;
}

// The accepted form has a single at sign with something before it, and behind it a dot that
// neither follows the sign directly nor ends the text.
TEST(StringPredicates, EmailAddresses) {
    struct Case { const char* text; bool valid; };
    const Case cases[] = {
        {"a@b.c", true},
        {"first.last@mail.example.org", true},
        {"ab.c", false},          // no at sign
        {"a@b@c.d", false},       // two at signs
        {"a@bc", false},          // no dot
        {"a b@c.d", false},       // space
        {"@b.c", false},          // at sign first
        {"a@", false},            // nothing after the at sign
        {"a@.bc", false},         // dot right after the at sign
        {"a.b@cd", false},        // the dot is only before the at sign
        {"a@b.c.", false},        // ends with a dot
        {"a@bc.", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isEmailAddress(c.text), c.valid) << c.text;
}

// --- editing and copying ---------------------------------------------------------

TEST(StringEdit, BoundedStrcatNeverWritesPastSize) {
    struct Case {
        const char* name;
        const char* initial;
        const char* source;
        size_t      size;
        const char* expected;
        int         result;
    };
    // The result is the length the joined text would have had, as with strlcat: "xy" and "abc"
    // give 5 even when size 4 leaves only "xya". A result equal to or above the size therefore
    // means the text was cut.
    const Case cases[] = {
        {"fits",                     "xy",   "abc", 10, "xyabc", 5},
        {"cut to room left",         "xy",   "abc", 4,  "xya",   5},
        {"no room left",             "xy",   "abc", 3,  "xy",    5},
        {"empty source",             "xy",   "",    3,  "xy",    2},
        {"size zero",                "",     "abc", 0,  "",      3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        std::memcpy(buffer, c.initial, std::strlen(c.initial) + 1);
        EXPECT_EQ(boundedStrcat(buffer, c.source, c.size), c.result);
        EXPECT_STREQ(buffer, c.expected);
        // The check starts behind both the size and the text put there by the test. For size zero
        // that is max(0, 1) = 1, because byte 0 holds the terminator copied in above.
        for (size_t i = std::max(c.size, std::strlen(c.initial) + 1); i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], '#') << "byte " << i;
    }
}

// There is no terminator within the first 4 bytes, so the old length counts as 4, the result is 4
// + 3 = 7, and nothing is written.
TEST(StringEdit, BoundedStrcatOnUnterminatedDestination) {
    char buffer[8] = {'a', 'b', 'c', 'd', '#', '#', '#', '#'};
    EXPECT_EQ(boundedStrcat(buffer, "xyz", 4), 7);
    // Compared with an explicit length, since the buffer has no terminator to stop at.
    EXPECT_EQ(std::string(buffer, 8), "abcd####");
}

// The steps build on each other, as the cuts shorten the same array.
TEST(StringEdit, CutsAndLastCharacter) {
    char path[] = "data/maps\\x.lvl";
    EXPECT_STREQ(afterLastChar(path, '/'), "maps\\x.lvl");
    EXPECT_EQ(afterLastChar(path, '|'), nullptr);
    // Cuts at whichever of the two comes last: the slash is at index 4 and the backslash at 9, so
    // the text ends after "data/maps".
    EXPECT_TRUE(cutAtLastOfTwo(path, '/', '\\'));
    EXPECT_STREQ(path, "data/maps");
    // The backslash went with the cut before, so there is nothing left to find and the text stays
    // as it is.
    EXPECT_FALSE(cutAtLastOfTwo(path, '|', '\\'));
    EXPECT_TRUE(cutAtLastChar(path, 'a'));
    EXPECT_STREQ(path, "data/m");
    EXPECT_FALSE(cutAtLastChar(path, 'z'));
    EXPECT_STREQ(path, "data/m");
}

TEST(StringEdit, ReplaceCharacters) {
    char text[] = "a.b.c";
    // This function answers with the index of the character it changed, or -1, while replaceChar
    // below answers with the number of changes, or 0.
    EXPECT_EQ(replaceFirstChar(text, '.', '/'), 1);
    EXPECT_STREQ(text, "a/b.c");
    EXPECT_EQ(replaceFirstChar(text, 'z', '/'), -1);
    EXPECT_EQ(replaceChar(text, '/', '.'), 1);
    EXPECT_EQ(replaceChar(text, '.', '_'), 2);
    EXPECT_STREQ(text, "a_b_c");
    EXPECT_EQ(replaceChar(text, 'z', '_'), 0);
    char upper[] = "MiXeD 1";
    toLowerInPlace(upper);
    EXPECT_STREQ(upper, "mixed 1");
}

// The copy stays within the destination's size whatever the maximum says,
// and is always terminated there.
TEST(StringEdit, CopySkipLeadingSpacesStaysWithinTheDestination) {
    struct Case { const char* name; const char* source; size_t destSize; size_t maxChars; const char* expected; };
    // The terminator has to fit inside the size, so a size of 4 leaves room for 3 characters:
    // "abcdef" becomes "abc" whether the maximum is 4 or 99.
    const Case cases[] = {
        {"spaces skipped, cut at the maximum", "   abcdef", 8, 3,  "abc"},
        {"shorter than the maximum",           "  ab",      8, 6,  "ab"},
        {"tab is not skipped",                 "\tab",      8, 6,  "\tab"},
        {"only spaces",                        "    ",      8, 6,  ""},
        {"maximum zero",                       " ab",       8, 0,  ""},
        {"maximum equal to the size",          "abcdef",    4, 4,  "abc"},
        {"maximum above the size",             " abcdef",   4, 99, "abc"},
        {"size one holds only the end",        "abc",       1, 5,  ""},
        {"null source",                        nullptr,     4, 5,  ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char dest[16];
        std::memset(dest, '#', sizeof dest);
        copySkipLeadingSpaces(c.source, dest, c.destSize, c.maxChars);
        EXPECT_STREQ(dest, c.expected);
        // The array is larger than any size in the table, so this byte exists and must still hold
        // the marker.
        EXPECT_EQ(dest[c.destSize], '#') << "wrote past the destination";
    }
    // With a size of 0 not even a terminator may be written.
    char untouched = '#';
    copySkipLeadingSpaces("abc", &untouched, 0, 3);
    EXPECT_EQ(untouched, '#');
}

TEST(StringEdit, MaskWordWithCharacter) {
    struct Case { const char* name; const char* text; const char* word; char mask; const char* expected; };
    // The search ignores case, so an X written over "xx" matches the word again. It has to go on
    // behind each masked word, as starting over from the front would never finish. "nnoob" is
    // missed for the reason the forward scan misses "ab" in "aab": the second n breaks the first
    // try and is used up.
    const Case cases[] = {
        {"every match, any case",       "Noob, you noob", "noob", 'X', "XXXX, you XXXX"},
        {"question mark in word",       "bat bit",        "b?t",  '-', "--- ---"},
        {"scan quirk misses nnoob",     "nnoob",          "noob", 'X', "nnoob"},
        {"mask char matching the word", "xxxx",           "xx",   'X', "XXXX"},
        {"word of any character",       "abc",            "?",    '*', "***"},
        {"empty word",                  "abc",            "",     'X', "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char text[32];
        // The word is masked in place, which needs a writable copy. Masking keeps the length, so a
        // buffer that holds the text also holds the result.
        std::strcpy(text, c.text);
        maskWord(text, c.word, c.mask);
        EXPECT_STREQ(text, c.expected);
    }
}

TEST(StringEdit, MaskWordRandomCharactersFromLocalGenerator) {
    // Without the reset the characters would depend on how many draws earlier tests had made.
    resetLocalRandomForTest();
    char text[] = "so bad!";
    // A mask of '\0' asks for random characters, one draw for each character of the word. The last
    // '!' belongs to the text itself.
    maskWord(text, "BAD", '\0');
    // mwcRand from start: 496321136, 339454260, 945039999 -> mod 5: 1, 0, 4
    EXPECT_STREQ(text, "so !**!");
}

TEST(StringEdit, FillRandomBytesTakesLowByteOfEachDraw) {
    resetLocalRandomForTest();
    // The fifth byte lies past the count of 4 and must keep its marker.
    unsigned char bytes[5] = {0, 0, 0, 0, 0xEE};
    fillRandomBytes(bytes, 4);
    EXPECT_EQ(bytes[0], 112);   // 496321136 & 0xFF
    EXPECT_EQ(bytes[1], 52);
    EXPECT_EQ(bytes[2], 127);
    EXPECT_EQ(bytes[3], 41);
    EXPECT_EQ(bytes[4], 0xEE);
}

// --- conversions ---------------------------------------------------------------

TEST(StringConvert, TextToBool) {
    struct Case { const char* text; bool value; };
    // The rows fit one rule: the exact lower-case word "true", or a leading number that is not
    // zero. "0true" reads as 0, while "yes" and "TRUE" are neither.
    const Case cases[] = {
        {"1", true}, {"0", false}, {"true", true}, {"false", false},
        {"yes", false}, {"2", true}, {"10", true}, {"0true", false},
        {"TRUE", false}, {"", false}, {"-3", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textToBool(c.text), c.value) << c.text;
    EXPECT_FALSE(textToBool(nullptr));
}

TEST(StringConvert, TextToNumbers) {
    EXPECT_EQ(textToInt("42abc"), 42);
    EXPECT_EQ(textToInt("  -7"), -7);
    EXPECT_EQ(textToInt("abc"), 0);
    EXPECT_EQ(textToInt(nullptr), 0);
    // A number too large for an int stops at the nearest limit and does not wrap around.
    EXPECT_EQ(textToInt("99999999999"), INT_MAX);
    EXPECT_EQ(textToInt("-99999999999"), INT_MIN);
    EXPECT_EQ(stringToInt("123"), 123);
    // These values are exact in binary, so comparing them without a tolerance is fine.
    EXPECT_EQ(textToFloat("1.5x"), 1.5f);
    EXPECT_EQ(textToFloat("-2e1"), -20.0f);
    EXPECT_EQ(textToFloat("x"), 0.0f);
    EXPECT_EQ(stringToFloat("0.25"), 0.25f);
}

TEST(StringConvert, HexDigitsAndWords) {
    struct Digit { char c; bool ok; int value; };
    const Digit digits[] = {
        {'0', true, 0}, {'9', true, 9}, {'a', true, 10}, {'F', true, 15},
        {'g', false, 0}, {'G', false, 0}, {'x', false, 0}, {' ', false, 0},
    };
    for (const Digit& d : digits) {
        // A value no digit can have, which shows that a refused character leaves the output alone.
        int value = -1;
        EXPECT_EQ(hexDigitValue(d.c, &value), d.ok) << d.c;
        EXPECT_EQ(value, d.ok ? d.value : -1) << d.c;
    }

    struct Word { const char* text; bool ok; uint32_t value; };
    // The form is "0x" followed by exactly eight digits in either case; one digit more or fewer is
    // refused. Since 0xFFFFFFFF is a valid result, failure can be told only from the returned
    // bool.
    const Word words[] = {
        {"0x0000ff10", true, 65296u},
        {"0xDEADbeef", true, 0xDEADBEEFu},
        {"0xFFFFFFFF", true, 0xFFFFFFFFu},
        {"0x0000", false, 0},
        {"0x0000ff100", false, 0},
        {"0x0000fg10", false, 0},
        {"000000ff10", false, 0},
        {"", false, 0},
    };
    for (const Word& w : words) {
        // On failure the variable must still hold this start value.
        uint32_t value = 0x12345678u;
        EXPECT_EQ(parseHex32(w.text, &value), w.ok) << w.text;
        EXPECT_EQ(value, w.ok ? w.value : 0x12345678u) << w.text;
    }
}

// Longer results are cut without any sign to the caller: 5000 characters go in and 1023 come out.
TEST(StringConvert, FormatAndLowerAreCutAt1023) {
    std::string out = "old";
    formatToString(out, "%s-%d", "abc", 12);
    EXPECT_EQ(out, "abc-12");
    formatToString(out, "%s", std::string(5000, 'x').c_str());
    EXPECT_EQ(out, std::string(1023, 'x'));

    EXPECT_EQ(toLowerString("MiXeD Text"), "mixed text");
    EXPECT_EQ(toLowerString(std::string(2000, 'Q')), std::string(1023, 'q'));
}

TEST(StringConvert, FileNamesAndPrefixes) {
    struct Case { const char* text; const char* expected; };
    const Case names[] = {
        {"dir/sub/file.txt", "file.txt"},
        {"c:\\dir\\file.txt", "file.txt"},
        {"a\\b/c.txt", "b/c.txt"},   // a backslash wins over later slashes
        {"file.txt", "file.txt"},
        {"dir/", ""},
    };
    for (const Case& c : names)
        EXPECT_EQ(fileNameOfPath(c.text), c.expected) << c.text;

    // The prefix is compared without case and removed: "data/maps/" is 10 characters, which leaves
    // "x.lvl".
    EXPECT_EQ(stripPrefixOrPath("data/maps/x.lvl", "DATA/maps/"), "x.lvl");
    // The prefix does not occur, so the directories are dropped as fileNameOfPath would do.
    EXPECT_EQ(stripPrefixOrPath("other/x.lvl", "data/"), "x.lvl");
    // Found further in: what follows the match, never a cut through the text.
    EXPECT_EQ(stripPrefixOrPath("ab/data/x", "data/"), "x");
    // A match inside the path wins over the file name rule, so "maps/x" keeps its directory.
    EXPECT_EQ(stripPrefixOrPath("c:\\q\\data/maps/x", "DATA/"), "maps/x");
}

// --- numbers to text -----------------------------------------------------------

// The float formatter writes the text "%f" gives, on a table of values
// that show the rounding (half to even at the sixth decimal, carries into
// the integer part), signs (negative zero, negatives rounding to zero),
// subnormals, the edge where it hands over to snprintf, and non-finite
// values; then on a million random bit patterns.
std::string printfF(float v) {
    // The longest text is that of the largest float with a minus sign: 1 + 39 + 1 + 6 = 47
    // characters, and the terminator comes on top.
    char buffer[kFloatTextSize];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(v));
    return buffer;
}

// Also checks on every call that the returned length leaves out the terminator and agrees with the
// text.
std::string fixedF(float v) {
    char buffer[kFloatTextSize];
    const size_t n = formatFloatFixed(v, buffer);
    EXPECT_EQ(n, std::strlen(buffer));
    return buffer;
}

TEST(StringNumbers, FloatFormatterWritesWhatPrintfWrites) {
    struct Case { const char* name; float value; const char* text; };
    const Case cases[] = {
        {"zero",                         0.0f,           "0.000000"},
        {"negative zero",                -0.0f,          "-0.000000"},
        {"one",                          1.0f,           "1.000000"},
        {"a tenth (not exact)",          0.1f,           "0.100000"},
        {"half a millionth, tie to even", 0.0000005f,    "0.000000"},
        {"negative tiny",                -1e-9f,         "-0.000000"},
        {"carry into the integer",       0.9999996f,     "1.000000"},
        {"large below the hand-over",    17592186044415.0f, "17592186044416.000000"},
        {"hand-over to snprintf",        17592186044416.0f, "17592186044416.000000"},
        {"largest float",                3.4028235e38f,  "340282346638528859811704183484516925440.000000"},
        {"smallest subnormal",           1.4e-45f,       "0.000000"},
        {"negative fraction",            -2.5f,          "-2.500000"},
        {"a typical fill",               0.73f,          "0.730000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The literal pins the text itself, and the second check makes sure that snprintf on this
        // platform gives the same.
        EXPECT_EQ(fixedF(c.value), c.text);
        EXPECT_EQ(fixedF(c.value), printfF(c.value));
    }
    // The expected text comes from snprintf because the C library decides how a NaN is spelled.
    for (const float v : {INFINITY, -INFINITY, NAN, -NAN})
        EXPECT_EQ(fixedF(v), printfF(v));

    // Ties at the sixth decimal: k + 0.5 millionths for exactly representable k/2^n.
    for (int i = 0; i < 4096; ++i) {
        // Both divisors are powers of two, so the division is exact and v is i / 2^21 with no
        // rounding of its own.
        const float v = static_cast<float>(i) / 2048.0f / 1024.0f;   // multiples of 2^-21
        ASSERT_EQ(fixedF(v), printfF(v)) << i;
    }

    // A fixed start value makes each run draw the same numbers, so a failure can be repeated. It
    // must not be zero, because the shifts and exclusive ors below would then give zero for ever.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 1000000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The value comes from the upper half, while the choice made next uses the two lowest
        // bits.
        uint32_t bits = static_cast<uint32_t>(state >> 32);
        // Three in four draws are kept to the exponents most values have
        // (2^-30 to 2^50), the rest are any bit pattern.
        if ((state & 3) != 0)
            bits = (bits & 0x807FFFFFu) | ((97u + static_cast<uint32_t>(state >> 8) % 80u) << 23);
        float v;
        // Copying the bytes turns the bit pattern into a float without breaking the aliasing
        // rules.
        std::memcpy(&v, &bits, sizeof v);
        // An ASSERT, so the loop stops at the first difference and does not print up to a million
        // of them.
        ASSERT_EQ(fixedF(v), printfF(v)) << "bits 0x" << std::hex << bits;
    }
}

TEST(StringNumbers, IntToGroupedStringWithComma) {
    // The language is global and decides the separator, so it is set here and not taken over from
    // an earlier test.
    localizationTable().language = 0;
    struct Case { int value; const char* text; };
    // INT_MIN is the hard case, as its positive value does not fit an int. 1000001 checks that the
    // zeros inside a group are kept: "001", not "1".
    const Case cases[] = {
        {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {-1000, "-1,000"},
        {1234567, "1,234,567"}, {1000001, "1,000,001"}, {1000000000, "1,000,000,000"},
        {INT_MAX, "2,147,483,647"}, {INT_MIN, "-2,147,483,648"}, {-5, "-5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(intToGroupedString(c.value), c.text) << c.value;
}

TEST(StringNumbers, IntToGroupedStringFollowsLanguage) {
    localizationTable().language = 1;
    EXPECT_EQ(intToGroupedString(1234567), "1.234.567");
    // Puts back the language the other tests expect, and shows that a change takes effect on the
    // very next call.
    localizationTable().language = 0;
    EXPECT_EQ(intToGroupedString(1234567), "1,234,567");
}

TEST(StringNumbers, GroupDigitsInPlace) {
    localizationTable().language = 0;
    struct Case { const char* text; const char* expected; };
    // The sign does not count as a digit: "-999" has four characters but gets no comma. Text that
    // is not an integer as a whole is left as it was, even where part of it could be grouped.
    const Case cases[] = {
        {"12345", "12,345"}, {"-1000", "-1,000"}, {"999", "999"}, {"-999", "-999"},
        {"1000", "1,000"}, {"-12345", "-12,345"}, {"12a", "12a"},
        {"12a45", "12a45"}, {"", ""}, {"1-000", "1-000"},
        {"99999999999", "99999999999"},   // does not fit an int: left alone
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        groupDigitsInPlace(text);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(StringNumbers, FormatDuration) {
    struct Case { int64_t seconds; const char* text; };
    // The larger the span, the coarser the text: seconds are shown only below an hour. 3661 is 1
    // hour, 1 minute and 1 second, and the second is dropped. 90061 is 86400 + 3600 + 60 + 1,
    // written as day, hour and minute. The last row is about 259 billion seconds, far outside 32
    // bits, so its product is computed in 64 bits.
    const Case cases[] = {
        {0, "0 seconds"}, {1, "1 second"}, {59, "59 seconds"},
        {-5, "0 seconds"}, {INT64_MIN, "0 seconds"},   // no negative spans
        {60, "1 minute, 0 seconds"}, {61, "1 minute, 1 second"}, {121, "2 minutes, 1 second"},
        {3661, "1 hour, 1 minute"}, {7320, "2 hours, 2 minutes"},
        {90061, "1 day, 1 hour, 1 minute"}, {172800, "2 days, 0 hours, 0 minutes"},
        {int64_t(3000000) * 86400, "3000000 days, 0 hours, 0 minutes"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        formatDuration(c.seconds, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.text) << c.seconds;
    }
}

TEST(StringNumbers, FormatDurationClock) {
    struct Case { int64_t seconds; const char* text; };
    // The form is hours, a dot, minutes, a colon and seconds: 3725 = 3600 + 2 * 60 + 5 gives
    // "01.02:05". Days are put in front from 86400 on, where the clock starts again at zero.
    const Case cases[] = {
        {0, "00.00:00"}, {3725, "01.02:05"}, {86399, "23.59:59"},
        {86400, "1 day, 00.00:00"}, {90061, "1 day, 01.01:01"}, {2 * 86400 + 3725, "2 days, 01.02:05"},
        {-3725, "00.00:00"}, {INT64_MIN, "00.00:00"},   // no negative spans
    };
    for (const Case& c : cases) {
        char buffer[64];
        formatDurationClock(c.seconds, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.text) << c.seconds;
    }
}

TEST(StringNumbers, DurationsStayInSmallBuffers) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // A size of 5 leaves 4 characters and the terminator, so byte 5 is the first that must stay
    // untouched.
    formatDuration(90061, buffer, 5);
    EXPECT_STREQ(buffer, "1 da");
    EXPECT_EQ(buffer[5], '#');
    formatDurationClock(90061, buffer, 5);
    EXPECT_STREQ(buffer, "1 da");
    EXPECT_EQ(buffer[5], '#');
}

// --- extraction and replacement --------------------------------------------------

TEST(StringExtract, QuotedAndBetween) {
    std::string out = "untouched";
    EXPECT_TRUE(extractQuoted("say \"hi there\" now", '"', out));
    EXPECT_EQ(out, "hi there");
    // Two marks side by side are a match with nothing in it, so the answer is true and the output
    // becomes empty.
    EXPECT_TRUE(extractQuoted("a''b", '\'', out));
    EXPECT_EQ(out, "");
    out = "untouched";
    // On failure the output keeps its old contents, so the caller must look at the result before
    // using it.
    EXPECT_FALSE(extractQuoted("say \"hi", '"', out));
    EXPECT_FALSE(extractQuoted("none", '"', out));
    EXPECT_EQ(out, "untouched");

    // Takes everything from the first opening mark to the first closing mark behind it and does
    // not count nesting, so the inner "(" stays in the text.
    EXPECT_TRUE(extractBetween("f(a(b)c)", '(', ')', out));
    EXPECT_EQ(out, "a(b");
    out = "untouched";
    EXPECT_FALSE(extractBetween("f(abc", '(', ')', out));
    // A closing mark ahead of the opening one does not count.
    EXPECT_FALSE(extractBetween("f)abc(", '(', ')', out));
    EXPECT_EQ(out, "untouched");
}

// Content that is too long still answers true, so the caller cannot tell from the result that it
// was cut.
TEST(StringExtract, LongContentIsCutAt255) {
    const std::string text = "[" + std::string(300, 'z') + "]";
    std::string out;
    EXPECT_TRUE(extractBetween(text.c_str(), '[', ']', out));
    EXPECT_EQ(out, std::string(255, 'z'));
    const std::string quoted = "'" + std::string(300, 'q') + "'";
    EXPECT_TRUE(extractQuoted(quoted.c_str(), '\'', out));
    EXPECT_EQ(out, std::string(255, 'q'));
}

TEST(StringReplace, FirstMatchOnly) {
    struct Case {
        const char* name;
        bool        noCase;
        const char* text;
        const char* find;
        const char* replacement;
        bool        found;
        const char* expected;
    };
    // Only the variant that ignores case treats "?" as a wildcard: "a?c" takes the whole of "abc"
    // there, and finds nothing in the exact variant. Whenever nothing is found, the output keeps
    // "old" and does not receive the text.
    const Case cases[] = {
        {"exact",                      false, "hello world", "world", "there", true,  "hello there"},
        {"only the first",             false, "a-a-a",       "-",     "+",     true,  "a+a-a"},
        {"exact is case sensitive",    false, "Hello World", "world", "you",   false, "old"},
        {"exact has no wildcard",      false, "abc",         "a?c",   "x",     false, "old"},
        {"empty find",                 false, "abc",         "",      "x",     false, "old"},
        {"no case",                    true,  "Hello World", "WORLD", "you",   true,  "Hello you"},
        {"no case with wildcard",      true,  "abc",         "a?c",   "x",     true,  "x"},
        {"no case absent",             true,  "abc",         "d",     "x",     false, "old"},
        {"replacement empty",          true,  "abc",         "b",     "",      true,  "ac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "old";
        const bool found = c.noCase ? replaceFirstNoCase(c.text, c.find, c.replacement, out)
                                    : replaceFirst(c.text, c.find, c.replacement, out);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(StringReplace, WorksInPlaceAndCutsAt8191) {
    std::string text = "aXb";
    // Source and output are the same string here, so the result has to be complete before it is
    // assigned; writing to the output earlier would destroy the text still being read.
    EXPECT_TRUE(replaceFirst(text.c_str(), "X", "YYYY", text));
    EXPECT_EQ(text, "aYYYYb");
    EXPECT_TRUE(replaceFirstNoCase(text.c_str(), "yyyy", "", text));
    EXPECT_EQ(text, "ab");

    // The full result would be 8000 + 100 + 500 = 8600 characters. The cut at 8191 keeps the whole
    // replacement and the first 91 b's, which is why the last character is a b.
    const std::string big = std::string(8000, 'a') + "X" + std::string(500, 'b');
    std::string out;
    EXPECT_TRUE(replaceFirst(big.c_str(), "X", std::string(100, 'r').c_str(), out));
    EXPECT_EQ(out.size(), 8191u);
    EXPECT_EQ(out.substr(8000, 100), std::string(100, 'r'));
    EXPECT_EQ(out.back(), 'b');
}

// --- highlighting --------------------------------------------------------------------

TEST(StringHighlight, HighlightsStandaloneWordsFromOffset) {
    std::string out = "go go";
    // The result is the offset just behind the closing tag, 4 + 2 + 3 = 9, from which the next
    // call can go on.
    EXPECT_EQ(highlightWord(out.c_str(), "go", '1', true, out, 0), 9);
    EXPECT_EQ(out, "<.1>go<.> go");
    // The second word starts at 10, behind the space, so the answer is 10 + 9 = 19, the length of
    // the whole text.
    EXPECT_EQ(highlightWord(out.c_str(), "go", '1', true, out, 9), 19);
    EXPECT_EQ(out, "<.1>go<.> <.1>go<.>");
    // An offset equal to the length is allowed; there is just nothing left to find.
    EXPECT_EQ(highlightWord(out.c_str(), "go", '1', true, out, 19), -1);
    EXPECT_EQ(out, "<.1>go<.> <.1>go<.>");
}

TEST(StringHighlight, WhereAWordIsLeftAlone) {
    struct Case {
        const char* name;
        const char* text;
        bool        exact;
        int         result;
        const char* expected;   // out afterwards ("old" when untouched)
    };
    // A word that is found but left alone still gives the offset behind it, such as 2 for "goat",
    // so a caller can move on; -1 means there was no match. A word already behind an opening tag
    // is not wrapped again. A "<" counts as a tag only in the right form, so "go<b" is highlighted
    // and "go<.>" is not.
    const Case cases[] = {
        {"inside a longer word",           "goat",          true,  2,  "old"},
        {"end of a longer word",           "ergo",          true,  4,  "old"},
        {"directly after an opening tag",  "<.2>go",        true,  6,  "old"},
        {"directly before a tag",          "go<.>",         true,  2,  "old"},
        {"punctuation around",             "(go)",          true,  10, "(<.5>go<.>)"},
        {"after a closing tag",            "<.>go",         true,  12, "<.><.5>go<.>"},
        {"before a plain <",               "go<b",          true,  9,  "<.5>go<.><b"},
        {"exact misses other case",        "Go",            true,  -1, "old"},
        {"no case keeps text's case",      "Go",            false, 9,  "<.5>Go<.>"},
        {"absent",                         "stop",          true,  -1, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "old";
        EXPECT_EQ(highlightWord(c.text, "go", '5', c.exact, out, 0), c.result);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(StringHighlight, BadOffsetsAndLongInput) {
    std::string out = "old";
    EXPECT_EQ(highlightWord("go", "go", '1', true, out, -1), -1);
    // The text has 2 characters, so 3 lies outside it, while 2 would still be allowed.
    EXPECT_EQ(highlightWord("go", "go", '1', true, out, 3), -1);
    EXPECT_EQ(highlightWord("go", "", '1', true, out, 0), -1);
    EXPECT_EQ(out, "old");

    // The tags add 7 characters to 1103, and the 1110 are cut to 1023. The result of 9 is not
    // affected, as it lies well before the cut.
    const std::string text = "go " + std::string(1100, 'x');
    EXPECT_EQ(highlightWord(text.c_str(), "go", '1', true, out, 0), 9);
    EXPECT_EQ(out.size(), 1023u);
    EXPECT_EQ(out.compare(0, 10, "<.1>go<.> "), 0);

    // The word searched is its first 127 characters.
    const std::string longWord(200, 'w');
    // The text holds a run of just 127 w's, so the 200-character word can be found only after it
    // has been shortened.
    const std::string words = "a " + std::string(127, 'w') + " b";
    EXPECT_EQ(highlightWord(words.c_str(), longWord.c_str(), '1', true, out, 0), 2 + 127 + 7);
}

TEST(StringHighlight, AllWords) {
    std::string text = "go, go and go";
    // Input and output are the same string again. Each word is searched from behind the one
    // before, so the tags just inserted are not gone over again.
    EXPECT_TRUE(highlightAllWords(text.c_str(), 0, "GO", '3', false, text));
    EXPECT_EQ(text, "<.3>go<.>, <.3>go<.> and <.3>go<.>");

    // Found but never highlighted still answers true; nothing found is false.
    std::string other;
    // The word is found at the start of "gone", but letters follow it, so it gets no tags.
    EXPECT_TRUE(highlightAllWords("gone", 0, "go", '3', true, other));
    EXPECT_EQ(other, "gone");
    EXPECT_FALSE(highlightAllWords("stop", 0, "go", '3', true, other));
    // The output receives the text even when nothing was found, unlike with highlightWord, which
    // leaves it alone.
    EXPECT_EQ(other, "stop");

    // At most 32 calls.
    std::string many;
    // The 40 words take 120 characters, and 32 pairs of tags add 224. The total of 344 is far
    // below the cut at 1023, so only the limit on calls can leave the last 8 words plain.
    for (int i = 0; i < 40; ++i)
        many += "go ";
    EXPECT_TRUE(highlightAllWords(many.c_str(), 0, "go", '1', true, many));
    size_t marks = 0;
    for (size_t p = many.find("<.1>"); p != std::string::npos; p = many.find("<.1>", p + 1))
        ++marks;
    EXPECT_EQ(marks, 32u);
}

}  // namespace

TEST(StringPredicates, StringDiffersFromAndEmptyLists) {
    struct Case {
        const char* label;
        std::string text;
        const char* other;
        bool        differs;
    };
    // A null pointer counts as empty text, so it equals "" and differs from "a".
    const Case cases[] = {
        {"equal", "abc", "abc", false},
        {"case counts", "abc", "ABC", true},
        {"prefix", "abc", "ab", true},
        {"longer other", "ab", "abc", true},
        {"both empty", "", "", false},
        {"null is empty", "", nullptr, false},
        {"null against text", "a", nullptr, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stringDiffersFrom(c.text, c.other), c.differs) << c.label;
    EXPECT_TRUE(isEmptyStringList({}));
    // What counts is the number of entries: a list with one empty string in it is not empty.
    EXPECT_FALSE(isEmptyStringList({""}));
}
