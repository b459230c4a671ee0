// A project saved from one hosted instance and opened in a second one
// brings back every parameter.
#include "HostedPlugin.h"
#include "PannoraTable.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace HostingTest;

class State : public testing::TestWithParam<Format> {};

TEST_P(State, SecondInstanceReproducesTheFirstsParameters)
{
    Host host;
    auto first = host.load(GetParam());
    ASSERT_NE(first, nullptr);
    first->prepareToPlay(kSampleRate, kBlockSize);
    // Index and normalised value: a source position, the envelopment, a
    // later source's reflection level, a toggle, the last parameter.
    const std::vector<std::pair<int, float>> changes = { { 0, 0.3f }, { 15, 0.7f }, { 60, 0.25f }, { 8, 1.0f },
                                                         { 132, 0.9f } };
    for (const auto& [index, value] : changes) {
        auto* parameter = parameterAt(GetParam(), *first, index);
        ASSERT_NE(parameter, nullptr) << index;
        parameter->setValue(value);
    }
    int blocks = 0;
    ASSERT_TRUE(renderUntil(*first, [&] { return ++blocks > 4; }));
    juce::MemoryBlock saved;
    first->getStateInformation(saved);
    ASSERT_GT(saved.getSize(), 0u);

    auto second = host.load(GetParam());
    ASSERT_NE(second, nullptr);
    second->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    // A VST3 host reads the restored values back at once; an LV2 plug-in
    // reports them on its output port when it next runs.
    if (GetParam() == Format::Lv2) {
        second->prepareToPlay(kSampleRate, kBlockSize);
        renderUntil(*second, [&] {
            for (const auto& [index, value] : changes)
                if (std::abs(parameterAt(GetParam(), *second, index)->getValue() - value) > 1e-5f)
                    return false;
            return true;
        });
    }

    for (const auto& [index, value] : changes)
        EXPECT_NEAR(parameterAt(GetParam(), *second, index)->getValue(), value, 1e-5) << "index " << index;
    for (int index = 0; index < kPannoraParameters; ++index) {
        auto* a = parameterAt(GetParam(), *first, index);
        auto* b = parameterAt(GetParam(), *second, index);
        ASSERT_TRUE(a != nullptr && b != nullptr) << index;
        EXPECT_NEAR(b->getValue(), a->getValue(), 1e-5) << "index " << index;
    }
    first->releaseResources();
    second->releaseResources();
}

INSTANTIATE_TEST_SUITE_P(Formats, State, testing::Values(Format::Vst3, Format::Lv2),
                         [](const testing::TestParamInfo<Format>& info) { return formatName(info.param); });
