#include "game/online/backendStats.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Bodies kept for the log; a long headless run sends a handful per map.
constexpr size_t kMaxLoggedBodies = 256;

CBackendStatsLog g_stats;

}  // namespace

void backendPutStats(const char* format, ...) {
    if (format == nullptr) return;
    char body[kBackendStatsMaxBody];
    va_list args;
    va_start(args, format);
    std::vsnprintf(body, sizeof body, format, args);
    va_end(args);
    // Offline: the body is dropped; only the log remembers it.
    if (g_stats.dropped.size() >= kMaxLoggedBodies) g_stats.dropped.erase(g_stats.dropped.begin());
    g_stats.dropped.emplace_back(body);
}

const CBackendStatsLog& backendStatsLog() {
    return g_stats;
}

void backendStatsResetForTest() {
    g_stats = CBackendStatsLog();
}
