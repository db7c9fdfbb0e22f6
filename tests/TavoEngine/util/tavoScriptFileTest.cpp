/*
 * Checks the script reader, which walks through a text line by line and leaves each line, split
 * into tokens, in its args member. A table of texts is read once with NextLine, which skips lines
 * without tokens, and once with NextRawLine, which gives them too; both count every line. Further
 * tests cover option flags, the names used in reports, files from a mounted pack, and who owns the
 * data when one reader is opened several times.
 */
#include "TavoEngine/util/tavoScriptFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoAlloc.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "scriptTestUtil.h"

namespace {

struct Line {
    int         number;
    std::string raw;
    int         tokens;
};

bool operator==(const Line& a, const Line& b) {
    return a.number == b.number && a.raw == b.raw && a.tokens == b.tokens;
}

// gtest finds this by argument type when a comparison fails. The length is printed because
// trailing blanks, or 2047 against 2046 characters, cannot be told apart by eye.
void PrintTo(const Line& l, std::ostream* os) {
    *os << "{" << l.number << ", \"" << l.raw << "\" (" << l.raw.size() << " chars), " << l.tokens
        << " tokens}";
}

// Each line is copied out before the next call, since the reader refills the same args. The text
// must outlive the reader, which does not own a passed buffer.
std::vector<Line> readAll(const std::string& text, bool raw) {
    CScriptFile file;
    file.OpenBuffer(text.data(), static_cast<int>(text.size()));
    std::vector<Line> lines;
    while (raw ? file.NextRawLine() : file.NextLine())
        lines.push_back({file.lineNumber, file.args.GetLine(), file.args.tokenCount});
    return lines;
}

struct ReaderCase {
    const char*       name;
    std::string       text;
    std::vector<Line> lines;      // NextLine
    std::vector<Line> rawLines;   // NextRawLine
};

// One text longer than the 2047 characters a line can hold, and one that fills it exactly. Both
// must be defined before the table, which copies them while it is initialised in file order.
const std::string k3000(3000, 'x');
const std::string k2047(2047, 'y');

const ReaderCase kReaderCases[] = {
    {"empty data", "", {}, {}},
    {"last line without newline", "a 1\nb 2", {{1, "a 1", 2}, {2, "b 2", 2}},
     {{1, "a 1", 2}, {2, "b 2", 2}}},
    {"trailing newline adds no line", "a\n", {{1, "a", 1}}, {{1, "a", 1}}},
    {"CR LF with an empty line", "a\r\n\r\nb", {{1, "a", 1}, {3, "b", 1}},
     {{1, "a", 1}, {2, "", 0}, {3, "b", 1}}},
    {"comment-only and blank lines", "// note\n \t \nx // tail\n",
     {{3, "x // tail", 1}},
     {{1, "// note", 0}, {2, "   ", 0}, {3, "x // tail", 1}}},
    {"tabs become blanks", "a\tb\r", {{1, "a b", 2}}, {{1, "a b", 2}}},
    {"3000 characters split 2047 + 953", k3000 + "\nz",
     {{1, std::string(2047, 'x'), 1}, {2, std::string(953, 'x'), 1}, {3, "z", 1}},
     {{1, std::string(2047, 'x'), 1}, {2, std::string(953, 'x'), 1}, {3, "z", 1}}},
    {"2047 characters then CR LF: no empty line after", k2047 + "\r\nz",
     {{1, k2047, 1}, {2, "z", 1}}, {{1, k2047, 1}, {2, "z", 1}}},
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class ScriptFileReader : public testing::TestWithParam<ReaderCase> {};

TEST_P(ScriptFileReader, YieldsTheLinesWithTheirNumbers) {
    const ReaderCase& c = GetParam();
    EXPECT_EQ(readAll(c.text, false), c.lines);
    EXPECT_EQ(readAll(c.text, true), c.rawLines);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptFileReader, testing::ValuesIn(kReaderCases),
                         [](const testing::TestParamInfo<ReaderCase>& i) {
                             std::string n = i.param.name;
                             // gtest allows letters, digits and underscores in these names. Two
                             // case names that differ just in punctuation would collide here, so
                             // new ones must differ in their letters or digits.
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(ScriptFile, BufferLinesNameThePassedBufferInReports) {
    const std::string text = "first\nsecond line\n";
    CScriptFile file;
    file.OpenBuffer(text.data(), static_cast<int>(text.size()));
    EXPECT_FALSE(file.ownsData);
    ASSERT_TRUE(file.NextLine());
    ASSERT_TRUE(file.NextLine());
    clearConsoleReports();
    file.args.UnknownArg(1);
    EXPECT_EQ(lastConsoleReport(), " - unknown Arg [1], [line] in file (passed_buffer) line 2");
    EXPECT_FALSE(file.NextLine());
    EXPECT_FALSE(file.NextRawLine());
}

TEST(ScriptFile, OptionsSetAfterOpeningAreKeptFromLineToLine) {
    const std::string text = "a #b c\n#only\nd,e\n";
    CScriptFile file;
    file.OpenBuffer(text.data(), static_cast<int>(text.size()));
    file.args.hashComments = true;
    file.args.splitOnComma = false;
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(file.args.tokenCount, 1);   // "#b c" is a comment
    ASSERT_TRUE(file.NextLine());         // "#only" was skipped
    EXPECT_EQ(file.lineNumber, 3);
    EXPECT_EQ(file.args.tokenCount, 1);   // "d,e" is one token
    EXPECT_STREQ(file.args.Arg(0), "d,e");
}

using script_test::ScriptTest;

class ScriptFileOpen : public ScriptTest {};

TEST_F(ScriptFileOpen, ReadsAPackedFileAndClosesIt) {
    script_test::mountScripts({{"data/gameScripts/test/one.txt", "alpha 1\r\n\r\nbeta 2"},
                               {"data/gameScripts/test/empty.txt", ""}});

    CScriptFile file;
    // Capitals, backslashes and a doubled slash still find the packed member, while fileName and
    // the reports keep the spelling that was passed in.
    ASSERT_TRUE(file.Open("DATA\\gameScripts//test/one.txt", kFileCacheCompressed));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.fileName, "DATA\\gameScripts//test/one.txt");
    ASSERT_TRUE(file.NextLine());
    EXPECT_STREQ(file.args.Arg(0), "alpha");
    EXPECT_STREQ(file.args.sourceFile, "DATA\\gameScripts//test/one.txt");
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(file.lineNumber, 3);
    EXPECT_STREQ(file.args.Arg(1), "2");
    EXPECT_FALSE(file.NextLine());

    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.fileName, "");
    EXPECT_FALSE(file.NextRawLine());

    // An empty member is a file that is there but holds no line.
    ASSERT_TRUE(file.Open("data/gameScripts/test/empty.txt", 0));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_FALSE(file.NextRawLine());

    // Reopening over a missing file leaves the reader closed.
    EXPECT_FALSE(file.Open("data/gameScripts/test/missing.txt", 0));
    // The reader was still open on the empty member, so the failed Open must have let go of that
    // one first.
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.NextLine());
}

TEST_F(ScriptFileOpen, ReopeningOnABufferFreesTheFileData) {
    // Without the whole-pack copy a compressed member comes back in a block
    // the reader owns; switching to a buffer must free it (a leak otherwise).
    setPackCacheEnabled(false);
    script_test::mountScripts({{"data/big.txt", std::string(4000, 'q') + "\n"}});
    CScriptFile file;
    // Taken after mounting, so that the blocks held by the mounted pack are not counted as the
    // reader's.
    const long liveBefore = allocatorLiveBlocks();
    ASSERT_TRUE(file.Open("data/big.txt", 0));
    EXPECT_TRUE(file.ownsData);
    EXPECT_GT(allocatorLiveBlocks(), liveBefore);
    const std::string text = "b\n";
    file.OpenBuffer(text.data(), static_cast<int>(text.size()));
    EXPECT_FALSE(file.ownsData);
    // Equality shows two things: the file's block was freed, and opening on a buffer leaves no
    // allocated block of its own.
    EXPECT_EQ(allocatorLiveBlocks(), liveBefore);
    EXPECT_EQ(file.fileName, "(passed_buffer)");
    ASSERT_TRUE(file.NextLine());
    EXPECT_STREQ(file.args.Arg(0), "b");
    // The switch is shared with other tests, so it is set back on.
    setPackCacheEnabled(true);
}

}  // namespace
