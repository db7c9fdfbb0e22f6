// The "sym" command, run as console lines.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// Stands for a symbol that does not exist, which the tables must tell apart from one whose value
// is empty.
const char* const kMissing = "<missing>";

std::string valueOf(const std::string& name) {
    std::string v;
    return symGet(name.c_str(), v) ? v : kMissing;
}

using Symbols = std::vector<std::pair<std::string, std::string>>;

// One row of the table: the symbols to start with, the console lines to run in order, and the
// values to find afterwards. Names that are absent from the last list are not checked, so a row
// that must not create a symbol has to name it with kMissing.
struct SymCase {
    const char*              what;
    Symbols                  before;    // symbols set before the lines run
    std::vector<std::string> lines;
    Symbols                  after;     // expected values (kMissing: does not exist)
};

// Some results traced. modInt adds and then limits: 5 + 10 = 15 becomes 12 under the bounds 0 and
// 12, and 5 - 10 = -5 becomes 0. multToInt cuts towards zero: 7.5 gives 7 and -7.5 gives -7.
// setNSet stops after 4096 symbols, so big4095 is the last. op cycle moves from the current item
// and goes to the first when it passes the end, without taking a remainder: from x, 5 steps on in
// a list of three give x and not z. A missing current item counts as the first, so one step gives
// y.
const SymCase kCases[] = {
    // set and its relatives
    {"set without value", {}, {"sym set a"}, {{"a", ""}}},
    {"set joins with single blanks", {}, {"sym set a x  y"}, {{"a", "x y"}}},
    {"sub-command ignores case", {}, {"SYM SET a 1"}, {{"a", "1"}}},
    {"too few tokens", {}, {"sym", "sym set"}, {{"set", kMissing}}},
    {"setl keeps the raw text", {}, {"sym setl a x  y"}, {{"a", "x  y"}}},
    {"setl without a value does nothing", {}, {"sym setl a"}, {{"a", kMissing}}},
    {"setc concatenates", {}, {"sym setc a x y z"}, {{"a", "xyz"}}},
    {"setZero and setOne", {}, {"sym setZero a b", "sym setOne c"}, {{"a", "0"}, {"b", "0"}, {"c", "1"}}},
    {"clear", {{"a", "1"}, {"b", "2"}}, {"sym clear a b"}, {{"a", ""}, {"b", ""}}},
    {"setFrom", {{"src", "v"}}, {"sym setFrom a src", "sym setFrom b none"}, {{"a", "v"}, {"b", kMissing}}},
    {"setFrom needs exactly 4 tokens", {{"src", "v"}}, {"sym setFrom a src extra"}, {{"a", kMissing}}},
    {"setPair ignores a lone name", {}, {"sym setPair a 1 b 2 c"}, {{"a", "1"}, {"b", "2"}, {"c", kMissing}}},
    {"setRand with one choice", {}, {"sym setRand a only"}, {{"a", "only"}}},
    {"setIRand with bound 0 does nothing", {{"a", "keep"}}, {"sym setIRand a 0"}, {{"a", "keep"}}},
    {"setIRand with bound 1", {}, {"sym setIRand a 1", "sym setIRand b -1"}, {{"a", "0"}, {"b", "0"}}},
    {"setMKPad with mouse and keyboard", {{"InputMK", "1"}}, {"sym setMKPad a mk pad"}, {{"a", "mk"}}},
    {"setMKPad with a pad", {{"InputMK", "0"}}, {"sym setMKPad a mk pad"}, {{"a", "pad"}}},
    {"setConcat2", {}, {"sym setConcat2 slot 3 a b"}, {{"slot3", "a b"}}},
    {"setIfMenuCond true", {{"_menucond", "1"}}, {"sym setIfMenuCond a x y"}, {{"a", "x y"}}},
    {"setIfMenuCond false", {{"_menucond", "0"}}, {"sym setIfMenuCond a x"}, {{"a", kMissing}}},
    {"setIfMenuCond missing", {}, {"sym setIfMenuCond a x"}, {{"a", kMissing}}},
    {"init only when missing", {{"a", "old"}}, {"sym init a new", "sym init b", "sym init c new"},
     {{"a", "old"}, {"b", ""}, {"c", "new"}}},
    {"initNSet", {{"s1", "old"}}, {"sym initNSet 3 s v"}, {{"s0", "v"}, {"s1", "old"}, {"s2", "v"}, {"s3", kMissing}}},
    {"setNSet", {{"s1", "old"}}, {"sym setNSet 2 s v", "sym setNSet 1 t"}, {{"s0", "v"}, {"s1", "v"}, {"s2", kMissing}, {"t0", ""}}},
    {"setNSet is bounded", {}, {"sym setNSet 2000000000 big v"}, {{"big4095", "v"}, {"big4096", kMissing}}},
    {"setIfTrue", {{"flag", "true"}, {"off", "0"}}, {"sym setIfTrue flag yes no out1", "sym setIfTrue off yes no out2",
                                                     "sym setIfTrue none yes no out3"},
     {{"out1", "yes"}, {"out2", "no"}, {"out3", kMissing}}},

    // arithmetic
    {"append", {{"a", "ab"}}, {"sym append a c", "sym append b z"}, {{"a", "abc"}, {"b", "z"}}},
    {"add", {{"f", "1"}}, {"sym add f 0.5", "sym add g 1"}, {{"f", "1.500000"}, {"g", kMissing}}},
    {"inc", {{"n", "5"}, {"m", "5"}}, {"sym inc n", "sym inc m -3", "sym inc x"}, {{"n", "6"}, {"m", "2"}, {"x", kMissing}}},
    {"inc saturates", {{"n", "2147483647"}}, {"sym inc n"}, {{"n", "2147483647"}}},
    {"toggle", {{"a", "1"}, {"b", "0"}, {"c", "true"}}, {"sym toggle a", "sym toggle b", "sym toggle c", "sym toggle d"},
     {{"a", "0"}, {"b", "1"}, {"c", "0"}, {"d", kMissing}}},
    {"chop", {{"s", "hello"}, {"h", "h"}}, {"sym chop s 2", "sym chop h 2"}, {{"s", "hel"}, {"h", ""}}},
    {"modInt with max and min", {{"n", "5"}}, {"sym modInt n 10 0 12"}, {{"n", "12"}}},
    {"modInt with max only", {{"n", "5"}}, {"sym modInt n -10 0"}, {{"n", "0"}}},
    {"multToInt", {}, {"sym multToInt a 2.5 3", "sym multToInt b 2.5 3 0 5", "sym multToInt c -2.5 3"},
     {{"a", "7"}, {"b", "5"}, {"c", "-7"}}},
    {"multToInt saturates", {}, {"sym multToInt a 1e30 1e30"}, {{"a", "2147483647"}}},

    // conditions
    {"check", {{"a", "1"}}, {"sym check a 1"}, {{"_menucond", "1"}}},
    {"check is case-sensitive", {{"a", "Yes"}}, {"sym check a yes"}, {{"_menucond", "0"}}},
    {"check of a missing symbol", {}, {"sym check a 1"}, {{"_menucond", "0"}}},
    {"ncheck of a missing symbol", {}, {"sym ncheck a 1"}, {{"_menucond", "1"}}},
    {"ncheck differs", {{"a", "2"}}, {"sym ncheck a 1"}, {{"_menucond", "0"}}},
    {"checkConcat2", {{"slot3", "x"}}, {"sym checkConcat2 slot 3 x"}, {{"_menucond", "1"}}},

    // save and restore
    {"savedSet then restore", {{"v", "first"}}, {"sym savedSet v 2", "sym set v 3", "sym restore v"},
     {{"v", "first"}, {"v__r", "first"}}},
    {"restore without a saved value", {{"v", "x"}}, {"sym restore v"}, {{"v", ""}}},
    {"cTrim", {{"path", "a/b/c"}}, {"sym cTrim path / dir"}, {{"dir", "a/b"}}},
    {"cTrim without the character", {{"path", "abc"}}, {"sym cTrim path / dir"}, {{"dir", "abc"}}},
    {"list and dumpAll change nothing", {{"a", "1"}}, {"sym list", "sym list a", "sym dumpAll"}, {{"a", "1"}}},

    // list operations
    {"op firstToBack", {{"L", "a b c"}}, {"sym op L firstToBack"}, {{"L", "b c a"}}},
    {"op lastToFront", {{"L", "a,b,c"}}, {"sym op L lastToFront"}, {{"L", "c a b"}}},
    {"op firstToBack of an empty list", {{"L", ""}}, {"sym op L firstToBack", "sym op L lastToFront"}, {{"L", ""}}},
    {"op copyFirst", {{"L", "x y"}}, {"sym op L copyFirst out"}, {{"out", "x"}}},
    {"op copyNth", {{"L", "x y z"}}, {"sym op L copyNth 2 out", "sym op L copyNth 3 out2"}, {{"out", "z"}, {"out2", kMissing}}},
    {"op cycle forward wraps", {{"L", "x y z"}, {"cur", "z"}}, {"sym op L cycle 1 cur"}, {{"cur", "x"}}},
    {"op cycle backward wraps", {{"L", "x y z"}, {"cur", "x"}}, {"sym op L cycle -1 cur"}, {{"cur", "z"}}},
    {"op cycle wraps once", {{"L", "x y z"}, {"cur", "x"}}, {"sym op L cycle 5 cur"}, {{"cur", "x"}}},
    {"op cycle ignores case", {{"L", "x y z"}, {"cur", "Y"}}, {"sym op L cycle 1 cur"}, {{"cur", "z"}}},
    {"op cycle from nothing", {{"L", "x y z"}}, {"sym op L cycle 1 cur"}, {{"cur", "y"}}},
    {"op cycle on an empty list", {{"L", ""}, {"cur", "keep"}}, {"sym op L cycle 1 cur"}, {{"cur", "keep"}}},
    {"op on a missing list", {}, {"sym op L firstToBack"}, {{"L", kMissing}}},

    // line expansion reaches the command
    {"expanded value", {{"a", "hello world"}}, {"sym set b $a"}, {{"b", "hello world"}}},
    {"unexpanded missing value", {}, {"sym set b $a"}, {{"b", "$a"}}},

    // secrets are never copied into ordinary symbols
    {"secret copies refused", {{"OstrelPassword", "pw"}, {"L", "pw2"}},
     {"sym setFrom a OstrelPassword", "sym cTrim OstrelPassword x b", "sym savedSet OstrelPassword new"},
     {{"a", kMissing}, {"b", kMissing}, {"OstrelPassword__r", kMissing}, {"OstrelPassword", "new"}}},
};

