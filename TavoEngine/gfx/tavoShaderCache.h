#pragma once
// The renderer's compiled-program cache on disk: the shader-cache callback
// the game window hands the render layer (renderer::ShaderCacheFn).
//
// Each entry is one file in the temporary folder (platform: TMPDIR, then
// TMP, then the system's), named by the 64-bit id as 16 lower-case hex
// digits and ".bgfx"; it holds the renderer's blob, opaque here. Store
// writes length bytes; a query (data null) gives the file's size (0 when
// there is none); a read fills data with the whole file, and is refused
// when the file is larger than the room length gives (a file that grew
// since its query never overruns the caller's buffer). Without a temporary
// folder every call answers length 0 and false.
//
// Main thread (the render layer calls it inside its create calls).

#include <cstdint>
#include <string>

bool        renderShaderCache(uint64_t id, bool store, void* data, uint32_t& length);
std::string renderShaderCachePath(uint64_t id);    // empty without a temporary folder
