// The JSON reader: the tokenizer's tables, the depth-1 tokens of a text,
// syntax errors, a full token array, random bytes read within their
// bounds; documents built over it, their accessors, their nesting limit,
// and numbers read from a text that may not be written.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "TavoEngine/net/tavoJson.h"

namespace {

class Json : public testing::Test {
protected:
    // The fixture is built anew for each test, so jsonInitTables runs many times in one process
    // and must give the same tables when repeated.
    void SetUp() override { jsonInitTables(); }
};

// The token holds a byte offset and a length into this very text, so slice must get the string the
// token was read from. A start past the end makes substr throw, and a negative start becomes a
// huge size_t and throws too.
std::string slice(const std::string& text, const JsonToken& t) {
    return text.substr(static_cast<size_t>(t.start), static_cast<size_t>(t.length));
}

// Samples of each mode, written out by hand so that a failure names the rule that broke.
// EveryTableEntryIsTheDefinedAction covers all 256 bytes of each mode.
TEST_F(Json, TheTablesGiveEachModeItsActions) {
    struct Case {
        const char* name;
        int         mode;
        uint8_t     byte;
        uint8_t     action;
    };
    // The same byte means different things by mode: a blank is skipped between tokens but ends a
    // primitive, and 0xA9 is an error in a string though it would continue a UTF-8 sequence.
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

// Each text is read twice, once to count and once to fill an array, and both passes must agree. A
// nested container is one token whose slice keeps its brackets, while a string's slice leaves its
// quotes out.
TEST_F(Json, TokensOfATextAreItsDirectChildren) {
    struct Case {
        const char*              name;
        std::string              text;
        int                      count;      // jsonParseTokens' answer
        std::vector<int>         types;
        std::vector<std::string> slices;
    };
    // jsonParseTokens answers 0 both for a text without tokens and for a syntax error, so the
    // error rows here look like the empty ones. The difference shows in jsonTokenize, tested in
    // the next test.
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
        // A null array with capacity 0 asks for the count alone, and the answer is not limited by
        // the capacity.
        EXPECT_EQ(jsonParseTokens(c.text.data(), c.text.size(), nullptr, 0), c.count);
        JsonToken tokens[8];
        // Eight slots are more than the largest count in the table, 4, so the array never fills
        // and n is the whole count.
        const int n = jsonParseTokens(c.text.data(), c.text.size(), tokens, 8);
        ASSERT_EQ(n, c.count);
        // The loop below indexes slices by the size of types, so the two lists of a case must be
        // equally long.
        ASSERT_EQ(c.types.size(), c.slices.size());
        for (size_t i = 0; i < c.types.size() && i < static_cast<size_t>(n); ++i) {
            EXPECT_EQ(tokens[i].type, c.types[i]) << i;
            EXPECT_EQ(slice(c.text, tokens[i]), c.slices[i]) << i;
        }
    }
}

// jsonTokenize tells an error, -1, from an empty text, 0, and jsonParseTokens folds both into 0. A
// caller that must know the difference has to use jsonTokenize.
TEST_F(Json, ErrorsAreMinusOneOnlyForTheTokenizer) {
    // 0xFF is neither a lead byte nor a continuation byte, so it is an error inside a string.
    const std::string bad = "{\"a\":\"\xFF\"}";
    JsonToken tokens[4];
    EXPECT_EQ(jsonTokenize(bad.data(), bad.size(), tokens, 4), -1);
    EXPECT_EQ(jsonParseTokens(bad.data(), bad.size(), tokens, 4), 0);
    // A null text is an error when a length is claimed for it, but with length 0 it is simply an
    // empty text, as the last check shows.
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
    // Capacity 0 answers 0 here, not 6, because the array pointer is not null: only a null array
    // turns the call into a count. From 6 upwards the answer is the number of tokens.
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {5, 5}, {6, 6}, {7, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        // Two spare slots lie behind the capacity handed over. They also keep data() from being
        // null when the capacity is 0.
        std::vector<JsonToken> tokens(static_cast<size_t>(c.capacity) + 2);
        // The type 99 marks a slot as untouched, since no token carries it. Any write behind the
        // capacity replaces the mark.
        for (JsonToken& t : tokens)
            t = {99, -1, -1};
        EXPECT_EQ(jsonParseTokens(text.data(), text.size(), tokens.data(), c.capacity), c.answer);
        for (size_t i = static_cast<size_t>(c.capacity); i < tokens.size(); ++i)
            EXPECT_EQ(tokens[i].type, 99) << "slot " << i << " written";
        // Slot 2 is filled only from capacity 3 on. Its slice shows that a full array still holds
        // the first tokens of the text in order: a, 1, b.
        if (c.capacity >= 3) {
            EXPECT_EQ(slice(text, tokens[2]), "b");
        }
    }
}

TEST_F(Json, TheTextEndsAtTheGivenLength) {
    // The bytes behind the length would close the string and add tokens.
    const std::string text = "{\"a\":\"abc\",\"b\":2}";
    JsonToken tokens[8];
    // Eight bytes end after the b of abc, at byte 7, so the value is still open and only the key
    // counts. Ten bytes take in the closing quote at byte 9, which completes the second token.
    EXPECT_EQ(jsonParseTokens(text.data(), 8, tokens, 8), 1);
    EXPECT_EQ(jsonParseTokens(text.data(), 10, tokens, 8), 2);
    EXPECT_EQ(slice(text, tokens[1]), "abc");
}

// No exact tokens are expected of random input, only what holds for any input: the answer lies
// between -1 and the capacity, the slot behind the array stays untouched, and each token lies
// inside the text.
TEST_F(Json, RandomBytesAreReadWithinTheirBounds) {
    // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
    // Another draw from the generator anywhere in the loop changes all the texts after it.
    std::mt19937 random(20260415);
    // The alphabet holds structural bytes, pieces of primitives and escapes, and whole and broken
    // UTF-8 sequences. The array also has a closing zero byte, which the sizeof - 1 below leaves
    // out of the draw.
    const char alphabet[] = "{}[]\":,\\ 0123456789-tfnaeu\t\n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF";
    for (int round = 0; round < 2000; ++round) {
        const size_t length = random() % 64;
        // An exact-size heap block: reading past it is what must not happen.
        std::unique_ptr<char[]> text(new char[length == 0 ? 1 : length]);
        // Even rounds take any byte value and mostly test early errors. Odd rounds draw from the
        // alphabet, so more texts get deep enough to open containers, strings and sequences.
        for (size_t i = 0; i < length; ++i)
            text[i] = round % 2 == 0 ? static_cast<char>(random() & 0xFF)
                                     : alphabet[random() % (sizeof(alphabet) - 1)];
        const int capacity = static_cast<int>(random() % 6);
        // One slot more than the capacity serves as the guard, and it keeps the pointer non-null
        // at capacity 0, so this call fills and does not count.
        std::vector<JsonToken> tokens(static_cast<size_t>(capacity) + 1, JsonToken{99, -1, -1});
        const int n = jsonTokenize(text.get(), length, tokens.data(), capacity);
        ASSERT_GE(n, -1);
        ASSERT_LE(n, capacity);
        EXPECT_EQ(tokens[static_cast<size_t>(capacity)].type, 99);
        // The signs are checked before the casts to size_t, since a negative value would turn into
        // a huge one. After an error n is -1 and the loop does not run.
        for (int i = 0; i < n; ++i) {
            ASSERT_GE(tokens[i].start, 0);
            ASSERT_GE(tokens[i].length, 0);
            ASSERT_LE(static_cast<size_t>(tokens[i].start) + static_cast<size_t>(tokens[i].length), length);
        }
        const int counted = jsonTokenize(text.get(), length, nullptr, 0);
        // The two passes are compared only when the array had room left. With n equal to the
        // capacity the filling pass may have stopped early, so the counting pass can rightly find
        // more tokens or a later error.
        if (n >= 0 && n < capacity) {
            EXPECT_EQ(counted, n);
        }
    }
}


// Every entry of the five tables against the tables as defined: each mode's
// default action, then the rows of bytes that differ from it.
TEST_F(Json, EveryTableEntryIsTheDefinedAction) {
    struct Row {
        int         mode;
        const char* bytes;   // listed bytes, or null for the range below
        int         from, to;
        uint8_t     action;
    };
    // The rows are applied in order and a later one overwrites an earlier one, so the order
    // matters. In string mode the quote is first an error, then skipped as part of 0x20 to 0x7E,
    // and at last ends the string. Each mode must begin with its full range, which sets the
    // default.
    const Row rows[] = {
        {kJsonModeBetween, nullptr, 0x00, 0xFF, kJsonError},
        {kJsonModeBetween, "\t\n\r ,:", 0, 0, kJsonSkip},
        {kJsonModeBetween, "{[", 0, 0, kJsonOpen},
        {kJsonModeBetween, "}]", 0, 0, kJsonClose},
        {kJsonModeBetween, "\"", 0, 0, kJsonStringStart},
        {kJsonModeBetween, "-0123456789fnt", 0, 0, kJsonPrimitiveStart},

        {kJsonModeString, nullptr, 0x00, 0xFF, kJsonError},
        {kJsonModeString, nullptr, 0x20, 0x7E, kJsonSkip},
        {kJsonModeString, "\"", 0, 0, kJsonStringEnd},
        {kJsonModeString, "\\", 0, 0, kJsonEscape},
        {kJsonModeString, nullptr, 0xC0, 0xDF, kJsonUtf8Lead1},
        {kJsonModeString, nullptr, 0xE0, 0xEF, kJsonUtf8Lead2},
        {kJsonModeString, nullptr, 0xF0, 0xF7, kJsonUtf8Lead3},

        {kJsonModeEscape, nullptr, 0x00, 0xFF, kJsonError},
        {kJsonModeEscape, "\"\\bfnrtu", 0, 0, kJsonEscapeEnd},

        {kJsonModeUtf8, nullptr, 0x00, 0xFF, kJsonError},
        {kJsonModeUtf8, nullptr, 0x80, 0xBF, kJsonUtf8Continue},

        {kJsonModePrimitive, nullptr, 0x00, 0xFF, kJsonError},
        {kJsonModePrimitive, nullptr, 0x20, 0x7E, kJsonSkip},
        {kJsonModePrimitive, "\t\n\r ,]}", 0, 0, kJsonPrimitiveEnd},
    };
    uint8_t expected[kJsonModeCount][256];
    std::memset(expected, 0xEE, sizeof expected);   // a value no row gives: a mode left out shows
    for (const Row& row : rows) {
        if (row.bytes == nullptr) {
            // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop over
            // a full range would never end.
            for (int b = row.from; b <= row.to; ++b)
                expected[row.mode][b] = row.action;
        } else {
            // The list ends at its zero byte, so byte 0 can be given only through a range. The
            // cast keeps a byte above 0x7F from becoming a negative index where char is signed.
            for (const char* p = row.bytes; *p != '\0'; ++p)
                expected[row.mode][static_cast<uint8_t>(*p)] = row.action;
        }
    }
    const char* modeNames[kJsonModeCount] = {"between tokens", "in string", "after backslash",
                                             "in UTF-8 sequence", "in primitive"};
    int differing = 0;
    for (int mode = 0; mode < kJsonModeCount; ++mode) {
        for (int b = 0; b < 256; ++b) {
            const uint8_t got = jsonTableAction(mode, static_cast<uint8_t>(b));
            if (got != expected[mode][b]) {
                ++differing;
                // The actions are cast to int because a uint8_t would be printed as a character.
                // std::dec sets the stream back, or the actions would come out in hexadecimal.
                ADD_FAILURE() << modeNames[mode] << ", byte 0x" << std::hex << b << std::dec << ": action "
                              << int(got) << ", defined " << int(expected[mode][b]);
            }
        }
    }
    EXPECT_EQ(differing, 0);
    // The modes just below and just above the valid range must answer an error instead of indexing
    // outside the tables.
    EXPECT_EQ(jsonTableAction(-1, 'a'), kJsonError) << "a mode out of range";
    EXPECT_EQ(jsonTableAction(kJsonModeCount, 'a'), kJsonError) << "a mode out of range";
}

// A document written back in one canonical form: objects as {key:value,...}
// in member order, arrays as [...], strings quoted as their raw slices,
// primitives as they stand.
std::string dump(const CJsonValue& v) {
    // Values are compared as text through this recursion. It reads text and length directly,
    // without unescaping, so an escaped quote shows up as backslash and quote in the result.
    switch (v.type) {
        case kJsonPrimitive: return std::string(v.text, static_cast<size_t>(v.length));
        case kJsonString: return "\"" + std::string(v.text, static_cast<size_t>(v.length)) + "\"";
        case kJsonArray: {
            std::string out = "[";
            for (size_t i = 0; i < v.elements.size(); ++i)
                out += (i ? "," : "") + dump(v.elements[i]);
            return out + "]";
        }
        // Every type not named above is written as an object. Keys stand without quotes, so
        // {"a":"x"} becomes {a:"x"}, and members come in the order the document stores them.
        default: {
            std::string out = "{";
            for (size_t i = 0; i < v.members.size(); ++i)
                out += (i ? "," : "") + std::string(v.members[i].key, static_cast<size_t>(v.members[i].keyLength)) +
                       ":" + dump(v.members[i].value);
            return out + "}";
        }
    }
}

// The root object, then levels - 1 containers inside it, the innermost empty
// (levels >= 2).
std::string nested(int levels, const char* open, const char* close) {
    // The root counts as level 1 and the innermost container as the last, so levels - 2 openings
    // go between them. nested(4, "[", "]") gives {"a":[[[]]]}.
    std::string text = "{\"a\":";
    for (int i = 2; i < levels; ++i) text += open;
    // Only the first character of open is used, because the innermost container has no key or
    // content: for {"a": that leaves a bare brace, which close then ends.
    text += std::string(1, open[0]) + close;
    for (int i = 2; i < levels; ++i) text += close;
    return text + "}";
}

TEST_F(Json, DocumentsAreBuiltOrRefused) {
    struct Case {
        const char* name;
        std::string text;
        const char* document;   // the canonical dump, or null when refused
    };
    // A text must be empty or begin with its brace: even a blank in front is refused. Members are
    // stored sorted by unsigned key bytes, so 0xC3 comes after z, which a signed comparison would
    // reverse. An empty string as the expected dump means that the document must be built but its
    // content is not compared.
    const Case cases[] = {
        {"an empty object", "{}", "{}"},
        {"an empty text", "", "{}"},
        {"a blank before the brace", " {}", nullptr},
        {"a top-level array", "[1,2]", nullptr},
        {"a top-level string", "\"a\"", nullptr},
        {"arrays inside objects", "{\"a\":[1,[2,{\"b\":null}],\"s\"],\"e\":[]}",
         "{a:[1,[2,{b:null}],\"s\"],e:[]}"},
        {"an escaped quote stays in the slice", "{\"q\":\"say \\\"hi\\\"\"}", "{q:\"say \\\"hi\\\"\"}"},
        {"backslash-slash fails", "{\"a\":\"x\\/y\"}", nullptr},
        {"a two-byte UTF-8 character", "{\"s\":\"caf\xC3\xA9 noir\"}", "{s:\"caf\xC3\xA9 noir\"}"},
        {"a lone continuation byte fails", "{\"s\":\"\xA9\"}", nullptr},
        {"members in key order", "{\"b\":1,\"a\":2,\"ab\":3}", "{a:2,ab:3,b:1}"},
        {"key bytes compare unsigned", "{\"\xC3\xA9\":1,\"z\":2}", "{z:2,\xC3\xA9:1}"},
        {"the empty key first", "{\"a\":1,\"\":2}", "{:2,a:1}"},
        {"a repeated key keeps its last value", "{\"k\":1,\"k\":{\"x\":2},\"j\":0,\"k\":[3]}", "{j:0,k:[3]}"},
        {"a repeated key in order", "{\"k\":1,\"k\":2}", "{k:2}"},
        {"a key without a value", "{\"a\":1,\"b\"}", nullptr},
        {"a key that is not a string", "{1:2}", nullptr},
        {"an odd object inside", "{\"a\":{\"b\":1,\"c\"}}", nullptr},
        {"a bad key inside an array", "{\"a\":[{\"k\":1},{2:3}]}", nullptr},
        {"a byte outside a token", "{\"a\":1}x", nullptr},
        {"64 nested objects", nested(64, "{\"a\":", "}"), ""},
        {"65 nested objects", nested(65, "{\"a\":", "}"), nullptr},
        {"64 levels of arrays", nested(64, "[", "]"), ""},
        {"65 levels of arrays", nested(65, "[", "]"), nullptr},
        {"a hundred thousand levels", nested(100000, "[", "]"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new reference for each case, so a refused text can be seen to leave it at none and
        // nothing carries over from the case before.
        CJsonRef doc;
        const bool ok = jsonParseDocument(c.text.data(), c.text.size(), doc);
        ASSERT_EQ(ok, c.document != nullptr) << jsonLastError();
        if (!ok) {
            EXPECT_TRUE(doc.IsNone());
            EXPECT_FALSE(jsonLastError().empty());
            continue;
        }
        // The error text is kept between calls, and refused cases come before built ones in the
        // table, so this shows that a success clears the older message.
        EXPECT_TRUE(jsonLastError().empty());
        ASSERT_TRUE(doc.IsObject());
        EXPECT_TRUE(doc.IsOwned());
        if (*c.document != '\0') {
            EXPECT_EQ(dump(*doc.Value()), c.document);
        }
    }
}

TEST_F(Json, TooDeepADocumentSaysSo) {
    const std::string text = nested(65, "{\"a\":", "}");
    CJsonRef doc;
    EXPECT_FALSE(jsonParseDocument(text.data(), text.size(), doc));
    EXPECT_NE(jsonLastError().find("deeper than 64 levels"), std::string::npos) << jsonLastError();
    // The 65th container starts at byte 5 x 64.
    EXPECT_NE(jsonLastError().find("at byte 320"), std::string::npos) << jsonLastError();

    // The position counts from the start of the whole text, not of the inner array: [ is byte 5, 1
    // is byte 6, and x is byte 9.
    const std::string bad = "{\"a\":[1, x]}";
    EXPECT_FALSE(jsonParseDocument(bad.data(), bad.size(), doc));
    EXPECT_NE(jsonLastError().find("at byte 9"), std::string::npos) << jsonLastError();
}

TEST_F(Json, AccessorsAnswerNeutrallyForWhatIsNotThere) {
    // The key ii with value 0 stands beside i with 12, and o holds ab but not a, so a lookup that
    // compared only a prefix would give a wrong answer.
    const std::string text =
        "{\"i\":12,\"n\":-7,\"f\":2.5,\"e\":-1.5e3,\"big\":12345678901,\"s\":\"12\",\"t\":true,"
        "\"arr\":[1,\"two\",{\"x\":3}],\"o\":{\"ab\":\"v\"},\"ii\":0}";
    CJsonRef doc;
    ASSERT_TRUE(jsonParseDocument(text.data(), text.size(), doc)) << jsonLastError();
    const CJsonRef none;
    // These references borrow from the tree that doc owns, so doc must outlive them.
    const CJsonRef arr = doc.Member("arr");
    const CJsonRef obj = doc.Member("o");

    struct IntCase {
        const char* name;
        CJsonRef    ref;
        int64_t     asInt, asInt64;
        int         count;
    };
    // A value of the wrong type, an index out of range and a missing member all read as 0 with
    // count 0. AsInt keeps the low 32 bits of a larger number: 12345678901 less two times 2^32 is
    // 3755744309, which reads as -539222987 when signed.
    const IntCase ints[] = {
        {"12", doc.Member("i"), 12, 12, 0},
        {"-7", doc.Member("n"), -7, -7, 0},
        {"a 64-bit number", doc.Member("big"), static_cast<int32_t>(static_cast<uint32_t>(12345678901LL)),
         12345678901LL, 0},
        {"a string holding digits", doc.Member("s"), 0, 0, 0},
        {"an array", arr, 0, 0, 3},
        {"an object", obj, 0, 0, 1},
        {"the document", doc, 0, 0, 10},
        {"none", none, 0, 0, 0},
        {"a missing member", doc.Member("missing"), 0, 0, 0},
        {"a key's prefix is no key", obj.Member("a"), 0, 0, 0},
        {"a member of an array", arr.Member("x"), 0, 0, 0},
        {"an element of an object", doc.Element(0), 0, 0, 0},
        {"element -1", arr.Element(-1), 0, 0, 0},
        {"element count", arr.Element(3), 0, 0, 0},
        {"element 0", arr.Element(0), 1, 1, 0},
        {"a member of an element", arr.Element(2).Member("x"), 3, 3, 0},
    };
    // The row for the document holds a copy of doc, and a copy borrows, so even that reference
    // owns nothing.
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.ref.AsInt(), c.asInt);
        EXPECT_EQ(c.ref.AsInt64(), c.asInt64);
        EXPECT_EQ(c.ref.Count(), c.count);
        EXPECT_FALSE(c.ref.IsOwned());
    }
    EXPECT_TRUE(doc.Member("missing").IsNone());
    EXPECT_TRUE(arr.Element(3).IsNone());

    // Exact comparison is right here, since 2.5, -1500 and 12 have exact binary forms.
    EXPECT_EQ(doc.Member("f").AsFloat(), 2.5);
    EXPECT_EQ(doc.Member("e").AsFloat(), -1500.0);
    EXPECT_EQ(doc.Member("i").AsFloat(), 12.0);
    EXPECT_EQ(doc.Member("s").AsFloat(), 0.0) << "a string is no number";
    EXPECT_EQ(none.AsFloat(), 0.0);

    EXPECT_EQ(doc.Member("s").AsString(), "12");
    EXPECT_EQ(arr.Element(1).AsString(), "two");
    EXPECT_EQ(doc.Member("i").AsString(), "") << "a primitive is no string";
    EXPECT_EQ(doc.Member("t").AsString(), "");
    EXPECT_EQ(arr.AsString(), "");
    EXPECT_EQ(none.AsString(), "");

    EXPECT_TRUE(doc.IsObject());
    EXPECT_FALSE(doc.IsArray());
    EXPECT_TRUE(arr.IsArray());
    EXPECT_FALSE(arr.IsObject());
    EXPECT_FALSE(none.IsObject());
    EXPECT_FALSE(none.IsArray());
}

TEST_F(Json, MemberAtWalksTheKeysInOrder) {
    const std::string text = "{\"b\":1,\"a\":[2],\"ab\":\"3\"}";
    CJsonRef doc;
    ASSERT_TRUE(jsonParseDocument(text.data(), text.size(), doc));
    // The order is that of the stored members, by key bytes, and not that of the text, which gives
    // b first.
    const char* keys[] = {"a", "ab", "b"};
    for (int i = 0; i < 3; ++i) {
        const CJsonEntry entry = doc.MemberAt(i);
        EXPECT_EQ(entry.key, keys[i]) << i;
        // Equal pointers show that MemberAt and Member lead to the same stored value and not to
        // copies of it.
        EXPECT_EQ(entry.value.Value(), doc.Member(keys[i]).Value()) << i;
        EXPECT_FALSE(entry.value.IsOwned());
    }
    struct Case {
        const char* name;
        CJsonRef    ref;
        int         index;
    };
    // Index 0 on an array with one element must miss as well: MemberAt serves objects only, and
    // Element serves arrays.
    const Case misses[] = {
        {"index -1", doc, -1}, {"index count", doc, 3}, {"an array", doc.Member("a"), 0},
        {"a primitive", doc.Member("b"), 0}, {"a string", doc.Member("ab"), 0}, {"none", CJsonRef(), 0},
    };
    for (const Case& c : misses) {
        const CJsonEntry entry = c.ref.MemberAt(c.index);
        EXPECT_TRUE(entry.key.empty()) << c.name;
        EXPECT_TRUE(entry.value.IsNone()) << c.name;
    }
}

TEST_F(Json, TheRootIsOwnedByOneReferenceAndAFailedParseKeepsThePrevious) {
    const std::string first = "{\"a\":1}";
    const std::string second = "{\"b\":2}";
    // A key without a value is read without a tokenizer error but is refused as a document.
    const std::string bad = "{\"c\"}";
    CJsonRef doc;
    ASSERT_TRUE(jsonParseDocument(first.data(), first.size(), doc));
    // The failing call gets a reference that already owns a tree. The new tree may replace the old
    // one only once the whole text has been accepted.
    EXPECT_FALSE(jsonParseDocument(bad.data(), bad.size(), doc));
    EXPECT_EQ(doc.Member("a").AsInt(), 1) << "a refused text loses nothing";
    EXPECT_TRUE(doc.IsOwned());

    ASSERT_TRUE(jsonParseDocument(second.data(), second.size(), doc));
    EXPECT_TRUE(doc.Member("a").IsNone());
    EXPECT_EQ(doc.Member("b").AsInt(), 2);

    CJsonRef copy = doc;               // borrows
    EXPECT_FALSE(copy.IsOwned());
    EXPECT_EQ(copy.Value(), doc.Value());
    CJsonRef moved = std::move(doc);   // takes the ownership
    EXPECT_TRUE(moved.IsOwned());
    EXPECT_TRUE(doc.IsNone());
    EXPECT_FALSE(doc.IsOwned());
    copy = moved;
    // alias names the same object as moved, so the next line is a self-assignment. An assignment
    // that dropped the old value first would destroy the tree it is about to refer to.
    const CJsonRef& alias = moved;
    moved = alias;                     // borrowing itself keeps what it owns
    EXPECT_TRUE(moved.IsOwned());
    EXPECT_EQ(moved.Member("b").AsInt(), 2);

    copy.Clear();
    EXPECT_TRUE(copy.IsNone());
    EXPECT_EQ(moved.Member("b").AsInt(), 2) << "clearing a borrowing reference destroys nothing";
    // copy was cleared above, so no borrowing reference is left when the owner lets go.
    moved.Release();
    EXPECT_TRUE(moved.IsNone());
    EXPECT_FALSE(moved.IsOwned());
}

TEST_F(Json, NumbersOfTokens) {
    const std::string text = "{\"i\":12,\"n\":-7,\"f\":2.5,\"z\":-0,\"dash\":-,\"w\":4294967298,\"t\":true}";
    JsonToken tokens[14];
    // Seven members give fourteen tokens, which fill the array exactly. Keys have even indices and
    // values odd ones, hence the odd token numbers in the table.
    ASSERT_EQ(jsonParseTokens(text.data(), text.size(), tokens, 14), 14);
    struct Case {
        const char* name;
        int         token;
        int32_t     asInt;
        int64_t     asInt64;
        double      asFloat;
    };
    // The integer readers do not check for digits: each byte less '0' is added to ten times the
    // sum so far. For 2.5 that is 2, then 20 - 2 = 18, then 180 + 5 = 185, and true gives 75343.
    // The value 4294967298 is 2^32 + 2, so 32 bits keep 2. The -0.0 row does not test the sign, as
    // -0.0 equals 0.0.
    const Case cases[] = {
        {"12", 1, 12, 12, 12.0},
        {"-7", 3, -7, -7, -7.0},
        {"2.5 read as digits", 5, 185, 185, 2.5},   // '.' counts as digit -2
        {"-0", 7, 0, 0, -0.0},
        {"a lone minus", 9, 0, 0, 0.0},
        {"past 32 bits wraps", 11, 2, 4294967298LL, 4294967298.0},
        {"true", 13, static_cast<int32_t>(((('t' - '0') * 10 + ('r' - '0')) * 10 + ('u' - '0')) * 10 + ('e' - '0')),
         ((('t' - '0') * 10 + ('r' - '0')) * 10 + ('u' - '0')) * 10 + ('e' - '0'), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jsonTokenToInt(text.data(), tokens[c.token]), c.asInt);
        EXPECT_EQ(jsonTokenToInt64(text.data(), tokens[c.token]), c.asInt64);
        EXPECT_EQ(jsonTokenToFloat(text.data(), tokens[c.token]), c.asFloat);
    }
    // Twenty-five digits overflow both widths: they wrap, nothing traps.
    const std::string huge = "9999999999999999999999999";
    // The token is made by hand, since the readers need only a text, a start and a length. The
    // 32-bit result is the lower half of the 64-bit one, because wrapping keeps the low bits.
    const JsonToken hugeToken{kJsonPrimitive, 0, static_cast<int32_t>(huge.size())};
    EXPECT_EQ(jsonTokenToInt64(huge.data(), hugeToken), 1590897978359414783LL);   // modulo 2^64
    EXPECT_EQ(jsonTokenToInt(huge.data(), hugeToken), 1241513983);                 // modulo 2^32
    // A long number is converted whole, however long.
    const std::string longNumber = "1" + std::string(300, '0');
    const JsonToken longToken{kJsonPrimitive, 0, static_cast<int32_t>(longNumber.size())};
    EXPECT_EQ(jsonTokenToFloat(longNumber.data(), longToken), 1e300);
}

// A text at the end of a readable page with no page behind it, the whole
// page read-only: reading a number writes nothing and stops at its slice.
TEST_F(Json, NumbersAreReadFromATextThatMayNotBeWritten) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Two pages are mapped together so that the page behind the text is surely ours to close. A
    // neighbour left to chance might be readable and hide a read past the end.
    void* block = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    char* bytes = static_cast<char*>(block);
    ASSERT_EQ(mprotect(bytes + page, page, PROT_NONE), 0);

