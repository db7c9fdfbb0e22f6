#pragma once
// Shared helpers of the file-layer tests: a fresh scratch folder per test
// (inside the test's working folder), disk files, packs built with the
// project's own pack writer, and the file layer put back to its defaults.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"

namespace files_test {

inline std::vector<uint8_t> bytesOf(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

inline std::string textOf(const uint8_t* p, size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

// A folder "scratch/<suite>.<test>" emptied for this test.
inline std::string scratchFolder() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    const std::filesystem::path p = std::filesystem::current_path() / "scratch" / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    std::fclose(f);
    return out;
}

// Text that deflates well, different for each seed.
inline std::vector<uint8_t> compressibleBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>('a' + (i / 7 + seed) % 26);
    return out;
}

// Bytes deflate cannot shrink (a simple LCG's high bits).
inline std::vector<uint8_t> noiseBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> out(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        out[i] = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

inline std::vector<uint8_t> buildPackBytes(const std::vector<CPackSource>& members) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(buildPack(members, out, error)) << error;
    return out;
}

inline void writePack(const std::string& path, const std::vector<CPackSource>& members) {
    writeFile(path, buildPackBytes(members));
}

// Two different paths with one exact name hash. The hash keeps the bytes at
// even and at odd positions in separate 16-bit halves, so paths that differ
// only at even positions share the odd half, and a birthday search over a
// few thousand of them finds two that share the even half too.
inline std::pair<std::string, std::string> collidingPaths() {
    std::map<uint32_t, std::string> seen;
    std::string name = "data/_x_x_x_.txt";   // the x's sit at even positions 6, 8 and 10
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; ++b)
            for (char c = 'a'; c <= 'z'; ++c) {
                name[6] = a;
                name[8] = b;
                name[10] = c;
                auto [it, fresh] = seen.emplace(nameHash(name.c_str()), name);
                if (!fresh)
                    return {it->second, name};
            }
    ADD_FAILURE() << "no colliding paths found";
    return {"a", "b"};
}

// Puts the file layer back to its start state around each test.
class FileLayerTest : public testing::Test {
protected:
    void SetUp() override {
        unmountAllPacks();
        setFileEnableTavoFS(true);
        setPackCacheEnabled(true);
        resetFileLayerStats();
        folder = scratchFolder();
    }
    void TearDown() override {
        unmountAllPacks();
        setFileEnableTavoFS(true);
        setPackCacheEnabled(true);
    }
    std::string path(const std::string& name) const { return folder + "/" + name; }

    std::string folder;
};

}  // namespace files_test
