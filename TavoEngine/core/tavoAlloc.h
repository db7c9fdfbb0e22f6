#pragma once
// The engine's general-purpose allocator.
//
// All dynamic memory that the engine hands between modules by raw pointer
// (file contents in a CMemReader, pools, decoder buffers, the TLS library's
// own memory) comes from these functions and goes back through `release`.
// They wrap the system allocator, which is already thread-safe, so they may
// be called from any thread (main, renderer, audio, web server worker) with
// no lock of their own.
//
//   allocate         at least size bytes, 16-byte aligned, uninitialised;
//                    size 0 gives a valid, unique block; null when out of
//                    memory (never throws)
//   allocateAligned  as allocate, aligned to `alignment` when it is larger
//                    than 16 (a power of two); any other alignment -> null
//   reallocate       grows or shrinks a block from allocate, keeping its
//                    contents and the 16-byte alignment; null pointer ->
//                    allocate; on failure null and the old block is untouched
//   release          frees a block from any of the above; null is ignored
//
// A block from allocateAligned with an alignment above 16 must not be passed
// to reallocate (the system cannot keep the larger alignment when it moves).
//
// The tls* adaptors have exactly the shapes the TLS library expects for its
// memory functions (malloc, realloc and free with the caller's file and line),
// so start-up only has to hand them over.

#include <cstddef>

constexpr size_t kAllocAlignment = 16;

void*  allocate(size_t size);
void*  allocateAligned(size_t alignment, size_t size);
void*  reallocate(void* block, size_t size);
void   release(void* block);

// Blocks handed out and not yet released, process-wide (for leak checks).
long   allocatorLiveBlocks();

// Memory functions for the TLS library (CRYPTO_set_mem_functions shape).
// tlsReallocate with size 0 frees the block and returns null.
void*  tlsAllocate(size_t size, const char* file, int line);
void*  tlsReallocate(void* block, size_t size, const char* file, int line);
void   tlsRelease(void* block, const char* file, int line);
