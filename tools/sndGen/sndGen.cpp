// sndGen: writes a sample or music file from a sound description
// (see tools/sndGen/sndDescription.h for the statements).

#include <cstdio>

#include "tools/sndGen/sndFiles.h"

int main(int argc, char** argv) {
    return runSndGenTool(argc, argv, stdout, stderr);
}
