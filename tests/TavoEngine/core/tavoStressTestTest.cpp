/*
 * Runs the memory stress passes over blocks that a hook damages on purpose, then checks what is
 * returned, logged and posted. The fixture gives each case a reset state, with the stress switched
 * on and a test sink installed. A hook is told the pass number, whether this is the write or the
 * re-check, and the block's words; the breaking hooks take their target from file-level variables,
 * which a case must set before it runs the stress. The death test at the end checks how the
 * program exits once a failure has been answered.
 */
#include "TavoEngine/core/tavoStressTest.h"

#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/core/tavoFatal.h"
#include "tests/support/testEngineServices.h"

namespace {

// Every case runs with the baseline passes and with the wide-vector ones.
class MemoryStress : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The setter's answer differs from the request when the processor lacks the wide passes.
        // The skip leaves SetUp before the sink is installed, but TearDown still runs.
        if (memoryStressSetWideVectors(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor has no wide vectors";
        memoryStressReset();
        memoryStressSetEnabled(true);
        installStressReportSink(&sink_);
    }
    // The sink is a member of the fixture, so it has to be uninstalled before the fixture is
    // destroyed.
    void TearDown() override {
        installStressReportSink(nullptr);
        memoryStressSetWideVectors(true);
        memoryStressSetEnabled(false);
        memoryStressReset();
    }
    int postsSent() const { return static_cast<int>(sink_.sent.size()); }

    CTestStressReportSink sink_;
};

// Where the next run's hook breaks a word.
int  g_breakPass    = 0;
// Passes count from 1, so a g_breakPass of 0 hits none of them. False here damages the block after
// its write, true only before the re-check.
bool g_breakRecheck = false;

// Flips one bit of the middle word, word 4096 of 8192. An exclusive or changes the word whatever
// the pattern put there, which storing a fixed value would not guarantee.
void breakOneWord(int pass, bool recheck, uint32_t* words, size_t count) {
    if (pass == g_breakPass && recheck == g_breakRecheck) words[count / 2] ^= 0x00010000u;
}

// The hook is armed for pass 2, so a run that went ahead would return 2. The call is still
// counted, the run is not.
TEST_P(MemoryStress, IsOffUntilSwitchedOn) {
    memoryStressSetEnabled(false);
    g_breakPass = 2;
    g_breakRecheck = false;
    EXPECT_EQ(memoryStressRun(breakOneWord), 0);
    EXPECT_EQ(memoryStressLog().calls, 1);
    EXPECT_EQ(memoryStressLog().runs, 0);
    EXPECT_FALSE(memoryStressReported());
}

TEST_P(MemoryStress, SoundMemoryNeverReports) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(memoryStressRun(), 0);
    EXPECT_EQ(memoryStressLog().runs, 5);
    EXPECT_EQ(memoryStressLog().mismatches, 0);
    EXPECT_FALSE(memoryStressReported());
    EXPECT_EQ(postsSent(), 0);
}

// The hook sees each block as its pass wrote it: known words of the three
// patterns.
std::string g_seen;

void recordPatterns(int pass, bool recheck, uint32_t* words, size_t count) {
    char line[96];
    std::snprintf(line, sizeof line, "%d%c %zu: %08x %08x %08x %08x\n", pass, recheck ? 'r' : 'w', count, words[0],
                  words[1], words[2], words[count - 1]);
    g_seen += line;
}

// Both vector settings must give this same text. The three writes come first and the re-checks
// follow in the same order, so every block has to keep its contents until the end.
TEST_P(MemoryStress, PassesWriteTheirPatterns) {
    g_seen.clear();
    EXPECT_EQ(memoryStressRun(recordPatterns), 0);
    EXPECT_EQ(g_seen,
              "1w 8192: 00000000 00000000 00000000 00000000\n"
              "2w 8192: 1f3f5f7f 1f3f5f7f 1f3f5f7f 1f3f5f7f\n"
              "3w 16384: 1d954270 143ba934 38542a7f 64c7e691\n"
              "1r 8192: 00000000 00000000 00000000 00000000\n"
              "2r 8192: 1f3f5f7f 1f3f5f7f 1f3f5f7f 1f3f5f7f\n"
              "3r 16384: 1d954270 143ba934 38542a7f 64c7e691\n");
}

struct FaultCase {
    const char* label;
    int         pass;
    bool        recheck;
    const char* report;
};

