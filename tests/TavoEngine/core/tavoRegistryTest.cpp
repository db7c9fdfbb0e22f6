/*
 * Checks the registry functions against a key-value store in a temporary folder, and the clipboard
 * functions on their own. Registry tests share the fixture, which points the store at a new folder
 * before each test, so values written by one test are not found by the next.
 */
#include "TavoEngine/core/tavoRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>

#include "TavoEngine/platform/tavoKeyValueStore.h"

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six trailing X characters in place, so it needs a writable string,
        // and the folder name is valid only after the call.
        std::string pattern = ::testing::TempDir() + "registryXXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        kvStoreSetFolder(pattern.c_str());
    }
    void TearDown() override { kvStoreSetFolder(nullptr); }
};

TEST_F(RegistryTest, ReadAnswersLengthMinusOneOrZero) {
    const int32_t winpos[4] = {10, 20, 1034, 788};
    // A size of 0 makes the write measure the string itself. Reads answer the stored size minus
    // one: "abc" with its terminator gives 3, the 16 bytes of winpos give 15.
    registryWrite(kRegistryKey, "Exe", "abc", 0);
    registryWrite(kRegistryKey, "winpos", winpos, sizeof winpos);
    registryWrite(kRegistryKey, "blank", "", 0);

    char buffer[64];
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(registryRead(kRegistryKey, "missing", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");

    EXPECT_EQ(registryRead(kRegistryKey, "Exe", buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "abc");
    // A blank string answers 1 - 1 = 0, the same as a missing value, so the result alone cannot
    // tell them apart.
    EXPECT_EQ(registryRead(kRegistryKey, "blank", buffer, sizeof buffer), 0);

    int32_t back[4] = {};
    EXPECT_EQ(registryRead(kRegistryKey, "winpos", back, sizeof back), 15);
    EXPECT_EQ(std::memcmp(back, winpos, sizeof winpos), 0);

    // A value larger than the buffer is not there (and nothing is overrun).
    char small[4] = "zzz";
    EXPECT_EQ(registryRead(kRegistryKey, "winpos", small, sizeof small), 0);
    EXPECT_STREQ(small, "");
    // Three bytes cannot hold "abc" and its terminator; four can.
    EXPECT_EQ(registryRead(kRegistryKey, "Exe", small, 3), 0);
    EXPECT_EQ(registryRead(kRegistryKey, "Exe", small, sizeof small), 3);
}

TEST_F(RegistryTest, DwordAndStringValuesKeepTheirTypes) {
    registryWriteDword(kRegistryKey, "count", 0xDEADBEEFu);
    registryWrite(kRegistryKey, "name", "pilot", 0);
    uint32_t d = 0;
    std::string s;
    EXPECT_TRUE(registryReadDword(kRegistryKey, "count", d));
    EXPECT_EQ(d, 0xDEADBEEFu);
    EXPECT_FALSE(registryReadDword(kRegistryKey, "name", d));
    EXPECT_TRUE(registryReadString(kRegistryKey, "name", s));
    EXPECT_EQ(s, "pilot");
    EXPECT_FALSE(registryReadString(kRegistryKey, "count", s));
}

TEST(ClipboardTest, GivesAtMost256Bytes) {
    std::string text(1000, 'c');
    clipboardSetText(text.c_str(), text.size());
    std::string out;
    ASSERT_TRUE(clipboardGetText(out));
    EXPECT_EQ(out, std::string(256, 'c'));
    // The size argument decides, not the terminator: 5 keeps just "short".
    clipboardSetText("short text", 5);
    ASSERT_TRUE(clipboardGetText(out));
    EXPECT_EQ(out, "short");
}

}  // namespace
