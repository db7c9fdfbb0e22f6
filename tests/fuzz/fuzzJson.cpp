// The JSON document builder on a backend's answer: any bytes at all.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "TavoEngine/net/tavoJson.h"
#include "tests/fuzz/fuzzReaders.h"

namespace {

struct Walk {
    const char* begin;
    const char* end;
    bool        kept = true;
};

bool inside(const Walk& w, const char* p, int32_t length) {
    return length >= 0 && (length == 0 || (p != nullptr && p >= w.begin && p + length <= w.end));
}

// Every slice lies in the text, members are strictly in key order, no
// container nests deeper than the limit (`depth` counts the containers down
// to this value, the root being 1), and every accessor answers.
void walk(Walk& w, const CJsonRef& ref, int depth) {
    const CJsonValue* v = ref.Value();
    if (v == nullptr || ((ref.IsArray() || ref.IsObject()) && depth > kJsonMaxDepth)) {
        w.kept = false;
        return;
    }
    (void)ref.AsInt();
    (void)ref.AsInt64();
    (void)ref.AsFloat();
    switch (v->type) {
        case kJsonPrimitive:
        case kJsonString:
            if (!inside(w, v->text, v->length)) w.kept = false;
            if (v->type == kJsonString && ref.AsString().size() != static_cast<size_t>(v->length))
                w.kept = false;
            break;
        case kJsonArray:
            if (ref.Count() != static_cast<int>(v->elements.size())) w.kept = false;
            for (int i = 0; i < ref.Count() && w.kept; ++i)
                walk(w, ref.Element(i), depth + 1);
            break;
        case kJsonObject:
            if (ref.Count() != v->MemberCount()) w.kept = false;
            for (int i = 0; i < ref.Count() && w.kept; ++i) {
                const CJsonMember& m = v->members[static_cast<size_t>(i)];
                if (!inside(w, m.key, m.keyLength)) w.kept = false;
                if (i > 0) {
                    const CJsonMember& before = v->members[static_cast<size_t>(i) - 1];
                    if (!jsonKeyLess(before.key, static_cast<size_t>(before.keyLength), m.key,
                                     static_cast<size_t>(m.keyLength)))
                        w.kept = false;
                }
                const CJsonEntry entry = ref.MemberAt(i);
                if (entry.value.Value() != &m.value) w.kept = false;
                if (std::string(entry.key).find('\0') == std::string::npos &&
                    ref.Member(std::string(entry.key).c_str()).Value() != &m.value)
                    w.kept = false;
                walk(w, entry.value, depth + 1);
            }
            break;
        default:
            w.kept = false;
    }
}

}  // namespace

// The input is the answer's text. It is read from a block of exactly its
// size (a read past it is a sanitizer report) and must come out unchanged.
bool fuzzJsonDocument(const uint8_t* data, size_t size) {
    jsonInitTables();
    std::unique_ptr<char[]> text(new char[size == 0 ? 1 : size]);
    if (size != 0) std::memcpy(text.get(), data, size);

    CJsonRef doc;
    const bool ok = jsonParseDocument(size == 0 ? nullptr : text.get(), size, doc);
    bool kept = true;
    if (ok) {
        Walk w{text.get(), text.get() + size};
        kept = jsonLastError().empty() && doc.IsOwned() && doc.IsObject();
        walk(w, doc, 1);
        kept = kept && w.kept;
        // A text the tokenizer refuses is never a document.
        kept = kept && (size == 0 || jsonTokenize(text.get(), size, nullptr, 0) >= 0);
    } else {
        kept = !jsonLastError().empty() && doc.IsNone();
    }
    doc.Release();
    kept = kept && doc.IsNone();
    return kept && (size == 0 || std::memcmp(text.get(), data, size) == 0);
}
