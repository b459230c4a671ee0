#pragma once
#include "spatialiser/processor/InputTypes.h"
#include "framework/widgets/GuiComboBox.h"

namespace ZEV {
namespace Audio {
class ZEVSpatialiser;
}

// The input-type selector: offers the types the track's input channels can
// carry and hands the chosen one straight to the processor (its choices are
// not passed on to the combo's listeners; the menu notices are).
class InputCombo : public ComboBox {
public:
    InputCombo(int numInputChannels, Audio::ZEVSpatialiser& processor);

    // Selects the processor's current type without notifying anyone.
    void updateUiFromProcessor();
    // The selector row of a type, or -1.
    static int findUiIndex(InputTypes type);

private:
    void comboBoxChanged(juce::ComboBox* box) override;

    Audio::ZEVSpatialiser& processor;
};

} // namespace ZEV