TEST_P(MemoryStress, ReportsTheFirstBrokenBlockOnce) {
    const FaultCase cases[] = {
        {"pass 1 check", 1, false, "tavoStress pass 1 failed [tavoStress_MemoryXOR1] [size: 32768]"},
        {"pass 2 check", 2, false, "tavoStress pass 2 failed [tavoStress_MemoryPattern1] [size: 32768]"},
        {"pass 3 check", 3, false, "tavoStress pass 3 failed [tavoStress_MemoryWriteCmp] [size: 65536]"},
        // Found only by the re-check: the record's index (0-2), the block's name and size.
        {"pass 1 re-check", 1, true, "tavoStress pass 0 failed [tavoStress_MemoryXOR1] [size: 32768]"},
        {"pass 2 re-check", 2, true, "tavoStress pass 1 failed [tavoStress_MemoryPattern1] [size: 32768]"},
        {"pass 3 re-check", 3, true, "tavoStress pass 2 failed [tavoStress_MemoryWriteCmp] [size: 65536]"},
    };
    for (const FaultCase& c : cases) {
        memoryStressReset();
        // The reset does not empty the sink, so each case counts its posts from here.
        const int posts = postsSent();
        g_breakPass     = c.pass;
        g_breakRecheck  = c.recheck;
        EXPECT_EQ(memoryStressRun(breakOneWord), c.pass) << c.label;
        EXPECT_EQ(memoryStressLog().lastReport, c.report) << c.label;
        EXPECT_EQ(memoryStressLog().reports, 1) << c.label;
        EXPECT_EQ(postsSent(), posts + 1) << c.label;
        EXPECT_EQ(sink_.sent.back(), c.report) << c.label;
    }
}

// A bad bit anywhere in a block is found, at either end as well as inside.
int    g_edgePass = 0;
size_t g_edgeWord = 0;   // counted from the start, or from the end
bool   g_edgeFromEnd = false;

// Flips the top bit of one word. Counted from the end, word 5 of 8192 is 8192 - 1 - 5 = 8186.
void breakEdgeWord(int pass, bool recheck, uint32_t* words, size_t count) {
    if (pass == g_edgePass && !recheck) words[g_edgeFromEnd ? count - 1 - g_edgeWord : g_edgeWord] ^= 0x80000000u;
}

TEST_P(MemoryStress, FindsABadBitInEveryWordPosition) {
    for (int pass = 1; pass <= kStressPassCount; ++pass) {
        for (size_t word : {size_t(0), size_t(1), size_t(5)}) {
            for (bool fromEnd : {false, true}) {
                memoryStressReset();
                g_edgePass    = pass;
                g_edgeWord    = word;
                g_edgeFromEnd = fromEnd;
                EXPECT_EQ(memoryStressRun(breakEdgeWord), pass)
                    << "pass " << pass << " word " << word << (fromEnd ? " from the end" : "");
            }
        }
    }
}

// There is no reset between the two runs, so the second meets a failure that was already reported
// and the last report stays that of pass 2.
TEST_P(MemoryStress, LaterFailuresSendNothing) {
    g_breakPass    = 2;
    g_breakRecheck = false;
    EXPECT_EQ(memoryStressRun(breakOneWord), 2);
    g_breakPass = 1;
    EXPECT_EQ(memoryStressRun(breakOneWord), 1);   // still found ...
    EXPECT_EQ(memoryStressLog().mismatches, 4);   // each broken block fails its check and the re-check
    EXPECT_EQ(memoryStressLog().reports, 1);       // ... but not reported again
    EXPECT_EQ(postsSent(), 1);
    EXPECT_EQ(memoryStressLog().lastReport, "tavoStress pass 2 failed [tavoStress_MemoryPattern1] [size: 32768]");
}

INSTANTIATE_TEST_SUITE_P(Vectors, MemoryStress, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "wide" : "baseline"; });

// The statement runs in a child process, so the exit and the changed globals do not reach the
// other tests. In the expected address %20 stands for a space, %5B and %5D for the square
// brackets.
TEST(MemoryStressDeathTest, TheBackendAnswerEndsTheProgram) {
    EXPECT_EXIT(
        {
            memoryStressReset();
            memoryStressSetEnabled(true);
            g_breakPass    = 2;
            g_breakRecheck = false;
            memoryStressRun(breakOneWord);
            memoryStressFailureAnswered("", 0, const_cast<char*>(memoryStressLog().lastReport.c_str()));
        },
        ::testing::ExitedWithCode(kFatalExitCode),
        "Fatal #[0-9]+ at:\ntavoStress line 152\n\nCondition:\nfalse\n\n"
        "Message:\ntavoStress pass 2 failed \\[tavoStress_MemoryPattern1\\] \\[size: 32768\\]\n\n"
        ".*/err/err8\\.html\\?desc=tavoStress%20pass%202%20failed%20%5BtavoStress_MemoryPattern1%5D");
}

}  // namespace
