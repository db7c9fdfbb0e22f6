/*
 * Command-line tool that turns folders into packs and packs back into files or listings. Creating
 * gathers files from disk into `CPackSource` records, has `buildPack` lay them out in memory, and
 * writes the result through a temporary file. The other commands share one path: the whole pack is
 * loaded, its directory is parsed through a callback over that memory, and each member is unpacked
 * and checked against its hash before anything is printed or extracted. Errors travel up as false
 * plus a message string, and the command functions turn them into exit codes.
 */
#include "TavoEngine/files/tavoPackTool.h"

#include <cstdio>
#include <cstring>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFileHandles.h"
#include "TavoEngine/platform/tavoOsFiles.h"

namespace {

// State of one folder walk, handed to `walkEntry` through the listing's void pointer. `excludes`
// and `out` are borrowed from the caller and must outlive the walk. An empty string in `folders`
// or `current` stands for the root itself.
struct CWalk {
    std::string                     root;
    const std::vector<std::string>* excludes;
    std::vector<CPackSource>*       out;
    std::vector<std::string>        folders;   // relative folders still to walk
    std::string                     current;   // relative folder being listed
    std::string                     error;
};

// Compares only the last path component, exactly and at every depth, so an exclude containing a
// slash never matches. Dot names are always skipped. Paths the user named outright do not pass
// through here.
bool isExcluded(const CWalk& w, const char* name) {
    if (name[0] == '.')
        return true;
    for (const std::string& x : *w.excludes) {
        if (x == name)
            return true;
    }
    return false;
}

void walkEntry(const char* fullPath, bool isFolder, void* user) {
    auto* w = static_cast<CWalk*>(user);
    // The callback returns nothing and so cannot stop a listing; after the first error the
    // remaining entries are ignored, which keeps that first message.
    if (!w->error.empty())
        return;
    const char* slash = std::strrchr(fullPath, '/');
    const char* name = slash ? slash + 1 : fullPath;
    if (isExcluded(*w, name))
        return;
    const std::string relative = w->current.empty() ? std::string(name) : w->current + "/" + name;
    if (isFolder) {
        // Subfolders are queued instead of listed here, so nesting depth costs list entries and
        // not call stack.
        w->folders.push_back(relative);
        return;
    }
    CPackSource source;
    source.path = relative;
    if (!readDiskFile(fullPath, source.bytes)) {
        w->error = std::string("cannot read ") + fullPath;
        return;
    }
    w->out->push_back(std::move(source));
}

int readFromVector(void* buffer, uint32_t count, void* user) {
    auto* cursor = static_cast<std::pair<const std::vector<uint8_t>*, size_t>*>(user);
    const std::vector<uint8_t>& bytes = *cursor->first;
    // The cursor never passes the end, so this subtraction cannot wrap. With 40 bytes and the
    // 28-byte header consumed, 12 remain: a request for 20 fails and leaves the cursor where it
    // was.
    if (count > bytes.size() - cursor->second)
        return 1;
    std::memcpy(buffer, bytes.data() + cursor->second, count);
    cursor->second += count;
    return 0;
}

}  // namespace

bool readDiskFile(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    // A folder opens as a stream on this system but has no bytes to give.
    if (osIsFolder(path.c_str()))
        return false;
    const uint16_t h = fileOpenRead(path.c_str());
    if (h == kNoFileHandle)
        return false;
    const int64_t size = fileSize(h);
    bool ok = size >= 0;
    if (ok) {
        out.resize(static_cast<size_t>(size));
        ok = fileRead(h, out.data(), out.size()) == out.size();
    }
    fileClose(h);
    if (!ok)
        out.clear();
    return ok;
}

