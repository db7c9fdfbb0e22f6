#pragma once
// Textures: DDS files of the data tree found by name through one cache.
//
//   getTexture(name, noFallback, flags)
//       the cached texture of that name (names differing only in the case
//       of A-Z are one texture; the flags of a later request do not change
//       a cached texture); else it is loaded ("name" as it is when it holds
//       a '.', else "name.dds"), and a definition file beside it
//       ("name.txt" up to the last '.') whose first line is one token
//       redirects to that name instead; else, when nothing loaded, null
//       with `noFallback`, otherwise the fallback texture
//   loadTexture(fileName, cacheName, flags)
//       reads "data/obj/" + fileName when it holds '/' or '\', else
//       "data/textures/" + fileName, through the file layer, creates the
//       render texture and caches it under the cache name; null when the
//       file cannot be read
//   createTexture(data, size, flags, width out, height out)
//       a render texture from memory holding a whole DDS file
//   clearTextureCache()   every record deleted (at exit)
//   resetTextureRef(ref)  clears a held reference
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>

#include "TavoEngine/platform/tavoRenderer.h"

class CTexture {
public:
    int32_t  width     = 0;
    int32_t  height    = 0;
    float    invWidth  = 0.0f;
    float    invHeight = 0.0f;
    renderer::TextureHandle handle;
    std::string name;                       // the file that was loaded, ".dds" included
};

CTexture* getTexture(const char* name, bool noFallback, uint32_t flags);
CTexture* loadTexture(const char* fileName, const char* cacheName, uint32_t flags);
renderer::TextureHandle createTexture(const void* data, size_t size, uint32_t flags, int* width, int* height);
void      clearTextureCache();
void      resetTextureRef(CTexture*& ref);
int       textureCacheCount();
