#pragma once
// Shared fixture of the physics tests: the physics data files packed from
// text and mounted, physics started on them, placed objects made for the
// test, and everything (worlds, groups, materials, secondary-world switch,
// body calls, force boxes) put back to a clean start around each test.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoPhysObjPhysics.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "tests/support/testPacks.h"

namespace phys_test {

// Groups A, B and C for the tests that need named groups.
constexpr const char* kThreeGroups = "group A 0\ngroup B 1\ngroup C 2\n";
constexpr const char* kTwoMaterials =
    "Material Stone {\nArchtype concrete\n}\nMaterial Turf {\nArchtype grass\n}\n";

// Packs the files (path, text) and mounts the pack from the test's folder.
inline void mountFiles(const std::vector<std::pair<std::string, std::string>>& files) {
    test_packs::mountMembers(files);
}

inline std::string readSourceFile(const char* relative) {
    const std::string path = std::string(QUORVEL_SOURCE_DIR) + "/" + relative;
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

class CBodyObj : public CPhysObj {
public:
    explicit CBodyObj(bool secondary = false) : CPhysObj(secondary) {}
};

class PhysicsTest : public testing::Test {
protected:
    std::vector<std::unique_ptr<CBodyObj>> objects;

    void SetUp() override {
        physShutdown();
        physResetCollisionGroups();
        physClearMaterials();
        unmountAllPacks();
        setFileEnableTavoFS(true);
        setVisLatency(true);
        physObjBodyCalls = physObjBodyCallsDefault();
        physClearForceBoxes();
        forceBoxRecord(0) = ForceBox();
        forceBoxRecord(1) = ForceBox();
        physSetCameraFrameSource(nullptr);
        clearConsoleReports();
    }
    void TearDown() override {
        physShutdown();               // leaves the objects with empty chains
        objects.clear();
        physResetCollisionGroups();
        physClearMaterials();
        unmountAllPacks();
        setVisLatency(true);
        physSetCameraFrameSource(nullptr);
    }

    // Mounts the two physics files and starts physics on them.
    void Start(const std::string& groups = kThreeGroups, const std::string& materials = kTwoMaterials) {
        mountFiles({{kCollisionGroupsFile, groups}, {kMaterialsFile, materials}});
        physInit(nullptr, nullptr);
    }

    CBodyObj* Make(bool secondary = false) {
        objects.push_back(std::make_unique<CBodyObj>(secondary));
        return objects.back().get();
    }

    // An object with bodies from the shape texts at a position.
    CBodyObj* Build(const std::vector<std::string>& texts, float mass, const Vec3& at,
                    void (*tweak)(CPhysBodyDesc&) = nullptr) {
        CPhysBodyDesc desc;
        desc.transform = matTranslation(at);
        desc.mass = mass;
        for (const std::string& t : texts)
            desc.AddShape(t.c_str(), {1.0f, 1.0f, 1.0f});
        if (tweak != nullptr)
            tweak(desc);
        CBodyObj* object = Make();
        physCreateBodies(desc, object);
        object->RegisterPhysicsSync();
        return object;
    }

    static void Tick() {
        physStep(physFixedStep());
        physSyncTransforms();
    }
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            Tick();
    }
};

}  // namespace phys_test
