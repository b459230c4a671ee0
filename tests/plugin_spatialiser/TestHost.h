#pragma once
// A stand-in host for the processor tests: a JUCE message thread running
// for the whole program, and a processor set up with a bus layout and a
// prepare call, as a host does.
#include "spatialiser/processor/PluginProcessor.h"
#include "support/MessageThread.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace ZEVTest {

// Returns once everything posted to the message thread so far has run.
inline void drainMessageThread()
{
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    juce::MessageManager::callAsync([done] { done->set_value(); });
    future.wait_for(std::chrono::seconds(5));
}

inline std::unique_ptr<ZEV::Audio::ZEVSpatialiser> makeSpatialiser(int ins, int outs, double rate = 48000.0,
                                                                   int block = 512)
{
    auto processor = std::make_unique<ZEV::Audio::ZEVSpatialiser>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::discreteChannels(ins));
    layout.outputBuses.add(juce::AudioChannelSet::ambisonic(outs == 16 ? 3 : 2));
    EXPECT_TRUE(processor->setBusesLayout(layout));
    processor->prepareToPlay(rate, block);
    return processor;
}

inline ZEV::AudioParameter* parameterAt(juce::AudioProcessor& processor, int index)
{
    return dynamic_cast<ZEV::AudioParameter*>(processor.getParameters()[index]);
}

} // namespace ZEVTest
