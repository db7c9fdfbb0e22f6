// Stand-in bodies of graphics operations whose modules are being written.
// Each line goes when its module lands.

#include <map>
#include <memory>
#include <string>

#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTexture.h"

namespace {
std::map<std::string, std::unique_ptr<CTexture>>& pendingTextures() { static std::map<std::string, std::unique_ptr<CTexture>> m; return m; }
}

CTexture* getTexture(const char* name, bool, uint32_t) { if (!name || !*name) return nullptr; auto& slot = pendingTextures()[name]; if (!slot) { slot = std::make_unique<CTexture>(); slot->name = name; } return slot.get(); }
CTexture* loadTexture(const char* fileName, const char*, uint32_t flags) { return getTexture(fileName, true, flags); }
renderer::TextureHandle createTexture(const void*, size_t, uint32_t, int* width, int* height) { if (width) *width = 0; if (height) *height = 0; return {}; }
void resetTextureRef(CTexture*& ref) { ref = nullptr; }
int textureCacheCount() { return static_cast<int>(pendingTextures().size()); }

CMaterial* CMaterial::Clone(const char* newName) const { auto* m = new CMaterial(*this); m->name = newName ? newName : ""; return m; }
void CMaterial::Bind() {}
CMaterial* currentImmediateMaterial() { return nullptr; }
CMaterial* getMenuMaterial(int index) { static const char* const names[] = {"menu2D", "menu2DBlendStd", "menu2DBlendStdAlphaTest", "menu2DBlendAdd", "menu2DBlendColorAdd", "menu2DBlendDestColor", "menu2DBlendNoneAlphaTest"}; return index >= 0 && index < 7 ? getMaterial(names[index]) : nullptr; }
CMaterial* getNamedMaterial(const char* name) { return getMaterial(name); }

