// Digest throughput on one 1 MiB buffer: the engine's CRC-32, MD5 and SHA-1
// against zlib's crc32 and the TLS library's EVP digests, in the same run.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "TavoEngine/core/tavoDigest.h"

namespace {

// Times each digest over the same pseudo-random bytes, so the rates compare directly. The buffer
// is built once, on the first call, and shared read-only. Each benchmark fetches it before its
// loop, which keeps the building out of the timing, and reports its byte total after the loop.
const std::vector<uint8_t>& buffer() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(1 << 20);
        uint32_t seed = 2024;
        for (auto& x : b) {
            // Unsigned arithmetic wraps modulo 2^32, so each run gets the same bytes. From 2024
            // the first seed is 87935527, whose top byte is 5.
            seed = seed * 1664525u + 1013904223u;
            x = static_cast<uint8_t>(seed >> 24);
        }
        return b;
    }();
    return bytes;
}

void bytesProcessed(benchmark::State& state) {
    // Needs the final iteration count, so call it after the loop. 64 bits matter: 4,096 passes
    // already make 2^32 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer().size()));
}

void BM_Crc32_Engine(benchmark::State& state) {
    const auto& b = buffer();
    for (auto _ : state) benchmark::DoNotOptimize(crc32Bytes(b.data(), b.size()));
    bytesProcessed(state);
}

void BM_Crc32_Zlib(benchmark::State& state) {
    const auto& b = buffer();
    // 0 is zlib's starting value for a new checksum.
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, b.data(), static_cast<uInt>(b.size())));
    bytesProcessed(state);
}

void BM_Md5_Engine(benchmark::State& state) {
    const auto& b = buffer();
    uint8_t digest[kMd5Size];
    for (auto _ : state) {
        md5Bytes(b.data(), b.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    bytesProcessed(state);
}

void BM_Sha1_Engine(benchmark::State& state) {
    const auto& b = buffer();
    uint8_t digest[kSha1Size];
    for (auto _ : state) {
        sha1Bytes(b.data(), b.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    bytesProcessed(state);
}

void evpDigest(benchmark::State& state, const EVP_MD* md) {
    const auto& b = buffer();
    // Large enough for whichever digest `md` selects.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(b.data(), b.size(), digest, &size, md, nullptr);
        benchmark::DoNotOptimize(digest);
    }
    bytesProcessed(state);
}

void BM_Md5_OpenSSL(benchmark::State& state) { evpDigest(state, EVP_md5()); }
void BM_Sha1_OpenSSL(benchmark::State& state) { evpDigest(state, EVP_sha1()); }

}  // namespace

// Registration order is run order, so each engine digest is followed by its library counterpart.
BENCHMARK(BM_Crc32_Engine);
BENCHMARK(BM_Crc32_Zlib);
BENCHMARK(BM_Md5_Engine);
BENCHMARK(BM_Md5_OpenSSL);
BENCHMARK(BM_Sha1_Engine);
BENCHMARK(BM_Sha1_OpenSSL);
