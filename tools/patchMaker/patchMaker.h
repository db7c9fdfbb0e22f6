#pragma once
// The patch maker: writes the tar archives the patch applier reads
// (game/online/patchApply.h gives what each member does).
//
// A patch is described as a list of changes, kept in the order given:
//   pack entries to add or replace, each with its stored bytes, size and
//   content hash, taken from a source pack as they are stored there, or
//   made by packing content with the pack tool (deflated when smaller);
//   pack entries to remove; loose files to write or delete (".version" and
//   "manifest.txt" among them); and the program file, at most once.
// Every member name is checked as the applier checks it, so a patch made
// from a description is never refused for its names. `AddRawMember` is the
// one way around that: tests write the members an applier must refuse.
//
// The program `makepatch` is a thin main over `runPatchMaker`:
//
//   makepatch <patch> <description>
//
// The description holds one change a line (blank lines and lines starting
// with '#' are skipped); paths of source files are relative to the
// description's folder:
//
//   add <pack>:<entry> pack <source pack> [<entry in the source>]
//   add <pack>:<entry> file <file>
//   remove <pack>:<entry>
//   write <name> <file>
//   delete <name>
//   program <file>
//
// The patch is written under a temporary name and renamed into place; the
// program then prints one line naming it, with its members and size.
// Exit codes: 0 success, 1 failure (message on the error stream), 2 usage.
//
// No state; any thread.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CPatchMaker {
public:
    // Pack entries. Each answers false (error set) when the names or the
    // source do not do.
    bool AddEntryFromPack(const std::string& pack, const std::string& entry, const std::string& sourcePackPath,
                          const std::string& sourceEntry, std::string& error);
    bool AddEntryFromPackBytes(const std::string& pack, const std::string& entry,
                               const std::vector<uint8_t>& sourcePack, const std::string& sourceEntry,
                               std::string& error);
    bool AddEntryContent(const std::string& pack, const std::string& entry, const std::vector<uint8_t>& content,
                         std::string& error);
    // Exactly these stored bytes, size and hash (nothing is checked).
    bool AddEntryStored(const std::string& pack, const std::string& entry, uint32_t contentHash, uint32_t size,
                        const std::vector<uint8_t>& stored, std::string& error);
    bool RemoveEntry(const std::string& pack, const std::string& entry, std::string& error);

    // Loose files.
    bool WriteFile(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error);
    bool DeleteFile(const std::string& name, std::string& error);

    // The program file (the patcher's member).
    bool SetProgram(const std::vector<uint8_t>& bytes, std::string& error);

    // A member exactly as given, for patches that must be refused.
    void AddRawMember(const std::string& name, const std::vector<uint8_t>& bytes);

    // The archive: each member's header and padded data, then the end blocks.
    bool Build(std::vector<uint8_t>& out, std::string& error) const;
    bool WriteTo(const std::string& path, std::string& error) const;
    size_t MemberCount() const { return members_.size(); }

private:
    struct CMember {
        std::string          name;
        std::vector<uint8_t> data;
    };
    bool Add(const std::string& name, std::vector<uint8_t> data, std::string& error);

    std::vector<CMember> members_;
    bool                 hasProgram_ = false;
};

// One ustar header block for a regular file (false: the name does not fit
// the 100-byte field or the size the 11 octal digits).
bool makeTarHeader(const std::string& name, uint64_t size, uint8_t block[512]);

// The stored form of content as the pack tool stores it.
bool packStoredForm(const std::vector<uint8_t>& content, std::vector<uint8_t>& stored, uint32_t& contentHash,
                    std::string& error);

// Reads a description (above) into the maker; baseFolder prefixes relative
// source paths.
bool readPatchDescription(const std::string& text, const std::string& baseFolder, CPatchMaker& maker,
                          std::string& error);

int runPatchMaker(int argc, const char* const* argv, FILE* out, FILE* err);
