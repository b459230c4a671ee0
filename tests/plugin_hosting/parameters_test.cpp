// The 133 parameters as each host format offers them: identity (VST3 by
// position, LV2 by the index that ends each identifier), names in host
// order, and defaults, steps and value texts of a few table rows.
#include "HostedPlugin.h"
#include "PannoraTable.h"

#include <gtest/gtest.h>

#include <set>

using namespace HostingTest;

class Parameters : public testing::TestWithParam<Format> {};

TEST_P(Parameters, BundleOffersTheTableInHostOrder)
{
    Host host;
    auto instance = host.load(GetParam());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getName(), "Pannora");

    const auto expected = pannoraHostNames();
    const auto parameters = pluginParameters(*instance);
    EXPECT_EQ(parameters.size(), static_cast<size_t>(kPannoraParameters));
    std::set<int> seen;
    for (auto* parameter : parameters) {
        const int index = pluginIndex(GetParam(), *instance, *parameter);
        ASSERT_TRUE(index >= 0 && index < kPannoraParameters) << parameter->getName(100);
        EXPECT_TRUE(seen.insert(index).second) << "index " << index << " twice";
        EXPECT_EQ(parameter->getName(100).toStdString(), expected[static_cast<size_t>(index)]) << "index " << index;
        // The index is the parameter's identity in projects: a VST3 host
        // stores it as the parameter's ID.
        if (GetParam() == Format::Vst3) {
            auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter);
            ASSERT_NE(hosted, nullptr);
            EXPECT_EQ(hosted->getParameterID(), juce::String(index)) << parameter->getName(100);
        }
    }
}

TEST_P(Parameters, WrapperAddsOneBypassOutsideTheTable)
{
    Host host;
    auto instance = host.load(GetParam());
    ASSERT_NE(instance, nullptr);
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE(bypass, nullptr);
    EXPECT_EQ(instance->getParameters().size(), kPannoraParameters + 1);
    if (GetParam() == Format::Vst3) {
        EXPECT_EQ(bypass->getName(100), "Bypass");
        EXPECT_EQ(instance->getParameters().getLast(), bypass);
    } else {
        // The enabled port comes first; the parameters follow sorted by URI.
        EXPECT_EQ(instance->getParameters().getFirst(), bypass);
        const auto parameters = pluginParameters(*instance);
        for (size_t i = 1; i < parameters.size(); ++i) {
            auto* before = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameters[i - 1]);
            auto* after = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameters[i]);
            ASSERT_TRUE(before != nullptr && after != nullptr);
            EXPECT_LT(before->getParameterID(), after->getParameterID());
        }
    }
}

TEST_P(Parameters, RowsKeepTheirDefaultsStepsAndRanges)
{
    Host host;
    auto instance = host.load(GetParam());
    ASSERT_NE(instance, nullptr);
    for (const auto& row : pannoraTableRows()) {
        auto* parameter = parameterAt(GetParam(), *instance, row.index);
        ASSERT_NE(parameter, nullptr) << "index " << row.index;
        EXPECT_NEAR(parameter->getDefaultValue(), row.normalisedDefault, 1e-5) << "index " << row.index;
        EXPECT_NEAR(parameter->getValue(), row.normalisedDefault, 1e-5) << "index " << row.index;
        // LV2 hosts see the normalised range only; VST3 asks the plug-in.
        if (GetParam() != Format::Vst3)
            continue;
        if (row.steps > 0) {
            EXPECT_EQ(parameter->getNumSteps(), row.steps) << "index " << row.index;
        }
        if (row.textAtMin[0] != '\0') {
            EXPECT_EQ(parameter->getText(0.0f, 100), row.textAtMin) << "index " << row.index;
        }
        EXPECT_EQ(parameter->getText(1.0f, 100), row.textAtMax) << "index " << row.index;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Parameters, testing::Values(Format::Vst3, Format::Lv2),
                         [](const testing::TestParamInfo<Format>& info) { return formatName(info.param); });
