// The cost of one drawn frame on the null back end: `renderFrame` with
// 1,000 placed objects in view (each submitting one draw of a small static
// mesh), the post filters set to their longest chain (blur, a colour
// filter and interlace) and 50 screen messages. The yardstick is the same
// 1,000 draws submitted and the frame closed directly, without the frame
// renderer; the counter "xDirect" is the frame's time over that time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoFrameRenderer.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoPostFilters.h"
#include "TavoEngine/gfx/tavoScreenMessages.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoShaderContainer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/world/tavoPhysObj.h"

namespace {

using namespace renderer;

constexpr int kObjects  = 1000;
constexpr int kMessages = 50;

struct CMesh {
    VertexBufferHandle vb;
    IndexBufferHandle  ib;
    ProgramHandle      program;
};

const Memory* container(ShaderKind kind) {
    std::string bytes, error;
    writeShaderContainer(kind, "#version 330 core\nvoid main() {}\n", bytes, error);
    return copy(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// One draw of the mesh at the transform.
void drawMesh(const CMesh& mesh, const Matrix4& transform) {
    setTransform(&transform, 1);
    setVertexBuffer(mesh.vb);
    setIndexBuffer(mesh.ib);
    setProgram(mesh.program);
    setState(kStateDefault);
    submit(kViewScene);
}

class CBenchObject : public CPhysObj {
public:
    explicit CBenchObject(const CMesh* mesh) : CPhysObj(false), mesh_(mesh) {}
    bool Render(const Matrix4* transform) override {
        drawMesh(*mesh_, *transform);
        return true;
    }

private:
    const CMesh* mesh_;
};

struct CBenchScene {
    CMesh                                      mesh;
    std::vector<std::unique_ptr<CBenchObject>> objects;

    CBenchScene() {
        const std::filesystem::path pack = std::filesystem::path(QUORVEL_BINARY_DIR) / "varnBase.tpk";
        setFileEnableTavoFS(true);
        mountPack(pack.c_str());
        resetGraphics(1280, 720, 0, 0);
        setScreenSize(1280, 720);
        setViewParameters(60.0f, 0.5f, 1000.0f);
        setDefaultViewPos({0.0f, -40.0f, 20.0f});
        setDefaultLookPos({0.0f, 0.0f, 0.0f});

        CVertexLayout layout;
        layout.Begin()
            .Add(Attrib::position, 3, AttribType::float32)
            .Add(Attrib::normal, 3, AttribType::float32)
            .Add(Attrib::color0, 4, AttribType::uint8)
            .Add(Attrib::texCoord0, 2, AttribType::float32)
            .End();
        std::vector<uint8_t> vertices(36 * 24, 1);
        std::vector<uint16_t> indices(36);
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint16_t>(i % 24);
        mesh.vb = createVertexBuffer(copy(vertices.data(), static_cast<uint32_t>(vertices.size())), layout);
        mesh.ib = createIndexBuffer(copy(indices.data(), static_cast<uint32_t>(indices.size() * 2)));
        mesh.program = createProgram(createVertexShader(container(ShaderKind::vertex)),
                                     createFragmentShader(container(ShaderKind::fragment)));

        // A 40 x 25 grid in front of the camera.
        for (int i = 0; i < kObjects; ++i) {
            objects.push_back(std::make_unique<CBenchObject>(&mesh));
            objects.back()->worldMatrix =
                matTranslation({static_cast<float>(i % 40) - 20.0f, static_cast<float>(i / 40), 0.0f});
        }
        // The longest post-filter chain.
        consoleExecute("gfx set uniform blur 0.5");
        consoleExecute("gfx set uniform filterargs 2 0.5 0.5 0.5 0.5");
        consoleExecute("gfx set uniform interlace 0.5");
    }
    ~CBenchScene() {
        consoleExecute("gfx set uniform blur 0");
        consoleExecute("gfx set uniform filterargs 0 1 1 1 1");
        consoleExecute("gfx set uniform interlace 0");
        objects.clear();
        resetGraphicsForTest();
        shutdown();
        unmountAllPacks();
    }
};

void postMessages() {
    for (int i = 0; i < kMessages; ++i) addScreenMessage(20.0f, 20.0f + static_cast<float>(i) * 12.0f, "line %d", i);
}

// Seconds per frame of the yardstick: the same draws, submitted directly.
double directSeconds(const CBenchScene& scene) {
    const int runs = 50;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < runs; ++r) {
        for (const auto& object : scene.objects) drawMesh(scene.mesh, object->worldMatrix);
        frame();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void BM_renderFrame(benchmark::State& state) {
    CBenchScene scene;
    renderFrame();   // warm: materials and programs loaded on first use
    const double direct = directSeconds(scene);
    double seconds = 0.0;
    for (auto _ : state) {
        postMessages();
        const auto start = std::chrono::steady_clock::now();
        updatePostEffects(1.0f / 60.0f);
        renderFrame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perFrame = seconds / static_cast<double>(state.iterations());
    state.counters["drawn"] = frameRendererLog().drawn;
    state.counters["xDirect"] = perFrame / direct;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kObjects);
}
BENCHMARK(BM_renderFrame)->Unit(benchmark::kMillisecond);

}  // namespace
