#pragma once
#include "framework/widgets/GuiSlider.h"

#include <utility>
#include <vector>

namespace ZEV {

// Gives every slider the same range, default, unit and decimals.
void applySettingsToSliders(const std::vector<Slider*>& sliders, double min, double max, double defaultValue,
                            const juce::String& unit, int decimals);

// Applies each pair's settings to its widget.
void applySettings(const std::vector<std::pair<UiObject*, ParamSettings>>& pairs);

} // namespace ZEV
