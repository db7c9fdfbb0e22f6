/*
 * Gives out small integers for open stdio files, and finds and lists folders. Reading uses one
 * shared table: a CHandleStack decides which numbers are in use, a parallel array holds the
 * streams, and calls look a stream up through readStream, which tests the number first. Writing
 * has its own array, where a null stream marks a free slot. A place stays taken until fileClose or
 * fileCloseWrite, so a successful open needs its close or the places run out.
 */
#include "TavoEngine/files/tavoFileHandles.h"

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TavoEngine/platform/tavoOsFiles.h"

// --- CHandleStack ---------------------------------------------------------------

CHandleStack::CHandleStack(int count) {
    // With at most 0xFFFF handles the highest number is 0xFFFE, so kNoFileHandle cannot be a real
    // handle. A negative count gives an empty stack, whose Acquire fails at once.
    if (count < 0) count = 0;
    if (count > 0xFFFF) count = 0xFFFF;
    handles_.resize(static_cast<size_t>(count));
    place_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        handles_[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
        place_[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
    }
}

uint16_t CHandleStack::Acquire() {
    if (top_ >= Count())
        return kNoFileHandle;
    // The free part begins at top_, so raising top_ takes the handle without moving anything and
    // place_ stays right.
    return handles_[static_cast<size_t>(top_++)];
}

bool CHandleStack::InUse(uint16_t handle) const {
    return handle < Count() && place_[handle] < top_;
}

bool CHandleStack::Release(uint16_t handle) {
    if (!InUse(handle))
        return false;
    // Swapping with the last handle in use keeps the used part free of gaps. With 0, 1, 2 in use,
    // releasing 0 leaves 2, 1 in use and puts 0 at index 2, where the next Acquire finds it.
    const uint16_t last = handles_[static_cast<size_t>(top_ - 1)];
    const uint16_t at = place_[handle];
    handles_[at] = last;
    place_[last] = at;
    handles_[static_cast<size_t>(top_ - 1)] = handle;
    place_[handle] = static_cast<uint16_t>(top_ - 1);
    --top_;
    return true;
}

// --- Read handles ---------------------------------------------------------------

namespace {

struct CReadTable {
    CHandleStack stack{kReadHandles};
    FILE*        streams[kReadHandles] = {};
};

CReadTable& readTable() {
    static CReadTable table;
    return table;
}

FILE* readStream(uint16_t handle) {
    CReadTable& t = readTable();
    return t.stack.InUse(handle) ? t.streams[handle] : nullptr;
}

struct CWriteSlot {
    FILE* stream = nullptr;
    bool  commit = false;
};

CWriteSlot gWriteSlots[kWriteSlots];

}  // namespace

uint16_t fileOpenMode(const char* path, const char* mode) {
    if (!path || !mode)
        return kNoFileHandle;
    CReadTable& t = readTable();
    // The handle is taken before the file is opened, so a full table cannot leave a stream without
    // a handle; a failed open has to give it back.
    const uint16_t handle = t.stack.Acquire();
    if (handle == kNoFileHandle)
        return kNoFileHandle;
    FILE* f = std::fopen(path, mode);
    if (!f) {
        t.stack.Release(handle);
        return kNoFileHandle;
    }
    t.streams[handle] = f;
    return handle;
}

uint16_t fileOpenRead(const char* path) {
    return fileOpenMode(path, "rb");
}

bool fileIsValid(uint16_t handle) {
    return readStream(handle) != nullptr;
}

void fileClose(uint16_t handle) {
    CReadTable& t = readTable();
    FILE* f = readStream(handle);
    if (!f)
        return;
    std::fclose(f);
    t.streams[handle] = nullptr;
    t.stack.Release(handle);
}

size_t fileRead(uint16_t handle, void* buffer, size_t count) {
    FILE* f = readStream(handle);
    if (!f || !buffer)
        return 0;
    return std::fread(buffer, 1, count, f);
}

int fileSeek(uint16_t handle, int64_t offset, int origin) {
    FILE* f = readStream(handle);
    if (!f)
        return -1;
    int whence;
    switch (origin) {
        case kFileSeekCurrent: whence = SEEK_CUR; break;
        case kFileSeekEnd:     whence = SEEK_END; break;
        case kFileSeekStart:   whence = SEEK_SET; break;
        default:               return -1;
    }
    return fseeko(f, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

int64_t fileSize(uint16_t handle) {
    FILE* f = readStream(handle);
    if (!f)
        return -1;
    // The position is saved and restored, so the size can be asked for between two reads. If the
    // second ftello fails, its -1 becomes the result.
    const off_t here = ftello(f);
    if (here < 0 || fseeko(f, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ftello(f);
    if (fseeko(f, here, SEEK_SET) != 0)
        return -1;
    return static_cast<int64_t>(end);
}

int fileOpenReadCount() {
    return readTable().stack.InUseCount();
}

// --- Write slots ----------------------------------------------------------------

int fileOpenWrite(const char* path, const char* mode) {
    if (!path || !mode)
        return kNoWriteSlot;
    int slot = 0;
    while (slot < kWriteSlots && gWriteSlots[slot].stream)
        ++slot;
    if (slot == kWriteSlots)
        return kNoWriteSlot;
    // 'c' (commit on flush) is not a stdio mode here: it is kept as a flag
    // and honoured when the slot closes.
    char stdioMode[16];
    // "wbc" becomes "wb" with commit set. The bound leaves room for the terminator, so at most 15
    // characters are kept.
    size_t n = 0;
    bool commit = false;
    for (const char* m = mode; *m && n + 1 < sizeof(stdioMode); ++m) {
        if (*m == 'c') commit = true;
        else stdioMode[n++] = *m;
    }
    stdioMode[n] = 0;
    FILE* f = std::fopen(path, stdioMode);
    if (!f)
        return kNoWriteSlot;
    gWriteSlots[slot] = CWriteSlot{f, commit};
    return slot;
}

int fileCreate(const char* path) {
    return fileOpenWrite(path, "wbc");
}

int fileAppend(const char* path) {
    return fileOpenWrite(path, "abc");
}

size_t fileWrite(int slot, const void* buffer, size_t count) {
    if (slot < 0 || slot >= kWriteSlots || !gWriteSlots[slot].stream || !buffer)
        return 0;
    return std::fwrite(buffer, 1, count, gWriteSlots[slot].stream);
}

bool fileCloseWrite(int slot) {
    if (slot < 0 || slot >= kWriteSlots || !gWriteSlots[slot].stream)
        return false;
    CWriteSlot& s = gWriteSlots[slot];
    bool ok = true;
    if (s.commit)
        ok = osCommitFile(s.stream);
    // The commit needs an open stream, so it comes first. fclose stands left of the && so that it
    // runs even after a failed commit, and the slot is freed either way.
    ok = std::fclose(s.stream) == 0 && ok;
    s = CWriteSlot{};
    return ok;
}

// --- Folders --------------------------------------------------------------------

size_t getTempFolder(char* buffer, size_t size) {
    const char* value = std::getenv("TMPDIR");
    if (!value)
        value = std::getenv("TMP");
    if (!value || !value[0])
        return osSystemTempFolder(buffer, size);
    const size_t length = std::strlen(value);
    if (buffer && size > 0) {
        // A 4-byte buffer and the value "/tmp/x" give "/tm" and a result of 6, so a result of size
        // or more means the copy was cut.
        const size_t n = length < size - 1 ? length : size - 1;
        std::memcpy(buffer, value, n);
        buffer[n] = 0;
    }
    return length;
}

void trimPathSeparators(char* path) {
    if (!path)
        return;
    size_t length = 0;
    for (char* p = path; *p; ++p, ++length) {
        if (*p == '\\')
            *p = '/';
    }
    while (length > 0 && path[length - 1] == '/')
        path[--length] = 0;
}

namespace {

struct CListContext {
    const std::string* folder;
    std::string        path;
    ListDirectoryFn    fn;
    void*              user;
};

void listOne(const char* name, bool isFolder, void* user) {
    // The path buffer is reused for the next entry, so fn must copy the text if it wants to keep
    // it.
    auto* ctx = static_cast<CListContext*>(user);
    ctx->path.assign(*ctx->folder);
    ctx->path += '/';
    ctx->path += name;
    ctx->fn(ctx->path.c_str(), isFolder, ctx->user);
}

}  // namespace

bool listDirectory(const char* folder, ListDirectoryFn fn, void* user) {
    if (!folder || !fn)
        return false;
    std::string trimmed(folder);
    trimPathSeparators(&trimmed[0]);
    // Trimming only writes zero bytes into the string, so its length must be cut to match before
    // empty() and the later joins rely on it.
    trimmed.resize(std::strlen(trimmed.c_str()));
    const bool absolute = folder[0] == '/' || folder[0] == '\\';
    if (trimmed.empty() && !absolute)
        trimmed = ".";
    CListContext ctx{&trimmed, {}, fn, user};
    // The root folder trims to nothing; its entries still join as "/name".
    return osListFolder(trimmed.empty() ? "/" : trimmed.c_str(), listOne, &ctx);
}
