/*
 * Checks the engine allocator through its plain, aligned, reallocating and TLS-library entry
 * points. Each test takes the live-block count first, exercises blocks by writing to them, and
 * expects the count to return to its start, so a leak or a double count shows as a difference. The
 * last test runs the same calls from several threads at once. The count is global to the process,
 * which is why the tests compare against a starting value and not against zero.
 */
#include "TavoEngine/core/tavoAlloc.h"

#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// The alignment is a divisor here, so it must not be zero.
bool aligned(const void* p, size_t alignment) {
    return (reinterpret_cast<uintptr_t>(p) % alignment) == 0;
}

}  // namespace

// The adaptors can be handed to the TLS library as they are.
static_assert(std::is_same<decltype(&tlsAllocate), CRYPTO_malloc_fn>::value, "malloc shape");
// OpenSSL's memory callbacks also receive the caller's source file and line, hence the two extra
// parameters; an adaptor that drifts from that shape stops the build here.
static_assert(std::is_same<decltype(&tlsReallocate), CRYPTO_realloc_fn>::value, "realloc shape");
static_assert(std::is_same<decltype(&tlsRelease), CRYPTO_free_fn>::value, "free shape");

TEST(Alloc, EveryBlockIs16ByteAlignedAndUsable) {
    const long before = allocatorLiveBlocks();
    std::vector<void*> blocks;
    for (size_t size : {size_t(0), size_t(1), size_t(11), size_t(12), size_t(13), size_t(17),
                        size_t(236), size_t(256), size_t(4096), size_t(300 * 1024)}) {
        SCOPED_TRACE(size);
        void* p = allocate(size);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(aligned(p, 16));
        // Filling the whole requested size shows that the block is writable to its last byte; for
        // size 0 nothing is written.
        std::memset(p, 0xCD, size);
        for (void* q : blocks) EXPECT_NE(p, q);   // size 0 still gives a unique block
        blocks.push_back(p);
    }
    EXPECT_EQ(allocatorLiveBlocks(), before + static_cast<long>(blocks.size()));
    for (void* p : blocks) release(p);
    release(nullptr);
    EXPECT_EQ(allocatorLiveBlocks(), before);
}

// No block of nearly SIZE_MAX bytes can exist, so each call must fail by returning null, leave the
// live count unchanged and, for reallocate, leave the old block still owned by the caller.
TEST(Alloc, OutOfMemoryIsNullNotAThrow) {
    const long before = allocatorLiveBlocks();
    EXPECT_EQ(allocate(SIZE_MAX - 64), nullptr);
    EXPECT_EQ(allocateAligned(64, SIZE_MAX - 64), nullptr);
    void* p = allocate(16);
    ASSERT_NE(p, nullptr);
    std::memset(p, 7, 16);
    EXPECT_EQ(reallocate(p, SIZE_MAX - 64), nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(p)[15], 7) << "old block survives a failed reallocate";
    release(p);
    EXPECT_EQ(allocatorLiveBlocks(), before);
}

// A caller that asks for more than 16 gets it; a meaningless alignment is refused.
TEST(Alloc, AllocateAlignedHonoursTheAlignment) {
    // An alignment has to be a power of two: 48 is refused although it is a multiple of 16.
    // Alignments 1 and 8 are accepted but still give 16-byte blocks, the floor used in the check
    // below.
    struct Case { size_t alignment; bool ok; };
    const Case cases[] = {{1, true}, {8, true}, {16, true}, {32, true}, {64, true}, {4096, true},
                          {0, false}, {3, false}, {48, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        void* p = allocateAligned(c.alignment, 100);
        EXPECT_EQ(p != nullptr, c.ok);
        if (!p) continue;
        EXPECT_TRUE(aligned(p, c.alignment < 16 ? 16 : c.alignment));
        std::memset(p, 1, 100);
        release(p);
    }
}

TEST(Alloc, ReallocateKeepsContentsAndAlignment) {
    const long before = allocatorLiveBlocks();
    auto* p = static_cast<uint8_t*>(reallocate(nullptr, 10));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 10; ++i) p[i] = static_cast<uint8_t>(i);
    // The sizes grow, then shrink to 5, so from there on only the first five bytes are sure to
    // survive, and the check stops at that many. Size 0 must still give a block here, unlike
    // tlsReallocate, so the live count stays one above the start until the release.
    for (size_t size : {size_t(1000), size_t(300 * 1024), size_t(5), size_t(0)}) {
        SCOPED_TRACE(size);
        p = static_cast<uint8_t*>(reallocate(p, size));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(aligned(p, 16));
        for (size_t i = 0; i < std::min<size_t>(size, 5); ++i) EXPECT_EQ(p[i], i);
    }
    EXPECT_EQ(allocatorLiveBlocks(), before + 1);
    release(p);
    EXPECT_EQ(allocatorLiveBlocks(), before);
}

