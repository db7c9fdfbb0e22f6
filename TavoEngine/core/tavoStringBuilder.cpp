#include "TavoEngine/core/tavoStringBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TavoEngine/core/tavoFatal.h"

CStringBuilder::CStringBuilder() { inline_[0] = '\0'; }

CStringBuilder::~CStringBuilder() { std::free(heap_); }

// Growth rule: the text, n more characters, the terminator and one spare
// character must fit. The inline buffer moves to a heap block of 512 when
// that total exceeds 127; a heap block doubles while the total reaches its
// capacity. Doubling runs after the move too, so a single long append never
// lands in a block that is still too small.
void CStringBuilder::Reserve(size_t n) {
    if (n > (static_cast<size_t>(-1) >> 2) - length_) fatalError("n <= limit", __FILE__, __LINE__, kHelpConsole, "CStringBuilder: text too long");
    const size_t needed = length_ + n + 2;
    if (!heap_) {
        if (needed <= kInlineSize - 1) return;
        size_t capacity = kFirstHeapSize;
        while (needed >= capacity) capacity *= 2;
        char* block = static_cast<char*>(std::malloc(capacity));
        if (!block) fatalError("block != nullptr", __FILE__, __LINE__, kHelpConsole, "CStringBuilder: out of memory");
        std::memcpy(block, inline_, length_ + 1);
        heap_         = block;
        heapCapacity_ = capacity;
        return;
    }
    if (needed < heapCapacity_) return;
    size_t capacity = heapCapacity_;
    while (needed >= capacity) capacity *= 2;
    char* block = static_cast<char*>(std::realloc(heap_, capacity));
    if (!block) fatalError("block != nullptr", __FILE__, __LINE__, kHelpConsole, "CStringBuilder: out of memory");
    heap_         = block;
    heapCapacity_ = capacity;
}

void CStringBuilder::Append(const char* text) {
    if (!text) return;
    AppendN(text, std::strlen(text));
}

void CStringBuilder::AppendN(const char* text, size_t n) {
    if (!text) return;
    const void* end = std::memchr(text, '\0', n);
    if (end) n = static_cast<size_t>(static_cast<const char*>(end) - text);
    Reserve(n);
    char* data = Data();
    std::memcpy(data + length_, text, n);
    length_ += n;
    data[length_] = '\0';
}

CStringBuilder& CStringBuilder::AddChar(char c) {
    if (c == '\0') return *this;
    AppendN(&c, 1);
    return *this;
}

CStringBuilder& CStringBuilder::AddInt(long long value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%lld", value);
    Append(text);
    return *this;
}

CStringBuilder& CStringBuilder::AppendFloat(float value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    Append(text);
    return *this;
}

CStringBuilder& CStringBuilder::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
    return *this;
}

// Measures first, then formats straight into the reserved room.
CStringBuilder& CStringBuilder::FormatV(const char* format, va_list args) {
    if (!format) return *this;
    va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n <= 0) return *this;
    Reserve(static_cast<size_t>(n));
    char* data = Data();
    std::vsnprintf(data + length_, static_cast<size_t>(n) + 1, format, args);
    length_ += static_cast<size_t>(n);
    return *this;
}

void CStringBuilder::Release() {
    std::free(heap_);
    heap_         = nullptr;
    heapCapacity_ = 0;
    length_       = 0;
    inline_[0]    = '\0';
}
