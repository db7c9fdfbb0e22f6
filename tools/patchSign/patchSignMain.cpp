/*
 * Passes the command line and the standard streams to `runPatchSign` and exits with its result.
 */
#include <cstdio>

#include "tools/patchSign/patchSign.h"

int main(int argc, char** argv) {
    return runPatchSign(argc, argv, stdout, stderr);
}
