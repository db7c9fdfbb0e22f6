#include "TavoEngine/platform/tavoPageMemory.h"

#include <cstdint>
#include <mutex>

#include <sys/mman.h>

namespace {

constexpr size_t kPieceAlignment = 64;
constexpr size_t kSharedPieceMax = kLargePageSize / 4;

struct SPageMemory {
    std::mutex lock;
    char*      at   = nullptr;   // the next piece of the shared mapping
    size_t     left = 0;         // bytes left after it
};

SPageMemory& pageMemory() {
    static SPageMemory m;
    return m;
}

// Whole large pages of at least size bytes, starting at a large-page
// boundary; null when the system refuses.
char* mapLargePages(size_t size) {
    const size_t length = (size + kLargePageSize - 1) / kLargePageSize * kLargePageSize;
    // One large page more than asked, so that a boundary lies inside; the
    // part before it and the part after the pages are given back.
    void* mapping = mmap(nullptr, length + kLargePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(mapping);
    const uintptr_t start = (first + kLargePageSize - 1) & ~(uintptr_t{kLargePageSize} - 1);
    if (start > first)
        munmap(mapping, start - first);
    const uintptr_t end = first + length + kLargePageSize;
    if (end > start + length)
        munmap(reinterpret_cast<void*>(start + length), end - (start + length));
    madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(start);
}

}  // namespace

void* pageMemoryTake(size_t size) {
    size = (size + kPieceAlignment - 1) / kPieceAlignment * kPieceAlignment;
    if (size == 0)
        size = kPieceAlignment;
    if (size > kSharedPieceMax)
        return mapLargePages(size);
    SPageMemory&                m = pageMemory();
    std::lock_guard<std::mutex> hold(m.lock);
    if (m.left < size) {
        char* pages = mapLargePages(kLargePageSize);
        if (pages == nullptr)
            return nullptr;
        // What is left of the earlier mapping stays unused.
        m.at   = pages;
        m.left = kLargePageSize;
    }
    char* piece = m.at;
    m.at += size;
    m.left -= size;
    return piece;
}
