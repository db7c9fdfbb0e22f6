#include "TavoEngine/platform/tavoPageMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

bool aligned64(const void* p) {
    return (reinterpret_cast<uintptr_t>(p) & 63) == 0;
}

// Pieces that share a mapping follow one another without overlapping; a
// piece too large to share, and one that does not fit what is left of the
// shared mapping, still come whole, zeroed and writable.
TEST(PageMemory, PiecesAreAlignedZeroedAndApart) {
    struct Case {
        const char* name;
        size_t      size;
    };
    const Case cases[] = {
        {"tiny", 1},
        {"field block", 2048 * 96},
        {"rounded up", 100},
        {"a quarter of a large page", kLargePageSize / 4},
        {"its own mapping", kLargePageSize + 1},
        {"two in one mapping", 3 * (kLargePageSize / 8)},
        {"not fitting what is left", 3 * (kLargePageSize / 8)},
    };
    char* previous = nullptr;
    size_t previousSize = 0;
    for (const Case& c : cases) {
        auto* piece = static_cast<char*>(pageMemoryTake(c.size));
        ASSERT_NE(piece, nullptr) << c.name;
        EXPECT_TRUE(aligned64(piece)) << c.name;
        EXPECT_EQ(piece[0], 0) << c.name;
        EXPECT_EQ(piece[c.size - 1], 0) << c.name;
        std::memset(piece, 0x5a, c.size);
        if (previous != nullptr) {
            const bool apart = piece >= previous + previousSize || piece + c.size <= previous;
            EXPECT_TRUE(apart) << c.name;
            EXPECT_EQ(previous[previousSize - 1], 0x5a) << c.name;
        }
        previous = piece;
        previousSize = c.size;
    }
}

}  // namespace
