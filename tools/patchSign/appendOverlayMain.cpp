/*
 * Passes the command line and the standard streams to `runAppendOverlay` and exits with its
 * result.
 */
#include <cstdio>

#include "tools/patchSign/patchSign.h"

int main(int argc, char** argv) {
    return runAppendOverlay(argc, argv, stdout, stderr);
}
