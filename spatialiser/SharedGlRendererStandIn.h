#pragma once
// STAND-IN for the process-wide video renderer and the equirectangular
// video panner: only what the spatialiser processor and its editor need of
// them (the instance events, the video attributes of the saved state, the
// change broadcasts, the loaded path and window flag; a panner surface with
// the angle grid and the tracking calls). No window, no OpenGL, no video, no
// tracker; the real renderer and panner replace this file.
#include "Panner.h"
#include "SharedUi.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace ZEV {

// Told to the renderer when a spatialiser instance comes (0) or goes (1).
struct SpatialiserState {
    uint32_t state;   // 0 created, 1 destroyed; 2 marks an empty slot
    int16_t instance; // UI instance number
};

class SharedGlRenderer : public juce::ChangeBroadcaster {
public:
    // Message thread only: the real renderer makes windows and GL contexts.
    static std::shared_ptr<SharedGlRenderer> get()
    {
        static std::mutex lock;
        static std::weak_ptr<SharedGlRenderer> current;
        std::lock_guard<std::mutex> guard(lock);
        auto renderer = current.lock();
        if (!renderer) {
            renderer = std::shared_ptr<SharedGlRenderer>(new SharedGlRenderer());
            current = renderer;
        }
        return renderer;
    }

    // Never blocks; dropped when 500 events wait.
    void onSpatialiserStateUpdate(SpatialiserState event)
    {
        std::uint32_t const tail = written.load(std::memory_order_relaxed);
        if (tail - read.load(std::memory_order_acquire) >= kQueueSize)
            return;
        events[tail % kQueueSize] = event;
        written.store(tail + 1, std::memory_order_release);
    }
    // The breakout player's side of the queue.
    bool popSpatialiserStateUpdate(SpatialiserState& event)
    {
        std::uint32_t const head = read.load(std::memory_order_relaxed);
        if (head == written.load(std::memory_order_acquire))
            return false;
        event = events[head % kQueueSize];
        read.store(head + 1, std::memory_order_release);
        return true;
    }

    void saveSettings(juce::XmlElement* xml)
    {
        xml->setAttribute("loadedVideo", juce::String::fromUTF8(loadedVideo.c_str()));
        xml->setAttribute("loadedVideoFormat", loadedVideoFormat);
    }
    void loadSettings(juce::XmlElement*) { sendChangeMessage(); }
    // "Opening" a video only records its path here.
    void open(const std::string& path, int format)
    {
        loadedVideo = path;
        loadedVideoFormat = format;
        sendChangeMessage();
    }
    bool isMediaLoaded() const { return !loadedVideo.empty(); }
    bool isWindowVisible() const { return windowVisible; }
    void showVideoWindow(bool show)
    {
        windowVisible = show;
        sendChangeMessage();
    }
    void clear()
    {
        loadedVideo.clear();
        windowVisible = false;
        sendChangeMessage();
    }

    std::string loadedVideo;
    int loadedVideoFormat = 0;

private:
    SharedGlRenderer() = default;

    bool windowVisible = false;

    static constexpr std::uint32_t kQueueSize = 500;
    std::array<SpatialiserState, kQueueSize> events {};
    std::atomic<std::uint32_t> written { 0 };
    std::atomic<std::uint32_t> read { 0 };
};

// The equirectangular panner: pucks on a 2:1 picture of the sphere,
// azimuth -180 at the left edge, elevation 90 at the top, with the angle
// grid over a dark picture instead of the video.
class PannerEquirect : public PannerUI,
                       public SharedEquirectUi,
                       public juce::ChangeBroadcaster,
                       private Slider::Listener {
public:
    explicit PannerEquirect(Audio::ZEVSpatialiser& processor);
    ~PannerEquirect() override;

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(12, 12, 12));
        g.setColour(juce::Colours::black.withAlpha(overlay.getOpacity()));
        g.fillAll();
        overlay.paint(g, *this);
    }
    void resized() override
    {
        overlay.cacheGraphics((float)getWidth(), (float)getHeight());
        getOpacitySliderPopup().applyDefaultBounds(*this);
        updateHandlesFromAudioParameters();
    }
    // Takes the grid flag and the shared opacity from the processor.
    void onUiUpdate() override;

    juce::Point<float> getPixelPosition(Aed position) override
    {
        return { (float)getWidth() * (position.azimuth + 180.0f) / 360.0f,
                 (float)getHeight() * (90.0f - position.elevation) / 180.0f };
    }
    Aed getSourcePosition(juce::Point<float> point) override
    {
        if (getWidth() <= 0 || getHeight() <= 0)
            return {};
        return { point.x / (float)getWidth() * 360.0f - 180.0f, 90.0f - point.y / (float)getHeight() * 180.0f, 0.0f };
    }
    bool mustNotifyAzimuthParams() const override { return true; }
    bool mustNotifyElevationParams() const override { return true; }
    bool mustNotifyDistanceParams() const override { return false; }
    juce::String getBubbleDescriptionForHandle(Aed const& position) const override
    {
        return juce::String(position.azimuth, 1) + ", " + juce::String(position.elevation, 1);
    }

    // No tracker here: enabling tracking changes nothing and never fails.
    void enableTracking(bool) {}
    bool displayingTrackerError() const { return false; }
    void showTrackerFailedDialog() {}

private:
    // The pop-up's slider writes the opacity shared by all instances.
    void onSliderValueChanged(Slider& slider) override;

    EquirectGl2D overlay;
};

} // namespace ZEV