    const std::string document = "{\"f\":2.5,\"g\":[-0.125],\"i\":12}";
    // The document's last byte is the last byte of the first page, so reading even one byte behind
    // it faults.
    char* text = bytes + page - document.size();
    std::memcpy(text, document.data(), document.size());
    const std::string number = "6.25e-2";
    char* bare = bytes + 64;   // the number alone, ending right before the document
    std::memcpy(bare, number.data(), number.size());
    // The page is locked only after both texts are copied in. From here on a reader that put a
    // temporary zero byte behind a number would fault.
    ASSERT_EQ(mprotect(bytes, page, PROT_READ), 0);

    CJsonRef doc;
    ASSERT_TRUE(jsonParseDocument(text, document.size(), doc)) << jsonLastError();
    EXPECT_EQ(doc.Member("f").AsFloat(), 2.5);
    EXPECT_EQ(doc.Member("g").Element(0).AsFloat(), -0.125);
    EXPECT_EQ(doc.Member("i").AsFloat(), 12.0);

    // A token whose slice ends at the last readable byte.
    const JsonToken last{kJsonPrimitive, static_cast<int32_t>(document.size() - 3), 2};   // "12"
    EXPECT_EQ(jsonTokenToFloat(text, last), 12.0);
    // Here the slice takes in the brace, the last byte of the page. Conversion must stop at the
    // brace without looking for a terminator behind it.
    const JsonToken lastWithBrace{kJsonPrimitive, static_cast<int32_t>(document.size() - 3), 3};
    EXPECT_EQ(jsonTokenToFloat(text, lastWithBrace), 12.0);   // "12}" converts as far as it can
    const JsonToken bareToken{kJsonPrimitive, 0, static_cast<int32_t>(number.size())};
    EXPECT_EQ(jsonTokenToFloat(bare, bareToken), 0.0625);
    // The document goes before its pages do. Left to the end of the scope, it would still exist
    // when the text is already unmapped.
    doc.Release();
    munmap(block, 2 * page);
}

