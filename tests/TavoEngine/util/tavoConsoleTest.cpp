/*
 * Tests the console from raw line to executed command: symbols are replaced, the line is rebuilt
 * and read into tokens, the command is looked up, and the line's origin decides whether it may
 * run. Test commands write what they receive to a shared record, which a test clears before a run
 * and reads after it. The symbol table, the allow lists, the report log and that record are
 * global, so the fixture sets them up or puts them back around each test. Tables hold the fixed
 * cases, and two tests compare thousands of generated lines with what the tokenizer itself reads.
 */
#include "TavoEngine/util/tavoConsole.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "consoleTestCommands.h"

namespace {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The table is emptied first, so a symbol left by an earlier test cannot satisfy this one.
        // The values are picked for where they lead: ref holds the name of another symbol, cmd
        // holds a command word, and loop contains a reference to itself.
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
        // A test hands an origin a list of its own. Giving null for each origin afterwards keeps
        // that list from deciding what a later test's remote lines may run.
        for (int i = 0; i < kConsoleOriginCount; ++i)
            consoleSetAllowListForTesting(static_cast<ConsoleOrigin>(i), nullptr);
    }
};

// ---------------------------------------------------------------- expansion

struct ExpandCase {
    const char* name;
    const char* line;
    // True expands the line for the queue, where $$ and ## are left for the later run; false
    // expands it for running now, where the doubled forms are replaced as well.
    bool        queueMode;
    const char* expected;
};

// Takes its symbols from ConsoleTest, so the expected texts below depend on the values set there:
// $n gives 42 and $a gives hello world.
class ConsoleExpandTest : public ConsoleTest, public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(ConsoleExpandTest, RebuildsTheLine) {
    const ExpandCase& c = GetParam();
    ConsoleExpansion  out;
    consoleExpandLine(c.line, std::strlen(c.line), out, c.queueMode);
    // The text is read with out.length, so the comparison does not depend on a terminator.
    EXPECT_EQ(std::string(out.text, out.length), c.expected);
}

// $@ref@ shows the order of work: @ref@ is replaced first and gives n, and the resulting $n gives
// 42. The spacing cases belong together: a line with nothing to replace keeps its blanks, while
// one with a replacement is rebuilt from its tokens, with single blanks, quotes where a token
// needs them and no trailing comment.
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
        ExpandCase{"RelayedChatNeverExpanded", "gmsg a 600 Ann: $a #b", false, "gmsg a 600 Ann: $a #b"},
        ExpandCase{"AccountJsonNeverExpanded", "Backend  LOADSETTINGS {\"a\":\"$a\",\"b\":\"#b\"}", false,
                   "Backend  LOADSETTINGS {\"a\":\"$a\",\"b\":\"#b\"}"},
        ExpandCase{"OtherBackendLinesExpanded", "tc_rec loadSettings $n", false, "tc_rec loadSettings 42"},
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
    // The first 7 characters are the command word and its blank, which must survive however the
    // two loop references come out.
    EXPECT_EQ(std::string(out.text, 7), "tc_rec ");
    // A bound on growth, not an exact size: the value of loop refers to loop again, so unlimited
    // replacement would never stop adding text.
    EXPECT_LT(out.length, 20000u);
}

// Pairs one value of v with the tokens a backend line must deliver for it. The command word is not
// listed, since the recorder leaves it out.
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
    // A rule with a null sub-command list admits tc_rec with whatever arguments follow. Rules and
    // list are static because the console is given their address and still needs it after this
    // statement, until TearDown replaces it.
    static const ConsoleAllowRule kRules[] = {{"tc_rec", nullptr}};
    static const ConsoleAllowList kList    = {kRules, 1};
    consoleSetAllowListForTesting(ConsoleOrigin::backend, &kList);
    const RemoteCase& c = GetParam();
    symSet("v", c.symbolValue);
    ASSERT_TRUE(consoleExecute(c.line, nullptr, ConsoleOrigin::backend));
    // Asserted rather than expected, because the next lines index the first record.
    ASSERT_EQ(recordedLines().size(), 1u);
    EXPECT_EQ(recordedLines()[0].tokens, c.tokens);
    EXPECT_EQ(recordedLines()[0].origin, ConsoleOrigin::backend);
}

