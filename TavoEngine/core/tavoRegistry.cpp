/*
 * Checks pointers for null, then passes values to the shared key-value store that keeps them. The
 * raw read fits a stored value into a caller's fixed buffer, while the string and DWORD reads hand
 * back the store's own answer. The clipboard pair shares one in-process string and does not touch
 * the store.
 */
#include "TavoEngine/core/tavoRegistry.h"

#include <cstdio>
#include <cstring>

#include "TavoEngine/platform/tavoKeyValueStore.h"

void registryWrite(const char* keyPath, const char* valueName, const void* data, uint32_t length) {
    if (!keyPath || !valueName || !data) return;
    if (length > 0)
        kvStore().WriteBinary(keyPath, valueName, data, length);
    else
        kvStore().WriteString(keyPath, valueName, static_cast<const char*>(data));
}

int registryRead(const char* keyPath, const char* valueName, void* buffer, uint32_t size) {
    if (!buffer || size == 0) return 0;
    char* out = static_cast<char*>(buffer);
    out[0] = '\0';
    if (!keyPath || !valueName) return 0;
    SKvValue v;
    if (!kvStore().Read(keyPath, valueName, v)) return 0;
    // A string is read with its terminator, as it was stored.
    size_t bytes = v.data.size() + (v.type == EKvType::String ? 1 : 0);
    // The string "abc" needs 4 bytes and returns 3, so a 3-byte buffer gets 0 and stays empty; a
    // 16-byte binary value returns 15.
    if (bytes > size || bytes == 0) return 0;   // does not fit: not there
    std::memcpy(out, v.data.data(), v.data.size());
    if (v.type == EKvType::String) out[v.data.size()] = '\0';
    return static_cast<int>(bytes) - 1;
}

bool registryReadString(const char* keyPath, const char* valueName, std::string& out) {
    if (!keyPath || !valueName) return false;
    return kvStore().ReadString(keyPath, valueName, out);
}

void registryWriteDword(const char* keyPath, const char* valueName, uint32_t value) {
    if (!keyPath || !valueName) return;
    kvStore().WriteDword(keyPath, valueName, value);
}

bool registryReadDword(const char* keyPath, const char* valueName, uint32_t& out) {
    if (!keyPath || !valueName) return false;
    return kvStore().ReadDword(keyPath, valueName, out);
}

namespace {
std::string& clipboardText() {
    static std::string text;
    return text;
}
}  // namespace

void clipboardSetText(const char* text, size_t length) {
    if (!text) return;
    // The length is an upper bound: "abc" with length 10 stores 3 bytes, because copying stops at
    // the first NUL.
    clipboardText().assign(text, strnlen(text, length));
}

bool clipboardGetText(std::string& out) {
    const std::string& text = clipboardText();
    out.assign(text, 0, text.size() < 256 ? text.size() : 256);
    return true;
}

void stringFromInt(std::string& out, int value) {
    char buffer[16];
    // The longest 32-bit result, -2147483648, takes 11 characters plus the terminator, so it fits.
    std::snprintf(buffer, sizeof buffer, "%d", value);
    out = buffer;
}
