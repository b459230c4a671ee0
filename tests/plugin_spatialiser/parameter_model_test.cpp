// The framework's host parameter: normalisation, texts, gestures, callbacks.
#include "framework/parameters/AudioParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ZEV::AudioParameter;
using ZEV::ParamSettings;

TEST(ParameterModel, CentredNinetyDegreeSettings)
{
    auto const s = ParamSettings::centred90DegreeParam("Elevation", true);
    // The unit is not plain ASCII, so it has to be built through fromUTF8 for the comparison to
    // hold.
    EXPECT_EQ(s.unit, juce::String::fromUTF8("\xc2\xb0"));
    EXPECT_EQ(s.minValue, -90.0);
    EXPECT_EQ(s.maxValue, 90.0);
    EXPECT_EQ(s.defaultValue, 0.0);
    EXPECT_EQ(s.numDecimalPlaces, 1);
    EXPECT_TRUE(s.centred);
    EXPECT_TRUE(s.automatable);
    EXPECT_EQ(s.numSteps, juce::AudioProcessor::getDefaultNumParameterSteps());
    EXPECT_FALSE(s.discrete);
}

TEST(ParameterModel, NormalisationAndTexts)
{
    std::unique_ptr<AudioParameter> p(ParamSettings::centred180DegreeParam("Azimuth", true).createParam());
    // On a range of -180 to 180 the default of 0 degrees lies at 0.5, and 0.75 gives -180 + 0.75 *
    // 360 = 90. Text beyond the range is limited to it, so "500" becomes 180, or 1.0.
    EXPECT_FLOAT_EQ(p->getValue(), 0.5f);
    EXPECT_EQ(p->getText(0.75f, 10), "90.0");
    EXPECT_FLOAT_EQ(p->getValueForText("90"), 0.75f);
    EXPECT_FLOAT_EQ(p->getValueForText("500"), 1.0f);
    std::unique_ptr<AudioParameter> title(ParamSettings::titleParam("T").createParam());
    EXPECT_EQ(title->getValue(), 0.0f);
}

TEST(ParameterModel, CallbacksRunOnChangesOnly)
{
    std::unique_ptr<AudioParameter> p(ParamSettings::centred180DegreeParam("Azimuth", true).createParam());
    int calls = 0;
    double last = 0.0;
    p->valueCallback = [&](AudioParameter*, double v) {
        ++calls;
        last = v;
    };
    p->setDenormalisedValue(0.0f, true); // unchanged
    EXPECT_EQ(calls, 0);
    p->setDenormalisedValue(90.0f, false);
    EXPECT_EQ(calls, 1);
    EXPECT_DOUBLE_EQ(last, 90.0);
    // The update call stores the value without running the callback, so the count stays at 1
    // although the value moves from 90 to -90.
    p->updateDenormalisedValue(-90.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_DOUBLE_EQ(p->getDenormalisedValue(), -90.0);
}

TEST(ParameterModel, NonFiniteValuesAreRefused)
{
    std::unique_ptr<AudioParameter> p(ParamSettings::centred180DegreeParam("Azimuth", true).createParam());
    // Each of the three setters must drop the bad value and keep the current one, here the default
    // at 0.5.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() }) {
        p->setValue(bad);
        p->setDenormalisedValue(bad, false);
        p->updateDenormalisedValue(bad);
        EXPECT_FLOAT_EQ(p->getValue(), 0.5f);
        EXPECT_TRUE(std::isfinite(p->getDenormalisedValue()));
    }
}

TEST(ParameterModel, GesturesOnlyForAutomatableParameters)
{
    std::unique_ptr<AudioParameter> p(ParamSettings::centred180DegreeParam("Azimuth", true).createParam());
    p->setAutomating(true);
    // The second start is deliberate: one stop must end the gesture, so the state is a flag and
    // not a counter.
    p->setAutomating(true);
    EXPECT_TRUE(p->isAutomating());
    p->setAutomating(false);
    EXPECT_FALSE(p->isAutomating());
    std::unique_ptr<AudioParameter> fixed(
        ParamSettings::genericParam("Opacity", "%", 0, 100, 40, 0, false, 100, false).createParam());
    // A parameter that is not automatable ignores the request and does not enter the automating
    // state.
    fixed->setAutomating(true);
    EXPECT_FALSE(fixed->isAutomating());
}

TEST(ParameterModel, ToggleTexts)
{
    std::unique_ptr<ZEV::ToggleAudioParameter> t(ParamSettings::toggleParam("ROOM", true, false).createToggleParam());
    EXPECT_EQ(t->getNumSteps(), 2);
    EXPECT_TRUE(t->isDiscrete());
    // The switch turns on strictly above the middle, so exactly 0.5 still reads "Off".
    EXPECT_EQ(t->getText(0.51f, 10), "On");
    EXPECT_EQ(t->getText(0.5f, 10), "Off");
    EXPECT_FLOAT_EQ(t->getValueForText("1"), 1.0f);
    // Text that is not a number counts as 0, which is off.
    EXPECT_FLOAT_EQ(t->getValueForText("x"), 0.0f);
}
