#pragma once
#include "mix-loudness/MeterConfiguration.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ZEV {

// The part of a readout that never changes: its title and the outline of
// its number box, drawn once into a cached image.
class StaticReadoffParts : public juce::Component, public juce::SettableTooltipClient {
public:
    explicit StaticReadoffParts(MeterConfiguration configuration);
    ~StaticReadoffParts() override;

    void paint(juce::Graphics& g) override;
    void resized() override {}

private:
    MeterConfiguration configuration;
};

// One level as a number with one decimal in a small box under a title. The
// number turns red after a clip (when the configuration shows clips) until
// it is reset; clicks go to the listeners, who decide what they reset.
class MeterReadoff : public juce::Component {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onMeterReadoffMouseDown(MeterReadoff& readout) = 0;
    };

    explicit MeterReadoff(MeterConfiguration configuration);
    ~MeterReadoff() override;

    void setLeveldB(float level);
    void resetClipIndicator();

    juce::String getValueText() const { return valueText; }
    bool isClipped() const { return clipped; }
    juce::String getTooltip() { return staticParts.getTooltip(); }

    // A null or already present listener is ignored.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    MeterConfiguration configuration;
    StaticReadoffParts staticParts;
    juce::String valueText;
    float levelDb = 0.0f;
    bool clipped = false;
    juce::Array<Listener*> listeners;
};

} // namespace ZEV