// The target is touched only by the final rename, so an earlier failure leaves any existing file
// as it was. The temporary file sits beside the target because a rename does not work across file
// systems.
bool writeDiskFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = path + ".tmp";
    const int slot = fileCreate(temp.c_str());
    if (slot == kNoWriteSlot)
        return false;
    const bool written = fileWrite(slot, bytes.data(), bytes.size()) == bytes.size();
    // Closed in its own statement so that the slot is released even after a short write; a failed
    // close also counts as a failed write.
    const bool closed = fileCloseWrite(slot);
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// Appends to `out` without clearing it, and a failure can leave members already gathered there.
// Member paths are relative to `root`, whether found by walking or named in `paths`.
bool packSourcesFromFolder(const std::string& root, const std::vector<std::string>& paths,
                           const std::vector<std::string>& excludes, std::vector<CPackSource>& out,
                           std::string& error) {
    CWalk w;
    // An empty root must become ".", or joining it with "data" would give the absolute path
    // "/data".
    w.root = root.empty() ? "." : root;
    w.excludes = &excludes;
    w.out = &out;
    if (paths.empty()) {
        w.folders.push_back("");
    } else {
        for (const std::string& p : paths) {
            std::string relative = p;
            // "data//" becomes "data", and both "." and "./" end up empty, meaning the root, so no
            // member path starts with "./" on their account.
            while (!relative.empty() && relative.back() == '/')
                relative.pop_back();
            if (relative == ".")
                relative.clear();
            const std::string full = relative.empty() ? w.root : w.root + "/" + relative;
            // A path may name a single file as well as a folder.
            if (osIsFolder(full.c_str())) {
                w.folders.push_back(relative);
                continue;
            }
            CPackSource source{relative, {}};
            if (!readDiskFile(full, source.bytes)) {
                error = "cannot read " + full;
                return false;
            }
            out.push_back(std::move(source));
        }
    }
    while (!w.folders.empty() && w.error.empty()) {
        // `current` must be set before listing because `walkEntry` prefixes names with it. The
        // folder is popped first because the callback pushes onto the same list. Visiting order is
        // irrelevant to the pack, as `buildPack` sorts members.
        w.current = w.folders.back();
        w.folders.pop_back();
        const std::string full = w.current.empty() ? w.root : w.root + "/" + w.current;
        if (!listDirectory(full.c_str(), walkEntry, &w)) {
            error = "cannot list " + full;
            return false;
        }
    }
    // A listing can succeed while a file inside it could not be read, so the callback's error is
    // checked separately.
    if (!w.error.empty()) {
        error = w.error;
        return false;
    }
    return true;
}

// All or nothing: `out` is emptied at the start and again on any failure.
bool readPackMembers(const std::vector<uint8_t>& pack, std::vector<CPackMemberContent>& out,
                     std::string& error) {
    out.clear();
    // The source bytes and the count consumed so far; the type must match the cast in
    // `readFromVector`.
    std::pair<const std::vector<uint8_t>*, size_t> cursor{&pack, 0};
    CPackDirectory* dir = nullptr;
    // The reader reports only -1, so the header is decoded again from the start of the pack to
    // find a message. If the header passes, the tables are blamed by elimination.
    if (readPackDirectory(readFromVector, &dir, &cursor) != 0) {
        // Say why, with the checks the directory reader applies.
        CPackHeader h;
        if (pack.size() < kPackHeaderSize) {
            error = "the file is shorter than a pack header";
        } else {
            decodePackHeader(pack.data(), h);
            if (!checkPackHeader(h, pack.size(), error)) {
                // error says why
            } else if (h.version != kPackVersion) {
                error = "unknown pack version " + std::to_string(h.version);
            } else {
                error = "the name table or the entry table is damaged";
            }
        }
        return false;
    }
    const int count = packDirCount(dir);
    const CPackDirEntry* entries = packDirEntries(dir);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        const CPackDirEntry& e = entries[i];
        CPackMemberContent m;
        m.path = e.name;
        m.storedSize = e.storedSize;
        m.contentHash = e.contentHash;
        // The directory reader was not told the file size, so the bound is checked here. The sum
        // is 64-bit because in 32 bits offset 4294967290 plus 10 would wrap to 4 and pass.
        if (uint64_t{e.dataOffset} + e.storedSize > pack.size()) {
            error = "member \"" + m.path + "\" lies past the end of the file";
            ok = false;
            break;
        }
        const uint8_t* stored = pack.data() + e.dataOffset;
        m.bytes.resize(e.size);
        if (e.storedSize < e.size) {
            if (!inflateExact(stored, e.storedSize, m.bytes.data(), m.bytes.size())) {
                error = "member \"" + m.path + "\" does not inflate to its recorded size";
                ok = false;
                break;
            }
        } else if (e.size > 0) {
            std::memcpy(m.bytes.data(), stored, e.size);
        }
        // An empty vector may have a null data pointer, so an empty member is hashed through a
        // real address with length zero.
        const uint8_t empty = 0;
        if (nameHashBytes(m.bytes.empty() ? &empty : m.bytes.data(), m.bytes.size()) != e.contentHash) {
            error = "member \"" + m.path + "\" does not match its content hash";
            ok = false;
            break;
        }
        out.push_back(std::move(m));
    }
    // Failures above break instead of returning so that they reach this free. It releases the
    // entries and names too, which is why paths were copied into strings.
    std::free(dir);
    if (!ok)
        out.clear();
    return ok;
}

