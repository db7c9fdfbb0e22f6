/*
 * Crashes on purpose in several ways and checks what the crash handler prints, writes to crash.dmp
 * and returns as exit code. Each death test prepares a folder, lets a child process install the
 * handler and crash, then reads the dump that child left on disk. The symbol file is written
 * beforehand with the run-time addresses of the crash functions, so the report can name them. The
 * last two tests crash nothing: one installs and removes the handler in the test process, the
 * other checks how signals map to exception names.
 */
#include "TavoEngine/platform/tavoCrashHandler.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoVersion.h"
#include "TavoEngine/platform/tavoSymbolFile.h"

// Supplied by the linker at the start of the program's image. Only its address is used, as the
// image base for the symbol file.
extern "C" char __executable_start;

namespace {

// Ways to crash. Each is its own function so that the symbol file can name
// it.
int* volatile g_badAddress = reinterpret_cast<int*>(static_cast<uintptr_t>(16));
// Volatile, so the compiler cannot assume that the recursion in overflowStack never ends and
// change or drop it.
volatile bool g_bottomless  = true;

// The bad address is 16, which the report must show as "Write 0x00000010".
__attribute__((noinline)) void crashByWrite() { *g_badAddress = 1; }

// The division by zero is the point: the checked build must let it trap.
__attribute__((noinline, no_sanitize("undefined"))) void crashByDivide() {
    // Both operands are volatile, so the division is neither worked out at compile time nor
    // removed; on x86 an integer division by zero raises SIGFPE.
    volatile int zero = 0;
    volatile int one  = 1;
    one               = one / zero;
}

__attribute__((noinline)) void crashByTrap() { __builtin_trap(); }

// Each call keeps at least the 512 bytes of pad, so a stack of 8 MiB is used up after at most
// 16384 calls, long before depth could overflow. Adding pad[0] after the inner call keeps it from
// becoming a tail call, which would reuse one frame and loop forever.
__attribute__((noinline)) int overflowStack(int depth) {
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    return g_bottomless ? overflowStack(depth + 1) + pad[0] : 0;
}

void crashByOverflow() { overflowStack(0); }
void crashByAbort() { std::abort(); }
void crashByBusSignal() { ::raise(SIGBUS); }

// A file that cannot be opened gives an empty string, so a missing dump shows up as failed
// searches.
std::string readFile(const std::string& path) {
    std::ifstream     in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh folder per case, holding a stand-in program path whose symbol
// file names the crash functions at their run-time addresses.
std::string prepareFolder(const std::string& name, bool withSymbols) {
    ::mkdir("scratch", 0755);   // never the current folder itself
    const std::string folder = "scratch/crash_" + name;
    ::mkdir(folder.c_str(), 0755);
    // The handler adds to an existing dump, so an old one would let the searches succeed on an
    // earlier run's text.
    std::remove((folder + "/crash.dmp").c_str());
    std::remove((folder + "/prog.sym").c_str());
    if (withSymbols) {
        // The line values need not match this source; the cases only expect the same numbers back.
        // overflowStack is not listed, which is why the overflow case accepts any name.
        struct {
            void (*fn)();
            const char* name;
            uint16_t    line;
        } functions[] = {
            {crashByWrite, "crashByWrite", 23},
            {crashByDivide, "crashByDivide", 27},
            {crashByTrap, "crashByTrap", 33},
        };
        std::vector<CSymbolSource> symbols;
        for (const auto& f : functions) {
            CSymbolSource s;
            s.address = reinterpret_cast<uintptr_t>(f.fn);
            s.name    = f.name;
            s.line    = f.line;
            symbols.push_back(s);
        }
        // The addresses are already where the program runs: an image base
        // equal to the load address makes the relocation 0.
        writeSymbolFile((folder + "/prog.sym").c_str(),
                        encodeSymbolFile(symbols, reinterpret_cast<uintptr_t>(&__executable_start)));
    }
    return folder;
}

// The texts in exception and function become part of a regular expression, so literal brackets are
// escaped there.
struct CrashCase {
    const char* label;
    void (*crash)();
    int         signal;
    const char* exception;   // the message's first line
    const char* function;    // named by the symbol file; "<unknown>" outside the program
};

TEST(CrashHandlerDeathTest, CrashWritesTheDumpAndExitsNonZero) {
    // The write and the overflow both arrive as SIGSEGV; they are told apart by whether the bad
    // address lies near the stack.
    const CrashCase cases[] = {
        {"write", crashByWrite, SIGSEGV, "\\(0xc0000005\\): ACCESS_VIOLATION Write 0x00000010", "crashByWrite line 23"},
        {"divide", crashByDivide, SIGFPE, "\\(0xc0000094\\): INT_DIVIDE_BY_ZERO", "crashByDivide line 27"},
        {"trap", crashByTrap, SIGILL, "\\(0xc000001d\\): ILLEGAL_INSTRUCTION", "crashByTrap line 33"},
        {"overflow", crashByOverflow, SIGSEGV, "\\(0xc00000fd\\): STACK_OVERFLOW", "[^ ]+ line [0-9]+"},
        {"abort", crashByAbort, SIGABRT, "\\(0x00000000\\): UNKNOWN", "<unknown> line 0"},
        {"bus", crashByBusSignal, SIGBUS, "\\(0xc0000006\\): IN_PAGE_ERROR", "<unknown> line 0"},
    };
    for (const CrashCase& c : cases) {
        const std::string folder = prepareFolder(c.label, true);
        const std::string program = folder + "/prog";
        // The block runs in a child process, so this process keeps its own signal handlers.
        // ExitedWithCode demands a normal exit: a child killed by the signal itself would fail
        // even with the right message.
        EXPECT_EXIT(
            {
                installCrashHandler(program.c_str(), nullptr);   // the dump goes beside the program
                c.crash();
            },
            ::testing::ExitedWithCode(crashExitCode(c.signal)),
            std::string("EXCEPTION #0 at:\n line 0\n\nCondition:\n\n\nMessage:\n") + c.exception +
                "\n*\n\\[Exception\\]\n0x[0-9a-f]+ (" + c.function + ")")
            << c.label;

        const std::string dump = readFile(folder + "/crash.dmp");
        const std::string tag  = "# Build: Linux " + std::to_string(kBuildNumber) + " (" + buildOriginTag() + ")";
        EXPECT_NE(dump.find("EXCEPTION #0 at:"), std::string::npos) << c.label;
        EXPECT_NE(dump.find("Signal: " + std::to_string(c.signal) + " (" + crashSignalName(c.signal) + ")"),
                  std::string::npos)
            << c.label;
        EXPECT_NE(dump.find("Stack:\n"), std::string::npos) << c.label;
        EXPECT_NE(dump.find("Functions:\n"), std::string::npos) << c.label;
        if (c.crash == crashByWrite) {
            // The search starts at the "Functions:" heading, so the same name higher up in the
            // message does not count. Without the heading it starts at npos and finds nothing.
            EXPECT_NE(dump.find(" crashByWrite line 23\n", dump.find("Functions:\n")), std::string::npos);
        }
        // Guards the subtraction below, which is unsigned and would wrap on a dump shorter than
        // the tag.
        ASSERT_GE(dump.size(), tag.size()) << c.label;
        EXPECT_EQ(dump.substr(dump.size() - tag.size()), tag) << c.label;
    }
}

TEST(CrashHandlerDeathTest, EarlierDumpIsKeptAndWithoutSymbolsTheFunctionIsUnknown) {
    const std::string folder = prepareFolder("again", false);
    // Written after prepareFolder, which would have deleted it.
    std::ofstream(folder + "/crash.dmp") << "earlier crash\n";
    const std::string elsewhere = prepareFolder("again_program", false) + "/prog";
    EXPECT_EXIT(
        {
            installCrashHandler(elsewhere.c_str(), folder.c_str());   // the caller's folder wins
            crashByWrite();
        },
        ::testing::ExitedWithCode(crashExitCode(SIGSEGV)), "\\[Exception\\]\n0x[0-9a-f]+ <unknown> line 0 \\(0x0\\)");

    const std::string dump = readFile(folder + "/crash.dmp");
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the dump still begins with the old text.
    EXPECT_EQ(dump.rfind("earlier crash\n", 0), 0u);
    EXPECT_NE(dump.find("ACCESS_VIOLATION"), std::string::npos);
    // Cutting the 5 characters of "/prog" leaves the program's own folder, where no dump may
    // appear.
    EXPECT_FALSE(std::ifstream(elsewhere.substr(0, elsewhere.size() - 5) + "/crash.dmp").good());
}

TEST(CrashHandlerDeathTest, CrashOnAnotherThreadIsReported) {
    const std::string folder = prepareFolder("thread", false);
    EXPECT_EXIT(
        {
            installCrashHandler("prog", folder.c_str());
            std::thread t([] {
                // On Linux an alternate signal stack belongs to a single thread, and an overflowed
                // stack has no room to run a handler, so the thread prepares itself before it
                // overflows.
                crashHandlerThreadInit();
                overflowStack(0);
            });
            t.join();
        },
        ::testing::ExitedWithCode(crashExitCode(SIGSEGV)), "STACK_OVERFLOW");
    EXPECT_NE(readFile(folder + "/crash.dmp").find("Signal: 11 (SIGSEGV)"), std::string::npos);
}

TEST(CrashHandler, InstallsAndGivesBackTheSignals) {
    struct sigaction before;
    ::sigaction(SIGSEGV, nullptr, &before);
    const std::string folder = prepareFolder("install", false);

    // No folder is given, so the dump path comes from the program's path; no file named prog has
    // to exist.
    ASSERT_TRUE(installCrashHandler((folder + "/prog").c_str()));
    EXPECT_TRUE(crashHandlerActive());
    // The handler reports an absolute path while folder is relative. realpath allocates its
    // result, hence the free.
    char* resolved = ::realpath(folder.c_str(), nullptr);
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(std::string(crashDumpPath()), std::string(resolved) + "/crash.dmp");
    std::free(resolved);
    EXPECT_FALSE(symbolFileLoaded());

    uninstallCrashHandler();
    EXPECT_FALSE(crashHandlerActive());
    struct sigaction after;
    ::sigaction(SIGSEGV, nullptr, &after);
    // Compared with the handler found at the start, not with the default one, as the test program
    // may run with a handler already in place.
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// The codes start again at 1 for each signal: SEGV_MAPERR, BUS_ADRALN, ILL_ILLOPC and FPE_INTDIV
// are all 1 on Linux, so a code means nothing without its signal.
TEST(CrashHandler, ExceptionNames) {
    struct {
        int         signal;
        int         code;
        bool        nearStack;
        const char* name;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, "ACCESS_VIOLATION"},
        {SIGSEGV, SEGV_MAPERR, true, "STACK_OVERFLOW"},
        {SIGBUS, BUS_ADRALN, false, "DATATYPE_MISALIGNMENT"},
        {SIGBUS, BUS_ADRERR, false, "IN_PAGE_ERROR"},
        {SIGILL, ILL_ILLOPC, false, "ILLEGAL_INSTRUCTION"},
        {SIGILL, ILL_PRVOPC, false, "PRIV_INSTRUCTION"},
        {SIGFPE, FPE_INTDIV, false, "INT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_INTOVF, false, "INT_OVERFLOW"},
        {SIGFPE, FPE_FLTDIV, false, "FLT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_FLTOVF, false, "FLT_OVERFLOW"},
        {SIGFPE, FPE_FLTUND, false, "FLT_UNDERFLOW"},
        {SIGFPE, FPE_FLTRES, false, "FLT_INEXACT_RESULT"},
        {SIGFPE, FPE_FLTINV, false, "FLT_INVALID_OPERATION"},
        {SIGFPE, FPE_FLTSUB, false, "ARRAY_BOUNDS_EXCEEDED"},
        {SIGABRT, 0, false, "UNKNOWN"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(exceptionName(crashExceptionCode(c.signal, c.code, c.nearStack)), c.name)
            << c.signal << "/" << c.code;
    // Looked up by number directly, as no signal in the table leads to these names. A number
    // without a name gives "UNKNOWN", not null.
    EXPECT_STREQ(exceptionName(0x80000001u), "GUARD_PAGE");
    EXPECT_STREQ(exceptionName(0xC0000025u), "NONCONTINUABLE_EXCEPTION");
    EXPECT_STREQ(exceptionName(0x12345678u), "UNKNOWN");
}

}  // namespace
