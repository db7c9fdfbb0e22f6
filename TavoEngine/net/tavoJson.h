#pragma once
// The JSON tokenizer.
//
// The backend answers many requests with JSON (wallet, loadouts, store
// data, server lists, match-making). The reader never copies or unescapes
// text: a token is a slice of the caller's buffer (type, start offset,
// length), and the buffer must stay alive while its tokens are used.
//
// `jsonTokenize` makes one pass over the bytes with five byte tables, one
// per mode (between tokens, in a string, after a backslash, inside a UTF-8
// sequence, in a primitive); each table entry is the action for that byte.
// The tables are built once at start-up by `jsonInitTables`.
//
// Only the direct children of the outermost container are produced (depth
// 1): for the text of one object these are its keys and values in order,
// and a nested object or array is a single token spanning its brackets. A
// string token starts behind its opening quote and excludes both quotes; a
// primitive (number, true, false, null) spans its characters. The tokenizer
// checks bytes, not grammar: commas and colons are skipped, and whether
// keys and values alternate is for the reader of the tokens to check.
//
//   jsonTokenize     (text, length, tokens or null, capacity)
//                    -> the number of tokens; -1 on a byte its mode does not
//                    allow; the capacity itself when the array fills (it
//                    stops at the first token that no longer fits). With no
//                    array it only counts. A primitive or string still open
//                    at the end of the text is not counted.
//   jsonParseTokens  the same with -1 turned into 0: 0 means a syntax error
//                    or nothing. The usual pattern counts first (no array),
//                    allocates, then tokenizes.
//
// The text comes from the backend: the tokenizer never reads past `length`
// and never writes past `capacity` tokens. A null text, or a length beyond
// what a 32-bit offset can hold, is refused (-1).
//
// Main thread only.

#include <cstddef>
#include <cstdint>

enum EJsonTokenType : int32_t {
    kJsonPrimitive = 0,
    kJsonString    = 1,
    kJsonObject    = 2,
    kJsonArray     = 3,
};

struct JsonToken {
    int32_t type   = kJsonPrimitive;
    int32_t start  = 0;     // offset into the text
    int32_t length = 0;
};

// The tokenizer's modes (one table each) and actions (the table entries).
enum EJsonMode : int {
    kJsonModeBetween = 0,
    kJsonModeString  = 1,
    kJsonModeEscape  = 2,
    kJsonModeUtf8    = 3,
    kJsonModePrimitive = 4,
    kJsonModeCount   = 5,
};
enum EJsonAction : uint8_t {
    kJsonSkip = 0, kJsonError = 1, kJsonOpen = 2, kJsonClose = 3, kJsonStringStart = 4,
    kJsonStringEnd = 5, kJsonEscape = 6, kJsonEscapeEnd = 7, kJsonPrimitiveStart = 8,
    kJsonPrimitiveEnd = 9, kJsonUtf8Lead1 = 10, kJsonUtf8Lead2 = 11, kJsonUtf8Lead3 = 12,
    kJsonUtf8Continue = 13,
};

void    jsonInitTables();                                   // start-up, once
bool    jsonTablesReady();
uint8_t jsonTableAction(int mode, uint8_t byte);            // a table entry (tests)

int     jsonTokenize(const char* text, size_t length, JsonToken* tokens, int capacity);
int     jsonParseTokens(const char* text, size_t length, JsonToken* tokens, int capacity);
