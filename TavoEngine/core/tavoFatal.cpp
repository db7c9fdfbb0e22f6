#include "TavoEngine/core/tavoFatal.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "TavoEngine/core/tavoVersion.h"

extern "C" char __executable_start;   // the program's load address (GNU linkers)

namespace {

std::mutex& reportLock() {
    static std::mutex lock;
    return lock;
}

int reportCounter = 0;

const char* orNone(const char* text) { return text != nullptr ? text : "(none)"; }

// Straight to the file descriptor: nothing is buffered, nothing to flush.
void writeAll(const char* text, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

}  // namespace

const char* buildOriginTag() { return "linux-x86_64"; }

void fatalError(const char* condition, const char* source, int line, int helpPage, const char* format, ...) {
    reportLock().lock();   // never released: the process ends below

    char message[2048] = "";
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
    }

    static const char kSeparator[] =
        "\n\n################################################################################\n\n";
    char report[4096];
    int  length = std::snprintf(
        report, sizeof report,
        "%s #%d at:\n%s line %d\n\nCondition:\n%s\n\nMessage:\n%s\n\nPid: %d, Tid: %d\n\n"
        "Build: %d (%s)\n\nCallstack (base: 0x%08llx):%s\n%s",
        "Fatal", reportCounter, orNone(source), line, orNone(condition), message,
        static_cast<int>(::getpid()), static_cast<int>(::syscall(SYS_gettid)), kBuildNumber,
        buildOriginTag(), static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&__executable_start)),
        "", "");
    ++reportCounter;
    if (length < 0) length = 0;
    if (length >= static_cast<int>(sizeof report)) length = static_cast<int>(sizeof report) - 1;

    writeAll(kSeparator, sizeof kSeparator - 1);
    writeAll(report, static_cast<size_t>(length));
    writeAll(kSeparator, sizeof kSeparator - 1);
    ::_exit(3);
}
