#pragma once
// The file layer: every game data file comes from a mounted pack.
//
// Scripts, records, menus, levels, models, textures, sounds and web pages
// are all read through `fileOpen` by their path under the data tree
// ("data/gameScripts/config.txt"). The bytes come only from pack files
// (format in tavoPack.h) mounted at start-up: "varnBase.tpk" first, then
// "varn.tpk" and "varnPrivate.tpk". Loose files on disk are never read as
// game data; the disk is reached only through the handles of
// tavoFileHandles.h.
//
// Look-up. A path is normalised (A-Z lowered, '\' and '/' both become '/',
// runs of separators collapse to one; at most 259 characters, a longer path
// is never found) and hashed with the exact name hash. Packs are searched in
// mount order and the first pack holding the hash wins, so the base pack
// wins over later packs. Remounting a pack of the same name (ignoring case)
// keeps its place in the order. A hash found in no pack goes into the
// missing-file cache, so asking again costs one scan of that cache; every
// mount empties it.
//
// Reading. `fileOpen` fills a `CMemReader`. When the reader owns the bytes
// (a member inflated for this read, or read from disk without caching) the
// holder frees them; otherwise they point into a pack's whole-file copy or a
// member cache and stay valid until that pack is released.
//   - With the pack cache on (default; "/notpkcache" turns it off) a mount
//     reads the whole pack into memory: stored members are pointers into
//     it, compressed ones are inflated into a fresh buffer; flags do nothing.
//   - Without it, each read opens the pack file, unless the member is
//     cached: flags 1 keeps the inflated bytes (later reads point at them),
//     flags 2 keeps a compressed member's stream (later reads inflate it
//     without touching the disk), flags 0 keeps nothing.
//
// Trust. Packs come from patches. A mount checks every header field, every
// entry's name offset, data offset and sizes against the file and the name
// table, and that no two members share a path hash; the first broken rule
// refuses the whole pack (nothing of it is mounted) with a message on
// stderr, kept in `lastFileError`. A member whose stream does not inflate to
// exactly its recorded size is not delivered: `fileOpen` fails with a
// message. A mounted pack whose file can no longer be opened is fatal
// ("Failed to open resource file %s").
//
// File_EnableTavoFS (default on): when off, nothing mounts and every
// `fileOpen` fails.
//
// Main thread only; nothing is locked.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CMemReader;

constexpr size_t kFilePathMax = 260;   // normalised paths: 259 characters + terminator

// `fileOpen` flags.
enum EFileFlags : int {
    kFileNoCache         = 0,
    kFileCacheContent    = 1,   // keep the inflated bytes in the member cache
    kFileCacheCompressed = 2,   // keep a compressed member's stream in the member cache
};

// One member of a mounted pack. Entries come from the pool "TavoFileEntry".
struct CPackEntry {
    uint32_t storedSize      = 0;
    uint32_t dataOffset      = 0;
    uint32_t size            = 0;
    uint32_t nameOffset      = 0;
    uint32_t contentHash     = 0;
    uint8_t* cache           = nullptr;   // from allocate; freed with the pack
    bool     cacheCompressed = false;     // the cache holds the stored stream

    bool     IsCompressed() const  { return storedSize < size; }
};

// One mounted pack.
class CPack {
public:
    using IndexPair = std::pair<uint32_t, CPackEntry*>;

    explicit CPack(const char* fileName) : fileName_(fileName ? fileName : "") {}
    ~CPack()                                     { Release(); }
    CPack(const CPack&) = delete;
    CPack& operator=(const CPack&) = delete;

    // Reads and checks the index from an open read handle; false (with the
    // reason in error) leaves the pack empty.
    bool               LoadIndex(uint16_t handle, std::string& error);
    // Reads the whole file into the pack's copy; false leaves no copy.
    bool               LoadWholeFile(uint16_t handle);
    void               Release();

    CPackEntry*        Find(uint32_t pathHash) const;
    const char*        PathOf(const CPackEntry& e) const   { return names_ + e.nameOffset; }
    const std::string& FileName() const                     { return fileName_; }
    const std::vector<IndexPair>& Index() const              { return index_; }   // descending hash order
    const uint8_t*     WholeFile() const                    { return wholeFile_; }
    size_t             WholeFileSize() const                { return wholeFileSize_; }

private:
    std::string            fileName_;
    std::vector<IndexPair> index_;
    char*                  names_         = nullptr;   // the unpacked name table, from allocate
    uint8_t*               wholeFile_     = nullptr;
    size_t                 wholeFileSize_ = 0;
};

// Mounting.
bool        mountPack(const char* fileName);
void        unmountAllPacks();                         // shutdown and tests
int         mountedPackCount();
const CPack* mountedPack(int i);                       // mount order; null out of range

// Reading.
bool        fileOpen(const char* path, CMemReader& reader, int flags);
bool        readPackFile(uint32_t pathHash, CMemReader& reader, int flags);
bool        fileExistsInPacks(const char* path);       // a look-up without reading
bool        normalizePath(char* out, size_t outSize, const char* path);   // false: does not fit (out "")

using ListPackFolderFn = void (*)(const char* fileName, void* user);
// Members directly inside folder whose path holds "." + extension, reported
// by their name after the last '/', packs from the last mounted to the first.
void        listPackFolder(const char* folder, const char* extension, ListPackFolderFn fn, void* user);

// Switches (the engine settings and the command line set them).
void        setFileEnableTavoFS(bool on);
bool        fileEnableTavoFS();
void        setPackCacheEnabled(bool on);              // read at mount time
bool        packCacheEnabled();

// The last refusal or read failure, "" when none.
const std::string& lastFileError();

// Counters for tests and benchmarks.
struct CFileLayerStats {
    long packFileOpens = 0;   // pack files opened to read a member
    long inflates      = 0;   // member streams inflated
    long packSearches  = 0;   // look-ups that searched the mounted packs
};
const CFileLayerStats& fileLayerStats();
void        resetFileLayerStats();
