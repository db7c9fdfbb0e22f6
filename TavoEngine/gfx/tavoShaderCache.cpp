#include "TavoEngine/gfx/tavoShaderCache.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "TavoEngine/files/tavoFileHandles.h"

std::string renderShaderCachePath(uint64_t id) {
    const size_t length = getTempFolder(nullptr, 0);
    if (length == 0) return std::string();
    std::vector<char> folder(length + 1);
    getTempFolder(folder.data(), folder.size());
    std::string path(folder.data());
    if (path.empty()) return path;
    if (path.back() != '/') path += '/';
    char name[32];
    std::snprintf(name, sizeof name, "%016" PRIx64 ".bgfx", id);
    return path + name;
}

bool renderShaderCache(uint64_t id, bool store, void* data, uint32_t& length) {
    const std::string path = renderShaderCachePath(id);
    if (path.empty()) {
        length = 0;
        return false;
    }
    if (store) {
        if (data == nullptr) return false;
        const int slot = fileCreate(path.c_str());
        if (slot == kNoWriteSlot) return false;
        const bool written = fileWrite(slot, data, length) == length;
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
        ok = static_cast<uint64_t>(size) <= length &&
             fileRead(handle, data, static_cast<size_t>(size)) == static_cast<size_t>(size);
    }
    fileClose(handle);
    length = ok ? static_cast<uint32_t>(size) : 0;
    return ok;
}
