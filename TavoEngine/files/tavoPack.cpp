/*
 * Reads, checks, writes and builds packs: a header, a compressed name table, a table of fixed-size
 * entries, then the members' bytes back to back. Reading runs strictly forwards through a
 * callback. The header is checked first because its sizes steer the rest, then the names, then the
 * entries against the header. For building, buildPack sorts and compresses the members,
 * writePackDirectory works out the offsets, and the bytes are appended in the same order. The tar
 * helpers share the read callback and the path test with the pack code. No state is kept between
 * calls.
 */
#include "TavoEngine/files/tavoPack.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"

namespace {

std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatText(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

}  // namespace

// --- Encoding -----------------------------------------------------------------

uint32_t readLE32(const uint8_t* p) {
    // Working on single bytes gives the same value on any host byte order and needs no alignment.
    // The casts come before the shifts because a uint8_t is promoted to signed int, where a shift
    // by 24 could reach the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void writeLE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void encodePackHeader(const CPackHeader& h, uint8_t out[kPackHeaderSize]) {
    // Fields are placed one by one, so struct padding and host byte order cannot reach the file.
    // The offsets here and in decodePackHeader must change together.
    std::memcpy(out, h.magic, 4);
    writeLE32(out + 4, h.version);
    writeLE32(out + 8, h.entryCount);
    writeLE32(out + 12, h.dataOffset);
    writeLE32(out + 16, h.flag);
    writeLE32(out + 20, h.nameTableSize);
    writeLE32(out + 24, h.nameTablePackedSize);
}

void decodePackHeader(const uint8_t in[kPackHeaderSize], CPackHeader& h) {
    std::memcpy(h.magic, in, 4);
    h.version             = readLE32(in + 4);
    h.entryCount          = readLE32(in + 8);
    h.dataOffset          = readLE32(in + 12);
    h.flag                = readLE32(in + 16);
    h.nameTableSize       = readLE32(in + 20);
    h.nameTablePackedSize = readLE32(in + 24);
}

void encodePackEntry(const CPackEntryRecord& e, uint8_t out[kPackEntrySize]) {
    writeLE32(out + 0, e.storedSize);
    writeLE32(out + 4, e.dataOffset);
    writeLE32(out + 8, e.size);
    // The content hash comes before the name offset here, the reverse of their order in
    // CPackEntry, so the bytes cannot be copied straight into that struct.
    writeLE32(out + 12, e.contentHash);
    writeLE32(out + 16, e.nameOffset);
}

void decodePackEntry(const uint8_t in[kPackEntrySize], CPackEntryRecord& e) {
    e.storedSize  = readLE32(in + 0);
    e.dataOffset  = readLE32(in + 4);
    e.size        = readLE32(in + 8);
    e.contentHash = readLE32(in + 12);
    e.nameOffset  = readLE32(in + 16);
}

// --- Validation -----------------------------------------------------------------

bool packMagicIsValid(const CPackHeader& h) {
    return h.magic[0] == 'T' && h.magic[1] == 'P' && h.magic[2] == 'K' && h.magic[3] == 0;
}

uint64_t packEntryTableEnd(const CPackHeader& h) {
    // The sum is made in 64 bits; in 32 bits a large entry count would wrap the product and make a
    // huge table seem to fit.
    return uint64_t{kPackHeaderSize} + h.nameTablePackedSize + uint64_t{kPackEntrySize} * h.entryCount;
}

// The first broken rule sets error and ends the check. The version is not tested here;
// readPackDirectory compares it itself. Passing UINT64_MAX as fileSize, for a source of unknown
// length, disarms the end-of-file test and leaves the others working.
bool checkPackHeader(const CPackHeader& h, uint64_t fileSize, std::string& error) {
    if (!packMagicIsValid(h)) {
        error = "not a pack (bad magic)";
        return false;
    }
    if (h.entryCount < 1) {
        error = "the pack has no entries";
        return false;
    }
    // A name takes at least its zero byte, so 10 entries need a table of 10 bytes or more.
    if (h.nameTableSize < h.entryCount) {
        error = formatText("name table of %u bytes cannot name %u entries", h.nameTableSize, h.entryCount);
        return false;
    }
    // Deflate can only expand by a limited ratio, so a larger claim is refused before any
    // inflating.
    if (h.nameTablePackedSize == 0 || h.nameTableSize > uint64_t{h.nameTablePackedSize} * kMaxInflateRatio) {
        error = formatText("name table sizes %u (packed %u) are impossible", h.nameTableSize,
                           h.nameTablePackedSize);
        return false;
    }
    const uint64_t tableEnd = packEntryTableEnd(h);
    if (tableEnd > fileSize) {
        error = formatText("name and entry tables end at %llu, past the end of the file (%llu bytes)",
                           static_cast<unsigned long long>(tableEnd), static_cast<unsigned long long>(fileSize));
        return false;
    }
    // Demanding equality also proves that the table end fits in 32 bits, as dataOffset does, and
    // that a forward reader stands at the data area once it has read the entries.
    if (h.dataOffset != tableEnd) {
        error = formatText("data offset %u does not follow the tables (%llu)", h.dataOffset,
                           static_cast<unsigned long long>(tableEnd));
        return false;
    }
    return true;
}

bool checkPackNameTable(const uint8_t* names, uint32_t size, std::string& error) {
    // One zero in the last byte covers the whole table: a name starting at any offset below size
    // ends there at the latest. That is why checkPackEntry only has to compare the offset.
    if (size == 0 || names[size - 1] != 0) {
        error = "the name table is not terminated";
        return false;
    }
    return true;
}

bool checkPackEntry(const CPackEntryRecord& e, uint32_t index, const CPackHeader& h, uint64_t fileSize,
                    std::string& error) {
    if (e.nameOffset >= h.nameTableSize) {
        error = formatText("entry %u: name offset %u is past the name table (%u bytes)", index, e.nameOffset,
                           h.nameTableSize);
        return false;
    }
    // Equal sizes mean the bytes are stored as they are and a smaller stored size means they are
    // compressed, so a larger one has no meaning.
    if (e.storedSize > e.size) {
        error = formatText("entry %u: stored size %u is larger than its size %u", index, e.storedSize, e.size);
        return false;
    }
    if (e.IsCompressed() && e.size > uint64_t{e.storedSize} * kMaxInflateRatio) {
        error = formatText("entry %u: size %u cannot come from %u compressed bytes", index, e.size,
                           e.storedSize);
        return false;
    }
    // The 64-bit sum keeps an offset near 4 GiB from wrapping to a small end. An entry with no
    // stored bytes may sit exactly at the end of the file.
    if (e.dataOffset < h.dataOffset || uint64_t{e.dataOffset} + e.storedSize > fileSize) {
        error = formatText("entry %u: data at %u (+%u bytes) lies outside the data area (%u..%llu)", index,
                           e.dataOffset, e.storedSize, h.dataOffset, static_cast<unsigned long long>(fileSize));
        return false;
    }
    return true;
}

bool inflateExact(const void* in, size_t inSize, void* out, size_t outSize) {
    if (inSize > UINT32_MAX || outSize > UINT32_MAX)
        return false;
    // zlib wants a non-null destination even for an empty result.
    uint8_t dummy = 0;
    uLongf destLen = static_cast<uLongf>(outSize);
    const int rc = uncompress(outSize ? static_cast<Bytef*>(out) : &dummy, &destLen,
                              static_cast<const Bytef*>(in), static_cast<uLong>(inSize));
    // uncompress fails by itself on a stream longer than outSize, but a shorter one gives Z_OK
    // with a smaller destLen. Where 100 bytes are expected and 90 arrive, only the length test
    // notices.
    return rc == Z_OK && destLen == outSize;
}

// --- Directory blocks -------------------------------------------------------

CPackDirEntry* packDirEntries(CPackDirectory* block) {
    // Head, entries and names share one allocation in that order, so the entries are found by
    // stepping over the head.
    return reinterpret_cast<CPackDirEntry*>(reinterpret_cast<uint8_t*>(block) + sizeof(CPackDirectory));
}

int packDirCount(const CPackDirectory* block) {
    return block ? static_cast<int>(block->count) : 0;
}

static_assert(sizeof(CPackDirectory) % alignof(CPackDirEntry) == 0, "entries follow the head aligned");

namespace {

// Reads count bytes through the callback a slice at a time, so a header
// that promises more than the source holds costs no more memory than the
// source gave before it ran dry.
constexpr uint32_t kPackReadSlice = 64 * 1024;

bool readSliced(PackReadFn read, void* user, uint64_t count, std::vector<uint8_t>& out) {
    // A count of 150000 is read as 65536, 65536 and 18928 bytes. After a failed read, out still
    // includes the slice that failed, so the caller must discard it.
    out.clear();
    while (out.size() < count) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kPackReadSlice, count - out.size()));
        const size_t at = out.size();
        out.resize(at + n);
        if (read(out.data() + at, n, user) != 0)
            return false;
    }
    return true;
}

