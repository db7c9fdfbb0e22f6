// amfWrite: writes a ".amf" model file from a text description
// (see TavoEngine/gfx/tavoModelFile.h for the statements).

#include <cstdio>

#include "TavoEngine/gfx/tavoModelFile.h"

int main(int argc, char** argv) {
    return runModelWriterTool(false, argc, argv, stdout, stderr);
}