namespace {

int usage(FILE* err) {
    std::fprintf(err,
                 "usage: tpkpack create <pack> <root> [<path>...] [--exclude <name>]...\n"
                 "       tpkpack list <pack>\n"
                 "       tpkpack extract <pack> <folder>\n"
                 "       tpkpack verify <pack>\n");
    return 2;
}

int fail(FILE* err, const std::string& text) {
    std::fprintf(err, "tpkpack: %s\n", text.c_str());
    return 1;
}

// Fully unpacks and checks every member, so even `list` fails on a pack with one damaged member.
bool loadMembers(const std::string& packPath, std::vector<CPackMemberContent>& members, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readDiskFile(packPath, bytes)) {
        error = "cannot read " + packPath;
        return false;
    }
    if (!readPackMembers(bytes, members, error)) {
        error = packPath + ": " + error;
        return false;
    }
    return true;
}

int createCommand(int argc, const char* const* argv, FILE* out, FILE* err) {
    if (argc < 4)
        return usage(err);
    const std::string packPath = argv[2];
    const std::string root = argv[3];
    std::vector<std::string> paths, excludes;
    // Excludes may stand anywhere among the paths: "data --exclude tmp" gives the path "data" and
    // the exclude "tmp". A trailing `--exclude` without a name is a usage error.
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--exclude") == 0) {
            if (i + 1 >= argc)
                return usage(err);
            excludes.push_back(argv[++i]);
        } else {
            paths.push_back(argv[i]);
        }
    }
    std::vector<CPackSource> sources;
    std::string error;
    if (!packSourcesFromFolder(root, paths, excludes, sources, error))
        return fail(err, error);
    std::vector<uint8_t> pack;
    if (!buildPack(sources, pack, error))
        return fail(err, error);
    if (!writeDiskFileAtomic(packPath, pack))
        return fail(err, "cannot write " + packPath);
    std::fprintf(out, "%s: %zu members, %zu bytes\n", packPath.c_str(), sources.size(), pack.size());
    return 0;
}

int listCommand(const char* packPath, FILE* out, FILE* err) {
    std::vector<CPackMemberContent> members;
    std::string error;
    if (!loadMembers(packPath, members, error))
        return fail(err, error);
    for (const CPackMemberContent& m : members)
        std::fprintf(out, "%10zu %10u %08x %s\n", m.bytes.size(), m.storedSize, m.contentHash, m.path.c_str());
    return 0;
}

int extractCommand(const char* packPath, const std::string& folder, FILE* out, FILE* err) {
    std::vector<CPackMemberContent> members;
    std::string error;
    if (!loadMembers(packPath, members, error))
        return fail(err, error);
    // A separate pass over all names before the first write, so one refused name leaves the disk
    // untouched.
    for (const CPackMemberContent& m : members) {
        if (!isSafeMemberPath(m.path.c_str()))
            return fail(err, "refusing unsafe member name \"" + m.path + "\"; nothing was written");
    }
    for (const CPackMemberContent& m : members) {
        const std::string target = folder + "/" + m.path;
        // A slash is always found because one was just inserted: "out/data/boot.txt" gives the
        // folder "out/data".
        const size_t slash = target.rfind('/');
        if (!osMakeFolders(target.substr(0, slash).c_str()))
            return fail(err, "cannot create the folder of " + target);
        if (!writeDiskFileAtomic(target, m.bytes))
            return fail(err, "cannot write " + target);
    }
    std::fprintf(out, "%s: %zu members extracted\n", packPath, members.size());
    return 0;
}

// The checking all happens in `loadMembers`; reaching the print means each member matched its
// hash.
int verifyCommand(const char* packPath, FILE* out, FILE* err) {
    std::vector<CPackMemberContent> members;
    std::string error;
    if (!loadMembers(packPath, members, error))
        return fail(err, error);
    std::fprintf(out, "%s: %zu members, all sound\n", packPath, members.size());
    return 0;
}

}  // namespace

// Returns 0 on success, 1 when a command fails and 2 for wrong usage. Except for `create`, which
// checks its own variable arguments, a known command with the wrong argument count falls through
// to the usage text.
int runPackTool(int argc, const char* const* argv, FILE* out, FILE* err) {
    if (argc < 3)
        return usage(err);
    const std::string command = argv[1];
    if (command == "create")
        return createCommand(argc, argv, out, err);
    if (command == "list" && argc == 3)
        return listCommand(argv[2], out, err);
    if (command == "extract" && argc == 4)
        return extractCommand(argv[2], argv[3], out, err);
    if (command == "verify" && argc == 3)
        return verifyCommand(argv[2], out, err);
    return usage(err);
}
