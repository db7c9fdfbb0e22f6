/*
 * Mounts pack files and serves their members to readers by a hash of the normalised path. Mounting
 * checks the header, the inflated name table and the entry table, then keeps a hash-sorted index
 * and, with the pack cache on, the whole file in memory. Opening a path consults the list of known
 * misses, then searches the packs in mount order; the bytes come from the whole-file copy, a
 * member's cache or the file on disk. Packs, misses, switches, last error and counters share one
 * state object that has no lock.
 */
#include "TavoEngine/files/tavoFile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "TavoEngine/core/tavoAlloc.h"
#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFileHandles.h"
#include "TavoEngine/files/tavoPack.h"

namespace {

// --- Entry pool "TavoFileEntry" ------------------------------------------------

class CPackEntryPool {
public:
    static constexpr size_t kBlock = 512;
    const char* Name() const { return "TavoFileEntry"; }

    // Hands out a reset entry, adding a block of 512 when the free list is empty. Entry addresses
    // stay valid as the pool grows, because blocks_ moves only the pointers to the blocks.
    CPackEntry* Take() {
        if (free_.empty()) {
            blocks_.push_back(std::make_unique<CPackEntry[]>(kBlock));
            CPackEntry* block = blocks_.back().get();
            // Pushed from the back so that pop_back hands out block[0] first, then block[1] and so
            // on.
            for (size_t i = kBlock; i-- > 0;)
                free_.push_back(&block[i]);
        }
        CPackEntry* e = free_.back();
        free_.pop_back();
        *e = CPackEntry{};
        return e;
    }
    // The entry's cache must be released before this call: Take overwrites the whole entry, and
    // the pointer would be lost.
    void Give(CPackEntry* e) { free_.push_back(e); }

private:
    std::vector<std::unique_ptr<CPackEntry[]>> blocks_;
    std::vector<CPackEntry*>                   free_;
};

CPackEntryPool& entryPool() {
    static CPackEntryPool pool;
    return pool;
}

// --- Module state ---------------------------------------------------------------

struct CFileLayer {
    std::vector<CPack*>   packs;      // mount order = search order
    std::vector<uint32_t> missing;    // path hashes found nowhere since the last mount
    // When off, mountPack, fileOpen and fileExistsInPacks answer false; readPackFile and
    // listPackFolder do not look at it.
    bool                  enableTavoFS = true;
    bool                  packCache    = true;
    std::string           lastError;
    CFileLayerStats       stats;
};

CFileLayer& layer() {
    static CFileLayer state;
    return state;
}

void reportFileError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Keeps the text for lastFileError and prints it to stderr; vsnprintf cuts it at 1023 characters.
void reportFileError(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    layer().lastError = text;
    std::fprintf(stderr, "tavoFile: %s\n", text);
}

// A short read counts as failure, so callers never go on with a partly filled buffer.
bool readExact(uint16_t handle, void* buffer, size_t count) {
    return fileRead(handle, buffer, count) == count;
}

// out must have room for e.size bytes. The counter rises before the attempt, so failed inflations
// are counted too.
bool inflateMember(const uint8_t* stream, const CPackEntry& e, uint8_t* out) {
    ++layer().stats.inflates;
    return inflateExact(stream, e.storedSize, out, e.size);
}

}  // namespace

// --- CPack ----------------------------------------------------------------------