TEST_F(Json, TwoMembersAndANestedArrayAreFourTokens) {
    const std::string text = "{\"name\":\"x\",\"list\":[1,[2,3],{\"k\":4}]}";
    // The tokens are the two keys, x and the whole list. Count below answers 2 because it counts
    // members, a key and its value together.
    EXPECT_EQ(jsonParseTokens(text.data(), text.size(), nullptr, 0), 4);
    CJsonRef doc;
    ASSERT_TRUE(jsonParseDocument(text.data(), text.size(), doc));
    EXPECT_EQ(doc.Count(), 2);
    EXPECT_EQ(doc.Member("list").Count(), 3);
    // [2,3] is one element, so the object has index 2.
    EXPECT_EQ(doc.Member("list").Element(2).Member("k").AsInt(), 4);
}

// An answer with many members and elements, the members in reverse key
// order and two keys given twice.
TEST_F(Json, LargeContainersAreBuiltWhole) {
    std::string text = "{\"list\":[";
    for (int i = 0; i < 1000; ++i) text += (i ? "," : "") + std::to_string(i);
    // k0500 is given first as -1 and again as 500 in the loop, so one repeat has many members
    // between its two values. k0007 is repeated at the very end. The 1002 members of the text
    // leave 1000 keys.
    text += "],\"obj\":{\"k0500\":-1";
    for (int i = 999; i >= 0; --i) {
        char key[16];
        // Four digits with leading zeros make the byte order of the keys the same as the order of
        // their numbers, which lets MemberAt(i) be checked against i below. Key and zero byte take
        // 6 of the 16 bytes.
        std::snprintf(key, sizeof key, "k%04d", i);
        text += std::string(",") + "\"" + key + "\":" + std::to_string(i);
    }
    text += ",\"k0007\":\"last\"}}";
    CJsonRef doc;
    ASSERT_TRUE(jsonParseDocument(text.data(), text.size(), doc)) << jsonLastError();
    const CJsonRef list = doc.Member("list");
    ASSERT_EQ(list.Count(), 1000);
    EXPECT_EQ(list.Element(999).AsInt(), 999);
    const CJsonRef obj = doc.Member("obj");
    ASSERT_EQ(obj.Count(), 1000);
    for (int i = 0; i < 1000; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "k%04d", i);
        ASSERT_EQ(obj.MemberAt(i).key, key);
        // The last value of k0007 is a string, for which AsInt would answer 0, so it is checked by
        // itself after the loop. k0500 is not left out: it must read 500 and not -1.
        if (i != 7) {
            ASSERT_EQ(obj.Member(key).AsInt(), i);
        }
    }
    EXPECT_EQ(obj.Member("k0007").AsString(), "last");
}

}  // namespace
