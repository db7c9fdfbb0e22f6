#pragma once
// Statistics uploads to the backend.
//
// Short statistics texts (map starts, results, sessions in progress) go to
// the backend's "stats" endpoint as the body of a binary PUT, formatted
// printf-style and cut to 512 bytes. There is no answer and no completion:
// a statistic that does not arrive is simply lost.
//
// This is the offline stand-in until the backend web API is built: the
// text is formatted exactly as it would be sent and then dropped. Every
// dropped text is recorded in `backendStatsLog` so tests see what the
// program asked to send.
//
// Main thread only.

#include <string>
#include <vector>

constexpr int kBackendStatsMaxBody = 512;   // bytes of a body, terminator included

void backendPutStats(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct CBackendStatsLog {
    std::vector<std::string> dropped;       // every body, oldest first
};
const CBackendStatsLog& backendStatsLog();
void backendStatsResetForTest();