// Quotes turn into apostrophes. Brackets turn into parentheses only when they do not pair up, so
// a] b [c gives a) b (c while [T] Bob stays. ValueNotExpandedAgain uses a value that looks like a
// reference: $n must arrive as text, not as 42. A remote $$v has no later stage to wait for and is
// replaced at once.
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

// What no token can hold is made harmless, and still one token.
TEST_F(ConsoleTest, AppendTokenMakesWhatNoTokenHoldsHarmless) {
    // Each row gives the raw text, what is appended to the line, and what the tokenizer reads
    // back. The last row needs three repairs: a blank in front so that // starts no comment, an
    // apostrophe for the quote and a parenthesis for the open bracket. In a//b the slashes are not
    // at the start, so nothing changes. [a] b] has one bracket too many, and then the paired ones
    // are replaced as well.
    const struct {
        const char* text;
        const char* written;
        const char* token;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"", "\"\"", ""},
        {"a b,c", "\"a b,c\"", "a b,c"},
        {"[T]", "\"[T]\"", "[T]"},
        {"a[b]c", "\"a[b]c\"", "a[b]c"},
        {"a//b", "a//b", "a//b"},
        {"//x", "\" //x\"", " //x"},
        {"//", "\" //\"", " //"},
        {"a]b", "\"a)b\"", "a)b"},
        {"][", "\")(\"", ")("},
        {"[a] b]", "\"(a) b)\"", "(a) b)"},
        {"say \"hi\"", "\"say 'hi'\"", "say 'hi'"},
        {"//\"[", "\" //'(\"", " //'("},
    };
    for (const auto& c : cases) {
        std::string line = "tc_rec ";
        consoleAppendToken(line, c.text, std::strlen(c.text));
        // The first 7 characters are the command word and its blank, cut off before comparing.
        EXPECT_EQ(line.substr(7), c.written) << c.text;
        // A token after the text shows where the text ends: an unclosed quote, an open bracket or
        // a comment would swallow it, and the count would no longer be 3.
        line += " end";
        CConsoleArgs args;
        // Set before tokenizing, so that a bracket group is read as one token, as it is when the
        // console executes a line.
        args.bracketGroups = true;
        args.TokenizeString(line);
        ASSERT_EQ(args.tokenCount, 3) << c.text;
        EXPECT_EQ(args.GetArgString(1), c.token) << c.text;
        EXPECT_EQ(args.GetArgString(2), "end") << c.text;
    }
}

// A small deterministic generator for the property tests below.
class LineGenerator {
public:
    // The seed must not be 0: shifting and xoring zero gives zero, so each later number would be 0
    // too. With a fixed seed a failing round comes back on the next run.
    explicit LineGenerator(uint32_t seed) : state_(seed) {}
    // One 32-bit xorshift step with the shifts 13, 17 and 5. The new state is also the result, so
    // each call changes what the later ones give.
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Gives 0 to n - 1. n is the divisor and must not be 0.
    uint32_t Below(uint32_t n) { return Next() % n; }
    // A text of up to maxLength characters drawn from alphabet; one in
    // eight begins with "//".
    std::string Text(const char* alphabet, uint32_t maxLength) {
        // The leading // comes on top of the drawn length, so a maxLength of 12 can give 14
        // characters, and a drawn length of 0 without // gives an empty text. An extra or
        // reordered draw here changes the texts that follow from the same seed.
        std::string text;
        if (Below(8) == 0) text = "//";
        const uint32_t length = Below(maxLength + 1);
        const size_t   n      = std::strlen(alphabet);
        for (uint32_t i = 0; i < length; ++i) text += alphabet[Below(static_cast<uint32_t>(n))];
        return text;
    }

private:
    uint32_t state_;
};

