/*
 * Decodes little-endian values from a block of memory while keeping a cursor inside it. The typed
 * reads get their bytes through Take, which checks the bounds and advances; arrays reach it
 * through TakeArray, which first turns an element count into a byte count. ReadString is the
 * exception, because it must find its terminator before it knows how much to consume. Filling,
 * moving and detaching all keep one rule: a block is released by at most one reader, and only
 * while the owns-data flag is set.
 */
#include "TavoEngine/core/tavoMemReader.h"

#include <climits>
#include <cstring>
#include <utility>

#include "TavoEngine/core/tavoAlloc.h"

namespace {

inline uint16_t decodeU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more never shifts
// into the sign bit of an int.
inline uint32_t decodeU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline float decodeF32(const uint8_t* p) {
    uint32_t bits = decodeU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Byte count of `count` elements of `width` bytes, or false when the count is
// negative or the product cannot be represented.
inline bool arrayBytes(long count, size_t width, size_t& bytes) {
    if (count < 0) return false;
    size_t n = static_cast<size_t>(count);
    // Dividing the limit tests for overflow without computing the product that might wrap; the
    // callers pass widths of 2 or 4, never 0.
    if (n > SIZE_MAX / width) return false;
    bytes = n * width;
    return true;
}

}  // namespace

CMemReader::~CMemReader() {
    FreeData();
}

// The source is left in the fresh, empty state, so its destructor has nothing to release and it
// can be filled again.
CMemReader::CMemReader(CMemReader&& other) noexcept
    : data_(other.data_), size_(other.size_), position_(other.position_),
      ownsData_(other.ownsData_), failed_(other.failed_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.position_ = 0;
    other.ownsData_ = true;
    other.failed_ = false;
}

CMemReader& CMemReader::operator=(CMemReader&& other) noexcept {
    // Without this test a self-move would release the block it is about to keep.
    if (this != &other) {
        FreeData();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        position_ = std::exchange(other.position_, 0);
        ownsData_ = std::exchange(other.ownsData_, true);
        failed_ = std::exchange(other.failed_, false);
    }
    return *this;
}

// Clears only the pointer; callers must set size, position and flags themselves.
void CMemReader::FreeData() {
    if (ownsData_ && data_) release(data_);
    data_ = nullptr;
}

void CMemReader::Attach(const void* data, size_t size, bool ownsData) {
    // Attaching the block already held rewinds it and takes the new ownership flag instead of
    // releasing it.
    if (data != data_) FreeData();
    data_ = static_cast<uint8_t*>(const_cast<void*>(data));
    // A null block gets size 0, so any read of one or more bytes fails before touching the
    // pointer.
    size_ = data_ ? size : 0;
    position_ = 0;
    ownsData_ = ownsData;
    failed_ = false;
}

uint8_t* CMemReader::Allocate(size_t size) {
    // The old block goes before the new one is requested, so a failed allocation leaves the reader
    // empty.
    Reset();
    auto* block = static_cast<uint8_t*>(allocate(size));
    if (!block) return nullptr;
    data_ = block;
    size_ = size;
    return block;
}

void CMemReader::Reset() {
    FreeData();
    size_ = 0;
    position_ = 0;
    ownsData_ = true;
    failed_ = false;
}

uint8_t* CMemReader::Detach() {
    uint8_t* data = data_;
    // With the pointer cleared first, the release inside Reset is skipped and the caller's block
    // survives.
    data_ = nullptr;
    Reset();
    return data;
}

bool CMemReader::Take(size_t count, const uint8_t*& at) {
    // Comparing with the bytes left, rather than adding count to the position, cannot wrap for a
    // huge count.
    if (failed_ || count > Remaining()) {
        failed_ = true;
        return false;
    }
    at = data_ + position_;   // count 0 on an empty reader: at is never dereferenced
    position_ += count;
    return true;
}

bool CMemReader::TakeArray(long count, size_t width, const uint8_t*& at) {
    size_t bytes;
    if (!arrayBytes(count, width, bytes) || !Take(bytes, at)) {
        // A negative or overflowing count never reaches Take, so the error is set here too.
        failed_ = true;
        return false;
    }
    return true;
}

bool CMemReader::Seek(size_t position) {
    // The end itself is a valid position. A failed reader refuses to seek, even backwards, until
    // the error is cleared.
    if (failed_ || position > size_) {
        failed_ = true;
        return false;
    }
    position_ = position;
    return true;
}

bool CMemReader::Skip(size_t count) {
    const uint8_t* at;
    return Take(count, at);
}

bool CMemReader::ReadBytes(void* destination, size_t count) {
    const uint8_t* at;
    if (!Take(count, at)) return false;
    // For a count of 0 either pointer may be null, which memcpy does not allow.
    if (count) std::memcpy(destination, at, count);
    return true;
}

bool CMemReader::ReadByte(uint8_t& out) {
    const uint8_t* at;
    if (!Take(1, at)) { out = 0; return false; }
    out = at[0];
    return true;
}

bool CMemReader::ReadShort(uint16_t& out) {
    const uint8_t* at;
    if (!Take(2, at)) { out = 0; return false; }
    out = decodeU16(at);
    return true;
}

// Reads the unsigned form and converts it, so bytes FF FF give -1; on failure the unsigned read
// has already stored 0.
bool CMemReader::ReadShort(int16_t& out) {
    uint16_t u;
    bool ok = ReadShort(u);
    out = static_cast<int16_t>(u);
    return ok;
}

bool CMemReader::ReadShorts(uint16_t* destination, long count) {
    const uint8_t* at;
    if (!TakeArray(count, 2, at)) return false;
    for (long i = 0; i < count; ++i) destination[i] = decodeU16(at + 2 * i);
    return true;
}

bool CMemReader::ReadShorts(int16_t* destination, long count) {
    static_assert(sizeof(int16_t) == sizeof(uint16_t), "");
    return ReadShorts(reinterpret_cast<uint16_t*>(destination), count);
}

CMemReader& CMemReader::ReadInt(uint32_t& out) {
    const uint8_t* at;
    out = Take(4, at) ? decodeU32(at) : 0;
    return *this;
}

CMemReader& CMemReader::ReadInt(int32_t& out) {
    uint32_t u;
    ReadInt(u);
    out = static_cast<int32_t>(u);
    return *this;
}

bool CMemReader::ReadInts(uint32_t* destination, long count) {
    const uint8_t* at;
    if (!TakeArray(count, 4, at)) return false;
    for (long i = 0; i < count; ++i) destination[i] = decodeU32(at + 4 * i);
    return true;
}

bool CMemReader::ReadInts(int32_t* destination, long count) {
    return ReadInts(reinterpret_cast<uint32_t*>(destination), count);
}

bool CMemReader::ReadFloat(float& out) {
    const uint8_t* at;
    if (!Take(4, at)) { out = 0.0f; return false; }
    out = decodeF32(at);
    return true;
}

bool CMemReader::ReadFloats(float* destination, long count) {
    const uint8_t* at;
    if (!TakeArray(count, 4, at)) return false;
    for (long i = 0; i < count; ++i) destination[i] = decodeF32(at + 4 * i);
    return true;
}

bool CMemReader::ReadVec3(float out[3]) {
    if (ReadFloats(out, 3)) return true;
    out[0] = out[1] = out[2] = 0.0f;
    return false;
}

bool CMemReader::ReadVec3s(float* destination, long count) {
    // Checked before multiplying, since count * 3 would overflow a signed long.
    if (count < 0 || count > LONG_MAX / 3) {
        failed_ = true;
        return false;
    }
    return ReadFloats(destination, count * 3);
}

bool CMemReader::ReadMatrix(float out[16]) {
    if (ReadFloats(out, 16)) return true;
    for (int i = 0; i < 16; ++i) out[i] = 0.0f;
    return false;
}

bool CMemReader::ReadString(char* destination, size_t destinationSize) {
    // A failed reader counts as having nothing available, so the search is skipped and the read
    // fails below.
    const size_t available = failed_ ? 0 : Remaining();
    const uint8_t* start = Current();
    const void* zero = available ? std::memchr(start, 0, available) : nullptr;
    const size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - start) : 0;
    // The terminator needs room too: "abc" takes 4 bytes in the destination.
    if (!zero || length + 1 > destinationSize) {
        failed_ = true;
        if (destinationSize) destination[0] = '\0';
        return false;
    }
    std::memcpy(destination, start, length + 1);
    position_ += length + 1;
    return true;
}

bool CMemReader::ReadShortString(std::string& out) {
    // Reading the length already moves the cursor by 2. If it says 5 and only 3 bytes follow, the
    // cursor returns here, in front of the length.
    const size_t mark = position_;
    uint16_t length;
    const uint8_t* at;
    if (!ReadShort(length) || !Take(length, at)) {
        position_ = mark;   // a length without its bytes fails as a whole
        failed_ = true;
        out.clear();
        return false;
    }
    out.assign(reinterpret_cast<const char*>(at), length);
    return true;
}
