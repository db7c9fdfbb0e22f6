/*
 * Formats a statistics text into a fixed stack buffer, where vsnprintf cuts what does not fit, and
 * queues it without a completion.
 */
#include "game/online/backendStats.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/online/backendConnection.h"

void backendPutStats(const char* format, ...) {
    if (format == nullptr) return;
    char body[kBackendStatsMaxBody];
    va_list args;
    va_start(args, format);
    std::vsnprintf(body, sizeof body, format, args);
    va_end(args);
    backendPut(kBackendStatsEndpoint, body, std::strlen(body), nullptr, nullptr);
}
