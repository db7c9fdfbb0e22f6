// Packs (the mount, the file layer's reads, the pack tool's reader), the
// pack directory reader of the pack tool and the patcher, and the crash
// handler's symbol file.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/files/tavoPackTool.h"
#include "TavoEngine/platform/tavoSymbolFile.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

// Touches every byte, so a reader that hands out a range past its block
// is caught where it hands it out.
uint32_t touch(const uint8_t* p, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum = sum * 31 + p[i];
    return sum;
}

// Reads every member of the input's pack through the file layer, by path
// (as scripts name files) with each caching flag.
void readEveryMember(const std::string& packPath, int flags) {
    const CPack* pack = nullptr;
    for (int i = 0; i < mountedPackCount(); ++i)
        if (mountedPack(i)->FileName() == packPath) pack = mountedPack(i);
    if (pack == nullptr) return;
    std::vector<std::string> paths;
    for (const CPack::IndexPair& pair : pack->Index()) paths.push_back(pack->PathOf(*pair.second));
    for (const std::string& path : paths) {
        CMemReader reader;
        if (fileOpen(path.c_str(), reader, flags)) touch(reader.Data(), reader.Size());
        CMemReader again;   // a second read comes from the member cache
        if (fileOpen(path.c_str(), again, flags)) touch(again.Data(), again.Size());
    }
    listPackFolder("data/", "txt", [](const char* name, void*) { (void)std::strlen(name); }, nullptr);
}

struct ByteSource {
    const uint8_t* data;
    size_t         size;
    size_t         pos;
};

int readFromSource(void* buffer, uint32_t count, void* user) {
    auto* s = static_cast<ByteSource*>(user);
    if (count > s->size - s->pos) return 1;
    if (count) std::memcpy(buffer, s->data + s->pos, count);
    s->pos += count;
    return 0;
}

}  // namespace

bool fuzzPack(const uint8_t* data, size_t size) {
    const std::string packPath = fuzz::scratchPath("input.tpk");
    // With the pack cache: the whole file is read at the mount.
    setPackCacheEnabled(true);
    if (fuzz::mountPackBytes(data, size)) readEveryMember(packPath, kFileNoCache);
    // Without it: every read opens the pack, each caching flag in turn.
    setPackCacheEnabled(false);
    if (fuzz::mountPackBytes(data, size)) {
        readEveryMember(packPath, kFileNoCache);
        readEveryMember(packPath, kFileCacheContent);
        if (fuzz::mountPackBytes(data, size)) readEveryMember(packPath, kFileCacheCompressed);
    }
    setPackCacheEnabled(true);
    fuzz::unmountInput();

    // The pack tool's reader (list, extract and verify go through it).
    std::vector<CPackMemberContent> members;
    std::string error;
    if (readPackMembers(std::vector<uint8_t>(data, data + size), members, error)) {
        for (const CPackMemberContent& m : members) touch(m.bytes.data(), m.bytes.size());
    }
    return true;
}

bool fuzzPackDirectory(const uint8_t* data, size_t size) {
    ByteSource source{data, size, 0};
    CPackDirectory* block = nullptr;
    if (readPackDirectory(readFromSource, &block, &source) != 0) return block == nullptr;
    if (block == nullptr) return false;
    const int count = packDirCount(block);
    CPackDirEntry* entries = packDirEntries(block);
    // Names are only read here: whoever writes members by them checks them
    // first (`isSafeMemberPath`).
    for (int i = 0; i < count; ++i) (void)std::strlen(entries[i].name);
    // What was read writes back (the patcher rewrites directories).
    std::vector<uint8_t> written;
    const int wrote = writePackDirectory(
        [](const void* bytes, uint32_t n, void* user) {
            auto* out = static_cast<std::vector<uint8_t>*>(user);
            out->insert(out->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + n);
            return 0;
        },
        entries, count, static_cast<int>(sizeof(CPackDirEntry)), &written);
    // The writer lays members out one after the other; members that share
    // their bytes in the input can add up past what 32-bit offsets hold, and
    // then the writer refuses rather than wrapping.
    uint64_t laidOut =
        uint64_t{kPackHeaderSize} + compressBound(block->nameTableSize) + uint64_t{kPackEntrySize} * count;
    for (int i = 0; i < count; ++i) laidOut += entries[i].storedSize;
    std::free(block);
    return wrote == 0 || count == 0 || laidOut > UINT32_MAX;
}

bool fuzzSymbolFile(const uint8_t* data, size_t size) {
    // The last eight bytes, when there are more than eight, are an address
    // to look up as well; the file is the whole input.
    const std::string path = fuzz::scratchPath("program.sym");
    if (!fuzz::writeScratchFile(path, data, size)) return true;
    const bool relocate = size > 0 && (data[0] & 1);
    if (readSymbolFile(path.c_str(), relocate)) {
        std::vector<uint64_t> addresses = {0, 1, 0x400000, 0x401000, UINT64_MAX, UINT64_MAX / 2};
        fuzz::CInputCursor cursor(data, size);
        for (int i = 0; i < 8 && cursor.Left() >= 8; ++i) {
            const uint64_t lo = cursor.U32();
            addresses.push_back(lo | (static_cast<uint64_t>(cursor.U32()) << 32));
        }
        char text[256];
        for (uint64_t a : addresses) {
            const CSymbolEntry& entry = symbolLookup(a - static_cast<uint64_t>(symbolRelocation()));
            symbolText(entry, text, sizeof text);
            if (std::memchr(text, 0, sizeof text) == nullptr) return false;
        }
    }
    closeSymbolFile();
    return true;
}
