// The frame log's canonical bytes, its text form and the predefined
// uniforms a logged draw sees.

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "TavoEngine/platform/tavoRendererCanonical.h"

namespace renderer {

namespace {

const char* typeName(UniformType type) {
    switch (type) {
        case UniformType::sampler: return "sampler";
        case UniformType::vec1:    return "vec1";
        case UniformType::vec2:    return "vec2";
        case UniformType::vec3:    return "vec3";
        case UniformType::vec4:    return "vec4";
    }
    // Reached when the value matches none of the cases, for example a number cast to the enum.
    // Without a default case, a compiler that checks enum switches can point out an enumerator
    // added later.
    return "?";
}

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, not what it stored. A
    // 600-character piece is therefore cut to the 511 that fit before the terminator, and a
    // negative result (a format error) appends nothing.
    if (n > 0) out.append(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}

void appendMatrix(std::string& out, const char* label, const Matrix4& m) {
    appendf(out, "    %s", label);
    // Nine significant digits are enough to tell any two floats apart, so matrices that differ in
    // the last bit also differ in the text.
    for (int i = 0; i < 16; ++i) appendf(out, " %.9g", m.m[i]);
    out += '\n';
}

}  // namespace

// A null name hashes to 0 without reaching strlen, which may not be given null.
uint64_t hashName(const char* name) { return name == nullptr ? 0 : hash64Bytes(name, std::strlen(name)); }

// Adds one share per uniform with wrapping 64-bit addition, so the order in which the uniforms
// were set does not change the digest. An empty list gives 0.
uint64_t uniformDigest(const std::vector<CLogUniform>& uniforms) {
    uint64_t sum = 0;
    for (const CLogUniform& u : uniforms)
        sum += canonical::uniformShare(hashName(u.name.c_str()), u.type, u.num, u.values.data(), u.values.size());
    return sum;
}

// The order of the calls fixes the bytes. Each count follows the items it counts: a view's draws,
// then their number in viewEnd, and the number of views last. The frame number and the stored
// checksum are not passed on, so two frames alike in the rest give the same bytes.
std::vector<uint8_t> frameLogCanonicalBytes(const CFrameLog& log) {
    std::vector<uint8_t> out;
    canonical::CByteSink s(out);
    canonical::frameHeader(s, log.width, log.height, log.resetFlags, log.debug);
    for (const CLogView& v : log.views) {
        canonical::view(s, v.id, v.rect, v.clearFlags, v.clearRgba, v.clearDepth, v.clearStencil, v.target,
                        v.sequential, v.view, v.proj, v.other, v.viewProjX);
        // Uniforms enter through the digest stored in the draw; the list d.uniforms is not read
        // here, so changing it without renewing the digest leaves these bytes as they were.
        for (const CLogDraw& d : v.draws)
            canonical::draw(s, d.program, d.state, d.stages, d.uniformDigest, d.vertexBuffer, d.firstVertex,
                            d.numVertices, d.indexBuffer, d.firstIndex, d.numIndices, d.transforms.data(),
                            static_cast<uint32_t>(d.transforms.size()));
        canonical::viewEnd(s, static_cast<uint32_t>(v.draws.size()));
    }
    canonical::frameEnd(s, static_cast<uint32_t>(log.views.size()));
    return out;
}

std::string frameLogText(const CFrameLog& log) {
    std::string out;
    appendf(out, "frame %u size %u x %u reset 0x%x debug 0x%x checksum %016" PRIx64 "\n", log.frame, log.width,
            log.height, log.resetFlags, log.debug, log.checksum);
    for (const CLogView& v : log.views) {
        appendf(out, "view %u rect %u %u %u %u clear 0x%x %08x %.9g %u target %016" PRIx64 "%s other %u\n", v.id,
                v.rect[0], v.rect[1], v.rect[2], v.rect[3], v.clearFlags, v.clearRgba, v.clearDepth, v.clearStencil,
                v.target, v.sequential ? " sequential" : "", v.other);
        appendMatrix(out, "view", v.view);
        appendMatrix(out, "proj", v.proj);
        appendMatrix(out, "viewProjX", v.viewProjX);
        for (const CLogDraw& d : v.draws) {
            appendf(out, "  draw program %016" PRIx64 " state %016" PRIx64 "\n", d.program, d.state);
            // Stages with sampler 0 are skipped, but the printed number is still the stage's own
            // index: with stages 0 and 3 in use the text says 0 and 3.
            for (int i = 0; i < kMaxTextureStages; ++i)
                if (d.stages[i].sampler != 0)
                    appendf(out, "    stage %d sampler %016" PRIx64 " texture %016" PRIx64 "\n", i,
                            d.stages[i].sampler, d.stages[i].texture);
            appendf(out, "    vertices %016" PRIx64 " %u %u indices %016" PRIx64 " %u %u\n", d.vertexBuffer,
                    d.firstVertex, d.numVertices, d.indexBuffer, d.firstIndex, d.numIndices);
            appendf(out, "    uniforms %016" PRIx64 "\n", d.uniformDigest);
            for (const CLogUniform& u : d.uniforms) {
                appendf(out, "    uniform %s %s %u", u.name.c_str(), typeName(u.type), u.num);
                for (float f : u.values) appendf(out, " %.9g", f);
                out += '\n';
            }
            for (const Matrix4& m : d.transforms) appendMatrix(out, "transform", m);
        }
    }
    return out;
}

CPredefinedUniforms predefinedUniforms(const CLogView& view, const CLogDraw& draw) {
    CPredefinedUniforms p;
    p.view = view.view;
    p.proj = view.proj;
    // Must come before modelViewProj below, which reads this product.
    matMultiply(p.viewProj, view.view, view.proj);
    p.viewProjX = view.viewProjX;
    p.model = draw.transforms;
    // A draw without transforms gets one identity matrix, so model[0] exists for the product
    // below, which then equals viewProj.
    if (p.model.empty()) p.model.push_back(matIdentity());
    matMultiply(p.modelViewProj, p.model[0], p.viewProj);
    // Cuts the reference out of the state bits and scales it to a float: a field of 255 gives 1.0,
    // a field of 128 about 0.502.
    p.alphaRef = static_cast<float>((draw.state & kStateAlphaRefMask) >> kStateAlphaRefShift) / 255.0f;
    return p;
}

}  // namespace renderer
