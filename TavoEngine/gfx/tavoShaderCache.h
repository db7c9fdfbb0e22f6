#pragma once
// The renderer's compiled-program cache on disk: the shader-cache callback
// the graphics front end hands the render layer (renderer::ShaderCacheFn).
//
// Each entry is one file in this user's cache folder of the temporary
// folder (platform: TMPDIR, then TMP, then the system's), named by the
// 64-bit id as 16 lower-case hex digits and ".bgfx"; it holds the
// renderer's blob, opaque here. The folder ("quorvel-<user id>") is
// created with mode 0700; one that belongs to another user, is a link or
// is open to others is refused, and nothing is stored in it or read from
// it: the temporary folder is shared, and a planted file must neither be
// written through nor handed to the driver.
//
// Store writes length bytes; a query (data null) gives the file's size (0
// when there is none); a read copies the file into data only when it fits
// the room length gives, so a file that grew since its query never
// overruns the caller's buffer. Without a usable folder every call answers
// length 0 and false.
//
// Main thread (the render layer calls it inside its create calls).

#include <cstdint>
#include <string>

bool        renderShaderCache(uint64_t id, bool store, void* data, uint32_t& length);
std::string renderShaderCacheFolder();             // with a trailing '/'; empty without a temporary folder
std::string renderShaderCachePath(uint64_t id);    // empty without a temporary folder
