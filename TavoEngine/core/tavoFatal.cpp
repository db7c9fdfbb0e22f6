#include "TavoEngine/core/tavoFatal.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "TavoEngine/core/tavoFatalDesktop.h"
#include "TavoEngine/core/tavoVersion.h"

extern "C" char __executable_start;   // the program's load address (GNU linkers)

namespace {

// The desktop's answers (core/tavoFatalDesktop.h), once installed.
FatalMessageBoxFn   g_messageBox   = nullptr;
FatalWindowSystemFn g_windowSystem = nullptr;
FatalOpenUrlFn      g_openUrl      = nullptr;

constexpr size_t kMessageSize     = 2048;   // the message inside a report
constexpr size_t kReportSize      = 4096;   // room for a full message and every other line
constexpr size_t kHelpMessageSize = 8192;   // the message on its way to the help page

const char kSeparator[] =
    "\n\n################################################################################\n\n";

// Serialises reports. Any thread may report, so the lock remembers its
// holder: a report raised while the same thread is reporting must not wait
// for itself.
struct ReportLock {
    std::mutex        mutex;
    std::atomic<long> owner{0};
};

ReportLock& reportLock() {
    static ReportLock lock;
    return lock;
}

// Held by a fatal error until the process ends, so that a second fatal
// error waits for the first instead of cutting it short.
ReportLock& fatalLock() {
    static ReportLock lock;
    return lock;
}

int reportCounter = 0;

struct HelpState {
    std::mutex  mutex;
    std::string site;
    std::string lastAddress;
};

HelpState& helpState() {
    static HelpState state;
    return state;
}

long currentThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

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

void writeText(const char* text) { writeAll(text, std::strlen(text)); }

void formatMessage(char* out, size_t size, const char* format, va_list args) {
    out[0] = '\0';
    if (format == nullptr) return;
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(out, size, format, copy);
    va_end(copy);
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void appendPercentEncoded(std::string& out, const char* text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (isUnreserved(*p)) {
            out += static_cast<char>(*p);
        } else {
            out += '%';
            out += kHex[*p >> 4];
            out += kHex[*p & 15];
        }
    }
}

bool helpPageExists(int page) { return (page >= 0 && page <= 5) || (page >= 8 && page <= 10); }

// Builds the address, tells the debugger output and starts the browser
// when a player can see it.
bool openHelpPageWith(int helpPage, const char* message) {
    const std::string address = helpPageAddress(helpPage, message);
    {
        HelpState& help = helpState();
        std::lock_guard<std::mutex> guard(help.mutex);
        help.lastAddress = address;
    }
    if (address.empty()) return false;
    writeText("Help page: ");
    writeAll(address.data(), address.size());
    writeText("\n");
    return helpPagesMayOpen() && g_openUrl != nullptr && g_openUrl(address.c_str());
}

}  // namespace

const char* buildOriginTag() {
#if defined(__aarch64__)
    return "linux-aarch64";
#else
    return "linux-x86_64";
#endif
}

bool reportDialog(const char* caption, const char* condition, const char* source, int line, bool showBox,
                  const char* format, va_list args) {
    ReportLock& lock = reportLock();
    const long  self = currentThreadId();
    const bool  nested = lock.owner.load() == self;   // a report from inside a report
    if (!nested) {
        lock.mutex.lock();
        lock.owner.store(self);
    }

    char message[kMessageSize];
    formatMessage(message, sizeof message, format, args);

    char report[kReportSize];
    int  length = std::snprintf(
        report, sizeof report,
        "%s #%d at:\n%s line %d\n\nCondition:\n%s\n\nMessage:\n%s\n\nPid: %d, Tid: %d\n\n"
        "Build: %d (%s)\n\nCallstack (base: 0x%08llx):%s\n%s",
        orNone(caption), reportCounter, orNone(source), line, orNone(condition), message,
        static_cast<int>(::getpid()), static_cast<int>(self), kBuildNumber, buildOriginTag(),
        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&__executable_start)), "", "");
    ++reportCounter;
    if (length < 0) length = 0;
    if (length >= static_cast<int>(sizeof report)) length = static_cast<int>(sizeof report) - 1;

    writeAll(kSeparator, sizeof kSeparator - 1);
    writeAll(report, static_cast<size_t>(length));
    writeAll(kSeparator, sizeof kSeparator - 1);

    if (showBox && g_messageBox != nullptr) g_messageBox(orNone(caption), report);

    if (!nested) {
        lock.owner.store(0);
        lock.mutex.unlock();
    }
    return !showBox;
}

void fatalError(const char* condition, const char* source, int line, int helpPage, const char* format, ...) {
    ReportLock& lock = fatalLock();
    const long  self = currentThreadId();
    if (lock.owner.load() == self) {
        // The fatal error itself failed (the help page could not be opened,
        // say): the first report is out, nothing is left to do.
        writeText("\nFatal error while reporting a fatal error\n");
        ::_exit(kFatalExitCode);
    }
    lock.mutex.lock();   // never released: the process ends below
    lock.owner.store(self);

    va_list args;
    va_start(args, format);
    reportDialog("Fatal", condition, source, line, false, format, args);

    static char helpMessage[kHelpMessageSize];
    formatMessage(helpMessage, sizeof helpMessage, format, args);
    va_end(args);
    openHelpPageWith(helpPage, helpMessage);

    terminateNow();
}

// The condition, source and line name the caller for the reader of the
// code; the page only shows the message.
bool openHelpPage(const char* /*condition*/, const char* /*source*/, int /*line*/, int helpPage, const char* format,
                  ...) {
    std::string message(kHelpMessageSize, '\0');
    va_list     args;
    va_start(args, format);
    formatMessage(&message[0], message.size(), format, args);
    va_end(args);
    message.resize(std::strlen(message.c_str()));
    return openHelpPageWith(helpPage, message.c_str());
}

void debugPrint(const char* format, ...) {
    char    text[8192];
    va_list args;
    va_start(args, format);
    formatMessage(text, sizeof text, format, args);
    va_end(args);
    writeText(text);
}

void terminateNow() { ::_exit(kFatalExitCode); }

void setHelpSiteAddress(const char* address) {
    HelpState& help = helpState();
    std::lock_guard<std::mutex> guard(help.mutex);
    help.site = address != nullptr ? address : "";
}

std::string helpSiteAddress() {
    HelpState& help = helpState();
    std::lock_guard<std::mutex> guard(help.mutex);
    return help.site.empty() ? std::string(kDefaultHelpSite) : help.site;
}

std::string helpPageAddress(int helpPage, const char* message) {
    if (!helpPageExists(helpPage)) return std::string();
    std::string address = helpSiteAddress();
    address += "/err/err";
    address += std::to_string(helpPage);
    address += ".html?desc=";
    appendPercentEncoded(address, message != nullptr ? message : "");
    return address;
}

bool helpPagesMayOpen() {
    const char* off = std::getenv(kNoHelpPagesSwitch);
    return g_windowSystem != nullptr && g_windowSystem() && (off == nullptr || off[0] == '\0');
}

const std::string& lastHelpPageAddress() {
    HelpState& help = helpState();
    std::lock_guard<std::mutex> guard(help.mutex);
    return help.lastAddress;
}

void setFatalMessageBox(FatalMessageBoxFn show) {
    g_messageBox = show;
}

void setFatalWindowSystem(FatalWindowSystemFn up) {
    g_windowSystem = up;
}

void setFatalOpenUrl(FatalOpenUrlFn open) {
    g_openUrl = open;
}
