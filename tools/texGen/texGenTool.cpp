// The texture generator's file side: a description to DDS bytes, and the
// command line.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "TavoEngine/gfx/tavoDds.h"
#include "tools/texGen/texDescription.h"

// out is emptied first, so a description that fails to parse leaves no old bytes in it. Once
// parsing succeeds, width and height lie in 1..4096, so the casts to unsigned keep their values.
// The painted pixels go in as the only face, and writeDds gets the chosen format and mip setting.
bool generateTextureFile(const std::string& text, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    TexDescription description;
    if (!parseTexDescription(text, description, error)) return false;
    CDdsSource source;
    source.width = static_cast<uint32_t>(description.width);
    source.height = static_cast<uint32_t>(description.height);
    source.faces.push_back(paintTexture(description));
    return writeDds(source, description.format, description.mips, out, error);
}

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    // The length is compared first so that the subtraction cannot wrap for a short name. Case
    // counts: "a.DDS" does not match ".dds".
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Returns 2 for a wrong command line and 1 when reading, generating or writing fails.
int runTexGenTool(int argc, char** argv, FILE* out, FILE* err) {
    if (argc != 3) {
        std::fprintf(err, "usage: texGen <description> <output.dds>\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    if (!endsWith(output, ".dds")) {
        std::fprintf(err, "texGen: the output %s must end in .dds\n", output.c_str());
        return 2;
    }
    std::ifstream file(input, std::ios::binary);
    if (!file) {
        std::fprintf(err, "texGen: cannot read %s\n", input.c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    std::string error;
    if (!generateTextureFile(text, bytes, error)) {
        std::fprintf(err, "texGen: %s: %s\n", input.c_str(), error.c_str());
        return 1;
    }
    // The temporary name lies in the same folder as the output, so the rename does not have to
    // cross file systems.
    const std::string temporary = output + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(err, "texGen: cannot write %s: %s\n", temporary.c_str(), std::strerror(errno));
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    // The rename is tried only after a complete write and a successful close, so a cut-off file
    // never takes the output's name.
    if (!written || !closed || std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::fprintf(err, "texGen: cannot write %s\n", output.c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    std::fprintf(out, "texGen: %s (%zu bytes)\n", output.c_str(), bytes.size());
    return 0;
}
