#pragma once
// CStringBuilder: a growable, always zero-terminated text buffer.
//
// Short texts live in a 128-character buffer inside the builder; once a text
// (with its terminator and one spare character) no longer fits there, it
// moves to a heap block of 512 characters, which doubles whenever it fills.
// `Release` frees the heap block and returns to the empty inline buffer.
//
// Every append makes room first, so no append can write past the block it
// uses, however long the text. The builder owns its heap block; it cannot be
// copied. Not thread-safe: one owner at a time.

#include <cstdarg>
#include <cstddef>

class CStringBuilder {
public:
    static constexpr size_t kInlineSize   = 128;   // inline characters, terminator included
    static constexpr size_t kFirstHeapSize = 512;  // first heap block; later ones double

    CStringBuilder();
    ~CStringBuilder();
    CStringBuilder(const CStringBuilder&)            = delete;
    CStringBuilder& operator=(const CStringBuilder&) = delete;

    void            Reserve(size_t n);                          // room for n more characters
    void            Append(const char* text);                   // null appends nothing
    void            AppendN(const char* text, size_t n);        // n characters (stops at a NUL)
    CStringBuilder& Add(const char* text)        { Append(text); return *this; }
    CStringBuilder& AddChar(char c);
    CStringBuilder& AddInt(long long value);
    // The value in "%f" form (fixed, six decimals; at most 63 characters).
    CStringBuilder& AppendFloat(float value);
    CStringBuilder& Format(const char* format, ...)
        __attribute__((format(printf, 2, 3)));                  // printf-style append
    CStringBuilder& FormatV(const char* format, va_list args);
    void            Release();                                  // empty, back to the inline buffer
    void            Clear()                      { length_ = 0; Data()[0] = '\0'; }
    // Drops the last character (nothing for an empty text).
    void            RemoveLast()                 { if (length_ > 0) Data()[--length_] = '\0'; }

    const char*     CStr() const                 { return heap_ ? heap_ : inline_; }
    size_t          Length() const               { return length_; }
    size_t          Capacity() const             { return heap_ ? heapCapacity_ : kInlineSize; }
    bool            OnHeap() const               { return heap_ != nullptr; }

private:
    char*           Data()                       { return heap_ ? heap_ : inline_; }

    char            inline_[kInlineSize];
    size_t          length_       = 0;
    size_t          heapCapacity_ = 0;
    char*           heap_         = nullptr;
};
