#pragma once
// Packed data for the benchmarks: builds a pack of the given members in the
// temporary folder, mounts it as the only pack and removes the file (the
// mounted pack keeps it open). False, with a line on stderr naming `tag`,
// when the pack cannot be built or mounted.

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
