#pragma once
#include "mix-loudness/MeterConfiguration.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ZEV {

// The dB scale beside a bar: a tick and a number for each of the
// configuration's marks. Its y 9 is the bar's top, its y 247 the bar's
// bottom row.
class MeterAxis : public juce::Component {
public:
    explicit MeterAxis(MeterConfiguration configuration);
    ~MeterAxis() override;

    void paint(juce::Graphics& g) override;
    void resized() override {}

    // The y of a mark inside the scale.
    int markY(int markDb) const;

private:
    MeterConfiguration configuration;
    int rangeDb;
    int bottomDb;
};

} // namespace ZEV
