#pragma once
// Binary data files for the world tests: members (path, bytes) packed with
// the project's own pack writer, written under the test's working folder
// with a name unique to the running test, and mounted.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"

namespace packed_test {

using Member = std::pair<std::string, std::vector<uint8_t>>;

inline std::filesystem::path scratchFolder() {
    const std::filesystem::path folder = std::filesystem::current_path() / "scratch";
    std::filesystem::create_directories(folder);
    return folder;
}

// A file name unique to the running test, with the given ending.
inline std::string testFileName(const char* ending) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + ending;
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

inline void mountMembers(const std::vector<Member>& members) {
    std::vector<CPackSource> sources;
    for (const Member& m : members)
        sources.push_back({m.first, m.second});
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(buildPack(sources, bytes, error)) << error;
    const std::filesystem::path path = scratchFolder() / testFileName(".tpk");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    ASSERT_TRUE(mountPack(path.c_str())) << lastFileError();
}

}  // namespace packed_test
