/*
 * Applies a patch, a tar archive, to an installation folder in stages, so that a failure can be
 * undone. CPatchRun::Run first reads every member: those named "pack:entry" edit a pack's
 * directory in memory, the others are noted as loose files to write or delete. It then checks the
 * targets, writes the new contents beside them as staged files, and only at the end swaps these in
 * by renaming, with the old files kept as backups until all are in place. Contents are copied
 * during staging, so the patch handle must stay open until then. The last message and the rename
 * function are shared by all runs.
 */
#include "game/online/patchApply.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoFileHandles.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/platform/tavoOsFiles.h"
#include "TavoEngine/platform/tavoProgramFolders.h"

namespace {

std::string   gLastError;
// Null means osRenameFile. Only the renames in Swap go through it; putting files back in Discard
// does not, so a replacement that fails on purpose cannot block the undo.
PatchRenameFn gRename = nullptr;

// patchMemberProblem refuses targets that end in either suffix, so a member cannot collide with
// the applier's own files. A new suffix must be added there too.
constexpr const char* kStagedSuffix = ".temp.patch";
constexpr const char* kBackupSuffix = ".old";

std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatText(const char* format, ...) {
    // Longer messages are cut to 1023 characters; vsnprintf still ends them with a zero.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Every message of the applier: standard error, and kept for callers.
void report(const std::string& message) {
    // Each report replaces the one before, so callers see the last. Details written straight to
    // stderr are not kept.
    gLastError = message;
    std::fputs(message.c_str(), stderr);
}

bool renameForSwap(const std::string& from, const std::string& to) {
    return gRename ? gRename(from, to) : osRenameFile(from, to);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// "data/maps/a.pack" gives "data/maps". A name without a slash gives "", which ends the upward
// walk in MakeFolderFor.
std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash);
}

// A read handle of the file layer as the callbacks of tavoPack.h want it.
struct CHandleSource {
    uint16_t handle = kNoFileHandle;
    // Counts the bytes read through readFromHandle. A seek does not change it, so ReadMembers sets
    // it by hand after each one.
    uint64_t position = 0;
    uint8_t  lastBlock[kTarBlockSize] = {};   // the last whole tar block read
};

int readFromHandle(void* buffer, uint32_t count, void* user) {
    auto* source = static_cast<CHandleSource*>(user);
    // A short read is a failure and leaves position where it was. ReadMembers relies on that to
    // tell a failed read from the end block.
    if (fileRead(source->handle, buffer, count) != count)
        return -1;
    source->position += count;
    if (count == kTarBlockSize)
        std::memcpy(source->lastBlock, buffer, kTarBlockSize);
    return 0;
}

int writeToSlot(const void* buffer, uint32_t count, void* user) {
    // The user pointer must point to an int that holds the write slot.
    const int slot = *static_cast<const int*>(user);
    return fileWrite(slot, buffer, count) == count ? 0 : -1;
}

uint32_t readLE32At(const uint8_t* p) {
    // Lowest byte first, whatever the machine's own order: the bytes 10 27 00 00 (hex) give
    // 0x2710, which is 10000.
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// A path made of parts: none empty, none ".".
const char* partsProblem(const char* begin, const char* end) {
    const char* part = begin;
    for (const char* p = begin;; ++p) {
        // The end counts as a closing slash, so the last part is checked too: "a//b" and "a/" both
        // hold an empty part. The end is tested before the character is read.
        if (p == end || *p == '/') {
            const size_t length = static_cast<size_t>(p - part);
            if (length == 0)
                return "it holds an empty path part";
            if (length == 1 && *part == '.')
                return "it holds a \".\" path part";
            if (p == end)
                return nullptr;
            part = p + 1;
        }
    }
}

// Only the text is folded to lower case, so the suffix must be given in lower case. "Setup.EXE"
// matches ".exe".
bool endsWithNoCase(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[text.size() - n + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

// A leftover of a swap that did not finish (the program ended part-way):
// "<target>.old" beside a target that is still there is stale, and one
// whose target is gone is the target itself.
void recoverLeftover(const std::string& full) {
    const std::string backup = full + kBackupSuffix;
    if (!osPathExists(backup))
        return;
    if (osPathExists(full))
        osDeleteFile(backup);
    else
        osRenameFile(backup, full);
}

// One file the patch replaces or deletes.
struct CTarget {
    std::string label;          // the member name (pack path or file name)
    std::string full;           // the target's path
    std::string staged;         // "" when the target is deleted
    // existed is settled before the swap and decides whether there is a file to back up. backedUp
    // and placed record how far Swap got with this target, and Discard undoes just those steps.
    bool        existed  = false;
    bool        backedUp = false;
    bool        placed   = false;
};

// A loose file member: write it (data in the patch) or delete it.
struct CLooseChange {
    // A member of size 0 means delete, so a patch cannot create an empty loose file. The offset is
    // that of the data within the patch.
    bool     write  = false;
    uint64_t offset = 0;
    uint64_t size   = 0;
};

// What one application holds; everything it made on disk goes in Discard.
class CPatchRun {
public:
    CPatchRun(const char* patchPath, uint8_t* buffer, size_t bufferSize, const char* folder)
        : patchPath_(patchPath ? patchPath : ""), folder_(folder ? folder : ""), buffer_(buffer),
          bufferSize_(bufferSize) {
        packs_.folder = folder_;
    }
    // Covers the early returns of Run. After staging, Run closes the patch itself and resets the
    // handle, so it is not closed twice.
    ~CPatchRun() {
        if (patch_.handle != kNoFileHandle)
            fileClose(patch_.handle);
    }

    bool Run(PatchRestart* restart);

private:
    // Returns false in every case, so that a check can report and leave with one statement.
    bool Refuse(const std::string& member, const std::string& why) {
        if (member.empty())
            report(formatText("Refused patch \"%s\": %s\n", patchPath_.c_str(), why.c_str()));
        else
            report(formatText("Refused patch \"%s\": member \"%s\": %s\n", patchPath_.c_str(), member.c_str(),
                              why.c_str()));
        return false;
    }
    bool ReadMembers();
    bool ReadPackMember(const std::string& name, size_t colon, uint64_t dataStart, uint64_t size);
    bool CheckTargets(bool* cannotReplace);
    bool StagePacks();
    bool StageLooseFiles();
    bool OpenStaged(const std::string& full, int* slot);
    bool MakeFolderFor(const std::string& full);
    bool Swap();
    void Discard();
    bool InUse(const std::string& full) const;

    std::string                         patchPath_;
    std::string                         folder_;
    uint8_t*                            buffer_;
    size_t                              bufferSize_;
    CHandleSource                       patch_;
    uint64_t                            patchSize_ = 0;
    CPatchPackSet                       packs_;
    // Keyed by member name, so a later member with the same name replaces the earlier one.
    std::map<std::string, CLooseChange> loose_;
    std::vector<CTarget>                targets_;
    std::vector<std::string>            madeFolders_;   // outermost first
};

// False means the patch was refused or could not be staged, and no target was swapped. True with
// toRetry means a target could not be replaced, and with toLoad that a mounted pack was among the
// targets. Otherwise restart keeps the value that patchApply set.
bool CPatchRun::Run(PatchRestart* restart) {
    if (!osIsRegularFile(patchPath_) || (patch_.handle = fileOpenRead(patchPath_.c_str())) == kNoFileHandle) {
        report(formatText("Failed to open patch file \"%s\"\n", patchPath_.c_str()));
        return false;
    }
    const int64_t size = fileSize(patch_.handle);
    if (size < 0) {
        report(formatText("Failed to open patch file \"%s\"\n", patchPath_.c_str()));
        return false;
    }
    patchSize_ = static_cast<uint64_t>(size);

    if (!ReadMembers())
        return false;

    bool cannotReplace = false;
    if (!CheckTargets(&cannotReplace))
        return false;
    // Nothing is staged yet, so there is nothing to discard.
    if (cannotReplace) {
        *restart = PatchRestart::toRetry;
        return true;
    }
    if (targets_.empty())
        return true;

    // Asked before the swap: InUse returns false for a path that does not exist, so a mounted pack
    // that the patch deletes would be missed afterwards.
    bool inUse = false;
    for (const CTarget& t : targets_)
        inUse = inUse || InUse(t.full);

    // The targets themselves are still untouched here, so a failure only has staged files and new
    // folders to remove.
    if (!StagePacks() || !StageLooseFiles()) {
        Discard();
        return false;
    }
    fileClose(patch_.handle);
    patch_.handle = kNoFileHandle;

    // A blocked swap is not reported as a failure: the old files are put back and the caller is
    // told to try again.
    if (!Swap()) {
        Discard();
        *restart = PatchRestart::toRetry;
        return true;
    }
    // The backups go only once every target is in place. One that cannot be deleted is just a
    // warning; recoverLeftover removes it when a later patch handles the same target.
    for (const CTarget& t : targets_) {
        if (t.backedUp && !osDeleteFile(t.full + kBackupSuffix))
            std::fprintf(stderr, "Failed to delete \"%s%s\"\n", t.full.c_str(), kBackupSuffix);
    }
    if (inUse)
        *restart = PatchRestart::toLoad;
    return true;
}

bool CPatchRun::ReadMembers() {
    char name[kTarNameSize];
    for (;;) {
        const uint64_t headerAt = patch_.position;
        // The position cannot pass patchSize_, because each member's end is checked below before
        // it is stepped to. The subtraction therefore does not wrap.
        if (patchSize_ - headerAt < kTarBlockSize)
            return Refuse("", "it ends without its end block");
        uint64_t size = 0;
        const int rc = readTarHeader(readFromHandle, name, &size, &patch_);
        // The reader gives -1 both for the end block and for a failed read. If the position moved
        // on by one block, the block was read and is the end.
        if (rc == -1) {
            if (patch_.position != headerAt + kTarBlockSize)
                return Refuse("", formatText("the header at %llu cannot be read",
                                             static_cast<unsigned long long>(headerAt)));
            return true;   // the end block
        }
        // The name is judged before the other header errors and before it is used as a path.
        const char* problem = patchMemberProblem(name);
        if (problem)
            return Refuse(name, problem);
        if (rc != 0)
            return Refuse(name, "its header is damaged (the size is not octal)");
        // Byte 156 of a tar header is the type: '0' or a zero byte is a plain file. Folders and
        // links are refused here.
        const uint8_t type = patch_.lastBlock[156];
        if (type != '0' && type != 0)
            return Refuse(name, formatText("it is not a plain file (type '%c')", type >= 0x20 && type < 0x7f ? type : '?'));
        // A tar name can continue in the prefix field at byte 345; the name read above would then
        // be only its tail.
        if (patch_.lastBlock[345] != 0)
            return Refuse(name, "its name goes on in the header's prefix field");

        const uint64_t dataStart = patch_.position;
        const uint64_t left = patchSize_ - dataStart;
        // Compared by subtraction, so that a huge size cannot overflow a sum. With 1024 bytes
        // left, a member of 600 needs 424 of padding, and 1024 - 600 = 424 just fits.
        if (size > left || tarPadding(size) > left - size)
            return Refuse(name, formatText("its %llu bytes and padding run past the end of the patch",
                                           static_cast<unsigned long long>(size)));
        const uint64_t next = dataStart + size + tarPadding(size);

        const std::string member(name);
        const char* colon = std::strchr(name, ':');
        // Skipped as content, but its bytes are still stepped over below.
        if (member == kPatchProgramMember) {
            // The patcher replaces the program before the applier runs.
        } else if (colon) {
            if (!ReadPackMember(member, static_cast<size_t>(colon - name), dataStart, size))
                return false;
        } else {
            CLooseChange& change = loose_[member];
            change.write = size > 0;
            change.offset = dataStart;
            change.size = size;
        }

        // An absolute seek, since ReadPackMember may have read the first bytes of the data or
        // none.
        if (fileSeek(patch_.handle, static_cast<int64_t>(next), kFileSeekStart) != 0)
            return Refuse(member, "the patch cannot be read past it");
        patch_.position = next;
    }
}

// Changes only the pack's directory in memory; StagePacks writes the result. The name
// "data/a.pack:maps/x" is split into the pack "data/a.pack" and the entry "maps/x".
bool CPatchRun::ReadPackMember(const std::string& name, size_t colon, uint64_t dataStart, uint64_t size) {
    const std::string packPath = name.substr(0, colon);
    const std::string entryName = name.substr(colon + 1);
    std::string error;
    CEditablePack* pack = packOpenForEdit(packs_, packPath.c_str(), error);
    if (!pack) {
        report(formatText("Failed to open or create pack file \"%s\"\n", packPath.c_str()));
        if (!error.empty())
            std::fprintf(stderr, "  %s\n", error.c_str());
        return false;
    }
    CPatchPackEntry* entry = packFindEntry(*pack, entryName.c_str());
    // Size 0 removes the entry. Unlike a loose file, an entry that is not there fails the patch.
    if (size == 0) {
        if (!entry) {
            report(formatText("Failed to remove pack file \"%s:%s\"\n", packPath.c_str(), entryName.c_str()));
            return false;
        }
        // The pointer is turned into an index for erase. Entry pointers into this pack are stale
        // afterwards.
        pack->entries.erase(pack->entries.begin() + (entry - pack->entries.data()));
        return true;
    }

    // The data starts with 8 bytes, the content hash and the entry's full size, and the rest is
    // what the pack stores. A member of 1 to 7 bytes is therefore refused, as is one whose rest
    // does not fit 32 bits.
    uint8_t head[8];
    if (size < sizeof head || size - sizeof head > UINT32_MAX ||
        readFromHandle(head, sizeof head, &patch_) != 0) {
        report(formatText("Failed to patch pack file \"%s:%s\"\n", packPath.c_str(), entryName.c_str()));
        return false;
    }
    const uint32_t hash = readLE32At(head);
    const uint32_t entrySize = readLE32At(head + 4);
    // Equal sizes mean the entry is stored as it is, a smaller stored size that it is compressed.
    // So 100 stored bytes may stand for 400 if the ratio limit allows 4, but not for 50.
    const uint32_t stored = static_cast<uint32_t>(size - sizeof head);
    // The mount refuses these; a patch must not leave a pack it would refuse.
    if (stored > entrySize || (stored < entrySize && uint64_t{entrySize} > uint64_t{stored} * kMaxInflateRatio)) {
        report(formatText("Failed to patch pack file \"%s:%s\"\n", packPath.c_str(), entryName.c_str()));
        std::fprintf(stderr, "  %u stored bytes cannot hold %u bytes\n", stored, entrySize);
        return false;
    }
    // Adding may move the entries in memory, so the pointer is taken from the result.
    if (!entry)
        entry = &packAddEntry(*pack, entryName.c_str());
    entry->contentHash = hash;
    entry->size = entrySize;
    entry->storedSize = stored;
    // The offset counts within the patch, not the pack; inPatch tells StagePacks which of the two
    // files to read. An existing entry is replaced by overwriting these fields.
    entry->dataOffset = dataStart + sizeof head;
    entry->inPatch = true;
    return true;
}

bool CPatchRun::CheckTargets(bool* cannotReplace) {
    // A loose file with the same path as an edited pack would give one target two contents.
    std::set<std::string> names;
    for (const auto& pack : packs_.packs)
        names.insert(pack->path);
    for (const auto& file : loose_) {
        if (names.count(file.first))
            return Refuse(file.first, "it names a pack the patch also edits");
    }

    const std::string root = folder_.empty() ? std::string(".") : folder_;
    auto add = [&](const std::string& label, bool write) -> bool {
        CTarget t;
        t.label = label;
        t.full = joinPath(folder_, label);
        // Tests the joined path, in addition to the rules for the name itself.
        if (!osPathInside(t.full, root))
            return Refuse(label, "it leads out of the installation folder");
        if (write)
            t.staged = t.full + kStagedSuffix;
        // Must come before the existence test, because it can bring back a target that was left as
        // a backup.
        recoverLeftover(t.full);
        t.existed = osPathExists(t.full);
        if (!write && !t.existed)
            return true;   // deleting what is not there
        // Only noted, so that the remaining targets are still checked. Run then stops before
        // staging and asks for a retry.
        if (t.existed && !osIsRegularFile(t.full)) {
            std::fprintf(stderr, "Cannot replace \"%s\": it is not a file\n", t.full.c_str());
            *cannotReplace = true;
        }
        targets_.push_back(t);
        return true;
    };
    // A zero-length pack on disk also has exists unset, which is why the path is tested as well.
    for (const auto& pack : packs_.packs) {
        // A pack that did not exist and ends with no entries stays absent.
        if (!pack->exists && pack->entries.empty() && !osPathExists(pack->fullPath))
            continue;
        if (!add(pack->path, true))
            return false;
    }
    for (const auto& file : loose_) {
        if (!add(file.first, file.second.write))
            return false;
    }
    return true;
}

bool CPatchRun::MakeFolderFor(const std::string& full) {
    std::vector<std::string> missing;
    // Collects the missing folders from the inside out. For "a/b/c.txt" with no "a", that is "a/b"
    // and then "a"; reversed, the last one is the deepest, and making it makes the whole chain.
    for (std::string folder = parentOf(full); !folder.empty() && !osPathExists(folder); folder = parentOf(folder))
        missing.push_back(folder);
    if (missing.empty())
        return true;
    std::reverse(missing.begin(), missing.end());
    if (!osMakeFolders(missing.back().c_str()))
        return false;
    // Recorded so that Discard can remove the folders this run made.
    madeFolders_.insert(madeFolders_.end(), missing.begin(), missing.end());
    return true;
}

bool CPatchRun::OpenStaged(const std::string& full, int* slot) {
    const std::string staged = full + kStagedSuffix;
    if (osPathExists(staged))
        osDeleteFile(staged);   // a leftover of an application that did not finish
    *slot = kNoWriteSlot;
    if (!MakeFolderFor(full))
        return false;
    *slot = fileOpenWrite(staged.c_str(), "wbxc");
    return *slot != kNoWriteSlot;
}

// The pointer leads into the vector, which no longer grows once CheckTargets is done. Null means
// that CheckTargets left the member out.
CTarget* findTarget(std::vector<CTarget>& targets, const std::string& label) {
    for (CTarget& t : targets)
        if (t.label == label)
            return &t;
    return nullptr;
}

bool CPatchRun::StagePacks() {
    for (const auto& owned : packs_.packs) {
        CEditablePack& pack = *owned;
        CTarget* target = findTarget(targets_, pack.path);
        if (!target)
            continue;
        // The directory and the data below are both written in this order, so the entries must not
        // be moved in between.
        std::stable_sort(pack.entries.begin(), pack.entries.end(),
                         [&pack](const CPatchPackEntry& a, const CPatchPackEntry& b) {
                             return packNameLess(pack.NameOf(a), pack.NameOf(b));
                         });
        int slot = kNoWriteSlot;
        if (!OpenStaged(pack.fullPath, &slot)) {
            report(formatText("Failed to create temporary file to patch pack file \"%s\"\n", pack.path.c_str()));
            return false;
        }
        bool ok = true;
        // A pack without entries becomes a zero-length file, which packOpenForEdit reads back as
        // an empty pack.
        if (!pack.entries.empty()) {
            std::vector<CPackDirEntry> records;
            records.reserve(pack.entries.size());
            for (const CPatchPackEntry& e : pack.entries)
                records.push_back(CPackDirEntry{pack.NameOf(e), e.storedSize, e.size, e.contentHash, 0});
            if (writePackDirectory(writeToSlot, records.data(), static_cast<int>(records.size()),
                                   static_cast<int>(sizeof(CPackDirEntry)), &slot) != 0) {
                report(formatText("Failed to write header for pack file \"%s\"\n", pack.path.c_str()));
                ok = false;
            }
            // The old pack is opened at the first entry that is kept, and once for all of them. A
            // pack whose entries all come from the patch does not need it.
            uint16_t source = kNoFileHandle;
            for (size_t i = 0; ok && i < pack.entries.size(); ++i) {
                const CPatchPackEntry& e = pack.entries[i];
                uint16_t from = patch_.handle;
                if (!e.inPatch) {
                    if (source == kNoFileHandle)
                        source = fileOpenRead(pack.fullPath.c_str());
                    from = source;
                }
                // Each source is sought to the entry's own offset, as entries from the patch and
                // the old pack can alternate.
                if (from == kNoFileHandle ||
                    fileSeek(from, static_cast<int64_t>(e.dataOffset), kFileSeekStart) != 0 ||
                    !copyFileBytes(e.storedSize, slot, from, buffer_, bufferSize_)) {
                    report(formatText("Failed to copy pack file data \"%s:%s\"\n", pack.path.c_str(),
                                      pack.NameOf(e)));
                    ok = false;
                }
            }
            if (source != kNoFileHandle)
                fileClose(source);
        }
        // The slot is closed whatever happened before, and a failed close counts as a failed
        // write. It is reported only if no earlier error was.
        if (!fileCloseWrite(slot) && ok) {
            report(formatText("Failed to create temporary file to patch pack file \"%s\"\n", pack.path.c_str()));
            ok = false;
        }
        if (!ok)
            return false;

        // The rewritten pack must mount: the same checks as the mount's.
        if (!pack.entries.empty()) {
            // Checked on the staged file, while the old pack is still in place. An empty pack is
            // left out, as it has no directory to load.
            const uint16_t check = fileOpenRead(target->staged.c_str());
            CPack mounted(target->staged.c_str());
            std::string error;
            const bool loads = check != kNoFileHandle && mounted.LoadIndex(check, error);
            if (check != kNoFileHandle)
                fileClose(check);
            if (!loads) {
                report(formatText("Failed to write header for pack file \"%s\"\n", pack.path.c_str()));
                std::fprintf(stderr, "  the rewritten pack would not mount: %s\n", error.c_str());
                return false;
            }
        }
    }
    return true;
}

bool CPatchRun::StageLooseFiles() {
    for (const auto& file : loose_) {
        if (!file.second.write)
            continue;
        CTarget* target = findTarget(targets_, file.first);
        if (!target)
            continue;
        int slot = kNoWriteSlot;
        // Each step runs only if the one before succeeded.
        bool ok = OpenStaged(target->full, &slot) &&
                  fileSeek(patch_.handle, static_cast<int64_t>(file.second.offset), kFileSeekStart) == 0 &&
                  copyFileBytes(file.second.size, slot, patch_.handle, buffer_, bufferSize_);
        // The close comes first in the expression, so an opened slot is closed even after a failed
        // copy. The half-written file stays until Discard.
        if (slot != kNoWriteSlot)
            ok = fileCloseWrite(slot) && ok;
        if (!ok) {
            report(formatText("Failed to patch file \"%s\"\n", file.first.c_str()));
            return false;
        }
    }
    return true;
}

bool CPatchRun::Swap() {
    // All old files are moved aside before any new one is placed, so a file that cannot be moved
    // stops the swap while no new content is in place.
    for (CTarget& t : targets_) {
        if (!t.existed)
            continue;
        if (!renameForSwap(t.full, t.full + kBackupSuffix)) {
            std::fprintf(stderr, "Cannot replace \"%s\": it is in use\n", t.full.c_str());
            return false;
        }
        t.backedUp = true;
    }
    // A target to be deleted has no staged file: the move to its backup already took it away, and
    // Run deletes the backup.
    for (CTarget& t : targets_) {
        if (t.staged.empty())
            continue;
        if (!renameForSwap(t.staged, t.full)) {
            std::fprintf(stderr, "Cannot replace \"%s\": it is in use\n", t.full.c_str());
            return false;
        }
        t.placed = true;
    }
    return true;
}

// Undoes a run from whatever point it reached, last target first. A new file that had no
// predecessor is deleted, a backup goes back to its own path, and a staged file that was not
// placed is removed.
void CPatchRun::Discard() {
    for (auto t = targets_.rbegin(); t != targets_.rend(); ++t) {
        if (t->placed && !t->backedUp)
            osDeleteFile(t->full);   // it did not exist before
        if (t->backedUp && !osRenameFile(t->full + kBackupSuffix, t->full))
            std::fprintf(stderr, "Failed to put back \"%s\" (it is in \"%s%s\")\n", t->full.c_str(),
                         t->full.c_str(), kBackupSuffix);
        if (!t->staged.empty() && !t->placed && osPathExists(t->staged))
            osDeleteFile(t->staged);
        // Cleared so that a second call would not undo the same steps again.
        t->placed = false;
        t->backedUp = false;
    }
    // From the innermost folder outwards, since a folder is empty only when those inside it are
    // gone.
    for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder)
        osRemoveEmptyFolder(*folder);
    madeFolders_.clear();
}

bool CPatchRun::InUse(const std::string& full) const {
    if (!osPathExists(full))
        return false;
    for (int i = 0; i < mountedPackCount(); ++i) {
        const CPack* pack = mountedPack(i);
        // Two paths that each lie inside the other are the same path, even if they are spelled
        // differently.
        if (pack && osPathInside(full, pack->FileName()) && osPathInside(pack->FileName(), full))
            return true;
    }
    return false;
}

}  // namespace

// Returns null for a usable name, else a phrase that completes the message in Refuse. The order
// matters: the later checks count on a non-empty name with at most one colon.
const char* patchMemberProblem(const char* name) {
    if (!name || !name[0])
        return "it is empty";
    const size_t length = std::strlen(name);
    if (length > kPatchNameMax)
        return "it is longer than 100 characters";
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f)
            return "it holds a control character";
        if (c == '\\')
            return "it holds a backslash";
    }
    // Setting bit 0x20 folds the letter to lower case. A letter and a colon count as a drive, so a
    // pack with a one-letter name cannot be patched.
    if (name[0] == '/' || (((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':'))
        return "it is absolute";
    // Refuses two dots anywhere, so a harmless "a..b" is refused as well.
    if (std::strstr(name, ".."))
        return "it climbs out with \"..\"";
    const char* colon = std::strchr(name, ':');
    if (colon && std::strchr(colon + 1, ':'))
        return "it holds more than the one colon that separates a pack from its entry";
    if (colon == name)
        return "it names no pack before its colon";
    if (colon && colon[1] == 0)
        return "it names no pack entry after its colon";
    if (endsWithNoCase(name, ".exe"))
        return "it is a program for another platform (\".exe\")";
    // Only the part before the colon names a file on disk. The suffix rule below covers that part
    // alone, so an entry inside a pack may end in ".old".
    const char* end = colon ? colon : name + length;
    if (const char* problem = partsProblem(name, end))
        return problem;
    const std::string path(name, end);
    if (endsWithNoCase(path, kBackupSuffix) || endsWithNoCase(path, kStagedSuffix))
        return "its name ends like the files the applier keeps beside its targets (\".old\", \".temp.patch\")";
    if (colon) {
        if (colon[1] == '/')
            return "its pack entry is absolute";
        if (const char* problem = partsProblem(colon + 1, name + length))
            return problem;
    }
    return nullptr;
}

CEditablePack* packOpenForEdit(CPatchPackSet& set, const char* packPath, std::string& error) {
    // The hash only narrows the search; the path is compared too, as different names can share a
    // hash. A second member for the same pack gets the same object, so the edits add up.
    const uint32_t hash = nameHash(packPath);
    const auto range = set.byHash.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        if (set.packs[it->second]->path == packPath)
            return set.packs[it->second].get();
    }

    // Joins the set only after everything below has succeeded; on an error the set is unchanged.
    auto pack = std::make_unique<CEditablePack>();
    pack->path = packPath;
    pack->fullPath = joinPath(set.folder, packPath);
    if (!osPathInside(pack->fullPath, set.folder.empty() ? std::string(".") : set.folder)) {
        error = "it leads out of the installation folder";
        return nullptr;
    }
    recoverLeftover(pack->fullPath);
    if (osPathExists(pack->fullPath)) {
        if (!osIsRegularFile(pack->fullPath)) {
            error = "it is not a file";
            return nullptr;
        }
        CHandleSource source;
        source.handle = fileOpenRead(pack->fullPath.c_str());
        if (source.handle == kNoFileHandle) {
            error = "it cannot be opened";
            return nullptr;
        }
        const int64_t size = fileSize(source.handle);
        if (size != 0) {   // a zero-length pack is an empty one (its last entry went)
            CPackDirectory* directory = nullptr;
            const int rc = readPackDirectory(readFromHandle, &directory, &source);
            // Closed before the result is looked at, so the error return has no handle left to
            // close.
            fileClose(source.handle);
            if (rc != 0 || !directory) {
                error = "its directory cannot be read";
                return nullptr;
            }
            const int count = packDirCount(directory);
            const CPackDirEntry* entries = packDirEntries(directory);
            pack->entries.reserve(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                // The name is copied into the pack, which is why the directory can be freed after
                // the loop. The reference holds only until the next entry is added.
                CPatchPackEntry& e = packAddEntry(*pack, entries[i].name);
                e.storedSize = entries[i].storedSize;
                e.size = entries[i].size;
                e.contentHash = entries[i].contentHash;
                e.dataOffset = entries[i].dataOffset;
                e.inPatch = false;
            }
            std::free(directory);
            pack->exists = true;
        } else {
            fileClose(source.handle);
        }
    }
    // The index is taken before the push. Indexes stay right when the vector grows, and the
    // returned pointer does too, because the set holds each pack through its own allocation.
    set.byHash.emplace(hash, set.packs.size());
    set.packs.push_back(std::move(pack));
    return set.packs.back().get();
}

// The pointer is good until an entry is added or removed.
CPatchPackEntry* packFindEntry(CEditablePack& pack, const char* name) {
    for (CPatchPackEntry& e : pack.entries)
        if (std::strcmp(pack.NameOf(e), name) == 0)
            return &e;
    return nullptr;
}

CPatchPackEntry& packAddEntry(CEditablePack& pack, const char* name) {
    CPatchPackEntry e;
    // An offset rather than a pointer, because the name buffer moves as it grows. Names are kept
    // with their closing zero: "a.txt" at 0 takes 6 bytes, so the next name starts at 6.
    e.nameOffset = static_cast<uint32_t>(pack.names.size());
    pack.names.insert(pack.names.end(), name, name + std::strlen(name) + 1);
    pack.entries.push_back(e);
    return pack.entries.back();
}

bool packNameLess(const char* a, const char* b) {
    // Byte order, not alphabetical order: "B.txt" comes before "a.txt".
    return std::strcmp(a, b) < 0;   // strcmp compares as unsigned char
}

bool copyFileBytes(uint64_t count, int destinationSlot, uint16_t sourceHandle, uint8_t* buffer,
                   size_t bufferSize) {
    // A count of 0 succeeds even without a buffer.
    if (count > 0 && (!buffer || bufferSize == 0))
        return false;
    while (count > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(count, bufferSize));
        // A short read is not an error here; the loop goes on with what is left, and only a read
        // of nothing fails. With a buffer of 4096, 10000 bytes go as 4096, 4096 and 1808.
        const size_t got = fileRead(sourceHandle, buffer, want);
        if (got == 0)
            return false;
        if (fileWrite(destinationSlot, buffer, got) != got)
            return false;
        count -= got;
    }
    return true;
}

bool patchApply(const char* patchPath, uint8_t* buffer, size_t bufferSize, PatchRestart* restart,
                const char* installFolder) {
    // A caller may pass no restart; the value is then dropped.
    PatchRestart ignored = PatchRestart::none;
    if (!restart)
        restart = &ignored;
    *restart = PatchRestart::none;
    // Cleared first, so that patchLastError tells of this run only.
    gLastError.clear();
    CPatchRun run(patchPath, buffer, bufferSize, installFolder);
    return run.Run(restart);
}

const std::string& patchLastError() { return gLastError; }

// Null brings back osRenameFile. The setting stays for later runs until it is changed.
void patchSetRenameFunction(PatchRenameFn fn) { gRename = fn; }
