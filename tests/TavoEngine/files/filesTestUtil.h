#pragma once
// Shared helpers of the file-layer tests: the scratch folder, disk files
// and packs of tests/support/testPacks.h, content made to deflate well or
// not at all, colliding member names, and the file layer put back to its
// defaults.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "tests/support/testPacks.h"

namespace files_test {

using test_packs::bytesOf;
using test_packs::buildPackBytes;
using test_packs::readFile;
using test_packs::scratchFolder;
using test_packs::textOf;
using test_packs::writeFile;
using test_packs::writePack;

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
