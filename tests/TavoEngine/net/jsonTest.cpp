// The JSON tokenizer: its tables, the depth-1 tokens of a text, syntax
// errors, a full token array, and random bytes read within their bounds.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TavoEngine/net/tavoJson.h"

namespace {

class Json : public testing::Test {
protected:
    void SetUp() override { jsonInitTables(); }
};

std::string slice(const std::string& text, const JsonToken& t) {
    return text.substr(static_cast<size_t>(t.start), static_cast<size_t>(t.length));
}

TEST_F(Json, TheTablesGiveEachModeItsActions) {
    struct Case {
        const char* name;
        int         mode;
        uint8_t     byte;
        uint8_t     action;
    };
    const Case cases[] = {
        {"blank between tokens", kJsonModeBetween, ' ', kJsonSkip},
        {"colon between tokens", kJsonModeBetween, ':', kJsonSkip},
        {"bracket opens", kJsonModeBetween, '[', kJsonOpen},
        {"brace closes", kJsonModeBetween, '}', kJsonClose},
        {"quote starts a string", kJsonModeBetween, '"', kJsonStringStart},
        {"t starts a primitive", kJsonModeBetween, 't', kJsonPrimitiveStart},
        {"x is no token", kJsonModeBetween, 'x', kJsonError},
        {"letter in a string", kJsonModeString, 'a', kJsonSkip},
        {"quote ends a string", kJsonModeString, '"', kJsonStringEnd},
        {"control byte in a string", kJsonModeString, 0x09, kJsonError},
        {"DEL in a string", kJsonModeString, 0x7F, kJsonError},
        {"two-byte lead", kJsonModeString, 0xC3, kJsonUtf8Lead1},
        {"three-byte lead", kJsonModeString, 0xE2, kJsonUtf8Lead2},
        {"four-byte lead", kJsonModeString, 0xF0, kJsonUtf8Lead3},
        {"lone continuation byte", kJsonModeString, 0xA9, kJsonError},
        {"escaped u", kJsonModeEscape, 'u', kJsonEscapeEnd},
        {"escaped slash", kJsonModeEscape, '/', kJsonError},
        {"continuation", kJsonModeUtf8, 0xBF, kJsonUtf8Continue},
        {"ASCII inside a sequence", kJsonModeUtf8, 'a', kJsonError},
        {"digit in a primitive", kJsonModePrimitive, '5', kJsonSkip},
        {"blank ends a primitive", kJsonModePrimitive, ' ', kJsonPrimitiveEnd},
        {"bracket ends a primitive", kJsonModePrimitive, ']', kJsonPrimitiveEnd},
        {"tab ends a primitive", kJsonModePrimitive, '\t', kJsonPrimitiveEnd},
        {"control byte in a primitive", kJsonModePrimitive, 0x01, kJsonError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonTableAction(c.mode, c.byte), c.action) << c.name;
    EXPECT_TRUE(jsonTablesReady());
}

TEST_F(Json, TokensOfATextAreItsDirectChildren) {
    struct Case {
        const char*              name;
        std::string              text;
        int                      count;      // jsonParseTokens' answer
        std::vector<int>         types;
        std::vector<std::string> slices;
    };
    const Case cases[] = {
        {"empty object", "{}", 0, {}, {}},
        {"empty text", "", 0, {}, {}},
        {"two members and a nested array", "{\"a\": 1, \"b\": [1, {\"c\": 2}]}", 4,
         {kJsonString, kJsonPrimitive, kJsonString, kJsonArray},
         {"a", "1", "b", "[1, {\"c\": 2}]"}},
        {"a nested object is one token", "{\"o\":{\"x\":{\"y\":[]}},\"n\":null}", 4,
         {kJsonString, kJsonObject, kJsonString, kJsonPrimitive},
         {"o", "{\"x\":{\"y\":[]}}", "n", "null"}},
        {"a string token has no quotes", "{\"key\":\"value text\"}", 2,
         {kJsonString, kJsonString}, {"key", "value text"}},
        {"an escaped quote stays in the slice", "{\"q\":\"say \\\"hi\\\"\"}", 2,
         {kJsonString, kJsonString}, {"q", "say \\\"hi\\\""}},
        {"a unicode escape is read as bytes", "{\"u\":\"\\u00e9\"}", 2,
         {kJsonString, kJsonString}, {"u", "\\u00e9"}},
        {"two-byte UTF-8 then more text", "{\"s\":\"caf\xC3\xA9 noir\"}", 2,
         {kJsonString, kJsonString}, {"s", "caf\xC3\xA9 noir"}},
        {"negative and fraction primitives", "{\"n\":-7,\"f\":2.5e3}", 4,
         {kJsonString, kJsonPrimitive, kJsonString, kJsonPrimitive}, {"n", "-7", "f", "2.5e3"}},
        {"an array's elements", "[true,false, 3]", 3,
         {kJsonPrimitive, kJsonPrimitive, kJsonPrimitive}, {"true", "false", "3"}},
        {"grammar is not checked", "{\"a\" \"b\" \"c\"}", 3,
         {kJsonString, kJsonString, kJsonString}, {"a", "b", "c"}},
        {"a primitive open at the end is not counted", "{\"a\":12", 1, {kJsonString}, {"a"}},
        {"a string open at the end is not counted", "{\"a\":\"12", 1, {kJsonString}, {"a"}},
        {"an escaped slash is a syntax error", "{\"a\":\"x\\/y\"}", 0, {}, {}},
        {"a lone continuation byte is an error", "{\"a\":\"\xA9\"}", 0, {}, {}},
        {"a byte outside a token is an error", "{\"a\": yes}", 0, {}, {}},
        {"a control byte in a string is an error", "{\"a\":\"x\ny\"}", 0, {}, {}},
        {"a sequence cut by ASCII is an error", "{\"a\":\"\xE2\x82x\"}", 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jsonParseTokens(c.text.data(), c.text.size(), nullptr, 0), c.count);
        JsonToken tokens[8];
        const int n = jsonParseTokens(c.text.data(), c.text.size(), tokens, 8);
        ASSERT_EQ(n, c.count);
        ASSERT_EQ(c.types.size(), c.slices.size());
        for (size_t i = 0; i < c.types.size() && i < static_cast<size_t>(n); ++i) {
            EXPECT_EQ(tokens[i].type, c.types[i]) << i;
            EXPECT_EQ(slice(c.text, tokens[i]), c.slices[i]) << i;
        }
    }
}

TEST_F(Json, ErrorsAreMinusOneOnlyForTheTokenizer) {
    const std::string bad = "{\"a\":\"\xFF\"}";
    JsonToken tokens[4];
    EXPECT_EQ(jsonTokenize(bad.data(), bad.size(), tokens, 4), -1);
    EXPECT_EQ(jsonParseTokens(bad.data(), bad.size(), tokens, 4), 0);
    EXPECT_EQ(jsonTokenize(nullptr, 5, tokens, 4), -1);
    EXPECT_EQ(jsonParseTokens(nullptr, 5, tokens, 4), 0);
    EXPECT_EQ(jsonTokenize(nullptr, 0, tokens, 4), 0);
}

TEST_F(Json, AFullArrayAnswersItsCapacityAndNothingBeyondIsWritten) {
    const std::string text = "{\"a\":1,\"b\":2,\"c\":[3]}";   // six tokens
    struct Case {
        int capacity;
        int answer;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {5, 5}, {6, 6}, {7, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        std::vector<JsonToken> tokens(static_cast<size_t>(c.capacity) + 2);
        for (JsonToken& t : tokens)
            t = {99, -1, -1};
        EXPECT_EQ(jsonParseTokens(text.data(), text.size(), tokens.data(), c.capacity), c.answer);
        for (size_t i = static_cast<size_t>(c.capacity); i < tokens.size(); ++i)
            EXPECT_EQ(tokens[i].type, 99) << "slot " << i << " written";
        if (c.capacity >= 3) {
            EXPECT_EQ(slice(text, tokens[2]), "b");
        }
    }
}

TEST_F(Json, TheTextEndsAtTheGivenLength) {
    // The bytes behind the length would close the string and add tokens.
    const std::string text = "{\"a\":\"abc\",\"b\":2}";
    JsonToken tokens[8];
    EXPECT_EQ(jsonParseTokens(text.data(), 8, tokens, 8), 1);
    EXPECT_EQ(jsonParseTokens(text.data(), 10, tokens, 8), 2);
    EXPECT_EQ(slice(text, tokens[1]), "abc");
}

TEST_F(Json, RandomBytesAreReadWithinTheirBounds) {
    std::mt19937 random(20260415);
    const char alphabet[] = "{}[]\":,\\ 0123456789-tfnaeu\t\n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF";
    for (int round = 0; round < 2000; ++round) {
        const size_t length = random() % 64;
        // An exact-size heap block: reading past it is what must not happen.
        std::unique_ptr<char[]> text(new char[length == 0 ? 1 : length]);
        for (size_t i = 0; i < length; ++i)
            text[i] = round % 2 == 0 ? static_cast<char>(random() & 0xFF)
                                     : alphabet[random() % (sizeof(alphabet) - 1)];
        const int capacity = static_cast<int>(random() % 6);
        std::vector<JsonToken> tokens(static_cast<size_t>(capacity) + 1, JsonToken{99, -1, -1});
        const int n = jsonTokenize(text.get(), length, tokens.data(), capacity);
        ASSERT_GE(n, -1);
        ASSERT_LE(n, capacity);
        EXPECT_EQ(tokens[static_cast<size_t>(capacity)].type, 99);
        for (int i = 0; i < n; ++i) {
            ASSERT_GE(tokens[i].start, 0);
            ASSERT_GE(tokens[i].length, 0);
            ASSERT_LE(static_cast<size_t>(tokens[i].start) + static_cast<size_t>(tokens[i].length), length);
        }
        const int counted = jsonTokenize(text.get(), length, nullptr, 0);
        if (n >= 0 && n < capacity) {
            EXPECT_EQ(counted, n);
        }
    }
}

}  // namespace
