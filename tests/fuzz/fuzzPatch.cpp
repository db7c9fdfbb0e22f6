// Patch archives applied to a scratch installation: two small packs, loose
// files, and a link that leads out of the installation folder. Whatever the
// archive holds, nothing outside the installation changes, a refused patch
// (or one that asks for a retry) changes nothing inside it, no staged or
// ".old" file stays behind, and every pack an applied patch wrote mounts.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoFileHandles.h"
#include "TavoEngine/files/tavoPack.h"
#include "game/online/patchApply.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace fs = std::filesystem;

namespace {

using Snapshot = std::map<std::string, std::string>;   // relative path -> bytes ("<dir>" for folders)

// Keys are paths relative to root, so two snapshots of the same folder compare with plain map
// equality: a file added, removed or changed by one byte makes them differ. The iterator does not
// follow directory links by default, so what lies behind install/out shows up only in a snapshot
// of the scratch root, under outside/.
Snapshot snapshot(const fs::path& root) {
    Snapshot out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string relative = fs::relative(it->path(), root, ec).string();
        // The link test has to come first: is_directory follows links, so a link to a folder would
        // be noted as a plain "<dir>" and a change of its target would go unseen.
        if (it->is_symlink(ec)) {
            out[relative] = "<link>" + fs::read_symlink(it->path(), ec).string();
        } else if (it->is_directory(ec)) {
            out[relative] = "<dir>";
        } else {
            std::vector<uint8_t> bytes;
            FILE* f = std::fopen(it->path().c_str(), "rb");
            if (f) {
                char buffer[4096];
                size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                    out[relative].append(buffer, n);
                std::fclose(f);
            }
            // operator[] creates the entry even when the read loop appended nothing.
            out[relative] += "";   // an empty file is there too
        }
    }
    return out;
}

bool writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    return fuzz::writeScratchFile(path.string(), bytes.data(), bytes.size());
}

struct CPatchScratch {
    fs::path             root;
    fs::path             install;
    fs::path             outside;
    std::vector<uint8_t> packA;
    std::vector<uint8_t> packB;
};

// The packs are built once, on the first call, and kept in memory; each input then gets the same
// bytes written out afresh by resetInstallation.
const CPatchScratch& scratch() {
    static CPatchScratch s = [] {
        CPatchScratch p;
        p.root = fs::path(fuzz::scratchPath("patch"));
        p.install = p.root / "install";
        p.outside = p.root / "outside";
        std::string error;
        const std::string text(300, 'x');
        buildPack({{"data/a.txt", {'a'}}, {"data/gamescripts/boot.txt", std::vector<uint8_t>(text.begin(), text.end())}},
                  p.packA, error);
        buildPack({{"data/b.txt", {'b', 'b'}}}, p.packB, error);
        return p;
    }();
    return s;
}

// The installation as every input finds it.
bool resetInstallation(const CPatchScratch& s) {
    // Removing the whole root also clears the last input's patch and whatever it left in outside/.
    // remove_all deletes a link itself, not its target. The error codes are not looked at here; a
    // folder that could not be made shows as a failed write below.
    std::error_code ec;
    fs::remove_all(s.root, ec);
    fs::create_directories(s.install / "sub", ec);
    fs::create_directories(s.outside, ec);
    fs::create_directory_symlink(s.outside, s.install / "out", ec);
    const std::vector<uint8_t> version = {'1', '\n'};
    return writeBytes(s.install / "varn.tpk", s.packA) && writeBytes(s.install / "sub" / "b.tpk", s.packB) &&
           writeBytes(s.install / ".version", version) && writeBytes(s.outside / "keep.txt", version) &&
           writeBytes(s.root / "beside.txt", version);
}

bool packMounts(const fs::path& path) {
    const uint16_t handle = fileOpenRead(path.c_str());
    if (handle == kNoFileHandle)
        return false;
    CPack pack(path.c_str());
    std::string error;
    const bool ok = pack.LoadIndex(handle, error);
    fileClose(handle);
    return ok;
}

struct CMemorySource {
    const uint8_t* data;
    size_t         size;
    size_t         pos;
};

