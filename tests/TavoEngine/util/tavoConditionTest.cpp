/*
 * Checks the symbol test behind an #if line: whether it holds, how many tokens it uses up and what
 * it reports. A table drives DoIfSymCheck through one line per row, with the symbol x set or left
 * undefined. Separate checks call the operator parser and the integer comparison directly. The
 * symbol table and the console reports are shared state, so each row clears them before it runs.
 */
#include "TavoEngine/util/tavoCondition.h"

#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

struct SymCheckCase {
    const char* name;
    const char* value;      // value of "x"; null = no symbol
    const char* line;       // the test starts at token 1
    bool        holds;
    int         consumed;
    const char* report;     // expected last report, or "" for none
};

// Equality compares text, so "010" differs from "10", while the ordering operators compare
// integers: 10 > 9 holds although "10" sorts before "9" as text, and "12abc" counts as 12. Three
// tokens are normally consumed: name, operator and operand. An empty test that holds takes two and
// leaves the brace, yet it still needs a token in the third place; with too few tokens nothing is
// consumed.
const SymCheckCase kSymCheckCases[] = {
    {"equal text",                "1",   "#if x == 1",        true,  3, ""},
    {"equal is case-sensitive",   "Ab",  "#if x == ab",       false, 3, ""},
    {"equal is text, not number", "010", "#if x == 10",       false, 3, ""},
    {"not equal",                 "2",   "#if x != 1",        true,  3, ""},
    {"greater is an integer",     "10",  "#if x > 9",         true,  3, ""},
    {"greater, value on the left","5",   "#if x > 9",         false, 3, ""},
    {"less",                      "-3",  "#if x < 0",         true,  3, ""},
    {"greater or equal",          "7",   "#if x >= 7",        true,  3, ""},
    {"less or equal",             "8",   "#if x <= 7",        false, 3, ""},
    {"digits then text",          "12abc", "#if x >= 12",     true,  3, ""},
    {"isEmpty holds",             "",    "#if x isEmpty {",   true,  2, ""},
    {"isEmpty fails",             "a",   "#if x isEmpty {",   false, 3, ""},
    {"!isEmpty holds",            "a",   "#if x !ISEMPTY {",  true,  2, ""},
    {"operator word ignores case","",    "#if x ISEMPTY {",   true,  2, ""},
    {"unknown operator",          "1",   "#if x =~ 1",        false, 3,
     " - unknown Arg [2], [=~]"},
    {"missing symbol",            nullptr, "#if x == 1 {",    false, 3,
     "Parser Error: unknown console symbol: x on 'DoIfSymCheck'"},
    {"operand missing",           "1",   "#if x ==",          false, 0,
     "Parser Error: not enough args for 'DoIfSymCheck'"},
    {"empty test needs its operand slot", "", "#if x isEmpty", false, 0,
     "Parser Error: not enough args for 'DoIfSymCheck'"},
};

// GoogleTest finds this through the namespace of its argument, so it has to stay beside the
// struct; otherwise a failing row would be printed as raw bytes.
void PrintTo(const SymCheckCase& c, std::ostream* os) { *os << c.name << ": " << c.line; }

class SymCheck : public testing::TestWithParam<SymCheckCase> {};

TEST_P(SymCheck, ComparesTheSymbolWithTheOperand) {
    const SymCheckCase& c = GetParam();
    symTableReset();
    if (c.value)
        symSet("x", c.value);
    // Cleared after the symbol is set, so that the report read below can only come from the check
    // itself.
    clearConsoleReports();

    CConsoleArgs args(c.line);
    // No row expects -1, so a check that returned without setting the count would show up.
    int consumed = -1;
    EXPECT_EQ(DoIfSymCheck(args, 1, consumed), c.holds);
    EXPECT_EQ(consumed, c.consumed);
    EXPECT_EQ(lastConsoleReport(), c.report);
    symTableReset();
}

INSTANTIATE_TEST_SUITE_P(Cases, SymCheck, testing::ValuesIn(kSymCheckCases),
                         [](const testing::TestParamInfo<SymCheckCase>& i) {
                             std::string n = i.param.name;
                             // GoogleTest does not accept spaces or signs in these names, so
                             // "!isEmpty holds" becomes "_isEmpty_holds". Row names must still
                             // differ after this replacement, since duplicates are refused.
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(CompareOp, WordsAndTheirValues) {
    const struct {
        const char* word;
        int         op;
    } cases[] = {
        {"==", kCompareEqual}, {"!=", kCompareNotEqual}, {">", kCompareGreater},
        {"<", kCompareLess}, {">=", kCompareGreaterEqual}, {"<=", kCompareLessEqual},
        {"isEmpty", kCompareIsEmpty}, {"!isempty", kCompareNotEmpty}, {"=", kCompareUnknown},
        {"", kCompareUnknown},
    };
    for (const auto& c : cases) {
        CConsoleArgs args;
        // The word is added as a token directly, so the operators are checked apart from the
        // splitting of a line.
        args.AddToken(c.word, static_cast<int>(std::string(c.word).size()), 0);
        EXPECT_EQ(parseCompareOp(args, 0), c.op) << c.word;
    }
    CConsoleArgs none("only");
    // Index 3 lies past the single token, and a missing operator counts as unknown.
    EXPECT_EQ(parseCompareOp(none, 3), kCompareUnknown);
    // Equal numbers are used on purpose: with 1 and 1 the operators ==, >= and <= would all hold,
    // so false shows that these codes are not treated as one of them.
    EXPECT_FALSE(compareInts(1, kCompareUnknown, 1));
    EXPECT_FALSE(compareInts(1, kCompareIsEmpty, 1));
}

}  // namespace
