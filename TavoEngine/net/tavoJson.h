#pragma once
// The JSON reader: a tokenizer and the documents built over it.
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
// Numbers are read from a primitive token's slice:
//   jsonTokenToInt, jsonTokenToInt64  an optional "-", then every further
//                    byte taken as a decimal digit (value x 10 + byte - '0',
//                    unchecked, wrapping like the machine's integers); the
//                    sign applied at the end.
//   jsonTokenToFloat the C library's text-to-double conversion of a copy of
//                    the slice: the caller's text is only read, so it may
//                    live in read-only memory.
//
// Documents. `jsonParseDocument` builds a tree of `CJsonValue` from the text
// of one object: the text must be empty (an empty object) or start with "{"
// as its very first byte. Each container's text is tokenized again to
// build its children, so the values are slices of the caller's text too
// (strings keep their escapes, as the tokens do) and the text must outlive
// the document. An object needs an even number of tokens whose keys are
// strings; its members are kept ordered by key (the key bytes compared over
// the shorter length, then the shorter key first), and a key given twice
// keeps its last value. Like the tokenizer the builder does not look at
// commas, colons or closing brackets beyond counting depth, so a text cut
// short after a complete pair, or followed by more bytes the tables allow,
// still builds. Containers nest at most `kJsonMaxDepth` levels, the
// document's own object being the first; a deeper document is refused. On
// failure nothing is kept, the out reference is left as it was and
// `jsonLastError` tells why.
//
// `CJsonRef` is what the accessors hand out: a pointer to a value or none,
// and whether it owns the value. The document's root is owned by the
// reference it was parsed into and is destroyed when that reference is
// released, cleared, reassigned or destroyed; every other reference
// (members, elements, copies) only borrows and must not outlive the root;
// so never assign into the owning reference one that borrows from its own
// tree (the tree goes first).
// The accessors answer none, 0 or an empty text for a missing value or a
// value of another type; they never fail.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

int32_t jsonTokenToInt(const char* text, const JsonToken& token);
int64_t jsonTokenToInt64(const char* text, const JsonToken& token);
double  jsonTokenToFloat(const char* text, const JsonToken& token);
// A token's slice of the text as it stands (escapes kept).
std::string jsonTokenText(const char* text, const JsonToken& token);
// A string token whose whole slice is `name` (its case ignored when
// `anyCase`).
bool    jsonKeyIs(const char* text, const JsonToken& key, const char* name, bool anyCase);

// Writing: `jsonAppendString` appends the text as one JSON string, in
// quotes, with quotes, backslashes and control characters escaped (null
// writes ""). Other bytes go as they are.
void    jsonAppendString(std::string& out, const char* text);

// ---- Documents ----

constexpr int kJsonMaxDepth = 64;   // nesting levels of a document, its root object included

struct CJsonMember;

class CJsonValue {
public:
    int32_t                  type   = kJsonObject;
    const char*              text   = nullptr;   // primitives and strings: the token's slice
    int32_t                  length = 0;
    std::vector<CJsonValue>  elements;           // arrays
    std::vector<CJsonMember> members;            // objects: unique keys, in key order

    int               MemberCount() const { return static_cast<int>(members.size()); }
    const CJsonValue* FindMember(const char* key, size_t keyLength) const;   // null when absent
};

struct CJsonMember {
    const char* key       = nullptr;   // slice of the text, between the quotes
    int32_t     keyLength = 0;
    CJsonValue  value;
};

// The member order: key bytes (unsigned) over the shorter length, then the
// shorter key first.
bool jsonKeyLess(const char* a, size_t aLength, const char* b, size_t bLength);

struct CJsonEntry;   // a member as MemberAt hands it out

class CJsonRef {
public:
    CJsonRef() = default;
    explicit CJsonRef(const CJsonValue* value) : m_value(const_cast<CJsonValue*>(value)) {}
    ~CJsonRef() { Release(); }

    // A copy borrows: it never owns, whatever the original does.
    CJsonRef(const CJsonRef& other) : m_value(other.m_value) {}
    CJsonRef& operator=(const CJsonRef& other);
    // A move takes the ownership along.
    CJsonRef(CJsonRef&& other) noexcept;
    CJsonRef& operator=(CJsonRef&& other) noexcept;

    bool              IsNone() const { return m_value == nullptr; }
    bool              IsOwned() const { return m_owned; }
    const CJsonValue* Value() const { return m_value; }

    bool             IsObject() const;
    bool             IsArray() const;
    int              Count() const;                  // elements of an array, members of an object, else 0
    CJsonRef         Member(const char* key) const;  // exact bytes of the zero-terminated key
    CJsonRef         Element(int index) const;
    CJsonEntry       MemberAt(int index) const;      // in key order
    int32_t          AsInt() const;                  // primitives only, else 0
    int64_t          AsInt64() const;
    double           AsFloat() const;
    std::string_view AsString() const;               // strings only: the raw slice, escapes kept

    void Release();   // destroys the value when owned; then none, not owned
    void Clear();     // none, not owned; a value it owned is destroyed, never leaked

private:
    friend bool jsonParseDocument(const char* text, size_t length, CJsonRef& out);
    CJsonValue* m_value = nullptr;
    bool        m_owned = false;
};

struct CJsonEntry {
    std::string_view key;     // empty when there is no such member
    CJsonRef         value;   // none when there is no such member
};

bool               jsonParseDocument(const char* text, size_t length, CJsonRef& out);
const std::string& jsonLastError();   // why the last jsonParseDocument failed; empty after a success

// The text of a string token with its escapes resolved: \uXXXX (and a
// surrogate pair) becomes UTF-8; a broken \u escape or an unpaired
// surrogate is dropped; a backslash before any other character gives that
// character. For readers that store what they read.
std::string jsonUnescape(const char* text, size_t length);
