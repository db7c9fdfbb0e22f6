/*
 * Reads a dump whole, queues it as a PUT and remembers the file's name, which the completion later
 * uses to delete it.
 */
#include "game/online/crashUpload.h"

#include <vector>

#include "TavoEngine/files/tavoFileHandles.h"
#include "TavoEngine/platform/tavoProgramFolders.h"

namespace {

struct CrashUploadState {
    CCrashUploadLog log;
    std::string     uploading;   // the file whose upload is under way
};

CrashUploadState g_upload;

}  // namespace

bool uploadCrashDump(const char* fileName, BackendCompletion completion) {
    if (fileName == nullptr || backendIsOffline() || backendAuthState() != kBackendAuthAuthorized) return false;
    const uint16_t handle = fileOpenRead(fileName);
    if (!fileIsValid(handle)) return false;
    const int64_t        size = fileSize(handle);
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    // A short read counts as failure, so a partial dump is never queued; an empty file gives an
    // empty buffer and fails here too.
    const bool           read = !bytes.empty() && fileRead(handle, bytes.data(), bytes.size()) == bytes.size();
    fileClose(handle);
    if (!read) return false;

    backendPut(kCrashEndpoint, bytes.data(), bytes.size(), completion, nullptr);
    // `deleteCrashDump` ignores its arguments and finds the file only through this name.
    g_upload.uploading = fileName;
    ++g_upload.log.puts;
    g_upload.log.lastEndpoint = kCrashEndpoint;
    g_upload.log.lastFile     = fileName;
    g_upload.log.lastBytes    = bytes.size();
    return true;
}

void deleteCrashDump(const char*, int, void*) {
    // An empty name means no upload is waiting, so a repeated call deletes nothing.
    if (!g_upload.uploading.empty()) osDeleteFile(g_upload.uploading);
    g_upload.uploading.clear();
}

const CCrashUploadLog& crashUploadLog() { return g_upload.log; }

void crashUploadResetForTest() { g_upload = CrashUploadState(); }
