// Message-thread time of Mixlume's editor per 50 ms animation tick: both
// bars step (and the peak hold falls), every other tick the section polls
// the processor into bars and readouts, and the regions that changed are
// drawn at the given display scale (1 or 2); and the CPU time of the idle
// editor over 10 s. Run under a display:
//   xvfb-run -a build/bench_mixlume_editor
#include <benchmark/benchmark.h>

#ifndef ZEV_BENCH_NO_PLUGINS
#include "IdleEditor.h"
#include "mix-loudness/PluginEditor.h"
#include "mix-loudness/PluginProcessor.h"

#include <cmath>
#include <memory>

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;

// Two seconds of a 1 kHz tone in W, so the meter has values to show.
void meterTone(ZEV::Audio::MixLoudness& processor)
{
    processor.prepareToPlay(kRate, kBlock);
    juce::AudioBuffer<float> buffer(16, kBlock);
    juce::MidiBuffer midi;
    for (long start = 0; start < 2L * kRate; start += kBlock) {
        buffer.clear();
        for (int i = 0; i < kBlock; ++i)
            buffer.setSample(0, i, 0.1f * float(std::sin(2.0 * 3.14159265358979 * 1000.0 * double(start + i) / kRate)));
        processor.processBlock(buffer, midi);
    }
}

juce::Rectangle<int> inEditor(juce::Component& editor, juce::Component& part)
{
    return editor.getLocalArea(&part, part.getLocalBounds());
}

void MixlumeEditorTick(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    float const scale = float(state.range(0));
    auto processor = std::make_unique<ZEV::Audio::MixLoudness>();
    meterTone(*processor);
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditor());
    auto& section = dynamic_cast<ZEV::UI::MixLoudnessEditor&>(*editor).getSection();
    auto& momentaryBar = section.getMomentaryMeter().getBarAnimation();
    auto& truePeakBar = section.getTruePeakMeter().getBarAnimation();

    juce::RectangleList<int> barRegions, pollRegions;
    barRegions.add(inEditor(*editor, momentaryBar));
    barRegions.add(inEditor(*editor, truePeakBar));
    pollRegions = barRegions;
    pollRegions.add(inEditor(*editor, section.getReadoutColumn()));
    pollRegions.add(inEditor(*editor, section.getTruePeakMeter().getClipIndicator()));

    juce::Image canvas(juce::Image::ARGB, int(editor->getWidth() * scale), int(editor->getHeight() * scale), true);
    long tick = 0;
    for (auto _ : state) {
        bool const poll = (tick++ % 2) == 0;
        if (poll)
            section.updateUI();
        momentaryBar.tick();
        truePeakBar.tick();
        juce::Graphics g(canvas);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.reduceClipRegion(poll ? pollRegions : barRegions);
        editor->paintEntireComponent(g, true);
    }
    editor.reset();
    processor.reset();
}
// The time column is the message thread's cost of one tick in microseconds.
BENCHMARK(MixlumeEditorTick)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// CPU time of the idle editor, for comparison with Pannora's (see IdleEditor.h).
void MixlumeIdleEditor(benchmark::State& state) { idle_bench::measureIdleEditorOf<ZEV::Audio::MixLoudness>(state); }
BENCHMARK(MixlumeIdleEditor)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
#endif
