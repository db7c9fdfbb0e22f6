// fontGen: writes a bitmap font (".fnt" and its DDS page) from a font
// description and a TrueType face (see tools/fontGen/fontGen.h).

#include <cstdio>

#include "tools/fontGen/fontGen.h"

int main(int argc, char** argv) {
    return runFontGenTool(argc, argv, stdout, stderr);
}
