#pragma once
// CMemReader: a read cursor over one block of bytes.
//
// Binary data files (models, animation data, collision and navigation meshes,
// height sample maps) are loaded whole by the file layer (`fileOpen` fills a
// reader) and then decoded with the typed reads below. Every value is
// little-endian and is decoded byte by byte, so reads are exact whatever the
// host order and whatever the alignment of the position.
//
// State: data pointer, size in bytes, read position (bytes from the start)
// and the owns-data flag. A fresh reader is empty (no data, size 0, position
// 0) with the flag set. When the flag is set the reader frees the data with
// `release` (tavoAlloc.h) when it is reset, refilled or destroyed, so owned
// data must come from `allocate` (use `Allocate` to get such a block). When
// the flag is clear the data belongs to someone else (a pack's whole-file
// copy or member cache) and must outlive the reader.
//
// Every read is checked against the end of the data. A read that does not
// fit fails in place: the position does not move, the reader's error flag is
// set, and it stays set (every later read fails too) until `ClearError` or a
// refill. So a loader may read a whole header and test `Ok()` once; a damaged
// file can never make a read pass the end of its block. On failure the
// array reads (`ReadBytes`, `ReadShorts`, `ReadInts`, `ReadFloats`,
// `ReadVec3s`) leave their destination untouched; the fixed-size reads store
// zeros (an empty string for the string reads) so no caller sees stale values.
//
// One thread at a time; a reader is movable but not copyable.

#include <cstddef>
#include <cstdint>
#include <string>

class CMemReader {
public:
    CMemReader() = default;
    CMemReader(const void* data, size_t size, bool ownsData) { Attach(data, size, ownsData); }
    ~CMemReader();
    CMemReader(CMemReader&& other) noexcept;
    CMemReader& operator=(CMemReader&& other) noexcept;
    CMemReader(const CMemReader&) = delete;
    CMemReader& operator=(const CMemReader&) = delete;

    // Filling. Each frees owned data first, rewinds and clears the error.
    void     Attach(const void* data, size_t size, bool ownsData);  // owned data must come from allocate
    uint8_t* Allocate(size_t size);     // owned block of size bytes to fill, null (reader empty) when out of memory
    void     Reset();                   // back to the fresh state: empty, flag set
    uint8_t* Detach();                  // hands the data to the caller (who frees it when owned), reader becomes empty

    // State.
    const uint8_t* Data() const         { return data_; }
    size_t   Size() const               { return size_; }
    size_t   Position() const           { return position_; }
    size_t   Remaining() const          { return position_ < size_ ? size_ - position_ : 0; }
    bool     OwnsData() const           { return ownsData_; }
    const uint8_t* Current() const      { return data_ ? data_ + position_ : nullptr; }
    bool     Ok() const                 { return !failed_; }
    bool     Failed() const             { return failed_; }
    explicit operator bool() const      { return !failed_; }
    void     ClearError()               { failed_ = false; }

    // Cursor moves (checked like reads: past the end fails and sets the error).
    bool     Seek(size_t position);
    bool     Skip(size_t count);

    // Typed reads. Counts are element counts; a count of 0 reads nothing and
    // succeeds, a negative count fails.
    bool     ReadBytes(void* destination, size_t count);
    bool     ReadByte(uint8_t& out);
    bool     ReadShort(uint16_t& out);
    bool     ReadShort(int16_t& out);
    bool     ReadShorts(uint16_t* destination, long count);
    bool     ReadShorts(int16_t* destination, long count);
    CMemReader& ReadInt(int32_t& out);                 // chainable: r.ReadInt(a).ReadInt(b); test Ok()
    CMemReader& ReadInt(uint32_t& out);
    bool     ReadInts(int32_t* destination, long count);
    bool     ReadInts(uint32_t* destination, long count);
    bool     ReadFloat(float& out);
    bool     ReadFloats(float* destination, long count);
    bool     ReadVec3(float out[3]);                   // 3 floats, 12 bytes
    bool     ReadVec3s(float* destination, long count);   // count vectors: 3 * count floats
    bool     ReadMatrix(float out[16]);                // 16 floats row by row, 64 bytes

    // Zero-terminated text, copied with its zero into destination. Fails when
    // no zero lies within the data, or when text and zero do not fit in
    // destinationSize bytes.
    bool     ReadString(char* destination, size_t destinationSize);
    // 16-bit length L, then L bytes of content (no terminator in the data).
    bool     ReadShortString(std::string& out);

private:
    bool     Take(size_t count, const uint8_t*& at);   // checks and advances, or fails in place
    bool     TakeArray(long count, size_t width, const uint8_t*& at);   // count elements of width bytes, or fails
    void     Fail()                     { failed_ = true; }
    void     FreeData();

    uint8_t* data_     = nullptr;
    size_t   size_     = 0;
    size_t   position_ = 0;
    bool     ownsData_ = true;
    bool     failed_   = false;
};
