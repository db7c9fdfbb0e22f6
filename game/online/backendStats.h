#pragma once
// Statistics uploads to the backend.
//
// Short statistics texts (map starts, results, sessions in progress) go to
// the backend's "stats" endpoint as the body of a binary PUT over the
// backend connection (backendConnection.h), formatted printf-style and cut
// to 511 characters. The answer's lines run as backend console lines, like
// every answer without a completion of its own; a statistic that does not
// arrive is simply lost. Offline the request is discarded like every other.
//
// Main thread only.

constexpr int         kBackendStatsMaxBody  = 512;   // bytes of a body, terminator included
constexpr const char* kBackendStatsEndpoint = "stats";

void backendPutStats(const char* format, ...) __attribute__((format(printf, 1, 2)));
