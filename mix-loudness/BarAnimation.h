#pragma once
#include "mix-loudness/LevelMarkers.h"
#include "mix-loudness/MeterBar.h"
#include "mix-loudness/MeterConfiguration.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ZEV {

// The moving part of a bar meter: a grey cover that hides the bar above the
// shown level, and the level marker. Every 50 ms the shown level takes a
// step: up at once, down halfway and then the rest.
class BarAnimation : public juce::Component, private juce::Timer {
public:
    explicit BarAnimation(MeterConfiguration configuration);
    ~BarAnimation() override;

    void setdBLevel(float level);
    // With the target marker: binds the parameter to it. Otherwise nothing.
    void bindAndApplySettings(AudioParameter* parameter);

    // One animation step (the timer's work).
    void tick();
    // The coloured height of the bar in pixels.
    int getVisibleBarHeight() const;

    LevelFollowingMarker* getPeakHoldMarker() { return peakHoldMarker.get(); }
    ManuallyPlacedMarker* getTargetMarker() { return targetMarker.get(); }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void placeCover();

    MeterConfiguration configuration;
    MeterBar cover;
    std::unique_ptr<LevelFollowingMarker> peakHoldMarker;
    std::unique_ptr<ManuallyPlacedMarker> targetMarker;
    float rangeDb;
    float targetFraction = 0.0f;
    float previousTarget = 0.0f;
    float displayedFraction = 0.0f;
};

} // namespace ZEV