// Reads a line with the tokenizer alone, without expansion, so it can serve as the yardstick for
// the line as written and for the line as rebuilt. Token 0 is the command word.
std::vector<std::string> tokensOf(const std::string& line) {
    CConsoleArgs args;
    args.bracketGroups = true;
    args.TokenizeString(line);
    std::vector<std::string> tokens;
    for (int i = 0; i < args.tokenCount; ++i) tokens.push_back(args.GetArgString(i));
    return tokens;
}

// Whether a token can hold the text exactly.
bool tokenCanHold(const std::string& text) {
    // An empty text passes and counts as holdable, since it can be written as a pair of quotes.
    // Slashes matter at the start alone, so a//b passes too.
    if (text.find('"') != std::string::npos || text.compare(0, 2, "//") == 0) return false;
    int depth = 0;
    for (char c : text) {
        if (c == '[') ++depth;
        // The depth falls only on a closing bracket. ][ has as many of one kind as of the other
        // but fails here, because its first character takes the depth to -1.
        if (c == ']' && --depth < 0) return false;
    }
    // An opening bracket that is never closed leaves the depth above 0, as in [a.
    return depth == 0;
}

// Whatever a symbol holds, a remote line that substitutes it gives its
// command the same tokens as the line had, the substituted one in place of
// each reference: executed at once, and queued and run. A value a token can
// hold arrives unchanged; any other value arrives as one token that does not
// start a comment.
TEST_F(ConsoleTest, RemoteValuesAlwaysComeBackAsTheSameTokens) {
    static const ConsoleAllowRule kRules[] = {{"tc_rec", nullptr}};
    static const ConsoleAllowList kList    = {kRules, 1};
    consoleSetAllowListForTesting(ConsoleOrigin::backend, &kList);
    // Mixes a few plain characters with those that mean something to the tokenizer or the
    // expander, such as blanks, commas, quotes, brackets, $, # and @, so that even short values
    // run into awkward combinations.
    const char* const kValueChars = "ab Z0 \t,\"[]/$#@&|=';{}.\\-";
    // None of these holds a reference, and each must be read as exactly one token, or the count
    // check on the original line fails.
    const char* const kKept[]     = {"k", "\"x y\"", "[g h]", "\"a,b\"", "\"\"", "[[n]]", "a//b", "=1"};
    LineGenerator gen(20240611u);
    for (int round = 0; round < 3000; ++round) {
        const std::string values[2] = {gen.Text(kValueChars, 12), gen.Text(kValueChars, 12)};
        symSet("v0", values[0].c_str());
        symSet("v1", values[1].c_str());
        std::string line     = "tc_rec";
        const int   count    = 1 + static_cast<int>(gen.Below(6));
        // Starts with an entry for the command word, so that ref[i] describes token i.
        std::vector<int> ref = {-1};   // per token: the value it names, or -1
        for (int i = 0; i < count; ++i) {
            // 0 and 1 pick a reference, and the number doubles as the index into values; 2 and 3
            // pick a kept token. About half the tokens are therefore references, v0 in the single
            // form and v1 in the doubled one.
            const uint32_t pick = gen.Below(4);
            if (pick < 2) {
                line += pick == 0 ? " $v0" : " $$v1";
                ref.push_back(static_cast<int>(pick));
            } else {
                line += ' ';
                line += kKept[gen.Below(sizeof kKept / sizeof kKept[0])];
                ref.push_back(-1);
            }
        }
        const std::vector<std::string> original = tokensOf(line);
        // Checks the generated line itself: each piece added above must be one token before
        // expansion, otherwise ref would be out of step with the tokens compared below.
        ASSERT_EQ(original.size(), ref.size()) << line;

        ConsoleExpansion out;
        consoleExpandLine(line.data(), line.size(), out, false, ConsoleOrigin::backend);
        const std::string              rebuilt(out.text, out.length);
        const std::vector<std::string> tokens = tokensOf(rebuilt);
        ASSERT_EQ(tokens.size(), original.size()) << line << " -> " << rebuilt;
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (ref[i] < 0) {
                EXPECT_EQ(tokens[i], original[i]) << line << " -> " << rebuilt;
                continue;
            }
            const std::string& value = values[ref[i]];
            // A value that fits must arrive exactly. For one that does not, the exact replacement
            // is left to the append test and only the start is checked, as a token beginning with
            // // could turn the rest of the line into a comment.
            if (tokenCanHold(value)) EXPECT_EQ(tokens[i], value) << line << " -> " << rebuilt;
            else                     EXPECT_NE(tokens[i].compare(0, 2, "//"), 0) << value;
        }

        // The recorder stores the tokens after the command word, so token 0 is dropped before
        // comparing.
        const std::vector<std::string> reached(tokens.begin() + 1, tokens.end());
        recordedLines().clear();
        ASSERT_TRUE(consoleExecute(line.c_str(), nullptr, ConsoleOrigin::backend)) << line;
        ASSERT_EQ(recordedLines().size(), 1u) << line;
        EXPECT_EQ(recordedLines()[0].tokens, reached) << line;

        recordedLines().clear();
        // With a delay of 0 the line is due at the next run of the queue. Its values must not be
        // expanded a second time on that way: a value of $a would otherwise arrive as hello world.
        consoleQueue(line.c_str(), 0.0f, nullptr, 0, ConsoleOrigin::backend);
        consoleRunPending(1.0f / 60.0f);
        ASSERT_EQ(recordedLines().size(), 1u) << line;
        EXPECT_EQ(recordedLines()[0].tokens, reached) << line;
        // One failing round is enough, since later ones would bury its message. A failed ASSERT
        // leaves the test by itself.
        if (HasFailure()) break;
    }
}

