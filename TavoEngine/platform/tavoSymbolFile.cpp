/*
 * Builds a symbol file from a text listing and later answers which symbol an address falls in. On
 * the writing side parseSymbolListing collects symbols, encodeSymbolFile lays them out as a search
 * tree followed by the names, and writeSymbolFile stores the bytes. On the reading side
 * readSymbolFile checks the file and loads the tree into g_table, symbolLookup walks it, and
 * symbolText fetches the name from the file, which stays open for that. The single table is shared
 * without a lock, and loading or closing replaces it whole.
 */
#include "TavoEngine/platform/tavoSymbolFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Only its address is used; the char itself is not read.
extern "C" char __executable_start;   // the program's load address (GNU linkers)

namespace {

struct SymbolTable {
    std::vector<CSymbolEntry> entries;
    std::vector<uint32_t>     fileWords;
    // -1 means no table is loaded. Otherwise the table owns this descriptor until closeSymbolFile.
    int                       fd         = -1;
    uint64_t                  fileSize   = 0;
    uint32_t                  textBase   = 0;
    uint32_t                  secondBase = 0;
    uint64_t                  imageBase  = 0;
    int64_t                   relocation = 0;
};

SymbolTable        g_table;
// symbolText recognises this entry by its address, so callers must pass on the reference they got
// from symbolLookup, not a copy.
const CSymbolEntry g_noEntry{};

// Little-endian encoding.
void putU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putU64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t getU32(const uint8_t* p) {
    // Each byte is widened to unsigned before shifting, so a high top byte does not shift into the
    // sign bit of an int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t getU64(const uint8_t* p) { return static_cast<uint64_t>(getU32(p)) | (static_cast<uint64_t>(getU32(p + 4)) << 32); }

// Emits sorted[lo, hi) as a pre-order tree. The root is the upper middle,
// so every node with children has a left subtree (a left count of 0 means
// a leaf to the lookup).
void emitTree(const std::vector<const CSymbolSource*>& sorted, const std::vector<uint32_t>& textOffsets, size_t lo,
              size_t hi, std::vector<uint8_t>& out) {
    if (lo >= hi) return;
    // Five sorted symbols 0 to 4 come out in the order 2, 1, 0, 4, 3 with left counts 2, 1, 0, 1,
    // 0. A left child directly follows its parent, and a right child sits left count + 1 places
    // after it.
    const size_t         mid = lo + (hi - lo) / 2;
    const CSymbolSource& s   = *sorted[mid];
    // The field order and widths must match the offsets readSymbolFile decodes: 0, 8, 12, 16, 18
    // and 20.
    putU64(out, s.address);
    putU32(out, static_cast<uint32_t>(mid - lo));
    putU32(out, textOffsets[mid]);
    putU16(out, 0);
    putU16(out, s.line);
    putU32(out, 0);
    emitTree(sorted, textOffsets, lo, mid, out);
    emitTree(sorted, textOffsets, mid + 1, hi, out);
}

bool readExactly(int fd, void* buffer, size_t size) {
    uint8_t* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        // read may deliver less than asked, so the loop continues where it stopped; end of file
        // before size bytes counts as failure.
        const ssize_t n = ::read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::vector<uint8_t> encodeSymbolFile(const std::vector<CSymbolSource>& symbols, uint64_t imageBase) {
    std::vector<const CSymbolSource*> sorted;
    sorted.reserve(symbols.size());
    for (const CSymbolSource& s : symbols) sorted.push_back(&s);
    // The sort is stable and unique keeps the first of equals, so of several symbols at one
    // address the one given first survives.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CSymbolSource* a, const CSymbolSource* b) { return a->address < b->address; });
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const CSymbolSource* a, const CSymbolSource* b) { return a->address == b->address; }),
                 sorted.end());

