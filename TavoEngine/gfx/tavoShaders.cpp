/*
 * Loads shaders by name, links them into programs and keeps the values of the uniforms.
 * buildProgram takes both shaders from per-kind caches, which go to disk only on a miss, and
 * reloadShaders empties those caches before rebuilding, so that changed files or another quality
 * variant are picked up. Caches, program slots, uniform handles and values sit in one shared state
 * that forgetShaders replaces when the renderer's handles are gone. The tables of programs and
 * uniforms are indexed by the enums, so their orders have to match.
 */
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoShaders.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoGraphics.h"

namespace {

using renderer::ProgramHandle;
using renderer::ShaderHandle;
using renderer::UniformHandle;
using renderer::UniformType;

constexpr size_t kMaxShaderName = 259;

// Row order is that of FixedProgram, and the first seven rows must stay together because
// getFilterProgram adds the filter number to kProgramCopy.
const CFixedProgramRow kFixedPrograms[kFixedProgramCount] = {
    {"vs_ui", "fs_ui"},
    {"vs_ui", "fs_sepia"},
    {"vs_ui", "fs_luma"},
    {"vs_ui", "fs_consatbri"},
    {"vs_ui", "fs_posterize"},
    {"vs_ui", "fs_filmic"},
    {"vs_ui", "fs_cubiclens"},
    {"vs_meshunlit", "fs_highlight"},
    {"vs_meshskinunlit", "fs_highlight"},
    {"vs_shadowpass", "fs_shadowpass"},
    {"vs_shadowpassskin", "fs_shadowpass"},
    {"vs_shadowpassalpha", "fs_shadowpassalpha"},
    {"vs_shadowpassalphawiggle", "fs_shadowpassalpha"},
    {"vs_downsample", "fs_downsample"},
    {"vs_blurv", "fs_simpleblur"},
    {"vs_glowcombine", "fs_glowcombine"},
};

struct UniformRow {
    const char* name;
    UniformType type;
};

// Row order is that of ShaderUniform: index 6, kUniformMeshTileUV, is the vec3 u_meshTileUV. A row
// out of place would send values to the wrong uniform.
const UniformRow kUniforms[kShaderUniformCount] = {
    {"u_matDiffuse", UniformType::vec4},      {"u_highlightColor", UniformType::vec4},
    {"u_lightDir", UniformType::vec4},        {"u_lightAmbient", UniformType::vec4},
    {"u_lightDiffuse", UniformType::vec4},    {"u_lightSpecular", UniformType::vec4},
    {"u_meshTileUV", UniformType::vec3},      {"u_texColor", UniformType::sampler},
    {"u_texTiled", UniformType::sampler},     {"u_texColorRemap", UniformType::sampler},
    {"u_texSpecular", UniformType::sampler},  {"u_texShadowMap", UniformType::sampler},
    {"u_texCube", UniformType::sampler},      {"u_rgbdisplacement", UniformType::vec1},
    {"u_interlace", UniformType::vec1},       {"u_zoom", UniformType::vec1},
    {"u_time", UniformType::vec1},            {"u_pan", UniformType::vec1},
    {"u_fogColor", UniformType::vec4},        {"u_fogArgs", UniformType::vec4},
    {"u_stealthArgs", UniformType::vec4},     {"u_eyePos", UniformType::vec3},
    {"u_strength", UniformType::vec1},        {"u_center", UniformType::vec2},
    {"u_shadowColor", UniformType::vec4},     {"u_filterArgs", UniformType::vec4},
    {"u_contourArgs", UniformType::vec4},
};

// Zero for a sampler makes setShaderUniform return before it stores or sends anything.
int components(UniformType type) {
    switch (type) {
    case UniformType::sampler: return 0;
    case UniformType::vec1: return 1;
    case UniformType::vec2: return 2;
    case UniformType::vec3: return 3;
    case UniformType::vec4: return 4;
    }
    return 0;
}

struct ShaderState {
    std::map<std::string, ShaderHandle> vertexShaders;
    std::map<std::string, ShaderHandle> fragmentShaders;
    ProgramHandle                       programs[kFixedProgramCount];
    UniformHandle                       uniforms[kShaderUniformCount];
    float                               values[kShaderUniformCount][kShaderUniformMaxValues] = {};
};

ShaderState g_shaders;
// Kept outside ShaderState, so forgetShaders does not clear them and the message is not repeated
// after it.
bool        g_noDefaultVertex   = false;
bool        g_noDefaultFragment = false;

bool openShaderFile(const std::string& path, CMemReader& file) {
    return fileOpen(path.c_str(), file, kFileNoCache);
}

// The binary of a shader: the quality variants, the plain file, the default.
bool loadShaderBinary(const char* name, const char* defaultName, CMemReader& file) {
    const std::string lower = toLowerString(std::string(name, std::min(std::strlen(name), kMaxShaderName)));
    const std::string base = std::string(getShaderDirectory()) + lower;
    // A variant of 2 tries ".2.bin" and then ".1.bin"; a variant of 0 skips the loop and goes
    // straight to the plain file.
    for (int v = getGraphicsQualityRow().shaderVariant; v >= 1; --v) {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), ".%d", v);
        if (openShaderFile(base + suffix + ".bin", file)) return true;
    }
    if (openShaderFile(base + ".bin", file)) return true;
    return openShaderFile(std::string(getShaderDirectory()) + defaultName + ".bin", file);
}

