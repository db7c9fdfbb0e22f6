/*
 * Checks the console report log, which remembers the last report and counts reports whether or not
 * its stderr output is on. The switch, the last text and the counter are shared by the process, so
 * the fixture resets them before each test.
 */
#include "TavoEngine/core/tavoConsoleLog.h"

#include <gtest/gtest.h>

#include <string>

class ConsoleLog : public ::testing::Test {
protected:
    void SetUp() override {
        setConsoleDebugLog(false);
        clearConsoleReports();
    }
    // Turns the output off again even after a failed test, so that later tests don't inherit it.
    void TearDown() override { setConsoleDebugLog(false); }
};

TEST_F(ConsoleLog, SwitchedOffDropsTheTextButKeepsTheLastReport) {
    EXPECT_FALSE(consoleDebugLogEnabled());
    testing::internal::CaptureStderr();
    consoleDebugLog("first");
    consoleDebugLogf("second %d", 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(lastConsoleReport(), "second 2");
    EXPECT_EQ(consoleReportCount(), 2);

    clearConsoleReports();
    EXPECT_EQ(lastConsoleReport(), "");
    EXPECT_EQ(consoleReportCount(), 0);
}

TEST_F(ConsoleLog, SwitchedOnWritesOneLinePerReport) {
    setConsoleDebugLog(true);
    testing::internal::CaptureStderr();
    consoleDebugLog("Parser Error: x");
    // Adds neither a line nor a count, hence 2 below.
    consoleDebugLog(nullptr);   // ignored
    consoleDebugLogf("%s/%03d", "a", 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Parser Error: x\na/007\n");
    EXPECT_EQ(consoleReportCount(), 2);
}

TEST_F(ConsoleLog, FormattedReportsAreNotCut) {
    // Long enough to show that the formatter has no limit like parserError's.
    const std::string big(5000, 'r');
    consoleDebugLogf("<%s>", big.c_str());
    EXPECT_EQ(lastConsoleReport(), "<" + big + ">");
    consoleDebugLogf("%s", "");
    EXPECT_EQ(lastConsoleReport(), "");
    EXPECT_EQ(consoleReportCount(), 2);
}
