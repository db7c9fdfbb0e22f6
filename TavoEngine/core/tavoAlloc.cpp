#include "TavoEngine/core/tavoAlloc.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <malloc.h>

namespace {

std::atomic<long> gLiveBlocks{0};

// Where the system allocator already returns 16-byte aligned blocks (glibc
// on x86-64), malloc and realloc are used directly; elsewhere every block is
// requested with an explicit alignment.
constexpr bool kSystemAligned = alignof(std::max_align_t) >= kAllocAlignment;

void* systemAllocate(size_t alignment, size_t size) {
    if (size == 0) size = 1;   // every request gets a real, unique block
    if (kSystemAligned && alignment <= kAllocAlignment) return std::malloc(size);
    void* block = nullptr;
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

}  // namespace

void* allocate(size_t size) {
    void* block = systemAllocate(kAllocAlignment, size);
    if (block) gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void* allocateAligned(size_t alignment, size_t size) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
    void* block = systemAllocate(alignment < kAllocAlignment ? kAllocAlignment : alignment, size);
    if (block) gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void* reallocate(void* block, size_t size) {
    if (!block) return allocate(size);
    if (size == 0) size = 1;
    if (kSystemAligned) return std::realloc(block, size);
    // The system may move a block to a less aligned address, so the move is
    // done here: a new aligned block, the contents, then the old one freed.
    void* moved = systemAllocate(kAllocAlignment, size);
    if (!moved) return nullptr;
    size_t keep = malloc_usable_size(block);
    std::memcpy(moved, block, keep < size ? keep : size);
    std::free(block);
    return moved;
}

void release(void* block) {
    if (!block) return;
    gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

long allocatorLiveBlocks() {
    return gLiveBlocks.load(std::memory_order_relaxed);
}

void* tlsAllocate(size_t size, const char*, int) {
    return allocate(size);
}

void* tlsReallocate(void* block, size_t size, const char*, int) {
    if (block && size == 0) {
        release(block);
        return nullptr;
    }
    return reallocate(block, size);
}

void tlsRelease(void* block, const char*, int) {
    release(block);
}
