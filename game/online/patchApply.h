#pragma once
// The patch applier: one downloaded patch changes the installed packs and
// loose files, all of it or none of it.
//
// A patch is a tar archive (ustar headers, tavoPack.h). Each member's name
// decides what it does:
//
//   member name              size  change
//   <pack>:<entry>           > 0   add the entry to the pack or replace it; the
//                                  data is a 32-bit content hash, a 32-bit size
//                                  (unpacked), then the entry's stored bytes
//                                  (member size - 8) in the pack's stored form
//   <pack>:<entry>           0     remove the entry (it must be there)
//   <file>                   > 0   write the file with the member's bytes
//   <file>                   0     delete the file
//   "quorvel"                any   the program itself: the patcher's, skipped
//
// Every path is relative to the installation folder. Names are checked
// before anything is written, and one bad name refuses the whole patch: an
// absolute name, "..", a backslash, a control character, an empty or "."
// path part, a colon other than the one pack separator, a name ending in
// ".exe" (another platform's program), a file or pack named like the
// applier's own files beside a target (ending in ".old" or ".temp.patch"),
// a non-regular tar member or a long name split into the header's prefix. Every member's size and padding must
// lie inside the patch file, and the archive must end with its end block.
//
// How a patch lands (the installed files are never half-written):
//   1. Read the whole archive and collect the changes: one editable pack per
//      pack path (its directory read with `readPackDirectory`; a missing or
//      zero-length pack starts empty), loose files to write or delete.
//   2. Stage: every rewritten pack (entries sorted by name; data copied in
//      stored form from the old pack or from the patch, never inflated) and
//      every loose file is written beside its target as "<target>.temp.patch"
//      and committed to disk. A staged pack must pass the mount's own checks.
//   3. Swap: each existing target is renamed to "<target>.old", then each
//      staged file is renamed onto its target (a deleted file just keeps its
//      ".old"). When a rename fails every step is undone, so each target is
//      as it was, and the answer is a restart to retry the patch.
//   4. The ".old" files go last.
// A failure before the swap removes every staged file; no ".old" or staged
// file outlives a call.
//
// In use: a target that the running program holds (a mounted pack) is
// swapped like any other, since the system lets a file be renamed while it
// is open, but this run goes on reading the old contents. The answer then
// asks for a restart so the new contents are mounted.
//
// Messages go to standard error (and `patchLastError`).
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The program file's member, left for the patcher.
constexpr const char* kPatchProgramMember = "quorvel";
constexpr size_t      kPatchCopyBufferSize = size_t{1} << 20;
constexpr size_t      kPatchNameMax        = 100;   // a tar name field

enum class PatchRestart {
    none,      // nothing more to do
    toLoad,    // applied; a pack this run has mounted changed: start again to load it.
               // The patch is done (delete it).
    toRetry,   // nothing changed: a target could not be replaced. Keep the patch
               // and apply it again at the next start.
};

// Applies the patch at patchPath to the installation folder (null or "":
// the current folder), copying through buffer. False (with a message) when
// the patch is refused or cannot be applied; nothing was changed then.
bool patchApply(const char* patchPath, uint8_t* buffer, size_t bufferSize, PatchRestart* restart,
                const char* installFolder = nullptr);

// Null when the member name may be applied, else why it may not.
const char* patchMemberProblem(const char* name);

// --- The pieces -------------------------------------------------------------

// One entry of an editable pack: where its stored bytes are.
struct CPatchPackEntry {
    uint32_t nameOffset  = 0;     // into the pack's names buffer
    uint32_t storedSize  = 0;
    uint32_t size        = 0;
    uint32_t contentHash = 0;
    uint64_t dataOffset  = 0;     // in the patch file, or in the pack file
    bool     inPatch     = false;
};

struct CEditablePack {
    std::string                  path;        // as the patch names it
    std::string                  fullPath;    // below the installation folder
    std::vector<CPatchPackEntry> entries;
    std::vector<char>            names;       // each name and a zero byte; entries hold offsets
    bool                         exists = false;   // a pack file with entries was read

    const char* NameOf(const CPatchPackEntry& e) const { return names.data() + e.nameOffset; }
};

// Editable packs keyed by the exact name hash of their path; paths that
// share a hash keep a pack each.
struct CPatchPackSet {
    std::string                                 folder;   // the installation folder, "" = current
    std::multimap<uint32_t, size_t>             byHash;
    std::vector<std::unique_ptr<CEditablePack>> packs;    // in the order the patch first names them
};

// The editable pack for the path, read once per patch. Null (error set)
// when an existing pack's directory cannot be read.
CEditablePack*   packOpenForEdit(CPatchPackSet& set, const char* packPath, std::string& error);
CPatchPackEntry* packFindEntry(CEditablePack& pack, const char* name);
// Appends a new entry named name (copied into the names buffer).
CPatchPackEntry& packAddEntry(CEditablePack& pack, const char* name);
// Byte-wise: true when a sorts before b.
bool             packNameLess(const char* a, const char* b);

// Copies count bytes from the source read handle's position to the write
// slot, at most bufferSize at a time. False when the source ends early or a
// write falls short.
bool copyFileBytes(uint64_t count, int destinationSlot, uint16_t sourceHandle, uint8_t* buffer,
                   size_t bufferSize);

const std::string& patchLastError();

// Tests: the rename the swap uses (null: the platform's `osRenameFile`).
using PatchRenameFn = bool (*)(const std::string& from, const std::string& to);
void patchSetRenameFunction(PatchRenameFn fn);
