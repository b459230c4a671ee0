#pragma once
#include "spatialiser/editor/Panner.h"

namespace ZEV {

// The top-down map: the listener in the centre facing up, azimuth clockwise
// from straight ahead, a square of the processor's map size in metres.
// Dragging a puck sets azimuth and distance; elevation is left alone.
class Panner2d : public PannerUI {
public:
    static constexpr float kMinMapSize = 10.0f;
    static constexpr float kMaxMapSize = 100.0f;
    static constexpr float kZoomStep = 10.0f;

    explicit Panner2d(Audio::ZEVSpatialiser& processor);

    void paint(juce::Graphics& g) override;
    bool keyPressed(juce::KeyPress const& key) override;

    juce::Point<float> getPixelPosition(Aed position) override;
    Aed getSourcePosition(juce::Point<float> point) override;
    bool mustNotifyAzimuthParams() const override { return true; }
    bool mustNotifyElevationParams() const override { return false; }
    bool mustNotifyDistanceParams() const override { return true; }
    juce::String getBubbleDescriptionForHandle(Aed const& position) const override;
    void onUiUpdate() override;

    // Turns the head glyph; repaints only the middle of the map.
    void setListenerYaw(float radians);
    float getMapSize() const;
    // Shows or hides the directivity arrow of one source.
    void setDirectionalFiltersEnabled(int source, bool on);
    void zoomIn();
    void zoomOut();

private:
    float listenerYaw = 0.0f; // radians
};

} // namespace ZEV
