/*
 * Turns a list of changes into a tar archive, built in memory and then written out as one file.
 * Each line of a description becomes one call on CPatchMaker, which checks the change and queues a
 * member; Build later lays the members out in the order they were queued. A member's form says
 * what it means: a name of the form "pack:entry" changes one entry of a pack, a name without a
 * colon stands for a whole file, and no data at all means removal. Failing steps return false with
 * the reason in the error string, which the command-line entry point prints.
 */
#include "tools/patchMaker/patchMaker.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/files/tavoPackTool.h"
#include "game/online/patchApply.h"

namespace {

// A read position over a byte vector it does not own; the vector must outlive it, and pos must
// never pass the vector's size.
struct CMemorySource {
    const std::vector<uint8_t>* bytes;
    size_t                      pos;
};

// Read callback for readPackDirectory: 0 on success, -1 when fewer than count bytes are left, in
// which case nothing is copied and the position stays put.
int readFromMemory(void* buffer, uint32_t count, void* user) {
    auto* s = static_cast<CMemorySource*>(user);
    // Compared by subtraction, which cannot wrap because pos never exceeds the size; pos + count
    // might.
    if (count > s->bytes->size() - s->pos)
        return -1;
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count)
        std::memcpy(buffer, s->bytes->data() + s->pos, count);
    s->pos += count;
    return 0;
}

// Writes the low byte first whatever the host's byte order: 0x11223344 becomes 44 33 22 11.
void appendLE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Common gate for the names of entries and files. The program's member name is refused here so
// that it can only come through SetProgram, which keeps it from being given twice.
bool checkName(const std::string& name, std::string& error) {
    if (const char* problem = patchMemberProblem(name.c_str())) {
        error = "member \"" + name + "\": " + problem;
        return false;
    }
    if (name == kPatchProgramMember) {
        error = "member \"" + name + "\" is the program's: give it as the program";
        return false;
    }
    return true;
}

std::string entryMember(const std::string& pack, const std::string& entry) { return pack + ":" + entry; }

}  // namespace

// Fills one 512-byte ustar header for a regular file. Fails on an empty name, one over 100 bytes,
// or a size above eleven octal digits (8 GiB less one byte). A name of exactly 100 bytes fills its
// field and has no terminating zero, which tar allows.
bool makeTarHeader(const std::string& name, uint64_t size, uint8_t block[512]) {
    if (name.empty() || name.size() > 100 || size > 077777777777ull)
        return false;
    std::memset(block, 0, 512);
    std::memcpy(block, name.data(), name.size());
    std::memcpy(block + 100, "0000644", 8);
    std::memcpy(block + 108, "0000000", 8);
    std::memcpy(block + 116, "0000000", 8);
    // Eleven octal digits and a zero byte fill the 12-byte field: 700 bytes gives "00000001274".
    std::snprintf(reinterpret_cast<char*>(block + 124), 12, "%011llo", static_cast<unsigned long long>(size));
    // The modification time is fixed at zero, so the same members give the same header bytes on
    // every run.
    std::memcpy(block + 136, "00000000000", 12);
    block[156] = '0';
    std::memcpy(block + 257, "ustar", 6);
    block[263] = '0';
    block[264] = '0';
    // The checksum is taken with its own field read as eight blanks, so they must be in place
    // before summing, and every other field must be final by now.
    std::memset(block + 148, ' ', 8);
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += block[i];
    // The largest possible sum, 512 * 255 = 130560, is 377000 in octal, so six digits suffice.
    // snprintf ends them with a zero byte, and the blank after it completes the field.
    std::snprintf(reinterpret_cast<char*>(block + 148), 8, "%06o", sum & 0777777u);
    block[155] = ' ';
    return true;
}

