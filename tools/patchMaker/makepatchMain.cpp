// makepatch: writes a patch archive from a description (see
// tools/patchMaker/patchMaker.h).

#include <cstdio>

#include "tools/patchMaker/patchMaker.h"

int main(int argc, char** argv) {
    return runPatchMaker(argc, argv, stdout, stderr);
}
