/*
 * Stores and fetches shader blobs by id as files in a per-user folder under the temporary one.
 * Each call first has the folder checked or made, then either writes the whole blob or opens the
 * file to report its size or read it. The length argument is both input and result.
 */
#include "TavoEngine/gfx/tavoShaderCache.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "TavoEngine/files/tavoFileHandles.h"
#include "TavoEngine/platform/tavoPrivateFolder.h"

namespace {

// The folder, made private on first use; empty when it cannot be.
std::string usableFolder() {
    const std::string folder = renderShaderCacheFolder();
    if (folder.empty()) return folder;
    std::string error;
    // The path ends in a slash here, which substr cuts off before the folder check.
    if (!osPrivateFolder(folder.substr(0, folder.size() - 1).c_str(), error)) {
        std::fprintf(stderr, "shader cache: %s\n", error.c_str());
        return std::string();
    }
    return folder;
}

}  // namespace

std::string renderShaderCacheFolder() {
    // The first call only asks for the length; the buffer gets one more byte for the terminator.
    const size_t length = getTempFolder(nullptr, 0);
    if (length == 0) return std::string();
    std::vector<char> folder(length + 1);
    getTempFolder(folder.data(), folder.size());
    std::string path(folder.data());
    if (path.empty()) return path;
    if (path.back() != '/') path += '/';
    char name[32];
    std::snprintf(name, sizeof name, "quorvel-%u/", osUserId());
    return path + name;
}

std::string renderShaderCachePath(uint64_t id) {
    const std::string folder = renderShaderCacheFolder();
    if (folder.empty()) return folder;
    char name[32];
    std::snprintf(name, sizeof name, "%016" PRIx64 ".bgfx", id);
    return folder + name;
}

bool renderShaderCache(uint64_t id, bool store, void* data, uint32_t& length) {
    const std::string folder = usableFolder();
    if (folder.empty()) {
        length = 0;
        return false;
    }
    const std::string path = renderShaderCachePath(id);
    if (store) {
        if (data == nullptr) return false;
        const int slot = fileCreate(path.c_str());
        if (slot == kNoWriteSlot) return false;
        const bool written = fileWrite(slot, data, length) == length;
        // The close comes first in the test so that it runs even after a short write.
        return fileCloseWrite(slot) && written;
    }
    const uint16_t handle = fileOpenRead(path.c_str());
    if (handle == kNoFileHandle) {
        length = 0;
        return false;
    }
    const int64_t size = fileSize(handle);
    bool ok = size >= 0 && size <= UINT32_MAX;
    if (ok && data != nullptr) {
        // The size test must precede the read, since data has room for length bytes only.
        ok = static_cast<uint64_t>(size) <= length &&
             fileRead(handle, data, static_cast<size_t>(size)) == static_cast<size_t>(size);
    }
    fileClose(handle);
    length = ok ? static_cast<uint32_t>(size) : 0;
    return ok;
}
