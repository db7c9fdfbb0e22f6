#include "TavoEngine/platform/tavoProgramFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/platform/tavoProcessWait.h"

namespace fs = std::filesystem;

namespace {

TEST(ProgramFolders, InsideComparesWholeResolvedComponents) {
    const fs::path base = fs::current_path() / "scratch" / "inside";
    fs::remove_all(base);
    fs::create_directories(base / "a" / "b");
    fs::create_directories(base / "elsewhere");
    fs::create_directory_symlink(base / "elsewhere", base / "a" / "out");
    fs::create_directory_symlink(base / "a" / "b", base / "toB");
    const std::string a = (base / "a").string();

    struct Case {
        const char* name;
        std::string path;
        std::string folder;
        bool        inside;
    };
    const Case cases[] = {
        {"the folder itself", a, a, true},
        {"trailing separator", a + "/b", a + "/", true},
        {"below, not yet there", a + "/b/new/file", a, true},
        {"a sibling sharing the prefix", a + "x/file", a, false},
        {"dot-dot out", a + "/b/../../elsewhere", a, false},
        {"dot-dot staying in", a + "/b/../b/f", a, true},
        {"a link leading out", a + "/out/f", a, false},
        {"a link leading in", (base / "toB" / "f").string(), a, true},
        {"the parent", base.string(), a, false},
        {"empty path", "", a, false},
        {"empty folder", a, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(osPathInside(c.path, c.folder), c.inside);
    }
}

// Files can be made below a path when the nearest part of it that exists
// is a folder this process may write to.
TEST(ProgramFolders, CanWriteBelowLooksAtTheNearestExistingPart) {
    const fs::path base = fs::current_path() / "scratch" / "canWrite";
    fs::remove_all(base);
    fs::create_directories(base / "folder");
    std::ofstream(base / "file") << "x";

    struct Case {
        const char* name;
        std::string path;
        bool        writable;
    };
    const Case cases[] = {
        {"an existing folder", (base / "folder").string(), true},
        {"folders still to make", (base / "folder" / "a" / "b").string(), true},
        {"climbing back in", (base / "folder" / ".." / "folder" / "new").string(), true},
        {"a regular file", (base / "file").string(), false},
        {"below a regular file", (base / "file" / "a" / "b").string(), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(osCanWriteBelow(c.path), c.writable);
    }
}

TEST(ProgramFolders, FolderNamesAndOverrides) {
    osSetUserDataFolder("/home/u/.local/share");
    EXPECT_EQ(osInstallationFolder("Quorvel", false), "/home/u/.local/share/Ostrel/Quorvel");
    EXPECT_EQ(osInstallationFolder("Quorvel", true), "/home/u/.local/share/Ostrel/QuorvelCanary");
    EXPECT_EQ(osInstallationFolder("", false), "");
    osSetUserDataFolder(nullptr);
    osSetProgramFolder("/opt/q");
    EXPECT_EQ(osProgramFolder(), "/opt/q");
    osSetProgramFolder(nullptr);
    EXPECT_TRUE(fs::equivalent(osProgramFolder(), fs::path(processSelfPath()).parent_path()));
}

TEST(ProgramFolders, FileOperationsNeverFollowLinks) {
    const fs::path base = fs::current_path() / "scratch" / "fileOps";
    fs::remove_all(base);
    fs::create_directories(base / "tree" / "sub");
    fs::create_directories(base / "outside");
    std::ofstream(base / "outside" / "keep") << "keep";
    std::ofstream(base / "tree" / "sub" / "f") << "f";
    fs::create_symlink(base / "outside" / "keep", base / "tree" / "fileLink");
    fs::create_directory_symlink(base / "outside", base / "tree" / "dirLink");

    EXPECT_FALSE(osDeleteFile((base / "tree" / "sub").string()));       // a folder
    EXPECT_TRUE(osDeleteFile((base / "tree" / "fileLink").string()));   // the link only
    EXPECT_FALSE(osDeleteFile((base / "tree" / "fileLink").string()));  // gone now
    EXPECT_TRUE(fs::exists(base / "outside" / "keep"));

    // Replacing goes through a rename: a link at the destination is replaced,
    // not written through.
    std::ofstream(base / "new") << "new";
    fs::create_symlink(base / "outside" / "keep", base / "tree" / "target");
    EXPECT_TRUE(osReplaceFile((base / "new").string(), (base / "tree" / "target").string()));
    EXPECT_FALSE(fs::is_symlink(base / "tree" / "target"));
    EXPECT_FALSE(osReplaceFile((base / "missing").string(), (base / "tree" / "x").string()));
    std::ifstream keep(base / "outside" / "keep");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keep), {}), "keep");

    EXPECT_FALSE(osRemoveEmptyFolder((base / "tree").string()));
    EXPECT_TRUE(osRemoveFolderTree((base / "tree").string()));
    EXPECT_FALSE(fs::exists(base / "tree"));
    EXPECT_TRUE(fs::exists(base / "outside" / "keep"));
    EXPECT_TRUE(osRemoveFolderTree((base / "tree").string()));   // already gone
}

TEST(ProcessWait, EndedUnknownAndOwnProcesses) {
    EXPECT_TRUE(osWaitForProcessEnd(0, 0));    // names no process
    EXPECT_TRUE(osWaitForProcessEnd(-5, 0));
    EXPECT_FALSE(osWaitForProcessEnd(osProcessId(), 10'000));   // refused at once, never waited for
    EXPECT_FALSE(osWaitForProcessEnd(1, 50));  // init runs for ever: the wait gives up
    EXPECT_EQ(osFindProgram("sh").empty(), false);
    EXPECT_EQ(osFindProgram("no-such-program-here"), "");
    EXPECT_EQ(osFindProgram("/bin/sh"), "");   // names only
}

}  // namespace
