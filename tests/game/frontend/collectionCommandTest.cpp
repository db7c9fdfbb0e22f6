#include <gtest/gtest.h>

#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"

namespace {

TEST(CollectionCommand, KnowsItsSubCommandWords) {
    const struct {
        const char* line;
        bool        reported;
    } cases[] = {
        {"collection scrollUpdate", false}, {"collection DISPLAYNEXT", false}, {"collection displayPrev", false},
        {"collection shopInit", false},     {"collection page 2", false},      {"collection inspect x", false},
        {"collection", false},              {"collection bogus", true},
    };
    for (const auto& c : cases) {
        clearConsoleReports();
        EXPECT_TRUE(consoleExecute(c.line)) << c.line;
        EXPECT_EQ(consoleReportCount(), c.reported ? 1 : 0) << c.line;
    }
    EXPECT_FALSE(consoleFindWord("collection")->levelBound);
}

}  // namespace