// The symbol table and the report list are shared by the whole program, so both are emptied before
// a test, and the table again after it.
class SymCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        symTableReset();
        clearConsoleReports();
    }
    void TearDown() override { symTableReset(); }
};

// Runs the whole table in one test; the trace text names the row that failed, since gtest would
// otherwise show just the loop's line.
TEST_F(SymCommandTest, SubCommands) {
    for (const SymCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for all rows, and most rows use the same short names, so without this a
        // value from one row would decide the next.
        symTableReset();
        // Starting values are set directly and not through "sym set", so a failure there does not
        // spoil the rows for other sub-commands.
        for (const auto& s : c.before) symSet(s.first.c_str(), s.second.c_str());
        // The answer is true even for lines that change nothing, such as "sym set" without a name,
        // so the values checked below carry the real result. Lines build on each other: savedSet
        // keeps the old value "first" in v__r, set changes v to 3, and restore brings "first"
        // back.
        for (const std::string& line : c.lines) EXPECT_TRUE(consoleExecute(line.c_str())) << line;
        for (const auto& s : c.after) EXPECT_EQ(valueOf(s.first), s.second) << s.first;
    }
}

// Random picks stay among the choices and draw from the cosmetic generator.
TEST_F(SymCommandTest, RandomPicksStayInRange) {
    // Collects the different picks. If the three choices are equally likely, the chance that one
    // of them never turns up in 200 rounds is about 2 in 10 to the power of 35, so the final check
    // does not fail by bad luck.
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        consoleExecute("sym setRand a x y z");
        seen.insert(valueOf("a"));
        consoleExecute("sym setIRand n 4");
        int n = symGetInt("n");
        // A bound of 4 allows 0 to 3; the bound itself is never picked.
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 4);
        // The sign of the bound is dropped: -3 gives 0 to 2, the same as 3 would.
        consoleExecute("sym setIRand m -3");
        EXPECT_GE(symGetInt("m"), 0);
        EXPECT_LT(symGetInt("m"), 3);
    }
    // Full equality checks both sides: each choice was picked at least once, and nothing else was.
    EXPECT_EQ(seen, (std::set<std::string>{"x", "y", "z"}));
}

