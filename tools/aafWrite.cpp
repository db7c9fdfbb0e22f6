// aafWrite: writes a ".aaf" animation file from a text description
// (see TavoEngine/gfx/tavoModelFile.h for the statements).

#include <cstdio>

#include "TavoEngine/gfx/tavoModelFile.h"

int main(int argc, char** argv) {
    return runModelWriterTool(true, argc, argv, stdout, stderr);
}
