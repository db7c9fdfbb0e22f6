/*
 * Turns JSON text into slices and then into a tree of values that point back into the caller's
 * buffer. One table-driven loop, `tokenize`, serves both users: `jsonTokenize` gives it a fixed
 * array, `CJsonBuilder` a growing vector. The loop reports just the direct children of the
 * outermost bracket, so the builder runs it again on the slice of every nested container and
 * recurses until it reaches strings and primitives. Numbers are converted when an accessor asks
 * for them. The byte tables and the last error are file-wide state without a lock; the tables come
 * from `jsonInitTables`, or from the first call that has text to scan.
 */
#include "TavoEngine/net/tavoJson.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include "TavoEngine/core/tavoString.h"

namespace {

// Indexed by mode, then by byte. Static storage starts as zeros, which is `kJsonSkip`, so a scan
// over unbuilt tables would pass over every byte and find nothing; hence the flag below.
uint8_t g_tables[kJsonModeCount][256];
bool    g_tablesReady = false;

void setAll(int mode, uint8_t action) {
    std::memset(g_tables[mode], action, sizeof g_tables[mode]);
}

// Both ends are included. The counter is an int, so a range up to 0xFF would still end.
void setRange(int mode, int from, int to, uint8_t action) {
    for (int b = from; b <= to; ++b)
        g_tables[mode][b] = action;
}

// The list ends at its zero byte, so byte 0 cannot be given an action this way. The cast keeps a
// byte above 0x7F from becoming a negative index.
void setBytes(int mode, const char* bytes, uint8_t action) {
    for (const char* p = bytes; *p != '\0'; ++p)
        g_tables[mode][static_cast<uint8_t>(*p)] = action;
}

}  // namespace

// Order matters within each mode: everything is an error first, then ranges open up, then single
// bytes override them. The quote (0x22) lies inside 0x20 to 0x7E, so it must be set after that
// range or no string would ever end.
void jsonInitTables() {
    setAll(kJsonModeBetween, kJsonError);
    setBytes(kJsonModeBetween, "\t\n\r ,:", kJsonSkip);
    setBytes(kJsonModeBetween, "{[", kJsonOpen);
    setBytes(kJsonModeBetween, "}]", kJsonClose);
    setBytes(kJsonModeBetween, "\"", kJsonStringStart);
    setBytes(kJsonModeBetween, "-0123456789fnt", kJsonPrimitiveStart);

    setAll(kJsonModeString, kJsonError);
    // Control bytes below 0x20 and the byte 0x7F stay errors inside a string, as do UTF-8
    // continuation bytes that no lead byte announced.
    setRange(kJsonModeString, 0x20, 0x7E, kJsonSkip);
    setBytes(kJsonModeString, "\"", kJsonStringEnd);
    setBytes(kJsonModeString, "\\", kJsonEscape);
    setRange(kJsonModeString, 0xC0, 0xDF, kJsonUtf8Lead1);
    setRange(kJsonModeString, 0xE0, 0xEF, kJsonUtf8Lead2);
    setRange(kJsonModeString, 0xF0, 0xF7, kJsonUtf8Lead3);

    setAll(kJsonModeEscape, kJsonError);
    // The `u` alone completes the escape here: its four digits then pass as ordinary string bytes
    // and are not checked until `jsonUnescape`.
    setBytes(kJsonModeEscape, "\"\\bfnrtu", kJsonEscapeEnd);

    setAll(kJsonModeUtf8, kJsonError);
    setRange(kJsonModeUtf8, 0x80, 0xBF, kJsonUtf8Continue);

    setAll(kJsonModePrimitive, kJsonError);
    // A primitive's spelling is not checked: `12abc` passes as one token, up to the first byte of
    // the ending set below.
    setRange(kJsonModePrimitive, 0x20, 0x7E, kJsonSkip);
    setBytes(kJsonModePrimitive, "\t\n\r ,]}", kJsonPrimitiveEnd);

    g_tablesReady = true;
}

bool jsonTablesReady() {
    return g_tablesReady;
}

// The mode is range-checked because it indexes the array; the byte needs no check, since a
// `uint8_t` cannot exceed 255.
uint8_t jsonTableAction(int mode, uint8_t byte) {
    if (mode < 0 || mode >= kJsonModeCount)
        return kJsonError;
    return g_tables[mode][byte];
}

