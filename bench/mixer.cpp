// The cost of one mixer block: 2048 frames with all 32 voices busy, every
// voice placed in 3-D and half of them pitched, as the output back end pulls
// it. "blockShare" is the CPU time of one block as a fraction of the 46.4 ms
// of sound it makes (printed with SI prefixes: "5.6m" is 0.56 %). Beside it, the obvious alternative: the same 32 voices
// mixed unpitched in single-precision floats with per-voice gains.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "TavoEngine/sound/tavoMixer.h"

namespace {

constexpr double kBlockSeconds = static_cast<double>(kMixerBlockFrames) / 44100.0;

std::vector<int16_t> noise(size_t values, uint32_t seed) {
    std::vector<int16_t> out(values);
    for (int16_t& v : out) {
        seed = seed * 1664525u + 1013904223u;
        v    = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) - 32768);
    }
    return out;
}

void blockShare(benchmark::State& state) {
    state.counters["blockShare"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlockSeconds,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_mixerBlock32Voices(benchmark::State& state) {
    mixerResetForTest();
    mixerInit(44100, nullptr);
    mixerSetCompressor(0.5f, 0.9f, 0.7f, 0.5f, 0.03f, 0.3f);
    mixerSetListener(0.0f, 0.0f, 0.0f);
    std::vector<CSoundSample*> samples;
    for (int i = 0; i < kMixerVoiceCount; ++i) {
        auto* s       = new CSoundSample;
        s->channels   = static_cast<uint8_t>(1 + i % 2);
        s->frameCount = 44100 + 997 * i;
        s->data       = noise(static_cast<size_t>(s->frameCount) * s->channels, 7u + static_cast<uint32_t>(i));
        samples.push_back(s);
        uint8_t handle = 0;
        mixerStartLoop3D(s, i % 3, 0.8f, -40.0f + 2.5f * static_cast<float>(i), 0.0f, 10.0f, 5.0f, 100.0f, handle);
        if (i % 2 == 1) mixerSetLoopPitch(handle, 0.6f + 0.05f * static_cast<float>(i));
    }
    std::vector<int16_t> out(2 * kMixerBlockFrames);
    for (auto _ : state) {
        mixerRead(out.data(), kMixerBlockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    blockShare(state);
    mixerResetForTest();
    for (CSoundSample* s : samples) releaseSample(s);
}
BENCHMARK(BM_mixerBlock32Voices);

void BM_floatMix32Voices(benchmark::State& state) {
    std::vector<std::vector<int16_t>> sources;
    std::vector<float> gains;
    for (int i = 0; i < kMixerVoiceCount; ++i) {
        sources.push_back(noise(2 * 44100, 7u + static_cast<uint32_t>(i)));
        gains.push_back(0.02f * static_cast<float>(i + 1));
    }
    std::vector<float>   mix(2 * kMixerBlockFrames);
    std::vector<int16_t> out(2 * kMixerBlockFrames);
    size_t position = 0;
    for (auto _ : state) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (int v = 0; v < kMixerVoiceCount; ++v) {
            const int16_t* s = sources[v].data() + 2 * position;
            const float    g = gains[v];
            for (int i = 0; i < 2 * kMixerBlockFrames; ++i) mix[i] += static_cast<float>(s[i]) * g;
        }
        for (int i = 0; i < 2 * kMixerBlockFrames; ++i)
            out[i] = static_cast<int16_t>(std::clamp(mix[i], -32768.0f, 32767.0f));
        position = (position + kMixerBlockFrames) % (44100 - kMixerBlockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    blockShare(state);
}
BENCHMARK(BM_floatMix32Voices);

}  // namespace
