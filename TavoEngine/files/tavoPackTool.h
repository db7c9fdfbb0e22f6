#pragma once
// The pack tool: builds packs from folders on disk and takes them apart.
//
// The build packs the data tree into "varnBase.tpk" with it, tests pack
// their fixture folders with it, and the patcher's output can be checked
// with it. The program `tpkpack` is a thin main over `runPackTool`:
//
//   tpkpack create <pack> <root> [<path>...] [--exclude <name>]...
//       packs every file below each path (default: the root itself); member
//       paths are relative to the root ("data/gameScripts/boot.txt" for
//       root "." and path "data"), normalised. Names beginning with '.' and
//       names given to --exclude are skipped. The pack is written under a
//       temporary name and renamed into place, so a failed run leaves no
//       half-written pack.
//   tpkpack list <pack>
//       one line per member: size, stored size, content hash, path.
//   tpkpack extract <pack> <folder>
//       writes every member below the folder; every member name is checked
//       (relative, no "..", no control characters) before anything is
//       written.
//   tpkpack verify <pack>
//       inflates every member and checks its size and content hash.
//
// Exit codes: 0 success, 1 failure (message on the error stream), 2 usage.

#include <cstdio>
#include <string>
#include <vector>

#include "TavoEngine/files/tavoPack.h"

// Member sources for every file below root/paths (paths relative to root;
// an empty list means the whole root).
bool packSourcesFromFolder(const std::string& root, const std::vector<std::string>& paths,
                           const std::vector<std::string>& excludes, std::vector<CPackSource>& out,
                           std::string& error);

// Reads a disk file whole through the file handles.
bool readDiskFile(const std::string& path, std::vector<uint8_t>& out);
// Writes a disk file through a temporary name and a rename.
bool writeDiskFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes);

// One member of a pack read whole from disk.
struct CPackMemberContent {
    std::string          path;
    uint32_t             storedSize  = 0;
    uint32_t             contentHash = 0;
    std::vector<uint8_t> bytes;          // the content, inflated
};

// Reads and checks a whole pack (every rule of the mount, plus each stream
// inflating to its size and matching its content hash).
bool readPackMembers(const std::vector<uint8_t>& pack, std::vector<CPackMemberContent>& out,
                     std::string& error);

int  runPackTool(int argc, const char* const* argv, FILE* out, FILE* err);
