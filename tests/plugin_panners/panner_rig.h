#pragma once
#include "plugin_widgets/gui_test_support.h"

#include "spatialiser/processor/PluginProcessor.h"

#include <memory>
#include <string>
#include <vector>

namespace panner_test {

// Records what the host hears from a processor's parameters, in order.
struct HostLog : juce::AudioProcessorListener {
    std::vector<std::string> events;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        if (events.empty() || events.back() != "change " + std::to_string(index))
            events.push_back("change " + std::to_string(index));
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        events.push_back("begin " + std::to_string(index));
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        events.push_back("end " + std::to_string(index));
    }
};

// A window on the virtual display whose peer receives synthetic mouse
// events, dispatched by JUCE as the system's would be.
class MouseWindow : public juce::Component {
public:
    explicit MouseWindow(int width, int height)
    {
        setBounds(0, 0, width, height);
        addToDesktop(0);
        setVisible(true);
        gui_test::pump(50);
    }
    ~MouseWindow() override
    {
        removeFromDesktop();
        parkPointer();
    }
    // The real pointer, away from every test window.
    static void parkPointer() { juce::Desktop::setMousePosition({ 1270, 1010 }); }

    void send(juce::Point<float> windowPosition, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        time += 50; // never a double click
        getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, windowPosition, mods,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time);
    }
    void move(juce::Point<float> p) { send(p, {}); }
    void down(juce::Point<float> p) { send(p, juce::ModifierKeys::leftButtonModifier); }
    void drag(juce::Point<float> p) { send(p, juce::ModifierKeys::leftButtonModifier); }
    void up(juce::Point<float> p) { send(p, {}); }

private:
    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace panner_test
