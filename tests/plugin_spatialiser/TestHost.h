#pragma once
// A stand-in host for the processor tests: a JUCE message thread running
// for the whole program, and a processor set up with a bus layout and a
// prepare call, as a host does.
#include "spatialiser/PluginProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace ZEVTest {

// Runs the JUCE message loop on its own thread, like a host's UI thread.
class MessageThread : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::promise<void> started;
        thread = std::thread([&started] {
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            started.set_value();
            juce::MessageManager::getInstance()->runDispatchLoop();
        });
        started.get_future().wait();
    }
    void TearDown() override
    {
        juce::MessageManager::getInstance()->stopDispatchLoop();
        thread.join();
        juce::MessageManager::deleteInstance();
    }

private:
    std::thread thread;
};

// Returns once everything posted to the message thread so far has run.
inline void drainMessageThread()
{
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    juce::MessageManager::callAsync([done] { done->set_value(); });
    future.wait_for(std::chrono::seconds(5));
}

// Polls until the condition holds (pumping nothing itself); false on timeout.
inline bool waitFor(const std::function<bool()>& condition, int milliseconds = 3000)
{
    auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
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
