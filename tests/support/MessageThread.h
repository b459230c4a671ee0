#pragma once
// A test environment that runs the JUCE message loop on its own thread for
// the whole program, as a host's UI thread does.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace ZEVTest {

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

} // namespace ZEVTest
