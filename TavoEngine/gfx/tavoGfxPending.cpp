// Stand-in bodies of graphics operations whose modules are being written.
// Each line goes when its module lands.

#include <map>
#include <memory>
#include <string>

#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTextLink.h"
#include "TavoEngine/gfx/tavoTexture.h"



void closeTextLink(CTextLink* link, CMaterial* material) { if (link) link->Reset(); if (material) material->Bind(); }
