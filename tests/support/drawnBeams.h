#pragma once
// Beams read back from the render layer's frame log.
//
// A test that wants to see the beams its code draws starts the null render
// layer with the graphics front end and the frame log recording
// (`CRecordedFrames`), lets the code draw, closes the frame and reads the
// draws of the scene's beam view: each one is a strip of mesh vertices,
// two a step along the beam, facing the eye of the current view. The
// beam's ends are the middles of its first and last vertex pairs, its half
// width the distance from there to a vertex, measured across the beam's
// face (the strip is narrower on screen when the beam points towards the
// eye), its colour the vertices' bytes and its edge coordinates the first
// pair's u values.
//
// Only a draw with a program reaches the log: the materials a test's beams
// use are given the core material "beamTest.mtc" (`beamMaterialMembers`,
// mounted after `Start`), whose shaders the null layer takes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoShaderContainer.h"
#include "tests/support/testPacks.h"

namespace drawn_beams {

constexpr int kBeamView = 6;

// The null render layer at 1280 x 720 with the frame log recording, for
// one test; Stop (or the destructor) takes it down again.
class CRecordedFrames {
public:
    void Start() {
        if (renderer::isInitialized()) renderer::shutdown();
        ASSERT_TRUE(renderer::init(renderer::BackEnd::null, nullptr, nullptr));
        renderer::setRecording(true);
        resetGraphicsForTest();
        resetGraphics(1280, 720, 0, 0);
        started_ = true;
    }
    // Materials and core materials hold programs of this run of the layer:
    // they go with it.
    void Stop() {
        if (!started_) return;
        started_ = false;
        clearMaterialCache();
        coreMaterialCacheResetForTest();
        resetGraphicsForTest();
        renderer::shutdown();
    }
    ~CRecordedFrames() { Stop(); }

private:
    bool started_ = false;
};

// The current view moved to eye, looking along +y.
inline void placeEye(const Vec3& eye) {
    const Vec3 ahead = eye + Vec3{0.0f, 1.0f, 0.0f};
    buildView(35.0f, getAspectRatio(), eye, ahead, {0.0f, 0.0f, 1.0f}, ahead);
}

inline std::string shaderContainer(ShaderKind kind) {
    std::string bytes, error;
    EXPECT_TRUE(writeShaderContainer(kind, "#version 330 core\n// beams\nvoid main() {}\n", bytes, error)) << error;
    return bytes;
}

// The names given to `beamMaterialMembers`; each material's diffuse red is
// its place in this list + 1, which its bind hands to the draw as
// "u_matDiffuse", so that the log tells the materials apart.
inline std::vector<std::string>& beamMaterialNames() {
    static std::vector<std::string> names;
    return names;
}

// Pack members: each named material on the core material "beamTest.mtc".
inline test_packs::Members beamMaterialMembers(const std::vector<std::string>& names) {
    beamMaterialNames() = names;
    test_packs::Members members = {
        {"data/shaders/glsl/vs_beamtest.bin", shaderContainer(ShaderKind::vertex)},
        {"data/shaders/glsl/fs_beamtest.bin", shaderContainer(ShaderKind::fragment)},
        {"data/materials/core/beamTest.mtc", "core $fn\nshaders beamTest beamTest\nnoZWrite\n"},
    };
    for (const std::string& name : names)
        members.push_back({"data/materials/" + name + ".mtl",
                           "new $fn\ncore beamTest.mtc\ndiffuse " + std::to_string(members.size() - 2) + " 0 0\n"});
    return members;
}

struct CDrawnBeam {
    Vec3     start     = {0.0f, 0.0f, 0.0f};
    Vec3     end       = {0.0f, 0.0f, 0.0f};
    int      segments  = 0;
    Color    colour    = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t rgba      = 0;            // as packed in the vertices
    float    halfWidth = 0.0f;
    float    u0        = 0.0f;
    float    u1        = 0.0f;
    std::string material;              // of beamMaterialNames, "" when none of them
    const renderer::CLogDraw* draw = nullptr;
};

inline std::vector<CMeshVertex> meshVertices(const renderer::CLogDraw& draw) {
    std::vector<CMeshVertex> out(draw.transientVertexBytes.size() / sizeof(CMeshVertex));
    if (!out.empty()) std::memcpy(out.data(), draw.transientVertexBytes.data(), out.size() * sizeof(CMeshVertex));
    return out;
}

// The beams of a recorded frame log, in the order they were drawn.
inline std::vector<CDrawnBeam> beamsOf(const renderer::CFrameLog& log, const Vec3& eye) {
    std::vector<CDrawnBeam> out;
    for (const renderer::CLogView& view : log.views) {
        if (view.id != kBeamView) continue;
        for (const renderer::CLogDraw& draw : view.draws) {
            const std::vector<CMeshVertex> v = meshVertices(draw);
            if (v.size() < 4) continue;
            CDrawnBeam beam;
            beam.draw = &draw;
            beam.segments = static_cast<int>(v.size() / 2) - 1;
            const CMeshVertex& a = v[0];
            const CMeshVertex& b = v[1];
            const CMeshVertex& y = v[v.size() - 2];
            const CMeshVertex& z = v[v.size() - 1];
            beam.start = Vec3{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
            beam.end = Vec3{(y.x + z.x) * 0.5f, (y.y + z.y) * 0.5f, (y.z + z.z) * 0.5f};
            beam.rgba = a.rgba;
            beam.colour = colorFromPackedABGR(a.rgba);
            beam.u0 = a.u;
            beam.u1 = b.u;
            for (const renderer::CLogUniform& u : draw.uniforms) {
                if (u.name != "u_matDiffuse" || u.values.empty()) continue;
                const int k = static_cast<int>(u.values[0]) - 1;
                if (k >= 0 && k < static_cast<int>(beamMaterialNames().size()) && u.values[0] == float(k + 1))
                    beam.material = beamMaterialNames()[static_cast<size_t>(k)];
            }
            // The side is the view direction x the beam direction, times the
            // half width: its length is the half width times the sine of the
            // angle between the two.
            const Vec3 along = vec3Normalized(beam.start - beam.end);
            const Vec3 toEye = vec3Normalized(eye - (beam.start + beam.end) * 0.5f);
            const float across = vec3Length(vec3Cross(toEye, along));
            const float half = vec3Length(Vec3{b.x - a.x, b.y - a.y, b.z - a.z}) * 0.5f;
            beam.halfWidth = across > 0.0f ? half / across : 0.0f;
            out.push_back(beam);
        }
    }
    return out;
}

// Closes the frame and answers its beams (seen from the current view).
inline std::vector<CDrawnBeam> closeFrameBeams() {
    renderer::frame();
    return beamsOf(renderer::lastFrameLog(), getView().eye);
}

// The beams of the frame closed last.
inline std::vector<CDrawnBeam> lastFrameBeams() {
    return beamsOf(renderer::lastFrameLog(), getView().eye);
}

}  // namespace drawn_beams
