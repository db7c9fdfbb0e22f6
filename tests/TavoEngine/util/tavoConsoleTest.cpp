#include "TavoEngine/util/tavoConsole.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "consoleTestCommands.h"

namespace {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        symTableReset();
        recordedLines().clear();
        clearConsoleReports();
        symSet("a", "hello world");
        symSet("n", "42");
        symSet("ref", "n");
        symSet("cmd", "tc_rec");
        symSet("empty", "");
        symSet("loop", "@loop@x");
    }
    void TearDown() override {
        for (int i = 0; i < kConsoleOriginCount; ++i)
            consoleSetAllowListForTesting(static_cast<ConsoleOrigin>(i), nullptr);
    }
};

// ---------------------------------------------------------------- expansion

struct ExpandCase {
    const char* name;
    const char* line;
    bool        queueMode;
    const char* expected;
};

class ConsoleExpandTest : public ConsoleTest, public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(ConsoleExpandTest, RebuildsTheLine) {
    const ExpandCase& c = GetParam();
    ConsoleExpansion  out;
    consoleExpandLine(c.line, std::strlen(c.line), out, c.queueMode);
    EXPECT_EQ(std::string(out.text, out.length), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Local, ConsoleExpandTest,
    ::testing::Values(
        ExpandCase{"SymbolValueVerbatim", "tc_rec $a", false, "tc_rec hello world"},
        ExpandCase{"MissingSymbolKept", "tc_rec $missing", false, "tc_rec $missing"},
        ExpandCase{"DoubledExpandsWhenExecuting", "tc_rec $$a", false, "tc_rec hello world"},
        ExpandCase{"DoubledPostponedWhenQueueing", "tc_rec $$a x", true, "tc_rec $$a x"},
        ExpandCase{"SingleExpandsWhenQueueing", "tc_rec $n $$n", true, "tc_rec 42 $$n"},
        ExpandCase{"NameItselfExpanded", "tc_rec $@ref@", false, "tc_rec 42"},
        ExpandCase{"HashText", "tc_rec #x@n@y", false, "tc_rec x42y"},
        ExpandCase{"HashAmpersand", "tc_rec #&n&!", false, "tc_rec 42!"},
        ExpandCase{"HashPlainText", "tc_rec #plain", false, "tc_rec plain"},
        ExpandCase{"DoubledHashPostponed", "tc_rec ##@n@", true, "tc_rec ##@n@"},
        ExpandCase{"DoubledHashExecuted", "tc_rec ##@n@", false, "tc_rec 42"},
        ExpandCase{"CommandWordExpanded", "$cmd 1", false, "tc_rec 1"},
        ExpandCase{"GmnrNeverExpanded", "gmnr $a #b", false, "gmnr $a #b"},
        ExpandCase{"NothingToExpand", "tc_rec   a   b", false, "tc_rec   a   b"},
        ExpandCase{"KeptTokenWithBlankQuoted", "tc_rec \"x y\"   $n", false, "tc_rec \"x y\" 42"},
        ExpandCase{"BracketGroupComesBackQuoted", "tc_rec [g h] $n", false, "tc_rec \"g h\" 42"},
        ExpandCase{"CommaTokenStaysOneToken", "tc_rec \"a,b\" $n", false, "tc_rec \"a,b\" 42"},
        ExpandCase{"EmptyTokenKept", "tc_rec \"\" $n", false, "tc_rec \"\" 42"},
        ExpandCase{"CommentDropped", "tc_rec $n // note", false, "tc_rec 42"},
        ExpandCase{"CommentOnlyIsEmpty", "// $a", false, ""}),
    [](const ::testing::TestParamInfo<ExpandCase>& info) { return std::string(info.param.name); });

// The self-reference case only has to finish; its text is the symbol
// table's business.
class ConsoleExpandEndsTest : public ConsoleTest {};
TEST_F(ConsoleExpandEndsTest, SelfReferencingSymbolFinishes) {
    ConsoleExpansion out;
    const char*      line = "tc_rec #@loop@ $loop";
    consoleExpandLine(line, std::strlen(line), out, false);
    EXPECT_EQ(std::string(out.text, 7), "tc_rec ");
    EXPECT_LT(out.length, 20000u);
}

struct RemoteCase {
    const char*              name;
    const char*              symbolValue;   // value of "v"
    const char*              line;
    std::vector<std::string> tokens;        // tokens 1.. that reach the command
};

class ConsoleRemoteExpandTest : public ConsoleTest, public ::testing::WithParamInterface<RemoteCase> {};

// A remote line's substituted values reach the command as exactly one token
// each, whatever they hold.
TEST_P(ConsoleRemoteExpandTest, ValueStaysOneToken) {
    static const ConsoleAllowRule kRules[] = {{"tc_rec", nullptr}};
    static const ConsoleAllowList kList    = {kRules, 1};
    consoleSetAllowListForTesting(ConsoleOrigin::backend, &kList);
    const RemoteCase& c = GetParam();
    symSet("v", c.symbolValue);
    ASSERT_TRUE(consoleExecute(c.line, nullptr, ConsoleOrigin::backend));
    ASSERT_EQ(recordedLines().size(), 1u);
    EXPECT_EQ(recordedLines()[0].tokens, c.tokens);
    EXPECT_EQ(recordedLines()[0].origin, ConsoleOrigin::backend);
}

INSTANTIATE_TEST_SUITE_P(
    Remote, ConsoleRemoteExpandTest,
    ::testing::Values(
        RemoteCase{"Blanks", "hello world", "tc_rec $v end", {"hello world", "end"}},
        RemoteCase{"Commas", "a,b", "tc_rec $v", {"a,b"}},
        RemoteCase{"Empty", "", "tc_rec $v end", {"", "end"}},
        RemoteCase{"Quotes", "x\" y \"z", "tc_rec $v", {"x' y 'z"}},
        RemoteCase{"UnbalancedBrackets", "a] b [c", "tc_rec $v", {"a) b (c"}},
        RemoteCase{"BalancedBracketsKept", "[T] Bob", "tc_rec $v", {"[T] Bob"}},
        RemoteCase{"DoubledFormIsTheOneExpansion", "val", "tc_rec $$v", {"val"}},
        RemoteCase{"ValueNotExpandedAgain", "$n", "tc_rec $v", {"$n"}},
        RemoteCase{"HashText", "a b", "tc_rec #<@v@>", {"<a b>"}}),
    [](const ::testing::TestParamInfo<RemoteCase>& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, RemoteCommandWordIsNeverExpanded) {
    static const ConsoleAllowRule kRules[] = {{"tc_rec", nullptr}};
    static const ConsoleAllowList kList    = {kRules, 1};
    consoleSetAllowListForTesting(ConsoleOrigin::gameServer, &kList);
    EXPECT_FALSE(consoleExecute("$cmd x", nullptr, ConsoleOrigin::gameServer));
    EXPECT_TRUE(recordedLines().empty());
    ConsoleExpansion out;
    consoleExpandLine("$cmd $n", 7, out, false, ConsoleOrigin::gameServer);
    EXPECT_EQ(std::string(out.text, out.length), "$cmd 42");
}

// ---------------------------------------------------------------- execution

TEST_F(ConsoleTest, ExecuteFindsCommandsByFoldedName) {
    struct Case {
        const char* line;
        bool        result;
        const char* recorded;   // tokens 1.. joined by '|', or null for none
    };
    const Case cases[] = {
        {"tc_rec a b", true, "a|b"},
        {"TC_REC a", true, "a"},
        {"|tc_rec lvl", true, "lvl"},
        {"  tc_rec   spaced  ", true, "spaced"},
        {"tc_rec [x y] z", true, "x y|z"},
        {"tc_obj via object", true, "via|object"},
        {"nosuchcommand a", false, nullptr},
        {"//tc_rec a", false, nullptr},
        {"", false, nullptr},
        {"   ", false, nullptr},
        {"|", false, nullptr},
        {"$missing a", false, nullptr},
    };
    for (const Case& c : cases) {
        recordedLines().clear();
        EXPECT_EQ(consoleExecute(c.line), c.result) << c.line;
        if (c.recorded == nullptr) {
            EXPECT_TRUE(recordedLines().empty()) << c.line;
        } else {
            ASSERT_EQ(recordedTexts().size(), 1u) << c.line;
            EXPECT_EQ(recordedTexts()[0], c.recorded) << c.line;
        }
    }
    EXPECT_FALSE(consoleExecute(nullptr));
}

TEST_F(ConsoleTest, SymCommandThroughTheConsole) {
    EXPECT_TRUE(consoleExecute("SYM set x 1"));
    EXPECT_EQ(std::string(symGetPtr("x")), "1");
    EXPECT_TRUE(consoleExecute("|sym set x 2"));
    EXPECT_EQ(std::string(symGetPtr("x")), "2");
    EXPECT_TRUE(consoleExecute("sym set b $a"));
    EXPECT_EQ(std::string(symGetPtr("b")), "hello world");
    EXPECT_TRUE(consoleExecute("sym set c $nothing"));
    EXPECT_EQ(std::string(symGetPtr("c")), "$nothing");
    EXPECT_FALSE(consoleExecute("//sym set d 1"));
    EXPECT_EQ(symGetPtr("d"), nullptr);
}

TEST_F(ConsoleTest, TargetReachesFunctionsAndObjectContext) {
    CBaseObject object;
    EXPECT_TRUE(consoleExecute("tc_rec x", &object));
    EXPECT_TRUE(consoleExecute("tc_obj y", &object));
    EXPECT_TRUE(consoleExecute("tc_obj z"));
    ASSERT_EQ(recordedLines().size(), 3u);
    EXPECT_EQ(recordedLines()[0].target, &object);
    EXPECT_EQ(recordedLines()[1].target, &object);
    EXPECT_EQ(recordedLines()[2].target, nullptr);   // context is not left behind
    EXPECT_EQ(recordedLines()[2].origin, ConsoleOrigin::local);
}

TEST_F(ConsoleTest, RegistryKeepsLevelBoundAndGate) {
    const CConsoleEntry* lvl = consoleFindWord("|TC_LVL");
    ASSERT_NE(lvl, nullptr);
    EXPECT_TRUE(lvl->levelBound);
    const CConsoleEntry* pcmdLvl = consoleFind(nameHashNoCaseConst("pcmd_lvl"));
    ASSERT_NE(pcmdLvl, nullptr);
    EXPECT_TRUE(pcmdLvl->levelBound);
    const CConsoleEntry* pcmd = consoleFind(nameHashNoCaseConst("pcmd"));
    ASSERT_NE(pcmd, nullptr);
    EXPECT_FALSE(pcmd->levelBound);
    EXPECT_NE(consoleFind(nameHashNoCaseConst("pcmd_seq")), nullptr);
    EXPECT_NE(consoleFind(nameHashNoCaseConst("tickmult")), nullptr);   // another library's
    EXPECT_EQ(consoleFindWord("tc_local")->gate, ConsoleGate::localOnly);
    EXPECT_EQ(consoleFindWord("|"), nullptr);
}

TEST_F(ConsoleTest, NestingIsBounded) {
    recurseCount() = 0;
    EXPECT_TRUE(consoleExecute("tc_recurse"));
    EXPECT_EQ(recurseCount(), 64);
    EXPECT_NE(lastConsoleReport().find("nested too deep"), std::string::npos);
    // The depth is given back: the next line runs normally.
    EXPECT_TRUE(consoleExecute("tc_rec after"));
}

TEST_F(ConsoleTest, DebugPrintfCutsAt511) {
    const std::string longText(600, 'x');
    debugPrintf("%s", longText.c_str());
    EXPECT_EQ(lastConsoleReport(), std::string(511, 'x'));
    debugPrintf("Sym: %s = %s", "a", "b");
    EXPECT_EQ(lastConsoleReport(), "Sym: a = b");
}

TEST_F(ConsoleTest, LineNeedsExpansion) {
    const struct {
        const char* line;
        bool        needs;
    } cases[] = {
        {"sym set a $b", true}, {"menu #x", true}, {"say @n@", true}, {"plain line", false},
        {"gmnr $x", false},     {"gmnr$", true},   {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(consoleLineNeedsExpansion(c.line, std::strlen(c.line)), c.needs) << c.line;
}

// ---------------------------------------------------------------- origins

TEST_F(ConsoleTest, RemoteLinesRunOnlyWhatTheirListAllows) {
    static const char* const kSubs[]      = {"ok", "fine", nullptr};
    static const ConsoleAllowRule kRules[] = {{"tc_rec", kSubs}, {"tc_local", nullptr}};
    static const ConsoleAllowList kList    = {kRules, 2};
    consoleSetAllowListForTesting(ConsoleOrigin::news, &kList);

    struct Case {
        const char*   line;
        ConsoleOrigin origin;
        bool          runs;
    };
    const Case cases[] = {
        {"tc_rec ok", ConsoleOrigin::news, true},
        {"|TC_REC FINE x", ConsoleOrigin::news, true},
        {"tc_rec bad", ConsoleOrigin::news, false},
        {"tc_rec", ConsoleOrigin::news, false},
        {"tc_obj ok", ConsoleOrigin::news, false},          // not on the list
        {"tc_local x", ConsoleOrigin::news, false},         // local-only beats the list
        {"tc_rec ok", ConsoleOrigin::backend, false},       // lists are per origin (empty)
        {"tc_rec ok", ConsoleOrigin::replay, false},
        {"tc_local x", ConsoleOrigin::local, true},
    };
    for (const Case& c : cases) {
        recordedLines().clear();
        EXPECT_EQ(consoleExecute(c.line, nullptr, c.origin), c.runs) << c.line;
        EXPECT_EQ(recordedLines().size(), c.runs ? 1u : 0u) << c.line;
        if (c.runs) {
            EXPECT_EQ(recordedLines()[0].origin, c.origin) << c.line;
        }
    }
}

TEST_F(ConsoleTest, RefusalIsReported) {
    clearConsoleReports();
    EXPECT_FALSE(consoleExecute("exec autoexec", nullptr, ConsoleOrigin::backend));
    EXPECT_EQ(lastConsoleReport(), "console: refused 'exec' from backend");
    EXPECT_FALSE(consoleExecute("tc_rec x", nullptr, ConsoleOrigin::gameServer));
    EXPECT_EQ(lastConsoleReport(), "console: refused 'tc_rec' from game server");
    EXPECT_TRUE(recordedLines().empty());
}

// ---------------------------------------------------------------- death

using ConsoleDeathTest = ConsoleTest;

TEST_F(ConsoleDeathTest, RegisteringANameTwiceIsFatal) {
    EXPECT_EXIT(consoleRegisterFn(nameHashNoCaseConst("TC_Rec"), [](CConsoleArgs&, CBaseObject*) {}, false),
                ::testing::ExitedWithCode(3),
                "Condition:\niter == consoleMap\\(\\)\\.end\\(\\)(.|\n)*console command registered twice");
}

}  // namespace
