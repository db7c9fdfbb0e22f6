#pragma once
// Uploading the crash dump of an earlier run.
//
// A crash appends its report to "crash.dmp" (platform/tavoCrashHandler.h).
// Once per run, with the first status report after the backend has
// authorized the log-in, the network client hands that file to
// `uploadCrashDump` with `deleteCrashDump` as completion: the file is read
// whole and sent to the backend's "crash" endpoint as a PUT; the file is
// deleted only when the backend has answered, so a failed upload leaves it
// for the next run. A missing or empty file is skipped without a word, and
// nothing is sent while the log-in is not authorized, nor offline (no
// backend configured: the file is not even opened).
//
// The PUT goes over the backend connection (backendConnection.h); each one
// queued is recorded in `crashUploadLog`.
//
// Main thread only.

#include <cstddef>
#include <string>

#include "game/online/backendConnection.h"

constexpr const char* kCrashEndpoint = "crash";

// True when a PUT was queued.
bool uploadCrashDump(const char* fileName, BackendCompletion completion);
// The completion: deletes the file that was uploaded.
void deleteCrashDump(const char* body, int length, void* user);

struct CCrashUploadLog {
    int         puts = 0;
    std::string lastEndpoint;
    std::string lastFile;
    size_t      lastBytes = 0;
};
const CCrashUploadLog& crashUploadLog();
void                   crashUploadResetForTest();
