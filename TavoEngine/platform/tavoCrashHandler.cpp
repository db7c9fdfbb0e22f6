/*
 * Turns a fatal signal into a written report and then ends the process. Installation does the work
 * that may allocate: it loads the unwinder and the symbol file, fixes the dump path, sets an
 * alternate stack and only then registers the handler. When a signal arrives, the handler claims
 * the reporter slot, takes the registers from the signal context, maps the signal to an exception
 * code and builds the text in static buffers. The finished report goes to standard error first and
 * then to the dump file, each time with the stack frames. The buffers are shared, so one thread
 * reports at a time.
 */
#include "TavoEngine/platform/tavoCrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoVersion.h"
#include "TavoEngine/platform/tavoSymbolFile.h"

// Only the addresses of these two linker symbols mean anything; the chars behind them are never
// read.
extern "C" char __executable_start;   // the program's load address (GNU linkers)
extern "C" char etext;                // the end of the program's code (GNU linkers)

namespace {

constexpr int    kCrashSignals[]   = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int    kSignalCount      = sizeof kCrashSignals / sizeof kCrashSignals[0];
// Handler, unwinder and the line buffers of writeReport all run within this size, which is why the
// large report texts are static instead of local.
constexpr size_t kAltStackSize     = 64 * 1024;
constexpr int    kMaxFrames        = 64;
constexpr size_t kSymbolTextSize   = 512;
constexpr uint64_t kStackNearBytes = 64 * 1024;   // a fault this close to the stack pointer is an overflow

const char kSeparator[] =
    "\n\n################################################################################\n\n";

// Prepared at installation, only read by the handler.
char             g_dumpPath[PATH_MAX] = "";
bool             g_installed          = false;
// Entry i belongs to kCrashSignals[i]; installation and removal both rely on the shared index.
struct sigaction g_previous[kSignalCount];
// Static, so the installing thread has its stack without an allocation that could fail.
alignas(16) char g_mainAltStack[kAltStackSize];

const CSymbolEntry kNoSymbol{};   // for addresses outside the program's code

// The thread that is reporting a crash (0: none).
std::atomic<long> g_reporter{0};

// The handler's own buffers (one crash at a time uses them).
char g_report[8192];
// Built first and then copied into g_report, which is larger so that the message fits with the
// text around it.
char g_message[2048];
char g_symbol[kSymbolTextSize];

// A bounded text builder that calls nothing but itself: safe in a signal
// handler.
struct CSafeText {
    char*  buffer;
    size_t size;
    // Characters stored so far, without the terminator. It stays below size, so the buffer is a
    // valid C string after each call.
    size_t length = 0;

    CSafeText(char* b, size_t s) : buffer(b), size(s) { buffer[0] = '\0'; }

