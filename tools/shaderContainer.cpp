// shaderContainer: writes the shader container the render-submission
// layer reads (see TavoEngine/platform/tavoShaderContainer.h) from a GLSL
// source file:
//
//   shaderContainer vs vs_ui.glsl vs_ui.bin
//   shaderContainer fs fs_ui.glsl fs_ui.bin
//
// The output is written beside its final name and renamed into place, so a
// build that stops half-way leaves no damaged container behind.

#include <cstdio>
#include <cstring>
#include <string>

#include "TavoEngine/platform/tavoShaderContainer.h"

namespace {

bool readFile(const char* path, std::string& out) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "vs") != 0 && std::strcmp(argv[1], "fs") != 0)) {
        std::fprintf(stderr, "usage: %s vs|fs <source.glsl> <container>\n", argv[0]);
        return 2;
    }
    const ShaderKind kind = std::strcmp(argv[1], "vs") == 0 ? ShaderKind::vertex : ShaderKind::fragment;
    std::string source;
    if (!readFile(argv[2], source)) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[2]);
        return 1;
    }
    std::string bytes, error;
    if (!writeShaderContainer(kind, source, bytes, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[2], error.c_str());
        return 1;
    }
    if (!writeFile(argv[3], bytes)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    std::printf("shaderContainer: %s (%zu bytes)\n", argv[3], bytes.size());
    return 0;
}
