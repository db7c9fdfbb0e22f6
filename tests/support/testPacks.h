#pragma once
// Shared set-up of the tests that read files: a scratch folder of the
// running test, whole files written and read back, files of the source
// tree, and packs built from member text with the project's own pack
// writer, written to the scratch folder and mounted.
//
// Everything lands under "scratch/" in the test's working folder (inside
// the build tree), named after the running test ("<suite>.<test>"), so
// tests never share a file. Header only; the helpers that assert do so
// with gtest's ASSERT macros and return early, so callers that must stop
// on a failed set-up wrap them in ASSERT_NO_FATAL_FAILURE.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"

namespace test_packs {

using Members = std::vector<std::pair<std::string, std::string>>;   // path, text

// "<suite>.<test>" of the running test; the '/' of parameterised names
// becomes '_' so the name is one file name.
inline std::string testName() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

// The folder "scratch/[under/]<suite>.<test>", emptied for this test.
inline std::string scratchFolder(const std::string& under = "") {
    std::filesystem::path p = std::filesystem::current_path() / "scratch";
    if (!under.empty())
        p /= under;
    p /= testName();
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

inline std::vector<uint8_t> bytesOf(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

inline std::string textOf(const uint8_t* p, size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Writes the whole file, making its folder first.
inline void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
}

// The whole file; empty when it cannot be read.
inline std::vector<uint8_t> readFile(const std::filesystem::path& path) {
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

inline void writeTextFile(const std::filesystem::path& path, const std::string& text) {
    writeFile(path, bytesOf(text));
}

inline std::string readTextFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file of the source tree by its path from the repository root ("" when
// missing): the game's own data files, read as the build packs them.
inline std::string sourceText(const std::string& relative) {
    return readTextFile(std::filesystem::path(QUORVEL_SOURCE_DIR) / relative);
}

inline std::vector<CPackSource> packSources(const Members& members) {
    std::vector<CPackSource> sources;
    for (const auto& m : members)
        sources.push_back({m.first, bytesOf(m.second)});
    return sources;
}

inline std::vector<uint8_t> buildPackBytes(const std::vector<CPackSource>& members) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(buildPack(members, out, error)) << error;
    return out;
}

inline void writePack(const std::filesystem::path& path, const std::vector<CPackSource>& members) {
    writeFile(path, buildPackBytes(members));
}

// Builds a pack of the members, writes it as "scratch/<suite>.<test>.tpk"
// (with ".<tag>" before ".tpk" when a tag is given, for a test that mounts
// more than one pack) and mounts it.
inline void mountSources(const std::vector<CPackSource>& members, const std::string& tag = "") {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(buildPack(members, bytes, error)) << error;
    const std::string name = testName() + (tag.empty() ? "" : "." + tag) + ".tpk";
    const std::filesystem::path path = std::filesystem::current_path() / "scratch" / name;
    ASSERT_NO_FATAL_FAILURE(writeFile(path, bytes));
    ASSERT_TRUE(mountPack(path.c_str())) << lastFileError();
}

// The same for members given as text.
inline void mountMembers(const Members& members, const std::string& tag = "") {
    mountSources(packSources(members), tag);
}

}  // namespace test_packs
