#include "TavoEngine/core/tavoFatal.h"

#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/core/tavoVersion.h"

namespace {

TEST(FatalDeathTest, WritesTheReportAndExitsNonZero) {
    const std::string build = std::to_string(kBuildNumber);
    const std::string report =
        "#{80}\n\n"
        "Fatal #[0-9]+ at:\ntavoFatalTest line 42\n\n"
        "Condition:\nsize <= limit\n\n"
        "Message:\nbad size 7 for 'pack'\n\n"
        "Pid: [0-9]+, Tid: [0-9]+\n\n"
        "Build: " + build + " \\([^)]+\\)\n\n"
        "Callstack \\(base: 0x[0-9a-f]+\\):\n\n\n#{80}\n\n$";
    EXPECT_EXIT(fatalError("size <= limit", "tavoFatalTest", 42, kHelpFiles, "bad size %d for '%s'", 7, "pack"),
                ::testing::ExitedWithCode(3), report);
}

TEST(FatalDeathTest, MissingTextsStillGiveAReport) {
    EXPECT_EXIT(fatalError(nullptr, nullptr, 0, kHelpConsole, nullptr), ::testing::ExitedWithCode(3),
                "Fatal #[0-9]+ at:\n\\(none\\) line 0\n\nCondition:\n\\(none\\)\n\nMessage:\n\n");
}

TEST(FatalDeathTest, LongMessageIsCutNotOverrun) {
    const std::string huge(10000, 'm');
    EXPECT_EXIT(fatalError("c", "s", 1, kHelpGraphics, "%s", huge.c_str()), ::testing::ExitedWithCode(3),
                "Message:\nm{2047}\n\nPid");
}

}  // namespace
