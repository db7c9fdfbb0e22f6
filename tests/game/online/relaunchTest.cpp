// "exit restart" with the game's installation: the program's own file is
// started again with this run's command line, never through a shell, and
// this run ends; when the new run cannot start, this one goes on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/util/tavoConsole.h"
#include "tests/support/quitGuard.h"
#include "tests/support/startLog.h"

namespace {

class Relaunch : public testing::Test {
protected:
    void SetUp() override {
        quit_guard::install();
        processSetRecording(true, true);
        processClearStartLog();
    }
    void TearDown() override {
        processSetArguments(0, nullptr);
        processClearStartLog();
        processSetRecording(false);
    }
};

// Runs the line in a child process that must end inside it; at the end the
// process starts asked for are written to standard error, one "start:
// <arguments>" line each.
void restartUntilTheEnd(const char* line) {
    start_log::printStartsAtQuit();
    consoleExecute(line);
    std::_Exit(91);   // the run went on
}

TEST_F(Relaunch, ExitRestartStartsTheProgramAgainFirst) {
    const char* const commandLine[] = {"quorvel", "/noAppData", "a b;c"};
    processSetArguments(3, commandLine);

    // The restart starts the program's own file with this run's arguments,
    // passed as they are, then this run ends.
    EXPECT_EXIT(restartUntilTheEnd("exit RESTART"), testing::ExitedWithCode(0),
                "^start: [^ ]+ /noAppData a b;c\n$");

    // When the new run cannot start, this one goes on.
    processSetRecording(true, false);
    ASSERT_TRUE(consoleExecute("exit restart"));
    ASSERT_EQ(processStartLog().size(), 1u);
    const ProcessArgv expected = {processSelfPath(), "/noAppData", "a b;c"};
    EXPECT_EQ(processStartLog()[0], expected);
}

TEST_F(Relaunch, ExitRestartNeverPassesTheLoginPassword) {
    const char* const commandLine[] = {"quorvel", "/LOGIN", "me@x.org", "hunter2", "/nosound"};
    processSetArguments(5, commandLine);
    EXPECT_EXIT(restartUntilTheEnd("exit restart"), testing::ExitedWithCode(0), "^start: [^ ]+ /nosound\n$");
}

}  // namespace