namespace {

// Where the tokenizer puts its tokens: the caller's array, which fills, or
// (for the document builder) a vector that grows, so a container of any
// size is tokenized in one pass.
struct CFixedTokens {
    JsonToken* tokens;
    int        capacity;
    // Without an array the sink is never full, which is what makes a counting pass run to the end
    // of the text.
    bool Full(int count) const { return tokens != nullptr && count >= capacity; }
    void Put(int count, int32_t type, int32_t start, int32_t length) {
        if (tokens != nullptr)
            tokens[count] = JsonToken{type, start, length};
    }
};

struct CGrowingTokens {
    std::vector<JsonToken>& tokens;   // appended to
    // Present because the template names `capacity`; as `Full` answers false, the value is never
    // returned.
    int                     capacity = 0;
    bool Full(int) const { return false; }
    void Put(int, int32_t type, int32_t start, int32_t length) { tokens.push_back(JsonToken{type, start, length}); }
};

// The tokenizer; on a byte its mode does not allow it answers -1 and that
// byte's offset in `errorAt`.
template <typename Sink>
int tokenize(const char* text, size_t length, Sink& sink, int32_t& errorAt) {
    errorAt = 0;
    // Tested before the null check, so a null text of length 0 is an empty input with no tokens,
    // not a refusal.
    if (length == 0)
        return 0;
    // Offsets are kept in `int32_t`, so the length must fit one; the cast to `end` below relies on
    // this.
    if (text == nullptr || length > 0x7FFFFFFFu)
        return -1;
    if (!g_tablesReady)
        jsonInitTables();   // start-up builds them; a caller before it still reads safely

    int            count   = 0;
    // The outermost bracket raises this to 1, and tokens are stored only at that level. In
    // `{"a":[1,2]}` the key becomes start 2, length 1, and the array start 5, length 5; the 1 and
    // the 2 are scanned at depth 2 and leave no token.
    int            depth   = 0;
    const uint8_t* table   = g_tables[kJsonModeBetween];
    int            pending = 0;      // UTF-8 continuation bytes still to come
    int32_t        start   = 0;      // of the depth-1 token under way
    int32_t        type    = kJsonPrimitive;
    const int32_t  end     = static_cast<int32_t>(length);

    for (int32_t pos = 0; pos < end; ++pos) {
        const uint8_t action = table[static_cast<uint8_t>(text[pos])];
        if (action == kJsonSkip)
            continue;   // most bytes: inside strings and primitives
        switch (action) {
            case kJsonOpen:
            case kJsonClose:
            case kJsonStringStart:
            case kJsonStringEnd:
            case kJsonPrimitiveStart:
            case kJsonPrimitiveEnd:
                // Checked on any byte that opens or ends something, before it takes effect, so
                // `Put` cannot write past the array. With room for 2, `{"a":1}` stores both tokens
                // and then stops at the closing brace. A result equal to the capacity can
                // therefore mean an exact fit or a cut, and the bytes after the stop are not
                // checked.
                if (sink.Full(count))
                    return sink.capacity;
                break;
            default:
                break;
        }
        switch (action) {
            case kJsonError:
                errorAt = pos;
                return -1;
            case kJsonOpen:
                // Compared before the depth goes up, just as the closing case compares with 2
                // before it goes down, so both tests pick the same container. Deeper brackets must
                // leave `start` and `type` alone, as they still describe the outer one.
                if (depth == 1) {
                    start = pos;
                    type  = text[pos] == '{' ? kJsonObject : kJsonArray;
                }
                ++depth;
                break;
            case kJsonClose:
                if (depth == 2)
                    sink.Put(count++, type, start, pos - start + 1);
                --depth;
                break;
            case kJsonStringStart:
                if (depth == 1) {
                    // The first byte behind the quote, so the length at the closing quote is `pos
                    // - start`, which is 0 for an empty string.
                    start = pos + 1;
                    type  = kJsonString;
                }
                table = g_tables[kJsonModeString];
                break;
            case kJsonStringEnd:
                if (depth == 1)
                    sink.Put(count++, kJsonString, start, pos - start);
                table = g_tables[kJsonModeBetween];
                break;
            // Escape mode lasts a single byte. That is enough to keep an escaped quote from ending
            // the string.
            case kJsonEscape:
                table = g_tables[kJsonModeEscape];
                break;
            case kJsonEscapeEnd:
                table = g_tables[kJsonModeString];
                break;
            case kJsonPrimitiveStart:
                if (depth == 1) {
                    start = pos;
                    type  = kJsonPrimitive;
                }
                table = g_tables[kJsonModePrimitive];
                break;
            case kJsonPrimitiveEnd:
                if (depth == 1)
                    sink.Put(count++, kJsonPrimitive, start, pos - start);
                table = g_tables[kJsonModeBetween];
                // Steps back so that the loop's increment returns to this byte under the new
                // table. In `{"a":1}` the brace ends the number and must also close the object;
                // without the second look the depth would stay one too high.
                --pos;   // the same byte again, between tokens
                break;
            case kJsonUtf8Lead1:
            case kJsonUtf8Lead2:
            case kJsonUtf8Lead3:
                // Relies on the three lead actions having consecutive values: 10, 11 and 12 give
                // 1, 2 and 3 continuation bytes.
                pending = action - kJsonUtf8Lead1 + 1;
                table   = g_tables[kJsonModeUtf8];
                break;
            case kJsonUtf8Continue:
                if (--pending <= 0)
                    table = g_tables[kJsonModeString];
                break;
            default:
                errorAt = pos;
                return -1;
        }
    }
    // The depth is not examined here, so a text that stops inside a container still returns the
    // tokens completed so far.
    return count;
}

}  // namespace

