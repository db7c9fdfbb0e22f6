#include "TavoEngine/platform/tavoOsFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

// Owner-only files: new, over an earlier file that everybody could read,
// and where nothing can be written (a message, and no temporary left).
TEST(OsFiles, OwnerOnlyFilesAreTheOwnersAloneAndWholeOrNotAtAll) {
    const fs::path base = fs::current_path() / "scratch" / "osWriteOwnerOnlyFile";
    fs::remove_all(base);
    fs::create_directories(base);
    std::ofstream(base / "open") << "an earlier, longer text that everybody could read";
    chmod((base / "open").c_str(), 0644);
    std::ofstream(base / "notAFolder") << "x";

    struct Case {
        const char* name;
        fs::path    path;
        bool        written;
    };
    const Case cases[] = {
        {"New", base / "new", true},
        {"OverAnOpenFile", base / "open", true},
        {"FolderMissing", base / "missing" / "key", false},
        {"UnderAFile", base / "notAFolder" / "key", false},
    };
    const std::string text = "-----BEGIN PRIVATE KEY-----\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error = "stale";
        const bool written = osWriteOwnerOnlyFile(c.path.c_str(), text.data(), text.size(), error);
        EXPECT_EQ(written, c.written) << error;
        if (!c.written) {
            EXPECT_NE(error.find(c.path.parent_path().string()), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(error, "");
        struct stat st;
        ASSERT_EQ(stat(c.path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::ifstream in(c.path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), text);
    }
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(base)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
        ++entries;
    }
    EXPECT_EQ(entries, 3u);   // new, open, notAFolder
    fs::remove_all(base);
}

// Reading them back: whole, a missing file as empty, and no link, folder
// or oversized file taken for one.
TEST(OsFiles, OwnerOnlyFilesReadBackWholeOrNotAtAll) {
    const fs::path base = fs::current_path() / "scratch" / "osReadOwnerOnlyFile";
    fs::remove_all(base);
    fs::create_directories(base / "folder");
    std::string error;
    ASSERT_TRUE(osWriteOwnerOnlyFile((base / "ticket").c_str(), "tok-1", 5, error)) << error;
    ASSERT_TRUE(osWriteOwnerOnlyFile((base / "large").c_str(), "0123456789", 10, error)) << error;
    fs::create_symlink(base / "ticket", base / "link");

    const struct {
        const char* name;
        const char* file;
        bool        read;
        const char* text;
    } cases[] = {
        {"whole", "ticket", true, "tok-1"},
        {"missing", "none", true, ""},
        {"a link", "link", false, ""},
        {"a folder", "folder", false, ""},
        {"over the limit", "large", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "stale";
        error = "stale";
        EXPECT_EQ(osReadOwnerOnlyFile((base / c.file).c_str(), out, 8, error), c.read);
        EXPECT_EQ(out, c.text);
        EXPECT_EQ(error.empty(), c.read) << error;
    }
    fs::remove_all(base);
}

}  // namespace
