#include "TavoEngine/core/tavoStressTest.h"

#include <cstdio>

#include "TavoEngine/core/tavoAlloc.h"
#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoStressReport.h"

namespace {

// Each pass writes its pattern and reads it back; the write is left out
// when only checking.
void writeXor(volatile uint32_t* w, size_t count) {
    for (size_t i = 0; i < count; ++i) w[i] = static_cast<uint32_t>(i) * 37u + 15u;
    for (size_t i = 0; i < count; ++i) w[i] = 0;
}

bool readXor(const volatile uint32_t* w, size_t count) {
    bool held = true;
    for (size_t i = 0; i < count; ++i) held &= w[i] == 0u;
    return held;
}

void writePattern(volatile uint32_t* w, size_t count) {
    for (size_t i = 0; i < count; ++i) w[i] = 0x0103070Cu;
    for (size_t i = 0; i < count; ++i) w[i] = w[i] | 0x1E3C5873u;
}

bool readPattern(const volatile uint32_t* w, size_t count) {
    bool held = true;
    for (size_t i = 0; i < count; ++i) held &= w[i] == 0x1F3F5F7Fu;
    return held;
}

// Two 16-bit multiply-with-carry lanes give the words of pass 3.
struct CMwcPair {
    uint32_t a = 12345;
    uint32_t b = 65435;
    uint32_t Next() {
        a = (a & 0xFFFFu) * 36969u + (a >> 16);
        b = (b & 0xFFFFu) * 18000u + (b >> 16);
        return (a << 16) + b;
    }
};

void writeMwc(volatile uint32_t* w, size_t count) {
    CMwcPair gen;
    for (size_t i = 0; i < count; ++i) w[i] = gen.Next();
}

bool readMwc(const volatile uint32_t* w, size_t count) {
    CMwcPair gen;
    bool     held = true;
    for (size_t i = 0; i < count; ++i) held &= w[i] == gen.Next();
    return held;
}

struct CStressPass {
    void (*write)(volatile uint32_t* words, size_t count);
    bool (*read)(const volatile uint32_t* words, size_t count);
    size_t      bytes;
    const char* name;
};

const CStressPass kPasses[kStressPassCount] = {
    {writeXor, readXor, 32768, "tavoStress_MemoryXOR1"},
    {writePattern, readPattern, 32768, "tavoStress_MemoryPattern1"},
    {writeMwc, readMwc, 65536, "tavoStress_MemoryWriteCmp"},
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
    if (!checkOnly) p.write(block, count);
    if (faultHook != nullptr) faultHook(index + 1, checkOnly, block, count);
    return p.read(block, count);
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
        // The pass's own number also when the re-check finds it, so that
        // number, name and size name the same block.
        report(index + 1, kPasses[index]);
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
