#include "TavoEngine/menus/tavoMenuRenderCallbacks.h"

bool drawRenderCallback(uint32_t, float, float, MenuTextBlock&)
{
    return false;
}
