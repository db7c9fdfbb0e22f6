// The particle system's cost per rendered frame, against the frame's 16.7 ms.
//   BM_Particles50x200Update     50 emitters of 200 particles each, all
//                                alive: `updateParticleEmitters` (update,
//                                integration, visibility) with no renderer,
//                                so nothing is submitted
//   BM_Particles50x200Geometry   the same emitters' draw lists and quad
//                                geometry built into a buffer of the
//                                renderer's vertex size
//   BM_Particles50x200Trails     50 trail emitters of 200 points: ribbon
//                                geometry
//   BM_ParticlesFloodUpdate      one emitter of a hostile definition: the
//                                largest capacity, a period of 0 and a
//                                life of about a frame, so that every
//                                update emits as many as it may; against
//                                the 50 x 200 update above
// One iteration is one frame. Building the records and filling the
// emitters is outside the timing.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoParticleDefs.h"
#include "TavoEngine/gfx/tavoParticleDraw.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoVertexRing.h"

namespace {

constexpr int kEmitters  = 50;
constexpr int kParticles = 200;

void loadRecords() {
    clearParticleEmitters();
    loadParticleDefinitionsFromLines({
        "template ParticleEmitter",
        "property Name type string, flag keyfield",
        "property MaxParticles type uint",
        "property EmitPeriodBase type float",
        "property EmitPeriodVar type float",
        "property ParticleLifespanBase type float",
        "property ParticleLifespanVar type float",
        "property CullRadius type float",
        "property InitialRotationMax type float",
        "property ParticleGrowthXBase type float",
        "property ColorMode type int",
        "property Trail type bool",
        "add ParticleEmitter",
        "set Name BenchSmoke MaxParticles 200 EmitPeriodBase 0.005 EmitPeriodVar 0.001 ParticleLifespanBase 100",
        "set ParticleLifespanVar 1 CullRadius 0 InitialRotationMax 360 ParticleGrowthXBase 0.01 ColorMode 1",
        "add ParticleEmitter",
        "set Name BenchTrail MaxParticles 200 EmitPeriodBase 0.001 EmitPeriodVar 0 ParticleLifespanBase 100",
        "set ParticleLifespanVar 0 CullRadius 0 Trail 1",
        "add ParticleEmitter",
        "set Name BenchFlood MaxParticles 16384 EmitPeriodBase 0 EmitPeriodVar 0 ParticleLifespanBase 0.02",
        "set ParticleLifespanVar 0 CullRadius 0",
    });
}

std::vector<CParticleEmitter*> fill(const char* name) {
    loadRecords();
    std::vector<CParticleEmitter*> out;
    for (int i = 0; i < kEmitters; ++i) {
        CParticleEmitter* e = createParticleEmitterByName(name);
        e->SetPosition({static_cast<float>(i), 0.0f, 0.0f});
        out.push_back(e);
    }
    // Trails emit one point a frame; quads catch up at once.
    for (int f = 0; f < kParticles + 5; ++f) {
        ++frameCounter;
        updateParticleEmitters(1.0f / 60.0f);
    }
    return out;
}

void BM_Particles50x200Update(benchmark::State& state) {
    fill("BenchSmoke");
    for (auto _ : state) {
        ++frameCounter;
        updateParticleEmitters(1.0f / 600.0f);
    }
    clearParticleEmitters();
}
BENCHMARK(BM_Particles50x200Update)->Unit(benchmark::kMicrosecond);

void BM_ParticlesFloodUpdate(benchmark::State& state) {
    loadRecords();
    CParticleEmitter* e = createParticleEmitterByName("BenchFlood");
    e->SetPosition({0.0f, 0.0f, 0.0f});
    for (auto _ : state) {
        ++frameCounter;
        updateParticleEmitters(1.0f / 60.0f);
    }
    clearParticleEmitters();
}
BENCHMARK(BM_ParticlesFloodUpdate)->Unit(benchmark::kMicrosecond);

void geometry(benchmark::State& state, const char* name) {
    const std::vector<CParticleEmitter*> emitters = fill(name);
    std::vector<CUiVertex> vertices(kParticles * 4);
    std::vector<uint16_t>  indices(kParticles * 6);
    for (auto _ : state) {
        for (CParticleEmitter* e : emitters) {
            collectDrawIndices(*e);
            buildParticleGeometry(*e, vertices.data(), indices.data());
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    clearParticleEmitters();
}

void BM_Particles50x200Geometry(benchmark::State& state) { geometry(state, "BenchSmoke"); }
void BM_Particles50x200Trails(benchmark::State& state)   { geometry(state, "BenchTrail"); }
BENCHMARK(BM_Particles50x200Geometry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Particles50x200Trails)->Unit(benchmark::kMicrosecond);

}  // namespace