// Inflates a whole zlib stream whose result must be exactly size bytes,
// growing the output only as the stream gives bytes.
bool inflateSliced(const std::vector<uint8_t>& in, uint32_t size, std::vector<uint8_t>& out) {
    out.clear();
    // Zeroed fields select zlib's own allocator. The loop below leaves by break rather than
    // return, so that inflateEnd gets to release the state.
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        // Full output with rc still Z_OK may only mean that the stream's end and checksum are
        // unread. The probe reads them: reaching the end with the spare byte untouched is success,
        // while a byte written there proves the stream too long.
        if (out.size() >= size) {
            // Room for one byte more, to see a stream that does not end here.
            uint8_t extra = 0;
            z.next_out = &extra;
            z.avail_out = 1;
            rc = inflate(&z, Z_FINISH);
            if (z.avail_out == 0)
                rc = Z_DATA_ERROR;
            break;
        }
        const size_t at = out.size();
        out.resize(at + std::min<size_t>(kPackReadSlice, size - at));
        z.next_out = out.data() + at;
        z.avail_out = static_cast<uInt>(out.size() - at);
        rc = inflate(&z, Z_NO_FLUSH);
        // Cut back to what inflate really wrote, because out.size() serves as the running count.
        out.resize(out.size() - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break;   // the stream is cut short
    }
    inflateEnd(&z);
    // A stream that ends early, say after 40 of 50 promised bytes, also gives Z_STREAM_END, so the
    // size is compared as well.
    return rc == Z_STREAM_END && out.size() == size;
}

}  // namespace