int jsonTokenize(const char* text, size_t length, JsonToken* tokens, int capacity) {
    // A negative capacity counts as 0: with an array the scan then stops at the first bracket or
    // token and returns 0.
    CFixedTokens sink{tokens, capacity < 0 ? 0 : capacity};
    int32_t errorAt = 0;
    return tokenize(text, length, sink, errorAt);
}

int jsonParseTokens(const char* text, size_t length, JsonToken* tokens, int capacity) {
    const int n = jsonTokenize(text, length, tokens, capacity);
    return n < 0 ? 0 : n;
}

// ---- Numbers ----

namespace {

// Unsigned arithmetic: a token of more digits than the type holds wraps
// instead of overflowing a signed value.
template <typename Unsigned>
Unsigned sliceToInteger(const char* text, int32_t length) {
    // For "-12" the value grows 1, 12 and is then subtracted from 0, which the caller's cast to a
    // signed type turns into -12. A decimal point is treated as a digit too: "1.5" gives 1, then
    // 10 - 2 = 8, then 85, so fractions belong to `sliceToFloat`.
    Unsigned value = 0;
    if (text == nullptr || length <= 0)
        return value;
    const bool negative = text[0] == '-';
    for (int32_t i = negative ? 1 : 0; i < length; ++i)
        value = static_cast<Unsigned>(value * 10u + static_cast<Unsigned>(static_cast<uint8_t>(text[i])) -
                                      static_cast<Unsigned>('0'));
    return negative ? static_cast<Unsigned>(0u - value) : value;
}

// strtod needs a terminated text: it reads a copy, on the stack for any
// ordinary number, never the caller's buffer past the slice.
double sliceToFloat(const char* text, int32_t length) {
    if (text == nullptr || length <= 0)
        return 0.0;
    char small[64];
    std::unique_ptr<char[]> large;
    char* copy = small;
    // The terminator needs a byte of its own: 63 characters still fit on the stack, 64 go to the
    // heap. `large` is declared outside this block so that the buffer lives until `strtod` has
    // read it.
    if (static_cast<size_t>(length) >= sizeof small) {
        large.reset(new char[static_cast<size_t>(length) + 1]);
        copy = large.get();
    }
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = '\0';
    return std::strtod(copy, nullptr);
}

// The text's length is not known here, so the token must come from this same text. An empty slice
// is turned away, which makes the number readers answer 0.
bool tokenInText(const char* text, const JsonToken& token) {
    return text != nullptr && token.start >= 0 && token.length > 0;
}

}  // namespace