    std::string           texts;
    std::vector<uint32_t> textOffsets;
    textOffsets.reserve(sorted.size());
    for (const CSymbolSource* s : sorted) {
        textOffsets.push_back(static_cast<uint32_t>(texts.size()));
        // A line break ends a name for symbolText, so one inside a name becomes a space. The names
        // "ab" and "c" are stored at offsets 0 and 3.
        for (char c : s->name) texts += (c == '\n' || c == '\r') ? ' ' : c;
        texts += '\n';
    }

    const uint32_t       count    = static_cast<uint32_t>(sorted.size());
    const uint32_t       textBase = static_cast<uint32_t>(kSymbolHeaderSize + kSymbolEntrySize * count);
    std::vector<uint8_t> out;
    out.reserve(textBase + texts.size());
    // The header fields land at offsets 0, 4, 6, 10 and 14, where readSymbolFile looks for them.
    putU32(out, count);
    putU16(out, 0);   // no file words
    putU32(out, textBase);
    putU32(out, 0);
    putU64(out, imageBase);
    emitTree(sorted, textOffsets, 0, sorted.size(), out);
    out.insert(out.end(), texts.begin(), texts.end());
    return out;
}

bool writeSymbolFile(const char* path, const std::vector<uint8_t>& bytes) {
    if (path == nullptr) return false;
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its result matters
    // because buffered bytes may only fail to reach the disk then.
    return std::fclose(f) == 0 && written;
}

void parseSymbolListing(const std::string& listing, std::vector<CSymbolSource>& out, uint64_t& imageBase) {
    imageBase = 0;
    size_t at = 0;
    while (at < listing.size()) {
        size_t end = listing.find('\n', at);
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();

        size_t i = 0;
        while (i < line.size() && isHexDigit(line[i])) ++i;
        // Wants hex digits, a space, one type letter, a space and the name: in "1000 T main" i is
        // 4, the type is at 5 and the name starts at 6. More than 16 digits would not fit 64 bits.
        // Other lines are skipped.
        if (i == 0 || i > 16 || i + 3 > line.size() || line[i] != ' ' || line[i + 2] != ' ') continue;
        const uint64_t    address = std::strtoull(line.substr(0, i).c_str(), nullptr, 16);
        const char        type    = line[i + 1];
        const std::string name    = line.substr(i + 3);
        if (name.empty()) continue;
        // Tested before the type letter, so the base is found whatever type the listing gives it;
        // it is not added as a symbol.
        if (name == "__executable_start") {
            imageBase = address;
            continue;
        }
        if (type == 'T' || type == 't' || type == 'W' || type == 'w') {
            CSymbolSource s;
            s.address = address;
            s.name    = name;
            out.push_back(s);
        }
    }
}

void closeSymbolFile() {
    if (g_table.fd >= 0) ::close(g_table.fd);
    g_table = SymbolTable();
}

