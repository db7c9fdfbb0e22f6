// colmeshWrite: writes a ".col" collision mesh file from a text description
// (see TavoEngine/world/tavoCollisionMeshTool.h for the directives).

#include <cstdio>

#include "TavoEngine/world/tavoCollisionMeshTool.h"

int main(int argc, char** argv) {
    return runColMeshTool(argc, argv, stdout, stderr);
}