// The token's type is not looked at: a quoted "42" gives 42 here, while `CJsonRef::AsInt` answers
// 0 for it.
int32_t jsonTokenToInt(const char* text, const JsonToken& token) {
    if (!tokenInText(text, token))
        return 0;
    return static_cast<int32_t>(sliceToInteger<uint32_t>(text + token.start, token.length));
}

int64_t jsonTokenToInt64(const char* text, const JsonToken& token) {
    if (!tokenInText(text, token))
        return 0;
    return static_cast<int64_t>(sliceToInteger<uint64_t>(text + token.start, token.length));
}

double jsonTokenToFloat(const char* text, const JsonToken& token) {
    if (!tokenInText(text, token))
        return 0.0;
    return sliceToFloat(text + token.start, token.length);
}

// ---- Documents ----

bool jsonKeyLess(const char* a, size_t aLength, const char* b, size_t bLength) {
    // Keys are short and mostly differ early: a plain loop beats memcmp's call.
    const size_t shorter = aLength < bLength ? aLength : bLength;
    // Compared as unsigned bytes, so the order does not depend on whether `char` is signed.
    // Sorting and lookup share this function and must keep agreeing, or the binary search would
    // miss members.
    const uint8_t* x = reinterpret_cast<const uint8_t*>(a);
    const uint8_t* y = reinterpret_cast<const uint8_t*>(b);
    for (size_t i = 0; i < shorter; ++i)
        if (x[i] != y[i])
            return x[i] < y[i];
    // Reached when one key is a prefix of the other: "id" comes before "idx", and equal keys are
    // not less in either direction.
    return aLength < bLength;
}

namespace {

bool memberLess(const CJsonMember& a, const CJsonMember& b) {
    return jsonKeyLess(a.key, static_cast<size_t>(a.keyLength), b.key, static_cast<size_t>(b.keyLength));
}

bool sameKey(const CJsonMember& a, const CJsonMember& b) {
    return a.keyLength == b.keyLength && (a.keyLength == 0 || std::memcmp(a.key, b.key, static_cast<size_t>(a.keyLength)) == 0);
}

// Cleared at the start of each `jsonParseDocument`. `jsonLastError` returns a reference to it, so
// a caller that needs the text beyond the next parse must copy it.
std::string g_lastError;

// Builds one document. The tokens of every container under construction
// share one array: a container's tokens sit on top of its parent's while
// its children are built, and are dropped when it is done.
class CJsonBuilder {
public:
    explicit CJsonBuilder(const char* document) : m_document(document) {}

    // `text` is the container's own slice with its brackets, and `value.type` must already be set,
    // since it chooses between members and elements. A byte is scanned once for each container
    // around it, so the depth limit bounds both the repeated scanning and the recursion.
    bool Fill(CJsonValue& value, const char* text, int32_t length, int depth) {
        if (depth > kJsonMaxDepth)
            return Fail(text, "containers nest deeper than " + std::to_string(kJsonMaxDepth) + " levels");
        // Where this container's tokens begin. It is an index and not a pointer because the vector
        // may move when a child adds tokens.
        const size_t base = m_top;
        int32_t errorAt = 0;
        const int count = Tokenize(text, length, errorAt);
        if (count < 0)
            return Fail(text + errorAt, "a byte that is not allowed where it stands");
        bool ok = value.type == kJsonObject ? FillMembers(value, text, base, count, depth)
                                            : FillElements(value, text, base, count, depth);
        // Gives the space back to the next sibling. If a parent holds 3 tokens, one child uses
        // slots from 3 up, and after the reset the next child starts at 3 again.
        m_top = base;
        return ok;
    }

    std::string error;

private:
    // Tokenizes onto the top of the array, in one pass however many tokens
    // there are.
    int Tokenize(const char* text, int32_t length, int32_t& errorAt) {
        // Cuts off what a finished sibling left above `m_top`; the sink appends at the end, so the
        // end has to be exactly `m_top`.
        m_tokens.resize(m_top);
        CGrowingTokens sink{m_tokens};
        const int count = tokenize(text, static_cast<size_t>(length), sink, errorAt);
        if (count < 0) {
            m_tokens.resize(m_top);
            return -1;
        }
        m_top += static_cast<size_t>(count);
        return count;
    }

