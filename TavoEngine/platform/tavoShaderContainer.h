#pragma once
// The shader container: how a shader travels from the data tree to the
// render-submission layer (tavoRenderer.h).
//
// A container is one header line, then the shader's GLSL 3.30 core source:
//
//   "TGLS1 vs" or "TGLS1 fs", ended by a line feed   the kind: vertex or
//                                                    fragment shader
//   source                                           any bytes but zero
//
// The shader loader hands the layer the file with one zero byte after it
// (a terminator it adds itself), so a single zero as the very last byte is
// that terminator and not part of the source; a zero anywhere else is
// damage. The reader refuses a container whole, with a message naming the
// fault, when the header is not one of the two lines above (other magic, an
// unknown kind, no line feed, a carriage return before it) or the source
// holds a zero byte or is empty. The writer refuses a source with a zero
// byte and writes no terminator.
//
// The tool "shaderContainer" (tools/) writes a container from a GLSL file.
//
// Any thread: plain functions over memory.

#include <cstddef>
#include <cstdint>
#include <string>

enum class ShaderKind : uint8_t { vertex, fragment };

struct CShaderContainer {
    ShaderKind  kind = ShaderKind::vertex;
    std::string source;
};

// false (and error says why) when the bytes are not a sound container.
bool readShaderContainer(const void* bytes, size_t size, CShaderContainer& out, std::string& error);

// The container's bytes; false when the source cannot be carried.
bool writeShaderContainer(ShaderKind kind, const std::string& source, std::string& out, std::string& error);

const char* shaderKindName(ShaderKind kind);      // "vs", "fs"
