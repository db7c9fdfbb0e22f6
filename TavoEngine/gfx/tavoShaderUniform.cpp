#include "TavoEngine/gfx/tavoShaderUniform.h"

#include <array>
#include <vector>

#include "TavoEngine/core/tavoHash.h"

namespace {

struct Uniform {
    uint32_t                                  nameHash;
    std::array<float, kShaderUniformMaxValues> values;
};

std::vector<Uniform>& uniforms() {
    static std::vector<Uniform> list;
    return list;
}

const float kZeros[kShaderUniformMaxValues] = {0.0f, 0.0f, 0.0f, 0.0f};

float g_meshPan = 0.0f;

}  // namespace

uint16_t shaderUniformHandle(const char* name) {
    const uint32_t hash = nameHashNoCase(name != nullptr ? name : "");
    std::vector<Uniform>& list = uniforms();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].nameHash == hash) return static_cast<uint16_t>(i);
    list.push_back({hash, {0.0f, 0.0f, 0.0f, 0.0f}});
    return static_cast<uint16_t>(list.size() - 1);
}

void setShaderUniform(uint16_t handle, const float* values, int count) {
    std::vector<Uniform>& list = uniforms();
    if (handle >= list.size() || values == nullptr) return;
    if (count > kShaderUniformMaxValues) count = kShaderUniformMaxValues;
    for (int i = 0; i < count; ++i) list[handle].values[static_cast<size_t>(i)] = values[i];
}

const float* shaderUniformValues(uint16_t handle) {
    const std::vector<Uniform>& list = uniforms();
    return handle < list.size() ? list[handle].values.data() : kZeros;
}

void setMeshPan(float pan) {
    g_meshPan = pan;
}

float meshPan() {
    return g_meshPan;
}
