#pragma once
#include "mix-loudness/MeterConfiguration.h"
#include "mix-loudness/MeterReadoff.h"
#include "mix-loudness/VerticalBarMeter.h"

#include "framework/widgets/GuiCards.h"
#include "framework/widgets/GuiLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ZEV {
namespace Audio {
class MixLoudness;
}

// Mixlume's card: a momentary-loudness bar with the target marker, a true
// peak bar with clip lamp and peak hold, and four readouts (highest true
// peak, short-term, momentary, integrated). Polls the processor every
// 100 ms; the true-peak lamp and readout reset the highest peak, the
// integrated readout resets the integrated loudness.
class MeteringBarSection : public juce::Component,
                           private juce::Timer,
                           private VerticalBarMeter::Listener,
                           private MeterReadoff::Listener {
public:
    MeteringBarSection();
    ~MeteringBarSection() override;

    // Polls this processor and binds the target marker to its target level.
    void bindToProcessor(Audio::MixLoudness& processor);
    // One poll of the processor (the timer's work).
    void updateUI();

    VerticalBarMeter& getMomentaryMeter() { return momentaryMeter; }
    VerticalBarMeter& getTruePeakMeter() { return truePeakMeter; }
    juce::Component& getCard() { return card; }
    juce::Component& getReadoutColumn() { return readoutColumn; }
    MeterReadoff& getTruePeakReadout() { return truePeakReadout; }
    MeterReadoff& getShortTermReadout() { return shortTermReadout; }
    MeterReadoff& getMomentaryReadout() { return momentaryReadout; }
    MeterReadoff& getIntegratedReadout() { return integratedReadout; }

    void paint(juce::Graphics&) override {}
    void resized() override;

private:
    void timerCallback() override;
    void onClipIndicatorMouseDown(VerticalBarMeter& meter) override;
    void onMeterReadoffMouseDown(MeterReadoff& readout) override;

    Audio::MixLoudness* processor = nullptr;
    Label titleLabel;
    WidthAdaptiveCard card;
    TruePeakMeterConfiguration truePeakConfiguration;
    ShortTermMeterConfiguration shortTermConfiguration;
    MomentaryMeterConfiguration momentaryConfiguration;
    IntegratedMeterConfiguration integratedConfiguration;
    VerticalBarMeter momentaryMeter;
    VerticalBarMeter truePeakMeter;
    juce::Component readoutColumn;
    MeterReadoff truePeakReadout;
    MeterReadoff shortTermReadout;
    MeterReadoff momentaryReadout;
    MeterReadoff integratedReadout;
};

} // namespace ZEV
