// "exit restart" with the game's installation: the program's own file is
// started again with this run's command line, never through a shell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/util/tavoConsole.h"

namespace {

class Relaunch : public testing::Test {
protected:
    void SetUp() override {
        quitClearRequest();
        processSetRecording(true, true);
        processClearStartLog();
    }
    void TearDown() override {
        processSetArguments(0, nullptr);
        quitClearRequest();
        processClearStartLog();
        processSetRecording(false);
    }
};

TEST_F(Relaunch, ExitRestartStartsTheProgramAgainFirst) {
    const char* const commandLine[] = {"quorvel", "/noAppData", "a b;c"};
    processSetArguments(3, commandLine);

    // The restart starts the program's own file with this run's arguments,
    // passed as they are, then quits.
    ASSERT_TRUE(consoleExecute("exit RESTART"));
    ASSERT_EQ(processStartLog().size(), 1u);
    const ProcessArgv expected = {processSelfPath(), "/noAppData", "a b;c"};
    EXPECT_EQ(processStartLog()[0], expected);
    EXPECT_TRUE(quitRequested());
    EXPECT_EQ(quitExitCode(), 0);

    // When the new run cannot start, this one goes on.
    quitClearRequest();
    processClearStartLog();
    processSetRecording(true, false);
    ASSERT_TRUE(consoleExecute("exit restart"));
    EXPECT_EQ(processStartLog().size(), 1u);
    EXPECT_FALSE(quitRequested());
}

TEST_F(Relaunch, ExitRestartNeverPassesTheLoginPassword) {
    const char* const commandLine[] = {"quorvel", "/LOGIN", "me@x.org", "hunter2", "/nosound"};
    processSetArguments(5, commandLine);
    ASSERT_TRUE(consoleExecute("exit restart"));
    ASSERT_EQ(processStartLog().size(), 1u);
    const ProcessArgv expected = {processSelfPath(), "/nosound"};
    EXPECT_EQ(processStartLog()[0], expected);
}

}  // namespace
