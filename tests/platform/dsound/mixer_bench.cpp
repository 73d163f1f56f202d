// Cost of the audio callback's work for one voice: the surf's 11025 Hz mono
// buffer (and a 48 kHz stereo one) mixed into 512-frame blocks at 44.1 kHz.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/dsound/mixer.h"

namespace {

void MixBlocks(benchmark::State& state, uint32_t sourceRate, int channels)
{
    dsound::Voice v;
    v.channels = channels;
    v.frames = sourceRate * 8;
    v.samples.resize(size_t(v.frames) * channels);
    for (size_t i = 0; i < v.samples.size(); ++i)
        v.samples[i] = float(0.5 * std::sin(0.01 * double(i)));
    v.playing = v.looping = true;
    v.kernel = std::make_shared<dsound::ResampleKernel>(sourceRate, 44100);
    std::vector<float> out(2 * 512);
    for (auto _ : state) {
        dsound::MixVoice(v, out.data(), 512);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 512);
}

void BM_MixSurfMono11025(benchmark::State& state) { MixBlocks(state, 11025, 1); }
void BM_MixStereo48000(benchmark::State& state) { MixBlocks(state, 48000, 2); }
BENCHMARK(BM_MixSurfMono11025);
BENCHMARK(BM_MixStereo48000);

} // namespace

BENCHMARK_MAIN();
