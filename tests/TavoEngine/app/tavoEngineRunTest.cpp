// The shutdown after the message loop.

#include "TavoEngine/app/tavoEngineRun.h"

#include <gtest/gtest.h>

#include "TavoEngine/gfx/tavoDds.h"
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

TEST(EngineShutdown, EmptiesTheTextureCache) {
    CDdsSource source;
    source.width = 2;
    source.height = 2;
    source.faces.emplace_back(16, 0x7F);
    std::vector<uint8_t> dds;
    std::string error;
    ASSERT_TRUE(writeDds(source, renderer::TextureFormat::rgba8, false, dds, error)) << error;
    unmountAllPacks();
    ASSERT_NO_FATAL_FAILURE(test_packs::mountSources({{"data/textures/a.dds", dds}}));
    ASSERT_NE(getTexture("a", true, 0), nullptr);
    ASSERT_EQ(textureCacheCount(), 1);

    engineShutdown();

    EXPECT_EQ(textureCacheCount(), 0);
    unmountAllPacks();
}

}  // namespace
