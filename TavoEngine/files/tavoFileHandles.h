#pragma once
// File handles: the disk side of the file layer.
//
// Game data never comes from loose files (see tavoFile.h); the disk is used
// through these small handles for pack files themselves, caches, crash logs,
// the patcher and tools.
//
//   read handles   8 handles 0..7 from a `CHandleStack`; 0xFFFF = none.
//                  The handle released last is handed out first.
//   write slots    16 slots 0..15, the lowest free one first; 16 = none.
//
// A bad handle or slot (none, out of range, not open) is harmless: reads and
// writes give 0, seeks -1, sizes -1, closes do nothing.
//
// Seek origins are the engine's own numbering, not stdio's:
//   0 from the current position, 1 from the end, 2 from the start.
//
// The temporary folder is "TMPDIR", else "TMP", else the system's (an empty
// variable counts as unset only for the one it names: "TMPDIR" set but
// empty gives the system folder even when "TMP" is set).
//
// Main thread only; nothing is locked.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint16_t kNoFileHandle   = 0xFFFF;
constexpr int      kReadHandles    = 8;
constexpr int      kWriteSlots     = 16;
constexpr int      kNoWriteSlot    = 16;

enum EFileSeek : int {
    kFileSeekCurrent = 0,
    kFileSeekEnd     = 1,
    kFileSeekStart   = 2,
};

// An allocator of the handles 0..n-1. The array holds the handles in use
// (before top) and then the free ones; each handle knows its place, so
// acquiring and releasing are constant-time.
class CHandleStack {
public:
    explicit CHandleStack(int count);

    uint16_t Acquire();                  // kNoFileHandle when none is free
    bool     Release(uint16_t handle);   // false (and nothing changes) when not in use
    bool     InUse(uint16_t handle) const;
    int      InUseCount() const          { return top_; }
    int      Count() const               { return static_cast<int>(handles_.size()); }

private:
    std::vector<uint16_t> handles_;      // in use [0, top), free [top, n)
    std::vector<uint16_t> place_;        // place_[h] = index of h in handles_
    int                   top_ = 0;
};

// Reading.
uint16_t fileOpenRead(const char* path);                      // mode "rb"
uint16_t fileOpenMode(const char* path, const char* mode);
bool     fileIsValid(uint16_t handle);                        // an open read handle
void     fileClose(uint16_t handle);
size_t   fileRead(uint16_t handle, void* buffer, size_t count);
int      fileSeek(uint16_t handle, int64_t offset, int origin);   // 0 or -1
int64_t  fileSize(uint16_t handle);                           // position kept; -1 on failure
int      fileOpenReadCount();                                 // read handles in use

// Writing. A 'c' in the mode commits the file to disk when it is closed.
int      fileOpenWrite(const char* path, const char* mode);   // slot, or kNoWriteSlot
int      fileCreate(const char* path);                        // mode "wbc"
int      fileAppend(const char* path);                        // mode "abc"
size_t   fileWrite(int slot, const void* buffer, size_t count);
bool     fileCloseWrite(int slot);                            // false: a bad slot or the close failed

// Folders.
size_t   getTempFolder(char* buffer, size_t size);            // full length; copy is bounded
void     trimPathSeparators(char* path);                      // '\' -> '/', trailing '/' removed

using ListDirectoryFn = void (*)(const char* path, bool isFolder, void* user);
// Calls fn with folder + "/" + name for every entry of a disk folder, in the
// system's order; false when the folder cannot be listed.
bool     listDirectory(const char* folder, ListDirectoryFn fn, void* user);
