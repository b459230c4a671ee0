/*
 * Draws a logo in white against the right edge and a second shape in another colour to its left.
 * The five components differ just in the path data they hand to paintLogo, which decodes it anew
 * on each paint and keeps no state.
 */
#include "framework/widgets/PluginLogos.h"

#include "framework/base/Colours.h"
#include "framework/widgets/PluginLogoPaths.h"

namespace ZEV {

void paintLogo(juce::Component& component, juce::Graphics& g, const unsigned char* pathData, int size)
{
    auto const bounds = component.getLocalBounds();

    juce::Path logo;
    logo.loadPathFromData(pathData, (size_t)size);
    auto logoArea = bounds;
    // Leaves a strip as wide as the unscaled path: in a 300 wide component a 120 wide logo gets x
    // 180 to 300.
    logoArea.removeFromLeft((int)((float)bounds.getWidth() - logo.getBounds().getWidth()));
    logo.scaleToFit((float)logoArea.getX(), (float)logoArea.getY(), (float)logoArea.getWidth(),
                    (float)logoArea.getHeight(), true);
    g.setColour(juce::Colours::white);
    g.fillPath(logo);

    juce::Path mark;
    mark.loadPathFromData(LogoPaths::kSonaviPath, sizeof(LogoPaths::kSonaviPath));
    auto markArea = bounds;
    // Continuing with a 60 wide mark: 125 off the right leaves 175, then 105 off the left leaves
    // 70, the mark's width plus 10.
    markArea.removeFromRight(logoArea.getWidth() + 5);
    markArea.removeFromLeft((int)((float)markArea.getWidth() - mark.getBounds().getWidth() - 10.0f));
    mark.scaleToFit((float)markArea.getX(), (float)markArea.getY(), (float)markArea.getWidth(),
                    (float)markArea.getHeight(), true);
    g.setColour(Colours::SonaviLogo);
    g.fillPath(mark);
}

void SpatialiserLogo::paint(juce::Graphics& g)
{
    paintLogo(*this, g, LogoPaths::kSpatialiserTextPath, (int)sizeof(LogoPaths::kSpatialiserTextPath));
}

void ControlLogo::paint(juce::Graphics& g)
{
    paintLogo(*this, g, LogoPaths::kControlTextPath, (int)sizeof(LogoPaths::kControlTextPath));
}

void ConverterLogo::paint(juce::Graphics& g)
{
    paintLogo(*this, g, LogoPaths::kConverterTextPath, (int)sizeof(LogoPaths::kConverterTextPath));
}

void MixLoudnessLogo::paint(juce::Graphics& g)
{
    paintLogo(*this, g, LogoPaths::kMixLoudnessTextPath, (int)sizeof(LogoPaths::kMixLoudnessTextPath));
}

void StereoLoudnessLogo::paint(juce::Graphics& g)
{
    paintLogo(*this, g, LogoPaths::kStereoLoudnessTextPath, (int)sizeof(LogoPaths::kStereoLoudnessTextPath));
}

} // namespace ZEV
