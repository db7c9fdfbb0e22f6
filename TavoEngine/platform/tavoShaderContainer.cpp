/*
 * Packs GLSL source behind a short text header and unpacks it again, keeping no state between
 * calls. The writer takes the kind letters from shaderKindName while the reader compares against
 * literals of its own, so a change to the header has to reach both.
 */
#include "TavoEngine/platform/tavoShaderContainer.h"

#include <cstring>

namespace {

constexpr char   kMagic[]    = "TGLS1 ";
constexpr size_t kMagicSize  = sizeof kMagic - 1;
// Six magic bytes without the literal's NUL, then two kind letters and the line feed: nine bytes.
constexpr size_t kHeaderSize = kMagicSize + 3;          // magic, kind, line feed

}  // namespace

const char* shaderKindName(ShaderKind kind) { return kind == ShaderKind::vertex ? "vs" : "fs"; }

bool readShaderContainer(const void* bytes, size_t size, CShaderContainer& out, std::string& error) {
    const char* p = static_cast<const char*>(bytes);
    if (p == nullptr || size < kHeaderSize || std::memcmp(p, kMagic, kMagicSize) != 0) {
        error = "not a shader container (no \"TGLS1\" header)";
        return false;
    }
    ShaderKind kind;
    if (std::memcmp(p + kMagicSize, "vs", 2) == 0) {
        kind = ShaderKind::vertex;
    } else if (std::memcmp(p + kMagicSize, "fs", 2) == 0) {
        kind = ShaderKind::fragment;
    } else {
        error = "shader container of an unknown kind (neither \"vs\" nor \"fs\")";
        return false;
    }
    if (p[kMagicSize + 2] != '\n') {
        error = "shader container header is not ended by a line feed";
        return false;
    }
    size_t end = size;
    // The size check above makes end at least 9, so the last byte exists. Only one zero is
    // dropped; a second one before it still fails the search below.
    if (p[end - 1] == '\0') --end;                        // the loader's terminator
    const char* source = p + kHeaderSize;
    const size_t length = end > kHeaderSize ? end - kHeaderSize : 0;
    if (length == 0) {
        error = "shader container holds no source";
        return false;
    }
    if (std::memchr(source, 0, length) != nullptr) {
        error = "shader container source holds a zero byte";
        return false;
    }
    // Written only once every check has passed, so a refused container leaves out as it was.
    out.kind = kind;
    out.source.assign(source, length);
    return true;
}

bool writeShaderContainer(ShaderKind kind, const std::string& source, std::string& out, std::string& error) {
    if (source.empty()) {
        error = "no shader source to write";
        return false;
    }
    if (source.find('\0') != std::string::npos) {
        error = "shader source holds a zero byte";
        return false;
    }
    out.assign(kMagic, kMagicSize);
    out += shaderKindName(kind);
    out += '\n';
    out += source;
    return true;
}
