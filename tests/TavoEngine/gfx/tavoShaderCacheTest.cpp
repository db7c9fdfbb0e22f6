// The renderer's program cache in this user's folder of the temporary
// folder.

#include "TavoEngine/gfx/tavoShaderCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/testPacks.h"

namespace {

// Points TMPDIR at a scratch folder for the length of a test, so the cache path falls inside it
// and the user's own cache is left alone.
class ShaderCacheFolder : public testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        // Remembered apart from the value, because a variable that was unset must be unset again,
        // not restored as an empty string.
        hadTmpdir_ = old != nullptr;
        // Copied into a string, since the pointer from getenv may not survive the setenv below.
        if (hadTmpdir_) oldTmpdir_ = old;
        folder_ = test_packs::scratchFolder();
        setenv("TMPDIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        if (hadTmpdir_) setenv("TMPDIR", oldTmpdir_.c_str(), 1);
        else unsetenv("TMPDIR");
    }
    // Drops the trailing slash. With it, lstat and the symlink checks would look at a link's
    // target instead of the link itself.
    std::string cacheFolder() const {
        std::string f = renderShaderCacheFolder();
        return f.substr(0, f.size() - 1);
    }
    std::string folder_;
    bool        hadTmpdir_ = false;
    std::string oldTmpdir_;
};

TEST_F(ShaderCacheFolder, StoresQueriesAndReadsBackInAPrivateFolder) {
    const uint64_t id = 0xFEDCBA9876543210ull;
    EXPECT_EQ(renderShaderCachePath(id),
              folder_ + "/quorvel-" + std::to_string(geteuid()) + "/fedcba9876543210.bgfx");
    // Starts at 99 so that the 0 expected below can only have been written by the call.
    uint32_t length = 99;
    EXPECT_FALSE(renderShaderCache(id, false, nullptr, length)) << "never stored";
    EXPECT_EQ(length, 0u);

    std::vector<uint8_t> blob = {1, 2, 3, 4, 5, 6, 7};
    // The length works both ways: the blob's size when storing, the size found when querying with
    // a null buffer, and the room available when reading.
    length = static_cast<uint32_t>(blob.size());
    ASSERT_TRUE(renderShaderCache(id, true, blob.data(), length));
    struct stat st;
    ASSERT_EQ(lstat(cacheFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    length = 0;
    ASSERT_TRUE(renderShaderCache(id, false, nullptr, length));
    EXPECT_EQ(length, blob.size());
    std::vector<uint8_t> back(length);
    ASSERT_TRUE(renderShaderCache(id, false, back.data(), length));
    EXPECT_EQ(back, blob);

    // A file larger than the room given is not copied.
    std::vector<uint8_t> room(3, 0);
    length = 3;
    EXPECT_FALSE(renderShaderCache(id, false, room.data(), length));
    // All zeros shows that not even the first three of the seven bytes were copied.
    EXPECT_EQ(room, std::vector<uint8_t>(3, 0));
}

// Each plant puts the cache folder in a state that must be refused, then both a query and a store
// have to fail.
TEST_F(ShaderCacheFolder, APlantedFolderIsRefused) {
    namespace fs = std::filesystem;
    struct Plant {
        const char* name;
        // Plain function pointers cannot carry captures, so both paths are passed in.
        void (*make)(const std::string& path, const std::string& elsewhere);
    };
    std::vector<Plant> plants = {
        {"a link to another folder",
         [](const std::string& path, const std::string& elsewhere) { fs::create_directory_symlink(elsewhere, path); }},
        {"open to everyone",
         [](const std::string& path, const std::string&) {
             fs::create_directory(path);
             // Set separately because the mode given at creation is narrowed by the umask.
             chmod(path.c_str(), 0777);
         }},
        {"readable by the group",
         [](const std::string& path, const std::string&) {
             fs::create_directory(path);
             chmod(path.c_str(), 0750);
         }},
    };
    // Only a privileged run can give a folder away.
    if (geteuid() == 0)
        plants.push_back({"another user's", [](const std::string& path, const std::string&) {
                              fs::create_directory(path);
                              chmod(path.c_str(), 0700);
                              // With mode 0700 the owner is the only thing wrong here. A failed
                              // assertion leaves just this lambda, not the test.
                              ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
                          }});
    const uint64_t id = 7;
    for (const Plant& p : plants) {
        const std::string elsewhere = folder_ + "/elsewhere";
        // Frees the path for the next plant. If it is a link, only the link is removed, not the
        // folder behind it.
        fs::remove_all(cacheFolder());
        fs::remove_all(elsewhere);
        fs::create_directory(elsewhere);
        p.make(cacheFolder(), elsewhere);
        // A planted blob beside it must not reach the driver.
        test_packs::writeTextFile(elsewhere + "/0000000000000007.bgfx", "planted");
        // is_directory follows links, so the link case is excluded by the second check. There the
        // blob in the other folder is already reachable under the cache's file name.
        if (fs::is_directory(cacheFolder()) && !fs::is_symlink(cacheFolder()))
            test_packs::writeTextFile(renderShaderCachePath(id), "planted");
        uint32_t length = 99;
        EXPECT_FALSE(renderShaderCache(id, false, nullptr, length)) << p.name;
        EXPECT_EQ(length, 0u) << p.name;
        const std::vector<uint8_t> blob = {9, 9};
        length = 2;
        EXPECT_FALSE(renderShaderCache(id, true, const_cast<uint8_t*>(blob.data()), length)) << p.name;
        // In the link case, a store that followed the link would have overwritten this file.
        EXPECT_EQ(test_packs::readTextFile(elsewhere + "/0000000000000007.bgfx"), "planted") << p.name;
        fs::remove_all(cacheFolder());
    }
}

}  // namespace
