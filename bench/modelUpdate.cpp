// The per-tick model update: 200 instances of a 30-node rig, every node
// keyed, playing two blended channels (the walking form's usual load),
// against the same instances playing one channel, where every node is
// written as sampled and nothing is renormalised.
//   BM_ModelUpdate200x30TwoChannels   updateModelInstances per tick
//   BM_ModelUpdate200x30OneChannel    the same with one channel
// One iteration is one tick's update of all 200 instances.
// Building the rig, the clips and the instances is outside the timing.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoModelFile.h"

namespace {

constexpr int   kInstances = 200;
constexpr int   kNodes     = 30;
constexpr float kStep      = 1.0f / 30.0f;

std::string rigText() {
    std::string text = "node N0\n";
    for (int i = 1; i < kNodes; ++i)
        text += "node N" + std::to_string(i) + " N" + std::to_string((i - 1) / 2) + " 0 0.5 0\n";
    text += "box N0 1 1 1\n";
    return text;
}

// Every node keyed 9 times over 2 s, turning about Z a little.
std::string clipText(float phase) {
    std::string text;
    for (int n = 0; n < kNodes; ++n) {
        text += "track N" + std::to_string(n) + "\n";
        for (int k = 0; k <= 8; ++k) {
            const float t = 0.25f * static_cast<float>(k);
            const float a = 0.1f * static_cast<float>((k + n) % 5) + phase;
            text += "key " + std::to_string(t) + " 0 0.5 0 1 " + std::to_string(a) + " 0 " +
                    std::to_string(-a) + " 1 0\n";
        }
    }
    return text;
}

struct Scene {
    CModel                                       rig;
    CAnimation                                   walk, turn;
    std::vector<std::unique_ptr<CModelInstance>> instances;

    explicit Scene(int channels) {
        std::vector<uint8_t> bytes;
        std::string error;
        amfWriteFromText(rigText(), bytes, error);
        amfRead(bytes.data(), bytes.size(), rig, error);
        aafWriteFromText(clipText(0.0f), bytes, error);
        aafRead(bytes.data(), bytes.size(), walk, error);
        aafWriteFromText(clipText(0.3f), bytes, error);
        aafRead(bytes.data(), bytes.size(), turn, error);
        for (int i = 0; i < kInstances; ++i) {
            instances.push_back(std::make_unique<CModelInstance>(&rig, 0, nullptr));
            CModelInstance& m = *instances.back();
            m.PlayAnim(&walk, kPlayLooping, 0);
            m.channels[0].time = 0.01f * static_cast<float>(i);
            if (channels > 1) {
                m.PlayAnim(&turn, kPlayLooping, 1);
                m.channels[1].weight.value = 0.4f;
            }
        }
    }
};

void run(benchmark::State& state, int channels) {
    Scene scene(channels);
    for (auto _ : state) updateModelInstances(kStep);
}

void BM_ModelUpdate200x30TwoChannels(benchmark::State& state) { run(state, 2); }
void BM_ModelUpdate200x30OneChannel(benchmark::State& state) { run(state, 1); }

}  // namespace

BENCHMARK(BM_ModelUpdate200x30TwoChannels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModelUpdate200x30OneChannel)->Unit(benchmark::kMicrosecond);
