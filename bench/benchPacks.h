#pragma once
// Packed data for the benchmarks: builds a pack of the given members in the
// temporary folder, mounts it as the only pack and removes the file (the
// mounted pack keeps it open). False, with a line on stderr naming `tag`,
// when the pack cannot be built or mounted.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"

inline bool mountBenchPack(const std::vector<CPackSource>& members, const char* tag) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!buildPack(members, bytes, error)) {
        std::fprintf(stderr, "%s: %s\n", tag, error.c_str());
        return false;
    }
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("quorvel_" + std::string(tag) + std::to_string(::getpid()) + ".tpk");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "%s: cannot write %s\n", tag, path.c_str());
        return false;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    unmountAllPacks();
    const bool ok = mountPack(path.c_str());
    std::filesystem::remove(path);
    if (!ok) std::fprintf(stderr, "%s: cannot mount the pack\n", tag);
    return ok;
}

// Words from a small vocabulary picked by a generator: deflates about 3:1,
// like scripts and record files.
inline std::vector<uint8_t> textLike(size_t n, uint32_t seed) {
    static const char* const kWords[] = {"sym", "set", "menucmd", "WorldObject", "Name", "=", "{", "}",
                                         "0.5", "1", "data/models/", "Script", "cmd", "\"", "\n", "  ",
                                         "unit", "outpost", "fortress", "35.0", "Health", "Speed"};
    std::vector<uint8_t> out;
    out.reserve(n);
    uint32_t x = seed * 2654435761u + 7;
    while (out.size() < n) {
        x = x * 1664525u + 1013904223u;
        const char* w = kWords[(x >> 16) % (sizeof(kWords) / sizeof(kWords[0]))];
        for (const char* p = w; *p && out.size() < n; ++p)
            out.push_back(static_cast<uint8_t>(*p));
        if (out.size() < n)
            out.push_back(' ');
    }
    return out;
}
