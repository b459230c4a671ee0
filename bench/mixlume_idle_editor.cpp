// CPU time of Mixlume's idle editor, for comparison with Pannora's (see
// IdleEditor.h). Run under a display: xvfb-run -a build/bench_mixlume_idle_editor
#include <benchmark/benchmark.h>

#ifndef ZEV_BENCH_NO_PLUGINS
#include "IdleEditor.h"

#include "mix-loudness/PluginProcessor.h"

#include <memory>

namespace {

void MixlumeIdleEditor(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto processor = std::make_unique<ZEV::Audio::MixLoudness>();
    processor->prepareToPlay(48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditor());
    idle_bench::measureIdleEditor(state, *editor);
    editor.reset();
    processor.reset();
}
BENCHMARK(MixlumeIdleEditor)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
#endif
