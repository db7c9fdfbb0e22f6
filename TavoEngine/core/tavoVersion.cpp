/*
 * Builds the version text at compile time; the second macro lets the build number expand before it
 * is quoted.
 */
#include "TavoEngine/core/tavoVersion.h"

#define TAVO_STR2(x) #x
#define TAVO_STR(x) TAVO_STR2(x)


const char* versionLine() {
    return "Quorvel 0.1.0 (build " TAVO_STR(QUORVEL_BUILD_NUMBER) ")";
}