    // Null adds nothing, and text that does not fit is cut off at size - 1 characters. Returns the
    // builder so that calls can be chained.
    CSafeText& Add(const char* text) {
        for (; text != nullptr && *text != '\0' && length + 1 < size; ++text) buffer[length++] = *text;
        buffer[length] = '\0';
        return *this;
    }
    CSafeText& AddDecimal(long long value) {
        char      digits[24];
        int       n = 0;
        // Negating in unsigned arithmetic keeps the most negative value defined, which a signed
        // negation would overflow.
        unsigned long long v = value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
        do {
            // Digits come out lowest first and are reversed below: -45 is collected as "54-" and
            // added as "-45".
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (value < 0) digits[n++] = '-';
        char out[24];
        for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
        out[n] = '\0';
        return Add(out);
    }
    // "0x" and at least minDigits lower-case hex digits.
    CSafeText& AddHex(uint64_t value, int minDigits) {
        static const char kHex[] = "0123456789abcdef";
        char              digits[17];
        int               n = 0;
        do {
            // Takes the lowest four bits first, then pads with zeros and reverses. The value 0x10
            // with minDigits 8 becomes "0x00000010"; a value with more digits is written in full,
            // up to 16.
            digits[n++] = kHex[value & 15];
            value >>= 4;
        } while (value != 0);
        while (n < minDigits && n < 16) digits[n++] = '0';
        char out[20] = "0x";
        for (int i = 0; i < n; ++i) out[2 + i] = digits[n - 1 - i];
        out[2 + n] = '\0';
        return Add(out);
    }
};

// Repeats after a partial write until the whole text is out. An error ends it quietly, as a
// crashing process has nowhere to report it.
void writeAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

bool inProgramCode(uint64_t address) {
    // The end address is excluded: etext is the first byte after the code.
    return address >= reinterpret_cast<uintptr_t>(&__executable_start) && address < reinterpret_cast<uintptr_t>(&etext);
}

void writeReport(int fd, const char* report, const char* signalLine, void* const* frames, int frameCount) {
    writeText(fd, kSeparator);
    writeText(fd, report);
    writeText(fd, kSeparator);
    writeText(fd, signalLine);
    writeText(fd, "Stack:\n");
    // Writes straight to the descriptor; backtrace_symbols would allocate its result, which a
    // crashed heap may not survive.
    if (frameCount > 0) backtrace_symbols_fd(frames, frameCount, fd);
    if (!symbolFileLoaded()) return;
    // The same frames named by the symbol file.
    writeText(fd, "Functions:\n");
    for (int i = 0; i < frameCount; ++i) {
        const uint64_t address = reinterpret_cast<uintptr_t>(frames[i]);
        // Skipping library frames makes this list shorter than the one under "Stack:", so the two
        // do not match line by line.
        if (!inProgramCode(address)) continue;
        const CSymbolEntry& entry = symbolLookup(address);
        char                name[kSymbolTextSize];
        symbolText(entry, name, sizeof name);
        char      lineBuffer[kSymbolTextSize + 64];
        CSafeText line(lineBuffer, sizeof lineBuffer);
        line.AddHex(address, 1).Add(" ").Add(name).Add(" line ").AddDecimal(entry.line).Add("\n");
        writeText(fd, lineBuffer);
    }
}

void onCrashSignal(int signal, siginfo_t* info, void* context) {
    // The kernel's thread id is never 0 here, so 0 can stand for a free reporter slot.
    const long self     = static_cast<long>(::syscall(SYS_gettid));
    long       expected = 0;
    // On failure the exchange stores the current holder in expected. That tells a crash inside the
    // report (own id) from a crash in another thread, which must wait here because returning would
    // run its faulting instruction again.
    if (!g_reporter.compare_exchange_strong(expected, self)) {
        if (expected == self) ::_exit(crashExitCode(signal));   // the report itself crashed
        for (;;) {                                               // the first crash ends the process
            struct timespec pause = {0, 10 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
    }

    uint64_t pc = 0, sp = 0;
    bool     write = false;
#if defined(__x86_64__)
    if (context != nullptr) {
        const ucontext_t* uc = static_cast<const ucontext_t*>(context);
        pc    = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
        sp    = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
        // Bit 1 of the x86 page fault error code is set when the access was a write.
        write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
    }
#elif defined(__aarch64__)
    // The fault's direction is in the exception syndrome record of the
    // signal frame's extra records; the report goes without it.
    if (context != nullptr) {
        const ucontext_t* uc = static_cast<const ucontext_t*>(context);
        pc = static_cast<uint64_t>(uc->uc_mcontext.pc);
        sp = static_cast<uint64_t>(uc->uc_mcontext.sp);
    }
#endif
    const bool     memoryFault = signal == SIGSEGV || signal == SIGBUS;
    const uint64_t accessed    = memoryFault && info != nullptr ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    // For SIGILL and SIGFPE si_addr is the address of the instruction, so it can replace a missing
    // program counter. For memory faults it is the data address and must not be used this way.
    if (pc == 0 && !memoryFault && info != nullptr) pc = reinterpret_cast<uintptr_t>(info->si_addr);
    // The distance is taken in both directions because the operands are unsigned. With sp 0x20000,
    // an access at 0x1F000 is 0x1000 away and counts as an overflow; an access at 0x10 is 0x1FFF0
    // away and stays an access violation.
    const bool nearStack = signal == SIGSEGV && sp != 0 &&
                           (accessed > sp ? accessed - sp : sp - accessed) < kStackNearBytes;
    const uint32_t code = crashExceptionCode(signal, info != nullptr ? info->si_code : 0, nearStack);

    // Only the program's own code is in the symbol file; an address in a
    // library would be answered with the program's last function.
    const bool          inProgram = inProgramCode(pc);
    const CSymbolEntry& entry     = inProgram ? symbolLookup(pc) : kNoSymbol;
    if (inProgram) symbolText(entry, g_symbol, sizeof g_symbol);
    else CSafeText(g_symbol, sizeof g_symbol).Add("<unknown>");

    CSafeText message(g_message, sizeof g_message);
    message.Add("(").AddHex(code, 8).Add("): ").Add(exceptionName(code));
    // The direction and address belong to access violations alone; a stack overflow has a
    // different code and gets no such suffix.
    if (code == 0xC0000005u) message.Add(" ").Add(write ? "Write" : "Read").Add(" ").AddHex(accessed, 8).Add("\n");
    message.Add("\n[Exception]\n").AddHex(pc, 1).Add(" ").Add(g_symbol).Add(" line ").AddDecimal(entry.line);
    message.Add(" (").AddHex(entry.address, 1).Add(")\n\n");

    // Must follow the finished message, since Add copies g_message as it stands.
    CSafeText report(g_report, sizeof g_report);
    report.Add("EXCEPTION #0 at:\n line 0\n\nCondition:\n\n\nMessage:\n").Add(g_message);
    report.Add("\n\nPid: ").AddDecimal(::getpid()).Add(", Tid: ").AddDecimal(self);
    report.Add("\n\nBuild: ").AddDecimal(kBuildNumber).Add(" (").Add(buildOriginTag()).Add(")\n\nCallstack (base: ");
    report.AddHex(reinterpret_cast<uintptr_t>(&__executable_start), 8).Add("):\n");

    char      signalBuffer[96];
    CSafeText signalLine(signalBuffer, sizeof signalBuffer);
    signalLine.Add("Signal: ").AddDecimal(signal).Add(" (").Add(crashSignalName(signal)).Add("), code ");
    signalLine.AddDecimal(info != nullptr ? info->si_code : 0).Add("\n");

    void*     frames[kMaxFrames];
    const int frameCount = backtrace(frames, kMaxFrames);

    // Standard error comes first, so the report is out even when the dump file cannot be opened.
    writeReport(STDERR_FILENO, g_report, signalBuffer, frames, frameCount);
    if (g_dumpPath[0] != '\0') {
        // Appending keeps the reports of earlier crashes in the same file.
        const int fd = ::open(g_dumpPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            writeReport(fd, g_report, signalBuffer, frames, frameCount);
            char      tagBuffer[96];
            CSafeText tag(tagBuffer, sizeof tagBuffer);
            tag.Add("# Build: Linux ").AddDecimal(kBuildNumber).Add(" (").Add(buildOriginTag()).Add(")");
            writeText(fd, tagBuffer);
            ::close(fd);
        }
    }
    ::_exit(crashExitCode(signal));
}

bool setAltStack(char* stack, size_t size) {
    stack_t current;
    // A stack that is already active is kept and counts as success, so repeated calls on a thread
    // are harmless and the buffer passed in then goes unused.
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return true;   // one already
    stack_t alt;
    alt.ss_sp    = stack;
    alt.ss_size  = size;
    alt.ss_flags = 0;
    return ::sigaltstack(&alt, nullptr) == 0;
}

// "/opt/game/bin" gives "/opt/game", "/bin" gives "/", and a bare name, an empty path or null
// gives ".".
std::string folderOf(const char* programPath) {
    std::string path = programPath != nullptr ? programPath : "";
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

bool installCrashHandler(const char* programPath, const char* dumpFolder) {
    // The unwinder is loaded on its first use, which allocates: do it now,
    // never in the handler.
    void* warmUp[2];
    backtrace(warmUp, 2);

    const std::string program = programPath != nullptr ? programPath : "";
    if (!program.empty()) readSymbolFile((program + ".sym").c_str(), true);
    else closeSymbolFile();

    std::string folder = dumpFolder != nullptr && dumpFolder[0] != '\0' ? dumpFolder : folderOf(programPath);
    // An absolute path keeps the dump in place if the working folder changes later. When it cannot
    // be resolved, the folder is used as given.
    if (char* resolved = ::realpath(folder.c_str(), nullptr)) {
        folder = resolved;
        ::free(resolved);
    }
    const std::string path = folder + "/" + kCrashDumpName;
    // The strict comparison leaves room for the terminator.
    if (path.size() < sizeof g_dumpPath) std::memcpy(g_dumpPath, path.c_str(), path.size() + 1);
    else g_dumpPath[0] = '\0';   // nowhere to write; the report still goes to the debugger output

    // Needed before the handlers are registered: SA_ONSTACK has an effect only on a thread with an
    // alternate stack, and an overflowed stack has no room for the handler.
    if (!setAltStack(g_mainAltStack, sizeof g_mainAltStack)) return false;

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onCrashSignal;
    action.sa_flags     = SA_SIGINFO | SA_ONSTACK;
    // With an empty mask only the signal being handled is blocked, so a different crash signal
    // raised inside the handler still enters it and meets the g_reporter check.
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction previous;
        if (::sigaction(kCrashSignals[i], &action, &previous) != 0) return false;
        // On a repeated installation the previous action is already onCrashSignal; saving it would
        // make removal restore the crash handler instead of the original actions.
        if (!g_installed) g_previous[i] = previous;
    }
    g_installed = true;
    return true;
}

// Does nothing when not installed. The alternate stack and the dump path stay as they are.
void uninstallCrashHandler() {
    if (!g_installed) return;
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kCrashSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

bool crashHandlerActive() { return g_installed; }

bool crashHandlerThreadInit() {
    // Kept for the thread's lifetime; a thread that ends leaves it behind.
    static thread_local char* stack = nullptr;
    // Allocated once per thread and reused by later calls.
    if (stack == nullptr) stack = new char[kAltStackSize];
    return setAltStack(stack, kAltStackSize);
}

const char* crashDumpPath() { return g_dumpPath; }

// Maps a signal and its si_code to the code that exceptionName names: SIGFPE with FPE_INTDIV gives
// 0xC0000094, "INT_DIVIDE_BY_ZERO". SIGABRT has no counterpart and gives 0, reported as
// "(0x00000000): UNKNOWN".
uint32_t crashExceptionCode(int signal, int code, bool nearStackPointer) {
    switch (signal) {
    case SIGSEGV:
        return nearStackPointer ? 0xC00000FDu : 0xC0000005u;
    case SIGBUS:
        return code == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return 0xC0000094u;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTSUB: return 0xC000008Cu;
        default:         return 0xC0000090u;
        }
    default:
        return 0;
    }
}

// Covers more codes than crashExceptionCode returns, such as BREAKPOINT.
const char* exceptionName(uint32_t code) {
    switch (code) {
    case 0x80000001u: return "GUARD_PAGE";
    case 0x80000002u: return "DATATYPE_MISALIGNMENT";
    case 0x80000003u: return "BREAKPOINT";
    case 0x80000004u: return "SINGLE_STEP";
    case 0xC0000005u: return "ACCESS_VIOLATION";
    case 0xC0000006u: return "IN_PAGE_ERROR";
    case 0xC0000008u: return "INVALID_HANDLE";
    case 0xC000001Du: return "ILLEGAL_INSTRUCTION";
    case 0xC0000025u: return "NONCONTINUABLE_EXCEPTION";
    case 0xC0000026u: return "INVALID_DISPOSITION";
    case 0xC000008Cu: return "ARRAY_BOUNDS_EXCEEDED";
    case 0xC000008Du: return "FLT_DENORMAL_OPERAND";
    case 0xC000008Eu: return "FLT_DIVIDE_BY_ZERO";
    case 0xC000008Fu: return "FLT_INEXACT_RESULT";
    case 0xC0000090u: return "FLT_INVALID_OPERATION";
    case 0xC0000091u: return "FLT_OVERFLOW";
    case 0xC0000092u: return "FLT_STACK_CHECK";
    case 0xC0000093u: return "FLT_UNDERFLOW";
    case 0xC0000094u: return "INT_DIVIDE_BY_ZERO";
    case 0xC0000095u: return "INT_OVERFLOW";
    case 0xC0000096u: return "PRIV_INSTRUCTION";
    case 0xC00000FDu: return "STACK_OVERFLOW";
    default:          return "UNKNOWN";
    }
}

// Names exactly the signals in kCrashSignals; a signal added there needs a case here.
const char* crashSignalName(int signal) {
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS:  return "SIGBUS";
    case SIGFPE:  return "SIGFPE";
    case SIGILL:  return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default:      return "SIG?";
    }
}
