// symfile: writes the symbol file that crash reports read (see
// TavoEngine/platform/tavoSymbolFile.h) from a symbol listing on standard
// input:
//
//   nm -n -C --defined-only quorvel | symfile quorvel.sym

#include <cstdio>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoSymbolFile.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nm -n -C --defined-only <program> | %s <program>.sym\n", argv[0]);
        return 2;
    }
    std::string listing;
    char        chunk[65536];
    size_t      n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) listing.append(chunk, n);

    std::vector<CSymbolSource> symbols;
    uint64_t                   imageBase = 0;
    parseSymbolListing(listing, symbols, imageBase);
    if (symbols.empty()) {
        std::fprintf(stderr, "%s: no code symbols in the listing\n", argv[0]);
        return 1;
    }
    if (!writeSymbolFile(argv[1], encodeSymbolFile(symbols, imageBase))) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    std::printf("symfile: %s (%zu symbols)\n", argv[1], symbols.size());
    return 0;
}
