// Float symbols keyed by the case-folded name hash, apart from the text
// symbols; the chat window's stand-in keeps the lines it is given.

#include <gtest/gtest.h>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

class FloatSymbols : public testing::Test {
protected:
    void SetUp() override { floatSymResetForTest(); }
    void TearDown() override { floatSymResetForTest(); }
};

TEST_F(FloatSymbols, NamesDifferingInCaseAreOneSymbol) {
    struct Step {
        const char* name;
        const char* set;      // null: read only
        float       value;
        const char* read;
        bool        found;
        float       expected;
    };
    const Step steps[] = {
        {"missing leaves the output", nullptr, 0.0f, "pBase0", false, -1.0f},
        {"set and read back", "pBase0", 0.5f, "pBase0", true, 0.5f},
        {"another case is the same symbol", "PBASE0", 0.25f, "pbase0", true, 0.25f},
        {"a null name sets nothing", nullptr, 0.0f, nullptr, false, -1.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.set != nullptr)
            floatSymSet(s.set, s.value);
        float out = -1.0f;
        EXPECT_EQ(floatSymGet(s.read, out), s.found);
        EXPECT_EQ(out, s.expected);
    }
    floatSymSet(nullptr, 3.0f);
    float keyed = 0.0f;
    EXPECT_TRUE(floatSymGetKey(nameHashNoCase("pbase0"), keyed));
    EXPECT_EQ(keyed, 0.25f);
    floatSymSetKey(nameHashNoCase("pFuel1"), 0.75f);
    EXPECT_TRUE(floatSymGet("PFuel1", keyed));
    EXPECT_EQ(keyed, 0.75f);
}

TEST_F(FloatSymbols, ATextSymbolIsNoFloatSymbol) {
    symSet("OnlyText", "0.5");
    float out = -1.0f;
    EXPECT_FALSE(floatSymGet("OnlyText", out));
    EXPECT_EQ(out, -1.0f);
}

TEST(ChatWindow, KeepsTheLinesItIsGivenInOrder) {
    chatWindowResetForTest();
    formatChatLine("Ann: hello", 0, 0);
    formatChatLine(nullptr, 7, 120);
    ASSERT_EQ(chatWindowLines().size(), 2u);
    EXPECT_EQ(chatWindowLines()[0].text, "Ann: hello");
    EXPECT_EQ(chatWindowLines()[1].text, "");
    EXPECT_EQ(chatWindowLines()[1].lineType, 7);
    EXPECT_EQ(chatWindowLines()[1].tick, 120u);
    chatWindowResetForTest();
}

}  // namespace
