#pragma once
// A 16-bit text builder: the chat windows, the code-point notice of
// "gamemsg" and the localised text build their strings in one.
//
// The text starts in an inline array of 128 characters and moves to the
// heap once it needs more: `Reserve` (n) makes room for n more characters
// (with the terminator and one spare): from the inline array to a heap
// array of 512, on the heap by doubling. Each call grows one step and
// answers true when it grew; callers repeat it until it answers false.
// The text is always terminated by a 0 character.
//
// 8-bit text is widened byte by byte: each byte becomes the character of
// the same value (Latin-1), as the fonts carry them.
//
// Main thread only; not copyable.

#include <cstddef>

class CWideTextBuffer {
public:
    static constexpr int kInlineSize    = 128;
    static constexpr int kFirstHeapSize = 512;

                    CWideTextBuffer() { inline_[0] = 0; }
                    ~CWideTextBuffer() { Free(); }
                    CWideTextBuffer(const CWideTextBuffer&) = delete;
    CWideTextBuffer& operator=(const CWideTextBuffer&) = delete;

    bool            Reserve(int n);
    void            Append(const char* text);          // null or "" appends nothing
    void            AppendW(const char16_t* text);     // null appends nothing
    // Releases the heap array; the buffer is empty and inline again.
    void            Free();

    const char16_t* Text() const     { return heap_ != nullptr ? heap_ : inline_; }
    int             Length() const   { return length_; }
    int             Capacity() const { return capacity_; }
    bool            OnHeap() const   { return heap_ != nullptr; }

private:
    char16_t*       Data()           { return heap_ != nullptr ? heap_ : inline_; }

    char16_t        inline_[kInlineSize];
    int             length_   = 0;
    int             capacity_ = kInlineSize;
    char16_t*       heap_     = nullptr;
};
