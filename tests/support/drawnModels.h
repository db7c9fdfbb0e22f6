#pragma once
// Model draws read back from the render layer's frame log.
//
// A test that wants to see what its code draws starts the null render layer
// with the graphics front end and the frame log recording
// (drawnBeams.h `CRecordedFrames`), mounts the members below after `Start`,
// lets the code draw, closes the frame (`closeFrame`) and reads the mesh
// part draws: each is one subset of one mesh, found by its vertex buffer's
// content hash (`vertexHashOf`), with the transforms, the material's diffuse
// colour (`meshMaterialMembers` gives each named material the red value of
// its place in the list + 1, so the log tells them apart), the program by
// its shaders' names, the atlas tile, the pan and the highlight colour in
// force.
//
// Only a draw with a program reaches the log: the named materials sit on
// the core "meshTest.mtc", and every shader a program of the graphics front
// end asks for is mounted as its own small container, so that programs are
// told apart by name.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/platform/tavoRenderHash.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoShaderContainer.h"
#include "tests/support/testPacks.h"

namespace drawn_models {

inline std::string shaderSource(const std::string& name) {
    return "#version 330 core\n// " + name + "\nvoid main() {}\n";
}

inline std::string shaderContainerOf(ShaderKind kind, const std::string& name) {
    std::string bytes, error;
    EXPECT_TRUE(writeShaderContainer(kind, shaderSource(name), bytes, error)) << error;
    return bytes;
}

// The log's hash of a program built from two of the mounted shaders.
inline uint64_t programHash(const std::string& vs, const std::string& fs) {
    auto shader = [](ShaderKind kind, const std::string& name) {
        const std::string source = shaderSource(name);
        CHash64 h;
        h.U8(static_cast<uint8_t>(kind));
        h.Update(source.data(), source.size());
        return h.Digest();
    };
    CHash64 h;
    h.U64(shader(ShaderKind::vertex, vs));
    h.U64(shader(ShaderKind::fragment, fs));
    return h.Digest();
}

inline uint64_t fixedProgramHash(FixedProgram which) {
    const CFixedProgramRow& row = fixedProgramRow(which);
    return programHash(row.vertexShader, row.fragmentShader);
}

inline uint64_t meshTestProgramHash() {
    return programHash("vs_meshtest", "fs_meshtest");
}

// Pack members: the front end's fixed-program shaders, the core material
// "meshTest.mtc" (extra core lines may follow) and each named material on
// it with diffuse red = place + 1 and the given extra lines.
inline test_packs::Members meshMaterialMembers(const std::vector<std::string>& names,
                                               const std::string& materialExtra = "",
                                               const std::string& coreExtra = "") {
    test_packs::Members members;
    auto add = [&members](ShaderKind kind, const std::string& name) {
        const std::string path = "data/shaders/glsl/" + name + ".bin";
        for (const auto& m : members)
            if (m.first == path) return;
        members.push_back({path, shaderContainerOf(kind, name)});
    };
    for (int p = 0; p < kFixedProgramCount; ++p) {
        const CFixedProgramRow& row = fixedProgramRow(static_cast<FixedProgram>(p));
        add(ShaderKind::vertex, row.vertexShader);
        add(ShaderKind::fragment, row.fragmentShader);
    }
    members.push_back({"data/shaders/glsl/vs_meshtest.bin", shaderContainerOf(ShaderKind::vertex, "vs_meshtest")});
    members.push_back({"data/shaders/glsl/fs_meshtest.bin", shaderContainerOf(ShaderKind::fragment, "fs_meshtest")});
    members.push_back({"data/materials/core/meshTest.mtc", "core $fn\nshaders meshTest meshTest\n" + coreExtra});
    for (size_t i = 0; i < names.size(); ++i)
        members.push_back({"data/materials/" + names[i] + ".mtl",
                           "new $fn\ncore meshTest.mtc\ndiffuse " + std::to_string(i + 1) + " 0 0\n" +
                               materialExtra});
    return members;
}

// One mesh part draw of the log.
struct CDrawnPart {
    int                  view         = 0;
    uint64_t             vertexBuffer = 0;
    uint64_t             indexBuffer  = 0;
    uint32_t             numIndices   = 0;
    uint64_t             program      = 0;
    uint64_t             state        = 0;
    uint64_t             stageTexture[renderer::kMaxTextureStages] = {};
    std::vector<Matrix4> transforms;
    Vec4                 diffuse      = {0.0f, 0.0f, 0.0f, 0.0f};
    Vec3                 tileUV       = {0.0f, 0.0f, 0.0f};
    float                pan          = 0.0f;
    Vec4                 highlight    = {0.0f, 0.0f, 0.0f, 0.0f};
    float                strength     = 0.0f;   // "u_strength": the shield pulse