// Gets the stored bytes and the content hash by building a one-entry pack in memory and reading
// its directory back, so that the form matches what the pack tool itself produces.
bool packStoredForm(const std::vector<uint8_t>& content, std::vector<uint8_t>& stored, uint32_t& contentHash,
                    std::string& error) {
    std::vector<uint8_t> pack;
    if (!buildPack({CPackSource{"member", content}}, pack, error))
        return false;
    CMemorySource source{&pack, 0};
    CPackDirectory* directory = nullptr;
    if (readPackDirectory(readFromMemory, &directory, &source) != 0 || packDirCount(directory) != 1) {
        std::free(directory);
        error = "the pack tool's pack does not read back";
        return false;
    }
    const CPackDirEntry& e = packDirEntries(directory)[0];
    // Widened to 64 bits so that offset plus size cannot wrap round and pass the check.
    const bool fits = uint64_t{e.dataOffset} + e.storedSize <= pack.size();
    if (fits) {
        stored.assign(pack.begin() + e.dataOffset, pack.begin() + e.dataOffset + e.storedSize);
        contentHash = e.contentHash;
    }
    // The directory is malloc'd memory and e points into it, so everything needed from it is
    // copied out first.
    std::free(directory);
    if (!fits)
        error = "the pack tool's pack does not read back";
    return fits;
}

// Checks only that the member fits a tar header, so the error appears at the change that caused
// it; name rules are the callers' business.
bool CPatchMaker::Add(const std::string& name, std::vector<uint8_t> data, std::string& error) {
    uint8_t block[512];
    if (!makeTarHeader(name, data.size(), block)) {
        error = "member \"" + name + "\" does not fit a tar header";
        return false;
    }
    members_.push_back(CMember{name, std::move(data)});
    return true;
}

// The member's data is the content hash, the content's size (not the stored size), both
// little-endian, then the stored bytes. With these 8 bytes in front, even an entry with empty
// content differs from a removal, whose member is empty.
bool CPatchMaker::AddEntryStored(const std::string& pack, const std::string& entry, uint32_t contentHash,
                                 uint32_t size, const std::vector<uint8_t>& stored, std::string& error) {
    const std::string name = entryMember(pack, entry);
    if (!checkName(name, error))
        return false;
    std::vector<uint8_t> data;
    data.reserve(8 + stored.size());
    appendLE32(data, contentHash);
    appendLE32(data, size);
    data.insert(data.end(), stored.begin(), stored.end());
    return Add(name, std::move(data), error);
}

bool CPatchMaker::AddEntryContent(const std::string& pack, const std::string& entry,
                                  const std::vector<uint8_t>& content, std::string& error) {
    std::vector<uint8_t> stored;
    uint32_t hash = 0;
    // The size field of the member is 32 bits wide, so larger content must be refused before the
    // cast below.
    if (content.size() > UINT32_MAX) {
        error = "entry \"" + entry + "\" is larger than 4 GiB";
        return false;
    }
    if (!packStoredForm(content, stored, hash, error))
        return false;
    return AddEntryStored(pack, entry, hash, static_cast<uint32_t>(content.size()), stored, error);
}

// Copies an entry in its stored form, with the hash and size its source directory gives, without
// unpacking or recomputing them. An empty sourceEntry means the same name as in the target; if the
// name occurs twice, the first one is taken.
bool CPatchMaker::AddEntryFromPackBytes(const std::string& pack, const std::string& entry,
                                        const std::vector<uint8_t>& sourcePack, const std::string& sourceEntry,
                                        std::string& error) {
    const std::string wanted = sourceEntry.empty() ? entry : sourceEntry;
    CMemorySource source{&sourcePack, 0};
    CPackDirectory* directory = nullptr;
    if (readPackDirectory(readFromMemory, &directory, &source) != 0) {
        error = "the source pack's directory cannot be read";
        return false;
    }
    const CPackDirEntry* entries = packDirEntries(directory);
    const CPackDirEntry* found = nullptr;
    for (int i = 0; i < packDirCount(directory) && !found; ++i)
        if (wanted == entries[i].name)
            found = &entries[i];
    bool ok = false;
    if (!found) {
        error = "the source pack has no entry \"" + wanted + "\"";
    } else if (uint64_t{found->dataOffset} + found->storedSize > sourcePack.size()) {
        error = "the source pack's entry \"" + wanted + "\" runs past its end";
    } else {
        const std::vector<uint8_t> stored(sourcePack.begin() + found->dataOffset,
                                          sourcePack.begin() + found->dataOffset + found->storedSize);
        ok = AddEntryStored(pack, entry, found->contentHash, found->size, stored, error);
    }
    // found points into the directory, so it may be freed only after the entry has been queued.
    std::free(directory);
    return ok;
}

