// What the graphics layer registers with the layers below it at start-up,
// statically: the quality presets that the command line's "/gfx" names
// (core/tavoCommandLine.h).

#include "TavoEngine/core/tavoCommandLine.h"
#include "TavoEngine/gfx/tavoGraphics.h"

namespace {

struct SPresetLookupInstaller {
    SPresetLookupInstaller() { setGraphicsPresetLookup(findGraphicsQuality); }
} g_presetLookupInstaller;

}  // namespace
