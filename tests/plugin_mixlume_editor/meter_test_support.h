#pragma once
#include "plugin_widgets/gui_test_support.h"

#include <cmath>
#include <limits>

namespace meter_test {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A top-level window on the virtual display holding one component, so that
// clicks go through JUCE's own mouse handling (hit tests, mouse listeners,
// double-click detection).
class Window {
public:
    explicit Window(juce::Component& content)
    {
        holder.setSize(500, 600);
        holder.addAndMakeVisible(content);
        holder.addToDesktop(0);
        holder.setVisible(true);
    }
    ~Window() { holder.removeFromDesktop(); }

    // A press and release at a point of a component inside the window.
    // Clicks are two seconds apart in event time unless `quick`, so that
    // only quick ones make a double click.
    void click(juce::Component& target, juce::Point<int> local, bool quick = false)
    {
        auto* peer = holder.getPeer();
        auto const at = holder.getLocalPoint(&target, local).toFloat();
        time += quick ? 50 : 2000;
        auto const left = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        auto const none = juce::ModifierKeys();
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, none, 0.0f, 0.0f, time);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, left, 0.0f, 0.0f, time + 1);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, none, 0.0f, 0.0f, time + 2);
    }

private:
    juce::Component holder;
    juce::int64 time = juce::Time::currentTimeMillis();
};

// Runs a component's paint (and its children's) once, off screen.
inline void paintOnce(juce::Component& c) { (void)gui_test::snapshot(c); }

} // namespace meter_test