bool CPatchMaker::AddEntryFromPack(const std::string& pack, const std::string& entry,
                                   const std::string& sourcePackPath, const std::string& sourceEntry,
                                   std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readDiskFile(sourcePackPath, bytes)) {
        error = "cannot read \"" + sourcePackPath + "\"";
        return false;
    }
    return AddEntryFromPackBytes(pack, entry, bytes, sourceEntry, error);
}

bool CPatchMaker::RemoveEntry(const std::string& pack, const std::string& entry, std::string& error) {
    const std::string name = entryMember(pack, entry);
    return checkName(name, error) && Add(name, {}, error);
}

bool CPatchMaker::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error) {
    if (!checkName(name, error))
        return false;
    // A colon would make the member read as a pack entry instead of a file.
    if (name.find(':') != std::string::npos) {
        error = "file \"" + name + "\" would name a pack entry";
        return false;
    }
    if (bytes.empty()) {
        error = "file \"" + name + "\" is empty: an empty member deletes its file";
        return false;
    }
    return Add(name, bytes, error);
}

bool CPatchMaker::DeleteFile(const std::string& name, std::string& error) {
    if (!checkName(name, error))
        return false;
    if (name.find(':') != std::string::npos) {
        error = "file \"" + name + "\" would name a pack entry";
        return false;
    }
    return Add(name, {}, error);
}

bool CPatchMaker::SetProgram(const std::vector<uint8_t>& bytes, std::string& error) {
    if (hasProgram_) {
        error = "the program is given twice";
        return false;
    }
    if (bytes.empty()) {
        error = "the program file is empty";
        return false;
    }
    // Goes straight to Add, since checkName refuses this very name. The flag is set only after
    // success, so a failed call can be repeated.
    if (!Add(kPatchProgramMember, bytes, error))
        return false;
    hasProgram_ = true;
    return true;
}

// Queues a member without any check; a name that cannot fit a header is caught only in Build.
void CPatchMaker::AddRawMember(const std::string& name, const std::vector<uint8_t>& bytes) {
    members_.push_back(CMember{name, bytes});
}

// Each member is its header, its data and zeros up to the next 512-byte boundary. One member of 10
// bytes gives 512 + 10 + 502 + 1024 = 2048 bytes. On failure, out holds the members laid out so
// far and must not be used.
bool CPatchMaker::Build(std::vector<uint8_t>& out, std::string& error) const {
    out.clear();
    for (const CMember& m : members_) {
        uint8_t block[512];
        if (!makeTarHeader(m.name, m.data.size(), block)) {
            error = "member \"" + m.name + "\" does not fit a tar header";
            return false;
        }
        out.insert(out.end(), block, block + 512);
        out.insert(out.end(), m.data.begin(), m.data.end());
        out.resize(out.size() + tarPadding(m.data.size()), 0);
    }
    // Two zero blocks mark the end of a tar archive.
    out.resize(out.size() + 1024, 0);
    return true;
}

// The disk is touched only once the whole archive has been built, so a bad member leaves an
// existing file at path as it was.
bool CPatchMaker::WriteTo(const std::string& path, std::string& error) const {
    std::vector<uint8_t> bytes;
    if (!Build(bytes, error))
        return false;
    if (!writeDiskFileAtomic(path, bytes)) {
        error = "cannot write \"" + path + "\"";
        return false;
    }
    return true;
}

