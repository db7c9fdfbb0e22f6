// tpkpack: builds, lists, extracts and verifies pack files (see
// TavoEngine/files/tavoPackTool.h for the commands).

#include <cstdio>

#include "TavoEngine/files/tavoPackTool.h"

int main(int argc, char** argv) {
    return runPackTool(argc, argv, stdout, stderr);
}
