#pragma once
#include "mix-loudness/BarAnimation.h"
#include "mix-loudness/ClipIndicator.h"
#include "mix-loudness/MeterAxis.h"
#include "mix-loudness/MeterBar.h"
#include "mix-loudness/MeterConfiguration.h"

#include "framework/parameters/AudioParameter.h"
#include "framework/widgets/GuiLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ZEV {

// A vertical level meter: a segmented bar with its dB scale, a clip lamp
// above it, its symbol and unit below it and one level marker over it.
// The parts sit at fixed positions; the meter itself is 100 x 70 until its
// parent sizes it.
class VerticalBarMeter : public juce::Component, private ClipIndicator::Listener {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onClipIndicatorMouseDown(VerticalBarMeter& meter) = 0;
    };

    explicit VerticalBarMeter(MeterConfiguration configuration);
    ~VerticalBarMeter() override;

    void setLeveldB(float level);
    // Only the lamp's test of setLeveldB.
    void checkForClip(float level);
    void resetClipIndicator();
    bool isClipped() const { return clipIndicator.isClipped(); }
    // With the target marker: binds the parameter to it. Otherwise nothing.
    void bindAndApplySettings(AudioParameter* parameter);

    // A null or already present listener is ignored.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    BarAnimation& getBarAnimation() { return barAnimation; }
    ClipIndicator& getClipIndicator() { return clipIndicator; }

    void paint(juce::Graphics&) override {}
    void resized() override {}

private:
    void onClipIndicatorMouseDown(ClipIndicator& indicator) override;

    MeterConfiguration configuration;
    float levelDb = -96.0f;
    MeterAxis axis;
    MeterBar backgroundBar;
    Label symbolLabel;
    Label unitLabel;
    BarAnimation barAnimation;
    ClipIndicator clipIndicator;
    juce::Array<Listener*> listeners;
};

} // namespace ZEV
