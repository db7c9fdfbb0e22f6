// testCa: writes the test certificate authority's certificates and keys into
// a folder (see tools/testCa/testCa.h).

#include <cstdio>

#include "tools/testCa/testCa.h"

int main(int argc, char** argv) {
    return runTestCaTool(argc, argv, stdout, stderr);
}
