// The per-tick cost of 500 props.
//   BM_Props500Animated      500 props of a 12-node rig, each playing a
//                            looping clip and carrying an emitter on a
//                            node: the presentation registry's update and
//                            `updateProps` (emitters placed) per tick
//   BM_Props500AnimatedInSimRegistry   the baseline: the same 500 instances
//                            in the simulation's registry, updated by
//                            `updateModelInstances` alone
//   BM_Props500Rigid         500 rigid props that run down: `updateProps`
//   BM_Props500OneFrame      500 one-frame props spawned every tick, as
//                            units draw them, and expired by the next
//                            tick's `updateProps` (the free slots reused)
// One iteration is one tick. Building the pack, the models and the first
// props is outside the timing.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/benchPacks.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoModelFile.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/gfx/tavoProps.h"

namespace {

constexpr int   kProps = 500;
constexpr int   kNodes = 12;
constexpr float kStep  = 1.0f / 60.0f;

std::string rigText() {
    std::string text = "node N0\n";
    for (int i = 1; i < kNodes; ++i)
        text += "node N" + std::to_string(i) + " N" + std::to_string(i - 1) + " 0 0 0.5\n";
    text += "box N0 1 1 1\n";
    return text;
}

std::string clipText() {
    std::string text;
    for (int n = 0; n < kNodes; ++n) {
        text += "track N" + std::to_string(n) + "\n";
        for (int k = 0; k <= 4; ++k)
            text += "key " + std::to_string(0.5f * static_cast<float>(k)) + " 0 " +
                    std::to_string(0.1f * static_cast<float>(k % 3)) + " 0.5\n";
    }
    return text;
}

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The rig, its clip, a flat square and a material, from one pack mounted
// once.
bool mountOnce() {
    static int mounted = -1;
    if (mounted >= 0) return mounted == 1;
    mounted = 0;
    std::vector<uint8_t> rig, clip, flat;
    std::string error;
    if (!amfWriteFromText(rigText(), rig, error) || !aafWriteFromText(clipText(), clip, error) ||
        !amfWriteFromText("box - 0.5 0.5 0.01\n", flat, error)) {
        std::fprintf(stderr, "propsUpdate: %s\n", error.c_str());
        return false;
    }
    const std::vector<CPackSource> members = {
        {"data/obj/bench/rig.amf", rig},
        {"data/obj/bench/spin.aaf", clip},
        {"data/meshes/benchSquare.amf", flat},
        {"data/materials/mat_BenchProp.mtl", bytesOf("new $fn\n")},
    };
    std::vector<uint8_t> bytes;
    const bool ok = mountBenchPack(members, "propsUpdate");
    mounted = ok ? 1 : 0;
    return ok;
}

CPropDesc animatedDesc(int i) {
    CPropDesc desc;
    desc.modelName     = "bench/rig.amf";
    desc.materialNames = {"mat_BenchProp"};
    desc.anims         = {{"bench/spin.aaf", 1.0f, kPlayLooping}};
    desc.emitters      = {{"fx_BenchSpark", nameHash("N11")}};
    desc.transform     = matTranslation({static_cast<float>(i % 25) * 4.0f, static_cast<float>(i / 25) * 4.0f, 0.0f});
    desc.lifespan      = 1.0e9f;
    desc.id            = i;
    return desc;
}

void tearDown() {
    clearProps();
    clearParticleEmitters();
    loadParticleDefinitionsFromLines({"template ParticleEmitter", "property Name type string, flag keyfield",
                                      "add ParticleEmitter", "set Name fx_BenchSpark"});
}

void BM_Props500Animated(benchmark::State& state) {
    if (!mountOnce()) {
        state.SkipWithError("no pack");
        return;
    }
    for (int i = 0; i < kProps; ++i) spawnPropFromDesc(animatedDesc(i));
    for (auto _ : state) {
        ++stepCounter;
        updatePresentationInstances(kStep);
        updateProps(kStep);
    }
    benchmark::DoNotOptimize(propPoolSize());
    tearDown();
}
BENCHMARK(BM_Props500Animated)->Unit(benchmark::kMicrosecond);

void BM_Props500AnimatedInSimRegistry(benchmark::State& state) {
    if (!mountOnce()) {
        state.SkipWithError("no pack");
        return;
    }
    CModel* rig = getModel("bench/rig.amf");
    std::vector<std::unique_ptr<CModelInstance>> instances;
    for (int i = 0; i < kProps; ++i) {
        instances.push_back(std::make_unique<CModelInstance>(rig, 0, nullptr));
        instances.back()->PlayAnimByName("bench/spin.aaf", kPlayLooping, 0);
    }
    for (auto _ : state) updateModelInstances(kStep);
    benchmark::DoNotOptimize(modelInstancesRegistered());
}
BENCHMARK(BM_Props500AnimatedInSimRegistry)->Unit(benchmark::kMicrosecond);

void BM_Props500Rigid(benchmark::State& state) {
    if (!mountOnce()) {
        state.SkipWithError("no pack");
        return;
    }
    for (int i = 0; i < kProps; ++i)
        spawnProp("benchSquare.amf", "mat_BenchProp", matTranslation({static_cast<float>(i), 0.0f, 0.0f}), 1.0e9f);
    for (auto _ : state) {
        ++stepCounter;
        updateProps(kStep);
    }
    benchmark::DoNotOptimize(propPoolSize());
    tearDown();
}
BENCHMARK(BM_Props500Rigid)->Unit(benchmark::kMicrosecond);

void BM_Props500OneFrame(benchmark::State& state) {
    if (!mountOnce()) {
        state.SkipWithError("no pack");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kProps; ++i)
            spawnProp("benchSquare.amf", "mat_BenchProp", matTranslation({static_cast<float>(i), 0.0f, 0.0f}),
                      kPropOneFrame);
        ++stepCounter;
        updateProps(kStep);
    }
    benchmark::DoNotOptimize(propPoolSize());
    tearDown();
}
BENCHMARK(BM_Props500OneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
