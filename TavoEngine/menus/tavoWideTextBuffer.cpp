/*
 * Builds 16-bit text in an array that grows on demand. Both append methods call `Reserve` until it
 * stops growing, then fetch the array afresh, because growth may have moved it.
 */
#include "TavoEngine/menus/tavoWideTextBuffer.h"

#include <cstring>

bool CWideTextBuffer::Reserve(int n) {
    // With 100 characters held, 25 more need 127 and stay inline; 26 more need 128 and move to the
    // heap.
    const int needed = length_ + n + 2;
    if (heap_ == nullptr) {
        if (needed <= kInlineSize - 1)
            return false;
        heap_ = new char16_t[kFirstHeapSize];
        std::memcpy(heap_, inline_, static_cast<size_t>(length_ + 1) * sizeof(char16_t));
        capacity_ = kFirstHeapSize;
        return true;
    }
    if (needed < capacity_)
        return false;
    const int grown = capacity_ * 2;
    char16_t* moved = new char16_t[static_cast<size_t>(grown)];
    std::memcpy(moved, heap_, static_cast<size_t>(length_ + 1) * sizeof(char16_t));
    delete[] heap_;
    heap_     = moved;
    capacity_ = grown;
    return true;
}

void CWideTextBuffer::AppendW(const char16_t* text) {
    if (text == nullptr)
        return;
    int n = 0;
    while (text[n] != 0) ++n;
    // One step may not be enough: 2000 characters in an empty buffer take 512, 1024 and then 2048.
    while (Reserve(n)) {}
    std::memcpy(Data() + length_, text, static_cast<size_t>(n + 1) * sizeof(char16_t));
    length_ += n;
}

void CWideTextBuffer::Append(const char* text) {
    if (text == nullptr)
        return;
    for (const char* p = text; *p != '\0'; ++p) {
        while (Reserve(1)) {}
        char16_t* data = Data();
        data[length_++] = static_cast<char16_t>(static_cast<unsigned char>(*p));
        data[length_]   = 0;
    }
}

void CWideTextBuffer::Free() {
    delete[] heap_;
    heap_      = nullptr;
    capacity_  = kInlineSize;
    length_    = 0;
    inline_[0] = 0;
}
