// stringTables: writes a string table authored as UTF-8 text as the UTF-16
// big-endian file with a byte-order mark that the game reads, and back.
//
//   stringTables <input.txt> <output.txt>            UTF-8 -> game form
//   stringTables /decode <input.txt> <output.txt>    game form -> UTF-8
//
// The build runs it over every file below data/Local at pack time. A UTF-8
// byte-order mark at the start of the input is dropped. Exits 1 (with the
// byte offset) when the input is not UTF-8 or not the game's form, 2 on
// wrong arguments.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TavoEngine/menus/tavoLocalization.h"

namespace {

bool readAll(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeAll(const char* path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    const bool decode = argc == 4 && std::strcmp(argv[1], "/decode") == 0;
    if (argc != 3 && !decode) {
        std::fprintf(stderr, "usage: stringTables [/decode] <input.txt> <output.txt>\n");
        return 2;
    }
    const char* inPath  = argv[decode ? 2 : 1];
    const char* outPath = argv[decode ? 3 : 2];
    std::string input;
    if (!readAll(inPath, input)) {
        std::fprintf(stderr, "stringTables: cannot read %s\n", inPath);
        return 1;
    }
    if (decode) {
        std::string text;
        if (!decodeStringTableFile(reinterpret_cast<const uint8_t*>(input.data()), input.size(), text)) {
            std::fprintf(stderr, "stringTables: %s is not a UTF-16 big-endian string table\n", inPath);
            return 1;
        }
        if (!writeAll(outPath, text.data(), text.size())) {
            std::fprintf(stderr, "stringTables: cannot write %s\n", outPath);
            return 1;
        }
        std::printf("stringTables: %s (UTF-8, %zu bytes)\n", outPath, text.size());
        return 0;
    }
    if (input.compare(0, 3, "\xEF\xBB\xBF") == 0) input.erase(0, 3);
    std::vector<uint8_t> bytes;
    std::string          error;
    if (!encodeStringTableFile(input, bytes, error)) {
        std::fprintf(stderr, "stringTables: %s: %s\n", inPath, error.c_str());
        return 1;
    }
    if (!writeAll(outPath, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "stringTables: cannot write %s\n", outPath);
        return 1;
    }
    std::printf("stringTables: %s (UTF-16, %zu bytes)\n", outPath, bytes.size());
    return 0;
}
