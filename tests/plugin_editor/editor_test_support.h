#pragma once
#include "gui_test_support.h"

#include "spatialiser/editor/PluginEditor.h"
#include "spatialiser/processor/PluginProcessor.h"

#include <memory>

namespace editor_test {

// A processor with n discrete input channels and a second-order output,
// prepared as a host would.
inline std::unique_ptr<ZEV::Audio::ZEVSpatialiser> makeSpatialiser(int ins)
{
    auto processor = std::make_unique<ZEV::Audio::ZEVSpatialiser>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::discreteChannels(ins));
    layout.outputBuses.add(juce::AudioChannelSet::ambisonic(2));
    EXPECT_TRUE(processor->setBusesLayout(layout));
    processor->prepareToPlay(48000.0, 512);
    // The UI server's replay of the instance's values arrives through the
    // message loop: let it land before a test sets values of its own.
    gui_test::pumpUntil([&] { return processor->hasUiLink(); }, 2000);
    gui_test::pump(100);
    return processor;
}

inline void setParam(ZEV::Audio::ZEVSpatialiser& p, int source, int index, float value)
{
    p.getAudioSource(source).getParameter(index)->setDenormalisedValue(value, false);
}

inline float param(ZEV::Audio::ZEVSpatialiser& p, int source, int index)
{
    return (float)p.getAudioSource(source).getParameter(index)->getDenormalisedValue();
}

} // namespace editor_test
