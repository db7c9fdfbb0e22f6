// The font generator's command line: a description and a faces folder to a
// ".fnt" file and its page.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/fontGen/fontGen.h"

#ifndef QUORVEL_FONT_FACES
// Runs the generator from the command line: checks the arguments, reads the description and the
// face it names, has the font made in memory and then writes the two files. Each step needs the
// result of the one before, and the first failure prints a message and ends the run. Exit code 2
// means unusable arguments, 1 a failure while reading, generating or writing. Nothing is written
// until the whole font exists in memory. This folder is the default unless the build defines
// another.
#define QUORVEL_FONT_FACES "/usr/share/fonts/truetype/dejavu"
#endif

const char* defaultFontFaceFolder() { return QUORVEL_FONT_FACES; }

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    // The size test comes first because the subtraction would wrap for a string shorter than the
    // tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// An empty file counts as read, with no bytes; it is left to the parser or the face check to judge
// it.
bool readWhole(const std::string& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// The font's name goes into the page line: letters, digits, "_", "-" only.
bool plainFontName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

// The result of fclose counts too, since buffered bytes may reach the disk only then and a full
// disk can show up there. The file is closed even after a short write.
bool writeWhole(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

}  // namespace

int runFontGenTool(int argc, char** argv, FILE* out, FILE* err) {
    if (argc != 4) {
        std::fprintf(err, "usage: fontGen <description> <faces folder> <output.fnt>\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string faces = argv[2];
    const std::string output = argv[3];
    const size_t slash = output.find_last_of('/');
    // The folder keeps its slash, so it can be put straight before a file name, and is empty for a
    // bare name. "out/ui.fnt" gives folder "out/", name "ui" and page path "out/ui_0.dds".
    const std::string folder = slash == std::string::npos ? "" : output.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? output : output.substr(slash + 1);
    // A wrong extension gives an empty name, which plainFontName refuses, as it does for a bare
    // ".fnt".
    const std::string name = endsWith(leaf, ".fnt") ? leaf.substr(0, leaf.size() - 4) : "";
    if (!plainFontName(name)) {
        std::fprintf(err, "fontGen: the output %s must be a .fnt file named with letters, digits, _ and -\n",
                     output.c_str());
        return 2;
    }
    // The font file gets the page's name without its folder; only the writing below uses the full
    // path.
    const std::string pageFile = name + "_0.dds";
    const std::string pagePath = folder + pageFile;

    std::string text;
    if (!readWhole(input, text)) {
        std::fprintf(err, "fontGen: cannot read %s\n", input.c_str());
        return 1;
    }
    FontDescription description;
    std::string error;
    if (!parseFontDescription(text, description, error)) {
        std::fprintf(err, "fontGen: %s: %s\n", input.c_str(), error.c_str());
        return 1;
    }
    const std::string facePath = faces + "/" + description.face;
    std::string faceBytes;
    if (!readWhole(facePath, faceBytes)) {
        std::fprintf(err, "fontGen: cannot read the face %s (Debian's fonts-dejavu-core installs the faces)\n",
                     facePath.c_str());
        return 1;
    }
    GeneratedFont font;
    if (!generateFont(description, std::vector<uint8_t>(faceBytes.begin(), faceBytes.end()), pageFile, font, error)) {
        std::fprintf(err, "fontGen: %s: %s: %s\n", input.c_str(), facePath.c_str(), error.c_str());
        return 1;
    }

    // Both files under temporary names first; renamed only when both are
    // written, the page first so a font file never names a missing page.
    const std::string pagePart = pagePath + ".part";
    const std::string fontPart = output + ".part";
    // The || chain fixes the order and stops at the first failure, so no rename is tried unless
    // both parts were written and closed.
    if (!writeWhole(pagePart, font.page.data(), font.page.size()) ||
        !writeWhole(fontPart, font.fontText.data(), font.fontText.size()) ||
        std::rename(pagePart.c_str(), pagePath.c_str()) != 0 || std::rename(fontPart.c_str(), output.c_str()) != 0) {
        // errno is read before the removals, which could change it. Removing a part that does not
        // exist simply fails, and that result is ignored.
        std::fprintf(err, "fontGen: cannot write %s: %s\n", output.c_str(), std::strerror(errno));
        std::remove(pagePart.c_str());
        std::remove(fontPart.c_str());
        return 1;
    }
    std::fprintf(out, "fontGen: %s (%zu glyphs, page %s)\n", output.c_str(), font.glyphs.size(), pagePath.c_str());
    return 0;
}
