// namehash: finds a readable name with a given engine name hash.
//
//   namehash <prefix> <hash> [/nocase] [/max N] [/alphabet CHARS]
//
// Prints the name (prefix plus the shortest suffix found) and its hash, or
// "no name" and exits 1. <hash> is decimal or 0x-hexadecimal; /nocase
// searches the folding form (commands, keywords), the default is the exact
// form (record fields, symbols, node names). A name printed always hashes to
// the value asked for: the tool checks it with the engine's own hash.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoHashSearch.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: namehash <prefix> <hash> [/nocase] [/max N] [/alphabet CHARS]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const std::string prefix = argv[1];
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(argv[2], &end, 0);
    if (end == argv[2] || *end != '\0' || parsed > 0xFFFFFFFFull)
        return usage();
    const uint32_t value = static_cast<uint32_t>(parsed);
    bool folded = false;
    int maxSuffix = 8;
    std::string alphabet = kHashSearchAlphabet;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "/nocase") == 0) {
            folded = true;
        } else if (std::strcmp(argv[i], "/max") == 0 && i + 1 < argc) {
            maxSuffix = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "/alphabet") == 0 && i + 1 < argc) {
            alphabet = argv[++i];
        } else {
            return usage();
        }
    }
    std::string name;
    if (!hashSearchName(prefix, value, folded, alphabet, maxSuffix, name)) {
        std::printf("no name\n");
        return 1;
    }
    const uint32_t check = folded ? nameHashNoCase(name.c_str()) : nameHash(name.c_str());
    if (check != value) {
        std::fprintf(stderr, "namehash: internal error, %s hashes to 0x%08x\n", name.c_str(), check);
        return 3;
    }
    std::printf("%s 0x%08x\n", name.c_str(), check);
    return 0;
}
