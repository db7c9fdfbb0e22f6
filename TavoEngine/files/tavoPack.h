#pragma once
// Pack files: the on-disk format, its reader and writer, and tar headers.
//
// A pack ("varnBase.tpk" and friends) holds many members under normalised
// paths ("data/gamescripts/boot.txt"). All integers are 32-bit little-endian
// and are encoded and decoded here byte by byte, never by copying structs:
//
//   offset  width        field
//   0       4            magic "TPK" + zero byte
//   4       4            version (1)
//   8       4            entry count
//   12      4            data offset = 28 + packed name table + 20 x count
//   16      4            flag (1)
//   20      4            name-table size (unpacked)
//   24      4            name-table packed size
//   28      packed size  name table: one zlib stream of the paths, each
//                        followed by a zero byte, back to back
//   ..      20 x count   entries: stored size, data offset, size,
//                        content hash, name offset
//   data offset ..       member bytes, back to back in entry order
//
// A member whose stored size is below its size is one zlib stream that
// inflates to exactly size bytes; one whose stored size equals its size is
// stored as is. The content hash is `nameHashBytes` of the content.
//
// Packs arrive from patches, so readers trust nothing: `checkPackHeader`,
// `checkPackNameTable` and `checkPackEntry` hold every rule a pack must meet
// (offsets and sizes inside the file, name offsets inside a terminated name
// table, sizes that deflate could have produced) and the first broken rule
// refuses the whole pack with a message saying which. `inflateExact` only
// succeeds when a stream inflates cleanly to exactly the recorded size.
//
// The directory reader and writer work through caller callbacks so they do
// not care where the bytes come from (the patcher rewrites packs with them);
// the writer emits the header, name table and entries, and the caller then
// writes the member data in entry order. `buildPack` does the whole job in
// memory for the pack tool, tests and benchmarks.
//
// Tar headers (the archive appended to the program, patch archives) are read
// one 512-byte ustar block at a time. Member names from either format pass
// `isSafeMemberPath` before anything is written to disk.
//
// No state; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kPackHeaderSize   = 28;
constexpr uint32_t kPackEntrySize    = 20;
constexpr uint32_t kPackVersion      = 1;
constexpr uint32_t kPackFlag         = 1;
// Deflate cannot expand more than 1032:1 (a 258-byte match in two bits), so
// a size above this bound next to a stored size is a lie, refused before
// anything is allocated for it.
constexpr uint64_t kMaxInflateRatio  = 1032;
constexpr size_t   kTarBlockSize     = 512;
constexpr size_t   kTarNameSize      = 101;   // 100 characters + terminator

// The 28-byte header, decoded.
struct CPackHeader {
    uint8_t  magic[4]            = {'T', 'P', 'K', 0};
    uint32_t version             = kPackVersion;
    uint32_t entryCount          = 0;
    uint32_t dataOffset          = 0;
    uint32_t flag                = kPackFlag;
    uint32_t nameTableSize       = 0;
    uint32_t nameTablePackedSize = 0;
};

// One 20-byte entry, decoded.
struct CPackEntryRecord {
    uint32_t storedSize  = 0;
    uint32_t dataOffset  = 0;
    uint32_t size        = 0;
    uint32_t contentHash = 0;
    uint32_t nameOffset  = 0;

    bool     IsCompressed() const  { return storedSize < size; }
};

uint32_t readLE32(const uint8_t* p);
void     writeLE32(uint8_t* p, uint32_t v);

void     encodePackHeader(const CPackHeader& h, uint8_t out[kPackHeaderSize]);
void     decodePackHeader(const uint8_t in[kPackHeaderSize], CPackHeader& h);
void     encodePackEntry(const CPackEntryRecord& e, uint8_t out[kPackEntrySize]);
void     decodePackEntry(const uint8_t in[kPackEntrySize], CPackEntryRecord& e);

// Validation. fileSize is the pack's byte count, or UINT64_MAX when the
// reader cannot know it (a directory read through callbacks). Each returns
// false and fills error with a readable reason on the first broken rule.
bool     packMagicIsValid(const CPackHeader& h);
uint64_t packEntryTableEnd(const CPackHeader& h);    // 28 + packed + 20 x count, 64-bit
bool     checkPackHeader(const CPackHeader& h, uint64_t fileSize, std::string& error);
bool     checkPackNameTable(const uint8_t* names, uint32_t size, std::string& error);
bool     checkPackEntry(const CPackEntryRecord& e, uint32_t index, const CPackHeader& h,
                        uint64_t fileSize, std::string& error);

// zlib one-call inflate that only succeeds when the stream is whole and
// gives exactly outSize bytes.
bool     inflateExact(const void* in, size_t inSize, void* out, size_t outSize);

// --- Directory blocks -------------------------------------------------------

// Callbacks: 0 when all count bytes were transferred, non-zero on failure.
using PackReadFn  = int (*)(void* buffer, uint32_t count, void* user);
using PackWriteFn = int (*)(const void* buffer, uint32_t count, void* user);

// What the writer reads from each record: a record of any caller type that
// begins with these fields in this layout (`CPackDirEntry` does).
struct CPackDirRecord {
    const char* name;          // zero-terminated path
    uint32_t    storedSize;
    uint32_t    size;
    uint32_t    contentHash;
};

// One entry of a directory block; the name points into the block.
struct CPackDirEntry {
    const char* name;
    uint32_t    storedSize;
    uint32_t    size;
    uint32_t    contentHash;
    uint32_t    dataOffset;
};

// A directory block: this head, count entries, then the unpacked name
// table, all in one malloc'd block freed with one C free.
struct CPackDirectory {
    uint32_t count;
    uint32_t nameTableSize;
};

CPackDirEntry* packDirEntries(CPackDirectory* block);
int            packDirCount(const CPackDirectory* block);

// Both give 0 or -1. The reader refuses a directory that breaks any rule
// above; on -1 nothing is left allocated and *out is null. The callback
// cannot tell how many bytes its source holds, so the reader takes the
// tables from it in slices and sizes the block only from what it was
// given: a header that promises gigabytes costs no more than the bytes
// that are really there.
int  readPackDirectory(PackReadFn read, CPackDirectory** out, void* user);
int  writePackDirectory(PackWriteFn write, const void* entries, int count, int stride, void* user);

// --- Whole packs in memory ---------------------------------------------------

struct CPackSource {
    std::string          path;    // any case and separators; normalised on build
    std::vector<uint8_t> bytes;
};

// Builds a complete pack: paths normalised (lower case, '/' separators, no
// leading or doubled '/'), members sorted by path in ascending byte order,
// each deflated at the default level and kept deflated only when that is
// smaller. Refuses (false, error set) an empty list, an unsafe or over-long
// path, two members with one path, two paths with one name hash (one would
// be unreachable) and packs past 4 GiB.
bool buildPack(const std::vector<CPackSource>& members, std::vector<uint8_t>& out,
               std::string& error);

// --- Tar headers --------------------------------------------------------------

// Reads one 512-byte ustar header. name (at least kTarNameSize bytes) gets
// the member name, always terminated; a 100-character name is whole.
//   0   a member follows: read size bytes, then skip tarPadding(size)
//  -1   end of the archive (an all-zero block) or a read failure
//  -2   a damaged header (size not octal) or an unsafe member name
int      readTarHeader(PackReadFn read, char* name, uint64_t* size, void* user);
uint32_t tarPadding(uint64_t size);     // bytes up to the next multiple of 512

// A member name that may be written below a folder: not empty, relative
// (no leading '/' or '\', no drive letter), no ".." anywhere and no control
// characters.
bool     isSafeMemberPath(const char* path);
