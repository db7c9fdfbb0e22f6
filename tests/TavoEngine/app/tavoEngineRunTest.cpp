// The shutdown after the message loop.

#include "TavoEngine/app/tavoEngineRun.h"

#include <gtest/gtest.h>

#include "TavoEngine/gfx/tavoDds.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "tests/support/testPacks.h"

namespace {

TEST(EngineShutdown, DestroysTheRecordDatabase) {
    CRecord* root = new CRecord();
    root->AddChild(new CRecord());
    setRecordDatabase(root);
    recordSetSelectionRoot(root);
    setWorldObjectRecords(root);

    engineShutdown();

    EXPECT_EQ(recordDatabase(), nullptr);
    EXPECT_EQ(recordSelectionRoot(), nullptr);
    EXPECT_EQ(findWorldObjectRecord("Anything"), nullptr);
}

// The textures go at shutdown, and so does every material that holds one:
// a material kept into the next start in the same process would bind a
// texture record that is gone. Loaded again, it binds the texture cached now.
TEST(EngineShutdown, EmptiesTheTextureCacheAndTheMaterialsHoldingItsTextures) {
    CDdsSource source;
    source.width = 2;
    source.height = 2;
    source.faces.emplace_back(16, 0x7F);
    std::vector<uint8_t> dds;
    std::string error;
    ASSERT_TRUE(writeDds(source, renderer::TextureFormat::rgba8, false, dds, error)) << error;
    const std::string mtl = "new $fn\nmaps {\ncolor a\n}\n";
    unmountAllPacks();
    ASSERT_NO_FATAL_FAILURE(test_packs::mountSources(
        {{"data/textures/a.dds", dds}, {"data/materials/m.mtl", std::vector<uint8_t>(mtl.begin(), mtl.end())}}));
    const CMaterial* before = getMaterial("m");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(before->textures[0], nullptr);
    ASSERT_EQ(before->textures[0], getTexture("a", true, 0));

    engineShutdown();

    EXPECT_EQ(textureCacheCount(), 0);
    EXPECT_EQ(materialCacheCount(), 0);
    const CMaterial* after = getMaterial("m");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->textures[0], getTexture("a", true, 0));
    clearMaterialCache();
    clearTextureCache();
    unmountAllPacks();
}

}  // namespace
