#pragma once
// Memory for pools that live for the whole run, in large pages.
//
// A program that makes many small long-lived objects at start-up (the
// record database's fields, over a hundred thousand of them) pays more for
// the system making each fresh 4 KiB page than for its own work. This hands
// out pieces of anonymous mappings of whole 2 MiB pages that the system is
// asked to back with large pages (madvise MADV_HUGEPAGE), so one fault makes
// 2 MiB at once. A system that keeps to small pages gives the same memory,
// only made page by page.
//
//   pageMemoryTake(size)   a piece of size bytes (rounded up to 64),
//                          zeroed, aligned to 64 bytes; null when the
//                          system refuses the mapping. Pieces of up to a
//                          quarter of a large page come one after another
//                          from a shared mapping; a larger one gets a
//                          mapping of its own. A piece is never given back:
//                          it lives until the process ends.
//
// Any thread (one lock).

#include <cstddef>

constexpr size_t kLargePageSize = size_t{2} << 20;

void* pageMemoryTake(size_t size);
