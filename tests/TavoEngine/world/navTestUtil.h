#pragma once
// Shared helpers of the navigation tests: meshes built with the project's
// own builder from small geometries, settings texts, packs of them mounted
// from the test's folder, and the navigation module put back to a clean
// start around each test.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/world/tavoNav.h"
#include "TavoEngine/world/tavoNavBuild.h"
#include "TavoEngine/world/tavoNavMeshFile.h"
#include "tests/support/testPacks.h"

namespace nav_test {

// Settings of the test meshes: 8 m tiles of 0.25 m cells, agents 0.5 m wide.
inline CNavMeshSettings testSettings() {
    CNavMeshSettings s;
    s.tileSizeInVoxels   = 32;
    s.cellSize           = 0.25f;
    s.cellHeight         = 0.2f;
    s.walkableSlopeAngle = 45.0f;
    s.agentHeight        = 2.0f;
    s.agentMaxClimb      = 0.6f;
    s.agentRadius        = 0.5f;
    return s;
}

inline std::vector<uint8_t> encodeMesh(const CNavMeshFile& mesh) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(encodeNavMeshFile(mesh, bytes, error)) << error;
    return bytes;
}

// The sample ground with its wall, built once per run.
inline const CNavMeshFile& sampleMesh() {
    static const CNavMeshFile mesh = [] {
        CNavMeshFile m;
        std::string error;
        EXPECT_TRUE(navBuildMesh(navSampleGeometry(), testSettings(), m, error)) << error;
        return m;
    }();
    return mesh;
}
inline const std::vector<uint8_t>& sampleMeshBytes() {
    static const std::vector<uint8_t> bytes = encodeMesh(sampleMesh());
    return bytes;
}

inline std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Little-endian field access into a mesh file, for damaging one.
inline uint32_t getLE32(const std::vector<uint8_t>& b, size_t at) {
    return readLE32(b.data() + at);
}
inline void putLE32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    writeLE32(b.data() + at, v);
}
// Offset of tile i's size field.
inline size_t tileOffset(const std::vector<uint8_t>& b, int i) {
    size_t at = kNavMeshFileHeaderSize;
    for (int k = 0; k < i; ++k)
        at += 4 + getLE32(b, at);
    return at;
}

// Packs the members (path, bytes) and mounts the pack from the test's folder.
inline void mountMembers(const std::vector<CPackSource>& members) {
    test_packs::mountSources(members);
}

// A map "<map>" with the given mesh files (mesh n at "data/navData/<map><n>.nmesh")
// and the test settings for each of them.
inline std::vector<CPackSource> mapMembers(const std::string& map,
                                           const std::vector<std::vector<uint8_t>>& meshes) {
    std::vector<CPackSource> members;
    for (size_t n = 0; n < meshes.size(); ++n) {
        members.push_back({"data/navData/" + map + std::to_string(n) + ".nmesh", meshes[n]});
        members.push_back({navMeshSettingsPath(static_cast<int>(n)),
                           bytesOf(formatNavMeshSettings(testSettings()))});
    }
    return members;
}

class NavTest : public testing::Test {
protected:
    void SetUp() override {
        unmountAllPacks();
        setFileEnableTavoFS(true);
        navInit();
        navClear();
    }
    void TearDown() override {
        navShutdown();
        unmountAllPacks();
    }
    // Mounts the sample mesh as the only mesh of "sample.lvl" and loads it.
    void LoadSample() {
        mountMembers(mapMembers("sample.lvl", {sampleMeshBytes()}));
        ASSERT_TRUE(navLoadMeshes("sample.lvl")) << navLastError();
        ASSERT_EQ(navMeshCount(), 1);
    }
};

}  // namespace nav_test
