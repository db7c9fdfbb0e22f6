/*
 * Translates pad button names to numbers and back through one shared table, so both directions
 * agree.
 */
#include "TavoEngine/core/tavoPadButtons.h"

#include <strings.h>

namespace {

// The order is the numbering: entry i is button i + 1, so moving an entry renumbers buttons.
const char* const kPadButtonNames[kPadButtonCount] = {
    "A", "B", "X", "Y",
    "DPadUp", "DPadDown", "DPadLeft", "DPadRight",
    "LShoulder", "RShoulder", "LStick", "RStick",
    "back", "start", "LTrigger", "RTrigger",
};

}  // namespace

int32_t padButtonFromName(const char* name) {
    if (name == nullptr)
        return 0;
    for (int32_t i = 0; i < kPadButtonCount; ++i)
        if (strcasecmp(name, kPadButtonNames[i]) == 0)
            return i + 1;
    return 0;
}

const char* padButtonName(int32_t button) {
    if (button < 1 || button > kPadButtonCount)
        return nullptr;
    return kPadButtonNames[button - 1];
}
