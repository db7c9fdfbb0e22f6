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
void writeXor(uint32_t* w) {
    for (uint32_t i = 0; i < N; ++i) w[i] = i * 37u + 15u;
    memoryBarrier(w);
    for (size_t i = 0; i < N; ++i) w[i] = 0;
    memoryBarrier(w);
}

template <size_t N>
bool readXor(const uint32_t* w) {
    memoryBarrier(w);
    uint32_t diff = 0;
    for (size_t i = 0; i < N; ++i) diff |= w[i];
    return diff == 0;
}

template <size_t N>
void writePattern(uint32_t* w) {
    for (size_t i = 0; i < N; ++i) w[i] = 0x0103070Cu;
    memoryBarrier(w);
    for (size_t i = 0; i < N; ++i) w[i] |= 0x1E3C5873u;
    memoryBarrier(w);
}

template <size_t N>
bool readPattern(const uint32_t* w) {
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
void writeMwc(uint32_t* w) {
    for (size_t i = 0; i < N; ++i) w[i] = kMwc<N>.word[i];
    memoryBarrier(w);
}

template <size_t N>
bool readMwc(const uint32_t* w) {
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

const CStressPass kPasses[kStressPassCount] = {
    {writeXor<kSmallWords>, readXor<kSmallWords>, kSmallWords * sizeof(uint32_t), "tavoStress_MemoryXOR1"},
    {writePattern<kSmallWords>, readPattern<kSmallWords>, kSmallWords * sizeof(uint32_t), "tavoStress_MemoryPattern1"},
    {writeMwc<kLargeWords>, readMwc<kLargeWords>, kLargeWords * sizeof(uint32_t), "tavoStress_MemoryWriteCmp"},
};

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
    const CStressPass& p     = kPasses[index];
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
        report(checkOnly ? index : index + 1, kPasses[index]);
    };

    for (int i = 0; i < kStressPassCount; ++i) {
        blocks[i] = static_cast<uint32_t*>(allocate(kPasses[i].bytes));   // null: nothing to test
        check(i, false);
    }
    for (int i = 0; i < kStressPassCount; ++i) check(i, true);
    for (int i = 0; i < kStressPassCount; ++i) release(blocks[i]);
    return firstFailed;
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
