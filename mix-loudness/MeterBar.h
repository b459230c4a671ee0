#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZEV {

// The bar artwork: 34 segments, each a closed rectangle from x 0.461 to
// 23.512, drawn unscaled from the bar's origin (non-zero winding). A 20 x 238
// bar shows 30 of them, the last one partly.
juce::Path makeMeterBarArtwork();

// One bar of segments: with the level gradient (red at the top, yellow near
// the middle, green at the bottom) on a transparent ground, or in one
// colour on the card background.
class MeterBar : public juce::Component {
public:
    MeterBar(bool gradient, juce::Colour colour);
    ~MeterBar() override;

    void paint(juce::Graphics& g) override;

private:
    bool gradient;
    juce::Path path;
    juce::Colour colour;
};

} // namespace ZEV