    bool FillMembers(CJsonValue& object, const char* text, size_t base, int count, int depth) {
        // Catches texts such as `{"a":1,"b"}`, which gives three tokens.
        if (count % 2 != 0)
            return Fail(text, "an object with a key that has no value");
        object.members.reserve(static_cast<size_t>(count / 2));
        for (int i = 0; i < count; i += 2) {
            // Both tokens are copies, not references: `ParseValue` may recurse and grow
            // `m_tokens`, which can move its storage.
            const JsonToken key   = m_tokens[base + static_cast<size_t>(i)];
            const JsonToken value = m_tokens[base + static_cast<size_t>(i) + 1];
            if (key.type != kJsonString)
                return Fail(text + key.start, "an object key that is not a string");
            object.members.emplace_back();
            CJsonMember& member = object.members.back();
            member.key       = text + key.start;
            member.keyLength = key.length;
            if (!ParseValue(member.value, text, value, depth))
                return false;
        }
        // Has to come after the last member is added, because `FindMember` searches by halves and
        // needs ordered, unique keys.
        SortMembers(object.members);
        return true;
    }

    bool FillElements(CJsonValue& array, const char* text, size_t base, int count, int depth) {
        // Sized in full before the loop, so the elements stay in place while their children are
        // built, in the order of the text.
        array.elements.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const JsonToken token = m_tokens[base + static_cast<size_t>(i)];
            if (!ParseValue(array.elements[static_cast<size_t>(i)], text, token, depth))
                return false;
        }
        return true;
    }

    // Offsets in the token count from the enclosing container's slice, not from the document.
    // Strings and primitives just record their slice; an object or array goes back to `Fill` one
    // level deeper.
    bool ParseValue(CJsonValue& value, const char* text, const JsonToken& token, int depth) {
        value.type = token.type;
        if (token.type == kJsonPrimitive || token.type == kJsonString) {
            value.text   = text + token.start;
            value.length = token.length;
            return true;
        }
        return Fill(value, text + token.start, token.length, depth + 1);
    }

    // Key order; of a key given twice the last value stays.
    static void SortMembers(std::vector<CJsonMember>& members) {
        // Looks for the first neighbours that are not strictly ascending. Equal keys count as
        // unordered too, so returning early means the keys are both sorted and unique.
        const auto unordered = std::adjacent_find(members.begin(), members.end(),
                                                  [](const CJsonMember& a, const CJsonMember& b) { return !memberLess(a, b); });
        if (unordered == members.end())
            return;
        if (members.size() <= 32) {
            // An answer's object: a few dozen members at most, sorted in place.
            for (size_t i = 1; i < members.size(); ++i) {
                if (!memberLess(members[i], members[i - 1]))
                    continue;
                CJsonMember moving = std::move(members[i]);
                size_t at = i;
                // The strict comparison stops at an equal key, so duplicates keep their order in
                // the text. The last one wins below only because of this, which is also why the
                // larger case uses a stable sort.
                for (; at > 0 && memberLess(moving, members[at - 1]); --at)
                    members[at] = std::move(members[at - 1]);
                members[at] = std::move(moving);
            }
        } else {
            std::stable_sort(members.begin(), members.end(), memberLess);
        }
        // Keeps the last of each run of equal keys and closes the gaps. Members b=1, a=2, b=3 are
        // sorted to a=2, b=1, b=3; b=1 is skipped, b=3 moves to slot 1, and two members remain.
        size_t kept = 0;
        for (size_t i = 0; i < members.size(); ++i) {
            if (i + 1 < members.size() && sameKey(members[i], members[i + 1]))
                continue;   // a later value of the same key follows
            if (kept != i)
                members[kept] = std::move(members[i]);
            ++kept;
        }
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
    }

    bool Fail(const char* at, const std::string& why) {
        // The first failure is the one reported. The offset counts from the start of the whole
        // document even when the failure lies in a nested slice.
        if (error.empty())
            error = "json: " + why + " (at byte " + std::to_string(at - m_document) + ")";
        return false;
    }

    const char*            m_document;
    std::vector<JsonToken> m_tokens;
    size_t                 m_top = 0;
};

}  // namespace

