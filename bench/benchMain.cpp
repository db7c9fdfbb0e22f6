// The bench programs' main: Google Benchmark's, with the check run and the
// children of bench/benchCheck.h.

#include "bench/benchCheck.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/xvfbServer.h"

namespace {

// A function-local static, built on first use: `benchCounterMayBeZero` may be called from another
// file's static initialiser, before a plain global here would be sure to exist.
std::set<std::string>& mayBeZero() {
    static std::set<std::string> names;
    return names;
}

// Built on first use for the same reason, so a child's entry can be registered before main looks
// it up.
std::map<std::string, BenchChildMain>& children() {
    static std::map<std::string, BenchChildMain> entries;
    return entries;
}

bool xvfbAvailable() { return access(test_display::kXvfb, X_OK) == 0; }

// The console report, then the check of each run.
class CCheckReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregate rows, such as the mean over repetitions, are neither checked nor counted.
            if (run.run_type != Run::RT_Iteration)
                continue;
            // Counted before the error is looked at, so a program whose cases were all skipped for
            // want of a display still passes.
            ++runs_;
            const std::string name = run.benchmark_name();
            if (run.error_occurred) {
                // Without Xvfb and without a display the window cases
                // cannot run: the suite skips window tests the same way.
                if (run.error_message.rfind("no display", 0) == 0 && !xvfbAvailable()) {
                    std::printf("bench check: %s skipped: %s\n", name.c_str(), run.error_message.c_str());
                    continue;
                }
                Fail(name, "error: " + run.error_message);
                // The figures of a run that reported an error are not looked at, so it adds one
                // failure only.
                continue;
            }
            if (run.iterations <= 0)
                Fail(name, "no iteration ran");
            // Written as a negation so that a NaN time fails as well.
            if (!(run.real_accumulated_time > 0.0))
                Fail(name, "no time was measured");
            for (const auto& [counter, value] : run.counters) {
                const double v = value.value;
                // A listed name excuses only the zero: "xRing" at 0 passes once it is listed, but
                // NaN or infinity fails either way.
                if (!std::isfinite(v) || (v == 0.0 && mayBeZero().count(counter) == 0))
                    Fail(name, "counter " + counter + " is " + std::to_string(v));
            }
        }
        std::fflush(stdout);
    }

    // A run that matched no case fails too, as nothing was checked.
    bool Passed() const { return failures_ == 0 && runs_ > 0; }
    int  Runs() const { return runs_; }
    int  Failures() const { return failures_; }

private:
    // Counts findings, not cases: a run with two bad counters adds 2.
    void Fail(const std::string& name, const std::string& why) {
        ++failures_;
        std::printf("bench check: %s FAILED: %s\n", name.c_str(), why.c_str());
    }

    int runs_ = 0;
    int failures_ = 0;
};

}  // namespace

bool benchChecking() {
    // The variable is read once, so changing it later in the process has no effect.
    static const bool checking = [] {
        const char* value = std::getenv("QUORVEL_BENCH_CHECK");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return checking;
}

int64_t benchIterations(int64_t n) {
    return benchChecking() ? 1 : n;
}

void benchCounterMayBeZero(const char* name) {
    if (name != nullptr)
        mayBeZero().insert(name);
}

bool benchPrivateDisplay() {
    if (!benchChecking())
        return std::getenv("DISPLAY") != nullptr;
    // The first result is kept: a failed start is not tried again, and the exit handler is
    // registered at most once.
    static const bool started = [] {
        if (!test_display::startXvfb())
            return false;
        std::atexit(test_display::stopXvfb);
        return true;
    }();
    return started;
}

bool benchRegisterChild(const char* name, BenchChildMain entry) {
    if (name == nullptr || entry == nullptr)
        return false;
    // A name registered twice keeps the later entry.
    children()[name] = entry;
    return true;
}

int main(int argc, char** argv) {
    // Looked at before the library parses the arguments, which would reject this option as
    // unknown. The entry gets the whole argv, its own arguments starting at argv[3].
    if (argc >= 3 && std::strcmp(argv[1], "--benchChild") == 0) {
        const auto at = children().find(argv[2]);
        if (at == children().end()) {
            std::fprintf(stderr, "no bench child named %s\n", argv[2]);
            return 2;
        }
        return at->second(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    // `Initialize` has taken out the options it knows; whatever is left over ends the program.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!benchChecking()) {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    CCheckReporter reporter;
    // The reporter stands in for the default console one, so it prints the usual table as well as
    // checking it.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.Runs() == 0)
        std::printf("bench check: no case ran\n");
    else
        std::printf("bench check: %d case%s, %d failure%s\n", reporter.Runs(), reporter.Runs() == 1 ? "" : "s",
                    reporter.Failures(), reporter.Failures() == 1 ? "" : "s");
    return reporter.Passed() ? 0 : 1;
}
