#pragma once
// The memory self-test.
//
// A lockstep game on a machine with faulty memory desynchronises or crashes
// in ways that look like program errors. The engine therefore runs a small
// memory self-test at the end of every tick and of every paused frame: it
// writes known patterns into fresh blocks from the engine allocator and
// reads them back, twice.
//
//   pass  name                          block      pattern
//   1     "tavoStress_MemoryXOR1"       32768 B    word i = i * 37 + 15, then every word 0
//   2     "tavoStress_MemoryPattern1"   32768 B    every word 0x0103070C, then OR 0x1E3C5873
//                                                  (every word reads 0x1F3F5F7F)
//   3     "tavoStress_MemoryWriteCmp"   65536 B    two 16-bit multiply-with-carry lanes
//                                                  (a from 12345, b from 65435):
//                                                  a = (a & 0xFFFF) * 36969 + (a >> 16),
//                                                  b = (b & 0xFFFF) * 18000 + (b >> 16),
//                                                  word = (a << 16) + b
//
// A run writes and checks each pass in order, then checks all three blocks
// again without writing (the re-check), and frees them. The passes are
// plain loops the compiler vectorises; compiler barriers between their steps
// make every step really write or read the whole block.
//
// The first mismatch of the program's life is reported, later ones are not:
// the text "tavoStress pass <n> failed [<name>] [size: <bytes>]" (n is the
// pass number 1-3 when the pass's own check found it, the record's index
// 0-2 when only the re-check did) goes to the backend as a
// "hwFailure" request, and the backend's answer ends the program with the
// fatal report (condition "false", source tavoStress, help page 8). Play
// goes on until that answer arrives.
//
// The test is off until start-up switches it on for the game
// (`memoryStressSetEnabled`); tests switch it on when they want it. A test
// may hand a run a fault hook, which is called on each block just before
// it is checked (after the write, and again before the re-check), so it
// can break a word.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int    kStressPassCount   = 3;
constexpr size_t kStressReportSize  = 128;
constexpr int    kStressReportLine  = 152;
constexpr const char* kStressSource = "tavoStress";
constexpr const char* kHwFailureEndpoint = "hwFailure";

// pass: 1-3; recheck: false on the pass's own check, true on the re-check.
using StressFaultHook = void (*)(int pass, bool recheck, uint32_t* words, size_t count);

// One run of the three passes and the re-check. Answers the number of the
// first pass whose block did not hold in this run, 0 when all held or the
// test is off.
int  memoryStressRun(StressFaultHook faultHook = nullptr);

void memoryStressSetEnabled(bool on);
// The passes run with the processor's widest vectors (AVX2 on x86-64) unless
// switched to the baseline ones (tests run both); answers whether the wide
// ones are in use.
bool memoryStressSetWideVectors(bool on);
bool memoryStressEnabled();

// The completion of the "hwFailure" request: ends the program.
void memoryStressFailureAnswered(const char* body, int length, void* user);

struct CMemoryStressLog {
    int         calls      = 0;    // memoryStressRun calls, also while off
    int         runs       = 0;    // runs made
    int         mismatches = 0;    // blocks that did not hold
    int         reports    = 0;    // hwFailure requests sent (at most 1)
    std::string lastReport;        // the text of the report
};
const CMemoryStressLog& memoryStressLog();
bool                    memoryStressReported();
void                    memoryStressReset();   // clears the log and the reported flag; leaves the switch