bool readSymbolFile(const char* path, bool relocate) {
    // The old table goes first, so after a failed read nothing is loaded.
    closeSymbolFile();
    if (path == nullptr) return false;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;

    SymbolTable t;
    t.fd = fd;
    struct stat st;
    uint8_t     header[kSymbolHeaderSize];
    bool        ok = ::fstat(fd, &st) == 0 && st.st_size >= 0 && readExactly(fd, header, sizeof header);
    uint32_t    count = 0;
    uint16_t    files = 0;
    if (ok) {
        t.fileSize   = static_cast<uint64_t>(st.st_size);
        count        = getU32(header);
        files        = getU16(header + 4);
        t.textBase   = getU32(header + 6);
        t.secondBase = getU32(header + 10);
        t.imageBase  = getU64(header + 14);
        const uint64_t tablesEnd =
            kSymbolHeaderSize + static_cast<uint64_t>(count) * kSymbolEntrySize + static_cast<uint64_t>(files) * 4u;
        // Checked before anything is allocated, so a damaged count cannot ask for more memory than
        // the file's size justifies. A gap between the tables and the names is accepted.
        ok = tablesEnd <= t.fileSize && t.textBase >= tablesEnd && t.textBase <= t.fileSize;
    }
    if (ok) {
        std::vector<uint8_t> raw(static_cast<size_t>(count) * kSymbolEntrySize + static_cast<size_t>(files) * 4u);
        // Continues from the file position the header read left, directly at the entries.
        ok = readExactly(fd, raw.data(), raw.size());
        t.entries.resize(count);
        for (uint32_t i = 0; ok && i < count; ++i) {
            const uint8_t* p = raw.data() + static_cast<size_t>(i) * kSymbolEntrySize;
            CSymbolEntry&  e = t.entries[i];
            e.address    = getU64(p);
            e.leftCount  = getU32(p + 8);
            e.textOffset = getU32(p + 12);
            e.spare16    = getU16(p + 16);
            e.line       = getU16(p + 18);
            e.spare32    = getU32(p + 20);
            // The left subtree must lie inside the table, the text inside the file.
            ok = static_cast<uint64_t>(i) + 1 + e.leftCount <= count &&
                 static_cast<uint64_t>(t.textBase) + e.textOffset < t.fileSize;
        }
        for (uint16_t i = 0; ok && i < files; ++i)
            t.fileWords.push_back(getU32(raw.data() + static_cast<size_t>(count) * kSymbolEntrySize + 4u * i));
    }
    if (!ok) {
        ::close(fd);
        return false;
    }
    if (relocate)
        t.relocation = static_cast<int64_t>(t.imageBase - reinterpret_cast<uintptr_t>(&__executable_start));
    // SymbolTable has no destructor that closes fd, so the move simply hands the descriptor to
    // g_table; the failure path above has to close it by hand.
    g_table = std::move(t);
    return true;
}

bool symbolFileLoaded() { return g_table.fd >= 0; }

int64_t symbolRelocation() { return g_table.relocation; }

// The reference points into the loaded table and dies with the next readSymbolFile or
// closeSymbolFile.
const CSymbolEntry& symbolLookup(uint64_t address) {
    const std::vector<CSymbolEntry>& entries = g_table.entries;
    if (g_table.fd < 0 || entries.empty()) return g_noEntry;
    // Turns a running address into a file address. With image base 0 and the program loaded at
    // 0x10000000, 0x10001234 becomes 0x1234; the unsigned sum wraps correctly for a negative
    // relocation.
    const uint64_t a    = address + static_cast<uint64_t>(g_table.relocation);
    size_t         i    = 0;
    size_t         best = 0;
    for (;;) {
        const CSymbolEntry& e = entries[i];
        if (e.leftCount == 0) return a >= e.address ? e : entries[best];
        if (e.address == a) return e;
        if (a < e.address) {
            i += 1;
        } else {
            // The nearest symbol at or below the address so far. A node without a right child
            // steps into a later subtree whose addresses are all higher, so best stands. With 30,
            // 20, 10, 50, 40 stored, looking up 25 visits 30, 20, 50 and 40 and answers 20.
            best = i;
            i += static_cast<size_t>(e.leftCount) + 1;
        }
        // A step right from the last node on the tree's right edge leaves the table.
        if (i >= entries.size()) return entries[best];
    }
}

void symbolText(const CSymbolEntry& entry, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return;
    static const char kUnknown[] = "<unknown>";
    ssize_t           got        = -1;
    if (g_table.fd >= 0 && &entry != &g_noEntry)
        got = ::pread(g_table.fd, buffer, size - 1, static_cast<off_t>(g_table.textBase) + entry.textOffset);
    if (got <= 0) {
        std::strncpy(buffer, kUnknown, size - 1);
        buffer[size - 1] = '\0';
        return;
    }
    // The name ends at a semicolon, line end or zero, or is cut at size - 1 bytes; the read left
    // one byte free for the terminator.
    size_t n = 0;
    while (n < static_cast<size_t>(got) && buffer[n] != ';' && buffer[n] != '\n' && buffer[n] != '\r' &&
           buffer[n] != '\0')
        ++n;
    buffer[n] = '\0';
}
