#include "TavoEngine/platform/tavoOsFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(OsFiles, FileReadableOnlyForRegularFilesThatReadToTheirEnd) {
    const fs::path base = fs::current_path() / "scratch" / "osFileReadable";
    fs::remove_all(base);
    fs::create_directories(base / "folder");
    std::ofstream(base / "empty").close();
    std::ofstream(base / "small") << "abc";
    {
        std::ofstream big(base / "big", std::ios::binary);
        big << std::string(70000, 'x');
    }
    std::ofstream(base / "locked") << "secret";
    chmod((base / "locked").c_str(), 0);
    const bool runningAsRoot = geteuid() == 0;   // root reads whatever the mode says

    struct Case {
        const char* name;
        std::string path;
        bool        readable;
    };
    const Case cases[] = {
        {"a small file", (base / "small").string(), true},
        {"a file larger than one piece", (base / "big").string(), true},
        {"an empty file", (base / "empty").string(), true},
        {"a folder", (base / "folder").string(), false},
        {"a missing file", (base / "missing").string(), false},
        {"a file without read permission", (base / "locked").string(), runningAsRoot},
    };
    for (const Case& c : cases)
        EXPECT_EQ(osFileReadable(c.path.c_str()), c.readable) << c.name;
    EXPECT_FALSE(osFileReadable(nullptr));
    fs::remove_all(base);
}

}  // namespace