// A token that is not replaced comes back as it was, in local lines too.
TEST_F(ConsoleTest, KeptTokensComeBackUnchanged) {
    // There is no $, #, @ or & here, so the $n added at the end is the single thing to replace.
    const char* const kLineChars = "ab Z0 \t,\"[]/=';{}.\\-|";
    LineGenerator gen(77u);
    for (int round = 0; round < 3000; ++round) {
        // The trailing $n forces the line to be rebuilt. A line with nothing to replace comes back
        // as it was and would prove nothing about kept tokens.
        const std::string line     = "tc_rec " + gen.Text(kLineChars, 24) + " $n";
        std::vector<std::string> expected = tokensOf(line);
        if (expected.empty() || expected.back() != "$n") continue;   // a comment or a group took it
        expected.back() = "42";
        // A single $ is replaced both when queueing and when executing, so the two modes must give
        // the same tokens.
        for (const bool queueMode : {false, true}) {
            ConsoleExpansion out;
            consoleExpandLine(line.data(), line.size(), out, queueMode);
            const std::string              rebuilt(out.text, out.length);
            const std::vector<std::string> tokens = tokensOf(rebuilt);
            ASSERT_EQ(tokens.size(), expected.size()) << line << " -> " << rebuilt;
            for (size_t i = 0; i < tokens.size(); ++i) {
                // Random text can leave a quote or a loose bracket inside a token. Such a token
                // has to keep its place in the count, but its text is not compared.
                if (tokenCanHold(expected[i])) {
                    EXPECT_EQ(tokens[i], expected[i]) << line << " -> " << rebuilt;
                }
            }
        }
        if (HasFailure()) break;
    }
}

TEST_F(ConsoleTest, RemoteCommandWordIsNeverExpanded) {
    static const ConsoleAllowRule kRules[] = {{"tc_rec", nullptr}};
    static const ConsoleAllowList kList    = {kRules, 1};
    consoleSetAllowListForTesting(ConsoleOrigin::gameServer, &kList);
    // cmd holds tc_rec, which the list admits, so this line would run if the command word were
    // replaced.
    EXPECT_FALSE(consoleExecute("$cmd x", nullptr, ConsoleOrigin::gameServer));
    EXPECT_TRUE(recordedLines().empty());
    ConsoleExpansion out;
    // 7 is the full length of the line. The argument is still replaced; the command word keeps its
    // $.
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
    // A leading bar, extra blanks and the case of the name make no difference to the lookup. Of
    // the rejected rows, the comment, the blanks and the lone bar hold no command word at all,
    // while $missing stays as written because the symbol does not exist, and no command has that
    // name.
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
    // A null line is answered with false, like an empty one.
    EXPECT_FALSE(consoleExecute(nullptr));
}