bool CPack::LoadIndex(uint16_t handle, std::string& error) {
    // Makes the call repeatable: entries and buffers of an earlier load go back first.
    Release();
    // The :: is required: the new variable already hides the function of the same name in its own
    // initialiser.
    const int64_t fileSize = ::fileSize(handle);
    uint8_t raw[kPackHeaderSize];
    if (fileSize < 0 || fileSeek(handle, 0, kFileSeekStart) != 0 || !readExact(handle, raw, sizeof(raw))) {
        error = "the file is shorter than a pack header";
        return false;
    }
    CPackHeader h;
    decodePackHeader(raw, h);
    if (!checkPackHeader(h, static_cast<uint64_t>(fileSize), error))
        return false;

    // The packed table and the entries lie inside the file (checked above);
    // the unpacked size is only bounded by the deflate ratio, so that block
    // is taken without zero-filling and inflate alone touches it.
    std::vector<uint8_t> packed(h.nameTablePackedSize);
    names_ = static_cast<char*>(allocate(h.nameTableSize));
    // There is no seek between the reads: the packed name table follows the header directly, and
    // the entry table follows the names, so this order must stay.
    if (!names_ || !readExact(handle, packed.data(), packed.size()) ||
        !inflateExact(packed.data(), packed.size(), names_, h.nameTableSize)) {
        error = "the name table does not inflate to its recorded size";
        Release();
        return false;
    }
    if (!checkPackNameTable(reinterpret_cast<const uint8_t*>(names_), h.nameTableSize, error)) {
        Release();
        return false;
    }

    // The 64-bit factor keeps the product from wrapping at 32 bits for a large entry count.
    std::vector<uint8_t> table(uint64_t{kPackEntrySize} * h.entryCount);
    if (!readExact(handle, table.data(), table.size())) {
        error = "the entry table is cut short";
        Release();
        return false;
    }
    index_.reserve(h.entryCount);
    for (uint32_t i = 0; i < h.entryCount; ++i) {
        CPackEntryRecord r;
        decodePackEntry(table.data() + uint64_t{kPackEntrySize} * i, r);
        // Has to pass before nameOffset is used below to index into names_.
        if (!checkPackEntry(r, i, h, static_cast<uint64_t>(fileSize), error)) {
            Release();
            return false;
        }
        // From here the entry belongs to this pack; once it is in index_, Release returns it to
        // the pool.
        CPackEntry* e = entryPool().Take();
        e->storedSize = r.storedSize;
        e->dataOffset = r.dataOffset;
        e->size = r.size;
        e->contentHash = r.contentHash;
        e->nameOffset = r.nameOffset;
        index_.push_back({nameHash(names_ + r.nameOffset), e});
    }
    // Descending by hash: Find's binary search depends on this order, and equal hashes end up side
    // by side for the check below.
    std::sort(index_.begin(), index_.end(),
              [](const IndexPair& a, const IndexPair& b) { return a.first > b.first; });
    // Two members under one hash: one of them could never be read, and the
    // writer never produces it, so the pack is damaged.
    for (size_t i = 1; i < index_.size(); ++i) {
        if (index_[i].first == index_[i - 1].first) {
            char text[kFilePathMax * 2 + 64];
            // Formatted before Release, which frees the names and gives the entries back.
            std::snprintf(text, sizeof(text), "members \"%.259s\" and \"%.259s\" share the path hash %08x",
                          PathOf(*index_[i - 1].second), PathOf(*index_[i].second), index_[i].first);
            error = text;
            Release();
            return false;
        }
    }
    return true;
}

// The members are set only after a complete read, so a failed load leaves no whole-file copy and
// readMember falls back to the other sources.
bool CPack::LoadWholeFile(uint16_t handle) {
    release(wholeFile_);
    wholeFile_ = nullptr;
    wholeFileSize_ = 0;
    const int64_t size = ::fileSize(handle);
    if (size < 0 || fileSeek(handle, 0, kFileSeekStart) != 0)
        return false;
    auto* copy = static_cast<uint8_t*>(allocate(static_cast<size_t>(size)));
    if (!copy || !readExact(handle, copy, static_cast<size_t>(size))) {
        release(copy);
        return false;
    }
    wholeFile_ = copy;
    wholeFileSize_ = static_cast<size_t>(size);
    return true;
}

// Also cleans up after a LoadIndex that stopped halfway. Readers attached to a member cache or to
// the whole-file copy without owning it point into memory freed here, so they must be done by
// then.
void CPack::Release() {
    for (IndexPair& p : index_) {
        release(p.second->cache);
        p.second->cache = nullptr;
        entryPool().Give(p.second);
    }
    index_.clear();
    index_.shrink_to_fit();
    release(names_);
    names_ = nullptr;
    release(wholeFile_);
    wholeFile_ = nullptr;
    wholeFileSize_ = 0;
}

// With hashes 9, 7, 4, a search for 7 skips 9 and stops at 7; a search for 5 stops at 4, which
// differs, and gives null.
CPackEntry* CPack::Find(uint32_t pathHash) const {
    // Descending order: the first pair whose hash is not above pathHash.
    auto it = std::lower_bound(index_.begin(), index_.end(), pathHash,
                               [](const IndexPair& p, uint32_t h) { return p.first > h; });
    if (it == index_.end() || it->first != pathHash)
        return nullptr;
    return it->second;
}

// --- Mounting -------------------------------------------------------------------

