#pragma once
// Shared fixture of the world-object tests: the fixture folder
// tests/fixtures/world/objects (records, model descriptions made into
// models with the model writer, materials, animation scripts, state
// controllers; the materials on a test core with diffuse red 1 mat_A, 2
// mat_ARed, 3 mat_B, 4 mat_C, 5 mat_CRed, 6 mat_D, 7 mat_Flag, 8 mat_FlagRed,
// 9 mat_PowerShieldRed) packed with the project's own pack writer and mounted, its record database loaded, and every cache and
// global the objects touch put back to a clean start around each test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/world/tavoEditorLayers.h"
#include "TavoEngine/world/tavoWorldObject.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/drawnModels.h"
#include "tests/support/modelFixtures.h"
#include "worldTestObjects.h"
#include "tests/support/particleFixtures.h"

namespace wo_test {

// Every file below the fixture folder, as (member path, text).
inline script_test::Members fixtureMembers() {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(QUORVEL_FIXTURE_DIR) / "world" / "objects";
    script_test::Members members;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        members.push_back({fs::relative(entry.path(), root).generic_string(),
                           std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    model_test::generate(members);
    // The fixture's materials draw with the test core "meshTest.mtc" (each
    // with its own diffuse red), so that drawn objects reach the frame log.
    for (const auto& member : drawn_models::meshMaterialMembers({})) members.push_back(member);
    return members;
}

class WorldObjectTest : public world_test::WorldTest {
protected:
    std::unique_ptr<CRecord> records;

    void SetUp() override {
        WorldTest::SetUp();
        unmountAllPacks();
        setFileEnableTavoFS(true);
        script_test::drainPending();
        symTableReset();
        clearConsoleReports();
        resetCaches();
        script_test::mountScripts(fixtureMembers());
        recordSetBaseFolder("data/gameScripts");
        records = std::make_unique<CRecord>();
        ASSERT_TRUE(records->ExecLine("exec rdb_worldObjects.txt"));
        records->BuildQuickRecordLookup("WorldObject", "Name");
    }

    void TearDown() override {
        world_test::resetWorld();          // objects go before the caches they point into
        script_test::drainPending();
        records.reset();
        recordScriptReset();
        resetCaches();
        unmountAllPacks();
        symTableReset();
        WorldTest::TearDown();
    }

    static void resetCaches() {
        useTestParticleRecords();
        modelCacheResetForTest();
        clearMaterialCache();
        animationCacheResetForTest();
        editorLayersResetForTest();
    }

    const CRecord* Record(const char* name) {
        const CRecord* record = records->QuickLookup(nameHash(name));
        EXPECT_NE(record, nullptr) << name;
        return record;
    }

    // A world object as the object factory makes it: the record's render
    // scale, the configuration lines applied, model and attachments loaded.
    // The pending deletions own it once it is destroyed; otherwise the test
    // owns it.
    std::unique_ptr<CWorldObject> Make(const char* name, const std::vector<std::string>& configLines = {}) {
        const CRecord* record = Record(name);
        Vec3 scale = {1.0f, 1.0f, 1.0f};
        if (record != nullptr)
            if (const auto* field = dynamic_cast<const CVector3Type*>(record->FindPropertyByName("RenderScale")))
                scale = field->value;
        return std::make_unique<CWorldObject>(record, scale, &configLines, true, false);
    }
};

inline std::string materialName(const CMaterial* material) {
    return material != nullptr ? material->name : "<null>";
}

inline std::vector<std::string> materialNames(const std::vector<CMaterial*>& list) {
    std::vector<std::string> names;
    for (const CMaterial* m : list) names.push_back(materialName(m));
    return names;
}

inline std::vector<std::string> materialNames(const std::vector<const CMaterial*>& list) {
    std::vector<std::string> names;
    for (const CMaterial* m : list) names.push_back(materialName(m));
    return names;
}

}  // namespace wo_test
