// The shutdown after the message loop.

#include "TavoEngine/core/loop/tavoEngineRun.h"

#include <gtest/gtest.h>

#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/world/tavoLevelRecords.h"

namespace {

TEST(EngineShutdown, DestroysTheRecordDatabase) {
    CRecord* root = new CRecord();
    root->AddChild(new CRecord());
    // One root is handed to the database, the selection and the world-object lookup, so shutdown
    // has to clear all three: a pointer left in any of them would outlive the tree.
    setRecordDatabase(root);
    recordSetSelectionRoot(root);
    setWorldObjectRecords(root);

    engineShutdown();

    EXPECT_EQ(recordDatabase(), nullptr);
    EXPECT_EQ(recordSelectionRoot(), nullptr);
    EXPECT_EQ(findWorldObjectRecord("Anything"), nullptr);
}

}  // namespace