// Gives all of count or nothing: 0 on success, -1 when fewer bytes remain, with pos unmoved. The
// subtraction cannot wrap because pos never passes size, a rule packPathsNamed keeps too when it
// skips a member's data.
int readFromMemory(void* buffer, uint32_t count, void* user) {
    auto* m = static_cast<CMemorySource*>(user);
    if (count > m->size - m->pos)
        return -1;
    std::memcpy(buffer, m->data + m->pos, count);
    m->pos += count;
    return 0;
}

// The pack paths the archive's members name ("<pack>:<entry>").
std::set<std::string> packPathsNamed(const uint8_t* data, size_t size) {
    std::set<std::string> out;
    CMemorySource source{data, size, 0};
    char name[kTarNameSize];
    uint64_t memberSize = 0;
    while (data && readTarHeader(readFromMemory, name, &memberSize, &source) == 0) {
        // "sub/b.tpk:data/b.txt" yields "sub/b.tpk". A member without a colon is a loose file and
        // names no pack; several entries for one pack collapse in the set.
        if (const char* colon = std::strchr(name, ':'))
            out.insert(std::string(static_cast<const char*>(name), colon));
        // Tar data fills whole 512-byte blocks, so a 700-byte member is followed by 324 bytes of
        // padding and the next header lies 1024 bytes on.
        const uint64_t skip = memberSize + tarPadding(memberSize);
        // A member that claims more than is left ends the walk; the names found so far still
        // count.
        if (skip > size - source.pos)
            break;
        source.pos += static_cast<size_t>(skip);
    }
    return out;
}

}  // namespace

bool fuzzPatch(const uint8_t* data, size_t size) {
    const CPatchScratch& s = scratch();
    if (!resetInstallation(s))
        return true;   // the scratch folder cannot be written: nothing to check
    const fs::path patchPath = s.root / "input.patch";
    if (!fuzz::writeScratchFile(patchPath.string(), data, size))
        return true;
    // Both snapshots are taken after the patch file is written, so input.patch is in the before
    // and after views of the root, and a patch run that altered or deleted it would count as a
    // change outside.
    const Snapshot installBefore = snapshot(s.install);
    const Snapshot rootBefore = snapshot(s.root);

    static std::vector<uint8_t> buffer(4096);
    PatchRestart restart = PatchRestart::none;
    const bool applied =
        patchApply(patchPath.c_str(), buffer.data(), buffer.size(), &restart, s.install.c_str());

    // Outside the installation: nothing at all.
    Snapshot rootAfter = snapshot(s.root);
    Snapshot rootBeforeOutside;
    Snapshot rootAfterOutside;
    // rfind with position 0 matches only at the start, so this drops install and all below it,
    // leaving entries such as outside/keep.txt, beside.txt and input.patch.
    for (const auto& item : rootBefore)
        if (item.first.rfind("install", 0) != 0) rootBeforeOutside.insert(item);
    for (const auto& item : rootAfter)
        if (item.first.rfind("install", 0) != 0) rootAfterOutside.insert(item);
    if (rootBeforeOutside != rootAfterOutside)
        return false;

    const Snapshot installAfter = snapshot(s.install);
    if ((!applied || restart == PatchRestart::toRetry) && installAfter != installBefore)
        return false;
    for (const auto& item : installAfter) {
        const std::string& name = item.first;
        // The length test guards the subtraction: for a name shorter than four characters it would
        // wrap, and compare would throw.
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".old") == 0 &&
            installBefore.count(name) == 0)
            return false;
        if (name.find(".temp.patch") != std::string::npos && installBefore.count(name) == 0)
            return false;
    }
    // Every pack the patch rewrote mounts (a pack emptied of its last entry
    // is a zero-length file, which nothing mounts).
    if (applied && restart == PatchRestart::none) {
        for (const std::string& pack : packPathsNamed(data, size)) {
            const auto after = installAfter.find(pack);
            if (after == installAfter.end() || after->second.empty())
                continue;
            // A pack whose bytes are unchanged was not rewritten, so only new or altered ones are
            // mounted.
            const auto before = installBefore.find(pack);
            if (before != installBefore.end() && before->second == after->second)
                continue;
            if (!packMounts(s.install / pack))
                return false;
        }
    }
    return true;
}
