#pragma once
// Runs Formshift's processor in process as a host does, with the real shell
// and UI server of libCorehall.so, and a second client of its UI instance in
// the page's place.
#include "converter/PluginProcessor.h"
#include "plugin_bridge/BridgeRig.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace FormshiftTest {

using ZEV::Audio::ZEVConverter;
using BridgeTest::Peer;
using BridgeTest::waitFor;

constexpr double kRate = 48000.0;
constexpr int kFrames = 512;

// Sets the main buses to n discrete input and m discrete output channels.
inline bool setChannels(ZEVConverter& processor, int inputs, int outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::discreteChannels(inputs));
    layout.outputBuses.add(juce::AudioChannelSet::discreteChannels(outputs));
    return processor.setBusesLayout(layout);
}

inline bool setSets(ZEVConverter& processor, const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(input);
    layout.outputBuses.add(output);
    return processor.setBusesLayout(layout);
}

// The page's side: a client of the processor's instance, once both exist.
inline std::unique_ptr<Peer> joinPage(ZEVConverter& processor)
{
    if (!waitFor([&] { return processor.getUiInstance() != ZEV::UI::kNoInstance; }))
        return nullptr;
    auto peer = std::make_unique<Peer>(ZEV::UI::UIID::Converter, processor.getUiInstance());
    if (!waitFor([&] { return peer->isReady(); }))
        return nullptr;
    return peer;
}

// Whether the page has seen `value` on `key` (the last one it got).
inline bool pageSaw(Peer& peer, unsigned short key, double value)
{
    return waitFor([&] {
        auto const values = peer.valuesOf(key);
        return !values.empty() && values.back() == value;
    });
}

inline void fillNoise(juce::AudioBuffer<float>& buffer, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(c, i, uniform(rng));
}

} // namespace FormshiftTest
