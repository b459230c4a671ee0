#pragma once
// The video window as the shared renderer drives it: a view that plays the
// shared frames, made with the renderer, and the top-level window around
// it, made when first shown. The breakout folder, above this one, defines
// makeVideoWindow; the renderer sees only this interface.
#include "spatialiser/video/MediaServer.h"
#include "spatialiser/video/SpatialiserState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ZEV {

class VideoWindow {
public:
    virtual ~VideoWindow() = default;

    // Render thread: the view's player takes the renderer's frame store.
    virtual void frameStored(const VideoFrame* store) = 0;
    // Any thread: never blocks.
    virtual void onSpatialiserStateUpdate(SpatialiserState event) = 0;

    // Message thread: the view's sizes and projection from a saved state,
    // and the size they give it.
    virtual void loadViewSettings(juce::XmlElement* xml) = 0;
    virtual int getViewWidth() const = 0;
    virtual int getViewHeight() const = 0;
    // Any thread: what the message thread last published; touches no component.
    virtual void saveViewSettings(juce::XmlElement* xml) const = 0;

    // Message thread: the window around the view, null until made.
    virtual juce::DocumentWindow* getWindow() const = 0;
    // Message thread: makes the window with the view as its content (not
    // owned); its close button and the view's pop-out button call closed.
    virtual juce::DocumentWindow& makeWindow(std::function<void()> closed) = 0;
    // Message thread: deletes the window; the view stays.
    virtual void destroyWindow() = 0;
};

// Message thread: the view, with no window yet.
std::unique_ptr<VideoWindow> makeVideoWindow();

} // namespace ZEV