bool mountPack(const char* fileName) {
    CFileLayer& s = layer();
    if (!s.enableTavoFS || !fileName)
        return false;
    // A path missed earlier may exist in the new pack, so the misses are forgotten before anything
    // is loaded.
    s.missing.clear();

    // A pack mounted again keeps its search position: with A, B, C mounted, mounting "b" removes
    // index 1 and inserts the new pack there. The old one is gone even if the new one is then
    // refused.
    size_t place = s.packs.size();
    for (size_t i = 0; i < s.packs.size(); ++i) {
        if (strcasecmp(s.packs[i]->FileName().c_str(), fileName) == 0) {
            place = i;
            delete s.packs[i];
            s.packs.erase(s.packs.begin() + static_cast<long>(i));
            break;
        }
    }

    const uint16_t handle = fileOpenRead(fileName);
    // A file that does not open returns false without touching lastFileError; only a refused pack
    // is reported.
    if (handle == kNoFileHandle)
        return false;
    auto* pack = new CPack(fileName);
    std::string error;
    bool ok = pack->LoadIndex(handle, error);
    if (ok && s.packCache && !pack->LoadWholeFile(handle)) {
        error = "the file could not be read whole";
        ok = false;
    }
    fileClose(handle);
    if (!ok) {
        reportFileError("pack \"%s\" refused: %s", fileName, error.c_str());
        delete pack;
        return false;
    }
    s.packs.insert(s.packs.begin() + static_cast<long>(place), pack);
    return true;
}

// Pointers from mountedPack and readers that borrow pack memory are invalid after this.
void unmountAllPacks() {
    CFileLayer& s = layer();
    for (CPack* p : s.packs)
        delete p;
    s.packs.clear();
    s.missing.clear();
}

int mountedPackCount() {
    return static_cast<int>(layer().packs.size());
}

// Index 0 is the pack searched first; an index out of range gives null.
const CPack* mountedPack(int i) {
    const CFileLayer& s = layer();
    if (i < 0 || i >= static_cast<int>(s.packs.size()))
        return nullptr;
    return s.packs[static_cast<size_t>(i)];
}

// --- Reading --------------------------------------------------------------------

bool normalizePath(char* out, size_t outSize, const char* path) {
    if (!out || outSize == 0)
        return false;
    out[0] = 0;
    if (!path)
        return false;
    size_t n = 0;
    for (const char* p = path; *p; ++p) {
        char c = *p;
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        // Runs after the backslash conversion, so mixed runs collapse as well:
        // "Data\\/Maps//X.lvl" becomes "data/maps/x.lvl". A single leading slash is kept.
        if (c == '/' && n > 0 && out[n - 1] == '/')
            continue;
        // Keeps one place for the terminator: with outSize 4, "abc" fits and a fourth character
        // fails. A path too long yields "" rather than a cut one, which would hash as a different
        // file.
        if (n + 1 >= outSize) {
            out[0] = 0;
            return false;
        }
        out[n++] = c;
    }
    out[n] = 0;
    return true;
}

namespace {

// Tries the whole-file copy, then the member's cache, then the disk. The last argument of Attach
// is true only where nothing else keeps the buffer, so the reader takes it over.
bool readMember(const CPack& pack, CPackEntry& e, CMemReader& reader, int flags) {
    CFileLayer& s = layer();
    // Whole-file copy: flags change nothing.
    if (const uint8_t* whole = pack.WholeFile()) {
        const uint8_t* at = whole + e.dataOffset;
        if (!e.IsCompressed()) {
            reader.Attach(at, e.size, false);
            return true;
        }
        uint8_t* out = reader.Allocate(e.size);
        if (out && inflateMember(at, e, out))
            return true;
        reader.Reset();
        reportFileError("member \"%s\" of pack \"%s\" is damaged", pack.PathOf(e), pack.FileName().c_str());
        return false;
    }

    // Member cache.
    if (e.cache) {
        if (!e.cacheCompressed) {
            reader.Attach(e.cache, e.size, false);
            return true;
        }
        // A compressed cache saves the disk access but still inflates on each read, into memory
        // obtained through the reader.
        uint8_t* out = reader.Allocate(e.size);
        if (out && inflateMember(e.cache, e, out))
            return true;
        reader.Reset();
        reportFileError("member \"%s\" of pack \"%s\" is damaged", pack.PathOf(e), pack.FileName().c_str());
        return false;
    }

    // From the pack file.
    const uint16_t fp = fileOpenRead(pack.FileName().c_str());
    // The pack was readable when mounted, so failing to reopen it is treated as fatal instead of
    // as a missing member.
    if (!fileIsValid(fp))
        fatalError("fileIsValid(fp)", "tavoFile", 509, kHelpFiles, "Failed to open resource file %s",
                   pack.FileName().c_str());
    ++s.stats.packFileOpens;
    auto* content = static_cast<uint8_t*>(allocate(e.size));
    uint8_t* packed = nullptr;
    bool ok = content && fileSeek(fp, e.dataOffset, kFileSeekStart) == 0;
    if (ok && e.IsCompressed()) {
        packed = static_cast<uint8_t*>(allocate(e.storedSize));
        ok = packed && readExact(fp, packed, e.storedSize) && inflateMember(packed, e, content);
    } else if (ok) {
        ok = readExact(fp, content, e.size);
    }
    fileClose(fp);
    if (!ok) {
        release(content);
        release(packed);
        reader.Reset();
        reportFileError("member \"%s\" of pack \"%s\" could not be read whole", pack.PathOf(e),
                        pack.FileName().c_str());
        return false;
    }
    if (packed) {
        // Content wins when both flags are set, and the packed bytes are dropped. For a member
        // stored uncompressed packed is null, so kFileCacheCompressed alone caches nothing.
        if ((flags & kFileCacheCompressed) && !(flags & kFileCacheContent)) {
            e.cache = packed;
            e.cacheCompressed = true;
        } else {
            release(packed);
        }
    }
    // The entry now owns content and CPack::Release frees it; the reader only borrows it.
    if (flags & kFileCacheContent) {
        e.cache = content;
        e.cacheCompressed = false;
        reader.Attach(content, e.size, false);
    } else {
        reader.Attach(content, e.size, true);
    }
    return true;
}

}  // namespace

