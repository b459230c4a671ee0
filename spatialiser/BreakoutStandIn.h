#pragma once
// STAND-IN for the breakout window, its view and its player: only what the
// video renderer hands them (the frame store pointer and new-frame flag,
// the instance events) and the calls it makes (settings, the pop-out
// button, the window's close button). It draws nothing, uploads nothing
// and mirrors no instance; the breakout view, player and window replace
// this file.
#include "InstanceEventQueue.h"
#include "MediaServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace ZEV {

class BreakoutPlayer {
public:
    // The renderer's frame store; the flag is set after the pointer.
    std::atomic<VideoFrame*> frame { nullptr };
    std::atomic<bool> newFrame { false };

    // Any thread; dropped when 500 events wait.
    void onSpatialiserStateUpdate(SpatialiserState event) { (void)events.push(event); }
    // The player's own step takes them.
    bool popSpatialiserStateUpdate(SpatialiserState& event) { return events.pop(event); }

private:
    InstanceEventQueue<500> events;
};

class BreakoutView : public juce::Component {
public:
    BreakoutView() { setSize(960, 480); }

    BreakoutPlayer& getPlayer() { return player; }
    // Saved-state attributes of the view: none in the stand-in.
    void loadSettings(juce::XmlElement*) {}
    void saveSettings(juce::XmlElement*) const {}
    void setPopoutButtonCallback(std::function<void()> callback) { popout = std::move(callback); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }

private:
    BreakoutPlayer player;
    std::function<void()> popout;
};

// The top-level, always-on-top "Orvane Player" window.
class BreakoutWindow : public juce::DocumentWindow {
public:
    explicit BreakoutWindow(std::function<void()> onClose)
        : juce::DocumentWindow("Orvane Player", juce::Colours::black, juce::DocumentWindow::closeButton),
          closed(std::move(onClose))
    {
        setUsingNativeTitleBar(true);
        setAlwaysOnTop(true);
    }
    void closeButtonPressed() override
    {
        if (closed)
            closed();
    }
    // The view's pop-out button acts as the close button.
    void popoutWindowButtonCallback() { closeButtonPressed(); }

private:
    std::function<void()> closed;
};

} // namespace ZEV
