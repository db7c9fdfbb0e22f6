/*
 * Checks the console line record from raw text to typed values: how a line splits into tokens
 * under six switches, what happens at the limits on token count, token length and shared text, and
 * how the accessors read tokens back. Most tests are tables whose rows are a line or token with
 * its expected result, run through a fresh record. Options have to be set before a line is
 * tokenised, since they steer the split, and they stay in force until Reset. The last group reads
 * the process-wide last report and report count, so its fixture clears both before each test.
 */
#include "TavoEngine/core/tavoConsoleArgs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"

namespace {

// Splitting options of a table row, as flags.
enum : unsigned {
    // Inverted, unlike the other flags, because splitting on commas is on in a fresh record. That
    // way opts == 0 means the default options, and a table row names only what it changes.
    kNoComma  = 1u << 0,   // splitOnComma off
    kKeep     = 1u << 1,   // keepEmptyTokens
    kEquals   = 1u << 2,   // splitOnEquals
    kSlash    = 1u << 3,   // splitOnSlash
    kHash     = 1u << 4,   // hashComments
    kBrackets = 1u << 5,   // bracketGroups
};

// Assigns all six switches, so nothing of an earlier setting survives. It has no effect on tokens
// already split; call it before tokenising.
void applyOptions(CConsoleArgs& a, unsigned opts) {
    a.splitOnComma    = (opts & kNoComma) == 0;
    a.keepEmptyTokens = (opts & kKeep) != 0;
    a.splitOnEquals   = (opts & kEquals) != 0;
    a.splitOnSlash    = (opts & kSlash) != 0;
    a.hashComments    = (opts & kHash) != 0;
    a.bracketGroups   = (opts & kBrackets) != 0;
}

// Copies the texts out, so the result can be compared after the record has been filled again. It
// relies on Arg being non-null for every index below tokenCount, as a std::string can't be built
// from null.
std::vector<std::string> tokensOf(const CConsoleArgs& a) {
    std::vector<std::string> out;
    for (int i = 0; i < a.tokenCount; ++i) out.push_back(a.Arg(i));
    return out;
}

// Columns are stored for the first kMaxColumns tokens only, while tokenCount can be far higher, so
// the loop needs both bounds to stay inside tokenColumn.
std::vector<int> columnsOf(const CConsoleArgs& a) {
    std::vector<int> out;
    for (int i = 0; i < a.tokenCount && i < CConsoleArgs::kMaxColumns; ++i) out.push_back(a.tokenColumn[i]);
    return out;
}

// Starts from the default constructor on purpose: the constructors that take text split it at
// once, before any options could be applied.
CConsoleArgs tokenized(const std::string& line, unsigned opts = 0) {
    CConsoleArgs a;
    applyOptions(a, opts);
    a.TokenizeString(line);
    return a;
}

// Builds "w0 w1 w2" for n = 3 and, if asked, reports the starts 0, 3 and 6. The start is taken
// after the separating blank is added and before the word, so it is the offset of the letter w.
std::string words(int n, std::vector<int>* starts = nullptr) {
    std::string line;
    for (int i = 0; i < n; ++i) {
        if (i > 0) line += ' ';
        if (starts) starts->push_back(static_cast<int>(line.size()));
        line += "w" + std::to_string(i);
    }
    return line;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tokenizer

struct TokenizeCase {
    const char*              name;
    std::string              line;
    unsigned                 opts;
    // Also compared when empty: a row with no tokens here, such as a whole-line comment, demands
    // that the split yields none.
    std::vector<std::string> tokens;
    std::vector<int>         columns;   // empty = not checked
};

TEST(ConsoleArgsTokenize, SplitsLinesByTheirOptions) {
    // A column is where scanning for the token began, not its first letter. In "a   b" the blank
    // at 1 ends "a", so "b" has column 2 although it stands at 4. After a quote or group the
    // column is just behind the closing mark: in the "say" row the quote closes at 16, so "x" has
    // 17. With empties kept, "a,,b" gives 0, 2 and 3, but a comma straight after a group adds no
    // empty token, and neither does the end of the line after a trailing comma.
    const std::vector<TokenizeCase> cases = {
        {"blanks collapse", "a   b", 0, {"a", "b"}, {0, 2}},
        {"leading blanks lie in column 0", "  a b", 0, {"a", "b"}, {0, 4}},
        {"tab and newline split", "a\tb\nc", 0, {"a", "b", "c"}, {0, 2, 4}},
        {"carriage return is text", "a\r b", 0, {"a\r", "b"}, {}},
        {"quoted words are one token", "say \"hello world\" x", 0, {"say", "hello world", "x"}, {0, 4, 17}},
        {"empty quotes give empty token", "x \"\" y", 0, {"x", "", "y"}, {0, 2, 4}},
        {"quote closes a token mid-word", "ab\"cd\"ef", 0, {"abcd", "ef"}, {0, 6}},
        {"blanks and tab kept inside quotes", "\"a\tb  c\"", 0, {"a\tb  c"}, {}},
        {"unterminated quote runs to the end", "say \"hello there", 0, {"say", "hello there"}, {}},
        {"comma splits", "a,b", 0, {"a", "b"}, {0, 2}},
        {"double comma collapses", "a,,b", 0, {"a", "b"}, {}},
        {"double comma keeps empty", "a,,b", kKeep, {"a", "", "b"}, {0, 2, 3}},
        {"trailing comma", "a,", 0, {"a"}, {}},
        {"trailing comma keeping empties", "a,", kKeep, {"a"}, {}},
        {"leading comma keeping empties", ",a", kKeep, {"", "a"}, {0, 1}},
        {"comma is text without splitOnComma", "a,b c", kNoComma, {"a,b", "c"}, {}},
        {"comma inside quotes", "\"a,b\",c", 0, {"a,b", "c"}, {}},
        {"brackets are text when off", "[a b]", 0, {"[a", "b]"}, {}},
        {"bracket group", "cmd [a b] c", kBrackets, {"cmd", "a b", "c"}, {0, 4, 9}},
        {"nested bracket group", "[x [y] z]", kBrackets, {"x [y] z"}, {0}},
        {"group joins with the word before", "a[b c]d", kBrackets, {"ab c", "d"}, {}},
        {"groups with comma keep", "[a],[b]", kBrackets | kKeep, {"a", "b"}, {0, 3}},
        {"empty group with comma keep", "[],x", kBrackets | kKeep, {"", "x"}, {0, 2}},
        {"empty group ends as a token", "[] x", kBrackets, {"", "x"}, {}},
        {"comma inside a group", "[a,b],c", kBrackets, {"a,b", "c"}, {}},
        {"record line", "Units [Tank, Jeep], 3", kBrackets | kKeep, {"Units", "Tank, Jeep", "3"}, {}},
        {"equals is text by default", "key=value", 0, {"key=value"}, {}},
        {"equals splits", "key=value", kEquals, {"key", "value"}, {0, 4}},
        {"blank around equals", "a = b", kEquals, {"a", "b"}, {}},
        {"equals inside quotes", "k=\"a=b\"", kEquals, {"k", "a=b"}, {}},
        {"slash splits", "a/b/c", kSlash, {"a", "b", "c"}, {0, 2, 4}},
        {"comment cut", "set x 5 // note", 0, {"set", "x", "5"}, {}},
        {"comment glued to the word", "set x //note", 0, {"set", "x"}, {}},
        {"whole-line comment", "// all comment", 0, {}, {}},
        {"slashes inside a token are text", "path a//b", 0, {"path", "a//b"}, {}},
        {"single slash is text", "a / b", 0, {"a", "/", "b"}, {}},
        {"hash comment", "a #b c", kHash, {"a"}, {}},
        {"hash is text by default", "a #b c", 0, {"a", "#b", "c"}, {}},
        {"hash inside a token is text", "a b#c", kHash, {"a", "b#c"}, {}},
        {"empty line", "", 0, {}, {}},
        {"blank line", "   \t ", 0, {}, {}},
    };
    for (const TokenizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CConsoleArgs a = tokenized(c.line, c.opts);
        EXPECT_EQ(tokensOf(a), c.tokens);
        if (!c.columns.empty()) { EXPECT_EQ(columnsOf(a), c.columns); }
        // The raw line is kept as given, with comments, quotes and separators, whatever the
        // options removed from the tokens.
        EXPECT_EQ(a.GetLine(), c.line);
    }
}

TEST(ConsoleArgsTokenize, ConstructorsResetAndSource) {
    const CConsoleArgs fromText("echo a b");
    const CConsoleArgs fromString(std::string("echo a b"));
    EXPECT_EQ(tokensOf(fromText), (std::vector<std::string>{"echo", "a", "b"}));
    EXPECT_EQ(tokensOf(fromString), tokensOf(fromText));
    EXPECT_EQ(fromText.sourceFile, nullptr);
    // A null pointer is accepted as a line without tokens. The cast selects the pointer
    // constructor explicitly.
    EXPECT_EQ(CConsoleArgs(static_cast<const char*>(nullptr)).tokenCount, 0);

    CConsoleArgs a;
    // Every switch is moved away from its default, so the checks after Reset would notice any one
    // that was left behind. Splitting on equals is also what makes "x=1" two tokens.
    applyOptions(a, kNoComma | kKeep | kEquals | kSlash | kHash | kBrackets);
    // Set before tokenising to show that filling the record with a new line leaves its source in
    // place; only the later Reset clears it.
    a.SetSource("data/levels/test.lvl", 12);
    a.TokenizeStr("x=1");
    ASSERT_EQ(a.tokenCount, 2);
    EXPECT_STREQ(a.sourceFile, "data/levels/test.lvl");
    EXPECT_EQ(a.sourceLine, 12);

    a.Reset();
    EXPECT_EQ(a.tokenCount, 0);
    EXPECT_EQ(a.textUsed, 0);
    EXPECT_EQ(a.sourceFile, nullptr);
    EXPECT_EQ(a.sourceLine, 0);
    EXPECT_EQ(a.GetLine(), "x=1");   // the raw line stays
    EXPECT_TRUE(a.splitOnComma);
    EXPECT_FALSE(a.keepEmptyTokens || a.splitOnEquals || a.splitOnSlash || a.hashComments || a.bracketGroups);

    // Counted forms take the bytes given, including a NUL, and no more.
    a.TokenizeN("ab cd ef", 5);
    // The count of 5 ends the input after "ab cd", so "ef" is neither a token nor part of the
    // stored line.
    EXPECT_EQ(tokensOf(a), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(a.GetLine(), "ab cd");
    // The string is built with an explicit length because the literal would otherwise end at its
    // NUL. The five bytes are a, NUL, b, blank and c; the blank splits them into two tokens, the
    // NUL doesn't. The temporary is gone after this statement, so the size check below reads the
    // record's own copy.
    a.Tokenize(std::string("a\0b c", 5).data(), 5);
    EXPECT_EQ(a.GetLine().size(), 5u);
    EXPECT_EQ(a.tokenCount, 2);

    // A reader may tokenise the record's own line again with other options.
    a.TokenizeStr("k=[v w]");
    // Under the default options the line was split into "k=[v" and "w]". Changing a switch leaves
    // those tokens alone until the next tokenising call, which then gives "k" and "v w".
    a.splitOnEquals = true;
    a.bracketGroups = true;
    a.TokenizeString(a.GetLine());
    EXPECT_EQ(tokensOf(a), (std::vector<std::string>{"k", "v w"}));
    a.TokenizeStr(a.GetLine().c_str());
    EXPECT_EQ(tokensOf(a), (std::vector<std::string>{"k", "v w"}));
    EXPECT_EQ(a.GetLine(), "k=[v w]");
}

// Two words more than fit: w0 to w127 are kept, w128 and w129 are dropped without disturbing the
// raw line. Reading index 128 gives null, not an old or stray token.
TEST(ConsoleArgsTokenize, TokenCountLimitKeepsFirst128AndTheirColumns) {
    std::vector<int> starts;
    const std::string line = words(130, &starts);
    const CConsoleArgs a(line);
    ASSERT_EQ(a.tokenCount, CConsoleArgs::kMaxTokens);
    EXPECT_STREQ(a.Arg(127), "w127");
    EXPECT_EQ(a.Arg(128), nullptr);
    EXPECT_EQ(a.GetLine(), line);
    for (int i = 0; i < CConsoleArgs::kMaxColumns; ++i) EXPECT_EQ(a.tokenColumn[i], starts[static_cast<size_t>(i)]) << i;
    // Index 15 is the last one with a stored column, so it is the last from which the rest of the
    // line can be taken.
    EXPECT_EQ(a.GetRestFrom(15), line.substr(static_cast<size_t>(starts[15])));

    // Empty kept tokens count towards the limit too.
    const CConsoleArgs commas = tokenized(std::string(200, ','), kKeep);
    EXPECT_EQ(commas.tokenCount, CConsoleArgs::kMaxTokens);
    // An empty token still uses one byte of the text area for its terminator, so 128 of them use
    // 128 bytes.
    EXPECT_EQ(commas.textUsed, CConsoleArgs::kMaxTokens);
}

TEST(ConsoleArgsTokenize, OverlongTokenIsCutTo1023Characters) {
    // The rest after a quote or group starts on the blank behind it.
    struct Case { const char* name; std::string line; unsigned opts; std::string rest; };
    // Well over the 1023 limit, so the surplus has to be read and skipped. If it were left in the
    // input, it would turn up as a second token instead of "tail".
    const std::string big(1500, 'x');
    const std::vector<Case> cases = {
        {"plain", big + " tail", 0, "tail"},
        {"quoted", "\"" + big + "\" tail", 0, " tail"},
        {"group", "[" + big + "] tail", kBrackets, " tail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CConsoleArgs a = tokenized(c.line, c.opts);
        ASSERT_EQ(a.tokenCount, 2);
        EXPECT_EQ(a.GetArgString(0), std::string(CConsoleArgs::kMaxTokenLength, 'x'));
        EXPECT_STREQ(a.Arg(1), "tail");
        EXPECT_EQ(a.GetLine(), c.line);
        // The column counts the raw line, not the shortened token: "tail" begins at 1501 in the
        // plain row, where 1500 letters and a blank precede it. In the quoted and group rows
        // scanning resumes at 1502, on the blank.
        EXPECT_EQ(a.GetRestFrom(1), c.rest);
    }
}

// Tokens share one text area of 2048 bytes, and each takes its length plus a terminator. Two of
// 1000 letters use 2002. A third of 100 would need 101 more and is refused, and the "d" after it
// is dropped as well although its 2 bytes would fit, so the tokens kept are an unbroken start of
// the line. With 45 letters the third needs 46 and ends exactly at 2048.
TEST(ConsoleArgsTokenize, TokenThatDoesNotFitDropsTheRestOfTheLine) {
    const std::string a1000(1000, 'a'), b1000(1000, 'b'), c100(100, 'c');
    const std::string max(CConsoleArgs::kMaxTokenLength, 'm');
    struct Case { const char* name; std::string line; std::vector<std::string> tokens; int textUsed; };
    const std::vector<Case> cases = {
        {"third token too big, short one after it dropped too", a1000 + " " + b1000 + " " + c100 + " d", {a1000, b1000}, 2002},
        {"two longest tokens fill the text exactly", max + " " + max + " x", {max, max}, 2048},
        {"short tokens fit up to the end", a1000 + " " + b1000 + " " + std::string(45, 'c') + " d", {a1000, b1000, std::string(45, 'c')}, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConsoleArgs a(c.line);
        EXPECT_EQ(tokensOf(a), c.tokens);
        EXPECT_EQ(a.textUsed, c.textUsed);
        EXPECT_LE(a.textUsed, CConsoleArgs::kTokenTextSize);
        EXPECT_EQ(a.GetLine(), c.line);
        // The record is whole again for the next line.
        a.TokenizeStr("a b");
        // Checks that running full is not remembered: the next line starts with an empty text area
        // and no tokens.
        EXPECT_EQ(tokensOf(a), (std::vector<std::string>{"a", "b"}));
    }
}

TEST(ConsoleArgsTokenize, AddTokenAppendsWithinTheLimits) {
    CConsoleArgs a;
    // The length decides, not the terminator: 3 takes "hel" out of "hello". The column is stored
    // as passed, without being checked against any line.
    a.AddToken("hello", 3, 7);
    a.AddToken("", 0, 9);
    a.AddToken(std::string(2000, 'z').c_str(), 2000, 11);   // cut to 1023
    EXPECT_EQ(tokensOf(a), (std::vector<std::string>{"hel", "", std::string(CConsoleArgs::kMaxTokenLength, 'z')}));
    EXPECT_EQ(columnsOf(a), (std::vector<int>{7, 9, 11}));
    // Each token costs its kept length plus one: "hel" takes 4, the empty token 1 and the
    // shortened one 1024, which makes 1029.
    EXPECT_EQ(a.textUsed, 4 + 1 + 1024);
}

// ---------------------------------------------------------------------------
// Accessors

TEST(ConsoleArgsAccess, NumbersFromTokens) {
    struct Case { const char* token; int asInt; float asFloat; };
    const float inf = std::numeric_limits<float>::infinity();
    // Both readers take the longest numeric prefix and give 0 if there is none. ArgInt stops at a
    // dot or exponent, so "1.5e2" is 1 as an int and 150 as a float, and it clamps to the int
    // limits instead of wrapping. ArgFloat ignores an exponent without digits ("3e" is 3), runs to
    // infinity past the float range, as with 1e39, and down to 0 for 1e-50. Hex, "inf" and "nan",
    // which strtof would accept, are not numbers here. The lowest int is written as a subtraction
    // because 2147483648 doesn't fit an int.
    const std::vector<Case> cases = {
        {"42", 42, 42.0f},
        {"-17x", -17, -17.0f},
        {"+5", 5, 5.0f},
        {" 7", 7, 7.0f},
        {"12.9", 12, 12.9f},
        {"1.5e2", 1, 150.0f},
        {"-2.25e-1", -2, -0.225f},
        {".5", 0, 0.5f},
        {"5.", 5, 5.0f},
        {"3e", 3, 3.0f},
        {"1e5x", 1, 100000.0f},
        {"1E3", 1, 1000.0f},
        {"e5", 0, 0.0f},
        {"abc", 0, 0.0f},
        {"", 0, 0.0f},
        {"-", 0, 0.0f},
        {"0x10", 0, 0.0f},
        {"inf", 0, 0.0f},
        {"nan", 0, 0.0f},
        {"2147483647", 2147483647, 2147483647.0f},
        {"2147483648", 2147483647, 2147483648.0f},
        {"-2147483648", -2147483647 - 1, -2147483648.0f},
        {"-99999999999999999999", -2147483647 - 1, -1e20f},
        {"1e39", 1, inf},
        {"-1e39", -1, -inf},
        {"1e-50", 1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        CConsoleArgs a;
        // Added directly rather than tokenised, because the tokenizer would strip the blank from "
        // 7" and make no token at all of an empty line.
        a.AddToken(c.token, static_cast<int>(std::strlen(c.token)), 0);
        EXPECT_EQ(a.ArgInt(0), c.asInt);
        // An exact comparison, not a tolerance: the conversion has to produce the same float as
        // the compiler does for the literal.
        EXPECT_EQ(a.ArgFloat(0), c.asFloat);
    }
}

TEST(ConsoleArgsAccess, BoolsAnd64BitIntegers) {
    struct BoolCase { const char* token; bool value; };
    // The words that count as true here all hold a lower-case t, which is why "after" passes while
    // "TRUE", "yes" and "off" don't. Numbers are true when they are not zero, negative ones
    // included.
    const std::vector<BoolCase> bools = {
        {"true", true}, {"t", true}, {"1", true}, {"default", true}, {"-3", true},
        {"false", false}, {"0", false}, {"off", false}, {"yes", false}, {"", false},
        {"TRUE", false}, {"after", true},
    };
    for (const BoolCase& c : bools) {
        CConsoleArgs a;
        a.AddToken(c.token, static_cast<int>(std::strlen(c.token)), 0);
        EXPECT_EQ(a.ArgBool(0), c.value) << c.token;
    }

    struct U64Case { const char* token; uint64_t value; };
    // Each character adds its distance from '0' after the sum so far is multiplied by ten. For
    // "1a" that is 1 * 10 + 49 = 59. For "-1" the minus sign counts as -3, which wraps in unsigned
    // arithmetic and ends at 2^64 - 29. Signed values belong in ArgInt64.
    const std::vector<U64Case> u64 = {
        {"0", 0}, {"76561198000000001", 76561198000000001ull},
        {"18446744073709551615", 18446744073709551615ull},
        {"", 0},
        {"1a", 1 * 10 + ('a' - '0')},   // no digit check
        {"-1", static_cast<uint64_t>(static_cast<int64_t>('-' - '0')) * 10 + 1},
    };
    for (const U64Case& c : u64) {
        CConsoleArgs a;
        a.AddToken(c.token, static_cast<int>(std::strlen(c.token)), 0);
        EXPECT_EQ(a.ArgUInt64(0), c.value) << c.token;
    }

    struct I64Case { const char* token; int64_t value; };
    // Unlike the unsigned reader, this one handles a sign, stops at the first non-digit and holds
    // at the limits instead of wrapping.
    const std::vector<I64Case> i64 = {
        {"0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", INT64_MAX},     // past the top: the limit
        {"-9223372036854775809", INT64_MIN},    // past the bottom: the limit
        {"-76561198000000001", -76561198000000001ll},
        {"4294967297", 4294967297ll},           // wider than 32 bits
        {"12abc", 12},                          // the decimal prefix
        {"abc", 0},
        {"", 0},
    };
    for (const I64Case& c : i64) {
        CConsoleArgs a;
        a.AddToken(c.token, static_cast<int>(std::strlen(c.token)), 0);
        EXPECT_EQ(a.ArgInt64(0), c.value) << c.token;
    }
}

TEST(ConsoleArgsAccess, TokenTests) {
    const CConsoleArgs a("Cmd 1.5e-3 - \"\" 1E5 p-12 abc");
    //                    0   1      2 3  4   5    6
    const CConsoleArgs b("[x]^ @");
    struct Case { const char* name; bool got; bool want; };
    // The results are computed while the table is built, and the row name identifies a failure.
    // ArgIs must fold letters only: '[' and '{', or '@' and '`', differ by the same single bit as
    // an upper-case and a lower-case letter, so folding by that bit alone would match them.
    // ArgIsNumber and ArgIsInt look for characters that don't belong rather than for a value, so a
    // lone sign, an empty token and a start past the end all pass. ArgIsInt(5, 1) skips the "p" of
    // "p-12" and checks "-12".
    const std::vector<Case> cases = {
        {"ArgIs ignores case", a.ArgIs(0, "cMD"), true},
        {"ArgIs same case", a.ArgIs(0, "Cmd"), true},
        {"ArgIs case of a letter amid others", a.ArgIs(5, "P-12"), true},
        {"ArgIs empty token", a.ArgIs(3, ""), true},
        {"ArgIs empty token, a word", a.ArgIs(3, "x"), false},
        {"ArgIs a token, empty word", a.ArgIs(6, ""), false},
        {"ArgIs folds letters only", b.ArgIs(0, "{X}~"), false},
        {"ArgIs folds letters only ('@' and '`')", b.ArgIs(1, "`"), false},
        {"ArgIs folded letter in brackets", b.ArgIs(0, "[X]^"), true},
        {"ArgIs needs the whole word", a.ArgIs(0, "Cm"), false},
        {"ArgIs longer word", a.ArgIs(0, "Cmds"), false},
        {"ArgIs beyond count", a.ArgIs(7, "abc"), false},
        {"ArgIs negative index", a.ArgIs(-1, "Cmd"), false},
        {"ArgStartsWith ignores case", a.ArgStartsWith(5, "P-1"), true},
        {"ArgStartsWith longer prefix", a.ArgStartsWith(6, "abcd"), false},
        {"ArgStartsWith empty prefix", a.ArgStartsWith(6, ""), true},
        {"ArgStartsWith beyond count", a.ArgStartsWith(7, ""), false},
        {"ArgIsNumber exponent", a.ArgIsNumber(1), true},
        {"ArgIsNumber lone sign", a.ArgIsNumber(2), true},
        {"ArgIsNumber empty token", a.ArgIsNumber(3), true},
        {"ArgIsNumber capital E", a.ArgIsNumber(4), false},
        {"ArgIsNumber letters", a.ArgIsNumber(6), false},
        {"ArgIsNumber beyond count", a.ArgIsNumber(7), false},
        {"ArgIsInt from the prefix end", a.ArgIsInt(5, 1), true},
        {"ArgIsInt from 0 sees the letter", a.ArgIsInt(5, 0), false},
        {"ArgIsInt dot", a.ArgIsInt(1, 0), false},
        {"ArgIsInt nothing left", a.ArgIsInt(6, 10), true},
        {"ArgIsInt negative start", a.ArgIsInt(5, -2), false},
        {"ArgIsInt beyond count", a.ArgIsInt(7, 0), false},
        {"HasArgs", a.HasArgs(7), true},
        {"HasArgs too many", a.HasArgs(8), false},
        {"NumArgsIs", a.NumArgsIs(7), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(ConsoleArgsAccess, CommentsAndBraces) {
    struct Case { const char* line; unsigned opts; bool open; bool close; };
    // The first character of the last token decides, so "{x" counts as open and "a } b" as
    // neither. Comments are cut before that, which leaves the brace as the last token in the rows
    // that have one; the '#' row needs kHash for it.
    const std::vector<Case> cases = {
        {"State Idle {", 0, true, false},
        {"{x", 0, true, false},
        {"}", 0, false, true},
        {"a } b", 0, false, false},
        {"a { // comment", 0, true, false},
        {"", 0, false, false},
        {"a { #note", kHash, true, false},
    };
    for (const Case& c : cases) {
        const CConsoleArgs a = tokenized(c.line, c.opts);
        EXPECT_EQ(a.EndsWithOpenBrace(), c.open) << c.line;
        EXPECT_EQ(a.EndsWithCloseBrace(), c.close) << c.line;
    }

    // A quoted token can look like a comment without being cut.
    CConsoleArgs a;
    // Added by hand because the tokenizer would cut an unquoted "//y" and everything behind it.
    a.AddToken("x", 1, 0);
    a.AddToken("//y", 3, 2);
    a.AddToken("#z", 2, 6);
    EXPECT_FALSE(a.IsComment(0));
    EXPECT_TRUE(a.IsComment(1));
    EXPECT_FALSE(a.IsComment(2));
    // IsComment looks at the switch when it is called, so the same stored token changes its answer
    // without being split again.
    a.hashComments = true;
    EXPECT_TRUE(a.IsComment(2));
    EXPECT_FALSE(a.IsComment(3));
}

TEST(ConsoleArgsAccess, RestOfLineAndJoins) {
    const CConsoleArgs a("sym set P_Name1 \"Some Player\"  12 // note");
    ASSERT_EQ(a.tokenCount, 5);
    struct Case { int index; std::string rest; std::string joined; };
    // GetRestFrom cuts the raw line at the token's column, so quotes, double blanks and the
    // trailing comment survive. JoinArgs rebuilds the text from the tokens with single blanks, so
    // all three are lost. Neither can be used in place of the other where the exact text matters.
    const std::vector<Case> cases = {
        {0, "sym set P_Name1 \"Some Player\"  12 // note", "sym set P_Name1 Some Player 12"},
        {2, "P_Name1 \"Some Player\"  12 // note", "P_Name1 Some Player 12"},
        {3, "\"Some Player\"  12 // note", "Some Player 12"},
        {4, "  12 // note", "12"},       // column just after the closing quote
        {5, "", ""},                     // the comment is cut
        {-1, "", ""},
        {200, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a.GetRestFrom(c.index), c.rest) << c.index;
        EXPECT_EQ(a.JoinArgs(c.index), c.joined) << c.index;
    }
    EXPECT_EQ(a.GetArgString(3), "Some Player");

    // Tokens past the 16th have no column.
    const CConsoleArgs many(words(20));
    // Index 16 is the first without a column. The token exists, but the result is empty rather
    // than a guess, whereas JoinArgs needs no column and still works below.
    EXPECT_EQ(many.GetRestFrom(16), "");
    EXPECT_EQ(many.GetRestFrom(19), "");
    EXPECT_EQ(many.JoinArgs(18), "w18 w19");

    // A reset record has no tokens even though its raw line stays.
    CConsoleArgs r("a b c");
    // The raw line and old columns may still be there, so both calls have to go by the token
    // count, which is now 0.
    r.Reset();
    EXPECT_EQ(r.GetRestFrom(1), "");
    EXPECT_EQ(r.JoinArgs(0), "");
}

TEST(ConsoleArgsAccess, OutOfRangeIsHarmless) {
    const CConsoleArgs a("one");
    // With one token, 1 is the first index past the count, 127 the last slot a full record has and
    // 128 the first beyond that. Callers can therefore read an optional argument without testing
    // the count, but can't tell a missing one from a 0.
    for (int i : {-5, -1, 1, 127, 128, 100000}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.Arg(i), nullptr);
        EXPECT_EQ(a.ArgInt(i), 0);
        EXPECT_EQ(a.ArgFloat(i), 0.0f);
        EXPECT_FALSE(a.ArgBool(i));
        EXPECT_EQ(a.ArgUInt64(i), 0u);
        EXPECT_EQ(a.ArgInt64(i), 0);
        EXPECT_EQ(a.GetArgString(i), "");
        EXPECT_FALSE(a.IsComment(i));
    }
}

// ---------------------------------------------------------------------------
// Reports

class ConsoleArgsReport : public ::testing::Test {
protected:
    // The last report and the counter are shared by the whole process. Without the clearing, the
    // counts expected below would include reports from tests that ran earlier.
    void SetUp() override {
        setConsoleDebugLog(false);
        clearConsoleReports();
    }
};

TEST_F(ConsoleArgsReport, ChecksReportOnlyOnFailure) {
    CConsoleArgs a("cmd alpha");
    EXPECT_TRUE(a.ValidArg(1));
    EXPECT_TRUE(a.ValidArg(1, "unused"));
    EXPECT_TRUE(a.CheckNumArgs(2));
    EXPECT_EQ(consoleReportCount(), 0);

    CConsoleArgs src("cmd alpha");
    // Only this record has a source, so the pairs below show the same failure with and without the
    // file and line at the end.
    src.SetSource("data/gameScripts/console/test.txt", 7);

    EXPECT_FALSE(a.ValidArg(2));
    EXPECT_EQ(lastConsoleReport(), " >> ValidArg(2) failed on cmd: cmd alpha ");
    EXPECT_FALSE(a.ValidArg(-1, "need a value"));
    EXPECT_EQ(lastConsoleReport(), " >> ValidArg(-1) failed on cmd: cmd alpha  [msg: need a value]");
    EXPECT_FALSE(src.ValidArg(3, "need a value"));
    EXPECT_EQ(lastConsoleReport(),
              " >> ValidArg(3) failed on cmd: cmd alpha  [msg: need a value] in file data/gameScripts/console/test.txt line 7");
    EXPECT_FALSE(a.CheckNumArgs(3));
    EXPECT_EQ(lastConsoleReport(), " >> CheckNumArgs(3) failed on cmd: cmd alpha ");
    // Two tokens fail a check for one: the count has to match exactly, it is not a minimum.
    EXPECT_FALSE(src.CheckNumArgs(1));
    EXPECT_EQ(lastConsoleReport(), " >> CheckNumArgs(1) failed on cmd: cmd alpha  in file data/gameScripts/console/test.txt line 7");
    // Five failed checks so far, five reports; the passing ones at the top added nothing.
    EXPECT_EQ(consoleReportCount(), 5);

    const CConsoleArgs empty("");
    EXPECT_FALSE(empty.ValidArg(0));
    // Each token is followed by a blank in the report, so a line without tokens ends right after
    // "cmd: ".
    EXPECT_EQ(lastConsoleReport(), " >> ValidArg(0) failed on cmd: ");
}

TEST_F(ConsoleArgsReport, UnknownArgAlwaysReports) {
    CConsoleArgs a("wo color mauve");
    a.UnknownArg(2);
    EXPECT_EQ(lastConsoleReport(), " - unknown Arg [2], [mauve]");
    a.UnknownArg(1, "no such field");
    EXPECT_EQ(lastConsoleReport(), " - unknown Arg [1], [color] [msg: no such field]");
    a.SetSource("data/levels/arena.lvl", 120);
    // Index 9 has no token. The report shows empty brackets in its place, so a caller may pass an
    // index it hasn't checked.
    a.UnknownArg(9, "x");
    EXPECT_EQ(lastConsoleReport(), " - unknown Arg [9], [] [msg: x] in file data/levels/arena.lvl line 120");
    EXPECT_EQ(consoleReportCount(), 3);
}

TEST_F(ConsoleArgsReport, ParserErrorFormatsAndCuts) {
    CConsoleArgs a("Health abc");
    parserError(a, "bad value %s for %s (%d)", a.Arg(1), "Health", -4);
    EXPECT_EQ(lastConsoleReport(), "Parser Error: bad value abc for Health (-4)");
    a.SetSource("rdb_Units.txt", 33);
    parserError(a, "missing '%c'", '}');
    EXPECT_EQ(lastConsoleReport(), "Parser Error: missing '}' in file rdb_Units.txt line 33");

    const std::string longText(3000, 'q');
    // Clears the file and line set above, otherwise their suffix would follow the long text.
    a.SetSource(nullptr, 0);
    parserError(a, "%s", longText.c_str());
    // The limit of 2047 characters applies to the formatted message alone; the "Parser Error: "
    // prefix comes on top of it.
    EXPECT_EQ(lastConsoleReport(), "Parser Error: " + std::string(2047, 'q'));
}
