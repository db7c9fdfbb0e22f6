#include "TavoEngine/input/tavoKeyBindings.h"

#include "TavoEngine/util/tavoSymbol.h"

namespace {
int gCurrentBinding = 0;
}  // namespace

int getCurrentBinding() {
    return gCurrentBinding;
}

void setCurrentBinding(int slot) {
    if (slot == gCurrentBinding)
        return;
    gCurrentBinding = slot;
    symSetInt("C_BINDING", slot);
}