// What a line gives its command: the record as the execute watch sees it.
struct SeenRecord {
    std::string              raw;
    std::vector<std::string> tokens;
    std::vector<int>         columns;   // of the first 16 tokens
    // All three parts count: equal tokens at other columns, or read from another raw text, are a
    // difference.
    bool operator==(const SeenRecord& o) const {
        return raw == o.raw && tokens == o.tokens && columns == o.columns;
    }
};

std::vector<SeenRecord>& seenRecords() {
    // The watch is a plain function with no place for state of its own, so its records go into
    // this one static list.
    static std::vector<SeenRecord> seen;
    return seen;
}

void watchRecord(const CConsoleArgs& args) {
    SeenRecord r;
    // Copied into strings, so that the record stays valid after the console is done with args.
    r.raw = args.GetLine();
    for (int i = 0; i < args.tokenCount; ++i) {
        r.tokens.emplace_back(args.Arg(i));
        // Tokens from index kMaxColumns on are recorded without a column, so the index is checked
        // before tokenColumn is read.
        if (i < CConsoleArgs::kMaxColumns) r.columns.push_back(args.tokenColumn[i]);
    }
    seenRecords().push_back(r);
}

// Everything one run of a line shows: its answer, what the command saw and
// recorded, and the last report.
struct LineRun {
    bool                     result;
    std::vector<SeenRecord>  seen;
    std::vector<std::string> recorded;
    std::string              report;
};

template <typename Run>
LineRun observeRun(Run run) {
    // Earlier traces are cleared before the run and the new ones are copied out after it. The
    // caller relies on those copies, because its second run clears the same lists that the first
    // one filled.
    seenRecords().clear();
    recordedLines().clear();
    clearConsoleReports();
    setConsoleExecuteWatch(&watchRecord);
    LineRun r;
    r.result = run();
    // Taken off again because the watch is global and would go on filling seenRecords() during
    // later lines.
    setConsoleExecuteWatch(nullptr);
    r.seen     = seenRecords();
    r.recorded = recordedTexts();
    r.report   = lastConsoleReport();
    return r;
}

