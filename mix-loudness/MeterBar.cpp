/*
 * Builds the segmented bar as one path and fills it with a gradient or a flat colour; it holds no
 * level, so a paint draws the whole bar.
 */
#include "mix-loudness/MeterBar.h"

#include "framework/base/Colours.h"

namespace ZEV {

juce::Path makeMeterBarArtwork()
{
    constexpr float left = 0.461f, right = 23.512f;
    constexpr float firstTop = 0.768f, pitch = 7.982f, height = 6.445f;
    juce::Path path;
    path.setUsingNonZeroWinding(true);
    auto addSegment = [&path](float top, float bottom) {
        path.startNewSubPath(left, top);
        path.lineTo(right, top);
        path.lineTo(right, bottom);
        path.lineTo(left, bottom);
        path.closeSubPath();
    };
    // Tops are 7.982 apart, so the last of these 32 segments runs from about 248.21 to 254.66,
    // just above the two added by hand.
    for (int i = 0; i < 32; ++i) {
        float const top = firstTop + pitch * static_cast<float>(i);
        addSegment(top, top + height);
    }
    // The last two segments are drawn a little apart from the pattern.
    addSegment(256.190f, 262.738f);
    addSegment(264.274f, 272.000f);
    return path;
}

MeterBar::MeterBar(bool gradient_, juce::Colour colour_)
    : gradient(gradient_), path(makeMeterBarArtwork()), colour(colour_)
{
}

MeterBar::~MeterBar() = default;

void MeterBar::paint(juce::Graphics& g)
{
    if (gradient) {
        // The colours are fixed to y 0 to 238, not to a level; yellow sits at 0.51 x 238, about y
        // 121.
        juce::ColourGradient levels(juce::Colour(254, 61, 0), 0.0f, 0.0f, juce::Colour(28, 197, 50), 0.0f, 238.0f,
                                    false);
        levels.addColour(0.51, juce::Colour(246, 254, 5));
        g.setGradientFill(levels);
        g.fillPath(path);
        return;
    }
    g.fillAll(Colours::CardBackground);
    g.setColour(colour);
    g.fillPath(path);
}

} // namespace ZEV