ShaderHandle loadShader(const char* name, bool vertex) {
    const char* defaultName = vertex ? "vs_default" : "fs_default";
    CMemReader file;
    if (!loadShaderBinary(name, defaultName, file)) {
        // Not even the default: the data is broken. Nothing to hand the
        // render layer; every program made from it stays invalid. Said
        // once per kind, not for every name that follows.
        // Before the first reset no shader folder is chosen yet (runs that
        // never draw load the core materials all the same): nothing to say.
        bool& said = vertex ? g_noDefaultVertex : g_noDefaultFragment;
        if (!said && getShaderDirectory()[0] != '\0')
            std::fprintf(stderr, "shaders: neither %s nor %s found in %s\n", name, defaultName, getShaderDirectory());
        said = true;
        return ShaderHandle{};
    }
    // One byte is added below, and a size of UINT32_MAX would wrap to 0 in 32 bits.
    if (file.Size() >= UINT32_MAX) return ShaderHandle{};
    const renderer::Memory* mem = renderer::alloc(static_cast<uint32_t>(file.Size() + 1));
    if (mem == nullptr) return ShaderHandle{};
    if (file.Size() != 0) std::memcpy(mem->data, file.Data(), file.Size());
    mem->data[file.Size()] = 0;
    return vertex ? renderer::createVertexShader(mem) : renderer::createFragmentShader(mem);
}

// A failed load is cached as well, as an invalid handle, so a missing shader is not searched for
// on disk at every request; it is tried again only after reloadShaders or forgetShaders has
// emptied the cache. A null name shares the entry of the empty one.
ShaderHandle getShader(std::map<std::string, ShaderHandle>& cache, const char* name, bool vertex) {
    const std::string key = name != nullptr ? name : "";
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    const ShaderHandle handle = loadShader(key.c_str(), vertex);
    cache.emplace(key, handle);
    return handle;
}

// Handles from failed loads are skipped; clearing the map then makes the next request load from
// disk.
void destroyAll(std::map<std::string, ShaderHandle>& cache) {
    for (auto& entry : cache)
        if (renderer::isValid(entry.second)) renderer::destroyShader(entry.second);
    cache.clear();
}

// Looks without loading. True means only that the name has an entry, whose handle may be invalid;
// on a miss out is left alone.
bool cached(const std::map<std::string, ShaderHandle>& cache, const char* name, ShaderHandle& out) {
    auto it = cache.find(name != nullptr ? name : "");
    if (it == cache.end()) return false;
    out = it->second;
    return true;
}

}  // namespace

ShaderHandle getVertexShader(const char* name) {
    return getShader(g_shaders.vertexShaders, name, true);
}

ShaderHandle getFragmentShader(const char* name) {
    return getShader(g_shaders.fragmentShaders, name, false);
}

