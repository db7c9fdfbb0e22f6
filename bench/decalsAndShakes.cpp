// The per-frame cost of decals and camera shakes.
//   BM_Decals500Update        500 placed decals of five types (5 x 5 and
//                             2 x 2 grids): `updateDecals`, which ages them
//                             and rebuilds the draw lists
//   BM_Decals500UpdateDraw    the same plus `drawDecals` into the null
//                             render layer: five batches of the whole lists
//   BM_Decals500Draw          `drawDecals` alone (the lists already built),
//                             with the null layer's frame
//   BM_Decals500Replace       the baseline: the same decals placed again
//                             every frame (one ray per grid point), what
//                             keeping the placed points saves
//   BM_CameraShake50          50 shakes around the camera, half of them on
//                             the screen: `updateCameraShake`
// One iteration is one drawn frame. The rays hit a flat plane computed in
// place, so the placement figures are the decal code's own share, not the
// physics world's. Loading and the first placements are outside the
// timing.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/benchPacks.h"
#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/platform/tavoRenderer.h"

namespace {

constexpr int   kDecals = 500;
constexpr int   kShakes = 50;
constexpr float kFrame  = 1.0f / 60.0f;

bool flatGround(const Vec3& from, const Vec3& to, uint32_t, Vec3* hit, int32_t* archetype) {
    if (from.z < 0.0f || to.z > 0.0f || from.z == to.z) return false;
    const float t = from.z / (from.z - to.z);
    *hit = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, 0.0f};
    *archetype = 1;
    return true;
}

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A material and the null render layer, once.
bool setUpOnce() {
    static int done = -1;
    if (done >= 0) return done == 1;
    done = 0;
    const std::vector<CPackSource> members = {{"data/materials/mat_BenchDecal.mtl", bytesOf("new $fn\n")}};
    if (!mountBenchPack(members, "decalsAndShakes")) return false;
    if (!renderer::isInitialized() && !renderer::init(renderer::BackEnd::null, nullptr, nullptr)) return false;
    resetGraphics(1280, 720, 0, 0);
    done = 1;
    return true;
}

// Five types, 100 decals each, placed.
void spawnPlaced() {
    decalsResetForTest();
    setDecalRayTest(flatGround);
    std::string text;
    for (int t = 0; t < 5; ++t) {
        const int dim = t < 3 ? 5 : 2;
        text += "decal bench" + std::to_string(t) + " {\n material mat_BenchDecal\n dim " + std::to_string(dim) +
                " " + std::to_string(dim) + "\n maxcount 200\n lifespan 1000000 0\n size 3 1\n orientation 0 360\n}\n";
    }
    loadDecalTypesFromBuffer(text.data(), text.size());
    for (int i = 0; i < kDecals; ++i) {
        const std::string name = "bench" + std::to_string(i % 5);
        spawnDecal(nameHashNoCase(name.c_str()), {float(i % 25) * 4.0f, float(i / 25) * 4.0f, 0.0f});
    }
    for (int frame = 0; frame * kDecalPlacementsPerFrame < kDecals; ++frame) updateDecals(kFrame);
}

void BM_Decals500Update(benchmark::State& state) {
    if (!setUpOnce()) {
        state.SkipWithError("no set-up");
        return;
    }
    spawnPlaced();
    for (auto _ : state) updateDecals(kFrame);
    benchmark::DoNotOptimize(decalManager().types.size());
    decalsResetForTest();
}
BENCHMARK(BM_Decals500Update);

void BM_Decals500UpdateDraw(benchmark::State& state) {
    if (!setUpOnce()) {
        state.SkipWithError("no set-up");
        return;
    }
    spawnPlaced();
    for (auto _ : state) {
        updateDecals(kFrame);
        drawDecals();
        renderer::frame();
    }
    decalsResetForTest();
}
BENCHMARK(BM_Decals500UpdateDraw);

void BM_Decals500Draw(benchmark::State& state) {
    if (!setUpOnce()) {
        state.SkipWithError("no set-up");
        return;
    }
    spawnPlaced();
    updateDecals(kFrame);
    for (auto _ : state) {
        drawDecals();
        renderer::frame();
    }
    decalsResetForTest();
}
BENCHMARK(BM_Decals500Draw);

void BM_Decals500Replace(benchmark::State& state) {
    if (!setUpOnce()) {
        state.SkipWithError("no set-up");
        return;
    }
    spawnPlaced();
    for (auto _ : state) {
        for (auto& entry : decalManager().types)
            for (auto& decal : entry.second->instances) benchmark::DoNotOptimize(entry.second->Place(*decal));
    }
    decalsResetForTest();
}
BENCHMARK(BM_Decals500Replace);

void BM_CameraShake50(benchmark::State& state) {
    CGameCameraPose camera;
    camera.position  = {0.0f, 0.0f, 10.0f};
    camera.direction = {0.0f, 1.0f, -0.3f};
    camera.lookAt    = camera.position + camera.direction;
    setupCameraFromRecord(camera);
    cameraShakeResetForTest();
    for (int i = 0; i < kShakes; ++i) {
        const float side = i % 2 == 0 ? 1.0f : -1.0f;   // odd ones behind the camera
        addCameraShake({float(i % 10) * 3.0f - 15.0f, side * (10.0f + float(i)), 0.0f}, 80.0f, 0.7f, 1.0e9f);
    }
    for (auto _ : state) updateCameraShake(kFrame);
    benchmark::DoNotOptimize(getCameraShakeMatrix()->m[0]);
    cameraShakeResetForTest();
}
BENCHMARK(BM_CameraShake50);

}  // namespace
