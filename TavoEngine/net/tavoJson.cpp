#include "TavoEngine/net/tavoJson.h"

#include <cstring>

namespace {

uint8_t g_tables[kJsonModeCount][256];
bool    g_tablesReady = false;

void setAll(int mode, uint8_t action) {
    std::memset(g_tables[mode], action, sizeof g_tables[mode]);
}

void setRange(int mode, int from, int to, uint8_t action) {
    for (int b = from; b <= to; ++b)
        g_tables[mode][b] = action;
}

void setBytes(int mode, const char* bytes, uint8_t action) {
    for (const char* p = bytes; *p != '\0'; ++p)
        g_tables[mode][static_cast<uint8_t>(*p)] = action;
}

// Ends the token under way: written when the array has room (the caller
// checked), counted either way.
void endToken(JsonToken* tokens, int& count, int32_t type, int32_t start, int32_t length) {
    if (tokens != nullptr) {
        tokens[count].type   = type;
        tokens[count].start  = start;
        tokens[count].length = length;
    }
    ++count;
}

}  // namespace

void jsonInitTables() {
    setAll(kJsonModeBetween, kJsonError);
    setBytes(kJsonModeBetween, "\t\n\r ,:", kJsonSkip);
    setBytes(kJsonModeBetween, "{[", kJsonOpen);
    setBytes(kJsonModeBetween, "}]", kJsonClose);
    setBytes(kJsonModeBetween, "\"", kJsonStringStart);
    setBytes(kJsonModeBetween, "-0123456789fnt", kJsonPrimitiveStart);

    setAll(kJsonModeString, kJsonError);
    setRange(kJsonModeString, 0x20, 0x7E, kJsonSkip);
    setBytes(kJsonModeString, "\"", kJsonStringEnd);
    setBytes(kJsonModeString, "\\", kJsonEscape);
    setRange(kJsonModeString, 0xC0, 0xDF, kJsonUtf8Lead1);
    setRange(kJsonModeString, 0xE0, 0xEF, kJsonUtf8Lead2);
    setRange(kJsonModeString, 0xF0, 0xF7, kJsonUtf8Lead3);

    setAll(kJsonModeEscape, kJsonError);
    setBytes(kJsonModeEscape, "\"\\bfnrtu", kJsonEscapeEnd);

    setAll(kJsonModeUtf8, kJsonError);
    setRange(kJsonModeUtf8, 0x80, 0xBF, kJsonUtf8Continue);

    setAll(kJsonModePrimitive, kJsonError);
    setRange(kJsonModePrimitive, 0x20, 0x7E, kJsonSkip);
    setBytes(kJsonModePrimitive, "\t\n\r ,]}", kJsonPrimitiveEnd);

    g_tablesReady = true;
}

bool jsonTablesReady() {
    return g_tablesReady;
}

uint8_t jsonTableAction(int mode, uint8_t byte) {
    if (mode < 0 || mode >= kJsonModeCount)
        return kJsonError;
    return g_tables[mode][byte];
}

int jsonTokenize(const char* text, size_t length, JsonToken* tokens, int capacity) {
    if (length == 0)
        return 0;
    if (text == nullptr || length > 0x7FFFFFFFu)
        return -1;
    if (!g_tablesReady)
        jsonInitTables();   // start-up builds them; a caller before it still reads safely
    if (capacity < 0)
        capacity = 0;

    int     count     = 0;
    int     depth     = 0;
    int     mode      = kJsonModeBetween;
    int     pending   = 0;      // UTF-8 continuation bytes still to come
    int32_t start     = 0;      // of the depth-1 token under way
    int32_t type      = kJsonPrimitive;
    const int32_t end = static_cast<int32_t>(length);

    for (int32_t pos = 0; pos < end; ++pos) {
        const uint8_t action = g_tables[mode][static_cast<uint8_t>(text[pos])];
        switch (action) {
            case kJsonOpen:
            case kJsonClose:
            case kJsonStringStart:
            case kJsonStringEnd:
            case kJsonPrimitiveStart:
            case kJsonPrimitiveEnd:
                if (tokens != nullptr && count >= capacity)
                    return capacity;
                break;
            default:
                break;
        }
        switch (action) {
            case kJsonSkip:
                break;
            case kJsonError:
                return -1;
            case kJsonOpen:
                if (depth == 1) {
                    start = pos;
                    type  = text[pos] == '{' ? kJsonObject : kJsonArray;
                }
                ++depth;
                break;
            case kJsonClose:
                if (depth == 2)
                    endToken(tokens, count, type, start, pos - start + 1);
                --depth;
                break;
            case kJsonStringStart:
                if (depth == 1) {
                    start = pos + 1;
                    type  = kJsonString;
                }
                mode = kJsonModeString;
                break;
            case kJsonStringEnd:
                if (depth == 1)
                    endToken(tokens, count, kJsonString, start, pos - start);
                mode = kJsonModeBetween;
                break;
            case kJsonEscape:
                mode = kJsonModeEscape;
                break;
            case kJsonEscapeEnd:
                mode = kJsonModeString;
                break;
            case kJsonPrimitiveStart:
                if (depth == 1) {
                    start = pos;
                    type  = kJsonPrimitive;
                }
                mode = kJsonModePrimitive;
                break;
            case kJsonPrimitiveEnd:
                if (depth == 1)
                    endToken(tokens, count, kJsonPrimitive, start, pos - start);
                mode = kJsonModeBetween;
                --pos;   // the same byte again, between tokens
                break;
            case kJsonUtf8Lead1:
            case kJsonUtf8Lead2:
            case kJsonUtf8Lead3:
                pending = action - kJsonUtf8Lead1 + 1;
                mode    = kJsonModeUtf8;
                break;
            case kJsonUtf8Continue:
                if (--pending <= 0)
                    mode = kJsonModeString;
                break;
            default:
                return -1;
        }
    }
    return count;
}

int jsonParseTokens(const char* text, size_t length, JsonToken* tokens, int capacity) {
    const int n = jsonTokenize(text, length, tokens, capacity);
    return n < 0 ? 0 : n;
}
