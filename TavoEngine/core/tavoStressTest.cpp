#include "TavoEngine/core/tavoStressTest.h"

#include <cstdio>

#include "TavoEngine/core/tavoAlloc.h"
#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoStressReport.h"

namespace {

// The passes run on plain pointers so the compiler can vectorise them; a
// compiler barrier between the steps of a pass (instead of a volatile access
// per word) makes it carry out every store before the barrier and load every
// word afresh after it, so each step really writes or reads the whole block.
inline void memoryBarrier(const void* block) {
    asm volatile("" : : "r"(block) : "memory");
}

// Each pass writes its pattern and reads it back; the write is left out
// when only checking. A read folds every word's difference from the
// expected value into one word, so a single bad bit anywhere shows. The
// block sizes are compile-time constants, which lets the compiler vectorise
// the loops without a remainder loop.
template <size_t N>
[[gnu::always_inline]] inline void writeXor(uint32_t* w) {
    for (uint32_t i = 0; i < N; ++i) w[i] = i * 37u + 15u;
    memoryBarrier(w);
    for (size_t i = 0; i < N; ++i) w[i] = 0;
    memoryBarrier(w);
}

template <size_t N>
[[gnu::always_inline]] inline bool readXor(const uint32_t* w) {
    memoryBarrier(w);
    uint32_t diff = 0;
    for (size_t i = 0; i < N; ++i) diff |= w[i];
    return diff == 0;
}

template <size_t N>
[[gnu::always_inline]] inline void writePattern(uint32_t* w) {
    for (size_t i = 0; i < N; ++i) w[i] = 0x0103070Cu;
    memoryBarrier(w);
    for (size_t i = 0; i < N; ++i) w[i] |= 0x1E3C5873u;
    memoryBarrier(w);
}

template <size_t N>
[[gnu::always_inline]] inline bool readPattern(const uint32_t* w) {
    memoryBarrier(w);
    uint32_t diff = 0;
    for (size_t i = 0; i < N; ++i) diff |= w[i] ^ 0x1F3F5F7Fu;
    return diff == 0;
}

// Two 16-bit multiply-with-carry lanes give the words of pass 3.
struct CMwcPair {
    uint32_t a = 12345;
    uint32_t b = 65435;
    constexpr uint32_t Next() {
        a = (a & 0xFFFFu) * 36969u + (a >> 16);
        b = (b & 0xFFFFu) * 18000u + (b >> 16);
        return (a << 16) + b;
    }
};

// The lanes start from the same seeds in every run, so their words are one
// fixed sequence: it is generated once, at compile time, and each run copies
// it into the block and compares the block with it. Each step of the lanes
// depends on the one before, so generating the words afresh in every run
// would cost far more than the memory traffic the pass is about.
template <size_t N>
struct CMwcSequence {
    uint32_t word[N];
    constexpr CMwcSequence() : word() {
        CMwcPair gen;
        for (size_t i = 0; i < N; ++i) word[i] = gen.Next();
    }
};

template <size_t N>
constexpr CMwcSequence<N> kMwc;

template <size_t N>
[[gnu::always_inline]] inline void writeMwc(uint32_t* w) {
    for (size_t i = 0; i < N; ++i) w[i] = kMwc<N>.word[i];
    memoryBarrier(w);
}

template <size_t N>
[[gnu::always_inline]] inline bool readMwc(const uint32_t* w) {
    memoryBarrier(w);
    uint32_t diff = 0;
    for (size_t i = 0; i < N; ++i) diff |= w[i] ^ kMwc<N>.word[i];
    return diff == 0;
}

struct CStressPass {
    void (*write)(uint32_t* words);
    bool (*read)(const uint32_t* words);
    size_t      bytes;
    const char* name;
};

constexpr size_t kSmallWords = 32768 / sizeof(uint32_t);
constexpr size_t kLargeWords = 65536 / sizeof(uint32_t);

// The passes as the baseline processor runs them (16-byte vectors), and,
// on x86-64, as processors with AVX2 run them (32-byte vectors, half the
// instructions over the same memory): the same loops, compiled twice; the
// run picks one once. Every word is written and read as before.
#define TAVO_STRESS_PASSES(suffix, attributes)                                                                  \
    attributes void writeXor##suffix(uint32_t* w) { writeXor<kSmallWords>(w); }                                 \
    attributes bool readXor##suffix(const uint32_t* w) { return readXor<kSmallWords>(w); }                      \
    attributes void writePattern##suffix(uint32_t* w) { writePattern<kSmallWords>(w); }                         \
    attributes bool readPattern##suffix(const uint32_t* w) { return readPattern<kSmallWords>(w); }              \
    attributes void writeMwc##suffix(uint32_t* w) { writeMwc<kLargeWords>(w); }                                 \
    attributes bool readMwc##suffix(const uint32_t* w) { return readMwc<kLargeWords>(w); }                      \
    const CStressPass kPasses##suffix[kStressPassCount] = {                                                     \
        {writeXor##suffix, readXor##suffix, kSmallWords * sizeof(uint32_t), "tavoStress_MemoryXOR1"},           \
        {writePattern##suffix, readPattern##suffix, kSmallWords * sizeof(uint32_t), "tavoStress_MemoryPattern1"}, \
        {writeMwc##suffix, readMwc##suffix, kLargeWords * sizeof(uint32_t), "tavoStress_MemoryWriteCmp"},       \
    };

TAVO_STRESS_PASSES(Baseline, )
#if defined(__x86_64__)
TAVO_STRESS_PASSES(Avx2, __attribute__((target("avx2"))))
#endif
#undef TAVO_STRESS_PASSES

bool wideVectorsSupported() {
#if defined(__x86_64__)
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
#else
    return false;
#endif
}

// Null until the first run or a test's choice: then the processor's widest.
const CStressPass* g_passes = nullptr;

const CStressPass* passes() {
    if (g_passes == nullptr) memoryStressSetWideVectors(true);
    return g_passes;
}

struct StressState {
    bool             enabled  = false;
    bool             reported = false;
    CMemoryStressLog log;
    char             text[kStressReportSize] = "";   // lives until the backend answers
};

StressState g_stress;

// The pass's check: write (unless only checking), let a test break the
// block, read it back.
bool checkBlock(int index, uint32_t* block, bool checkOnly, StressFaultHook faultHook) {
    const CStressPass& p     = passes()[index];
    const size_t       count = p.bytes / sizeof(uint32_t);
    if (!checkOnly) p.write(block);
    if (faultHook != nullptr) faultHook(index + 1, checkOnly, block, count);
    return p.read(block);
}

void report(int pass, const CStressPass& p) {
    if (g_stress.reported) return;
    std::snprintf(g_stress.text, sizeof g_stress.text, "tavoStress pass %d failed [%s] [size: %d]", pass, p.name,
                  static_cast<int>(p.bytes));
    g_stress.log.lastReport = g_stress.text;
    ++g_stress.log.reports;
    g_stress.reported = true;
    stressReportSink().Send(g_stress.text);
}

}  // namespace

int memoryStressRun(StressFaultHook faultHook) {
    ++g_stress.log.calls;
    if (!g_stress.enabled) return 0;
    ++g_stress.log.runs;

    uint32_t* blocks[kStressPassCount] = {};
    int       firstFailed = 0;
    auto      check = [&](int index, bool checkOnly) {
        if (blocks[index] == nullptr || checkBlock(index, blocks[index], checkOnly, faultHook)) return;
        ++g_stress.log.mismatches;
        if (firstFailed == 0) firstFailed = index + 1;
        // A pass's own check reports the pass number (1-3), the re-check
        // the record's index (0-2); name and size are the block's.
        report(checkOnly ? index : index + 1, passes()[index]);
    };

    for (int i = 0; i < kStressPassCount; ++i) {
        blocks[i] = static_cast<uint32_t*>(allocate(passes()[i].bytes));   // null: nothing to test
        check(i, false);
    }
    for (int i = 0; i < kStressPassCount; ++i) check(i, true);
    for (int i = 0; i < kStressPassCount; ++i) release(blocks[i]);
    return firstFailed;
}

bool memoryStressSetWideVectors(bool on) {
    g_passes = kPassesBaseline;
#if defined(__x86_64__)
    if (on && wideVectorsSupported()) g_passes = kPassesAvx2;
    return g_passes == kPassesAvx2;
#else
    return false;
#endif
}

void memoryStressSetEnabled(bool on) { g_stress.enabled = on; }
bool memoryStressEnabled() { return g_stress.enabled; }

void memoryStressFailureAnswered(const char*, int, void* user) {
    const char* text = user != nullptr ? static_cast<const char*>(user) : g_stress.text;
    fatalError("false", kStressSource, kStressReportLine, kHelpStressTest, "%s", text);
}

const CMemoryStressLog& memoryStressLog() { return g_stress.log; }
bool                    memoryStressReported() { return g_stress.reported; }

void memoryStressReset() {
    g_stress.log      = CMemoryStressLog();
    g_stress.reported = false;
    g_stress.text[0]  = '\0';
}