// Stops at the first bad line and names its number, counted from 1 with blank and comment lines
// included. Changes from earlier lines stay queued in maker, so the caller should drop it on
// failure.
bool readPatchDescription(const std::string& text, const std::string& baseFolder, CPatchMaker& maker,
                          std::string& error) {
    // Relative paths are taken from baseFolder; absolute ones, and all paths when baseFolder is
    // empty, are used as written.
    auto source = [&baseFolder](const std::string& path) {
        if (path.empty() || path[0] == '/' || baseFolder.empty())
            return path;
        return baseFolder + "/" + path;
    };
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Words are split at white space with no quoting, so names and paths holding blanks cannot
        // be expressed.
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty() || w[0][0] == '#')
            continue;
        const std::string& verb = w[0];
        auto split = [&](const std::string& member, std::string& pack, std::string& entry) {
            // Splits at the first colon, so "a:b:c" is pack "a" and entry "b:c".
            const size_t colon = member.find(':');
            if (colon == std::string::npos)
                return false;
            pack = member.substr(0, colon);
            entry = member.substr(colon + 1);
            return true;
        };
        std::string pack, entry, why;
        bool ok = false;
        // shape tells a line that matches no known form from a change that was understood but
        // failed; the latter keeps its own reason in why.
        bool shape = true;
        if (verb == "add" && w.size() >= 4 && split(w[1], pack, entry)) {
            if (w[2] == "pack" && w.size() <= 5) {
                ok = maker.AddEntryFromPack(pack, entry, source(w[3]), w.size() == 5 ? w[4] : "", why);
            } else if (w[2] == "file" && w.size() == 4) {
                std::vector<uint8_t> content;
                if (!readDiskFile(source(w[3]), content))
                    why = "cannot read \"" + source(w[3]) + "\"";
                else
                    ok = maker.AddEntryContent(pack, entry, content, why);
            } else {
                shape = false;
            }
        } else if (verb == "remove" && w.size() == 2 && split(w[1], pack, entry)) {
            ok = maker.RemoveEntry(pack, entry, why);
        } else if (verb == "write" && w.size() == 3) {
            std::vector<uint8_t> bytes;
            if (!readDiskFile(source(w[2]), bytes))
                why = "cannot read \"" + source(w[2]) + "\"";
            else
                ok = maker.WriteFile(w[1], bytes, why);
        } else if (verb == "delete" && w.size() == 2) {
            ok = maker.DeleteFile(w[1], why);
        } else if (verb == "program" && w.size() == 2) {
            std::vector<uint8_t> bytes;
            if (!readDiskFile(source(w[1]), bytes))
                why = "cannot read \"" + source(w[1]) + "\"";
            else
                ok = maker.SetProgram(bytes, why);
        } else {
            shape = false;
        }
        if (!shape)
            why = "not a change: \"" + line + "\"";
        if (!ok) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

// Returns 0 on success, 1 when reading, parsing or writing fails, and 2 on wrong usage.
int runPatchMaker(int argc, const char* const* argv, FILE* out, FILE* err) {
    if (argc != 3) {
        std::fputs("usage: makepatch <patch> <description>\n", err);
        return 2;
    }
    const std::string descriptionPath = argv[2];
    std::vector<uint8_t> text;
    if (!readDiskFile(descriptionPath, text)) {
        std::fprintf(err, "makepatch: cannot read \"%s\"\n", descriptionPath.c_str());
        return 1;
    }
    const size_t slash = descriptionPath.rfind('/');
    // For "mods/p.txt" the base is "mods"; without a slash it is empty and source paths stay
    // relative to the working directory.
    const std::string base = slash == std::string::npos ? std::string() : descriptionPath.substr(0, slash);
    CPatchMaker maker;
    std::string error;
    if (!readPatchDescription(std::string(text.begin(), text.end()), base, maker, error) ||
        !maker.WriteTo(argv[1], error)) {
        std::fprintf(err, "makepatch: %s\n", error.c_str());
        return 1;
    }
    // The size is only for the message, so a failed query must neither throw nor change the
    // result.
    std::error_code ignored;
    const uintmax_t bytes = std::filesystem::file_size(argv[1], ignored);
    std::fprintf(out, "makepatch: %s (%zu member%s, %ju bytes)\n", argv[1], maker.MemberCount(),
                 maker.MemberCount() == 1 ? "" : "s", bytes);
    return 0;
}
