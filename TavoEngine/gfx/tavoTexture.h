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
//       file cannot be read or is not a DDS file the reader takes. A cache
//       name already cached gives that texture back without reading.
//   createTexture(data, size, flags, width out, height out)
//       a render texture from memory holding a whole DDS file: the DDS
//       reader (tavoDds.h), then the render layer's call. A file the reader
//       refuses gives the invalid handle and sizes 0, with the reason in the
//       console debug log; a texture the layer refuses (it reports that
//       through its fatal callback) gives the invalid handle with the file's
//       sizes.
//   clearTextureCache()   every record deleted (at exit); the render
//                         textures go with the render layer
//   resetTextureRef(ref)  clears a held reference (nothing is counted)
//
// The cache is keyed by the folding name hash (`nameHashNoCase`) of the
// name as requested, without the ".dds" the loader adds. Records keep their
// address until `clearTextureCache`. A texture the layer would not make
// still gets a record (with the invalid handle); a file that cannot be read
// or is not a DDS file gets none, so a later request reads again.
//
// Redirections. A redirection is followed with no fallback. A chain stops
// at the first name already cached (that texture is the answer, even when
// the chain comes back to where it started). A chain that returns to a
// name of its own that is not cached, or that runs through more than
// kTextureRedirectMax redirections, gives null, like a chain that ends at a
// name that loads nothing; the console debug log says which.
//
// Names come from data (materials, definition files, records), so every
// name requested or redirected to passes the file layer's name rule
// (`isSafeMemberPath`: relative, no "..", no control characters); a name
// that fails is refused with a message and treated as one that loads
// nothing.
//
// The fallback is "effects/MissingTexture" when that is cached, else the
// texture that entered the cache first; so every run shows the same one.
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

constexpr int kTextureRedirectMax = 8;        // redirections one request follows

CTexture* getTexture(const char* name, bool noFallback, uint32_t flags);
CTexture* loadTexture(const char* fileName, const char* cacheName, uint32_t flags);
renderer::TextureHandle createTexture(const void* data, size_t size, uint32_t flags, int* width, int* height);
void      clearTextureCache();
void      resetTextureRef(CTexture*& ref);
int       textureCacheCount();                  // records in the cache
