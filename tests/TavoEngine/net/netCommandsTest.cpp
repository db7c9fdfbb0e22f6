// The offline "net" and "backend" lines: chat text goes out as one text,
// exactly as written; a backend save is dropped and never stored.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/net/tavoNetChat.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoConsole.h"

namespace {

class NetCommands : public testing::Test {
protected:
    void SetUp() override {
        netChatResetForTest();
        backendDroppedPostsResetForTest();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(NetCommands, ChatHandsTheRestOfTheLineOverAsOneText) {
    struct Case {
        const char* name;
        const char* line;
        const char* sent;     // null: nothing sent
    };
    const Case cases[] = {
        {"one word", "net chat hi", "hi"},
        {"words, commas and blanks kept", "net chat gg,  well played", "gg,  well played"},
        {"sub-command in any case", "NET Chat ok", "ok"},
        {"no text", "net chat", nullptr},
        {"another sub-command", "net gchat hello", nullptr},
    };
    for (const Case& c : cases) {
        netChatResetForTest();
        EXPECT_TRUE(consoleExecute(c.line)) << c.name;
        const std::vector<std::string>& sent = netChatLog().matchChat;
        if (c.sent == nullptr) {
            EXPECT_TRUE(sent.empty()) << c.name;
        } else {
            ASSERT_EQ(sent.size(), 1u) << c.name;
            EXPECT_EQ(sent[0], c.sent) << c.name;
        }
    }
}

TEST_F(NetCommands, BackendSaveIsDroppedOffline) {
    EXPECT_TRUE(consoleExecute("backend save"));
    EXPECT_TRUE(consoleExecute("backend save settings"));
    EXPECT_TRUE(consoleExecute("backend"));
    EXPECT_EQ(backendDroppedPosts(), (std::vector<std::string>{"backend save", "backend save settings"}));
    EXPECT_FALSE(netServices().BackendPost("anything"));
}

}  // namespace
