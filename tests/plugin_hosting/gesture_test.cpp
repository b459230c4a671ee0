// A second UI client (the breakout player's mirror) drags source 1 of a
// VST3-hosted instance: its keys 1 and 2 bracket a gesture the host sees.
#include "HostedPlugin.h"
#include "UiProbe.h"

#include "shell/ZEV_PluginShell.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace HostingTest;

namespace {

// What the host hears of one parameter, in order, from any thread.
class HostListener : public juce::AudioProcessorParameter::Listener {
public:
    void parameterValueChanged(int, float value) override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back("value " + std::to_string(value));
        lastValue = value;
    }
    void parameterGestureChanged(int, bool starting) override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(starting ? "begin" : "end");
    }
    std::vector<std::string> seen()
    {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
    float value()
    {
        std::lock_guard<std::mutex> guard(lock);
        return lastValue;
    }

private:
    std::mutex lock;
    std::vector<std::string> events;
    float lastValue = -1.0f;
};

bool contains(const std::vector<std::string>& events, const std::string& event)
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

} // namespace

TEST(Gesture, KeysOneAndTwoFromAnotherClientBracketAHostGesture)
{
    Host host;
    auto instance = host.load(Format::Vst3);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(kSampleRate, kBlockSize);
    auto* azimuth = parameterAt(Format::Vst3, *instance, 0);
    ASSERT_NE(azimuth, nullptr);
    ASSERT_EQ(azimuth->getName(100), "S01: Azimuth");

    // The mirror is the probe on the instance that hears the host move source 1.
    InstanceFinder finder(ZEV::PluginShell::get()->uiServerPort.load());
    azimuth->setValue(0.25f);
    int linked = -1;
    ASSERT_TRUE(renderUntil(*instance, [&] { return (linked = finder.heardAzimuth(-90.0)) >= 0; }));
    UiProbe& mirror = finder.probe(linked);
    HostListener listener;
    azimuth->addListener(&listener);
    // Key 5 is source 1's azimuth; keys 1 and 2 carry the key they bracket.
    ASSERT_EQ(mirror.send(1, 5.0), ZEV::UI::Status::Success);
    ASSERT_EQ(mirror.send(5, 30.0), ZEV::UI::Status::Success);
    ASSERT_TRUE(renderUntil(*instance, [&] { return std::abs(listener.value() - 210.0f / 360.0f) < 1e-4f; }));
    ASSERT_EQ(mirror.send(2, 5.0), ZEV::UI::Status::Success);
    ASSERT_TRUE(renderUntil(*instance, [&] { return contains(listener.seen(), "end"); }));

    // Begin, the new value, end: in that order, each gesture edge once.
    std::vector<std::string> edges;
    bool valueInside = false;
    for (const auto& event : listener.seen()) {
        if (event == "begin" || event == "end")
            edges.push_back(event);
        else if (edges.size() == 1)
            valueInside = true;
    }
    EXPECT_EQ(edges, (std::vector<std::string> { "begin", "end" }));
    EXPECT_TRUE(valueInside) << "the move did not arrive inside the gesture";
    EXPECT_NEAR(azimuth->getValue(), 210.0f / 360.0f, 1e-4f);

    azimuth->removeListener(&listener);
    instance->releaseResources();
}