// Gives 0 and one malloc block, which a single std::free releases with its entries and names, or
// -1 with *out null. The callback must return 0 only when it delivered all the bytes asked for. On
// success it has consumed just the header and tables, so its next byte is the first of the data
// area.
int readPackDirectory(PackReadFn read, CPackDirectory** out, void* user) {
    *out = nullptr;
    uint8_t raw[kPackHeaderSize];
    if (read(raw, kPackHeaderSize, user) != 0)
        return -1;
    CPackHeader h;
    decodePackHeader(raw, h);
    std::string error;
    if (h.version != kPackVersion || !checkPackHeader(h, UINT64_MAX, error))
        return -1;

    // The callbacks cannot say how many bytes the source holds, so the
    // tables are read before anything is sized from the header: what they
    // take is bounded by what the source really gave.
    std::vector<uint8_t> packed, table, names;
    if (!readSliced(read, user, h.nameTablePackedSize, packed) ||
        !inflateSliced(packed, h.nameTableSize, names) ||
        !checkPackNameTable(names.data(), h.nameTableSize, error))
        return -1;
    // Assigning a new vector gives the memory back before the entry table is read; clear() would
    // keep it.
    packed = std::vector<uint8_t>();
    if (!readSliced(read, user, uint64_t{kPackEntrySize} * h.entryCount, table))
        return -1;

    const uint64_t blockSize = sizeof(CPackDirectory) + uint64_t{sizeof(CPackDirEntry)} * h.entryCount +
                               h.nameTableSize;
    if (blockSize > SIZE_MAX)
        return -1;
    auto* block = static_cast<CPackDirectory*>(std::malloc(static_cast<size_t>(blockSize)));
    if (!block)
        return -1;
    block->count = h.entryCount;
    block->nameTableSize = h.nameTableSize;
    CPackDirEntry* entries = packDirEntries(block);
    // The names follow the entries, which point into them. Copying the block's bytes elsewhere
    // would leave those pointers aimed at the old block.
    char* blockNames = reinterpret_cast<char*>(entries + h.entryCount);
    std::memcpy(blockNames, names.data(), h.nameTableSize);
    for (uint32_t i = 0; i < h.entryCount; ++i) {
        CPackEntryRecord e;
        decodePackEntry(table.data() + size_t{kPackEntrySize} * i, e);
        if (!checkPackEntry(e, i, h, UINT64_MAX, error)) {
            // The caller does not own the block until *out is set, so a refused entry has to free
            // it here.
            std::free(block);
            return -1;
        }
        entries[i] = CPackDirEntry{blockNames + e.nameOffset, e.storedSize, e.size, e.contentHash, e.dataOffset};
    }
    *out = block;
    return 0;
}