// A line taken apart once runs exactly as its text does; a line that
// expansion could change is read anew at every run.
TEST_F(ConsoleTest, LineTakenApartOnceRunsAsItsText) {
    static const ConsoleAllowRule kRules[] = {{"tc_rec", nullptr}};
    static const ConsoleAllowList kList    = {kRules, 1};
    consoleSetAllowListForTesting(ConsoleOrigin::news, &kList);

    std::string manyTokens = "tc_rec";
    // Together with the command word this makes 201 tokens.
    for (int i = 0; i < 200; ++i) manyTokens += " t" + std::to_string(i);

    struct Case {
        std::string   text;
        // Whether the constructor could take the text apart for good; false means that it is read
        // again at each run.
        bool          parsed;
        ConsoleOrigin origin;
    };
    // A $ or # leaves a row unparsed even where nothing would be replaced: gmnr lines keep their
    // symbols and a remote command word is not expanded, yet both are read anew. In the NUL row
    // the text has 10 characters and Text() must return all of them, while a run stops before the
    // zero and gives the command just a.
    const Case cases[] = {
        {"tc_rec a b", true, ConsoleOrigin::local},
        {"TC_REC a", true, ConsoleOrigin::local},
        {"|tc_rec lvl", true, ConsoleOrigin::local},
        {"  tc_rec   spaced  ", true, ConsoleOrigin::local},
        {"tc_rec [x y] z,w \"q r\" // gone", true, ConsoleOrigin::local},
        {"tc_rec a;b", true, ConsoleOrigin::local},
        {"tc_obj via object", true, ConsoleOrigin::local},
        {"nosuchcommand a", true, ConsoleOrigin::local},
        {"//tc_rec a", true, ConsoleOrigin::local},
        {"", true, ConsoleOrigin::local},
        {"   ", true, ConsoleOrigin::local},
        {"|", true, ConsoleOrigin::local},
        {"tc_rec ok", true, ConsoleOrigin::news},
        {"tc_obj ok", true, ConsoleOrigin::news},        // refused, with the report
        {"tc_local x", true, ConsoleOrigin::news},
        {"tc_rec $n x", false, ConsoleOrigin::local},
        {"tc_rec a;b $a", false, ConsoleOrigin::local},
        {"tc_rec #x@n@", false, ConsoleOrigin::local},
        {"$cmd x", false, ConsoleOrigin::local},
        {"$cmd x", false, ConsoleOrigin::news},
        {"gmnr $n", false, ConsoleOrigin::local},
        {manyTokens, false, ConsoleOrigin::local},       // past the token limit
        {std::string("tc_rec a\0b", 10), true, ConsoleOrigin::local},   // read up to the NUL
    };
    for (const Case& c : cases) {
        const CConsoleLine line(c.text);
        EXPECT_EQ(line.IsParsed(), c.parsed) << c.text;
        EXPECT_EQ(line.Text(), c.text);
        // The plain text sets the standard. The prepared line must then match it in answer,
        // tokens, columns, record and last report, also where the command is unknown or refused.
        const LineRun byText = observeRun([&] { return consoleExecute(c.text.c_str(), nullptr, c.origin); });
        const LineRun byLine = observeRun([&] { return consoleExecuteLine(line, nullptr, c.origin); });
        EXPECT_EQ(byLine.result, byText.result) << c.text;
        EXPECT_TRUE(byLine.seen == byText.seen) << c.text;
        EXPECT_EQ(byLine.recorded, byText.recorded) << c.text;
        EXPECT_EQ(byLine.report, byText.report) << c.text;
    }

    // The symbols of a line are read at every run.
    const CConsoleLine line("tc_rec $n");
    recordedLines().clear();
    EXPECT_TRUE(consoleExecuteLine(line));
    // The line object was built while n was 42. Its second run must see the new value without
    // being built again.
    symSet("n", "7");
    EXPECT_TRUE(consoleExecuteLine(line));
    EXPECT_EQ(recordedTexts(), (std::vector<std::string>{"42", "7"}));

    // The target reaches the command; a line run inside a line gets a
    // record of its own.
    CBaseObject object;
    recordedLines().clear();
    EXPECT_TRUE(consoleExecuteLine(CConsoleLine("tc_obj x"), &object));
    ASSERT_EQ(recordedLines().size(), 1u);
    EXPECT_EQ(recordedLines()[0].target, &object);
    // The counter is shared with another test, so it starts from 0 here. The nesting limit of 64
    // must hold as well when the outermost line is a prepared one.
    recurseCount() = 0;
    EXPECT_TRUE(consoleExecuteLine(CConsoleLine("tc_recurse")));
    EXPECT_EQ(recurseCount(), 64);
}

