// The renderer's program cache in the temporary folder.

#include "TavoEngine/gfx/tavoShaderCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class ShaderCache : public testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        hadTmpdir_ = old != nullptr;
        if (hadTmpdir_) oldTmpdir_ = old;
        folder_ = std::filesystem::temp_directory_path() / ("tavoShaderCache_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        setenv("TMPDIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        if (hadTmpdir_) setenv("TMPDIR", oldTmpdir_.c_str(), 1);
        else unsetenv("TMPDIR");
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path folder_;
    bool                  hadTmpdir_ = false;
    std::string           oldTmpdir_;
};

TEST_F(ShaderCache, StoresQueriesAndReadsBack) {
    const uint64_t id = 0x0123456789ABCDEFull;
    EXPECT_EQ(renderShaderCachePath(id), (folder_ / "0123456789abcdef.bgfx").string());

    uint32_t length = 99;
    EXPECT_FALSE(renderShaderCache(id, false, nullptr, length)) << "never stored";
    EXPECT_EQ(length, 0u);

    std::vector<uint8_t> blob = {1, 2, 3, 4, 5, 6, 7};
    length = static_cast<uint32_t>(blob.size());
    ASSERT_TRUE(renderShaderCache(id, true, blob.data(), length));

    length = 0;
    ASSERT_TRUE(renderShaderCache(id, false, nullptr, length));
    EXPECT_EQ(length, blob.size());

    std::vector<uint8_t> back(length);
    ASSERT_TRUE(renderShaderCache(id, false, back.data(), length));
    EXPECT_EQ(back, blob);
}

// A file larger than the room the caller gives (it grew after the query)
// is refused instead of overrunning the buffer.
TEST_F(ShaderCache, ReadRefusesAFileLargerThanTheRoom) {
    const uint64_t id = 42;
    std::ofstream(renderShaderCachePath(id), std::ios::binary) << std::string(64, 'x');
    std::vector<uint8_t> room(16, 0);
    uint32_t length = static_cast<uint32_t>(room.size());
    EXPECT_FALSE(renderShaderCache(id, false, room.data(), length));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(room, std::vector<uint8_t>(16, 0));
}

}  // namespace
