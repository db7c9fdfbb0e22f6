// texGen: writes a DDS texture from a texture description
// (see tools/texGen/texDescription.h for the statements).

#include <cstdio>

#include "tools/texGen/texDescription.h"

int main(int argc, char** argv) {
    return runTexGenTool(argc, argv, stdout, stderr);
}