bool readPackFile(uint32_t pathHash, CMemReader& reader, int flags) {
    CFileLayer& s = layer();
    ++s.stats.packSearches;
    for (CPack* pack : s.packs) {
        // The first pack holding the hash decides: if its member cannot be read, later packs are
        // not tried.
        if (CPackEntry* e = pack->Find(pathHash))
            return readMember(*pack, *e, reader, flags);
    }
    reader.Reset();
    return false;
}

bool fileOpen(const char* path, CMemReader& reader, int flags) {
    CFileLayer& s = layer();
    char normalised[kFilePathMax];
    if (!normalizePath(normalised, sizeof(normalised), path)) {
        reader.Reset();
        return false;
    }
    const uint32_t hash = nameHash(normalised);
    // Spares a search through every pack for a path that has already failed.
    if (std::find(s.missing.begin(), s.missing.end(), hash) != s.missing.end())
        return false;
    if (s.enableTavoFS && readPackFile(hash, reader, flags))
        return true;
    // Requests for this hash now fail at once until mountPack or unmountAllPacks clears the list.
    s.missing.push_back(hash);
    return false;
}

// Looks only at the indexes: no member is read, and the list of misses is neither consulted nor
// extended.
bool fileExistsInPacks(const char* path) {
    const CFileLayer& s = layer();
    char normalised[kFilePathMax];
    if (!s.enableTavoFS || !normalizePath(normalised, sizeof(normalised), path))
        return false;
    const uint32_t hash = nameHash(normalised);
    for (const CPack* pack : s.packs) {
        if (pack->Find(hash))
            return true;
    }
    return false;
}

// folder uses "/" without one at the end, and extension comes without its dot. fn must not mount
// or unmount packs, since the loops walk the live lists.
void listPackFolder(const char* folder, const char* extension, ListPackFolderFn fn, void* user) {
    if (!folder || !extension || !fn)
        return;
    const size_t folderLength = std::strlen(folder);
    if (folderLength >= kFilePathMax)
        return;
    std::string prefix(folder);
    for (char& c : prefix) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    prefix += '/';
    const std::string suffix = std::string(".") + extension;
    // Equal slash counts leave out subfolders: "data/maps" gives depth 2, so "data/maps/a.lvl" is
    // listed and "data/maps/sub/b.lvl", with 3, is not.
    const long depth = std::count(prefix.begin(), prefix.end(), '/');

    const CFileLayer& s = layer();
    // Runs from the last pack to the first, the reverse of the reading order. A name present in
    // two packs is reported twice, and within a pack names come in hash order, not alphabetically.
    for (size_t i = s.packs.size(); i-- > 0;) {
        const CPack& pack = *s.packs[i];
        for (const CPack::IndexPair& pair : pack.Index()) {
            const char* path = pack.PathOf(*pair.second);
            const char* last = std::strrchr(path, '/');
            if (!last || std::count(path, path + std::strlen(path), '/') != depth)
                continue;
            if (std::strncmp(path, prefix.c_str(), prefix.size()) != 0 || !std::strstr(path, suffix.c_str()))
                continue;
            fn(last + 1, user);
        }
    }
}

// --- Switches and diagnostics -----------------------------------------------------

void setFileEnableTavoFS(bool on) { layer().enableTavoFS = on; }
bool fileEnableTavoFS() { return layer().enableTavoFS; }
// Takes effect at the next mountPack; packs already mounted keep or lack their copy as before.
void setPackCacheEnabled(bool on) { layer().packCache = on; }
bool packCacheEnabled() { return layer().packCache; }

// Refers to the live text: the next reported failure replaces it, and a success does not clear it.
const std::string& lastFileError() { return layer().lastError; }

const CFileLayerStats& fileLayerStats() { return layer().stats; }
void resetFileLayerStats() { layer().stats = CFileLayerStats{}; }
