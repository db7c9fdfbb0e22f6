#pragma once
// What the reader entries share: the scratch folder, inputs split into
// files, packs of those files mounted after the game's data pack, and the
// console state put back between inputs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/files/tavoPack.h"

namespace fuzz {

// "<scratch>/<name>".
std::string scratchPath(const char* name);

// Writes the whole file; false when it cannot be written.
bool writeScratchFile(const std::string& path, const uint8_t* data, size_t size);

// The input as files: the main file under mainPath, then one file per
// "@@ <path>" line (named "data/<path>"). A path line that is empty or
// unsafe starts a file that is dropped.
std::vector<CPackSource> splitMembers(const uint8_t* data, size_t size, const char* mainPath);

// Builds a pack of the members and mounts it after the data pack (in place
// of the previous input's pack). False when the pack writer refuses the
// members (two files with one name, say) or the mount fails.
bool mountMembers(const std::vector<CPackSource>& members);
// Mounts raw pack bytes the same way (the pack reader's own input).
bool mountPackBytes(const uint8_t* data, size_t size);
// Leaves only the data pack mounted.
void unmountInput();

// Pending console lines dropped, symbols, reports and the log of programs
// asked to start emptied.
void resetConsole();

// Queues each line of the input as the backend connection queues a pushed
// "CON" line (`consoleQueueRaw`).
void queuePushedLines(const uint8_t* data, size_t size);
// The same, then eight runs of the queue a quarter second apart.
void runBackendLines(const uint8_t* data, size_t size);

// Little-endian readers over an input that give 0 past its end.
class CInputCursor {
public:
    CInputCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t  U8();
    uint16_t U16();
    uint32_t U32();
    float    F32();
    size_t   Left() const         { return size_ - pos_; }
    const uint8_t* Here() const   { return data_ + pos_; }
    void     Skip(size_t n)       { pos_ = n > Left() ? size_ : pos_ + n; }

private:
    const uint8_t* data_;
    size_t         size_;
    size_t         pos_ = 0;
};

}  // namespace fuzz
