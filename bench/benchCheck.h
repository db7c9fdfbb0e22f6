#pragma once
// The benchmark programs' shared main and their check run.
//
// Every bench program links bench/benchMain.cpp instead of Google
// Benchmark's own main. Run as usual it is Google Benchmark's main.
//
// The check run (the environment variable QUORVEL_BENCH_CHECK set to 1; the
// test suite runs every bench program so, with --benchmark_min_time=0.01):
// each case runs briefly, and the program fails when a case reports an
// error, runs no iteration, or reports a counter that is 0 or not a number
// (a bench that measures nothing). A counter that may rightly be 0 is
// named with `benchCounterMayBeZero`. The figures are printed as ever, so
// the suite's log shows each bench's own ratios. A case that needs a
// display gets a private X server (`benchPrivateDisplay`); without Xvfb its
// "no display" skip is not counted as a failure.
//
// Cases whose work is fixed (a whole match, a set number of frames or
// iterations) ask `benchIterations` and `benchWork` for how much to do:
// the full amount normally, a small one in the check run.

#include <cstdint>

// True in the check run.
bool    benchChecking();

// n normally, 1 in the check run.
int64_t benchIterations(int64_t n);

// full normally, check in the check run.
template <class T>
T       benchWork(T full, T check) { return benchChecking() ? check : full; }

// A counter of this name may be 0 in the check run (a count of failures,
// a growth). Call it from a static initialiser or before the case ends.
void    benchCounterMayBeZero(const char* name);

// In the check run: DISPLAY names a private X server of this program's own
// (started on the first call, stopped at exit) when Xvfb is installed;
// false when none could be started. Outside the check run: nothing is
// started; true when DISPLAY is set.
bool    benchPrivateDisplay();

// A program that runs as a child of its own bench (`argv[0] --benchChild
// <name> ...`) registers the child's entry under a name; main runs it
// instead of the benchmarks and exits with what it returns.
using BenchChildMain = int (*)(int argc, char** argv);
bool    benchRegisterChild(const char* name, BenchChildMain entry);