// stride is the distance between records, so larger structs can be passed as long as they begin
// with the layout of a CPackDirRecord, as buildPack does with CPackDirEntry. Output written before
// a failure is not taken back.
int writePackDirectory(PackWriteFn write, const void* entries, int count, int stride, void* user) {
    if (count <= 0 || !entries || stride < static_cast<int>(sizeof(CPackDirRecord)))
        return -1;
    const uint8_t* base = static_cast<const uint8_t*>(entries);
    auto record = [&](int i) {
        CPackDirRecord r;
        std::memcpy(&r, base + static_cast<size_t>(i) * static_cast<size_t>(stride), sizeof(r));
        return r;
    };

    // The unpacked name table, names in entry order.
    std::vector<uint8_t> names;
    for (int i = 0; i < count; ++i) {
        const CPackDirRecord r = record(i);
        if (!r.name)
            return -1;
        // The + 1 takes the terminator along; it separates the names and gives checkPackNameTable
        // its final zero.
        names.insert(names.end(), r.name, r.name + std::strlen(r.name) + 1);
    }
    if (names.empty() || names.size() > UINT32_MAX)
        return -1;

    // compressBound gives room for the worst case. compress2 then sets packedSize to the real
    // length, and only that much of packed is written.
    uLongf packedSize = compressBound(static_cast<uLong>(names.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, names.data(), static_cast<uLong>(names.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return -1;

    CPackHeader h;
    h.entryCount = static_cast<uint32_t>(count);
    h.nameTableSize = static_cast<uint32_t>(names.size());
    h.nameTablePackedSize = static_cast<uint32_t>(packedSize);
    const uint64_t tableEnd = packEntryTableEnd(h);
    if (tableEnd > UINT32_MAX)
        return -1;
    h.dataOffset = static_cast<uint32_t>(tableEnd);

    uint8_t raw[kPackHeaderSize];
    encodePackHeader(h, raw);
    if (write(raw, kPackHeaderSize, user) != 0 || write(packed.data(), h.nameTablePackedSize, user) != 0)
        return -1;

    // Members lie back to back in entry order. With data at 200 and stored sizes 10, 0 and 5 they
    // start at 200, 210 and 210, so the caller must write their bytes in this order. Name offsets
    // grow likewise: "a.txt" then "b" gives 0 and 6.
    uint64_t dataOffset = h.dataOffset;
    uint32_t nameOffset = 0;
    for (int i = 0; i < count; ++i) {
        const CPackDirRecord r = record(i);
        // Every member must start at an offset a 32-bit entry can hold.
        if (dataOffset > UINT32_MAX)
            return -1;
        CPackEntryRecord e;
        e.storedSize = r.storedSize;
        e.dataOffset = static_cast<uint32_t>(dataOffset);
        e.size = r.size;
        e.contentHash = r.contentHash;
        e.nameOffset = nameOffset;
        uint8_t rawEntry[kPackEntrySize];
        encodePackEntry(e, rawEntry);
        if (write(rawEntry, kPackEntrySize, user) != 0)
            return -1;
        dataOffset += r.storedSize;
        nameOffset += static_cast<uint32_t>(std::strlen(r.name) + 1);
    }
    return 0;
}

// --- Whole packs in memory ---------------------------------------------------

namespace {

int appendToVector(const void* buffer, uint32_t count, void* user) {
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    out->insert(out->end(), p, p + count);
    return 0;
}

// content points into the caller's member list, which must stay unchanged while the pack is built.
struct CBuildMember {
    std::string                 path;
    uint32_t                    hash;
    const std::vector<uint8_t>* content;
    std::vector<uint8_t>        packed;   // empty when stored as is
};

}  // namespace

// out is emptied first and is empty again after any failure reported by false; error is set only
// then.
bool buildPack(const std::vector<CPackSource>& members, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    if (members.empty()) {
        error = "a pack needs at least one member";
        return false;
    }
    std::vector<CBuildMember> list;
    list.reserve(members.size());
    for (const CPackSource& m : members) {
        char path[kFilePathMax];
        if (!normalizePath(path, sizeof(path), m.path.c_str()) || path[0] == 0) {
            error = formatText("member path \"%s\" is empty or longer than %d characters", m.path.c_str(),
                               static_cast<int>(kFilePathMax) - 1);
            return false;
        }
        // A leading separator survives normalisation; packs hold relative paths.
        if (!isSafeMemberPath(path)) {
            error = formatText("member path \"%s\" is absolute, climbs out with \"..\" or holds control characters",
                               m.path.c_str());
            return false;
        }
        if (m.bytes.size() > UINT32_MAX) {
            error = formatText("member \"%s\" is larger than 4 GiB", m.path.c_str());
            return false;
        }
        // The hash is taken from the normalised path, the form look-ups use, so a member given as
        // "Data\A.txt" is found as "data/a.txt".
        list.push_back(CBuildMember{path, nameHash(path), &m.bytes, {}});
    }
    // Sorting makes the pack independent of the order the members were given in, and brings equal
    // paths together for the test below.
    std::sort(list.begin(), list.end(),
              [](const CBuildMember& a, const CBuildMember& b) { return a.path < b.path; });
    for (size_t i = 1; i < list.size(); ++i) {
        if (list[i].path == list[i - 1].path) {
            error = formatText("member \"%s\" is given twice", list[i].path.c_str());
            return false;
        }
    }
    {
        // Different paths can still share a hash, and look-ups go by hash alone, so one of the two
        // could not be reached. Sorting by hash puts such pairs side by side.
        std::vector<std::pair<uint32_t, const std::string*>> byHash;
        for (const CBuildMember& m : list)
            byHash.push_back({m.hash, &m.path});
        std::sort(byHash.begin(), byHash.end());
        for (size_t i = 1; i < byHash.size(); ++i) {
            if (byHash[i].first == byHash[i - 1].first) {
                error = formatText("members \"%s\" and \"%s\" share the path hash %08x; rename one",
                                   byHash[i - 1].second->c_str(), byHash[i].second->c_str(), byHash[i].first);
                return false;
            }
        }
    }

    std::vector<CPackDirEntry> records;
    records.reserve(list.size());
    uint64_t total = 0;
    for (CBuildMember& m : list) {
        const std::vector<uint8_t>& content = *m.content;
        const uint8_t empty = 0;
        // data() of an empty vector may be null, so the hash gets a real address with length 0.
        const uint8_t* bytes = content.empty() ? &empty : content.data();
        if (!content.empty()) {
            uLongf packedSize = compressBound(static_cast<uLong>(content.size()));
            m.packed.resize(packedSize);
            if (compress2(m.packed.data(), &packedSize, bytes, static_cast<uLong>(content.size()),
                          Z_DEFAULT_COMPRESSION) != Z_OK) {
                error = formatText("member \"%s\" could not be compressed", m.path.c_str());
                return false;
            }
            m.packed.resize(packedSize);
            // The compressed form is kept only when it is smaller, since stored < size is what
            // marks a compressed member. If 10 bytes pack to 18, the member is stored as it is
            // with both sizes 10.
            if (m.packed.size() >= content.size())
                m.packed.clear();
        }
        const uint32_t size = static_cast<uint32_t>(content.size());
        const uint32_t stored = m.packed.empty() ? size : static_cast<uint32_t>(m.packed.size());
        // The hash covers the uncompressed content. The name points into m.path, so list must not
        // change until the directory is written. The final 0 is the data offset, which
        // writePackDirectory works out.
        records.push_back(CPackDirEntry{m.path.c_str(), stored, size, nameHashBytes(bytes, content.size()), 0});
        total += stored;
    }

    // writePackDirectory only ensures that members start within 32 bits; adding total also holds
    // the end of the last one to that limit.
    if (writePackDirectory(appendToVector, records.data(), static_cast<int>(records.size()),
                           static_cast<int>(sizeof(CPackDirEntry)), &out) != 0 ||
        out.size() + total > UINT32_MAX) {
        out.clear();
        error = "the pack would be larger than 4 GiB";
        return false;
    }
    out.reserve(static_cast<size_t>(out.size() + total));
    // This must follow the order of records, because the offsets already written depend on it.
    for (const CBuildMember& m : list) {
        const std::vector<uint8_t>& bytes = m.packed.empty() ? *m.content : m.packed;
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return true;
}

// --- Tar headers --------------------------------------------------------------

int readTarHeader(PackReadFn read, char* name, uint64_t* size, void* user) {
    // name needs room for 101 bytes. The result is 0 for a member, -1 when the read fails or
    // nothing follows the name field, and -2 for a header that cannot be used. size stays 0 unless
    // the result is 0, though name may already hold text.
    uint8_t block[kTarBlockSize];
    name[0] = 0;
    *size = 0;
    if (read(block, kTarBlockSize, user) != 0)
        return -1;
    // A tar name that fills its 100 bytes has no terminator in the field, so one is added behind
    // it.
    std::memcpy(name, block, 100);
    name[100] = 0;
    bool allZero = true;
    for (size_t i = 100; i < kTarBlockSize && allZero; ++i)
        allZero = block[i] == 0;
    if (allZero)
        return -1;

    // Size: octal digits after optional blanks, ended by a blank, a zero byte
    // or the end of the 12-byte field.
    const uint8_t* field = block + 124;
    size_t i = 0;
    while (i < 12 && field[i] == ' ')
        ++i;
    // The digits "00000001750" give 512 + 7 * 64 + 5 * 8 = 1000. Twelve octal digits make at most
    // 36 bits, so value cannot overflow.
    uint64_t value = 0;
    size_t digits = 0;
    while (i < 12 && field[i] >= '0' && field[i] <= '7') {
        value = value * 8 + static_cast<uint64_t>(field[i] - '0');
        ++i;
        ++digits;
    }
    // Refuses a field with no digits, and one where something else follows them, such as "12x".
    if (digits == 0 || (i < 12 && field[i] != ' ' && field[i] != 0))
        return -2;
    if (!isSafeMemberPath(name))
        return -2;
    *size = value;
    return 0;
}

uint32_t tarPadding(uint64_t size) {
    // With tar's 512-byte blocks, 1000 bytes need 24 more. The outer remainder turns a full block
    // into 0, so sizes 0 and 1024 need none.
    return static_cast<uint32_t>((kTarBlockSize - size % kTarBlockSize) % kTarBlockSize);
}

// buildPack passes normalised paths but readTarHeader passes raw ones, so both separators and both
// letter cases are tested.
bool isSafeMemberPath(const char* path) {
    if (!path || path[0] == 0)
        return false;
    if (path[0] == '/' || path[0] == '\\')
        return false;
    if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':')
        return false;
    // Two dots are refused anywhere, so a name such as "a..b" fails too.
    if (std::strstr(path, ".."))
        return false;
    for (const char* p = path; *p; ++p) {
        // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20; the
        // cast lets them pass.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}