const CJsonValue* CJsonValue::FindMember(const char* key, size_t keyLength) const {
    if (type != kJsonObject || (key == nullptr && keyLength != 0))
        return nullptr;
    // The 0 is a filler that the comparison ignores; the key travels in the capture, so no
    // `CJsonMember` has to be made for the search.
    const auto it = std::lower_bound(members.begin(), members.end(), 0,
                                     [key, keyLength](const CJsonMember& m, int) {
                                         return jsonKeyLess(m.key, static_cast<size_t>(m.keyLength), key, keyLength);
                                     });
    // The search gives the first member not less than the key, which may be a different one:
    // looking for "b" among "a" and "c" lands on "c".
    if (it == members.end() || static_cast<size_t>(it->keyLength) != keyLength ||
        (keyLength != 0 && std::memcmp(it->key, key, keyLength) != 0))
        return nullptr;
    return &it->value;
}

bool jsonParseDocument(const char* text, size_t length, CJsonRef& out) {
    g_lastError.clear();
    if (length != 0 && text == nullptr) {
        g_lastError = "json: no text";
        return false;
    }
    if (length > 0x7FFFFFFFu) {
        g_lastError = "json: the text is too long";
        return false;
    }
    // The root is built as an object whatever the text holds, so an array, or white space before
    // the brace, is refused here.
    if (length != 0 && text[0] != '{') {
        g_lastError = "json: the text does not start with \"{\"";
        return false;
    }
    // Held by a smart pointer until the build succeeds, so a failure part-way frees the partial
    // tree.
    std::unique_ptr<CJsonValue> root(new CJsonValue);
    root->type = kJsonObject;
    if (length != 0) {
        CJsonBuilder builder(text);
        if (!builder.Fill(*root, text, static_cast<int32_t>(length), 1)) {
            g_lastError = builder.error;
            return false;
        }
    }
    // The old document is released only now, after the new one is complete; a failed parse leaves
    // `out` untouched.
    out.Release();
    out.m_value = root.release();
    out.m_owned = true;
    return true;
}

const std::string& jsonLastError() {
    return g_lastError;
}

// ---- References ----

CJsonRef& CJsonRef::operator=(const CJsonRef& other) {
    if (this != &other) {
        CJsonValue* value = other.m_value;
        // Another reference may borrow the very value this one owns. Releasing it then would leave
        // `m_value` pointing at a destroyed tree, so the tree and its ownership stay.
        if (value != m_value)
            Release();
        else
            m_owned = m_owned && value != nullptr;   // borrowing itself keeps what it owns
        m_value = value;
    }
    return *this;
}

CJsonRef::CJsonRef(CJsonRef&& other) noexcept : m_value(other.m_value), m_owned(other.m_owned) {
    // Emptying the source leaves one owner, so the tree is deleted once.
    other.m_value = nullptr;
    other.m_owned = false;
}

CJsonRef& CJsonRef::operator=(CJsonRef&& other) noexcept {
    if (this != &other) {
        Release();
        m_value       = other.m_value;
        m_owned       = other.m_owned;
        other.m_value = nullptr;
        other.m_owned = false;
    }
    return *this;
}

// Deleting the root destroys the whole tree, and references borrowed from it must not be used
// afterwards. Both fields are reset, so a second call does nothing.
void CJsonRef::Release() {
    if (m_owned)
        delete m_value;
    m_value = nullptr;
    m_owned = false;
}

void CJsonRef::Clear() {
    Release();
}

bool CJsonRef::IsObject() const {
    return m_value != nullptr && m_value->type == kJsonObject;
}

bool CJsonRef::IsArray() const {
    return m_value != nullptr && m_value->type == kJsonArray;
}

// Counts an object's members after duplicate keys were merged: `{"a":1,"a":2}` has one.
int CJsonRef::Count() const {
    if (IsArray())
        return static_cast<int>(m_value->elements.size());
    if (IsObject())
        return static_cast<int>(m_value->members.size());
    return 0;
}

// A missing member gives an empty reference whose accessors also answer empty, so lookups can be
// chained without checks between them. Keys are compared as written in the text, with their
// escapes.
CJsonRef CJsonRef::Member(const char* key) const {
    if (m_value == nullptr || key == nullptr)
        return CJsonRef();
    return CJsonRef(m_value->FindMember(key, std::strlen(key)));
}