// The TLS library calls realloc with a null block to allocate and with size 0
// to free.
TEST(Alloc, TlsAdaptors) {
    const long before = allocatorLiveBlocks();
    auto* p = static_cast<char*>(tlsReallocate(nullptr, 8, __FILE__, __LINE__));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "1234567", 8);
    p = static_cast<char*>(tlsReallocate(p, 4000, __FILE__, __LINE__));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "1234567");
    EXPECT_TRUE(aligned(p, 16));
    // Null is the answer to a successful free here, not a sign of failure; the live count on the
    // next line proves that the block went.
    EXPECT_EQ(tlsReallocate(p, 0, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(allocatorLiveBlocks(), before);

    void* q = tlsAllocate(24, __FILE__, __LINE__);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(aligned(q, 16));
    tlsRelease(q, __FILE__, __LINE__);
    tlsRelease(nullptr, __FILE__, __LINE__);
    EXPECT_EQ(allocatorLiveBlocks(), before);
}

// Several threads allocate, fill, grow, check and release at once; each block
// carries its owner's pattern, so a block handed out twice or a lost update of
// the live count shows.
TEST(Alloc, ThreadsAllocateAndReleaseConcurrently) {
    const long before = allocatorLiveBlocks();
    constexpr int kThreads = 6;
    constexpr int kRounds = 20000;
    std::atomic<int> corrupt{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &corrupt] {
            const uint8_t mark = static_cast<uint8_t>(0x40 + t);
            uint32_t seed = 1234u + static_cast<uint32_t>(t);
            std::vector<std::pair<uint8_t*, size_t>> live;
            for (int i = 0; i < kRounds; ++i) {
                // Unsigned wraparound makes this a repeatable sequence for each thread. Separate
                // bits steer the round: bit 0 allocate or revisit, bit 1 which allocating call,
                // bit 2 grow or release, bits 8 and up the block, bits 20 and up a size from 1 to
                // 2000.
                seed = seed * 1664525u + 1013904223u;
                size_t size = 1 + (seed >> 20) % 2000;
                if (live.size() < 32 || (seed & 1)) {
                    auto* p = static_cast<uint8_t*>((seed & 2) ? allocate(size) : reallocate(nullptr, size));
                    if (!p || !aligned(p, 16)) { ++corrupt; continue; }
                    std::memset(p, mark, size);
                    live.push_back({p, size});
                } else {
                    const size_t at = (seed >> 8) % live.size();
                    // These are copies of the entry, so p stays valid after the entry is erased or
                    // overwritten below.
                    auto [p, n] = live[at];
                    for (size_t k = 0; k < n; ++k)
                        if (p[k] != mark) { ++corrupt; break; }
                    if (seed & 4) {   // grow: contents kept, the tail filled
                        auto* q = static_cast<uint8_t*>(reallocate(p, n + size));
                        // After a failed reallocate the old block is still owned, and its entry
                        // stays in the list for the final release.
                        if (!q) { ++corrupt; continue; }
                        // Only the new tail is filled. The first n bytes must have come across
                        // with the block, and the next check over n + size bytes would catch a
                        // lost one.
                        std::memset(q + n, mark, size);
                        live[at] = {q, n + size};
                    } else {
                        live.erase(live.begin() + static_cast<ptrdiff_t>(at));
                        release(p);
                    }
                }
            }
            for (auto [p, n] : live) {
                for (size_t k = 0; k < n; ++k)
                    if (p[k] != mark) { ++corrupt; break; }
                release(p);
            }
        });
    }
    // The threads hold a reference to the corrupt counter and change the live count, so both are
    // read only after all have ended.
    for (auto& th : threads) th.join();
    EXPECT_EQ(corrupt.load(), 0);
    EXPECT_EQ(allocatorLiveBlocks(), before);
}
