/*
 * Sets up several widgets in one call. The pointers are used unchecked, so none may be null.
 */
#include "framework/widgets/GuiHelpers.h"

namespace ZEV {

void applySettingsToSliders(const std::vector<Slider*>& sliders, double min, double max, double defaultValue,
                            const juce::String& unit, int decimals)
{
    for (auto* slider : sliders) {
        slider->setRange(min, max, defaultValue);
        slider->setUnit(unit);
        slider->setNumberOfDecimalPlaces(decimals);
        // Neither call notifies, so listeners and bound parameters hear nothing of the reset.
        slider->setValue(max, juce::dontSendNotification);
        slider->setValue(defaultValue, juce::dontSendNotification);
    }
}

// Works in list order, so for a repeated widget the last settings win.
void applySettings(const std::vector<std::pair<UiObject*, ParamSettings>>& pairs)
{
    for (auto const& [object, settings] : pairs)
        object->applySettings(settings);
}

} // namespace ZEV
