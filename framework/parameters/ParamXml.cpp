/*
 * Saves and restores a parameter's normalised value as an XML attribute keyed by its current name,
 * so renaming a parameter changes the key.
 */
#include "framework/parameters/ParamXml.h"

#include <cmath>

namespace ZEV {
namespace {

juce::Identifier attributeName(juce::AudioProcessorParameter* parameter)
{
    // "Gain 1" and "Gain1" give the same key, so names in one element must differ by more than
    // spaces.
    return parameter->getName(1024).removeCharacters(" ");
}

} // namespace

void getParamInXml(juce::XmlElement& xml, juce::AudioProcessorParameter* parameter)
{
    xml.setAttribute(attributeName(parameter), static_cast<double>(parameter->getValue()));
}

void setParamInXml(juce::XmlElement* xml, juce::AudioProcessorParameter* parameter)
{
    if (xml == nullptr)
        return;
    double const fallback = parameter->getDefaultValue();
    double value = xml->getDoubleAttribute(attributeName(parameter), fallback);
    // jlimit lets NaN through, and AudioParameter::setValue would then ignore it and keep the old
    // value.
    if (!std::isfinite(value))
        value = fallback;
    parameter->setValue(static_cast<float>(juce::jlimit(0.0, 1.0, value)));
}

void announceRestoredValues(juce::AudioProcessor& processor)
{
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_LV2)
        return;
    for (auto* parameter : processor.getParameters())
        parameter->sendValueChangedMessageToListeners(parameter->getValue());
}

} // namespace ZEV
