/*
 * Takes finished report texts, remembers the latest, counts them and prints them to stderr when
 * enabled. The formatted form builds its text and passes it to the plain one, and all functions
 * share one state object.
 */
#include "TavoEngine/core/tavoConsoleLog.h"

#include <cstdarg>
#include <cstdio>

namespace {

struct ConsoleLogState {
    bool        enabled = false;
    std::string last;
    int         count = 0;
};

// Built on first use, so a report made while other globals are still being constructed finds a
// ready state.
ConsoleLogState& logState() {
    static ConsoleLogState state;
    return state;
}

}  // namespace

void consoleDebugLog(const char* text) {
    if (text == nullptr) return;
    ConsoleLogState& s = logState();
    s.last = text;
    ++s.count;
    if (s.enabled) std::fprintf(stderr, "%s\n", text);
}

void consoleDebugLogf(const char* format, ...) {
    if (format == nullptr) return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // This pass measures the length. It uses up its argument list, hence the copy.
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (needed > 0) {
        // The extra byte holds vsnprintf's terminator and is trimmed off afterwards.
        text.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(&text[0], text.size(), format, args);
        text.resize(static_cast<size_t>(needed));
    }
    va_end(args);
    consoleDebugLog(text.c_str());
}

void setConsoleDebugLog(bool on) { logState().enabled = on; }
bool consoleDebugLogEnabled()    { return logState().enabled; }

const std::string& lastConsoleReport() { return logState().last; }
int                consoleReportCount() { return logState().count; }

void clearConsoleReports() {
    ConsoleLogState& s = logState();
    s.last.clear();
    s.count = 0;
}
