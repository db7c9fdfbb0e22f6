// The offline "backend" line: a backend save is dropped and never stored.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/net/tavoNetChat.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoConsole.h"

namespace {

// Runs console lines with no backend connected and checks the list of posts that were dropped.
// Setup and teardown both empty the chat state and that list, since they outlive a test.
class NetCommands : public testing::Test {
protected:
    void SetUp() override {
        netChatResetForTest();
        backendDroppedPostsResetForTest();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(NetCommands, BackendSaveIsDroppedOffline) {
    EXPECT_TRUE(consoleExecute("backend save"));
    EXPECT_TRUE(consoleExecute("backend save settings"));
    // The bare line is accepted too, but adds no entry to the list.
    EXPECT_TRUE(consoleExecute("backend"));
    EXPECT_EQ(backendDroppedPosts(), (std::vector<std::string>{"backend save", "backend save settings"}));
    EXPECT_FALSE(netServices().BackendPost("anything"));
}

}  // namespace