CJsonRef CJsonRef::Element(int index) const {
    if (!IsArray() || index < 0 || static_cast<size_t>(index) >= m_value->elements.size())
        return CJsonRef();
    return CJsonRef(&m_value->elements[static_cast<size_t>(index)]);
}

// The index follows the sorted keys, not the text. The key is a view into the parsed text, so that
// buffer must still be alive.
CJsonEntry CJsonRef::MemberAt(int index) const {
    CJsonEntry entry;
    if (!IsObject() || index < 0 || static_cast<size_t>(index) >= m_value->members.size())
        return entry;
    const CJsonMember& member = m_value->members[static_cast<size_t>(index)];
    entry.key   = std::string_view(member.key, static_cast<size_t>(member.keyLength));
    entry.value = CJsonRef(&member.value);
    return entry;
}

// `true`, `false` and `null` are primitives too and go through the same digit arithmetic, so the
// caller must know that the value is a number.
int32_t CJsonRef::AsInt() const {
    if (m_value == nullptr || m_value->type != kJsonPrimitive)
        return 0;
    return static_cast<int32_t>(sliceToInteger<uint32_t>(m_value->text, m_value->length));
}

int64_t CJsonRef::AsInt64() const {
    if (m_value == nullptr || m_value->type != kJsonPrimitive)
        return 0;
    return static_cast<int64_t>(sliceToInteger<uint64_t>(m_value->text, m_value->length));
}

double CJsonRef::AsFloat() const {
    if (m_value == nullptr || m_value->type != kJsonPrimitive)
        return 0.0;
    return sliceToFloat(m_value->text, m_value->length);
}

// An empty string and a missing value look the same in the result; `IsNone` on the reference tells
// them apart.
std::string_view CJsonRef::AsString() const {
    if (m_value == nullptr || m_value->type != kJsonString || m_value->text == nullptr)
        return std::string_view();
    return std::string_view(m_value->text, static_cast<size_t>(m_value->length));
}

// ---- Unescaping ----

namespace {

// Four hex digits at text[i..i+3]; -1 when they are not.
long hex4(const char* text, size_t length, size_t i) {
    if (i + 4 > length) return -1;
    long value = 0;
    for (size_t k = 0; k < 4; ++k) {
        int d = 0;
        if (!hexDigitValue(text[i + k], &d)) return -1;
        value = value * 16 + d;
    }
    return value;
}

}  // namespace

std::string jsonUnescape(const char* text, size_t length) {
    std::string out;
    if (text == nullptr) return out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A lone backslash at the very end is dropped.
        if (++i >= length) break;
        switch (text[i]) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                long code = hex4(text, length, i + 1);
                if (code < 0) break;   // a broken escape: the backslash and 'u' go
                i += 4;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    // `i` now rests on the last hex digit, so a second escape would start at `i +
                    // 1` with its digits at `i + 3`.
                    const long low = (i + 2 < length && text[i + 1] == '\\' && text[i + 2] == 'u')
                                         ? hex4(text, length, i + 3) : -1;
                    if (low < 0xDC00 || low > 0xDFFF) break;   // an unpaired half: dropped
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    break;
                }
                appendUtf8(out, static_cast<uint32_t>(code));
                break;
            }
            default: out += text[i]; break;   // \" \\ \/ and any other character as itself
        }
    }
    return out;
}

// Makes no checks of its own: the text must not be null and the token must lie within it.
std::string jsonTokenText(const char* text, const JsonToken& token) {
    return std::string(text + token.start, static_cast<size_t>(token.length));
}

bool jsonKeyIs(const char* text, const JsonToken& key, const char* name, bool anyCase) {
    const size_t n = std::strlen(name);
    // With equal lengths required first, "id" cannot match the start of "idx".
    if (key.type != kJsonString || static_cast<size_t>(key.length) != n) return false;
    return anyCase ? strncasecmp(text + key.start, name, n) == 0 : std::strncmp(text + key.start, name, n) == 0;
}

void jsonAppendString(std::string& out, const char* text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        // Unsigned, so that UTF-8 bytes above 0x7F do not look like negative values and fall into
        // the control range below.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}
