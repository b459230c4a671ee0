#pragma once
#include <juce_core/juce_core.h>

#include <vector>

namespace ZEV {

// Everything a meter widget needs to know about the level it shows: its
// names, its scale and where its parts sit. A plain value, copied into the
// meter and into each of its parts.
struct MeterConfiguration {
    juce::String name;       // tooltip of the symbol label
    juce::String shortName;  // title of the readout
    juce::String symbol;     // under the bar
    juce::String unit;       // under the symbol
    int topDb = 6;           // level at the top of the bar and scale
    int targetDb = 0;        // where a double click puts the target marker
    float dbPerStep = 3.0f;  // the bar is 34 steps of 7 pixels
    int clipThresholdDb = 0; // a level above it is a clip
    int extraValue = 0;      // read by no widget
    int barAreaX = 0;
    int markerLabelX = 0;
    int barX = 0;
    int axisX = 0;
    int tickX = 0;
    int tickLabelX = 0;
    bool showClipIndicator = true;
    bool gradientBar = true;
    bool extraFlag = true; // read by no widget
    bool manualMarker = false;
    bool resettable = false;
    std::vector<int> marks; // dB values the scale labels, in drawing order
};

// Steps of the bar and the dB span they cover.
constexpr int kMeterSteps = 34;
inline float meterRangeDb(const MeterConfiguration& c) { return c.dbPerStep * static_cast<float>(kMeterSteps); }

struct TruePeakMeterConfiguration : MeterConfiguration {
    TruePeakMeterConfiguration();
};

struct ShortTermMeterConfiguration : MeterConfiguration {
    ShortTermMeterConfiguration();
};

struct MomentaryMeterConfiguration : MeterConfiguration {
    MomentaryMeterConfiguration();
};

struct IntegratedMeterConfiguration : MeterConfiguration {
    IntegratedMeterConfiguration();
};

} // namespace ZEV
