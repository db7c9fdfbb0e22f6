// The game program: a thin entry point over the engine and game libraries.
#include <cstdio>

#include "TavoEngine/core/tavoVersion.h"

int main(int argc, char** argv) {
    std::printf("%s\n", versionLine());
    return 0;
}
