// Stand-in bodies of graphics operations whose modules are being written.
// Each line goes when its module lands.

#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTextLink.h"

void closeTextLink(CTextLink* link, CMaterial* material) { if (link) link->Reset(); if (material) material->Bind(); }