TEST_F(ConsoleTest, SymCommandThroughTheConsole) {
    EXPECT_TRUE(consoleExecute("SYM set x 1"));
    EXPECT_EQ(std::string(symGetPtr("x")), "1");
    EXPECT_TRUE(consoleExecute("|sym set x 2"));
    EXPECT_EQ(std::string(symGetPtr("x")), "2");
    EXPECT_TRUE(consoleExecute("sym set b $a"));
    EXPECT_EQ(std::string(symGetPtr("b")), "hello world");
    // An unknown symbol is stored in its written form, with the $, and not as an empty value.
    EXPECT_TRUE(consoleExecute("sym set c $nothing"));
    EXPECT_EQ(std::string(symGetPtr("c")), "$nothing");
    // A comment line reaches no command, so d is never created and its pointer is null.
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

// A command object that goes away takes its names with it: a later line
// finds no command (rather than calling a dead object), and the name can be
// registered afresh.
TEST_F(ConsoleTest, DestroyedCommandObjectLeavesTheMap) {
    // A local type, so that the test can end the life of a registered command by leaving a block.
    struct CCountingCommand : CCommand {
        int runs = 0;
        void Execute(CConsoleArgs&) override { ++runs; }
    };
    const uint32_t first  = nameHashNoCaseConst("tc_scoped");
    const uint32_t second = nameHashNoCaseConst("tc_scoped_alias");
    {
        CCountingCommand command;
        // One object under two names: the count of 2 below shows that both lead to it, and its end
        // has to remove both.
        consoleRegister(&command, first);
        consoleRegister(&command, second);
        EXPECT_TRUE(consoleExecute("tc_scoped"));
        EXPECT_TRUE(consoleExecute("TC_SCOPED_ALIAS"));
        EXPECT_EQ(command.runs, 2);
    }
    EXPECT_EQ(consoleFind(first), nullptr);
    EXPECT_EQ(consoleFind(second), nullptr);
    EXPECT_FALSE(consoleExecute("tc_scoped"));
    EXPECT_NE(consoleFindWord("tc_rec"), nullptr);   // other commands stay

    CCountingCommand again;
    consoleRegister(&again, first);   // not "registered twice"
    // The second object counts from 0, so a count of 1 shows that the line reached this object and
    // not the destroyed one.
    EXPECT_TRUE(consoleExecute("tc_scoped"));
    EXPECT_EQ(again.runs, 1);
}

TEST_F(ConsoleTest, RegistryKeepsLevelBoundAndGate) {
    // The bar and the capitals are no part of the registered name. consoleFindWord copes with them
    // itself, while consoleFind is given a finished hash.
    const CConsoleEntry* lvl = consoleFindWord("|TC_LVL");
    ASSERT_NE(lvl, nullptr);
    EXPECT_TRUE(lvl->levelBound);
    const CConsoleEntry* pcmdLvl = consoleFind(nameHashNoCaseConst("pcmd_lvl"));
    ASSERT_NE(pcmdLvl, nullptr);
    EXPECT_TRUE(pcmdLvl->levelBound);
    const CConsoleEntry* pcmd = consoleFind(nameHashNoCaseConst("pcmd"));
    ASSERT_NE(pcmd, nullptr);
    // pcmd and pcmd_lvl are separate entries, and the flag is kept for each of them on its own.
    EXPECT_FALSE(pcmd->levelBound);
    EXPECT_NE(consoleFind(nameHashNoCaseConst("pcmd_seq")), nullptr);
    EXPECT_NE(consoleFind(nameHashNoCaseConst("tickmult")), nullptr);   // another library's
    EXPECT_EQ(consoleFindWord("tc_local")->gate, ConsoleGate::localOnly);
    // Without its bar the word is empty, so there is nothing to find.
    EXPECT_EQ(consoleFindWord("|"), nullptr);
}

TEST_F(ConsoleTest, NestingIsBounded) {
    recurseCount() = 0;
    EXPECT_TRUE(consoleExecute("tc_recurse"));
    // The command runs its own line again. 64 runs are let in and the next is refused with the
    // report, while the outermost line still answers true.
    EXPECT_EQ(recurseCount(), 64);
    EXPECT_NE(lastConsoleReport().find("nested too deep"), std::string::npos);
    // The depth is given back: the next line runs normally.
    EXPECT_TRUE(consoleExecute("tc_rec after"));
}

TEST_F(ConsoleTest, DebugPrintfCutsAt511) {
    const std::string longText(600, 'x');
    // 600 characters go in and 511 come out. The short message that follows shows that nothing of
    // the long one is left over.
    debugPrintf("%s", longText.c_str());
    EXPECT_EQ(lastConsoleReport(), std::string(511, 'x'));
    debugPrintf("Sym: %s = %s", "a", "b");
    EXPECT_EQ(lastConsoleReport(), "Sym: a = b");
}

TEST_F(ConsoleTest, LineNeedsExpansion) {
    // A marker character makes a line need expansion unless its command keeps its text. That
    // exception goes by whole words: gmnr $x is exempt, but gmnr$ is another word, and
    // loadSettingsX does not count as loadSettings. For backend and matching the second word
    // decides, so their save and timer lines are expanded.
    const struct {
        const char* line;
        bool        needs;
    } cases[] = {
        {"sym set a $b", true}, {"menu #x", true}, {"say @n@", true}, {"plain line", false},
        {"gmnr $x", false},     {"gmnr$", true},   {"", false},   {"gmsg a Bo: $x", false},
        {"backend loadNewLoadouts {\"a\":\"$x\"}", false}, {"backend loadSettings {\"a\":\"#x\"}", false},
        {"backend loadSettingsX $x", true}, {"backend save $x", true}, {"backend loadSettings", false},
        {"matching config Bo {\"Flair\":[\"#x\",\"$y\"]}", false}, {"matching timer $t", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(consoleLineNeedsExpansion(c.line, std::strlen(c.line)), c.needs) << c.line;
}

// ---------------------------------------------------------------- origins

TEST_F(ConsoleTest, RemoteLinesRunOnlyWhatTheirListAllows) {
    // The null closes the list of sub-commands. The rules are counted instead, so the 2 in kList
    // has to follow when a rule is added or removed.
    static const char* const kSubs[]      = {"ok", "fine", nullptr};
    static const ConsoleAllowRule kRules[] = {{"tc_rec", kSubs}, {"tc_local", nullptr}};
    static const ConsoleAllowList kList    = {kRules, 2};
    consoleSetAllowListForTesting(ConsoleOrigin::news, &kList);

    struct Case {
        const char*   line;
        ConsoleOrigin origin;
        bool          runs;
    };
    // When a rule has sub-commands, the second word must be one of them: FINE passes whatever its
    // case and may be followed by more, while tc_rec without a second word is refused.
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
        // The record is checked beside the answer, so a line that was refused but ran all the same
        // would be noticed.
        EXPECT_EQ(recordedLines().size(), c.runs ? 1u : 0u) << c.line;
        if (c.runs) {
            EXPECT_EQ(recordedLines()[0].origin, c.origin) << c.line;
        }
    }
}

TEST_F(ConsoleTest, RefusalIsReported) {
    clearConsoleReports();
    // This test sets no list for either origin. The report names the command word and the origin
    // but leaves out the argument autoexec.
    EXPECT_FALSE(consoleExecute("exec autoexec", nullptr, ConsoleOrigin::backend));
    EXPECT_EQ(lastConsoleReport(), "console: refused 'exec' from backend");
    EXPECT_FALSE(consoleExecute("tc_rec x", nullptr, ConsoleOrigin::gameServer));
    EXPECT_EQ(lastConsoleReport(), "console: refused 'tc_rec' from game server");
    EXPECT_TRUE(recordedLines().empty());
}

// ---------------------------------------------------------------- death

using ConsoleDeathTest = ConsoleTest;

// TC_Rec hashes to the same key as the existing tc_rec, because case is ignored. The call runs in
// a child process that must end with code 3, and the pattern expects the failed condition and
// then, after whatever lies between, the message. Google Test runs suites named DeathTest ahead of
// the others.
TEST_F(ConsoleDeathTest, RegisteringANameTwiceIsFatal) {
    EXPECT_EXIT(consoleRegisterFn(nameHashNoCaseConst("TC_Rec"), [](CConsoleArgs&, CBaseObject*) {}, false),
                ::testing::ExitedWithCode(3),
                "Condition:\niter == consoleMap\\(\\)\\.end\\(\\)(.|\n)*console command registered twice");
}

}  // namespace