TEST_F(SymCommandTest, ReportsGoToTheDebugLog) {
    consoleExecute("sym bogus a");
    // Searches for a part of the report, so the test does not depend on the source and line text
    // that may follow it.
    EXPECT_NE(lastConsoleReport().find("unknown Arg [1], [bogus]"), std::string::npos);

    symSet("L", "a b");
    consoleExecute("sym op L shuffle");
    // The list exists, so it is the unknown operation that fails; the report must repeat the whole
    // line as typed, which is what lets a user find it in a script.
    EXPECT_NE(lastConsoleReport().find("sym op failed [rawcmd: sym op L shuffle]"), std::string::npos);
    consoleExecute("sym op L cycle 1");   // too few tokens for cycle
    EXPECT_NE(lastConsoleReport().find("sym op failed"), std::string::npos);

    // The name is matched by a part of it, "Password". The mask has eight signs although the value
    // has seven characters, so the output does not give away the length either.
    symSet("OstrelPassword", "hunter2");
    consoleExecute("sym list Password");
    EXPECT_EQ(lastConsoleReport(), "Sym: OstrelPassword = ********");
}

TEST_F(SymCommandTest, CopyToClipboard) {
    symSet("code", "ABC-123");
    symSet("OstrelPassword", "hunter2");
    consoleExecute("sym copyToClipBoard code");
    std::string clip;
    ASSERT_TRUE(clipboardGetText(clip));
    EXPECT_EQ(clip, "ABC-123");
    // Neither a masked symbol nor a missing one may touch the clipboard.
    consoleExecute("sym copyToClipBoard OstrelPassword");
    consoleExecute("sym copyToClipBoard missing");
    ASSERT_TRUE(clipboardGetText(clip));
    // The earlier text is still there, so the two refused copies did not empty the clipboard
    // either. A distinct value copied first is what makes this visible.
    EXPECT_EQ(clip, "ABC-123");
}

}  // namespace
