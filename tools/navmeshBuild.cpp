// navmeshBuild: builds a map's navigation mesh file (".nmesh") from level
// geometry and a navigation settings file (see
// TavoEngine/world/tavoNavBuild.h for the arguments).

#include <cstdio>

#include "TavoEngine/world/tavoNavBuild.h"

int main(int argc, char** argv) {
    return runNavMeshBuildTool(argc, argv, stdout, stderr);
}
