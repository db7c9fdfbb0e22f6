#pragma once
// The symbol file: function names for crash reports.
//
// A release program carries no debug information, so a file beside it (the
// program's path followed by ".sym") maps code addresses to function names.
// The crash handler reads it at start-up and keeps it open; a crash report
// then names the function that faulted (`symbolLookup`, `symbolText`).
//
// Format (little-endian, read in this order):
//
//   symbol count  u32   number of entries
//   file count    u16   number of file words
//   text base     u32   file offset of the texts; an entry's text offset
//                       counts from here
//   second base   u32   kept, not used by the lookups
//   image base    u64   the program's preferred load address when the file
//                       was made (the addresses below are in that space)
//   entries       symbol count x 24 bytes:
//                   address u64, left count u32, text offset u32,
//                   u16 (not used), line u16, u32 (not used)
//   file words    file count x u32, kept, not used by the lookups
//   texts         one line per symbol ("name", optionally ";" and more)
//
// The entries form a binary search tree by address stored in pre-order: an
// entry is followed by its left subtree (left count entries), then its
// right subtree. A left count of 0 marks a leaf, so a node with children
// always has a left subtree; the writer builds its trees that way.
//
// Lookup: an address is moved into the image-base space by the relocation
// delta (image base minus the running program's load address when the file
// was read with relocation, else 0) and answered with the entry of the
// nearest address at or below it on the search path; an address below
// every entry gets the root. Without a file every lookup answers an all-zero
// entry, whose text is "<unknown>".
//
// A file whose counts or offsets do not fit its size is refused whole.
//
// Reading and replacing the table happens at start-up on the main thread;
// `symbolLookup` and `symbolText` only read memory and the open file
// (pread), so the crash handler may call them from a signal handler.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kSymbolHeaderSize = 22;
constexpr size_t kSymbolEntrySize  = 24;

struct CSymbolEntry {
    uint64_t address    = 0;
    uint32_t leftCount  = 0;
    uint32_t textOffset = 0;
    uint16_t spare16    = 0;
    uint16_t line       = 0;
    uint32_t spare32    = 0;
};

// What the writer is given: one function (any order; the first of several
// at one address is kept).
struct CSymbolSource {
    uint64_t    address = 0;
    std::string name;
    uint16_t    line = 0;
};

// Writer: the whole file in memory.
std::vector<uint8_t> encodeSymbolFile(const std::vector<CSymbolSource>& symbols, uint64_t imageBase);
bool                 writeSymbolFile(const char* path, const std::vector<uint8_t>& bytes);

// Reads a listing of the form `nm -n` prints ("<hex address> <type> <name>"
// per line) and keeps the code symbols (types T, t, W, w). The image base
// is the address of "__executable_start" when the listing has it, else 0.
void                 parseSymbolListing(const std::string& listing, std::vector<CSymbolSource>& out,
                                        uint64_t& imageBase);

// The process-wide table.
bool                 readSymbolFile(const char* path, bool relocate);   // false: missing or refused (table empty)
void                 closeSymbolFile();
bool                 symbolFileLoaded();
int64_t              symbolRelocation();
const CSymbolEntry&  symbolLookup(uint64_t address);
void                 symbolText(const CSymbolEntry& entry, char* buffer, size_t size);
