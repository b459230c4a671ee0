#pragma once
#include "framework/parameters/AudioParameter.h"
#include "framework/parameters/ParamSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ZEV {

// A widget that shows one host parameter. It configures itself from the
// parameter's settings and never owns the parameter.
class UiObject {
public:
    virtual ~UiObject() = default;
    virtual void applySettings(const ParamSettings& settings) = 0;
    virtual double getNormalisedValue() = 0;
    // Binds to the parameter (null unbinds) and applies its settings.
    virtual void bindAndApplySettings(AudioParameter* parameter) = 0;
    // Shows the bound parameter's value without notifying anyone.
    virtual void updateUiFromParameter() = 0;
    // The bound parameter's index in its processor, or -1.
    virtual int getBoundParameterIndex() const = 0;
};

// The parameter a host asks an editor about for a component under the
// mouse: that of the widget the component is part of, else its own; -1
// when neither shows a parameter.
inline int boundParameterIndexOf(juce::Component& component)
{
    if (auto* parent = dynamic_cast<UiObject*>(component.getParentComponent()))
        return parent->getBoundParameterIndex();
    if (auto* object = dynamic_cast<UiObject*>(&component))
        return object->getBoundParameterIndex();
    return -1;
}

} // namespace ZEV
