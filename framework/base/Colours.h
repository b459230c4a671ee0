#pragma once
#include <juce_graphics/juce_graphics.h>

#include <array>

// The suite's colours. Defined here as per-file constants: every source file
// that includes this header builds its own copies at static initialisation,
// so a constant can be read while another file is still initialising.
namespace ZEV {
namespace Colours {

const juce::Colour SonaviLogo(110, 109, 110);
const juce::Colour CardTitle(46, 46, 46);
const juce::Colour CardBackground(38, 38, 38);
const juce::Colour ComponentBackground(juce::uint8(255), juce::uint8(255), juce::uint8(255), juce::uint8(51));
const juce::Colour Disabled(105, 106, 106);
const juce::Colour Background(26, 25, 26);
const juce::Colour DisabledText(183, 183, 183);
const juce::Colour TextButtonBackground(215, 215, 215);
const juce::Colour DarkComponentBackground(26, 26, 26);
const juce::Colour ActionButtonColour(44, 179, 236);
const juce::Colour SonaviColour(110, 109, 110);
const juce::Colour MenuBarText(239, 239, 239);
const juce::Colour MenuBarBackground = CardTitle;
const juce::Colour MenuBarHighlightBackground = MenuBarBackground.brighter(0.07f);
const juce::Colour TooltipBackground(216, 216, 216);
const juce::Colour TabActiveFont(0, 0, 0);
const juce::Colour TabInactiveFont(142, 146, 153);
const juce::Colour ToggleActiveStateBackground(93, 93, 93);
const juce::Colour ErrorStateColor(249, 67, 67);
const juce::Colour GridLine(55, 55, 55);
const juce::Colour boxGridLine(72, 72, 72);
const juce::Colour kDefaultColourBlack(0, 0, 0);
const juce::Colour PrimaryOne(44, 179, 236);
const juce::Colour PrimaryTwo(96, 194, 184);
const juce::Colour PrimaryThree(125, 198, 122);
const juce::Colour PrimaryFour(255, 240, 154);
const juce::Colour PrimaryFive(255, 194, 100);
const juce::Colour PrimarySix(255, 184, 156);
const juce::Colour PrimarySeven(167, 198, 255);

// The source colours: source i takes entry i.
const std::array<juce::Colour, 7> Palette { PrimaryOne, PrimaryTwo,  PrimaryThree, PrimaryFour,
                                            PrimaryFive, PrimarySix, PrimarySeven };

} // namespace Colours
} // namespace ZEV
