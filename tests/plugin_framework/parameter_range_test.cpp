// A host parameter holds its normalised value inside 0..1 whatever a host
// or a saved state hands it: the host reads back and is told only values
// in range, and the plug-in's callback gets values inside the settings'
// range.
#include "framework/parameters/AudioParameter.h"
#include "framework/companion/InertProcessor.h"
#include "framework/parameters/ParamXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using ZEV::AudioParameter;
using ZEV::ParamSettings;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Range 0.1..1, default 0.1 (normalised 0): a parameter whose normalised
// value and value in parameter units differ.
ParamSettings spreadLike() { return ParamSettings::genericParam("Spread", "", 0.1, 1.0, 0.1, 2, true, 100, false); }

// Records every value a host would be told.
struct HostView : juce::AudioProcessorParameter::Listener {
    std::vector<float> told;
    void parameterValueChanged(int, float value) override { told.push_back(value); }
    void parameterGestureChanged(int, bool) override {}
};

// A processor carrying parameters only.
struct ParameterOnlyProcessor : ZEV::Audio::InertProcessor {
    ParameterOnlyProcessor() : ZEV::Audio::InertProcessor(BusesProperties()) {}
};

// A processor made under the LV2 wrapper, whose host learns restored values
// only from change notifications.
std::unique_ptr<ParameterOnlyProcessor> lv2ProcessorWith(AudioParameter* parameter)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_LV2);
    auto processor = std::make_unique<ParameterOnlyProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    processor->addParameter(parameter);
    return processor;
}

} // namespace

TEST(ParameterRange, HostValuesAreHeldToZeroToOne)
{
    struct Case {
        float value;
        float expected; // normalised; non-finite values leave 0.5
    };
    for (const Case& c : { Case { 1e30f, 1.0f }, Case { -1.0f, 0.0f }, Case { 2.0f, 1.0f }, Case { -1e30f, 0.0f },
                           Case { kNaN, 0.5f }, Case { kInf, 0.5f }, Case { -kInf, 0.5f }, Case { 0.25f, 0.25f } }) {
        SCOPED_TRACE(c.value);
        AudioParameter parameter(spreadLike());
        parameter.setValue(0.5f);
        std::vector<double> passedOn;
        parameter.valueCallback = [&passedOn](AudioParameter*, double value) { passedOn.push_back(value); };
        parameter.setValue(c.value);
        EXPECT_EQ(parameter.getValue(), c.expected);
        EXPECT_NEAR(parameter.getDenormalisedValue(), 0.1 + 0.9 * c.expected, 1e-6);
        for (double value : passedOn)
            EXPECT_TRUE(value >= 0.1 && value <= 1.0) << value;
    }
}

TEST(ParameterRange, RestoredValuesReachTheHostInsideZeroToOne)
{
    struct Case {
        const char* attribute;
        float expected; // normalised; non-finite values restore the default 0
    };
    for (const Case& c : { Case { "1e30", 1.0f }, Case { "-1", 0.0f }, Case { "2", 1.0f }, Case { "-1e30", 0.0f },
                           Case { "1.5", 1.0f }, Case { "nan", 0.0f }, Case { "inf", 0.0f },
                           Case { "0.75", 0.75f } }) {
        SCOPED_TRACE(c.attribute);
        auto* parameter = new AudioParameter(spreadLike());
        auto processor = lv2ProcessorWith(parameter);
        parameter->setValue(0.5f);
        HostView host;
        parameter->addListener(&host);

        juce::XmlElement xml("STATE");
        xml.setAttribute("Spread", c.attribute);
        ZEV::setParamInXml(&xml, parameter);
        ZEV::announceRestoredValues(*processor);

        EXPECT_EQ(parameter->getValue(), c.expected);
        ASSERT_FALSE(host.told.empty());
        for (float value : host.told)
            EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << value;
        EXPECT_EQ(host.told.back(), c.expected);

        juce::XmlElement saved("STATE");
        ZEV::getParamInXml(saved, parameter);
        EXPECT_EQ(saved.getDoubleAttribute("Spread"), static_cast<double>(c.expected));
        parameter->removeListener(&host);
    }
}
