/*
 * Fills in the settings of the four meters. The loudness meters take their common values from
 * setLoudness() and then add their own layout, while true peak sets its values directly. In both
 * groups the top level and step size must agree with the marks, because the scale's bottom is
 * derived from them.
 */
#include "mix-loudness/MeterConfiguration.h"

#include "mix-loudness/LoudnessParameters.h"

namespace ZEV {
namespace {

// The three loudness meters share everything but their name and layout.
void setLoudness(MeterConfiguration& c, const char* name, const char* shortName)
{
    c.name = name;
    c.shortName = shortName;
    c.symbol = "L";
    c.unit = "(LUFS)";
    // At 2 dB per step the 34 steps span 68 dB, so the scale ends at -78, which is also the last
    // mark.
    c.topDb = -10;
    c.targetDb = -18;
    c.dbPerStep = 2.0f;
    c.clipThresholdDb = 0;
    c.extraValue = 8;
    c.showClipIndicator = false;
    c.gradientBar = true;
    c.extraFlag = true;
    c.manualMarker = true;
    c.marks.assign(kLoudnessMeterMarks.begin(), kLoudnessMeterMarks.end());
}

} // namespace

TruePeakMeterConfiguration::TruePeakMeterConfiguration()
{
    name = "True Peak Level";
    shortName = "True Peak";
    symbol = "TP";
    unit = "(dBFS)";
    // The span is 34 x 3 = 102 dB, from 6 down to -96, matching the first and last marks.
    topDb = 6;
    targetDb = 0;
    dbPerStep = 3.0f;
    clipThresholdDb = 0;
    extraValue = 0;
    barAreaX = 6;
    markerLabelX = 54;
    barX = 0;
    axisX = 28;
    tickX = 0;
    tickLabelX = 6;
    showClipIndicator = true;
    gradientBar = false;
    extraFlag = true;
    manualMarker = false;
    resettable = true;
    marks = { 6, 0, -6, -12, -18, -30, -48, -72, -96 };
}

ShortTermMeterConfiguration::ShortTermMeterConfiguration()
{
    setLoudness(*this, "Short Term Loudness", "Short Term");
    barAreaX = 0;
    markerLabelX = 4;
    barX = 43;
    axisX = 65;
    tickX = 0;
    tickLabelX = 6;
    resettable = false;
}

MomentaryMeterConfiguration::MomentaryMeterConfiguration()
{
    setLoudness(*this, "Momentary Loudness", "Momentary");
    barAreaX = 0;
    markerLabelX = 10;
    barX = 68;
    axisX = 42;
    // The numbers stand left of the ticks here: their 15 pixel box ends at x 15 and the tick
    // starts at 18. The other meters put the tick first.
    tickX = 18;
    tickLabelX = 0;
    resettable = false;
}

IntegratedMeterConfiguration::IntegratedMeterConfiguration()
{
    setLoudness(*this, "Integrated Loudness", "Integrated");
    barAreaX = 0;
    markerLabelX = 4;
    barX = 43;
    axisX = 65;
    tickX = 0;
    tickLabelX = 6;
    resettable = true;
}

} // namespace ZEV
