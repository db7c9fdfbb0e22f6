// Child programs watched by the tests: output read as it comes, an
// environment and a working folder of their own, exit status, and an end by
// process id.
#include "TavoEngine/platform/tavoChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TavoEngine/platform/tavoProcessWait.h"

namespace {

namespace fs = std::filesystem;

// A bare name is refused by Start, so the tests look a program up here and pass what comes back as
// the first argument.
std::string program(const char* name) { return osFindProgram(name); }

// Empties and recreates the folder at each call, so nothing left by an earlier run can satisfy a
// check. Two tests sharing a name would wipe each other's files.
fs::path scratch(const char* name) {
    const fs::path folder = fs::current_path() / "scratch" / "childProcess" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

TEST(ChildProcess, ReadsTheOutputAndTheExitStatus) {
    struct Case {
        const char* name;
        ProcessArgv argv;
        std::string output;
        int         exitCode;
    };
    // Checked by itself first, so that a failed lookup is not mistaken for a fault in starting the
    // child.
    const std::string echo = program("echo");
    ASSERT_FALSE(echo.empty());
    const Case cases[] = {
        // One argument with blanks and a ';': no shell splits it.
        {"arguments as given", {echo, "a b;c", "$HOME"}, "a b;c $HOME\n", 0},
        {"an exit code", {program("false")}, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChildProcess child;
        SChildOptions options;
        options.argv = c.argv;
        ASSERT_TRUE(child.Start(options));
        EXPECT_GT(child.Id(), 0);
        ASSERT_TRUE(child.Wait(10000));
        EXPECT_EQ(child.Output(), c.output);
        EXPECT_EQ(child.ExitCode(), c.exitCode);
        // A child that ends by itself has signal 0 and its own exit code; one ended by a signal
        // has exit code -1 and the signal's number, as the kill cases below expect.
        EXPECT_EQ(child.Signal(), 0);
        EXPECT_FALSE(child.Running());
    }
}

TEST(ChildProcess, GetsItsOwnEnvironmentFolderAndErrorFile) {
    const fs::path folder = scratch("environment");
    // Set in the parent first: without this the variable would be missing from the child anyway,
    // and the check for its absence would prove nothing.
    setenv("QUORVEL_CHILD_TEST_GONE", "still here", 1);
    CChildProcess child;
    SChildOptions options;
    options.argv = {program("env")};
    // An entry with '=' sets a variable for the child; a bare name takes an inherited one away.
    options.environment = {"QUORVEL_CHILD_TEST=set", "QUORVEL_CHILD_TEST_GONE"};
    options.workingFolder = folder.string();
    ASSERT_TRUE(child.Start(options));
    ASSERT_TRUE(child.Wait(10000));
    unsetenv("QUORVEL_CHILD_TEST_GONE");
    // The newlines at both ends pin the match to a whole line, so a longer name or value does not
    // count.
    EXPECT_NE(child.Output().find("\nQUORVEL_CHILD_TEST=set\n"), std::string::npos);
    EXPECT_EQ(child.Output().find("QUORVEL_CHILD_TEST_GONE"), std::string::npos);
    EXPECT_NE(child.Output().find("\nPATH="), std::string::npos) << "the rest of the environment is inherited";

    CChildProcess pwd;
    // Fresh options, so that the environment entries of the first child do not carry over to this
    // one.
    options = SChildOptions();
    options.argv = {program("pwd")};
    options.workingFolder = folder.string();
    ASSERT_TRUE(pwd.Start(options));
    ASSERT_TRUE(pwd.Wait(10000));
    EXPECT_EQ(pwd.Output(), fs::canonical(folder).string() + "\n");

    CChildProcess failing;
    options = SChildOptions();
    // ls fails on the missing file and complains on its error stream, which must land in
    // errorFile. Only the file name is looked for, as the wording around it depends on the system
    // and its language.
    options.argv = {program("ls"), (folder / "no such file").string()};
    options.errorFile = (folder / "errors.txt").string();
    ASSERT_TRUE(failing.Start(options));
    ASSERT_TRUE(failing.Wait(10000));
    EXPECT_NE(failing.ExitCode(), 0);
    std::ifstream errors(folder / "errors.txt");
    std::string line;
    EXPECT_TRUE(std::getline(errors, line) && line.find("no such file") != std::string::npos) << line;
}

TEST(ChildProcess, AProgramThatCannotStartIsReported) {
    const fs::path folder = scratch("cannotStart");
    // The inner braces fill SChildOptions in its member order: the arguments, the environment,
    // then the working folder, which the last case points at a folder never created.
    struct Case {
        const char*   name;
        SChildOptions options;
    };
    const Case cases[] = {
        {"no program", {{}, {}, "", ""}},
        {"a missing file", {{(folder / "nothing").string()}, {}, "", ""}},
        {"not a program", {{"/dev/null"}, {}, "", ""}},
        {"a bare name (no PATH search)", {{"true"}, {}, "", ""}},
        {"a working folder that is not there", {{program("true")}, {}, (folder / "gone").string(), ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChildProcess child;
        std::string error;
        // The failure must come from Start itself, with a text, and not later as the exit code of
        // a child that could not run its program.
        EXPECT_FALSE(child.Start(c.options, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(ChildProcess, EndsByItsProcessIdAndIsReaped) {
    struct Case {
        const char* name;
        bool        kill;
        int         signal;
    };
    // 15 is SIGTERM and 9 is SIGKILL.
    const Case cases[] = {{"terminate", false, 15}, {"kill", true, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChildProcess child;
        SChildOptions options;
        options.argv = {program("sleep"), "60"};
        ASSERT_TRUE(child.Start(options));
        // A wait that runs out returns false and leaves the child running; the 60 second sleep
        // makes sure it cannot have ended by then.
        EXPECT_FALSE(child.Wait(50));
        EXPECT_TRUE(child.Running());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(c.kill ? child.Kill() : child.Terminate());
        ASSERT_TRUE(child.Wait(10000));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(child.ExitCode(), -1);
        EXPECT_EQ(child.Signal(), c.signal);
        // An ended child keeps its process id until its parent collects its status, so a free id
        // shows that Wait did so.
        EXPECT_TRUE(osWaitForProcessEnd(child.Id(), 0)) << "reaped: no process of that id is left";
        // Once reaped, the id may be given to an unrelated process, which a late signal would hit.
        EXPECT_FALSE(child.Kill()) << "an ended child is not signalled again";
    }
    // A child still running when its object goes is killed with it.
    int pid = 0;
    {
        CChildProcess child;
        SChildOptions options;
        options.argv = {program("sleep"), "60"};
        ASSERT_TRUE(child.Start(options));
        // Copied out because the object is gone after this block. The wait of 0 below leaves no
        // grace time: the destructor must have both killed and reaped the child.
        pid = child.Id();
    }
    EXPECT_TRUE(osWaitForProcessEnd(pid, 0));
}

TEST(ChildProcess, ReadsOutputAsItComes) {
    CChildProcess child;
    SChildOptions options;
    // Prints a line, then sleeps: the line must be readable while the
    // child still runs.
    options.argv = {program("sh"), "-c", "echo first; exec sleep 30"};
    ASSERT_TRUE(child.Start(options));
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Goes on until a whole line is there, since a read may come back without one; the deadline
    // stops a silent child from hanging the test.
    while (got.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
        child.ReadOutput(got, 100);
    EXPECT_EQ(got, "first\n");
    EXPECT_TRUE(child.Running());
    // The exec turned the shell into the sleep, so this kill reaches the sleep itself. Without it
    // only the shell would die and the sleep would live on.
    child.Kill();
    EXPECT_TRUE(child.Wait(10000));
}

// The processor time a child used, not the time it lasted: a child that
// counts has used some; one that only sleeps uses far less than it lasted.
TEST(ChildProcess, ReportsTheProcessorTimeItUsed) {
    const struct {
        const char* name;
        const char* script;
        bool        counts;
    } cases[] = {
        {"counting", "i=0; while [ $i -lt 300000 ]; do i=$((i+1)); done", true},
        {"sleeping", "exec sleep 0.5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CChildProcess child;
        SChildOptions options;
        options.argv = {program("sh"), "-c", c.script};
        // Before Start there is no child to measure, and the answer is 0 rather than an error.
        EXPECT_EQ(child.CpuSeconds(), 0.0);
        ASSERT_TRUE(child.Start(options));
        ASSERT_TRUE(child.Wait(60000));
        // 0.25 is half of the 0.5 seconds the sleeper lasts: if elapsed time were reported, the
        // value would be at least 0.5 and the check would fail.
        if (c.counts)
            EXPECT_GT(child.CpuSeconds(), 0.0);
        else
            EXPECT_LT(child.CpuSeconds(), 0.25);
    }
}

}  // namespace
