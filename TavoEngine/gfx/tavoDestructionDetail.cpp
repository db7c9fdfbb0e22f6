/*
 * Holds one process-wide integer that the setter stores without clamping and the getter returns.
 */
#include "TavoEngine/gfx/tavoDestructionDetail.h"

#include <cstdlib>

#include "TavoEngine/util/tavoSymbol.h"

namespace {

int g_destructionDetail = kDefaultDestructionDetail;

}  // namespace

int gfxDestructionDetail() {
    return g_destructionDetail;
}

void setGfxDestructionDetail(int value) {
    g_destructionDetail = value;
}

void updateGfxDestructionDetail(const char* value) {
    // Text with no leading integer sets 0, because strtol returns 0 for it; the symbol is not
    // consulted.
    if (value != nullptr && value[0] != '\0')
        g_destructionDetail = static_cast<int>(std::strtol(value, nullptr, 10));
    else
        g_destructionDetail = symGetInt("GfxDestructionDetail");
}
