// The cost of the "pfx" lines that state controllers run when a trigger
// fires (smoke on a damaged structure's node, weapon smoke at a gun).
//   BM_PfxBoneLine        "pfx bone" of two records on a node of a placed
//                         object's model: the console line (expansion,
//                         tokens, command lookup, the sub-command table,
//                         the node by name) and the two emitters it makes
//   BM_PfxBoneDirect      the baseline: the same two emitters made and put
//                         on the node by direct calls, what the console
//                         line costs on top
//   BM_PfxRemovePattern   "pfx remove" of a record-name prefix on an object
//                         owning 4 of 200 live emitters: the walk of the
//                         live list and the pattern match
// Every iteration ends with the emitters deleted (as the level clear does),
// in both the line and the baseline, so the figures compare.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/benchPacks.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoModelFile.h"
#include "TavoEngine/gfx/tavoParticleDefs.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoPhysObj.h"

namespace {

struct CBenchUnit : public CPhysObj {
    CModelInstance* instance = nullptr;
    CBenchUnit() : CPhysObj(false) {}
    CModelInstance* GetModelInstance() override { return instance; }
};

// The rig pack and the records, once.
bool setUpOnce() {
    static int done = -1;
    if (done >= 0) return done == 1;
    done = 0;
    std::vector<uint8_t> model;
    std::string error;
    if (!amfWriteFromText("node Root\nnode bone_turret Root 0 1 2\nbox Root 1 1 1\n", model, error)) {
        std::fprintf(stderr, "pfxLines: %s\n", error.c_str());
        return false;
    }
    if (!mountBenchPack({{"data/meshes/rig.amf", model}}, "pfxLines")) return false;
    std::vector<std::string> lines = {"template ParticleEmitter", "property Name type string, flag keyfield"};
    for (const char* name : {"SmallSmoke", "FireBurnSmall", "SmokeBig", "Sparks"}) {
        lines.push_back("add ParticleEmitter");
        lines.push_back(std::string("set Name ") + name);
    }
    loadParticleDefinitionsFromLines(lines);
    done = 1;
    return true;
}

struct Rigged {
    std::unique_ptr<CBenchUnit>     unit = std::make_unique<CBenchUnit>();
    std::unique_ptr<CModelInstance> rig;
    Rigged() {
        rig = std::make_unique<CModelInstance>(getModel("rig.amf"), 0, unit.get());
        unit->instance = rig.get();
    }
    ~Rigged() {
        clearParticleEmitters();
        unit.reset();
        rig.reset();
    }
};

void BM_PfxBoneLine(benchmark::State& state) {
    if (!setUpOnce()) {
        state.SkipWithError("no set-up");
        return;
    }
    Rigged r;
    consoleExecute("pfx bone \"SmallSmoke FireBurnSmall\" bone_turret 0.5 0 0", r.unit.get());
    if (liveParticleEmitters().size() != 2) {
        state.SkipWithError("the line made no emitters");
        return;
    }
    clearParticleEmitters();
    for (auto _ : state) {
        consoleExecute("pfx bone \"SmallSmoke FireBurnSmall\" bone_turret 0.5 0 0", r.unit.get());
        clearParticleEmitters();
    }
}
BENCHMARK(BM_PfxBoneLine);

void BM_PfxBoneDirect(benchmark::State& state) {
    if (!setUpOnce()) {
        state.SkipWithError("no set-up");
        return;
    }
    Rigged r;
    ModelNode* node = r.rig->FindNodeByHash(nameHash("bone_turret"));
    const std::vector<uint32_t> records = {nameHash("SmallSmoke"), nameHash("FireBurnSmall")};
    for (auto _ : state) {
        CEmitterList made;
        spawnParticleEmittersByHash(made, records, r.unit.get(), 0);
        attachParticleEmittersToNode(made, r.unit.get(), node, {0.5f, 0.0f, 0.0f}, true, nullptr);
        r.unit->AttachEmitters(&made);
        clearParticleEmitters();
    }
}
BENCHMARK(BM_PfxBoneDirect);

void BM_PfxRemovePattern(benchmark::State& state) {
    if (!setUpOnce()) {
        state.SkipWithError("no set-up");
        return;
    }
    Rigged r;
    CBenchUnit other;
    for (auto _ : state) {
        state.PauseTiming();
        CEmitterList list;
        for (int i = 0; i < 49; ++i) spawnParticleEmitters(list, "SmallSmoke FireBurnSmall SmokeBig Sparks", &other, 0, nullptr);
        spawnParticleEmitters(list, "SmallSmoke FireBurnSmall SmokeBig Sparks", r.unit.get(), 0, nullptr);
        state.ResumeTiming();
        consoleExecute("pfx remove Small*", r.unit.get());
        state.PauseTiming();
        clearParticleEmitters();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PfxRemovePattern);

}  // namespace
