/*
 * Fills a combo box from the InputTypesWithInfo table, disables the types the input bus is too
 * narrow for, and passes the choice to and from the processor. Item ids are uiIndex + 1, because
 * JUCE keeps id 0 for "nothing selected". What is enabled is settled once, in the constructor.
 */
#include "spatialiser/editor/InputCombo.h"

#include "spatialiser/processor/PluginProcessor.h"

namespace ZEV {
namespace {

// Input channels a type needs before the selector offers it.
int channelsNeeded(InputTypes type)
{
    switch (type) {
    case Left:
    case Right:
    case Mixdown:
    case Stereo:
        return 2;
    case Quad:
    case BFormatFuMa1st:
    case BFormatAmbiX1st:
        return 4;
    case FivePointZero:
        return 5;
    case SixPointZero:
        return 6;
    case SevenPointZero:
        return 7;
    case BFormatAmbiX2nd:
        return 8;
    case BFormatAmbiX3rd:
        return 16;
    }
    // Reached only by a value outside the cases above, which then gets the highest need.
    return 16;
}

bool isBFormat(InputTypes type)
{
    return type == BFormatFuMa1st || type == BFormatAmbiX1st || type == BFormatAmbiX2nd || type == BFormatAmbiX3rd;
}

} // namespace

InputCombo::InputCombo(int numInputChannels, Audio::ZEVSpatialiser& owner) : ComboBox({}), processor(owner)
{
    for (auto const& row : InputTypesWithInfo)
        addItem(row.name, row.uiIndex + 1);

    int const n = numInputChannels;
    // Handled apart because channelsNeeded() is at least 2, so the general rule would disable
    // every item.
    if (n <= 1) {
        changeItemText(1, "Mono");
        for (int id = 2; id <= (int)InputTypesWithInfo.size(); ++id)
            setItemEnabled(id, false);
        return;
    }
    // An AAX bus that is exactly ambisonic offers its channel beds not.
    bool const onlyAmbisonic = n == 4 ? processor.supportsOnlyFOA()
                             : (n >= 8 && n <= 15) ? processor.supportsOnlySOA()
                             : n >= 16 ? processor.supportsOnly3OA()
                                       : false;
    // With 6 channels, Quad, 5.0 and 6.0 are enabled and 7.0 is not. With 4 on a first-order-only
    // bus, just the two first-order formats remain.
    for (auto const& row : InputTypesWithInfo) {
        bool const enabled = n >= channelsNeeded(row.type) && (isBFormat(row.type) || !onlyAmbisonic);
        setItemEnabled(row.uiIndex + 1, enabled);
    }
}

void InputCombo::updateUiFromProcessor()
{
    int const row = findUiIndex(static_cast<InputTypes>(processor.getInputType()));
    // An unknown type gives row -1, so id 0 clears the selection. Without a notification, the
    // value is not sent back to the processor.
    setSelectedId(row + 1, juce::dontSendNotification);
}

int InputCombo::findUiIndex(InputTypes type)
{
    for (auto const& row : InputTypesWithInfo)
        if (row.type == type)
            return row.uiIndex;
    return -1;
}

void InputCombo::comboBoxChanged(juce::ComboBox* box)
{
    // Only the inner combo reports here.
    if (box == nullptr || box->getParentComponent() != this)
        return;
    int const id = getSelectedId();
    // An id without a row, such as 0, leaves the processor unchanged.
    for (auto const& row : InputTypesWithInfo)
        if (row.uiIndex + 1 == id) {
            processor.setInputType(row.type);
            return;
        }
}

} // namespace ZEV