// The slot must hold either a default handle or a live program, since a valid one is destroyed
// before it is replaced. Copies of the old handle are dead afterwards.
void buildProgram(ProgramHandle& slot, const char* vertexName, const char* fragmentName) {
    const ShaderHandle vs = getVertexShader(vertexName);
    const ShaderHandle fs = getFragmentShader(fragmentName);
    if (renderer::isValid(slot)) renderer::destroyProgram(slot);
    slot = renderer::createProgram(vs, fs);
}

// The caches go first, or getShader would keep answering with the old shaders. Programs that name
// the same shader then share one load, as vs_ui does for the first seven rows.
void reloadShaders() {
    destroyAll(g_shaders.vertexShaders);
    destroyAll(g_shaders.fragmentShaders);
    rebuildCorePrograms();
    for (int i = 0; i < kFixedProgramCount; ++i)
        buildProgram(g_shaders.programs[i], kFixedPrograms[i].vertexShader, kFixedPrograms[i].fragmentShader);
}

const CFixedProgramRow& fixedProgramRow(FixedProgram which) {
    // Clamped because a reference must point at some row: -3 gives row 0 and a number past the end
    // gives the last.
    return kFixedPrograms[std::clamp(static_cast<int>(which), 0, kFixedProgramCount - 1)];
}

ProgramHandle getFixedProgram(FixedProgram which) {
    if (which < 0 || which >= kFixedProgramCount) return ProgramHandle{};
    return g_shaders.programs[which];
}

ProgramHandle getFilterProgram(int filterType) {
    if (filterType < 0 || filterType > 6) return ProgramHandle{};
    // Filter 3 is slot 3, which pairs vs_ui with fs_consatbri.
    return g_shaders.programs[kProgramCopy + filterType];
}

void createShaderUniforms() {
    // Old handles are overwritten without being destroyed, so this belongs once after each
    // renderer start.
    for (int i = 0; i < kShaderUniformCount; ++i)
        g_shaders.uniforms[i] = renderer::createUniform(kUniforms[i].name, kUniforms[i].type, 1);
}

UniformHandle getShaderUniform(ShaderUniform which) {
    if (which < 0 || which >= kShaderUniformCount) return UniformHandle{};
    return g_shaders.uniforms[which];
}

const char* shaderUniformName(ShaderUniform which) {
    if (which < 0 || which >= kShaderUniformCount) return "";
    return kUniforms[which].name;
}

UniformType shaderUniformType(ShaderUniform which) {
    if (which < 0 || which >= kShaderUniformCount) return UniformType::vec4;
    return kUniforms[which].type;
}

void setShaderUniform(ShaderUniform which, const float* values, int count) {
    if (which < 0 || which >= kShaderUniformCount || values == nullptr) return;
    // Surplus values are cut: four floats for the vec3 u_eyePos keep three. With fewer than the
    // type takes, the rest of kept stays from earlier calls and is sent along, so one float given
    // to a vec4 changes only its first component.
    const int n = std::min(count, components(kUniforms[which].type));
    if (n <= 0) return;
    float* kept = g_shaders.values[which];
    for (int i = 0; i < n; ++i) kept[i] = values[i];
    // Before createShaderUniforms the values are only kept, and creating the uniforms does not
    // send them later.
    if (renderer::isValid(g_shaders.uniforms[which])) renderer::setUniform(g_shaders.uniforms[which], kept, 1);
}

const float* shaderUniformValues(ShaderUniform which) {
    static const float kZeros[kShaderUniformMaxValues] = {};
    if (which < 0 || which >= kShaderUniformCount) return kZeros;
    return g_shaders.values[which];
}

size_t vertexShaderCacheSize() {
    return g_shaders.vertexShaders.size();
}

size_t fragmentShaderCacheSize() {
    return g_shaders.fragmentShaders.size();
}

bool vertexShaderCached(const char* name, ShaderHandle& out) {
    return cached(g_shaders.vertexShaders, name, out);
}

bool fragmentShaderCached(const char* name, ShaderHandle& out) {
    return cached(g_shaders.fragmentShaders, name, out);
}

void forgetShaders() {
    g_shaders = ShaderState();
}