    int      materialPlace() const      { return static_cast<int>(diffuse.x) - 1; }   // in the names given
    Vec3     translation() const        { return matTranslationOf(transforms.at(0)); }
    const Matrix4& transform() const    { return transforms.at(0); }
};

inline const float* uniformValues(const renderer::CLogDraw& draw, const char* name) {
    for (const renderer::CLogUniform& u : draw.uniforms)
        if (u.name == name && !u.values.empty()) return u.values.data();
    return nullptr;
}

// The mesh part draws of a log (those with a static vertex buffer and an
// index buffer), in view order then submission order.
inline std::vector<CDrawnPart> meshParts(const renderer::CFrameLog& log) {
    std::vector<CDrawnPart> out;
    for (const renderer::CLogView& view : log.views)
        for (const renderer::CLogDraw& draw : view.draws) {
            if (draw.vertexBuffer == 0 || draw.indexBuffer == 0 || !draw.transientVertexBytes.empty()) continue;
            CDrawnPart p;
            p.view         = view.id;
            p.vertexBuffer = draw.vertexBuffer;
            p.indexBuffer  = draw.indexBuffer;
            p.numIndices   = draw.numIndices;
            p.program      = draw.program;
            p.state        = draw.state;
            for (int s = 0; s < renderer::kMaxTextureStages; ++s) p.stageTexture[s] = draw.stages[s].texture;
            p.transforms   = draw.transforms;
            if (const float* v = uniformValues(draw, "u_matDiffuse")) p.diffuse = {v[0], v[1], v[2], v[3]};
            if (const float* v = uniformValues(draw, "u_meshTileUV")) p.tileUV = {v[0], v[1], v[2]};
            if (const float* v = uniformValues(draw, "u_pan")) p.pan = v[0];
            if (const float* v = uniformValues(draw, "u_highlightColor")) p.highlight = {v[0], v[1], v[2], v[3]};
            if (const float* v = uniformValues(draw, "u_strength")) p.strength = v[0];
            out.push_back(p);
        }
    return out;
}

// Closes the frame and answers its mesh part draws.
inline std::vector<CDrawnPart> closeFrame() {
    renderer::frame();
    return meshParts(renderer::lastFrameLog());
}

inline std::vector<CDrawnPart> inView(const std::vector<CDrawnPart>& parts, int view) {
    std::vector<CDrawnPart> out;
    for (const CDrawnPart& p : parts)
        if (p.view == view) out.push_back(p);
    return out;
}

// Every view but the shadow pass.
inline std::vector<CDrawnPart> sceneParts(const std::vector<CDrawnPart>& parts) {
    std::vector<CDrawnPart> out;
    for (const CDrawnPart& p : parts)
        if (p.view != 1) out.push_back(p);
    return out;
}

// The log's hash of a mesh's vertex buffer (0 without one).
inline uint64_t vertexHashOf(const CModel* model, size_t mesh = 0) {
    renderer::CBufferInfo info;
    if (model == nullptr || mesh >= model->meshes.size() ||
        !renderer::vertexBufferInfo({model->meshes[mesh]->vertexBuffer}, info))
        return 0;
    return info.hash;
}

// The scene draws of a model (any of its meshes).
inline std::vector<CDrawnPart> partsOf(const std::vector<CDrawnPart>& parts, const CModel* model) {
    std::vector<CDrawnPart> out;
    if (model == nullptr) return out;
    for (const CDrawnPart& p : sceneParts(parts))
        for (size_t m = 0; m < model->meshes.size(); ++m)
            if (p.vertexBuffer == vertexHashOf(model, m)) {
                out.push_back(p);
                break;
            }
    return out;
}

}  // namespace drawn_models
