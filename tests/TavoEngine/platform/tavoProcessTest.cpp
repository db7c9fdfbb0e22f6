#include "TavoEngine/platform/tavoProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

bool waitForFile(const std::filesystem::path& p) {
    for (int i = 0; i < 500; ++i) {
        if (std::filesystem::exists(p))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Process, StartsFromAnArgumentVectorWithoutAShell) {
    processSetRecording(false);
    const std::filesystem::path folder = std::filesystem::current_path() / "scratch" / "process";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    // One argument holding blanks, a ';' and a '$': through a shell it
    // would be split, run a second command and be expanded.
    const std::filesystem::path file = folder / "a b;touch pwned $HOME";
    const std::string touch = std::filesystem::exists("/usr/bin/touch") ? "/usr/bin/touch" : "/bin/touch";
    ASSERT_TRUE(processStart({touch, file.string()}));
    EXPECT_TRUE(waitForFile(file));
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned"));
}

TEST(Process, AProgramThatCannotStartIsAFailure) {
    processSetRecording(false);
    const std::string notAProgram = (std::filesystem::current_path() / "no such program").string();
    EXPECT_FALSE(processStart({notAProgram}));
    EXPECT_FALSE(processStart({"/dev/null"}));   // there, but not a program
    EXPECT_FALSE(processStart({"true"}));        // PATH is not searched
    EXPECT_FALSE(processStart({}));
}

TEST(Process, RecordingStartsNothingAndAnswersAsConfigured) {
    processSetRecording(true, false);
    processClearStartLog();
    const std::filesystem::path file = std::filesystem::current_path() / "scratch" / "recorded";
    std::filesystem::remove(file);
    EXPECT_FALSE(processStart({"/usr/bin/touch", file.string()}));
    processSetRecording(true, true);
    EXPECT_TRUE(processStart({"/usr/bin/touch", file.string()}));
    ASSERT_EQ(processStartLog().size(), 2u);
    EXPECT_EQ(processStartLog()[1], (ProcessArgv{"/usr/bin/touch", file.string()}));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(file));
    processClearStartLog();
    processSetRecording(false);
}

TEST(Process, KnowsItsOwnFileAndKeepsTheCommandLine) {
    const std::string self = processSelfPath();
    ASSERT_FALSE(self.empty());
    EXPECT_TRUE(std::filesystem::path(self).is_absolute());
    EXPECT_TRUE(std::filesystem::equivalent(self, "/proc/self/exe"));

    const char* const argv[] = {"quorvel", "-auth_token=x", ""};
    processSetArguments(3, argv);
    EXPECT_EQ(processArguments(), (ProcessArgv{"quorvel", "-auth_token=x", ""}));
    processSetArguments(0, nullptr);
    EXPECT_TRUE(processArguments().empty());
}

}  // namespace
