// Stand-in bodies of graphics operations whose modules are being written.
// Each line goes when its module lands.

#include <cstdarg>
#include <cstdio>

#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoPostFilters.h"
#include "TavoEngine/gfx/tavoScreenMessages.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoTextLink.h"

void updatePostEffects(float) {}
void beginPostFilters() {}
void endFrame() { if (graphicsStarted()) { renderer::submit(kViewClear); renderer::submit(kViewScreen); renderer::frame(); } }
bool startPostEffectLerp(const char*, const char*, float, float) { return false; }
