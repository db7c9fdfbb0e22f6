#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/core/tavoStringBuilder.h"

// Grows one character at a time and checks where the buffer moves: inline up
// to 125 characters, a 512 block up to 509, then doubling at each limit.
TEST(StringBuilder, GrowthAcrossInlineAndHeapBlocks) {
    struct Step { size_t length; bool onHeap; size_t capacity; };
    const Step steps[] = {
        {1, false, 128},    {125, false, 128}, {126, true, 512},   {509, true, 512},
        {510, true, 1024},  {1021, true, 1024}, {1022, true, 2048}, {2045, true, 2048},
        {2046, true, 4096},
    };
    CStringBuilder b;
    std::string expected;
    size_t next = 0;
    for (size_t length = 1; length <= 2046; ++length) {
        const char c = static_cast<char>('a' + length % 26);
        b.AddChar(c);
        expected += c;
        ASSERT_EQ(b.Length(), length);
        ASSERT_GT(b.Capacity(), b.Length() + 1);
        if (next < sizeof(steps) / sizeof(steps[0]) && steps[next].length == length) {
            EXPECT_EQ(b.OnHeap(), steps[next].onHeap) << "length " << length;
            EXPECT_EQ(b.Capacity(), steps[next].capacity) << "length " << length;
            ++next;
        }
    }
    EXPECT_EQ(next, sizeof(steps) / sizeof(steps[0]));
    EXPECT_EQ(std::string(b.CStr()), expected);
}

// One append far larger than the first heap block must still fit: the move
// off the inline buffer keeps doubling until the text fits.
TEST(StringBuilder, SingleLongAppendNeverOverruns) {
    for (size_t n : {126u, 600u, 1023u, 5000u}) {
        CStringBuilder b;
        b.Add("head:");
        const std::string big(n, 'x');
        b.Append(big.c_str());
        EXPECT_EQ(b.Length(), 5 + n);
        EXPECT_GT(b.Capacity(), b.Length() + 1);
        EXPECT_EQ(std::string(b.CStr()), "head:" + big);
    }
}

TEST(StringBuilder, FormattingAndChaining) {
    CStringBuilder b;
    b.Add("version ").AddInt(16891).AddChar('\n').Format("player %d {%s}", 3, "x");
    EXPECT_STREQ(b.CStr(), "version 16891\nplayer 3 {x}");

    // A formatted piece that crosses from inline into the heap.
    const std::string longText(700, 'q');
    b.Format("[%s|%05d]", longText.c_str(), 42);
    EXPECT_EQ(std::string(b.CStr()), "version 16891\nplayer 3 {x}[" + longText + "|00042]");
    EXPECT_TRUE(b.OnHeap());
}

// Floats are appended in "%f" form: six decimals, no exponent, even for the
// largest float (47 characters, inside the 63 the form allows).
TEST(StringBuilder, AppendFloatWritesFixedSixDecimals) {
    struct Case { const char* name; float value; const char* text; };
    const Case cases[] = {
        {"whole", 1.0f, "1.000000"},
        {"fraction", 0.5f, "0.500000"},
        {"negative", -2.25f, "-2.250000"},
        {"rounded at six places", 0.1234567f, "0.123457"},
        {"zero", 0.0f, "0.000000"},
        {"largest float", 3.40282347e38f, "340282346638528859811704183484516925440.000000"},
    };
    for (const Case& c : cases) {
        CStringBuilder b;
        b.Add("x=").AppendFloat(c.value).AddChar(';');
        EXPECT_EQ(std::string(b.CStr()), std::string("x=") + c.text + ";") << c.name;
    }
}

TEST(StringBuilder, NullAndEmbeddedTerminators) {
    CStringBuilder b;
    b.Append(nullptr);
    b.AppendN("abc\0def", 7);
    b.AddChar('\0');
    b.Add("");
    EXPECT_STREQ(b.CStr(), "abc");
    EXPECT_EQ(b.Length(), 3u);
}

TEST(StringBuilder, ReleaseReturnsToInlineAndStaysUsable) {
    CStringBuilder b;
    b.Append(std::string(900, 'z').c_str());
    ASSERT_TRUE(b.OnHeap());
    b.Release();
    EXPECT_FALSE(b.OnHeap());
    EXPECT_EQ(b.Length(), 0u);
    EXPECT_STREQ(b.CStr(), "");
    b.Add("again");
    EXPECT_STREQ(b.CStr(), "again");
    b.Append(std::string(600, 'y').c_str());
    EXPECT_EQ(b.Length(), 605u);
    b.Clear();
    EXPECT_STREQ(b.CStr(), "");
}

TEST(StringBuilder, RemoveLastDropsOneCharacterAndLeavesEmptyTextEmpty) {
    CStringBuilder b;
    b.RemoveLast();
    EXPECT_STREQ(b.CStr(), "");
    EXPECT_EQ(b.Length(), 0u);
    b.Append("mat_Hull<");
    b.RemoveLast();
    EXPECT_STREQ(b.CStr(), "mat_Hull");
    EXPECT_EQ(b.Length(), 8u);
    b.Append("!");
    EXPECT_STREQ(b.CStr(), "mat_Hull!");
}
