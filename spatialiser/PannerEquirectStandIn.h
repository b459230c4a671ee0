#pragma once
// STAND-IN for the equirectangular video panner: a panner surface with the
// angle grid over a dark picture instead of the video, and the tracking
// calls the editor makes. No OpenGL, no video, no tracker; the real
// equirectangular panner replaces this file.
#include "Panner.h"
#include "SharedUi.h"

#include <juce_events/juce_events.h>

namespace ZEV {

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
